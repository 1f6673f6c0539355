// A plain TWAIN application talking to the SANE source through a fresh copy
// of the built TWAIN_32.DLL, with SANE's test backend as the only backend
// (a temporary SANE_CONFIG_DIR), so every machine has the same two devices.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sane_reference.h"
#include "source_app_fixture.h"
#include "twain/protocol/twain_protocol.h"

namespace korvel::test {

// The product names of test:0 and test:1: vendor and model, the second
// one made unique.
inline constexpr const char* kFirstDevice = "Noname frontend-tester";
inline constexpr const char* kSecondDevice = "Noname frontend-tester (2)";

// test.conf: the test backend's defaults with the colour pattern at 50 dpi,
// and `settings` (name, value as the file writes it) on top.
std::string TestBackendConfig(const std::map<std::string, std::string>& settings = {});

// The SANE devices the source knows from an earlier listing: lines of name,
// vendor, model and type parted by tabs, in the test's cache folder.
void KnowSaneDevices(const TwainTestEnvironment& env, const std::string& lines);
// The devices the source keeps there, as written.
std::string KnownSaneDevices(const TwainTestEnvironment& env);

class SaneSourceTest : public SourceApplicationTest {
 protected:
  SaneSourceTest() : SourceApplicationTest("SANE conformance", kFirstDevice) {}

  // The test backend with TestBackendConfig(settings).
  void Configure(const std::map<std::string, std::string>& settings = {});
  // Configure, OpenManager and OpenSource (state 4).
  void Open(const std::map<std::string, std::string>& settings = {});
  std::vector<twain::TW_IDENTITY> ListSources();

  twain::TW_UINT16 SetOne(twain::TW_UINT16 cap, twain::TW_UINT16 itemType, double value);
  twain::TW_UINT16 SetFrame(double left, double top, double right, double bottom);

  twain::TW_IMAGEINFO ImageInfo();
  // Whole transfers of the image in state 6; the last return code in `lastRc`
  // (else it must be TWRC_XFERDONE). Each strip's BytesPerRow in `strides`.
  Image MemoryTransfer(uint32_t bufferSize, bool handle, twain::TW_UINT16* lastRc = nullptr,
                       std::vector<uint32_t>* strides = nullptr);
  // Through a file of `format` in the test's folder, read back.
  Image FileTransfer(twain::TW_UINT16 format);

  std::vector<std::string> ManagerLog() const { return fEnv.ManagerLogLines(); }
};

}  // namespace korvel::test
