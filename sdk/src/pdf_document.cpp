/*
 * Writes a PDF front to back without ever seeking in the sink. NewObject reserves an object
 * number, and BeginObject notes the sink's position under it and opens the object, so objects may
 * be written in an order other than that of their numbers. AddPage writes image, drawing commands
 * and page object for each page; Finish must come once after the last page, as it writes the page
 * list and then the table of offsets.
 */
#include "pdf_document.h"

#include <cstdio>
#include <string>

#include "image_encoders.h"
#include "korvel/errors.h"
#include "offer_text.h"
#include "sample_rows.h"

namespace korvel::sdk {
namespace {

// Numbers 1 and 2 are reserved by the constructor's two empty offsets, because each page names its
// parent long before Finish writes it.
constexpr int kCatalog = 1;
constexpr int kPageTree = 2;

std::string Ref(int id) { return std::to_string(id) + " 0 R"; }

// Points of a length in pixels at a resolution.
std::string Points(int pixels, double dpi) { return NumberText(pixels * 72.0 / dpi); }

}  // namespace

PdfDocument::PdfDocument(ByteSink& sink) : fSink(sink), fOffsets(2, 0) {
  // The second line's bytes above 127 tell tools the file is binary.
  fSink.Write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
}

// The vector's new size is the object's number, so the first page's image gets 3.
int PdfDocument::NewObject() {
  fOffsets.push_back(0);
  return static_cast<int>(fOffsets.size());
}

void PdfDocument::BeginObject(int id) {
  fOffsets[static_cast<size_t>(id - 1)] = fSink.Written();
  fSink.Write(std::to_string(id) + " 0 obj\n");
}

void PdfDocument::WriteImage(const Page& page, int id) {
  const bool lineart = page.Layout() == PixelLayout::Lineart1;
  // The length is an object of its own, written after the stream, since the compressed size is not
  // known when the dictionary goes out.
  const int length = NewObject();
  BeginObject(id);
  fSink.Write("<< /Type /XObject /Subtype /Image /Width " + std::to_string(page.Width()) +
              " /Height " + std::to_string(page.Height()) + " /ColorSpace " +
              (SamplesOf(page.Layout()) == 3 ? "/DeviceRGB" : "/DeviceGray") +
              " /BitsPerComponent " + (lineart ? "1" : "8") + " /Filter " +
              (lineart ? "/FlateDecode" : "/DCTDecode") + " /Length " + Ref(length) +
              " >>\nstream\n");
  const uint64_t start = fSink.Written();
  if (lineart) {
    WriteDeflated(page, fSink);
  } else {
    WriteJpeg(page, fSink);
  }
  const uint64_t size = fSink.Written() - start;
  // The line break before endstream is not part of the data and comes after the size was taken.
  fSink.Write("\nendstream\nendobj\n");
  BeginObject(length);
  fSink.Write(std::to_string(size) + "\nendobj\n");
}

void PdfDocument::AddPage(const Page& page) {
  // Checked before an object number is reserved or a byte written, so the document can still go
  // on.
  if (page.Width() == 0 || page.Height() == 0) throw WriteError("PDF: the page is empty");
  const int image = NewObject();
  WriteImage(page, image);
  const std::string width = Points(page.Width(), page.XResolution());
  const std::string height = Points(page.Height(), page.YResolution());
  // An image fills a unit square in PDF; the matrix stretches it to the page. 2550 pixels at 300
  // dpi become 2550 * 72 / 300 = 612 points.
  const std::string drawing = "q " + width + " 0 0 " + height + " 0 0 cm /Im0 Do Q\n";
  const int contents = NewObject();
  BeginObject(contents);
  fSink.Write("<< /Length " + std::to_string(drawing.size()) + " >>\nstream\n" + drawing +
              "endstream\nendobj\n");
  const int pageObject = NewObject();
  BeginObject(pageObject);
  fSink.Write("<< /Type /Page /Parent " + Ref(kPageTree) + " /MediaBox [0 0 " + width + " " +
              height + "] /Resources << /XObject << /Im0 " + Ref(image) + " >> >> /Contents " +
              Ref(contents) + " >>\nendobj\n");
  fPages.push_back(pageObject);
}

void PdfDocument::Finish() {
  std::string kids;
  for (const int page : fPages) kids += (kids.empty() ? "" : " ") + Ref(page);
  BeginObject(kPageTree);
  fSink.Write("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(fPages.size()) +
              " >>\nendobj\n");
  BeginObject(kCatalog);
  fSink.Write("<< /Type /Catalog /Pages " + Ref(kPageTree) + " >>\nendobj\n");
  const uint64_t xref = fSink.Written();
  // Entry 0 is the head of the free list and belongs to no object, hence the count of one more
  // than the offsets.
  fSink.Write("xref\n0 " + std::to_string(fOffsets.size() + 1) + "\n0000000000 65535 f \n");
  for (const uint64_t offset : fOffsets) {
    char entry[24];
    // A table entry must be exactly 20 bytes, so the space before the line break is needed.
    std::snprintf(entry, sizeof entry, "%010llu 00000 n \n",
                  static_cast<unsigned long long>(offset));
    fSink.Write(entry);
  }
  fSink.Write("trailer\n<< /Size " + std::to_string(fOffsets.size() + 1) + " /Root " +
              Ref(kCatalog) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
}

}  // namespace korvel::sdk
