// Runs the whole road on the build's demonstration scanner, as a person
// would: "Acquire...", a rectangle dragged over the bar chart of the preview,
// "Acquire"; then saves the main window as a PNG and closes it. On a real X
// server the picture is taken from the screen, with the window manager's
// frame around the window.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <cstdio>

#include "app/program.h"
#include "app/scanpreview.h"
#include "person.h"

namespace {

QImage WindowPicture(QWidget& window) {
  const QRect frame = window.frameGeometry();
  if (QScreen* screen = window.screen(); screen != nullptr && frame != window.geometry()) {
    const QImage shot =
        screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
    if (!shot.isNull()) return shot;
  }
  return window.grab().toImage();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <main-window.png>\n", argv[0]);
    return 2;
  }
  const QString output = QString::fromLocal8Bit(argv[1]);
  // The window at its design place and size, whatever a user's configuration
  // remembers; and nothing remembered there.
  const QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  // The demonstration devices alone, whatever scanners SANE or the standard
  // TWAIN folder offer on this machine: the preview is the first device's.
  const QTemporaryDir machine;
  const QDir folders(machine.path());
  folders.mkpath("sane");
  QFile(folders.filePath("sane/dll.conf")).open(QIODevice::WriteOnly);
  qputenv("SANE_CONFIG_DIR", folders.filePath("sane").toLocal8Bit());
  qputenv("XDG_CACHE_HOME", folders.filePath("cache").toLocal8Bit());
  qputenv("KORVEL_DSM_STANDARD_DIR", "");
  TApplication application;
  TForm1& form = StartProgram(application, argc, argv);

  bool saved = false;
  bool commandEnded = false;
  e2e::Person person;
  person.Then(
      "the main window", [&form] { return form.Widget()->isVisible(); },
      [&form, &commandEnded] {
        e2e::Click(form.Button1);
        commandEnded = true;
      });
  person.Then(
      "the preview",
      [] { return scanpreview_form != nullptr && scanpreview_form->Widget()->isVisible(); },
      [] {
        // The bars of the chart: 5.15, 4.7 to 7.85, 6.45 inches at 72 dpi.
        e2e::DragOnImage(scanpreview_form->img, {371, 338}, {565, 464});
        e2e::Click(scanpreview_form->ok_but);
      });
  person.Then(
      "the scan in the main window", [&commandEnded] { return commandEnded; },
      [&form, &saved, &output] {
        saved = WindowPicture(*form.Widget()).save(output, "PNG");
        form.Widget()->close();
      });
  application.Run();

  if (!person.Stuck().empty()) {
    std::fprintf(stderr, "never came: %s\n", person.Stuck().c_str());
    return 1;
  }
  if (!saved) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
