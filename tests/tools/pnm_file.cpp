/*
 * Splits a binary PNM into its header fields and the bytes that follow. ReadPnm checks the magic,
 * then has Number read width, height and, except for P4, the maximum value, each call moving the
 * shared position `at` forward.
 */
#include "pnm_file.h"

#include <cctype>

namespace korvel::test {
namespace {

// Skips blanks and "#" comments, then reads a decimal number.
std::optional<int> Number(const std::string& bytes, size_t& at) {
  while (at < bytes.size()) {
    if (bytes[at] == '#') {
      while (at < bytes.size() && bytes[at] != '\n') ++at;
    } else if (std::isspace(static_cast<unsigned char>(bytes[at]))) {
      ++at;
    } else {
      break;
    }
  }
  int value = 0;
  const size_t start = at;
  // Stops after nine digits, as 999999999 still fits a 32-bit int; further digits stay unread.
  while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at])) && at - start < 9)
    value = value * 10 + (bytes[at++] - '0');
  if (at == start) return std::nullopt;
  return value;
}

}  // namespace

std::optional<PnmFile> ReadPnm(const std::string& bytes) {
  PnmFile file;
  file.magic = bytes.substr(0, 2);
  if (file.magic != "P4" && file.magic != "P5" && file.magic != "P6") return std::nullopt;
  size_t at = 2;
  const std::optional<int> width = Number(bytes, at);
  const std::optional<int> height = Number(bytes, at);
  std::optional<int> maxValue = 1;
  if (file.magic != "P4") maxValue = Number(bytes, at);
  // One blank ends the header.
  if (!width || !height || !maxValue || at >= bytes.size() ||
      !std::isspace(static_cast<unsigned char>(bytes[at])))
    return std::nullopt;
  file.width = *width;
  file.height = *height;
  file.maxValue = *maxValue;
  // Skips exactly one byte, because pixel data may itself begin with a byte that looks like a
  // blank or '#'. Its length is not checked against the width and height.
  file.pixels = bytes.substr(at + 1);
  return file;
}

}  // namespace korvel::test
