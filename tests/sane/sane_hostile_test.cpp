// Nothing a backend hands over is trusted: a backend that lies about its
// image or its options (tests/sane/hostile) gets a clear failure and a line
// in the manager's log, never a read or write past a buffer; one that takes
// long to list does not hold the caller beyond the bound; one that crashes or
// hangs stops the scanner driver's process, never the application's.
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "sane_fixture.h"
#include "twain/protocol/twain2_protocol.h"
#include "win/memory.h"

namespace korvel::test {
namespace {

using namespace twain;

constexpr const char* kHostile = "Korvel Hostile";

// An environment variable set for the scope, then put back.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : fName(name) {
    if (const char* old = std::getenv(name)) fOld = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (fOld) {
      setenv(fName, fOld->c_str(), 1);
    } else {
      unsetenv(fName);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* fName;
  std::optional<std::string> fOld;
};

class SaneHostileTest : public SaneSourceTest {
 protected:
  // dll.conf names only the lying backend, which tells `lie`; with
  // `withTest` the test backend too.
  void UseHostileBackend(const std::string& lie, bool withTest = false) {
    if (withTest) Configure();
    std::ofstream(fEnv.SaneConfigDirectory() + "/dll.conf")
        << (withTest ? "hostile\ntest\n" : "hostile\n");
    fLie.emplace("KORVEL_HOSTILE", lie);
  }

  // DAT_STATUSUTF8's text for the condition DAT_STATUS gives.
  std::string StatusText() {
    TW_STATUSUTF8 text{};
    text.Status.ConditionCode = Condition();
    if (Ds(DG_CONTROL, DAT_STATUSUTF8, MSG_GET, &text) != TWRC_SUCCESS) return "";
    const auto block = static_cast<HGLOBAL>(text.UTF8string);
    const std::string got(static_cast<const char*>(GlobalLock(block)));
    GlobalUnlock(block);
    GlobalFree(block);
    return got;
  }

  bool Logged(const std::string& part) const {
    const auto log = ManagerLog();
    return std::any_of(log.begin(), log.end(),
                       [&](const std::string& line) { return line.find(part) != line.npos; });
  }

  ScopedVariable fLibraryPath{"LD_LIBRARY_PATH", KORVEL_HOSTILE_BACKEND_DIR};
  std::optional<ScopedVariable> fLie;
};

TEST_F(SaneHostileTest, DevicesKnownFromAnEarlierListingAreListedWhileTheBackendsList) {
  UseHostileBackend("slow-listing");
  KnowSaneDevices(fEnv, "hostile\tKorvel\tHostile\tflatbed scanner\n");
  ScopedVariable bound("KORVEL_SANE_LISTING_MS", "200");
  OpenManager();
  std::vector<std::string> names;
  for (const TW_IDENTITY& source : ListSources()) names.emplace_back(source.ProductName);
  EXPECT_EQ(std::count(names.begin(), names.end(), kHostile), 1);
  EXPECT_TRUE(Logged("listing the SANE devices takes longer than 200 ms"));
  ASSERT_EQ(OpenSource(kHostile), TWRC_SUCCESS);
}

struct ImageLie {
  const char* lie;
  const char* logged;
};

class SaneImageLieTest : public SaneHostileTest, public ::testing::WithParamInterface<ImageLie> {};

TEST_P(SaneImageLieTest, AnImageTheSourceCannotTakeSafelyFailsWithAReason) {
  UseHostileBackend(GetParam().lie);
  OpenManager();
  ASSERT_EQ(OpenSource(kHostile), TWRC_SUCCESS);
  StartTransfer();
  TW_IMAGEINFO info{};
  TW_UINT16 rc = Ds(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info);
  if (rc == TWRC_SUCCESS) {
    MemoryTransfer(4096, true, &rc);
  }
  EXPECT_EQ(rc, TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_OPERATIONERROR);
  EXPECT_TRUE(Logged(GetParam().logged)) << ::testing::PrintToString(ManagerLog());
}

INSTANTIATE_TEST_SUITE_P(
    Lies, SaneImageLieTest,
    ::testing::Values(ImageLie{"short-lines", "bytes per line 39 below the 40 the pixels need"},
                      ImageLie{"negative-lines", "lines -7"},
                      ImageLie{"huge-image", "image too large"},
                      ImageLie{"over-pixel-limit", "beyond the limit of 300000000"},
                      ImageLie{"overlong-read", "claims 140 bytes read into a buffer of 40"}),
    [](const ::testing::TestParamInfo<ImageLie>& p) {
      std::string name = p.param.lie;
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

// The rows before the fault are no image: the transfer fails, in whatever
// strips the rows came.
TEST_F(SaneHostileTest, AReadFaultAfterSomeRowsFailsTheTransfer) {
  UseHostileBackend("fault-after-rows");
  OpenManager();
  // Buffers of all the rows read and of one row, then the native transfer.
  for (const uint32_t buffer : {uint32_t{4096}, uint32_t{40}, uint32_t{0}}) {
    ASSERT_EQ(OpenSource(kHostile), TWRC_SUCCESS);
    StartTransfer();
    TW_UINT16 rc = TWRC_SUCCESS;
    if (buffer == 0) {
      NativeTransfer(&rc);
    } else {
      MemoryTransfer(buffer, true, &rc);
    }
    EXPECT_EQ(rc, TWRC_FAILURE) << buffer;
    EXPECT_EQ(Condition(), TWCC_OPERATIONERROR) << buffer;
    CloseSource();
  }
}

// A page that ends before the length its device announced: the native image
// has the lines sent, each in its place; a file, which gives its length ahead
// as the application was told it, has them followed by white lines.
TEST_F(SaneHostileTest, APageThatEndsEarlyKeepsTheLinesItSent) {
  UseHostileBackend("ends-early");
  OpenManager();
  ASSERT_EQ(OpenSource(kHostile), TWRC_SUCCESS);
  const auto expectRamp = [](const Image& image, int32_t lines, const char* how) {
    for (int32_t y = 0; y < image.height; ++y) {
      for (uint32_t x = 0; x < image.rowBytes; ++x) {
        const uint8_t expected = y < lines ? static_cast<uint8_t>(y * 8 + int32_t(x)) : 0xFF;
        ASSERT_EQ(image.data.at(y * image.rowBytes + x), expected) << how << " " << x << ", " << y;
      }
    }
  };
  StartTransfer();
  const Image native = NativeTransfer();
  ASSERT_EQ(native.height, 20);
  expectRamp(native, 20, "native");
  EXPECT_EQ(EndTransfer(), 0);
  TW_USERINTERFACE ui{};
  ASSERT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
  ASSERT_EQ(SetOne(ICAP_XFERMECH, TWTY_UINT16, TWSX_FILE), TWRC_SUCCESS);
  StartTransfer();
  const Image file = FileTransfer(TWFF_BMP);
  ASSERT_EQ(file.height, 30);
  expectRamp(file, 20, "file");
  EXPECT_TRUE(Logged("the device ended the page after 20 of its 30 lines"));
}

// The rows a file got before the fault are no image either: the file goes.
TEST_F(SaneHostileTest, AReadFaultInAFileTransferLeavesNoFile) {
  UseHostileBackend("fault-after-rows");
  OpenManager();
  const std::string path = fEnv.ConfigDirectory() + "/faulted.img";
  for (const TW_UINT16 format : {TWFF_BMP, TWFF_TIFF, TWFF_PNG, TWFF_JFIF}) {
    ASSERT_EQ(OpenSource(kHostile), TWRC_SUCCESS);
    ASSERT_EQ(SetOne(ICAP_XFERMECH, TWTY_UINT16, TWSX_FILE), TWRC_SUCCESS);
    StartTransfer();
    TW_SETUPFILEXFER setup{};
    std::strncpy(setup.FileName, path.c_str(), sizeof setup.FileName - 1);
    setup.Format = format;
    ASSERT_EQ(Ds(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup), TWRC_SUCCESS);
    EXPECT_EQ(Ds(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr), TWRC_FAILURE) << format;
    EXPECT_EQ(Condition(), TWCC_OPERATIONERROR) << format;
    EXPECT_FALSE(std::filesystem::exists(path)) << format;
    CloseSource();
  }
}

TEST_F(SaneHostileTest, MalformedOptionsAreLeftOutAndTheRestStillScans) {
  UseHostileBackend("odd-options");
  OpenManager();
  ASSERT_EQ(OpenSource(kHostile), TWRC_SUCCESS);
  EXPECT_TRUE(Logged("option 5: a Boolean of 2 bytes, option left out"));
  EXPECT_TRUE(Logged("option 6: a text without an end, option left out"));
  EXPECT_EQ(Current(ICAP_XRESOLUTION), 100);
  // The mode's value has no end within its 16 bytes: read as those bytes, it
  // names no mode, and the pixel type comes from the image.
  EXPECT_EQ(Current(ICAP_PIXELTYPE), TWPT_GRAY);
  StartTransfer();
  const Image image = MemoryTransfer(4096, false);
  ASSERT_EQ(image.height, 30);
  EXPECT_EQ(image.data.at(image.rowBytes * 2 + 3), 2 * 8 + 3);
}

TEST_F(SaneHostileTest, ASlowListingIsCutAtTheBoundAndFinishesForTheNextAsk) {
  UseHostileBackend("slow-listing");
  ScopedVariable bound("KORVEL_SANE_LISTING_MS", "200");
  OpenManager();
  const auto names = [this] {
    std::vector<std::string> found;
    for (const TW_IDENTITY& source : ListSources()) found.emplace_back(source.ProductName);
    return found;
  };
  const std::vector<std::string> first = names();
  EXPECT_EQ(std::count(first.begin(), first.end(), kHostile), 0);
  EXPECT_TRUE(Logged("listing the SANE devices takes longer than 200 ms"));
  // The backend answers after 1.5 s; the listing it was in is kept for the next ask.
  std::vector<std::string> later;
  for (int attempt = 0; attempt < 50 && std::count(later.begin(), later.end(), kHostile) == 0;
       ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    later = names();
  }
  EXPECT_EQ(std::count(later.begin(), later.end(), kHostile), 1);
}

TEST_F(SaneHostileTest, AResolutionNoFileCanHoldIsLeftOutOfTheFile) {
  UseHostileBackend("huge-resolution");
  OpenManager();
  ASSERT_EQ(OpenSource(kHostile), TWRC_SUCCESS);
  ASSERT_EQ(SetOne(ICAP_XFERMECH, TWTY_UINT16, TWSX_FILE), TWRC_SUCCESS);
  for (const TW_UINT16 format : {TWFF_PNG, TWFF_JFIF, TWFF_TIFF, TWFF_BMP}) {
    StartTransfer();
    EXPECT_EQ(FileTransfer(format).height, 30) << format;
    EXPECT_EQ(EndTransfer(), 0);
    TW_USERINTERFACE ui{};
    ASSERT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
  }
  EXPECT_TRUE(Logged("dpi is out of range; the image carries none"));
}

// Peak resident memory of this process so far.
long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST_F(SaneHostileTest, AFrameThatEndsEarlyCostsOnlyWhatItSent) {
  UseHostileBackend("short-three-pass");
  OpenManager();
  ASSERT_EQ(OpenSource(kHostile), TWRC_SUCCESS);
  StartTransfer();
  const long before = PeakKilobytes();
  TW_UINT16 rc = TWRC_SUCCESS;
  NativeTransfer(&rc);
  EXPECT_EQ(rc, TWRC_FAILURE);
  EXPECT_TRUE(Logged("a frame of the three-pass scan ended early"));
  // The frame announced 300 MB; it sent 200 KB.
  EXPECT_LT(PeakKilobytes() - before, 64 * 1024);
}

struct StoppedDriver {
  const char* lie;
  bool scanFails;  // the first scan fails already, else its end hangs
  const char* why;
};

class SaneStoppedDriverTest : public SaneHostileTest,
                              public ::testing::WithParamInterface<StoppedDriver> {};

TEST_P(SaneStoppedDriverTest, CostsOneScanWithinTheBoundAndTheNextDeviceScans) {
  UseHostileBackend(GetParam().lie, true);
  ScopedVariable bound("KORVEL_SANE_WORKER_BOUND_MS", "1000");
  OpenManager();
  ASSERT_EQ(OpenSource(kHostile), TWRC_SUCCESS);
  const auto began = std::chrono::steady_clock::now();
  StartTransfer();
  TW_UINT16 rc = TWRC_SUCCESS;
  MemoryTransfer(4096, true, &rc);
  EXPECT_EQ(rc, GetParam().scanFails ? TWRC_FAILURE : TWRC_XFERDONE);
  EXPECT_EQ(EndTransfer(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(4));
  // The device's next scan fails and says why.
  TW_USERINTERFACE ui{};
  EXPECT_EQ(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
  StartTransfer();
  TW_IMAGEINFO info{};
  EXPECT_EQ(Ds(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_FAILURE);
  const std::string text = StatusText();
  EXPECT_NE(text.find("The scanner driver stopped: "), text.npos) << text;
  EXPECT_NE(text.find(GetParam().why), text.npos) << text;
  EXPECT_TRUE(Logged(GetParam().why)) << ::testing::PrintToString(ManagerLog());
  CloseSource();
  ASSERT_EQ(OpenSource(kFirstDevice), TWRC_SUCCESS);
  StartTransfer();
  const Image image = MemoryTransfer(1 << 16, true);
  EXPECT_EQ(image.height, ImageInfo().ImageLength);
  EXPECT_GT(image.height, 0);
}

INSTANTIATE_TEST_SUITE_P(Drivers, SaneStoppedDriverTest,
                         ::testing::Values(StoppedDriver{"crash-read", true, "killed by signal 6"},
                                           StoppedDriver{"hang-cancel", false,
                                                         "did not answer within 1000 ms"}),
                         [](const ::testing::TestParamInfo<StoppedDriver>& p) {
                           std::string name = p.param.lie;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace korvel::test
