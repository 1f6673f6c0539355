// Huge pages are asked for only where the faulting thread never compacts
// memory for them, which stalled a transfer for a few hundred milliseconds.
#include "huge_pages.h"

#include <gtest/gtest.h>

namespace {

TEST(HugePagePolicy, AdvisesOnlyWhereNoFaultCompacts) {
  struct Case {
    const char* enabled;
    const char* defrag;
    bool advise;
  };
  const Case cases[] = {
      {"always [madvise] never\n", "always defer defer+madvise madvise [never]\n", true},
      {"always [madvise] never\n", "always [defer] defer+madvise madvise never\n", true},
      {"[always] madvise never\n", "always [defer] defer+madvise madvise never\n", true},
      {"always [madvise] never\n", "always defer defer+madvise [madvise] never\n", false},
      {"always [madvise] never\n", "always defer [defer+madvise] madvise never\n", false},
      {"[always] madvise never\n", "[always] defer defer+madvise madvise never\n", false},
      {"always madvise [never]\n", "always [defer] defer+madvise madvise never\n", false},
      {"", "", false},
      {"always madvise never", "always defer never", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kvimage::HugePagesServeWithoutStall(c.enabled, c.defrag), c.advise)
        << c.enabled << c.defrag;
  }
}

}  // namespace
