// A parameters object that keeps its session open: the listing, the
// reading, the sending and the scan share one opening of the manager and the
// source, which go when the resources are freed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "acquire_fixture.h"

namespace korvel::test {
namespace {

constexpr const char* kOther = "Other Scanner";
constexpr const char* kOpenSource = "DG_CONTROL\tDAT_IDENTITY\tMSG_OPENDS";
constexpr const char* kCloseSource = "DG_CONTROL\tDAT_IDENTITY\tMSG_CLOSEDS";

class HeldSessionTest : public AcquireFixture {
 protected:
  HeldSessionTest() {
    UseProfile("");
    env.AddProfile("other.profile", std::string("product_name = ") + kOther + "\n");
    params.SetKeepSessionOpen(true);
  }

  size_t Count(const char* request) const { return Requests(request).size(); }
  // The manager's own log, which the stand-in for the standard manager does not write.
  long ManagerOpenings() const {
    const std::vector<std::string> lines = env.ManagerLogLines();
    return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.find("opened the manager") != std::string::npos;
    });
  }
  void ExpectManagerOpenings(long n) const {
    if (!road) {
      EXPECT_EQ(ManagerOpenings(), n);
    }
  }

  const InchFrame frame{0.5, 0.5, 1.5, 1.25};
};

TEST_F(HeldSessionTest, ReadSendAndScanOpenTheManagerAndTheSourceOnce) {
  ASSERT_TRUE(params.SelectSourceByName(kDevice));
  ASSERT_TRUE(params.GetFromScanner());
  Request(100, 2, 24, frame);
  params.Update();
  ASSERT_TRUE(Acquire());
  EXPECT_EQ(ColourDifference(Expected(100, 2, 24, frame), bitmap), "");
  // A second scan of the same object takes the same session.
  ASSERT_TRUE(Acquire());
  EXPECT_EQ(ColourDifference(Expected(100, 2, 24, frame), bitmap), "");
  EXPECT_EQ(Count(kOpenSource), 1u);
  EXPECT_EQ(Count(kCloseSource), 0u);
  ExpectManagerOpenings(1);
  EXPECT_FALSE(KVGlobalSettings().IsInsideTwain());

  params.FreeResources();
  EXPECT_EQ(Count(kCloseSource), 1u);
  // The next operation opens anew.
  ASSERT_TRUE(params.GetFromScanner());
  EXPECT_EQ(Count(kOpenSource), 2u);
  ExpectManagerOpenings(2);
}

TEST_F(HeldSessionTest, AnotherSourceSelectedClosesTheKeptOneFirst) {
  if (road) GTEST_SKIP() << "the stand-in for the standard manager lists one source";
  ASSERT_TRUE(params.SelectSourceByName(kDevice));
  ASSERT_TRUE(params.GetFromScanner());
  ASSERT_TRUE(params.SelectSourceByName(kOther));
  ASSERT_TRUE(params.GetFromScanner());
  std::vector<std::string> sessions;
  for (const std::string& line : env.JournalLines()) {
    if (line.rfind(kOpenSource, 0) == 0) sessions.push_back("open");
    if (line.rfind(kCloseSource, 0) == 0) sessions.push_back("close");
  }
  EXPECT_EQ(sessions, (std::vector<std::string>{"open", "close", "open"}));
  ExpectManagerOpenings(1);
}

TEST_F(HeldSessionTest, WithoutKeepingEachOperationWalksDown) {
  params.SetKeepSessionOpen(false);
  ASSERT_TRUE(params.SelectSourceByName(kDevice));
  ASSERT_TRUE(params.GetFromScanner());
  Request(100, 2, 24, frame);
  ASSERT_TRUE(Acquire());
  EXPECT_EQ(Count(kOpenSource), 2u);
  EXPECT_EQ(Count(kCloseSource), 2u);
  // The listing that the selection by name reads, the reading, the scan.
  ExpectManagerOpenings(3);
}

}  // namespace
}  // namespace korvel::test
