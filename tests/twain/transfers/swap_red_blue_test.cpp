// The red-blue exchange of three-byte pixels, for pixel counts around the
// block length of its vector code and at any alignment of its ranges, from
// one range to another and where the pixels lie.
#include "twain/transfers/swap_red_blue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// The counts lie on and next to multiples of 16, where whole blocks give way to leftover pixels; 0
// must write nothing, and 1000 leaves 8 pixels after 62 blocks of 16.
TEST(SwapRedAndBlue, ExchangesTheFirstAndThirdByteOfEveryPixelAndNothingElse) {
  for (const size_t pixels : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 1000u}) {
    for (const size_t offset : {0u, 1u, 3u}) {
      // The source ends exactly with its last pixel, so there are no spare bytes for a block read
      // that runs past the end.
      std::vector<uint8_t> src(3 * pixels + offset);
      // Bytes two apart differ by 14, so a pixel left unexchanged shows: at offset 0 the first is
      // 3, 10, 17 and must become 17, 10, 3.
      for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 7 + 3);
      // offset + 1 guard bytes follow the pixels, so there is one to check even at offset 0.
      std::vector<uint8_t> dst(3 * pixels + 2 * offset + 1, 0xEE);
      korvel::engine::SwapRedAndBlue(src.data() + offset, dst.data() + offset, pixels);
      for (size_t p = 0; p < pixels; ++p) {
        const uint8_t* in = src.data() + offset + 3 * p;
        const uint8_t* out = dst.data() + offset + 3 * p;
        ASSERT_EQ(out[0], in[2]) << pixels << " pixels, pixel " << p;
        ASSERT_EQ(out[1], in[1]) << pixels << " pixels, pixel " << p;
        ASSERT_EQ(out[2], in[0]) << pixels << " pixels, pixel " << p;
      }
      for (size_t i = 0; i < offset; ++i) ASSERT_EQ(dst[i], 0xEE) << "before the pixels";
      for (size_t i = offset + 3 * pixels; i < dst.size(); ++i) {
        ASSERT_EQ(dst[i], 0xEE) << pixels << " pixels: byte " << i << " after them";
      }
    }
  }
}

TEST(SwapRedAndBlue, InPlaceExchangesTheSameBytesAndNothingAround) {
  for (const size_t pixels : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 1000u}) {
    for (const size_t offset : {0u, 1u, 3u}) {
      std::vector<uint8_t> bytes(3 * pixels + 2 * offset + 1);
      for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
      const std::vector<uint8_t> before = bytes;
      // The expected bytes come from the two-range function, which the test above checks byte by
      // byte.
      std::vector<uint8_t> copied(3 * pixels);
      korvel::engine::SwapRedAndBlue(before.data() + offset, copied.data(), pixels);
      korvel::engine::SwapRedAndBlueInPlace(bytes.data() + offset, pixels);
      ASSERT_TRUE(std::equal(copied.begin(), copied.end(), bytes.begin() + offset))
          << pixels << " pixels at offset " << offset;
      ASSERT_TRUE(std::equal(before.begin(), before.begin() + offset, bytes.begin()));
      ASSERT_TRUE(std::equal(before.begin() + offset + 3 * pixels, before.end(),
                             bytes.begin() + offset + 3 * pixels))
          << pixels << " pixels: the bytes after them changed";
    }
  }
}

}  // namespace
