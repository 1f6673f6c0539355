/*
 * Builds a throwaway Windows folder for a test and points the process's environment variables at
 * it. The constructor creates the folders, copies the built manager and sources in, then sets the
 * variables; the destructor puts the variables back and deletes the folders. Changes to variables
 * go through SetVariable or UnsetVariable, which first record the old value in fSavedVariables.
 * The path methods just derive names from fRoot, apart from SaneConfigDirectory, whose folder is
 * shared by the whole process.
 */
#include "twain_test_environment.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace korvel::test {

namespace fs = std::filesystem;

namespace {

fs::path MakeTemporaryRoot() {
  std::string pattern = (fs::temp_directory_path() / "korvel-twain-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot create a temporary directory from " + pattern);
  }
  return fs::path(pattern);
}

// Keeps an unset variable apart from one set to an empty string, so that the destructor can
// restore either state.
std::optional<std::string> Variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

// Truncates what was there, which lets UseSaneTestBackend replace the empty dll.conf the
// constructor wrote.
void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

TwainTestEnvironment::TwainTestEnvironment() : TwainTestEnvironment(TwainEnvironmentOptions{}) {}

TwainTestEnvironment::TwainTestEnvironment(TwainEnvironmentOptions options)
    : fRoot(MakeTemporaryRoot()) {
  try {
    // Creates the Windows folder and twain_32 on the way; both must exist before CopyBuiltFiles
    // copies into them.
    fs::create_directories(fs::path(SourcesDirectory()) / "korvel_virtual");
    fs::create_directories(ConfigDirectory());
    fs::create_directories(CacheDirectory());
    fs::create_directories(StandardSourcesDirectory());
    fs::create_directories(SaneConfigDirectory());
    // No backend unless a test asks for SANE's test backend: the machine's
    // own scanners never show up in a test.
    WriteFile(fs::path(SaneConfigDirectory()) / "dll.conf", "");
    CopyBuiltFiles(options);
    SetVariable("KORVEL_WINDIR", WindowsDirectory());
    SetVariable("XDG_CONFIG_HOME", ConfigDirectory());
    SetVariable("XDG_CACHE_HOME", CacheDirectory());
    SetVariable("KORVEL_VSCAN_JOURNAL", JournalPath());
    SetVariable("KORVEL_DSM_LOG", ManagerLogPath());
    SetVariable("KORVEL_DSM_STANDARD_DIR", StandardSourcesDirectory());
    // Nor does a standard manager installed on the machine.
    SetVariable("KORVEL_TWAINDSM_DIRS", "");
    SetVariable("SANE_CONFIG_DIR", SaneConfigDirectory());
    // Each ask lists the SANE devices again, so a test sees the backends it configured.
    SetVariable("KORVEL_SANE_FRESH_MS", "0");
    // And each session of the SANE source starts its scanner driver afresh, with the backends
    // the test configured.
    SetVariable("KORVEL_SANE_WORKER_LINGER_MS", "0");
    SetUserSelect("default");
  } catch (...) {
    // The destructor does not run for an object whose constructor threw, so the folder is removed
    // here before the exception goes on. The error_code keeps a failed removal from throwing in
    // its place.
    std::error_code ignored;
    fs::remove_all(fRoot, ignored);
    throw;
  }
}

// Variables without a saved value were unset before and are unset again, not left empty.
TwainTestEnvironment::~TwainTestEnvironment() {
  for (auto it = fSavedVariables.rbegin(); it != fSavedVariables.rend(); ++it) {
    if (it->second) {
      setenv(it->first.c_str(), it->second->c_str(), 1);
    } else {
      unsetenv(it->first.c_str());
    }
  }
  std::error_code ignored;
  fs::remove_all(fRoot, ignored);
  // This folder lies outside fRoot and has the same name for each environment of the process, so
  // environments should follow one another: ending one deletes the folder another would still be
  // using.
  fs::remove_all(SaneConfigDirectory(), ignored);
}

std::string TwainTestEnvironment::WindowsDirectory() const { return (fRoot / "windir").string(); }

std::string TwainTestEnvironment::SourcesDirectory() const {
  return (fRoot / "windir" / "twain_32").string();
}

std::string TwainTestEnvironment::ConfigDirectory() const { return (fRoot / "config").string(); }
std::string TwainTestEnvironment::CacheDirectory() const { return (fRoot / "cache").string(); }

std::string TwainTestEnvironment::JournalPath() const {
  return (fRoot / "vscan_journal.txt").string();
}

std::string TwainTestEnvironment::ManagerLogPath() const { return (fRoot / "dsm.log").string(); }

std::string TwainTestEnvironment::StandardSourcesDirectory() const {
  return (fRoot / "standard_twain").string();
}

// libsane reads SANE_CONFIG_DIR once per process, so every environment of a
// process uses the same folder, with its own files.
std::string TwainTestEnvironment::SaneConfigDirectory() const {
  // The process id keeps test programs that run at the same time apart: process 4242 uses
  // korvel-sane-4242.
  return (fs::temp_directory_path() / ("korvel-sane-" + std::to_string(getpid()))).string();
}

void TwainTestEnvironment::UseSaneTestBackend(const std::string& testConf) {
  WriteFile(fs::path(SaneConfigDirectory()) / "dll.conf", "test\n");
  WriteFile(fs::path(SaneConfigDirectory()) / "test.conf", testConf);
}

std::string TwainTestEnvironment::ManagerPath() const {
  return (fRoot / "windir" / "TWAIN_32.DLL").string();
}

void TwainTestEnvironment::AddProfile(const std::string& fileName, const std::string& text) {
  const fs::path name(fileName);
  // A path with a folder in it differs from its own filename(), as "a/b" does from "b". "." and
  // ".." equal theirs, so they are tested by name.
  if (name.empty() || name != name.filename() || name == "." || name == "..") {
    throw std::invalid_argument("not a plain profile file name: " + fileName);
  }
  WriteFile(fs::path(SourcesDirectory()) / "korvel_virtual" / name, text);
}

void TwainTestEnvironment::AddSourceLibrary(const std::string& path) {
  // Without overwrite_existing the copy would throw when a built source of the same name is
  // already there.
  fs::copy_file(path, fs::path(SourcesDirectory()) / fs::path(path).filename(),
                fs::copy_options::overwrite_existing);
}

void TwainTestEnvironment::SetUserSelect(const std::string& choice) {
  SetVariable("KORVEL_DSM_USERSELECT", choice);
}

std::vector<std::string> TwainTestEnvironment::JournalLines() const {
  return ReadLines(JournalPath());
}

std::vector<std::string> TwainTestEnvironment::ManagerLogLines() const {
  return ReadLines(ManagerLogPath());
}

void TwainTestEnvironment::SaveVariable(const std::string& name) {
  const bool saved = std::any_of(fSavedVariables.begin(), fSavedVariables.end(),
                                 [&](const auto& entry) { return entry.first == name; });
  // Only the first change of a name is recorded. The constructor sets KORVEL_DSM_USERSELECT to
  // "default"; when a test then picks "cancel", the saved value is still the one from before the
  // constructor.
  if (!saved) fSavedVariables.emplace_back(name, Variable(name));
}

void TwainTestEnvironment::SetVariable(const std::string& name, const std::string& value) {
  // Saving has to come first, or the new value would be recorded as the old one.
  SaveVariable(name);
  setenv(name.c_str(), value.c_str(), 1);
}

void TwainTestEnvironment::UnsetVariable(const std::string& name) {
  SaveVariable(name);
  unsetenv(name.c_str());
}

void TwainTestEnvironment::CopyBuiltFiles(const TwainEnvironmentOptions& options) {
  const fs::path built(KORVEL_BUILD_WINDIR);
  // A missing built manager makes this throw, so a test cannot mistake it for the "missing
  // manager" case, which has to be asked for.
  if (options.withManager) fs::copy_file(built / "TWAIN_32.DLL", ManagerPath());
  std::error_code error;
  // With the error_code, a build folder that cannot be opened gives an empty loop and no
  // exception.
  for (const auto& entry : fs::directory_iterator(built / "twain_32", error)) {
    // The sources, and the programs they run beside them.
    const bool program = entry.path().extension().empty() &&
                         (entry.status().permissions() & fs::perms::owner_exec) != fs::perms::none;
    // Folders often have no extension and an execute bit too, so they would pass as programs
    // without the regular file test.
    if ((entry.path().extension() == ".ds" || program) && entry.is_regular_file()) {
      fs::copy_file(entry.path(), fs::path(SourcesDirectory()) / entry.path().filename());
    }
  }
}

// A final newline adds no empty line: "a\nb\n" gives two lines. Empty lines in between are kept.
std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace korvel::test
