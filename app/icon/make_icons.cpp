// Writes the program's icon for the desktop's icon theme: one PNG per size,
// <folder>/<size>x<size>/apps/<name>.png.
#include <QDir>
#include <QImage>
#include <cstdio>
#include <cstdlib>

#include "app/icon/app_icon.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <folder> <name> <size>...\n", argv[0]);
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const QString name = QString::fromLocal8Bit(argv[2]);
  for (int i = 3; i < argc; ++i) {
    // atoi gives 0 for text that is not a number, which the size test below rejects.
    const int size = std::atoi(argv[i]);
    const QString apps = QString("%1/%2x%2/apps").arg(folder).arg(size);
    // The size is tested first, so a bad one creates no folder. The first failure ends the run;
    // icons already written stay.
    if (size <= 0 || !QDir().mkpath(apps) || !DrawAppIcon(size).save(apps + "/" + name + ".png")) {
      std::fprintf(stderr, "cannot write the %s icon at size %s\n", argv[2], argv[i]);
      return 1;
    }
  }
  return 0;
}
