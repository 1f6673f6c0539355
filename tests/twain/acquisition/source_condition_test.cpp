// The source's condition kept for the caller: the code of every DAT_STATUS
// the engine asks, and the source's own text only when the caller wants it,
// with the last error as the engine leaves it either way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acquire_fixture.h"

namespace korvel::test {
namespace {

class SourceConditionTest : public AcquireFixture {
 protected:
  void Jam() {
    UseProfile("feeder = yes\nfeeder_pages = 3\nfeeder_enabled = yes\npaper_jam_page = 2\n");
    Request(100, twain::TWPT_GRAY, 8, InchFrame{0, 0, 1, 1});
    params.SetFeederEnabled(true);
    const TKVMultiCallBack ignore = [](TKVBitmap*, TIOParams*&, int32_t, int32_t) {};
    KVTW_Acquire(nullptr, true, params, ignore, nullptr, nullptr, &params.TwainShared, nullptr,
                 false, nullptr);
  }

  // DAT_STATUSUTF8, which the journal names by its number.
  size_t TextRequests() const {
    return Requests("DG_CONTROL\t0x0011").size() + Requests("DG_CONTROL\tDAT_STATUSUTF8").size();
  }
};

TEST_F(SourceConditionTest, JamKeepsItsConditionWithoutAskingForTheText) {
  Jam();
  EXPECT_EQ(params.LastConditionCode, twain::TWCC_PAPERJAM);
  EXPECT_EQ(params.LastSourceText, "");
  EXPECT_EQ(TextRequests(), 0u);
}

TEST_F(SourceConditionTest, TextWantedIsTheSourcesOwnAndTheLastErrorStaysTheEngines) {
  Jam();
  const int32_t lastError = params.LastError;
  const std::string lastErrorStr = params.LastErrorStr;
  params.FreeResources();
  params.WantSourceText = true;
  Jam();
  EXPECT_EQ(params.LastConditionCode, twain::TWCC_PAPERJAM);
  EXPECT_EQ(params.LastSourceText, "The feeder is jammed");
  EXPECT_EQ(TextRequests(), 1u);
  EXPECT_EQ(params.LastError, lastError);
  EXPECT_EQ(params.LastErrorStr, lastErrorStr);
}

}  // namespace
}  // namespace korvel::test
