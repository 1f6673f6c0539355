// A written PDF opened by the two readers users meet: poppler (pdfinfo) and
// Qt's PDF module. Each gives the size of every page; a test asks that both
// open the file and see the same pages.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace korvel::test {

// A page's size in points, as the readers give it (to a hundredth).
struct PdfPageSize {
  double width = 0;
  double height = 0;
  bool operator==(const PdfPageSize& other) const;
};
void PrintTo(const PdfPageSize& size, std::ostream* out);

// The pages a reader found, or why it could not open the file.
struct PdfRead {
  std::string error;  // empty when the file opened
  std::vector<PdfPageSize> pages;
};

PdfRead ReadPdfWithPoppler(const std::string& path);
PdfRead ReadPdfWithQt(const std::string& path);

// The pages both readers see; a test failure (and nothing) when either
// cannot open the file or they see different pages.
std::vector<PdfPageSize> PdfPages(const std::string& path);

}  // namespace korvel::test
