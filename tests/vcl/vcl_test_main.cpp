// The toolkit's application for every test, on the offscreen platform with a
// desk's screen, where the main window fits at its design size.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  if (qEnvironmentVariable("QT_QPA_PLATFORM", "offscreen") == "offscreen") {
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" KORVEL_VCL_SCREEN);
  }
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
