#include "app/program.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

#include "app/icon/app_icon.h"

namespace {

QIcon AppIcon() {
  QIcon icon;
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    icon.addPixmap(QPixmap::fromImage(DrawAppIcon(size)));
  }
  return icon;
}

}  // namespace

TForm1& StartProgram(TApplication& application, int& argc, char** argv) {
  application.SetTitle("Korvel Acquire");
  application.Initialize(argc, argv);
  // The desktop finds the menu entry and the icon of the windows by this name.
  QGuiApplication::setDesktopFileName(KORVEL_APP_ID);
  QGuiApplication::setWindowIcon(AppIcon());
  application.SetMainFormOnTaskBar(true);
  return application.CreateForm<TForm1>();
}
