// The kit's own driver, for its tests: a glass of 4 x 4 inches at 16 dpi
// holding a grey ramp (each row rises by 4 per pixel from its left edge), a
// feeder of two pages, and nothing else a real scanner has.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "sources/kit/capability_table.h"
#include "sources/kit/common_rows.h"
#include "sources/kit/container.h"
#include "sources/kit/device.h"
#include "sources/kit/file_formats.h"
#include "sources/kit/held_image.h"
#include "sources/kit/library.h"
#include "sources/kit/page_image.h"
#include "sources/kit/table_device.h"

namespace korvel::ramp {
namespace {

using namespace twain;
using namespace korvel::source;

// Feeds the kit a scanner made of arithmetic. DS_Entry passes requests to one Library over a
// RampDriver, which gives every successful open its own Ramp. The capability rows read and write
// the Ramp's Settings, and StartImage draws the page from the frame held there. fEnded, the count
// of finished pages, ties the batch together: PageNumber, PendingCount and StopFeeder all work
// from it, so StartBatch has to zero it before the first image.
constexpr double kDpi = 16;
constexpr double kGlass = 4;  // inches, both ways
constexpr uint16_t kPages = 2;
constexpr const char* kName = "Kit Ramp";

struct Settings {
  int32_t xferCount = -1;
  uint16_t pixelType = TWPT_GRAY;
  uint16_t units = TWUN_INCHES;
  // Stays in inches whatever the units are; the ICAP_FRAMES row converts both ways, so a change of
  // units leaves the frame alone.
  FrameValue frame{0, 0, kGlass, kGlass};  // inches
  uint16_t fileFormat = kDefaultFileFormat;
  double PerInch() const { return units == TWUN_CENTIMETERS ? 2.54 : 1; }
};

int32_t Pixels(double inches) { return static_cast<int32_t>(std::lround(inches * kDpi)); }

// The width is the difference of two rounded edges, so frames that share an edge meet without a
// gap. A frame from 1 to 3 inches starts at column 16 and is 32 pixels wide, with values from 64
// to 188.
CollectedImage RampUnder(const FrameValue& frame) {
  CollectedImage image;
  const int32_t left = Pixels(frame.left);
  const int32_t width = Pixels(frame.right) - left;
  image.shape = PageShape{width, static_cast<uint32_t>(width), 8, 1, TWPT_GRAY};
  image.dpiX = image.dpiY = kDpi;
  image.store = RowStore(image.shape.packedBytes);
  for (int32_t y = Pixels(frame.top); y < Pixels(frame.bottom); ++y, ++image.rows) {
    uint8_t* row = image.store.Append();
    // Counts columns from the glass, not the frame, so a value tells where its pixel lay. The last
    // column, 63, gives 252, which still fits a byte.
    for (int32_t x = 0; x < width; ++x) row[x] = static_cast<uint8_t>(4 * (left + x));
  }
  return image;
}

// A dialog whose user presses Scan (OK in settings-only mode) at once.
class ImmediateUser final : public Dialog {
 public:
  void TransfersEnded() override {}
};

// The frame kept on the glass, in inches; nothing when nothing is left of it.
std::optional<FrameValue> OnTheGlass(const FrameValue& f) {
  const auto edge = [](double v) { return std::clamp(v, 0.0, kGlass); };
  const FrameValue kept{edge(f.left), edge(f.top), edge(f.right), edge(f.bottom)};
  // An edge beyond the glass is pulled in: 3 to 5 inches becomes 3 to 4. A frame wholly outside, 5
  // to 6, collapses to 4 to 4 and is refused, as is one with its edges swapped.
  if (kept.right <= kept.left || kept.bottom <= kept.top) return std::nullopt;
  return kept;
}

FrameValue Scaled(const FrameValue& f, double factor) {
  return {f.left * factor, f.top * factor, f.right * factor, f.bottom * factor};
}

using Row = CapabilityRow<Settings>;

std::vector<Row> Rows() {
  return {
      rows::TransferCount(&Settings::xferCount),
      rows::Listed(ICAP_PIXELTYPE, {TWPT_GRAY}, &Settings::pixelType),
      rows::Listed(ICAP_UNITS, {TWUN_INCHES, TWUN_CENTIMETERS}, &Settings::units),
      rows::Listed(ICAP_IMAGEFILEFORMAT, {kFileFormats.begin(), kFileFormats.end()},
                   &Settings::fileFormat),
      Row{ICAP_FRAMES,
          TWTY_FRAME,
          Shape::oneValue,
          {},
          [](const Settings& s) { return CapValue(Scaled(s.frame, s.PerInch())); },
          [](Settings& s, const CapValue& v) {
            // In centimetres an edge of 5.08 arrives here and is kept as 2 inches. A refused frame
            // leaves the old one in place.
            const auto kept = OnTheGlass(Scaled(v.frame, 1 / s.PerInch()));
            if (kept) s.frame = *kept;
            return kept.has_value();
          },
          [](const Settings& s) { return CapValue(Scaled(Settings{}.frame, s.PerInch())); }},
  };
}

class Ramp final : public TableDevice<Settings> {
 public:
  explicit Ramp(EntryPoints memory) : TableDevice(fCapabilities, "ramp.bmp"), fMemory(memory) {}

  TW_SETUPMEMXFER BufferSizes() const override {
    // A row of the whole glass is 64 pixels of one byte, so the sizes are 64, 4096 and 4096 bytes.
    const auto row = static_cast<uint32_t>(Pixels(kGlass));
    return {row, row * row, row * row};
  }
  uint32_t PageNumber() const override { return static_cast<uint32_t>(fEnded + 1); }
  std::unique_ptr<Dialog> OpenDialog(HWND, bool, DialogAnswer answer) override {
    // The answer is given inside this call, before the caller holds the dialog.
    answer(false);
    return std::make_unique<ImmediateUser>();
  }
  void StartBatch() override {
    fEnded = 0;
    fPage.reset();
  }
  uint16_t PendingCount() const override {
    // Zero or less means no limit. A count of 1 gives one page, while 5 and -1 both give the
    // feeder's two.
    const int32_t count =
        fSettings.xferCount > 0 ? std::min<int32_t>(fSettings.xferCount, kPages) : kPages;
    return static_cast<uint16_t>(count - fEnded);
  }
  Image* ImageUnderWay() override { return fPage.get(); }
  Reply StartImage() override {
    fPage = std::make_unique<HeldImage>(fMemory, RampUnder(fSettings.frame));
    return Reply::Success();
  }
  bool EndImage() override {
    fPage.reset();
    // Must come before PendingCount, which would otherwise still count the page just ended.
    ++fEnded;
    return PendingCount() > 0;
  }
  // Makes the page under way the last: during page 1 the count becomes 1, and EndImage then finds
  // nothing pending.
  void StopFeeder() override { fSettings.xferCount = fEnded + 1; }
  void EndBatch() override { fPage.reset(); }

 private:
  const EntryPoints fMemory;
  Settings fSettings;
  // Declared after fMemory and fSettings because members are built in that order and this one uses
  // both.
  CapabilityTable<Settings> fCapabilities{fMemory, Rows(), fSettings, [] { return Settings{}; }};
  int32_t fEnded = 0;
  std::unique_ptr<HeldImage> fPage;
};

class RampDriver final : public Driver {
 public:
  std::vector<TW_IDENTITY> Devices(bool) override {
    TW_IDENTITY identity{};
    Describe(identity);
    return {identity};
  }
  Reply Open(TW_IDENTITY& source, const EntryPoints& entryPoints,
             std::unique_ptr<Device>& device) override {
    if (ProductNameOf(source) != kName) return Reply::Failure(TWCC_NODS);
    Describe(source);
    device = std::make_unique<Ramp>(entryPoints);
    return Reply::Success();
  }
  const char* NoticeName() const override { return "KorvelKitRamp"; }

 private:
  static void Describe(TW_IDENTITY& identity) {
    identity.Version.MajorNum = 1;
    identity.ProtocolMajor = TWON_PROTOCOLMAJOR;
    identity.ProtocolMinor = TWON_PROTOCOLMINOR;
    identity.SupportedGroups = DG_CONTROL | DG_IMAGE | DF_DS2;
    std::strcpy(identity.Manufacturer, "Korvel");
    std::strcpy(identity.ProductFamily, "Kit tests");
    std::strcpy(identity.ProductName, kName);
  }
};

}  // namespace
}  // namespace korvel::ramp

extern "C" __attribute__((visibility("default"))) twain::TW_UINT16 DS_Entry(
    twain::TW_IDENTITY* pOrigin, twain::TW_UINT32 DG, twain::TW_UINT16 DAT, twain::TW_UINT16 MSG,
    void* pData) {
  // Built on the first call and kept between calls; the driver comes first because the library is
  // built on it.
  static korvel::ramp::RampDriver driver;
  static korvel::source::Library library(driver);
  return library.Entry(pOrigin, DG, DAT, MSG, pData);
}

// A C symbol carries no parameter types, so a wrong signature would still load; this stops it at
// compile time.
static_assert(std::is_same_v<decltype(&DS_Entry), twain::DSENTRYPROC>);
