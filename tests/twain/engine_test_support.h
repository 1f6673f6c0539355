// What the engine tests share: a trace file to read back, the process-wide
// settings put back after each test, and a Windows directory override.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "twain/connection/global_settings.h"
#include "twain/connection/trace_log.h"

namespace korvel::test {

// Traces into a temporary file for its lifetime and reads it back as
// "routine : text" entries, without the date and time.
class TraceCapture {
 public:
  TraceCapture()
      : fPath(std::filesystem::temp_directory_path() /
              ("korvel-engine-trace-" + std::to_string(::getpid()) + ".log")) {
    KVTW_SetLogFileName(fPath.string());
  }
  ~TraceCapture() {
    KVTW_SetLogFileName("");
    std::error_code ignored;
    std::filesystem::remove(fPath, ignored);
  }
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;

  // Every entry after the heading.
  std::vector<std::string> Entries() const {
    std::vector<std::string> entries;
    std::ifstream in(fPath, std::ios::binary);
    std::string line;
    std::getline(in, line);  // heading
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const size_t stamp = line.find(" : ");
      entries.push_back(stamp == std::string::npos ? line : line.substr(stamp + 3));
    }
    return entries;
  }
  long Count(const std::string& entry) const {
    const std::vector<std::string> all = Entries();
    return std::count(all.begin(), all.end(), entry);
  }
  bool Has(const std::string& entry) const { return Count(entry) > 0; }
  // Starts a new section: the entries so far are dropped.
  void Restart() { KVTW_SetLogFileName(fPath.string()); }

 private:
  std::filesystem::path fPath;
};

// Puts the engine's process-wide settings back as they were.
class SettingsRestorer {
 public:
  SettingsRestorer() : fSaved(KVGlobalSettings()) {}
  ~SettingsRestorer() { KVGlobalSettings() = fSaved; }
  SettingsRestorer(const SettingsRestorer&) = delete;
  SettingsRestorer& operator=(const SettingsRestorer&) = delete;

 private:
  TKVGlobalSettings fSaved;
};

inline void IncludeOption(TKVTwainCompatibilityOption option) {
  TKVTwainCompatibilityOptions options = KVGlobalSettings().TwainCompatibilityOptions();
  options.Include(option);
  KVGlobalSettings().SetTwainCompatibilityOptions(options);
}

// Points KORVEL_WINDIR elsewhere for its lifetime.
class WindowsDirectoryOverride {
 public:
  explicit WindowsDirectoryOverride(const std::string& dir) {
    if (const char* old = std::getenv("KORVEL_WINDIR")) fSaved = old;
    setenv("KORVEL_WINDIR", dir.c_str(), 1);
  }
  ~WindowsDirectoryOverride() {
    if (fSaved) {
      setenv("KORVEL_WINDIR", fSaved->c_str(), 1);
    } else {
      unsetenv("KORVEL_WINDIR");
    }
  }
  WindowsDirectoryOverride(const WindowsDirectoryOverride&) = delete;
  WindowsDirectoryOverride& operator=(const WindowsDirectoryOverride&) = delete;

 private:
  std::optional<std::string> fSaved;
};

}  // namespace korvel::test
