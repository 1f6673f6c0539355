// The command line of korvel-scan, read without touching a device: the
// option names of scanimage, each value checked for its shape here; whether
// the source offers it is decided later, against the source.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "korvel/options.h"
#include "korvel/writers.h"

namespace korvel::scan {

using Format = korvel::FileFormat;
using Mode = korvel::ColorMode;
using PaperSource = korvel::PaperSource;
// In rising precedence: --help wins over --version, both over -L.
enum class Action { Scan, List, Version, Help };

struct Settings {
  std::optional<std::string> device;
  std::optional<Mode> mode;
  std::optional<int> depth;
  std::optional<double> xResolution;  // dots per inch
  std::optional<double> yResolution;
  // The area in millimetres from the top-left corner.
  std::optional<double> left;
  std::optional<double> top;
  std::optional<double> width;
  std::optional<double> height;
  std::optional<PaperSource> source;
  bool acceptNearest = false;
  std::optional<Format> format;
  std::optional<std::string> outputFile;
  bool batch = false;
  std::optional<std::string> batchPattern;
  std::optional<int> batchCount;
  int batchStart = 1;
  bool progress = false;
  int verbose = 0;
  bool showUi = false;
};

struct CommandLine {
  Action action = Action::Scan;
  Settings settings;
};

// Either the command line or the reason it was refused, as a user reads it.
struct ParsedCommandLine {
  std::optional<CommandLine> line;
  std::string error;
};

// `arguments` without the program's name. Long options take their value
// after "=" or as the next argument (--batch only after "="); a unique prefix
// of a long option stands for it; short options may be grouped ("-pv") and
// take their value attached or as the next argument; "--" ends the options.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

const char* FormatName(Format format);
const char* ModeName(Mode mode);
const char* PaperSourceName(PaperSource source);

}  // namespace korvel::scan
