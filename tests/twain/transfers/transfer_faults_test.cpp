// Sources that hand over what the image library refuses or what no memory
// should be spent on: the error reaches the caller only after every TWAIN
// state is walked back down, and the target image stays as it was unless
// rows of it had arrived.
#include <gtest/gtest.h>

#include <string>

#include "image/image_error.h"
#include "image/image_limits.h"
#include "image/progress.h"
#include "rtl/exceptions.h"
#include "scripted_fixture.h"
#include "twain/acquisition/modeless_acquire.h"
#include "twain/connection/trace_log.h"
#include "win/message.h"

namespace korvel::test {
namespace {

// 16 x 4 grey pixels, 8 bits: a DIB of 40 + 1024 + 64 bytes, a file of 14 more.
constexpr const char* kSmallGrey = "width = 16\nlength = 4\nbits = 8\n";

struct DamageCase {
  const char* name;
  Transfer mode;
  const char* damage;
  const char* message;
};

class DamagedImageTest : public ScriptedSourceTest,
                         public ::testing::WithParamInterface<DamageCase> {
 protected:
  void SetUp() override {
    Script(std::string(kSmallGrey) + GetParam().damage + "\n");
    Use(GetParam().mode);
  }
  // The image library's error, with its text; empty when none came.
  template <typename Run>
  std::string ErrorOf(Run run) {
    try {
      run();
    } catch (const EKVImageError& e) {
      return e.what();
    }
    return {};
  }
};

TEST_P(DamagedImageTest, ReachesTheCallerAfterTheModalAcquisitionWalkedDown) {
  MarkTarget();
  EXPECT_EQ(ErrorOf([this] { Acquire(); }), GetParam().message);
  ExpectWalkedDown();
  EXPECT_TRUE(TargetUntouched());
  EXPECT_TRUE(EndedIn("DAT_PENDINGXFERS MSG_ENDXFER", 5)) << ::testing::PrintToString(Journal());

  // Nothing is left open that would stand in the next acquisition's way.
  Script(kSmallGrey);
  EXPECT_TRUE(Acquire()) << ::testing::PrintToString(trace.Entries());
  EXPECT_EQ(bitmap.Width(), 16);
  ExpectWalkedDown();
}

TEST_P(DamagedImageTest, ReachesTheCallerAfterTheMultiImageAcquisitionWalkedDown) {
  int delivered = 0;
  const TKVMultiCallBack count = [&](TKVBitmap*, TIOParams*&, int32_t, int32_t) { ++delivered; };
  EXPECT_EQ(ErrorOf([&] {
              KVTW_Acquire(nullptr, true, params, count, nullptr, nullptr, &params.TwainShared,
                           nullptr, false, nullptr);
            }),
            GetParam().message);
  EXPECT_EQ(delivered, 0);
  ExpectWalkedDown();
}

TEST_P(DamagedImageTest, LeavesAModelessAcquisitionDisabledForItsOwnerToClose) {
  int closed = 0;
  PGrec grec = KVTWAINAcquireOpen(
      params, &params.TwainShared, &io, [&] { ++closed; },
      [](TKVBitmap*, TIOParams*&, int32_t, int32_t) {}, nullptr, false);
  ASSERT_NE(grec, nullptr) << ::testing::PrintToString(trace.Entries());
  // The application's own loop, which the error leaves.
  const std::string error = ErrorOf([] {
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  });
  EXPECT_EQ(error, GetParam().message);
  EXPECT_EQ(grec->nState, 4);
  EXPECT_FALSE(grec->sending);
  EXPECT_TRUE(EndedIn("DAT_USERINTERFACE MSG_DISABLEDS", 4)) << ::testing::PrintToString(Journal());
  EXPECT_EQ(closed, 0);

  KVTWAINAcquireClose(grec);
  EXPECT_EQ(closed, 1);
  ExpectWalkedDown();
}

INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedImageTest,
    ::testing::Values(DamageCase{"DibBlockTooSmall", Transfer::native, "dib_bytes = 1100",
                                 "Invalid DIB: block too small for the pixel data"},
                      DamageCase{"TruncatedFile", Transfer::file, "file_bytes = 300",
                                 "Incomplete image file from the scanner: 300 of 1142 bytes"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

struct FailedTransferCase {
  const char* name;
  Transfer mode;
  const char* script;
  const char* traced;
};

class FailedTransferTest : public ScriptedSourceTest,
                           public ::testing::WithParamInterface<FailedTransferCase> {};

TEST_P(FailedTransferTest, LeavesTheTargetAsItWas) {
  Script(GetParam().script);
  Use(GetParam().mode);
  MarkTarget();
  EXPECT_FALSE(Acquire());
  EXPECT_TRUE(TargetUntouched()) << bitmap.Width() << " x " << bitmap.Height();
  EXPECT_TRUE(trace.Has(GetParam().traced)) << ::testing::PrintToString(trace.Entries());
  ExpectWalkedDown();
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, FailedTransferTest,
    ::testing::Values(
        // 36000 x 36000 RGB would take 3.7 GB before the first strip.
        FailedTransferCase{"HugeDescription", Transfer::buffered,
                           "width = 36000\nlength = 36000\nbits = 24\nstrip = 6 108000 36000 1 0 0 "
                           "108000\n",
                           "KVTW_XferReady.ImageInfo : Image too large: 36000x36000"},
        FailedTransferCase{"NativeFailure", Transfer::native, "xfer_rc = 1\n",
                           "KVTW_XferReady : TWRC_FAILURE"},
        FailedTransferCase{"FileCancelled", Transfer::file, "xfer_rc = 3\n",
                           "KVTW_XferReady : TWRC_CANCEL"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// A source that fails or cancels after its first strip: the two rows it sent
// stay in an image of the described size, the other rows as allocated.
class EndedAfterAStripTest : public ScriptedSourceTest,
                             public ::testing::WithParamInterface<FailedTransferCase> {};

TEST_P(EndedAfterAStripTest, KeepsTheRowsReceived) {
  Script(GetParam().script);
  Use(GetParam().mode);
  MarkTarget();
  EXPECT_FALSE(Acquire(true));
  EXPECT_TRUE(trace.Has(GetParam().traced)) << ::testing::PrintToString(trace.Entries());
  ASSERT_EQ(bitmap.PixelFormat(), kv8g);
  ASSERT_EQ(bitmap.Width(), 16);
  ASSERT_EQ(bitmap.Height(), 4);
  for (int32_t y = 0; y < 2; ++y) {
    for (int32_t x = 0; x < 16; ++x) {
      ASSERT_EQ(bitmap.Scanline(y)[x], scripted::StripByte(0, 16, size_t(y) * 16 + x))
          << "pixel " << x << ", " << y;
    }
  }
  ExpectWalkedDown();
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, EndedAfterAStripTest,
    ::testing::Values(
        FailedTransferCase{
            "FailureAfterAStrip", Transfer::buffered,
            "width = 16\nlength = 4\nbits = 8\nstrip = 0 16 16 2 0 0 32\nstrip = 1 0 0 0 0 0 0\n",
            "KVTW_XferReady : TWRC_FAILURE"},
        FailedTransferCase{
            "CancelAfterAStrip", Transfer::buffered,
            "width = 16\nlength = 4\nbits = 8\nstrip = 0 16 16 2 0 0 32\nstrip = 3 0 0 0 0 0 0\n",
            "KVTW_XferReady : TWRC_CANCEL"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// The disk of the trace fills up while strips arrive: the error goes to the
// caller once the states are down, though no trace line can be written then.
TEST_F(ScriptedSourceTest, TraceFileErrorDuringTheTransferStillWalksEveryStateDown) {
  Script(std::string(kSmallGrey) + "strip = 0 16 16 2 0 0 32\nstrip = 6 16 16 2 0 2 32\n");
  Use(Transfer::buffered);
  TProgressRec progress{};
  progress.OnProgress = [](void*, int32_t) {
    try {
      KVTW_SetLogFileName("/dev/full");
    } catch (const EInOutError&) {
      // The name is kept: every later line fails.
    }
  };
  EXPECT_THROW(Acquire(true, &progress), EInOutError);
  KVTW_SetLogFileName("");
  ExpectWalkedDown();
  EXPECT_TRUE(EndedIn("DAT_PENDINGXFERS MSG_ENDXFER", 5)) << ::testing::PrintToString(Journal());
}

// Strips of an image whose length the source does not know are kept until
// it does, but never more of them than the largest image takes.
TEST_F(ScriptedSourceTest, StripsOfAnImageOfUnknownSizeStopAtThePixelLimit) {
  SetKVMaxImagePixels(16 * 10);
  Script("width = 16\nlength = -1\nbits = 8\nrepeat_last_strip = yes\nstrip = 0 16 16 4 0 0 64\n");
  Use(Transfer::buffered);
  MarkTarget();
  const bool acquired = Acquire(true);
  SetKVMaxImagePixels(0);
  EXPECT_FALSE(acquired);
  EXPECT_EQ(Journaled("DAT_IMAGEMEMXFER MSG_GET").size(), 3u);
  EXPECT_TRUE(
      trace.Has("KVTW_XferReady : Image too large: 192 bytes of strips before its size is known"))
      << ::testing::PrintToString(trace.Entries());
  EXPECT_TRUE(TargetUntouched());
  ExpectWalkedDown();
}

TEST_F(ScriptedSourceTest, ADoneTransferReplacesTheTarget) {
  Script(std::string(kSmallGrey) + "strip = 6 16 16 4 0 0 64\n");
  Use(Transfer::buffered);
  MarkTarget();
  ASSERT_TRUE(Acquire(true));
  EXPECT_EQ(bitmap.Width(), 16);
  EXPECT_EQ(bitmap.Height(), 4);
  EXPECT_EQ(bitmap.PixelFormat(), kv8g);
}

}  // namespace
}  // namespace korvel::test
