/*
 * Scans a page straight through libsane and compares packed images, so that tests can hold what
 * the source delivers against the library's own result. A reference read is one complete session
 * from sane_init to sane_exit, with the options set by name before the scan starts. Frames are
 * first read to their end and only then laid out in rows, because the height is known from the
 * bytes received. Failures are recorded in the running test.
 */
#include "sane_reference.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sane/sane.h>

#include <cstring>

// SANE's test backend loses a buffer of its reader now and then (a line, or a
// whole frame of a three-pass scan) when a scan ends; libsane is a system
// library, so its own leaks are not reported. Leaks with a frame of the
// project's code outside libsane still are.
extern "C" const char* __lsan_default_suppressions();
// C linkage keeps the exact name LeakSanitizer looks up; the pattern matches a leak with that
// module in its stack.
extern "C" const char* __lsan_default_suppressions() { return "leak:libsane-test.so\n"; }

namespace korvel::test {
namespace {

// sane_exit unloads the backends; kept loaded for the process, their frames
// keep their module's name in the leak checker's reports, which the
// suppression below needs.
[[maybe_unused]] void* const kKeptTestBackend =
    dlopen(KORVEL_SANE_BACKEND_DIR "/libsane-test.so.1", RTLD_NOW | RTLD_NODELETE);
// RTLD_NODELETE keeps the library mapped even when sane_exit closes libsane's own handle to it.
[[maybe_unused]] void* const kKeptHostileBackend =
    dlopen(KORVEL_HOSTILE_BACKEND_DIR "/libsane-hostile.so.1", RTLD_NOW | RTLD_NODELETE);

// Option 0 holds the number of options, so the search starts at 1 and ends at the first index
// without a descriptor, giving -1. Options without a name are skipped, as a null name cannot be
// compared.
SANE_Int FindOption(SANE_Handle handle, const std::string& name) {
  for (SANE_Int i = 1;; ++i) {
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, i);
    if (d == nullptr) return -1;
    if (d->name != nullptr && name == d->name) return i;
  }
}

// Looks the option up anew for each setting, since setting one option may change the descriptors
// of others. A failed assertion leaves only this function; the caller goes on with the next
// setting.
void Apply(SANE_Handle handle, const SaneSetting& setting) {
  const SANE_Int index = FindOption(handle, setting.name);
  ASSERT_GE(index, 0) << setting.name;
  const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, index);
  // Room for at least one word, plus a zero byte. The zero fill ends a text shorter than the
  // option's size, which the text must not exceed.
  std::vector<char> value(static_cast<size_t>(std::max(d->size, 4)) + 1, 0);
  if (const auto* number = std::get_if<int>(&setting.value)) {
    const SANE_Word w = *number;
    std::memcpy(value.data(), &w, sizeof w);
  } else if (const auto* fixed = std::get_if<double>(&setting.value)) {
    // Fixed options are 16.16 numbers: 12.7 becomes 832307. The setting must therefore hold a
    // double, as an int of 75 would be stored as the raw word 75.
    const SANE_Word w = SANE_FIX(*fixed);
    std::memcpy(value.data(), &w, sizeof w);
  } else {
    const std::string& text = std::get<std::string>(setting.value);
    std::memcpy(value.data(), text.c_str(), text.size());
  }
  ASSERT_EQ(sane_control_option(handle, index, SANE_ACTION_SET_VALUE, value.data(), nullptr),
            SANE_STATUS_GOOD)
      << setting.name;
}

// A read may return fewer bytes than asked for, so only length bytes are kept. End of file is the
// normal end; any other status fails the test and returns what has come so far.
std::vector<uint8_t> ReadFrame(SANE_Handle handle) {
  std::vector<uint8_t> bytes;
  uint8_t buffer[32768];
  for (;;) {
    SANE_Int length = 0;
    const SANE_Status status = sane_read(handle, buffer, sizeof buffer, &length);
    if (status == SANE_STATUS_EOF) break;
    EXPECT_EQ(status, SANE_STATUS_GOOD);
    if (status != SANE_STATUS_GOOD) break;
    bytes.insert(bytes.end(), buffer, buffer + length);
  }
  return bytes;
}

}  // namespace

Image ReadWithLibsane(const std::string& device, const std::vector<SaneSetting>& settings) {
  Image image;
  SANE_Int version = 0;
  EXPECT_EQ(sane_init(&version, nullptr), SANE_STATUS_GOOD);
  SANE_Handle handle = nullptr;
  EXPECT_EQ(sane_open(device.c_str(), &handle), SANE_STATUS_GOOD);
  if (handle == nullptr) {
    sane_exit();
    return image;
  }
  for (const SaneSetting& setting : settings) Apply(handle, setting);
  std::vector<uint8_t> planes[3];
  std::vector<uint8_t> chunky;
  SANE_Parameters p{};
  bool threePass = false;
  // A three-pass scan needs a sane_start for each colour and marks its last frame; a single frame
  // is already the last one.
  for (bool last = false; !last;) {
    EXPECT_EQ(sane_start(handle), SANE_STATUS_GOOD);
    // Asked after sane_start, because before it the parameters are only an estimate.
    EXPECT_EQ(sane_get_parameters(handle, &p), SANE_STATUS_GOOD);
    std::vector<uint8_t> frame = ReadFrame(handle);
    if (p.format == SANE_FRAME_RED || p.format == SANE_FRAME_GREEN || p.format == SANE_FRAME_BLUE) {
      threePass = true;
      // The three colour formats have consecutive values, so each plane lands in its place
      // whatever the order of arrival: G, B, R fills 1, 2, 0.
      planes[p.format - SANE_FRAME_RED] = std::move(frame);
    } else {
      chunky = std::move(frame);
    }
    last = p.last_frame != 0;
  }
  sane_cancel(handle);
  sane_close(handle);
  sane_exit();
  // SANE's depth counts one sample, so 8-bit colour gives 8 * 3 = 24 bits per pixel whether it
  // came in one frame or three.
  const int32_t samples = threePass || p.format == SANE_FRAME_RGB ? 3 : 1;
  image.width = p.pixels_per_line;
  image.bitsPerPixel = p.depth * samples;
  image.rowBytes = (static_cast<uint32_t>(image.width) * image.bitsPerPixel + 7) / 8;
  const size_t lineBytes = static_cast<size_t>(p.bytes_per_line);
  // Taken from the bytes read, not from the lines field, which is -1 when a hand scanner does not
  // know its length.
  image.height = static_cast<int32_t>((threePass ? planes[0].size() : chunky.size()) / lineBytes);
  image.data.resize(size_t{image.rowBytes} * image.height);
  const size_t sample = p.depth == 16 ? 2 : 1;
  for (int32_t y = 0; y < image.height; ++y) {
    uint8_t* row = image.data.data() + size_t{image.rowBytes} * y;
    if (!threePass) {
      // Copies only the bytes that hold pixels; lineBytes can be larger, and the padding after
      // them is dropped.
      std::memcpy(row, chunky.data() + lineBytes * y, image.rowBytes);
      if (p.depth == 1) {
        // SANE's 1-bit frames use 1 for black, the packed image uses 0.
        for (uint32_t i = 0; i < image.rowBytes; ++i) row[i] = static_cast<uint8_t>(~row[i]);
      }
      continue;
    }
    for (int32_t x = 0; x < image.width; ++x) {
      for (int c = 0; c < 3; ++c) {
        // Interleaves the planes: for 16-bit samples, green of pixel 2 goes from byte 4 of its
        // plane's line to byte (2 * 3 + 1) * 2 = 14 of the row.
        std::memcpy(row + (size_t(x) * 3 + c) * sample,
                    planes[c].data() + lineBytes * y + x * sample, sample);
      }
    }
  }
  return image;
}

std::string FirstDifference(const Image& expected, const Image& delivered) {
  if (expected.width != delivered.width || expected.height != delivered.height ||
      expected.bitsPerPixel != delivered.bitsPerPixel) {
    return "size " + std::to_string(delivered.width) + "x" + std::to_string(delivered.height) +
           "x" + std::to_string(delivered.bitsPerPixel) + " instead of " +
           std::to_string(expected.width) + "x" + std::to_string(expected.height) + "x" +
           std::to_string(expected.bitsPerPixel);
  }
  // The bits past the last pixel of a 1-bit row are not the image's.
  const uint32_t bits = static_cast<uint32_t>(expected.width) * expected.bitsPerPixel;
  for (int32_t y = 0; y < expected.height; ++y) {
    // Each image is walked by its own rowBytes; the size check above makes sure both have the rows
    // and pixels compared here.
    const uint8_t* e = expected.data.data() + size_t{expected.rowBytes} * y;
    const uint8_t* d = delivered.data.data() + size_t{delivered.rowBytes} * y;
    for (uint32_t i = 0; i < expected.rowBytes; ++i) {
      // For 157 one-bit pixels the last byte, number 19, has 157 - 152 = 5 bits in use, which
      // gives the mask 0xF8.
      const uint32_t used = std::min<uint32_t>(8, bits - i * 8);
      const auto mask = static_cast<uint8_t>(0xFF << (8 - used));
      if ((e[i] & mask) != (d[i] & mask)) {
        return "row " + std::to_string(y) + " byte " + std::to_string(i) + ": " +
               std::to_string(d[i]) + " instead of " + std::to_string(e[i]);
      }
    }
  }
  return "";
}

}  // namespace korvel::test
