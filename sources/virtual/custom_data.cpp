/*
 * Turns the source's settings into text that an application can keep, and reads such text back. A
 * header line is followed by key=value lines for the capabilities, the frame and the custom text.
 * Restoring puts the settings back as they were when it meets a line it cannot accept.
 */
#include "sources/virtual/custom_data.h"

#include <charconv>
#include <cstdio>
#include <sstream>
#include <vector>

#include "sources/virtual/journal.h"

namespace vscan {
namespace {

constexpr const char* kHeader = "korvel-virtual-scanner-settings 1";

// Newlines separate the records, so one inside a value is written as a backslash and n.
// Backslashes are doubled to keep the two cases apart.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A lone backslash at the very end stands for itself.
    if (text[i] == '\\' && i + 1 < text.size()) {
      ++i;
      out += text[i] == 'n' ? '\n' : text[i];
    } else {
      out += text[i];
    }
  }
  return out;
}

// Seventeen significant digits bring a finite double back to exactly the same value.
std::string Number(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

template <class T>
bool Parse(const std::string& text, T& value, int base = 10) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The whole text has to be consumed, so 12x fails, as do empty text and a number out of range
  // for T.
  return error == std::errc{} && end == text.data() + text.size();
}

bool Parse(const std::string& text, double& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size();
}

bool ParseFrame(const std::string& text, Frame& frame) {
  std::vector<int32_t> parts;
  std::stringstream stream(text);
  for (std::string part; std::getline(stream, part, ',');) {
    int32_t value = 0;
    if (!Parse(part, value)) return false;
    parts.push_back(value);
  }
  if (parts.size() != 4) return false;
  frame = Frame{Fixed::FromRaw(parts[0]), Fixed::FromRaw(parts[1]), Fixed::FromRaw(parts[2]),
                Fixed::FromRaw(parts[3])};
  // Equal edges are refused too: 10,0,10,20 has no width.
  return frame.right > frame.left && frame.bottom > frame.top;
}

}  // namespace

std::string SaveSettings(const Capabilities& capabilities, const Settings& settings,
                         const std::string& customText) {
  std::string out = std::string(kHeader) + '\n';
  for (const auto& [cap, value] : capabilities.CurrentValues()) {
    const bool text = IsStringType(capabilities.ItemType(cap).value_or(0));
    out += Hex16(cap) + '=' + (text ? Escape(value.text) : Number(value.number)) + '\n';
  }
  const Frame& f = settings.frame;
  // Raw integers keep the frame exact, with no rounding through decimal fractions.
  out += "frame=" + std::to_string(f.left.raw) + ',' + std::to_string(f.top.raw) + ',' +
         std::to_string(f.right.raw) + ',' + std::to_string(f.bottom.raw) + '\n';
  out += "text=" + Escape(customText) + '\n';
  return out;
}

bool RestoreSettings(const std::string& data, Capabilities& capabilities, Settings& settings,
                     std::string& customText) {
  std::stringstream stream(data);
  std::string line;
  if (!std::getline(stream, line) || line != kHeader) return false;
  // Capability lines are applied one by one, so a later bad line needs this copy to undo them.
  // Frame and text wait in locals until the last line has passed.
  const Settings saved = settings;
  Frame frame = settings.frame;
  std::string text = customText;
  const auto fail = [&] {
    settings = saved;
    return false;
  };
  while (std::getline(stream, line)) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return fail();
    const std::string key = line.substr(0, equals);
    // The first equals sign splits the line, so a value may contain more of them.
    const std::string value = line.substr(equals + 1);
    if (key == "frame") {
      if (!ParseFrame(value, frame)) return fail();
    } else if (key == "text") {
      text = Unescape(value);
    } else {
      uint16_t cap = 0;
      if (key.size() < 3 || key.compare(0, 2, "0x") != 0 || !Parse(key.substr(2), cap, 16)) {
        return fail();
      }
      const std::optional<uint16_t> itemType = capabilities.ItemType(cap);
      if (!itemType) return fail();
      CapValue v;
      if (IsStringType(*itemType)) {
        v.text = Unescape(value);
      } else if (!Parse(value, v.number)) {
        return fail();
      }
      if (capabilities.SetValue(cap, v).rc == twain::TWRC_FAILURE) return fail();
    }
  }
  // Assigned last, so the saved frame prevails over anything the capability lines did to it.
  // Without a frame line, the frame from before the call is put back.
  settings.frame = frame;
  customText = text;
  return true;
}

}  // namespace vscan
