/*
 * Turns the text of a script into a Script record and builds the image bytes that go with it.
 * ReadScript cleans and splits each line and lets Apply store the value in its field. PackedDIB
 * lays out header, grey table and rows in one block, and BMPFile puts a file header before that
 * same block, so the native and file images agree byte for byte.
 */
#include "script.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace scripted {
namespace {

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// A key that matches no test is dropped without notice. std::stoi and std::stoul throw when the
// value does not begin with a number.
void Apply(Script& script, const std::string& key, const std::string& value) {
  std::istringstream in(value);
  if (key == "width") in >> script.width;
  if (key == "length") in >> script.length;
  if (key == "length_after") script.lengthAfter = std::stoi(value);
  if (key == "image_rows") script.imageRows = std::stoi(value);
  if (key == "bits") in >> script.bits;
  if (key == "preferred") in >> script.preferred;
  if (key == "repeat_last_strip") script.repeatLastStrip = value == "yes";
  if (key == "tamper_memory") script.tamperMemory = value == "yes";
  if (key == "xfer_rc") in >> script.xferRc;
  if (key == "dib_bytes") script.dibBytes = std::stoul(value);
  if (key == "file_bytes") script.fileBytes = std::stoul(value);
  if (key == "file_hold") script.fileHold = value;
  // Each strip line adds one answer, so their order in the file counts. "0 16 16 4 0 0 64" is rc
  // 0, 16 bytes per row, 16 columns, 4 rows, no offsets and 64 bytes written; numbers left off the
  // end stay 0.
  if (key == "strip") {
    Strip s;
    in >> s.rc >> s.bytesPerRow >> s.columns >> s.rows >> s.xOffset >> s.yOffset >> s.bytesWritten;
    script.strips.push_back(s);
  }
}

void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  Put16(out, at, v & 0xFFFF);
  Put16(out, at + 2, v >> 16);
}

constexpr size_t kInfoHeader = 40;
constexpr size_t kFileHeader = 14;

size_t TableBytes(int16_t bits) { return bits == 8 ? 256 * 4 : 0; }

}  // namespace

Script ReadScript(const std::string& path) {
  Script script;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const std::string text = Trimmed(line);
    const size_t equals = text.find('=');
    // The text is already trimmed, so an indented "#" also starts a comment.
    if (text.empty() || text[0] == '#' || equals == std::string::npos) continue;
    Apply(script, Trimmed(text.substr(0, equals)), Trimmed(text.substr(equals + 1)));
  }
  return script;
}

std::vector<uint8_t> PackedDIB(int32_t width, int32_t length, int16_t bits) {
  const size_t samples = bits == 24 ? 3 : 1;
  // DIB rows are padded to a multiple of four bytes: 5 RGB pixels take 15 bytes and get a stride
  // of 16.
  const size_t stride = (width * samples + 3) / 4 * 4;
  const size_t table = TableBytes(bits);
  std::vector<uint8_t> dib(kInfoHeader + table + stride * length);
  Put32(dib, 0, kInfoHeader);
  Put32(dib, 4, static_cast<uint32_t>(width));
  Put32(dib, 8, static_cast<uint32_t>(length));
  Put16(dib, 12, 1);
  Put16(dib, 14, static_cast<uint32_t>(bits));
  Put32(dib, 20, static_cast<uint32_t>(stride * length));
  for (size_t i = 0; i < table / 4; ++i) {
    dib[kInfoHeader + 4 * i] = dib[kInfoHeader + 4 * i + 1] = dib[kInfoHeader + 4 * i + 2] =
        static_cast<uint8_t>(i);
  }
  for (int32_t y = 0; y < length; ++y) {
    // A positive height in the header means bottom-up rows, so row 0 goes last in the block.
    uint8_t* row = dib.data() + kInfoHeader + table + stride * (length - 1 - y);
    for (size_t i = 0; i < width * samples; ++i) {
      row[i] = ImageSample(static_cast<int32_t>(i / samples), y);
    }
  }
  return dib;
}

std::vector<uint8_t> BMPFile(int32_t width, int32_t length, int16_t bits) {
  const std::vector<uint8_t> dib = PackedDIB(width, length, bits);
  std::vector<uint8_t> file(kFileHeader + dib.size());
  file[0] = 'B';
  file[1] = 'M';
  Put32(file, 2, static_cast<uint32_t>(file.size()));
  // The offset of the first pixel byte: 14 + 40 + 1024 = 1078 for 8 bits, 54 for 24.
  Put32(file, 10, static_cast<uint32_t>(kFileHeader + kInfoHeader + TableBytes(bits)));
  std::copy(dib.begin(), dib.end(), file.begin() + kFileHeader);
  return file;
}

}  // namespace scripted
