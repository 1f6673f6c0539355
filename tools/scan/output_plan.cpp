/*
 * Settles where a scan's pages go and spells the file name of each page. PlanOutput picks the
 * name, then the format, then the kind, and refuses a batch whose pattern has a stray conversion
 * or whose format cannot hold several pages in one file. CheckPattern, HasPageNumber and
 * PageFileName walk a pattern from "%" to "%" through ReadConversion, so they agree on what a
 * conversion is.
 */
#include "output_plan.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace korvel::scan {
namespace {

struct Conversion {
  bool pageNumber = false;
  bool zeroFill = false;
  int width = 0;
  size_t length = 0;  // characters from the "%", 0: not a conversion a page name may have
};

// The conversion at `pattern[at]`, which is "%".
Conversion ReadConversion(const std::string& pattern, size_t at) {
  Conversion conversion;
  size_t i = at + 1;
  if (i < pattern.size() && pattern[i] == '%') {
    // Not a page number, yet a length of 2 lets it pass CheckPattern, and PageFileName then writes
    // one "%".
    conversion.length = 2;
    return conversion;
  }
  if (i < pattern.size() && pattern[i] == '0') {
    conversion.zeroFill = true;
    ++i;
  }
  // At most two digits are read, so the width ends at 99. "%03d" gives zero fill, width 3 and
  // length 4; "%123d" meets "3" where "d" must stand and keeps length 0.
  const size_t digits = i;
  while (i < pattern.size() && i - digits < 2 &&
         std::isdigit(static_cast<unsigned char>(pattern[i])))
    conversion.width = conversion.width * 10 + (pattern[i++] - '0');
  if (i < pattern.size() && pattern[i] == 'd') {
    conversion.pageNumber = true;
    conversion.length = i + 1 - at;
  }
  return conversion;
}

// The extension of a batch's default names, as scanimage gives them.
const char* Extension(Format format) {
  static constexpr std::array<std::pair<Format, const char*>, 5> kDefaults{{{Format::Pnm, "pnm"},
                                                                            {Format::Tiff, "tif"},
                                                                            {Format::Png, "png"},
                                                                            {Format::Jpeg, "jpg"},
                                                                            {Format::Pdf, "pdf"}}};
  for (const auto& [each, extension] : kDefaults)
    if (each == format) return extension;
  return "";
}

}  // namespace

PlannedOutput PlanOutput(const Settings& settings) {
  OutputPlan plan;
  plan.name = settings.outputFile.value_or(settings.batchPattern.value_or(""));
  plan.format = settings.format.value_or(korvel::FormatOfFileName(plan.name).value_or(Format::Pnm));
  if (!settings.batch) {
    // Without a batch the name is not checked as a pattern, so a "%" in it stays as typed.
    plan.kind = plan.name.empty() ? OutputKind::Stdout : OutputKind::File;
    return {plan, {}};
  }
  if (plan.name.empty()) plan.name = std::string("out%d.") + Extension(plan.format);
  if (std::string refusal = CheckPattern(plan.name); !refusal.empty())
    return {std::nullopt, refusal};
  // Tested before the format, so "scan%d.pdf" makes a PDF for each page, not one document.
  if (HasPageNumber(plan.name)) {
    plan.kind = OutputKind::FilePerPage;
  } else if (korvel::IsMultiPageFormat(plan.format)) {
    plan.kind = OutputKind::Document;
  } else {
    return {std::nullopt, std::string("a batch of ") + FormatName(plan.format) +
                              " pages needs %d (the page number) in the file name '" + plan.name +
                              "'; only pdf and tiff hold several pages in one file"};
  }
  return {plan, {}};
}

std::string CheckPattern(const std::string& pattern) {
  for (size_t at = pattern.find('%'); at != std::string::npos; at = pattern.find('%', at)) {
    const Conversion conversion = ReadConversion(pattern, at);
    if (conversion.length == 0)
      return "the file name pattern '" + pattern +
             "' may hold only %d (the page number, as %d or %03d) and %%";
    // Stepping over the whole conversion keeps "%%d" from being read as "%d": the search resumes
    // at "d".
    at += conversion.length;
  }
  return {};
}

bool HasPageNumber(const std::string& pattern) {
  for (size_t at = pattern.find('%'); at != std::string::npos; at = pattern.find('%', at)) {
    const Conversion conversion = ReadConversion(pattern, at);
    if (conversion.pageNumber) return true;
    // An unchecked pattern may give length 0, and without a step of at least 1 the search would
    // find the same "%" forever.
    at += std::max<size_t>(conversion.length, 1);
  }
  return false;
}

std::string PageFileName(const std::string& pattern, int page) {
  std::string name;
  size_t from = 0;
  for (size_t at = pattern.find('%'); at != std::string::npos; at = pattern.find('%', from)) {
    name.append(pattern, from, at - from);
    const Conversion conversion = ReadConversion(pattern, at);
    if (conversion.pageNumber) {
      std::string digits = std::to_string(page);
      // Pads but never cuts: with "p%03d" page 7 becomes "p007" and page 1234 "p1234".
      if (digits.size() < static_cast<size_t>(conversion.width))
        digits.insert(0, conversion.width - digits.size(), conversion.zeroFill ? '0' : ' ');
      name += digits;
    } else {
      name += '%';
    }
    from = at + std::max<size_t>(conversion.length, 1);
  }
  name.append(pattern, from);
  return name;
}

}  // namespace korvel::scan
