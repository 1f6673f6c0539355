// The toolkit's application for every test, on the offscreen platform (with
// the test's screen, at the test's scale) unless the environment names
// another; numbers written with a full stop.
#include <gtest/gtest.h>

#include <QApplication>

#include "rtl/convert.h"

int main(int argc, char** argv) {
#ifdef KORVEL_E2E_SCREEN
  if (qEnvironmentVariable("QT_QPA_PLATFORM", "offscreen") == "offscreen") {
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" KORVEL_E2E_SCREEN);
  }
#endif
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef KORVEL_E2E_SCALE
  qputenv("QT_SCALE_FACTOR", KORVEL_E2E_SCALE);
#endif
  QApplication app(argc, argv);
  rtl::SetDecimalSeparator('.');
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
