// The kit's own driver, for its tests: a glass of 4 x 4 inches at 16 dpi
// holding a grey ramp (each row rises by 4 per pixel from its left edge), a
// feeder of two pages, and nothing else a real scanner has.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "sources/kit/container.h"
#include "sources/kit/device.h"
#include "sources/kit/file_formats.h"
#include "sources/kit/image_files.h"
#include "sources/kit/library.h"
#include "sources/kit/page_image.h"
#include "sources/kit/strip_buffer.h"

namespace korvel::ramp {
namespace {

using namespace twain;
using namespace korvel::source;

constexpr double kDpi = 16;
constexpr double kGlass = 4;  // inches, both ways
constexpr uint16_t kPages = 2;
constexpr const char* kName = "Kit Ramp";

struct Settings {
  int32_t xferCount = -1;
  uint16_t units = TWUN_INCHES;
  FrameValue frame{0, 0, kGlass, kGlass};  // inches
  FileSetup file{"ramp.bmp", kDefaultFileFormat};
  double PerInch() const { return units == TWUN_CENTIMETERS ? 2.54 : 1; }
};

int32_t Pixels(double inches) { return static_cast<int32_t>(std::lround(inches * kDpi)); }

CollectedImage RampUnder(const FrameValue& frame) {
  CollectedImage image;
  const int32_t left = Pixels(frame.left);
  const int32_t width = Pixels(frame.right) - left;
  image.shape = PageShape{width, static_cast<uint32_t>(width), 8, 1, TWPT_GRAY};
  image.dpiX = image.dpiY = kDpi;
  image.store = RowStore(image.shape.packedBytes);
  for (int32_t y = Pixels(frame.top); y < Pixels(frame.bottom); ++y, ++image.rows) {
    uint8_t* row = image.store.Append();
    for (int32_t x = 0; x < width; ++x) row[x] = static_cast<uint8_t>(4 * (left + x));
  }
  return image;
}

class Page final : public Image {
 public:
  Page(const EntryPoints& memory, const FrameValue& frame)
      : fMemory(memory), fImage(RampUnder(frame)) {}

  void Describe(TW_IMAGEINFO& info) const override {
    info = TW_IMAGEINFO{};
    info.XResolution = info.YResolution = TW_FIX32{static_cast<TW_INT16>(kDpi), 0};
    info.ImageWidth = fImage.shape.width;
    info.ImageLength = fImage.rows;
    info.SamplesPerPixel = 1;
    info.BitsPerSample[0] = 8;
    info.BitsPerPixel = 8;
    info.PixelType = TWPT_GRAY;
    info.Compression = TWCP_NONE;
  }
  Reply NextStrip(TW_IMAGEMEMXFER& xfer, RequestNotes&) override {
    const StripBuffer buffer(fMemory, xfer.Memory);
    const uint32_t rowBytes = fImage.shape.packedBytes;
    const auto fit = static_cast<int32_t>(buffer.Bytes().size() / rowBytes);
    if (fit == 0) return Reply::Failure(TWCC_BADVALUE);
    const int32_t rows = std::min(fit, fImage.rows - fSent);
    for (int32_t r = 0; r < rows; ++r)
      std::memcpy(buffer.Bytes().data() + size_t(r) * rowBytes, fImage.Row(fSent + r), rowBytes);
    xfer.Compression = TWCP_NONE;
    xfer.BytesPerRow = rowBytes;
    xfer.Columns = static_cast<TW_UINT32>(fImage.shape.width);
    xfer.Rows = static_cast<TW_UINT32>(rows);
    xfer.XOffset = 0;
    xfer.YOffset = static_cast<TW_UINT32>(fSent);
    xfer.BytesWritten = rows * rowBytes;
    fSent += rows;
    return Finished() ? Reply::Code(TWRC_XFERDONE) : Reply::Success();
  }
  Reply Native(TW_HANDLE& handle) override {
    handle = BuildDib(fMemory, fImage);
    fSent = fImage.rows;
    return Reply::Code(TWRC_XFERDONE);
  }
  Reply File(const std::string& path, uint16_t format) override {
    if (WriteImageFile(fImage, format, path)) return Reply::Failure(TWCC_FILEWRITEERROR);
    fSent = fImage.rows;
    return Reply::Code(TWRC_XFERDONE);
  }
  bool Finished() const override { return fSent == fImage.rows; }
  int32_t RowsSent() const override { return fSent; }
  int32_t Lines() const override { return fImage.rows; }

 private:
  const EntryPoints& fMemory;
  const CollectedImage fImage;
  int32_t fSent = 0;
};

// A dialog whose user presses Scan (OK in settings-only mode) at once.
class ImmediateUser final : public Dialog {
 public:
  void TransfersEnded() override {}
};

Container Enumeration(std::vector<double> items, double current, double initial) {
  return Container::Enumeration(TWTY_UINT16, items, current, initial);
}

class Ramp final : public Device {
 public:
  explicit Ramp(EntryPoints memory) : fMemory(memory) {}

  Reply Capability(uint16_t msg, TW_CAPABILITY& capability, RequestNotes&) override {
    const uint16_t cap = capability.Cap;
    if (!Answer(cap, fSettings)) return Reply::Failure(TWCC_CAPUNSUPPORTED);
    Reply reply = Reply::Success();
    if (msg == MSG_SET) return Set(cap, ReadContainer(fMemory, capability));
    if (msg == MSG_RESET) reply = Reset(cap);
    // Defaults in the unit set now, as every length.
    Settings initial;
    if (cap != ICAP_UNITS) initial.units = fSettings.units;
    Container shown = *Answer(cap, msg == MSG_GETDEFAULT ? initial : fSettings);
    if (msg == MSG_GETCURRENT || msg == MSG_GETDEFAULT) {
      if (shown.conType == TWON_ENUMERATION) {
        shown = Container::One(shown.itemType, shown.items[shown.currentIndex].number);
      }
    } else if (msg == MSG_QUERYSUPPORT) {
      shown = Container::One(TWTY_INT32, 0x1F);  // get, set, default, current, reset
    }
    capability.ConType = shown.conType;
    capability.hContainer = BuildContainer(fMemory, shown);
    return reply;
  }
  TW_SETUPMEMXFER BufferSizes() const override {
    const auto row = static_cast<uint32_t>(Pixels(kGlass));
    return {row, row * row, row * row};
  }
  FileSetup File() const override { return fSettings.file; }
  FileSetup DefaultFile() const override { return Settings{}.file; }
  bool TakeFile(const FileSetup& file) override {
    if (!IsFileFormat(file.format)) return false;
    fSettings.file = file;
    return true;
  }
  std::optional<FrameValue> Frame(bool initial) const override {
    const Settings& s = initial ? Settings{} : fSettings;
    const FrameValue& f = s.frame;
    const double u = fSettings.PerInch();
    return FrameValue{f.left * u, f.top * u, f.right * u, f.bottom * u};
  }
  Reply SetFrame(const FrameValue& f) override {
    const double u = fSettings.PerInch();
    const FrameValue wanted{f.left / u, f.top / u, f.right / u, f.bottom / u};
    const auto edge = [](double v) { return std::clamp(v, 0.0, kGlass); };
    const FrameValue kept{edge(wanted.left), edge(wanted.top), edge(wanted.right),
                          edge(wanted.bottom)};
    if (kept.right <= kept.left || kept.bottom <= kept.top) return Reply::Failure(TWCC_BADVALUE);
    fSettings.frame = kept;
    return kept == wanted ? Reply::Success() : Reply::Code(TWRC_CHECKSTATUS);
  }
  void ResetFrame() override { fSettings.frame = Settings{}.frame; }
  uint32_t PageNumber() const override { return static_cast<uint32_t>(fEnded + 1); }
  std::unique_ptr<Dialog> OpenDialog(HWND, bool, DialogAnswer answer) override {
    answer(false);
    return std::make_unique<ImmediateUser>();
  }
  void StartBatch() override {
    fEnded = 0;
    fPage.reset();
  }
  uint16_t PendingCount() const override {
    const int32_t count =
        fSettings.xferCount > 0 ? std::min<int32_t>(fSettings.xferCount, kPages) : kPages;
    return static_cast<uint16_t>(count - fEnded);
  }
  Image* ImageUnderWay() override { return fPage.get(); }
  Reply StartImage() override {
    fPage = std::make_unique<Page>(fMemory, fSettings.frame);
    return Reply::Success();
  }
  bool EndImage() override {
    fPage.reset();
    ++fEnded;
    return PendingCount() > 0;
  }
  void StopFeeder() override { fSettings.xferCount = fEnded + 1; }
  void EndBatch() override { fPage.reset(); }

 private:
  static std::optional<Container> Answer(uint16_t cap, const Settings& s) {
    switch (cap) {
      case CAP_XFERCOUNT:
        return Container::One(TWTY_INT16, s.xferCount);
      case ICAP_PIXELTYPE:
        return Enumeration({TWPT_GRAY}, TWPT_GRAY, TWPT_GRAY);
      case ICAP_UNITS:
        return Enumeration({TWUN_INCHES, TWUN_CENTIMETERS}, s.units, TWUN_INCHES);
      case ICAP_IMAGEFILEFORMAT:
        return Enumeration({kFileFormats.begin(), kFileFormats.end()}, s.file.format,
                           kDefaultFileFormat);
      case ICAP_FRAMES: {
        const double u = s.PerInch();
        return Container::OneFrame(
            FrameValue{s.frame.left * u, s.frame.top * u, s.frame.right * u, s.frame.bottom * u});
      }
      default:
        return std::nullopt;
    }
  }
  Reply Set(uint16_t cap, const std::optional<Container>& c) {
    if (!c || c->conType != TWON_ONEVALUE) return Reply::Failure(TWCC_BADVALUE);
    const CapValue& item = c->items.front();
    const double value = item.number;
    switch (cap) {
      case CAP_XFERCOUNT:
        if (value != -1 && value < 1) return Reply::Failure(TWCC_BADVALUE);
        fSettings.xferCount = static_cast<int32_t>(value);
        return Reply::Success();
      case ICAP_UNITS:
        if (value != TWUN_INCHES && value != TWUN_CENTIMETERS) return Reply::Failure(TWCC_BADVALUE);
        fSettings.units = static_cast<uint16_t>(value);
        return Reply::Success();
      case ICAP_IMAGEFILEFORMAT: {
        FileSetup file = fSettings.file;
        file.format = static_cast<uint16_t>(value);
        return TakeFile(file) ? Reply::Success() : Reply::Failure(TWCC_BADVALUE);
      }
      case ICAP_FRAMES:
        if (c->itemType != TWTY_FRAME) return Reply::Failure(TWCC_BADVALUE);
        return SetFrame(item.frame);
      default:
        return value == TWPT_GRAY ? Reply::Success() : Reply::Failure(TWCC_BADVALUE);
    }
  }
  Reply Reset(uint16_t cap) {
    const Settings initial;
    switch (cap) {
      case CAP_XFERCOUNT:
        fSettings.xferCount = initial.xferCount;
        break;
      case ICAP_UNITS:
        fSettings.units = initial.units;
        break;
      case ICAP_IMAGEFILEFORMAT:
        fSettings.file.format = initial.file.format;
        break;
      case ICAP_FRAMES:
        ResetFrame();
        break;
      default:
        break;
    }
    return Reply::Success();
  }

  const EntryPoints fMemory;
  Settings fSettings;
  int32_t fEnded = 0;
  std::unique_ptr<Page> fPage;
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
  static korvel::ramp::RampDriver driver;
  static korvel::source::Library library(driver);
  return library.Entry(pOrigin, DG, DAT, MSG, pData);
}

static_assert(std::is_same_v<decltype(&DS_Entry), twain::DSENTRYPROC>);
