// A TWAIN 2 application (DF_APP2) on the manager that behaves as the standard
// Linux one, with one of our source libraries: requests through that
// manager, containers in its memory, notices taken by a registered callback.
// Every test ends with no window message posted and not one block of the
// platform's global memory left.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "standard_manager.h"
#include "twain/protocol/twain2_protocol.h"
#include "twain_test_environment.h"

namespace korvel::test {

class StandardApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The library of that name in the test's twain_32/ folder.
  void LoadManager(const std::string& libraryFile);
  // Loads, identifies and opens its source (state 4) and registers the callback.
  void OpenSource(const std::string& libraryFile);

  twain::TW_UINT16 Ds(twain::TW_UINT32 dg, twain::TW_UINT16 dat, twain::TW_UINT16 msg, void* data);
  twain::TW_UINT16 Condition();
  // A TW_ONEVALUE in the manager's memory, freed after the call.
  twain::TW_UINT16 SetOne(twain::TW_UINT16 cap, twain::TW_UINT16 itemType, twain::TW_UINT32 item);
  // The current value of a 16-bit or FIX32 whole-number capability, read
  // from a block of the manager.
  int32_t Current(twain::TW_UINT16 cap);
  // A container's bytes and type, through blocks of the manager.
  twain::TW_UINT16 GetContainer(twain::TW_UINT16 cap, twain::TW_UINT16 msg,
                                twain::TW_UINT16& conType, std::vector<uint8_t>& bytes);
  twain::TW_UINT16 SetContainer(twain::TW_UINT16 cap, twain::TW_UINT16 conType,
                                const std::vector<uint8_t>& bytes);
  // DAT_IMAGEMEMXFER into a buffer of the manager's memory until the image
  // is done, each strip handed to `strip` with its bytes; the last return code.
  using StripReader = std::function<void(const twain::TW_IMAGEMEMXFER&, const uint8_t*)>;
  twain::TW_UINT16 MemoryTransfer(twain::TW_UINT32 bufferSize, const StripReader& strip);

  // DAT_NULL notices the callback received, and the RefCon it was given.
  static std::vector<twain::TW_UINT16> Notices();
  static uintptr_t RefCon();

  TwainTestEnvironment fEnv;
  std::unique_ptr<StandardLikeManager> fManager;
  twain::TW_IDENTITY fApp{};
  twain::TW_IDENTITY fSource{};

 private:
  size_t fHandles = 0;
};

}  // namespace korvel::test
