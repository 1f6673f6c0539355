// A plain TWAIN application talking to one of our data sources through a
// fresh copy of the built TWAIN_32.DLL: triplets only. Every test ends with
// the table of global memory handles as it found it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "manager_library.h"
#include "packed_image.h"
#include "twain/protocol/twain_protocol.h"
#include "twain_test_environment.h"
#include "win/types.h"

namespace korvel::test {

// A capability container as the application reads it back.
struct CapRead {
  twain::TW_UINT16 conType = 0;
  twain::TW_UINT16 itemType = 0;
  std::vector<double> items;  // ONEVALUE: one; ENUMERATION, ARRAY: all
  uint32_t currentIndex = 0;
  uint32_t defaultIndex = 0;
  double minValue = 0, maxValue = 0, stepSize = 0, defaultValue = 0, currentValue = 0;
  std::string text;  // a string ONEVALUE
};

// A container's bytes as the application reads them.
CapRead ParseContainer(twain::TW_UINT16 conType, const uint8_t* at, size_t size);

class SourceApplicationTest : public ::testing::Test {
 protected:
  // The application's product name, and the source OpenSource opens unless told.
  SourceApplicationTest(const char* applicationName, const char* deviceName);

  void SetUp() override;
  void TearDown() override;

  void OpenManager();
  twain::TW_UINT16 OpenSource(const std::string& productName = {});
  // Ends what is pending, disables and closes the open source.
  void CloseSource();

  twain::TW_UINT16 Ds(twain::TW_UINT32 dg, twain::TW_UINT16 dat, twain::TW_UINT16 msg, void* data);
  twain::TW_UINT16 Condition();

  // MSG_GET and the like; the container is read and freed.
  twain::TW_UINT16 GetCap(twain::TW_UINT16 cap, twain::TW_UINT16 msg, CapRead& out);
  double Current(twain::TW_UINT16 cap);
  // MSG_SET with a container of these bytes in global memory.
  twain::TW_UINT16 SetContainer(twain::TW_UINT16 cap, twain::TW_UINT16 conType,
                                const std::vector<uint8_t>& bytes);

  twain::TW_UINT16 Enable(bool showUI, twain::TW_UINT16 msg = twain::MSG_ENABLEDS);
  // Offers the queued window messages to the source; the first TWAIN
  // message it claims, or MSG_NULL when none.
  twain::TW_UINT16 NextSourceMessage();
  // Enables without the dialog and takes MSG_XFERREADY (state 6).
  void StartTransfer();
  twain::TW_UINT16 EndTransfer();  // the pending count
  // A DAT_IMAGEMEMXFER request with every field "don't care" and the buffer
  // the application owns: the block's handle, or its locked `pointer`.
  static twain::TW_IMAGEMEMXFER StripRequest(uint32_t bufferSize, HGLOBAL block, void* pointer);
  // DAT_IMAGEMEMXFER in state 6 until the image is done, each request with
  // a block of `blockSize` bytes whose Length offers only `length` of them.
  // The first strip that reaches past Length, or nothing.
  std::string StripBeyondLength(uint32_t blockSize, uint32_t length);
  // A native transfer in state 6, its DIB read back and freed; the return
  // code in `rc`, else it must be TWRC_XFERDONE.
  Image NativeTransfer(twain::TW_UINT16* rc = nullptr);

  TwainTestEnvironment fEnv;
  std::unique_ptr<ManagerLibrary> fManager;
  twain::TW_IDENTITY fApp{};
  twain::TW_IDENTITY fSource{};
  HWND fWindow = nullptr;

 private:
  const char* fApplicationName;
  const char* fDeviceName;
  size_t fHandles = 0;
  bool fManagerOpen = false;
  bool fSourceOpen = false;
};

}  // namespace korvel::test
