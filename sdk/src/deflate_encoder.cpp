/*
 * Compresses a page into one zlib stream, row by row, without holding the whole result in memory.
 * WriteDeflated turns each row into big-endian bytes for Deflater, which hands the sink whatever
 * output each round yields. The empty last Add makes zlib flush what it still holds and end the
 * stream.
 */
#include <zlib.h>

#include <vector>

#include "image_encoders.h"
#include "korvel/errors.h"
#include "sample_rows.h"

namespace korvel::sdk {
namespace {

constexpr size_t kChunk = 64 * 1024;

class Deflater {
 public:
  explicit Deflater(ByteSink& sink) : fSink(sink), fOut(kChunk) {
    if (deflateInit(&fStream, Z_DEFAULT_COMPRESSION) != Z_OK) throw WriteError("zlib: no memory");
  }
  ~Deflater() { deflateEnd(&fStream); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  void Add(const std::vector<uint8_t>& bytes, bool last) {
    fStream.next_in = const_cast<Bytef*>(bytes.data());
    fStream.avail_in = static_cast<uInt>(bytes.size());
    const int flush = last ? Z_FINISH : Z_NO_FLUSH;
    int result = Z_OK;
    // A full buffer may mean that more output waits, so it goes round again; the last call runs on
    // until zlib reports the stream's end.
    do {
      fStream.next_out = fOut.data();
      fStream.avail_out = static_cast<uInt>(fOut.size());
      result = deflate(&fStream, flush);
      if (result == Z_STREAM_ERROR) throw WriteError("zlib: stream error");
      fSink.Write(fOut.data(), fOut.size() - fStream.avail_out);
    } while (fStream.avail_out == 0 || (last && result != Z_STREAM_END));
  }

 private:
  ByteSink& fSink;
  z_stream fStream{};
  std::vector<Bytef> fOut;
};

}  // namespace

void WriteDeflated(const Page& page, ByteSink& sink) {
  Deflater deflater(sink);
  std::vector<uint8_t> row;
  for (int y = 0; y < page.Height(); ++y) {
    BigEndianRow(page, y, row);
    deflater.Add(row, false);
  }
  deflater.Add({}, true);
}

}  // namespace korvel::sdk
