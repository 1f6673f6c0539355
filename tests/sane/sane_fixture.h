// A plain TWAIN application talking to the SANE source through a fresh copy
// of the built TWAIN_32.DLL, with SANE's test backend as the only backend
// (a temporary SANE_CONFIG_DIR), so every machine has the same two devices.
// Every test ends with the table of global memory handles as it found it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "manager_library.h"
#include "sane_reference.h"
#include "twain/protocol/twain_protocol.h"
#include "twain_test_environment.h"
#include "win/types.h"

namespace korvel::test {

// The product names of test:0 and test:1: vendor and model, the second
// one made unique.
inline constexpr const char* kFirstDevice = "Noname frontend-tester";
inline constexpr const char* kSecondDevice = "Noname frontend-tester (2)";

// A capability container as the application reads it back.
struct CapRead {
  twain::TW_UINT16 conType = 0;
  twain::TW_UINT16 itemType = 0;
  std::vector<double> items;  // ONEVALUE: one; ENUMERATION, ARRAY: all
  uint32_t currentIndex = 0;
  double minValue = 0, maxValue = 0, stepSize = 0, currentValue = 0;
};

class SaneSourceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // test.conf: the test backend's defaults with the colour pattern at 50 dpi,
  // and `settings` (name, value as the file writes it) on top.
  void Configure(const std::map<std::string, std::string>& settings = {});
  void OpenManager();
  twain::TW_UINT16 OpenSource(const std::string& productName = kFirstDevice);
  // Configure, OpenManager and OpenSource (state 4).
  void Open(const std::map<std::string, std::string>& settings = {});
  void CloseSource();
  std::vector<twain::TW_IDENTITY> ListSources();

  twain::TW_UINT16 Ds(twain::TW_UINT32 dg, twain::TW_UINT16 dat, twain::TW_UINT16 msg, void* data);
  twain::TW_UINT16 Condition();

  twain::TW_UINT16 GetCap(twain::TW_UINT16 cap, twain::TW_UINT16 msg, CapRead& out);
  double Current(twain::TW_UINT16 cap);
  twain::TW_UINT16 SetOne(twain::TW_UINT16 cap, twain::TW_UINT16 itemType, double value);
  twain::TW_UINT16 SetFrame(double left, double top, double right, double bottom);

  twain::TW_UINT16 Enable(bool showUI, twain::TW_UINT16 msg = twain::MSG_ENABLEDS);
  // Offers the queued window messages to the source; the first TWAIN
  // message it claims, or MSG_NULL when none.
  twain::TW_UINT16 NextSourceMessage();
  // Enables without the dialog and takes MSG_XFERREADY (state 6).
  void StartTransfer();

  twain::TW_IMAGEINFO ImageInfo();
  // Whole transfers of the image in state 6; the last return code in `lastRc`
  // (else it must be TWRC_XFERDONE). Each strip's BytesPerRow in `strides`.
  Image MemoryTransfer(uint32_t bufferSize, bool handle, twain::TW_UINT16* lastRc = nullptr,
                       std::vector<uint32_t>* strides = nullptr);
  Image NativeTransfer(twain::TW_UINT16* rc = nullptr);
  // Through a file of `format` in the test's folder, read back.
  Image FileTransfer(twain::TW_UINT16 format);
  twain::TW_UINT16 EndTransfer();  // the pending count

  std::vector<std::string> ManagerLog() const { return fEnv.ManagerLogLines(); }

  TwainTestEnvironment fEnv;
  std::unique_ptr<ManagerLibrary> fManager;
  twain::TW_IDENTITY fApp{};
  twain::TW_IDENTITY fSource{};
  HWND fWindow = nullptr;

 private:
  size_t fHandles = 0;
  bool fManagerOpen = false;
  bool fSourceOpen = false;
};

}  // namespace korvel::test
