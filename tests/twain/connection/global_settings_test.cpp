/*
 * Pins down the settings object of the engine: its values when new, what its setters keep, and
 * which bit each compatibility option takes in the byte form of the set. The tests work on local
 * objects, so the process-wide settings are not touched.
 */
#include "twain/connection/global_settings.h"

#include <gtest/gtest.h>

namespace {

TEST(GlobalSettingsTest, FreshObjectHasTheEngineDefaults) {
  const TKVGlobalSettings settings;
  EXPECT_FALSE(settings.IsInsideTwain());
  EXPECT_EQ(settings.TwainCompatibilityOptions().Byte(), 1);
  EXPECT_EQ(settings.TwainCompatibilityOptions(),
            TKVTwainCompatibilityOptions{kvtcCropBufferedTransferImage});
  EXPECT_EQ(settings.TwainLoopTimeOut(), 0);
  EXPECT_EQ(settings.TwainTransferBufferSize(), 1048576u);
  EXPECT_EQ(settings.TwainDialogCentering(), kvcDefaultPosition);
  EXPECT_TRUE(settings.TempPath().empty());
  EXPECT_EQ(settings.TwainEmptyRequestLimit(), 1000u);
  EXPECT_EQ(settings.TwainEmptyRequestTimeOut(), 120000u);
}

TEST(GlobalSettingsTest, SettersStoreValuesUnchanged) {
  TKVGlobalSettings settings;
  // A negative time-out, a zero buffer size and a relative path must come back as given, because
  // the setters neither clamp nor reject a value.
  settings.SetTwainLoopTimeOut(-1);
  settings.SetTwainTransferBufferSize(0);
  settings.SetTwainDialogCentering(kvcScreenCenter);
  settings.SetTempPath("relative");
  settings.SetTwainCompatibilityOptions(TKVTwainCompatibilityOptions::FromByte(0xFF));
  EXPECT_EQ(settings.TwainLoopTimeOut(), -1);
  EXPECT_EQ(settings.TwainTransferBufferSize(), 0u);
  EXPECT_EQ(settings.TwainDialogCentering(), kvcScreenCenter);
  EXPECT_EQ(settings.TempPath(), "relative");
  EXPECT_EQ(settings.TwainCompatibilityOptions().Byte(), 0xFF);
}

TEST(GlobalSettingsTest, CompatibilityOptionsUseOneBitPerMemberInOrder) {
  const TKVTwainCompatibilityOption members[] = {
      kvtcCropBufferedTransferImage, kvtcReleaseTwainResources,     kvtcReuseTwainWindowHandle,
      kvtcModelessSelectSource,      kvtcExplicitlySetCapabilities, kvtcExplicitAcquireFrame};
  // Each member is tested alone: the one at index 2 must give 1 << 2 = 4, and excluding it must
  // bring the byte back to 0. Reordering the members would change the byte.
  for (int bit = 0; bit < 6; ++bit) {
    TKVTwainCompatibilityOptions options;
    options.Include(members[bit]);
    EXPECT_EQ(options.Byte(), 1 << bit);
    for (int other = 0; other < 6; ++other) {
      EXPECT_EQ(options.Contains(members[other]), other == bit);
    }
    options.Exclude(members[bit]);
    EXPECT_EQ(options.Byte(), 0);
  }
}

}  // namespace
