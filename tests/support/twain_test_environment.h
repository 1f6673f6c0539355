// A temporary Windows directory holding copies of the built TWAIN_32.DLL and
// data sources, with the device profiles a test gives, and the environment
// pointed at it for the life of the object.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvel::test {

struct TwainEnvironmentOptions {
  // Without it the directory has no TWAIN_32.DLL: a "missing manager".
  bool withManager = true;
};

class TwainTestEnvironment {
 public:
  TwainTestEnvironment();
  explicit TwainTestEnvironment(TwainEnvironmentOptions options);
  TwainTestEnvironment(const TwainTestEnvironment&) = delete;
  TwainTestEnvironment& operator=(const TwainTestEnvironment&) = delete;
  ~TwainTestEnvironment();

  std::string WindowsDirectory() const;
  std::string SourcesDirectory() const;  // <windows dir>/twain_32
  std::string ConfigDirectory() const;   // XDG_CONFIG_HOME
  std::string CacheDirectory() const;    // XDG_CACHE_HOME
  std::string JournalPath() const;       // KORVEL_VSCAN_JOURNAL
  std::string ManagerLogPath() const;    // KORVEL_DSM_LOG
  std::string ManagerPath() const;       // <windows dir>/TWAIN_32.DLL
  // The manager's standard folder of sources (KORVEL_DSM_STANDARD_DIR), empty
  // at first, so no source installed on the machine takes part.
  std::string StandardSourcesDirectory() const;
  // SANE_CONFIG_DIR, with no backend in dll.conf.
  std::string SaneConfigDirectory() const;

  // Writes twain_32/korvel_virtual/<fileName>; fileName is a plain file name.
  void AddProfile(const std::string& fileName, const std::string& text);
  // Copies a further source library (a test's own *.ds) into twain_32/.
  void AddSourceLibrary(const std::string& path);
  // Names SANE's own test backend in dll.conf, configured by `testConf`
  // (the lines of its test.conf).
  void UseSaneTestBackend(const std::string& testConf);
  // Steers the manager's non-interactive selection: a product name, "cancel"
  // or "default".
  void SetUserSelect(const std::string& choice);

  // The file's lines; empty when it does not exist.
  std::vector<std::string> JournalLines() const;
  std::vector<std::string> ManagerLogLines() const;

  // Sets an environment variable until the environment ends.
  void SetVariable(const std::string& name, const std::string& value);
  // Takes a variable out of the environment until the environment ends.
  void UnsetVariable(const std::string& name);

 private:
  void CopyBuiltFiles(const TwainEnvironmentOptions& options);
  void SaveVariable(const std::string& name);

  std::filesystem::path fRoot;
  std::vector<std::pair<std::string, std::optional<std::string>>> fSavedVariables;
};

// Reads a text file as lines; empty when it does not exist.
std::vector<std::string> ReadLines(const std::string& path);

}  // namespace korvel::test
