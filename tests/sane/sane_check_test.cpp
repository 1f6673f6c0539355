// What a backend hands over is checked before the source relies on it:
// image parameters that would make a line or an image buffer too small,
// option descriptors whose sizes do not fit their types, texts without an
// end, and product names cut inside a character.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "sources/sane/checked_text.h"
#include "sources/sane/image_shape.h"
#include "sources/sane/option_descriptor.h"
#include "twain/protocol/twain_protocol.h"

namespace ksane {
namespace {

// A backend may store any number in an enumeration field.
template <class Enum>
void StoreRaw(Enum& field, int value) {
  // Copying the bytes puts numbers into the field that no enumerator has. It reads sizeof field
  // bytes out of an int, so the enumeration must not be larger than an int.
  std::memcpy(&field, &value, sizeof field);
}

struct ParameterCase {
  const char* name;
  SANE_Parameters parameters;  // format, last_frame, bytes_per_line, pixels_per_line, lines, depth
  bool accepted;
};

// A line must hold its pixels. 100 RGB pixels at 8 bits need 300 bytes, so 320 passes and 299 does
// not; at 1 bit, 100 pixels need (100 + 7) / 8 = 13, so 12 is refused. A line count of -1 means an
// unknown length and is accepted for a single-pass frame only. In the last two rows three copies
// come to 65535 and 65538 times 2^20 bytes, and the bound lies between them.
TEST(SaneParameterCheckTest, ParametersThatWouldOverrunABufferAreRefused) {
  const ParameterCase cases[] = {
      {"grey", {SANE_FRAME_GRAY, SANE_TRUE, 100, 100, 50, 8}, true},
      {"padded", {SANE_FRAME_RGB, SANE_TRUE, 320, 100, 50, 8}, true},
      {"unknown length", {SANE_FRAME_GRAY, SANE_TRUE, 13, 100, -1, 1}, true},
      {"three-pass frame", {SANE_FRAME_GREEN, SANE_FALSE, 200, 100, 10, 16}, true},
      {"padded by a word and more",
       {SANE_FRAME_GRAY, SANE_TRUE, 100 + 100 + 4096, 100, 50, 8},
       true},
      {"padded far beyond its pixels", {SANE_FRAME_GRAY, SANE_TRUE, 1 << 30, 100, 1, 8}, false},
      {"line shorter than its pixels", {SANE_FRAME_RGB, SANE_TRUE, 299, 100, 50, 8}, false},
      {"1-bit line one byte short", {SANE_FRAME_GRAY, SANE_TRUE, 12, 100, 50, 1}, false},
      {"16-bit line short", {SANE_FRAME_GRAY, SANE_TRUE, 100, 100, 50, 16}, false},
      {"negative lines", {SANE_FRAME_GRAY, SANE_TRUE, 100, 100, -2, 8}, false},
      {"no lines", {SANE_FRAME_GRAY, SANE_TRUE, 100, 100, 0, 8}, false},
      {"no pixels", {SANE_FRAME_GRAY, SANE_TRUE, 100, 0, 50, 8}, false},
      {"negative bytes", {SANE_FRAME_GRAY, SANE_TRUE, -100, 100, 50, 8}, false},
      {"odd depth", {SANE_FRAME_GRAY, SANE_TRUE, 100, 100, 50, 7}, false},
      {"unknown format", {SANE_FRAME_GRAY, SANE_TRUE, 100, 100, 50, 8}, false},
      {"1-bit colour", {SANE_FRAME_RGB, SANE_TRUE, 100, 100, 50, 1}, false},
      {"three-pass of unknown length", {SANE_FRAME_RED, SANE_FALSE, 100, 100, -1, 8}, false},
      {"pixels overflow 32 bits", {SANE_FRAME_RGB, SANE_TRUE, INT_MAX, INT_MAX, 1, 16}, false},
      {"image overflows", {SANE_FRAME_GRAY, SANE_TRUE, INT_MAX, INT_MAX, INT_MAX, 8}, false},
      // The source keeps up to three copies of an image: all three must fit the bound.
      {"three copies at the bound", {SANE_FRAME_GRAY, SANE_TRUE, 1 << 20, 1 << 20, 21845, 8}, true},
      {"three copies beyond the bound",
       {SANE_FRAME_GRAY, SANE_TRUE, 1 << 20, 1 << 20, 21846, 8},
       false},
  };
  for (const ParameterCase& c : cases) {
    SANE_Parameters parameters = c.parameters;
    // The table holds plain grey for this row, and the bad format is put in here, found by the
    // row's name. With another name the row would stay valid and its expected refusal would fail.
    if (std::string(c.name) == "unknown format") StoreRaw(parameters.format, 9);
    const ShapeCheck check = CheckParameters(parameters);
    EXPECT_EQ(check.shape.has_value(), c.accepted) << c.name << ": " << check.error;
    // Shape and error exclude each other: a refusal has to give a reason, and an accepted shape
    // must come without one.
    EXPECT_EQ(check.error.empty(), c.accepted) << c.name;
    if (check.shape) {
      // Packed bytes leave out the backend's padding: a width of 100 at 24 bits gives (2400 + 7) /
      // 8 = 300, though the padded row's lines have 320. The product is taken in 64 bits so that
      // it cannot wrap.
      const uint64_t needed = (uint64_t(check.shape->width) * check.shape->BitsPerPixel() + 7) / 8;
      EXPECT_EQ(check.shape->packedBytes, needed) << c.name;
    }
  }
}

// One frame of a three-pass scan is described as the whole colour image it belongs to, so a 16-bit
// blue frame counts as RGB with 48 bits per pixel. Grey at 1 bit becomes black and white.
TEST(SaneParameterCheckTest, TheShapeSaysWhatTwainDescribes) {
  const struct {
    SANE_Parameters parameters;
    uint16_t pixelType;
    int32_t bitsPerPixel;
  } cases[] = {
      {{SANE_FRAME_GRAY, SANE_TRUE, 13, 100, 5, 1}, twain::TWPT_BW, 1},
      {{SANE_FRAME_GRAY, SANE_TRUE, 200, 100, 5, 16}, twain::TWPT_GRAY, 16},
      {{SANE_FRAME_RGB, SANE_TRUE, 300, 100, 5, 8}, twain::TWPT_RGB, 24},
      {{SANE_FRAME_BLUE, SANE_FALSE, 200, 100, 5, 16}, twain::TWPT_RGB, 48},
  };
  for (const auto& c : cases) {
    const ShapeCheck check = CheckParameters(c.parameters);
    ASSERT_TRUE(check.shape) << check.error;
    EXPECT_EQ(check.shape->pixelType, c.pixelType);
    EXPECT_EQ(check.shape->BitsPerPixel(), c.bitsPerPixel);
  }
}

// Builds a descriptor that passes unless type or size spoils it. The zeroed rest means no unit and
// no constraint, and the type goes through StoreRaw so that a test can ask for one that does not
// exist.
SANE_Option_Descriptor Descriptor(int type, SANE_Int size) {
  SANE_Option_Descriptor d{};
  d.name = "opt";
  d.title = "Option";
  d.desc = "An option";
  StoreRaw(d.type, type);
  d.size = size;
  d.cap = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;
  return d;
}

// A bool is exactly one 4-byte word, and numbers take a positive multiple of it, so 12 is three
// integers and 6 fits nothing. A string needs at least the byte for its end and has an upper limit
// below 1 << 20. Buttons and groups carry no value and pass with size 0.
TEST(SaneDescriptorCheckTest, SizesThatDoNotFitTheTypeAreRefused) {
  const struct {
    int type;
    SANE_Int size;
    bool accepted;
  } cases[] = {
      {SANE_TYPE_BOOL, 4, true},   {SANE_TYPE_BOOL, 2, false},   {SANE_TYPE_BOOL, 8, false},
      {SANE_TYPE_INT, 4, true},    {SANE_TYPE_INT, 12, true},    {SANE_TYPE_INT, 3, false},
      {SANE_TYPE_INT, 0, false},   {SANE_TYPE_INT, -4, false},   {SANE_TYPE_FIXED, 6, false},
      {SANE_TYPE_STRING, 1, true}, {SANE_TYPE_STRING, 0, false}, {SANE_TYPE_STRING, 1 << 20, false},
      {SANE_TYPE_BUTTON, 0, true}, {SANE_TYPE_GROUP, 0, true},   {17, 4, false},
  };
  for (const auto& c : cases) {
    const SANE_Option_Descriptor d = Descriptor(c.type, c.size);
    const DescriptorCheck check = CheckDescriptor(&d, 3);
    EXPECT_EQ(check.option.has_value(), c.accepted) << c.type << " of " << c.size << " bytes";
  }
  EXPECT_FALSE(CheckDescriptor(nullptr, 1).option);
}

TEST(SaneDescriptorCheckTest, MalformedConstraintsAreRefused) {
  const SANE_Range inverted{10, 5, 1};
  const SANE_Range negativeStep{0, 5, -1};
  const SANE_Word negativeCount[] = {-1};
  // The first word is the count of those that follow. This array has none, so the refusal has to
  // come from the count alone, before anything behind it is read.
  const SANE_Word huge[] = {1 << 30};
  const SANE_Word fine[] = {3, 75, 150, 300};
  SANE_Option_Descriptor d = Descriptor(SANE_TYPE_INT, 4);
  // Each call changes the one shared descriptor, so the constraint of the last call stays in d for
  // the checks that follow.
  const auto accepted = [&](int type, const void* constraint) {
    StoreRaw(d.constraint_type, type);
    // The constraint is a union of pointers, so copying the pointer's bytes sets whichever member
    // the type selects, null included.
    std::memcpy(&d.constraint, &constraint, sizeof constraint);
    return CheckDescriptor(&d, 1).option.has_value();
  };
  EXPECT_FALSE(accepted(SANE_CONSTRAINT_RANGE, &inverted));
  EXPECT_FALSE(accepted(SANE_CONSTRAINT_RANGE, &negativeStep));
  EXPECT_FALSE(accepted(SANE_CONSTRAINT_RANGE, nullptr));
  EXPECT_FALSE(accepted(SANE_CONSTRAINT_WORD_LIST, negativeCount));
  EXPECT_FALSE(accepted(SANE_CONSTRAINT_WORD_LIST, huge));
  EXPECT_FALSE(accepted(SANE_CONSTRAINT_WORD_LIST, nullptr));
  ASSERT_TRUE(accepted(SANE_CONSTRAINT_WORD_LIST, fine));
  // The count itself is not among the values: {3, 75, 150, 300} yields three words.
  EXPECT_EQ(CheckDescriptor(&d, 1).option->words, (std::vector<SANE_Word>{75, 150, 300}));
  // The list was accepted a moment ago, so only the unknown constraint type can cause this
  // refusal.
  EXPECT_FALSE(accepted(7, fine));
}

TEST(SaneDescriptorCheckTest, TextsWithoutAnEndAreRefused) {
  // The text runs 16 bytes past the limit without a terminator, so a reader that stops at the
  // limit stays inside the vector.
  std::vector<char> endless(kMaxBackendText + 16, 'x');
  SANE_Option_Descriptor d = Descriptor(SANE_TYPE_BOOL, 4);
  d.title = endless.data();
  EXPECT_FALSE(CheckDescriptor(&d, 1).option);
  // With a good title again, the next refusal can only come from the string list.
  d.title = "Title";
  const char* items[] = {"Flatbed", endless.data(), nullptr};
  d.type = SANE_TYPE_STRING;
  d.size = 32;
  d.constraint_type = SANE_CONSTRAINT_STRING_LIST;
  d.constraint.string_list = items;
  EXPECT_FALSE(CheckDescriptor(&d, 1).option);
  items[1] = "ADF";
  const auto option = CheckDescriptor(&d, 1).option;
  ASSERT_TRUE(option);
  EXPECT_EQ(option->strings, (std::vector<std::string>{"Flatbed", "ADF"}));
}

TEST(SaneTextTest, ReadingStopsAtTheBound) {
  const char text[] = {'a', 'b', 'c'};
  EXPECT_FALSE(CheckedText(text, sizeof text));
  // The bound counts the terminator: "abc" needs 4, while the three characters above, bounded by
  // 3, have no end within reach.
  EXPECT_EQ(CheckedText("abc", 4), "abc");
  EXPECT_FALSE(CheckedText(nullptr));
}

// The second text is G, r, two 2-byte characters and e. Four bytes keep the first of the two
// whole, and three would split it, so only "Gr" is left. Two 3-byte characters cut at 5 leave one.
// The literals are split before the e because it would otherwise be read as another digit of the
// hex escape.
TEST(SaneTextTest, CuttingKeepsWholeCharacters) {
  const struct {
    const char* text;
    size_t bytes;
    const char* cut;
  } cases[] = {
      {"Scanner", 33, "Scanner"},
      {"Scanner", 4, "Scan"},
      {"Gr\xC3\xBC\xC3\x9F"
       "e",
       4, "Gr\xC3\xBC"},
      {"Gr\xC3\xBC\xC3\x9F"
       "e",
       3, "Gr"},
      {"\xE2\x82\xAC\xE2\x82\xAC", 5, "\xE2\x82\xAC"},
  };
  for (const auto& c : cases) EXPECT_EQ(CutUtf8(c.text, c.bytes), c.cut) << c.text;
}

}  // namespace
}  // namespace ksane
