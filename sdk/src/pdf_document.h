// A PDF written page by page into a sink: each page's objects go out as the
// page is added, and only their offsets are kept for the cross-reference
// table at the end.
#pragma once

#include <cstdint>
#include <vector>

#include "byte_sink.h"
#include "korvel/page.h"

namespace korvel::sdk {

class PdfDocument {
 public:
  explicit PdfDocument(ByteSink& sink);
  // Colour and grey as JPEG, lineart deflated, at the page's real size.
  void AddPage(const Page& page);
  int PageCount() const { return static_cast<int>(fPages.size()); }
  // The page tree, catalogue, cross-reference table and trailer.
  void Finish();

 private:
  int NewObject();
  void BeginObject(int id);
  void WriteImage(const Page& page, int id);

  ByteSink& fSink;
  std::vector<uint64_t> fOffsets;  // of object n at n - 1
  std::vector<int> fPages;
};

}  // namespace korvel::sdk
