// The toolkit's application for every test, on the offscreen platform unless
// the environment names another; numbers written with a full stop.
#include <gtest/gtest.h>

#include <QApplication>

#include "rtl/convert.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  rtl::SetDecimalSeparator('.');
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
