/*
 * Writes the two informational texts of korvel-scan, the option summary and the version line, to
 * standard output through C stdio. Neither function takes input, keeps state or reports a result,
 * so they can be called in any order and the exit code stays the caller's business.
 */
#include "usage.h"

#include <cstdio>

#include "korvel/version.h"

namespace korvel::scan {

void PrintHelp() {
  // The text goes out through fputs, which does no formatting, so the %d in the batch pattern
  // description reaches the user literally; with printf each one would have to be written %%d.
  // fputs adds no line end either, so the last literal carries its own.
  std::fputs(
      "Usage: korvel-scan [OPTION]...\n"
      "\n"
      "Scan from a TWAIN source (the virtual scanner, SANE devices, TWAIN drivers) and write\n"
      "the image to standard output or to files; with --batch every page of the feeder.\n"
      "\n"
      "  -L, --list-devices         list the sources\n"
      "  -d, --device-name=NAME     the source: its name, a unique prefix or part of it\n"
      "      --mode=Color|Gray|Lineart\n"
      "      --depth=1|8|16         bits per sample\n"
      "      --resolution=DPI|XxY   dots per inch\n"
      "  -l MM, -t MM               top-left corner of the scan area, in millimetres\n"
      "  -x MM, -y MM               width and height of the scan area, in millimetres\n"
      "      --source=Flatbed|ADF|Duplex\n"
      "      --accept-nearest       take the nearest value the source offers\n"
      "      --format=pnm|tiff|png|jpeg|pdf\n"
      "                             default: from the file name's extension, else pnm\n"
      "  -o, --output-file=FILE     write to FILE instead of standard output\n"
      "  -b, --batch[=PATTERN]      every page the source delivers, each into PATTERN\n"
      "                             (%d: the page number; default out%d.pnm, .tif, .png,\n"
      "                             .jpg or .pdf); a PDF or TIFF name without %d gets all\n"
      "                             pages as one document\n"
      "      --batch-count=N        at most N pages\n"
      "      --batch-start=N        number the first page N (default 1)\n"
      "  -p, --progress             show the percentage of each page\n"
      "  -v, --verbose              say what is done\n"
      "      --show-ui              show the source's own dialog instead of the options\n"
      "  -h, --help                 show this help and exit\n"
      "  -V, --version              show the version and exit\n"
      "\n"
      "Exit status: 0 done, 1 usage or device error, 2 scan error, 130 interrupted.\n",
      stdout);
}

// Here printf does format: korvel::Version() fills the %s, so it has to yield a null-terminated
// char pointer, not a std::string.
void PrintVersion() { std::printf("korvel-scan (Korvel Acquire) %s\n", korvel::Version()); }

}  // namespace korvel::scan
