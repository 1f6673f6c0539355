// Where the pages go: standard output, one file, one file a page, or one
// multi-page document; and the names of the files of a batch.
#pragma once

#include <optional>
#include <string>

#include "command_line.h"

namespace korvel::scan {

enum class OutputKind { Stdout, File, FilePerPage, Document };

struct OutputPlan {
  OutputKind kind = OutputKind::Stdout;
  Format format = Format::Pnm;
  std::string name;  // the file, or the pattern of FilePerPage
};

struct PlannedOutput {
  std::optional<OutputPlan> plan;
  std::string error;
};

// --format, else the output name's extension, else PNM. A batch goes into the
// file name pattern (default "out%d" with the format's extension); without a
// page number in it, PDF and TIFF make one document, other formats refuse.
PlannedOutput PlanOutput(const Settings& settings);

// Empty when `pattern` holds only the conversions a page name may have:
// "%d" with an optional zero flag and width ("%03d"), and "%%".
std::string CheckPattern(const std::string& pattern);
bool HasPageNumber(const std::string& pattern);
// `pattern` (checked) with the page number in place of each "%d".
std::string PageFileName(const std::string& pattern, int page);

}  // namespace korvel::scan
