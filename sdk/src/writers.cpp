// Single pages in every format, to a file or a caller's stream.
#include "korvel/writers.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "byte_sink.h"
#include "image_encoders.h"
#include "korvel/errors.h"
#include "output_file.h"
#include "pdf_document.h"
#include "pnm_writer.h"
#include "tiff_document.h"

namespace korvel {
namespace {

// Every format but TIFF, which needs a file it can seek in.
void WriteTo(const Page& page, sdk::ByteSink& sink, FileFormat format) {
  switch (format) {
    case FileFormat::Pnm:
      sdk::WritePnm(page, sink);
      return;
    case FileFormat::Png:
      sdk::WritePng(page, sink);
      return;
    case FileFormat::Jpeg:
      sdk::WriteJpeg(page, sink);
      return;
    case FileFormat::Pdf: {
      sdk::PdfDocument pdf(sink);
      pdf.AddPage(page);
      // The PDF is complete only after Finish, even with a single page.
      pdf.Finish();
      return;
    }
    case FileFormat::Tiff:
      break;
  }
  throw std::invalid_argument("TIFF needs a file");
}

// The document is local, so libtiff's handle is closed on return while the file is still open, and
// the caller may then read it back or commit it.
void WriteTiff(const Page& page, std::FILE* file, const std::string& name) {
  sdk::TiffDocument tiff(file, name, sdk::TiffPages::Single);
  tiff.AddPage(page);
  tiff.Finish();
}

// A TIFF for a stream is made in an unnamed temporary file first.
void WriteTiff(const Page& page, std::ostream& out) {
  // The pointer closes the file on every way out, a throw from AddPage included, and a tmpfile is
  // removed when it is closed.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), std::fclose);
  if (!file) throw WriteError(sdk::SystemFailure("temporary file", errno));
  WriteTiff(page, file.get(), "TIFF stream");
  // The copy must begin at byte 0, wherever libtiff last left the position. C also asks for a
  // reposition between writing and reading the same stream.
  std::rewind(file.get());
  std::vector<char> buffer(64 * 1024);
  size_t n;
  // fread gives 0 at the end and on an error alike, so ferror tells them apart after the loop.
  while ((n = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0) {
    out.write(buffer.data(), static_cast<std::streamsize>(n));
  }
  if (std::ferror(file.get())) throw WriteError(sdk::SystemFailure("temporary file", errno));
}

}  // namespace

// Case does not matter: "Scan.TIFF" gives Tiff. A name with an unknown extension, or with none,
// gives nothing.
std::optional<FileFormat> FormatOfFileName(const std::string& fileName) {
  static const std::map<std::string, FileFormat> kExtensions{
      {".pnm", FileFormat::Pnm},   {".pbm", FileFormat::Pnm},  {".pgm", FileFormat::Pnm},
      {".ppm", FileFormat::Pnm},   {".png", FileFormat::Png},  {".tif", FileFormat::Tiff},
      {".tiff", FileFormat::Tiff}, {".jpg", FileFormat::Jpeg}, {".jpeg", FileFormat::Jpeg},
      {".pdf", FileFormat::Pdf}};
  std::string extension = std::filesystem::path(fileName).extension().string();
  // Taken as unsigned char because tolower is undefined for negative values other than EOF, which
  // bytes above 127 can be as plain char.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const auto found = kExtensions.find(extension);
  if (found == kExtensions.end()) return std::nullopt;
  return found->second;
}

bool IsMultiPageFormat(FileFormat format) {
  return format == FileFormat::Pdf || format == FileFormat::Tiff;
}

void WritePage(const Page& page, std::ostream& out, FileFormat format) {
  sdk::StreamSink sink(out);
  if (format == FileFormat::Tiff) {
    WriteTiff(page, out);
  } else {
    WriteTo(page, sink, format);
  }
  // Flushed before the test, so that an error in writing out buffered bytes shows in the stream's
  // state too. This test also covers the writes of the TIFF copy, which does not check them
  // itself.
  out.flush();
  if (!out) throw WriteError("the output stream failed");
}

void WritePage(const Page& page, const std::string& fileName, FileFormat format) {
  sdk::OutputFile file(fileName);
  if (format == FileFormat::Tiff) {
    WriteTiff(page, file.Stream(), fileName);
  } else {
    WriteTo(page, file.Sink(), format);
  }
  // Reached only when the page was written without an exception.
  file.Commit();
}

struct DocumentWriter::Impl {
  Impl(const std::string& fileName, FileFormat format) : file(fileName) {
    // Just one of `pdf` and `tiff` is set, and Add and Finish choose by `pdf`. The else branch can
    // only mean TIFF, as the DocumentWriter constructor lets no other format through.
    if (format == FileFormat::Pdf) {
      pdf = std::make_unique<sdk::PdfDocument>(file.Sink());
    } else {
      tiff = std::make_unique<sdk::TiffDocument>(file.Stream(), fileName, sdk::TiffPages::Document);
    }
  }

  // Declared first, so that the document is gone before the file closes.
  sdk::OutputFile file;
  std::unique_ptr<sdk::PdfDocument> pdf;
  std::unique_ptr<sdk::TiffDocument> tiff;
  int pages = 0;
  bool finished = false;
};

DocumentWriter::DocumentWriter(const std::string& fileName, FileFormat format) {
  // Checked before Impl is made, so a wrong format throws before the output file is constructed.
  if (!IsMultiPageFormat(format)) {
    throw std::invalid_argument("only PDF and TIFF hold several pages");
  }
  fImpl = std::make_unique<Impl>(fileName, format);
}

// Defaulted here because deleting Impl needs its complete type. A document dropped without Finish
// is never committed by this class.
DocumentWriter::~DocumentWriter() = default;

void DocumentWriter::Add(const Page& page) {
  if (fImpl->finished) throw std::logic_error("the document is finished");
  if (fImpl->pdf) {
    fImpl->pdf->AddPage(page);
  } else {
    fImpl->tiff->AddPage(page);
  }
  // Counted after the page is written, so a page that throws does not count.
  ++fImpl->pages;
  // The pages go to the disk while the next ones are scanned.
  fImpl->file.StartWriteback();
}

int DocumentWriter::PageCount() const { return fImpl->pages; }

void DocumentWriter::Finish() {
  if (fImpl->finished) throw std::logic_error("the document is finished");
  if (fImpl->pages == 0) throw std::logic_error("a document needs a page");
  // Set before the writing, so after a Finish that throws, both Add and a second Finish are
  // refused.
  fImpl->finished = true;
  if (fImpl->pdf) {
    fImpl->pdf->Finish();
  } else {
    fImpl->tiff->Finish();
    // Closes libtiff's handle while the file is still open, since closing may yet use it; Commit
    // must come after.
    fImpl->tiff.reset();
  }
  fImpl->file.Commit();
}

}  // namespace korvel
