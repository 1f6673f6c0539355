// The SANE source's whole setting state through DAT_CUSTOMDSDATA: every
// settable option by name, restored into a fresh connection, with what the
// device no longer has or has inactive left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "sane_fixture.h"
#include "sane_reference.h"
#include "win/memory.h"

namespace korvel::test {
namespace {

using namespace twain;

class SaneCustomDataTest : public SaneSourceTest {
 protected:
  // Fetches the block as an application does: the source allocates it, and the caller has to free
  // it. The text's length comes from InfoLength, as the block need not end in a zero.
  std::string Saved() {
    TW_CUSTOMDSDATA data{};
    EXPECT_EQ(Ds(DG_CONTROL, DAT_CUSTOMDSDATA, MSG_GET, &data), TWRC_SUCCESS);
    const auto block = static_cast<HGLOBAL>(data.hData);
    std::string text(static_cast<const char*>(GlobalLock(block)), data.InfoLength);
    GlobalUnlock(block);
    GlobalFree(block);
    return text;
  }

  // Returns the return code together with the condition code, which is asked for directly after
  // the set so that no other operation comes between. The block remains the caller's and is freed
  // whether or not the source took it.
  std::pair<TW_UINT16, TW_UINT16> Restore(const std::string& text) {
    HGLOBAL block = GlobalAlloc(GHND, text.size());
    std::memcpy(GlobalLock(block), text.data(), text.size());
    GlobalUnlock(block);
    TW_CUSTOMDSDATA data{static_cast<TW_UINT32>(text.size()), block};
    const TW_UINT16 rc = Ds(DG_CONTROL, DAT_CUSTOMDSDATA, MSG_SET, &data);
    const TW_UINT16 cc = Condition();
    GlobalFree(block);
    return {rc, cc};
  }

  // Closes and opens only the source; the manager stays open. A failed ASSERT leaves just this
  // helper, and the calling test goes on.
  void Reopen() {
    ASSERT_EQ(fManager->Entry()(&fApp, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &fSource),
              TWRC_SUCCESS);
    ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  }

  // Callers put a line break on both sides of the line, so that it matches whole lines and not the
  // tail of a longer option name. If it is not found, the test fails and the text comes back
  // unchanged.
  static std::string Replaced(std::string text, const std::string& line, const std::string& by) {
    const size_t at = text.find(line);
    EXPECT_NE(at, std::string::npos) << line << " in\n" << text;
    if (at != std::string::npos) text.replace(at, line.size(), by);
    return text;
  }
};

TEST_F(SaneCustomDataTest, TheSavedBlockNamesEverySettableOption) {
  Open();
  const std::string saved = Saved();
  // Only mode and depth are compared with their values; the other two lines stop at the equals
  // sign, so any value will do.
  for (const char* line : {"\nmode=Gray\n", "\ndepth=8\n", "\nresolution=", "\ntl-x="}) {
    EXPECT_NE(saved.find(line), std::string::npos) << line << " in\n" << saved;
  }
  EXPECT_EQ(saved.find("\nthree-pass="), std::string::npos) << "inactive in grey";
}

TEST_F(SaneCustomDataTest, ColourSetThroughTheBlockGivesAColourScanAlsoInAFreshConnection) {
  Open();
  const Image expected = ReadWithLibsane("test:0", {{"mode", std::string("Color")}});
  const std::string colour = Replaced(Saved(), "\nmode=Gray\n", "\nmode=Color\n");
  ASSERT_EQ(Restore(colour).first, TWRC_SUCCESS);
  EXPECT_EQ(Current(ICAP_PIXELTYPE), TWPT_RGB);
  // Saved a second time from the source itself, so the later restore uses what the source wrote
  // and not the edited text.
  const std::string savedAgain = Saved();
  EXPECT_NE(savedAgain.find("\nmode=Color\n"), std::string::npos);

  Reopen();
  EXPECT_EQ(Current(ICAP_PIXELTYPE), TWPT_GRAY) << "a fresh connection starts as the device does";
  ASSERT_EQ(Restore(savedAgain).first, TWRC_SUCCESS);
  StartTransfer();
  EXPECT_EQ(FirstDifference(expected, MemoryTransfer(1 << 16, true)), "");
  EXPECT_EQ(EndTransfer(), 0);
}

TEST_F(SaneCustomDataTest, NamesTheDeviceLacksOrHasInactiveAreSkippedWithALogLine) {
  Open();
  const std::string saved =
      Replaced(Saved(), "\nmode=Gray\n", "\nmode=Color\nno-such-option=1\nthree-pass-order=BGR\n");
  ASSERT_EQ(Restore(saved).first, TWRC_SUCCESS);
  EXPECT_EQ(Current(ICAP_PIXELTYPE), TWPT_RGB) << "the rest still applies";
  const std::vector<std::string> log = ManagerLog();
  const auto logged = [&](const std::string& part) {
    return std::any_of(log.begin(), log.end(), [&](const std::string& line) {
      return line.find(part) != std::string::npos;
    });
  };
  EXPECT_TRUE(logged("saved option no-such-option skipped")) << ::testing::PrintToString(log);
  EXPECT_TRUE(logged("saved option three-pass-order skipped")) << ::testing::PrintToString(log);
}

TEST_F(SaneCustomDataTest, ABlockItCannotReadIsRefusedAndChangesNothing) {
  Open();
  // The line itself would be valid, but what a saved block has before its options is absent. The
  // pixel type staying grey shows that the line was not applied on the way to the refusal.
  EXPECT_EQ(Restore("mode=Color\n"),
            std::make_pair(TW_UINT16{TWRC_FAILURE}, TW_UINT16{TWCC_BADVALUE}));
  EXPECT_EQ(Current(ICAP_PIXELTYPE), TWPT_GRAY);
}

}  // namespace
}  // namespace korvel::test
