// One page the size of the scanned area, holding the image with its pixels
// unchanged (deflated samples).
#include <zlib.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>

#include "image/image_error.h"
#include "image_encoders.h"
#include "save_rows.h"

namespace kvimage {
namespace {

// A PDF unit is 1/72 inch, so pixels * 72 / dpi gives the page size: 2480 pixels at 300 dpi become
// 595.2000.
constexpr double kPointsPerInch = 72.0;

// Numbers in PDF syntax whatever the process locale.
std::string Real(double v) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 4).ptr;
  return std::string(text, end);
}

std::string Number(uint64_t v) { return std::to_string(v); }

class TDeflater {
 public:
  TDeflater() {
    if (deflateInit(&fStream, Z_DEFAULT_COMPRESSION) != Z_OK) {
      throw EKVImageError("PDF: cannot start the compression");
    }
  }
  ~TDeflater() { deflateEnd(&fStream); }
  TDeflater(const TDeflater&) = delete;
  TDeflater& operator=(const TDeflater&) = delete;

  // Feeds one row to the running stream. The row passed with last set ends the stream, so nothing
  // may be added after it.
  void Add(const std::vector<uint8_t>& data, bool last) {
    // zlib declares its input pointer without const by default, but deflate only reads through it.
    fStream.next_in = const_cast<Bytef*>(data.data());
    fStream.avail_in = static_cast<uInt>(data.size());
    const int flush = last ? Z_FINISH : Z_NO_FLUSH;
    int rc = Z_OK;
    // A chunk filled to the end may mean that zlib holds more output, so the loop goes round again
    // with a fresh one. Room left over means that the row has been consumed. After the last row
    // that is not enough: the loop runs on until zlib reports the end of the stream, or its tail
    // would be lost.
    do {
      uint8_t chunk[1 << 16];
      fStream.next_out = chunk;
      fStream.avail_out = sizeof chunk;
      rc = deflate(&fStream, flush);
      // Z_BUF_ERROR is let through on purpose: it comes up when the previous chunk was filled
      // exactly and nothing is left to write.
      if (rc == Z_STREAM_ERROR) throw EKVImageError("PDF: cannot compress the image");
      fOut.insert(fOut.end(), chunk, chunk + (sizeof chunk - fStream.avail_out));
    } while (fStream.avail_out == 0 || (last && rc != Z_STREAM_END));
  }
  const TBytes& Out() const { return fOut; }

 private:
  z_stream fStream{};
  TBytes fOut;
};

// All rows form one zlib stream. PDF wants 16-bit samples high byte first and each row starting on
// a whole byte, which is how PackedRow lays them out.
TBytes DeflatedSamples(const TKVBitmap& bitmap) {
  TDeflater deflater;
  std::vector<uint8_t> row;
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    PackedRow(bitmap, y, TWordOrder::bigEndian, row);
    deflater.Add(row, y + 1 == bitmap.Height());
  }
  return deflater.Out();
}

// The objects in order, with the byte offsets the cross-reference table needs.
class TPdfFile {
 public:
  // The comment in the second line holds four bytes above 127, the customary sign to other
  // programs that the file is binary.
  TPdfFile() { Text("%PDF-1.5\n%\xE2\xE3\xCF\xD3\n"); }

  void Object(const std::string& body) {
    Begin();
    Text(body + "\nendobj\n");
  }
  // /Length counts the data alone; the line break before endstream is not part of it.
  void Stream(const std::string& dictionary, const TBytes& data) {
    Begin();
    Text("<< " + dictionary + " /Length " + Number(data.size()) + " >>\nstream\n");
    fBytes.insert(fBytes.end(), data.begin(), data.end());
    Text("\nendstream\nendobj\n");
  }
  // The table's own position is taken before anything of it is written, since startxref must point
  // at the word xref. The count includes the free entry 0, so five objects give /Size 6. The
  // buffer is moved out, which makes this the last call on the object.
  TBytes Finish() {
    const size_t xref = fBytes.size();
    const std::string count = Number(fOffsets.size() + 1);
    Text("xref\n0 " + count + "\n0000000000 65535 f \n");
    for (const size_t offset : fOffsets) {
      // An entry must be exactly 20 bytes, as readers find entries by multiplication: ten digits,
      // a space, five digits, a space, the letter n, a space and the line feed.
      char line[24];
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
      Text(line);
    }
    Text("trailer\n<< /Size " + count + " /Root 1 0 R >>\nstartxref\n" + Number(xref) +
         "\n%%EOF\n");
    return std::move(fBytes);
  }

 private:
  // Objects are numbered from 1 in the order they are begun. The offset is stored before the
  // header is written, so it points at the object number.
  void Begin() {
    fOffsets.push_back(fBytes.size());
    Text(Number(fOffsets.size()) + " 0 obj\n");
  }
  void Text(const std::string& text) { fBytes.insert(fBytes.end(), text.begin(), text.end()); }

  TBytes fBytes;
  std::vector<size_t> fOffsets;
};

}  // namespace

// The references are written as fixed numbers and rely on the order of the calls: 1 catalog, 2
// page tree, 3 page, 4 image, 5 page content. An object put in between would shift the numbers
// after it.
TBytes EncodePdf(const TKVBitmap& bitmap, TResolution dpi) {
  const TSampleLayout layout = SampleLayoutOf(bitmap.PixelFormat());
  const std::string width = Real(bitmap.Width() * kPointsPerInch / dpi.x);
  const std::string height = Real(bitmap.Height() * kPointsPerInch / dpi.y);
  // PDF draws an image into a square of one unit, so the matrix stretches it to the page's width
  // and height.
  const std::string content = "q\n" + width + " 0 0 " + height + " 0 0 cm\n/Im0 Do\nQ\n";

  TPdfFile pdf;
  pdf.Object("<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + width + " " + height +
             "] /Resources << /XObject << /Im0 4 0 R >> >> /Contents 5 0 R >>");
  pdf.Stream("/Type /XObject /Subtype /Image /Width " +
                 Number(static_cast<uint64_t>(bitmap.Width())) + " /Height " +
                 Number(static_cast<uint64_t>(bitmap.Height())) + " /ColorSpace " +
                 (layout.samples == 1 ? "/DeviceGray" : "/DeviceRGB") + " /BitsPerComponent " +
                 Number(static_cast<uint64_t>(layout.bits)) + " /Filter /FlateDecode",
             DeflatedSamples(bitmap));
  pdf.Stream("", TBytes(content.begin(), content.end()));
  return pdf.Finish();
}

}  // namespace kvimage
