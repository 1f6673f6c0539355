// A GUI application for every test: the toolkit on the offscreen platform
// and the class library's application object, which runs the toolkit's
// events inside the platform's message loop.
#include <gtest/gtest.h>

#include <QApplication>

#include "vcl/application.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qapp(argc, argv);
  TApplication app;
  app.Initialize(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
