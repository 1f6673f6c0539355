/*
 * Reads the page sizes of a PDF with two independent readers and compares them. The poppler side
 * runs pdfinfo as a child process and picks the sizes out of its text report; the Qt side loads
 * the document in the test process. Both return a PdfRead whose error is empty on success, and
 * PdfPages turns errors and disagreements into test failures.
 */
#include "pdf_readers.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QPdfDocument>
#include <cmath>
#include <filesystem>
#include <regex>

#include "child_process.h"

namespace korvel::test {
namespace fs = std::filesystem;

namespace {

// pdfinfo's report of every page, read from the file it was written to.
std::string PdfInfo(const std::string& path, std::string& error) {
  // mkdtemp replaces the X's in place, so the string holds the folder's real name afterwards.
  std::string pattern = (fs::temp_directory_path() / "korvel-pdfinfo-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    error = "no temporary folder for pdfinfo";
    return {};
  }
  const fs::path folder = pattern;
  // The page range makes pdfinfo print one size line for each page, and LC_ALL=C keeps its number
  // format fixed for the patterns that read the report.
  ChildProcess pdfinfo(
      KORVEL_PDFINFO, {"-f", "1", "-l", "100000", path},
      ChildOptions{
          {}, (folder / "out").string(), (folder / "err").string(), {{"LC_ALL", "C"}}, {}});
  const ChildExit exit = pdfinfo.Wait();
  const std::string out = ReadFile((folder / "out").string());
  // A default ChildExit is a normal exit with code 0. The error text has to be read before the
  // folder goes.
  if (exit != ChildExit{})
    error = "pdfinfo: " + Describe(exit) + ": " + ReadFile((folder / "err").string());
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return out;
}

}  // namespace

// Compares whole hundredths, so 595.276 and 595.28 are equal: both round to 59528. It is rounding,
// not a tolerance: 10.004 and 10.006 give 1000 and 1001 and differ.
bool PdfPageSize::operator==(const PdfPageSize& other) const {
  return std::lround(width * 100) == std::lround(other.width * 100) &&
         std::lround(height * 100) == std::lround(other.height * 100);
}

void PrintTo(const PdfPageSize& size, std::ostream* out) {
  *out << size.width << " x " << size.height << " pts";
}

PdfRead ReadPdfWithPoppler(const std::string& path) {
  PdfRead read;
  const std::string info = PdfInfo(path, read.error);
  if (!read.error.empty()) return read;
  std::smatch pages;
  if (!std::regex_search(info, pages, std::regex("\nPages:\\s+(\\d+)"))) {
    read.error = "pdfinfo gives no page count";
    return read;
  }
  // Matches a line such as "Page    1 size: 595.28 x 841.89 pts"; the leading newline ties the
  // label to the start of a line.
  const std::regex size("\nPage\\s+\\d+ size:\\s+([0-9.]+) x ([0-9.]+) pts");
  for (auto it = std::sregex_iterator(info.begin(), info.end(), size); it != std::sregex_iterator();
       ++it) {
    read.pages.push_back(PdfPageSize{std::stod((*it)[1]), std::stod((*it)[2])});
  }
  // Catches a size line the pattern missed, which would otherwise pass as a shorter document.
  if (read.pages.size() != std::stoul(pages[1])) read.error = "pdfinfo's pages and sizes differ";
  return read;
}

PdfRead ReadPdfWithQt(const std::string& path) {
  PdfRead read;
  QPdfDocument document;
  const QPdfDocument::Error error = document.load(QString::fromStdString(path));
  if (error != QPdfDocument::Error::None) {
    read.error = "QPdfDocument: error " + std::to_string(static_cast<int>(error));
    return read;
  }
  for (int i = 0; i < document.pageCount(); ++i) {
    const QSizeF size = document.pagePointSize(i);
    read.pages.push_back(PdfPageSize{size.width(), size.height()});
  }
  return read;
}

std::vector<PdfPageSize> PdfPages(const std::string& path) {
  const PdfRead poppler = ReadPdfWithPoppler(path);
  const PdfRead qt = ReadPdfWithQt(path);
  // Both readers have run by now, so one test run reports the errors of both. ADD_FAILURE does not
  // stop the test; the caller goes on with an empty list.
  if (!poppler.error.empty()) ADD_FAILURE() << path << ": poppler: " << poppler.error;
  if (!qt.error.empty()) ADD_FAILURE() << path << ": Qt: " << qt.error;
  if (!poppler.error.empty() || !qt.error.empty()) return {};
  if (poppler.pages != qt.pages) {
    ADD_FAILURE() << path << ": poppler sees " << ::testing::PrintToString(poppler.pages) << ", Qt "
                  << ::testing::PrintToString(qt.pages);
    return {};
  }
  return poppler.pages;
}

}  // namespace korvel::test
