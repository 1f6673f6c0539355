// A TIFF written page by page into an open file: one directory per page with
// its resolution, lineart CCITT G4, grey and colour LZW. Only the pages of a
// document are tagged as pages of a multi-page image, numbered in it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "korvel/page.h"

typedef struct tiff TIFF;

namespace korvel::sdk {

enum class TiffPages { Single, Document };

class TiffDocument {
 public:
  // The file must be open for reading and writing; it stays the caller's.
  TiffDocument(std::FILE* file, const std::string& name, TiffPages pages);
  ~TiffDocument();
  TiffDocument(const TiffDocument&) = delete;
  TiffDocument& operator=(const TiffDocument&) = delete;

  void AddPage(const Page& page);
  // Writes what libtiff still holds; the file may then be closed.
  void Finish();

 private:
  void Check(bool ok, const char* what);

  std::string fName;
  TiffPages fPages;
  uint16_t fAdded = 0;
  TIFF* fTiff = nullptr;
};

}  // namespace korvel::sdk
