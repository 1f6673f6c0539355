/*
 * Puts SANE's test backend into a known state and then drives the source as an application would,
 * through TWAIN operations. Settings become a configuration text, which has to be in place before
 * the manager and the source are opened; Open keeps that order. Once a source is open,
 * capabilities and the frame can be set, and an image fetched through memory strips or a file
 * comes back as an Image that tests can compare. Two further helpers write and read the list of
 * known devices in the test's own cache folder.
 */
#include "sane_fixture.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "image_file_reader.h"
#include "win/memory.h"

namespace korvel::test {
namespace {

using namespace twain;

// Splits the value into a signed whole part and a fraction in 65536ths: 8.5 becomes 557056, that
// is 8 and 32768. A negative value rounds its whole part down, so -0.5 is -1 and 32768. Whole
// parts beyond 16 bits do not fit.
TW_FIX32 Fix32(double value) {
  const auto raw = static_cast<int32_t>(std::lround(value * 65536));
  return TW_FIX32{static_cast<TW_INT16>(raw >> 16), static_cast<TW_UINT16>(raw & 0xFFFF)};
}

}  // namespace

std::string TestBackendConfig(const std::map<std::string, std::string>& settings) {
  // The backend keeps what a test.conf set until a later one sets it again
  // (it stays loaded for the process), so every setting a test changes is
  // given here with the backend's own default.
  std::map<std::string, std::string> conf{{"number_of_devices", "2"},
                                          {"mode", "Gray"},
                                          {"depth", "8"},
                                          {"resolution", "50.0"},
                                          {"test-picture", "\"Color pattern\""},
                                          {"hand-scanner", "false"},
                                          {"three-pass", "false"},
                                          {"three-pass-order", "RGB"},
                                          {"invert-endianess", "false"},
                                          {"fuzzy-parameters", "false"},
                                          {"ppl-loss", "0"},
                                          {"read-limit", "false"},
                                          {"read-delay", "false"},
                                          {"read-delay-duration", "1000"},
                                          {"read-status-code", "Default"},
                                          {"enable-test-options", "false"}};
  // A given setting replaces the default of the same name. Values are written as they are, so one
  // that needs quotes must bring them along, as the test picture does.
  for (const auto& [name, value] : settings) conf[name] = value;
  std::string text;
  for (const auto& [name, value] : conf) text += name + " " + value + "\n";
  return text;
}

void KnowSaneDevices(const TwainTestEnvironment& env, const std::string& lines) {
  const std::filesystem::path folder = std::filesystem::path(env.CacheDirectory()) / "korvel";
  std::filesystem::create_directories(folder);
  // Replaces what the file held before. The temporary stream closes at the end of the statement,
  // so the text is on file when the function returns.
  std::ofstream(folder / "sane-devices") << lines;
}

// A missing file reads as an empty string, so callers cannot tell it from an empty list.
std::string KnownSaneDevices(const TwainTestEnvironment& env) {
  std::ifstream in(std::filesystem::path(env.CacheDirectory()) / "korvel" / "sane-devices");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void SaneSourceTest::Configure(const std::map<std::string, std::string>& settings) {
  fEnv.UseSaneTestBackend(TestBackendConfig(settings));
}

void SaneSourceTest::Open(const std::map<std::string, std::string>& settings) {
  Configure(settings);
  OpenManager();
  // A failed ASSERT inside OpenManager only leaves OpenManager; without this check the source
  // would be opened on a manager that is not there.
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS) << ::testing::PrintToString(ManagerLog());
}

std::vector<TW_IDENTITY> SaneSourceTest::ListSources() {
  std::vector<TW_IDENTITY> sources;
  TW_IDENTITY identity{};
  TW_UINT16 rc =
      fManager->Entry()(&fApp, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &identity);
  while (rc == TWRC_SUCCESS) {
    sources.push_back(identity);
    // Cleared before each step, so that nothing of the previous entry can remain in the next.
    identity = TW_IDENTITY{};
    rc = fManager->Entry()(&fApp, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &identity);
  }
  EXPECT_EQ(rc, TWRC_ENDOFLIST);
  return sources;
}

TW_UINT16 SaneSourceTest::SetOne(TW_UINT16 cap, TW_UINT16 itemType, double value) {
  std::vector<uint8_t> bytes(sizeof(TW_ONEVALUE));
  // The container is packed: the item type takes bytes 0 and 1, and the item follows at byte 2
  // without padding, which is why both are copied in as bytes.
  std::memcpy(bytes.data(), &itemType, 2);
  if (itemType == TWTY_FIX32) {
    const TW_FIX32 fix = Fix32(value);
    std::memcpy(bytes.data() + 2, &fix, 4);
  } else {
    // The way through int64_t keeps negative values defined: -1 becomes 0xFFFFFFFF, while
    // converting a negative double straight to an unsigned type is undefined.
    const auto item = static_cast<uint32_t>(static_cast<int64_t>(value));
    std::memcpy(bytes.data() + 2, &item, 4);
  }
  return SetContainer(cap, TWON_ONEVALUE, bytes);
}

TW_UINT16 SaneSourceTest::SetFrame(double left, double top, double right, double bottom) {
  TW_IMAGELAYOUT layout{};
  layout.Frame = TW_FRAME{Fix32(left), Fix32(top), Fix32(right), Fix32(bottom)};
  return Ds(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout);
}

TW_IMAGEINFO SaneSourceTest::ImageInfo() {
  TW_IMAGEINFO info{};
  EXPECT_EQ(Ds(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
  return info;
}

// Fetches strips until the source reports the end and appends their rows without padding. With
// handle the source gets the memory block itself and it is locked only for copying; otherwise it
// gets a pointer that stays locked throughout. A caller that passes lastRc judges the final code
// itself; without it, anything but TWRC_XFERDONE fails the test.
Image SaneSourceTest::MemoryTransfer(uint32_t bufferSize, bool handle, TW_UINT16* lastRc,
                                     std::vector<uint32_t>* strides) {
  const TW_IMAGEINFO info = ImageInfo();
  Image image;
  image.width = info.ImageWidth;
  image.bitsPerPixel = info.BitsPerPixel;
  image.rowBytes = (static_cast<uint32_t>(info.ImageWidth) * info.BitsPerPixel + 7) / 8;
  HGLOBAL block = GlobalAlloc(GHND, bufferSize);
  void* pointer = handle ? nullptr : GlobalLock(block);
  TW_UINT16 rc = TWRC_SUCCESS;
  // The limit ends the loop even if a source never reports the last strip.
  for (int strip = 0; strip < 1000000 && rc == TWRC_SUCCESS; ++strip) {
    TW_IMAGEMEMXFER xfer = StripRequest(bufferSize, block, pointer);
    rc = Ds(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
    // The strip that comes with TWRC_XFERDONE still carries rows and is copied below. Any other
    // code, such as a cancel, delivers none, and the rows gathered so far are kept.
    if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) break;
    EXPECT_EQ(xfer.Compression, TWCP_NONE);
    EXPECT_EQ(TW_UINT32{xfer.BytesWritten}, TW_UINT32{xfer.BytesPerRow} * xfer.Rows);
    EXPECT_LE(TW_UINT32{xfer.BytesWritten}, bufferSize);
    EXPECT_GE(TW_UINT32{xfer.BytesPerRow}, image.rowBytes);
    EXPECT_EQ(TW_UINT32{xfer.XOffset}, 0u);
    // Each strip must start at the row where the previous one ended, which is the height gathered
    // so far.
    EXPECT_EQ(static_cast<int32_t>(xfer.YOffset), image.height) << "strips out of order";
    if (strides != nullptr) strides->push_back(TW_UINT32{xfer.BytesPerRow});
    const auto* src = static_cast<const uint8_t*>(handle ? GlobalLock(block) : pointer);
    for (uint32_t r = 0; r < xfer.Rows; ++r) {
      // Steps by the source's stride but copies only the packed width: with 300 bytes of pixels in
      // a 320-byte row, the last 20 are dropped.
      const uint8_t* row = src + size_t{xfer.BytesPerRow} * r;
      image.data.insert(image.data.end(), row, row + image.rowBytes);
    }
    image.height += static_cast<int32_t>(xfer.Rows);
    if (handle) GlobalUnlock(block);
  }
  if (!handle) GlobalUnlock(block);
  GlobalFree(block);
  if (lastRc != nullptr) {
    *lastRc = rc;
  } else {
    EXPECT_EQ(rc, TWRC_XFERDONE);
  }
  return image;
}

Image SaneSourceTest::FileTransfer(TW_UINT16 format) {
  const std::string path = fEnv.ConfigDirectory() + "/transfer.img";
  TW_SETUPFILEXFER setup{};
  // The structure is zeroed and its last byte is left alone, so the name always has an end. A path
  // too long for the field would be cut and no longer match the one read below.
  std::strncpy(setup.FileName, path.c_str(), sizeof setup.FileName - 1);
  setup.Format = format;
  EXPECT_EQ(Ds(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup), TWRC_SUCCESS);
  EXPECT_EQ(Ds(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr), TWRC_XFERDONE);
  Image image = ReadImageFile(path);
  // Removed so that a later transfer cannot be judged by this image.
  std::filesystem::remove(path);
  return image;
}

}  // namespace korvel::test
