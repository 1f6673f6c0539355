/*
 * Keeps a device list as text, one device a line with four tab-separated fields, for a later
 * process to start from. Saving escapes each field, writes a temporary file and renames it into
 * place; loading caps the bytes, splits and unescapes, and drops lines that do not parse.
 * DeviceCacheFile gives an empty path when neither variable holds an absolute one, and with that
 * path loading returns nothing and saving does nothing.
 */
#include "sources/sane/device_cache.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "sources/sane/checked_text.h"
#include "sources/sane/sane_log.h"

namespace ksane {
namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxDevices = 1000;
constexpr std::streamsize kMaxFileBytes = 1 << 20;

// Unset, empty and relative values all give an empty path; a relative one would make the file
// depend on the working directory.
fs::path AbsoluteVariable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return {};
  fs::path path(value);
  return path.is_absolute() ? path : fs::path();
}

}  // namespace

fs::path DeviceCacheFile() {
  fs::path base = AbsoluteVariable("XDG_CACHE_HOME");
  if (base.empty()) {
    const fs::path home = AbsoluteVariable("HOME");
    if (home.empty()) return {};
    base = home / ".cache";
  }
  return base / "korvel" / "sane-devices";
}

namespace {

// Tabs part the fields and newlines the devices, so both are escaped.
std::string Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

// Undoes Escaped. A backslash at the very end, or before anything but a backslash, t or n, refuses
// the whole field, as does a result longer than kMaxBackendText.
std::optional<std::string> Unescaped(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    const char c = text[i];
    if (c != '\\' && c != 't' && c != 'n') return std::nullopt;
    out += c == 't' ? '\t' : c == 'n' ? '\n' : '\\';
  }
  if (out.size() > kMaxBackendText) return std::nullopt;
  return out;
}

// name, vendor, model, type; nothing for a line that is not four good fields.
std::optional<SaneDevice> ParseLine(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) {
    const auto text = Unescaped(field);
    if (!text || fields.size() == 4) return std::nullopt;
    fields.push_back(*text);
  }
  // getline yields no field after a closing tab: a name, vendor and model each followed by a tab
  // give three fields, and the empty type is added here.
  if (!line.empty() && line.back() == '\t') fields.emplace_back();
  if (fields.size() != 4 || fields[0].empty()) return std::nullopt;
  return SaneDevice{fields[0], fields[1], fields[2], fields[3]};
}

}  // namespace

std::vector<SaneDevice> LoadKnownDevices(const fs::path& file) {
  std::vector<SaneDevice> devices;
  if (file.empty()) return devices;
  std::ifstream in(file, std::ios::binary);
  std::string text(static_cast<size_t>(kMaxFileBytes), '\0');
  in.read(text.data(), kMaxFileBytes);
  // A file that did not open leaves gcount at 0, so the text becomes empty and no device is
  // returned.
  text.resize(static_cast<size_t>(in.gcount()));
  std::stringstream lines(text);
  for (std::string line; std::getline(lines, line) && devices.size() < kMaxDevices;) {
    if (auto device = ParseLine(line)) devices.push_back(std::move(*device));
  }
  return devices;
}

void SaveKnownDevices(const fs::path& file, const std::vector<SaneDevice>& devices) {
  std::error_code error;
  const fs::path base = file.parent_path().parent_path();
  // For ~/.cache/korvel/sane-devices, base is ~/.cache and the home above it must exist; only the
  // two folders below it are created.
  if (file.empty() || !fs::is_directory(base.parent_path(), error)) return;
  fs::create_directory(base, error);
  fs::create_directory(file.parent_path(), error);
  // Written beside and renamed over, so a reader never sees half a list.
  const fs::path part = file.string() + "." + std::to_string(getpid());
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    for (const SaneDevice& d : devices) {
      out << Escaped(d.name) << '\t' << Escaped(d.vendor) << '\t' << Escaped(d.model) << '\t'
          << Escaped(d.type) << '\n';
    }
    // A stream that never opened has already failed, so this also catches folders that could not
    // be created.
    if (!out.flush()) {
      Log("cannot write the list of SANE devices to " + part.string());
      fs::remove(part, error);
      return;
    }
  }
  fs::rename(part, file, error);
  if (error) {
    Log("cannot keep the list of SANE devices in " + file.string() + ": " + error.message());
    fs::remove(part, error);
  }
}

}  // namespace ksane
