/// @file
/// Writing pages to files: single images, and multi-page PDF and TIFF
/// documents written page by page.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "korvel/export.h"
#include "korvel/page.h"

namespace korvel {

/// The file formats of the writers.
enum class FileFormat {
  Pnm,   ///< P4 (lineart, 1 = black), P5 (grey), P6 (colour); 16 bits big-endian
  Png,   ///< every depth and layout kept
  Tiff,  ///< every depth and layout kept, with its resolution
  Jpeg,  ///< 8-bit grey or colour (16 bits by their high byte, lineart as grey)
  Pdf,   ///< each page at its real size
};

/// The format of a file name's extension (.pnm .pbm .pgm .ppm, .png, .tif
/// .tiff, .jpg .jpeg, .pdf, in any case), empty for anything else.
KORVEL_API std::optional<FileFormat> FormatOfFileName(const std::string& fileName);

/// Whether the format holds several pages in one file (PDF and TIFF).
KORVEL_API bool IsMultiPageFormat(FileFormat format);

/// Writes one page to the stream in the format. Throws WriteError when the
/// stream fails.
KORVEL_API void WritePage(const Page& page, std::ostream& out, FileFormat format);

/// Writes one page to a file: into a temporary file beside it, renamed to
/// fileName when complete. Throws WriteError (nothing is then left under
/// fileName or beside it).
KORVEL_API void WritePage(const Page& page, const std::string& fileName, FileFormat format);

/// A multi-page PDF or TIFF written page by page: only the page being added
/// is held in memory. The document grows in a temporary file beside
/// fileName and takes that name at Finish; a document not finished (an
/// error, a cancelled scan) is removed when the writer is destroyed.
class KORVEL_API DocumentWriter {
 public:
  /// Creates the temporary file. Throws WriteError when it cannot be
  /// created, std::invalid_argument for a single-page format.
  DocumentWriter(const std::string& fileName, FileFormat format);
  /// Removes the temporary file unless Finish completed.
  ~DocumentWriter();
  DocumentWriter(const DocumentWriter&) = delete;
  DocumentWriter& operator=(const DocumentWriter&) = delete;

  /// Appends the page (PDF: JPEG for colour and grey, CCITT G4 for
  /// lineart; TIFF: a directory of its own with its resolution). Throws
  /// WriteError; std::logic_error after Finish.
  void Add(const Page& page);
  /// The pages added so far.
  int PageCount() const;
  /// Completes the document and renames it to the file name. Throws
  /// WriteError (nothing is then left), std::logic_error when no page was
  /// added or when called twice.
  void Finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> fImpl;
};

}  // namespace korvel
