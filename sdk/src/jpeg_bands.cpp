// A large page is cut into bands of whole MCU rows, each band encoded on a
// thread of its own, and the bands' entropy-coded data joined by restart
// markers into one baseline JPEG. A restart resets the DC predictions and
// starts on a byte, as a fresh image does, so the result decodes to the
// same pixels as the page encoded in one piece.
#include <QThread>
#include <algorithm>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <thread>
#include <vector>

#include "image_encoders.h"
#include "korvel/errors.h"
#include "sample_rows.h"

namespace korvel::sdk {
namespace {

// Below this many samples a page is encoded in one piece.
constexpr size_t kBandedSamples = 1 << 20;
constexpr int kMostBands = 8;
constexpr int kMostRestartInterval = 0xFFFF;
constexpr uint8_t kMarker = 0xFF;
constexpr uint8_t kStartOfFrame = 0xC0;
constexpr uint8_t kStartOfScan = 0xDA;
constexpr uint8_t kRestart0 = 0xD0;

class MemorySink : public ByteSink {
 public:
  void Write(const void* data, size_t size) override {
    const auto* bytes = static_cast<const uint8_t*>(data);
    fBytes.insert(fBytes.end(), bytes, bytes + size);
    fWritten += size;
  }
  const std::vector<uint8_t>& Bytes() const { return fBytes; }

 private:
  std::vector<uint8_t> fBytes;
};

struct Bands {
  int rows = 0;  // pixel rows of each band but the last
  int count = 1;
  int restartMcus = 0;  // MCUs of a full band
};

// libjpeg's defaults: colour as YCbCr with the chroma halved both ways
// (MCUs of 16 x 16 pixels), grey in MCUs of 8 x 8.
Bands BandsOf(const Page& page) {
  const int mcu = SamplesOf(page.Layout()) == 3 ? 16 : 8;
  const int mcusPerRow = (page.Width() + mcu - 1) / mcu;
  const int mcuRows = (page.Height() + mcu - 1) / mcu;
  const size_t samples = size_t(page.Width()) * size_t(page.Height()) * SamplesOf(page.Layout());
  // The cores this process may run on (its affinity), not all the machine's.
  const int threads = std::clamp(QThread::idealThreadCount(), 1, kMostBands);
  const int mostRowsPerBand = kMostRestartInterval / mcusPerRow;
  Bands bands;
  bands.rows = page.Height();
  if (samples < kBandedSamples || threads == 1 || mostRowsPerBand == 0 || mcuRows < 2) return bands;
  const int wanted = std::min(threads, mcuRows);
  const int bandMcuRows = std::min((mcuRows + wanted - 1) / wanted, mostRowsPerBand);
  bands.rows = bandMcuRows * mcu;
  bands.count = (mcuRows + bandMcuRows - 1) / bandMcuRows;
  bands.restartMcus = bandMcuRows * mcusPerRow;
  return bands;
}

// Where a JPEG of our own encoder has its parts: the start of its scan
// header, the end of it (the entropy-coded data follow), and the frame's
// height field.
struct Layout {
  size_t scanHeader = 0;
  size_t data = 0;
  size_t height = 0;
};

uint16_t BigEndian16(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

Layout LayoutOf(const std::vector<uint8_t>& jpeg) {
  Layout layout;
  size_t at = 2;  // after the start of image
  while (at + 4 <= jpeg.size() && jpeg[at] == kMarker) {
    const uint8_t marker = jpeg[at + 1];
    const size_t end = at + 2 + BigEndian16(jpeg, at + 2);
    if (marker == kStartOfFrame) layout.height = at + 5;
    if (marker == kStartOfScan) {
      layout.scanHeader = at;
      layout.data = end;
      break;
    }
    at = end;
  }
  if (layout.data == 0 || layout.height == 0 || layout.data + 2 > jpeg.size())
    throw std::logic_error("JPEG band without a baseline frame and scan");
  return layout;
}

// The band's entropy-coded data, without the end of image.
void WriteData(const std::vector<uint8_t>& jpeg, ByteSink& sink) {
  const size_t data = LayoutOf(jpeg).data;
  sink.Write(jpeg.data() + data, jpeg.size() - 2 - data);
}

void Join(const std::vector<MemorySink>& parts, const Page& page, int restartMcus, ByteSink& sink) {
  std::vector<uint8_t> header = parts.front().Bytes();
  const Layout first = LayoutOf(header);
  header[first.height] = static_cast<uint8_t>(page.Height() >> 8);
  header[first.height + 1] = static_cast<uint8_t>(page.Height() & 0xFF);
  const uint8_t restartInterval[] = {kMarker,
                                     0xDD,
                                     0,
                                     4,
                                     static_cast<uint8_t>(restartMcus >> 8),
                                     static_cast<uint8_t>(restartMcus & 0xFF)};
  sink.Write(header.data(), first.scanHeader);
  sink.Write(restartInterval, sizeof restartInterval);
  sink.Write(header.data() + first.scanHeader, first.data - first.scanHeader);
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) {
      const uint8_t restart[] = {kMarker, static_cast<uint8_t>(kRestart0 + (i - 1) % 8)};
      sink.Write(restart, sizeof restart);
    }
    WriteData(parts[i].Bytes(), sink);
  }
  const uint8_t end[] = {kMarker, 0xD9};
  sink.Write(end, sizeof end);
}

}  // namespace

void WriteJpeg(const Page& page, ByteSink& sink) {
  if (page.Width() == 0 || page.Height() == 0) throw WriteError("JPEG: the page is empty");
  const Bands bands = BandsOf(page);
  if (bands.count == 1) {
    WriteJpegRows(page, 0, page.Height(), sink);
    return;
  }
  std::vector<MemorySink> parts(static_cast<size_t>(bands.count));
  std::vector<std::exception_ptr> errors(parts.size());
  {
    std::vector<std::jthread> threads;
    for (size_t i = 0; i < parts.size(); ++i) {
      threads.emplace_back([&, i] {
        const int first = static_cast<int>(i) * bands.rows;
        try {
          WriteJpegRows(page, first, std::min(bands.rows, page.Height() - first), parts[i]);
        } catch (...) {
          errors[i] = std::current_exception();
        }
      });
    }
  }
  for (const std::exception_ptr& error : errors)
    if (error) std::rethrow_exception(error);
  Join(parts, page, bands.restartMcus, sink);
}

}  // namespace korvel::sdk
