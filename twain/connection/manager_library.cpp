// Loading and unloading the manager library TWAIN_32.DLL.
#include <cfenv>
#include <cstdlib>

#include "twain/connection/connection.h"
#include "twain/connection/global_settings.h"
#include "twain/connection/held_session.h"
#include "twain/connection/manager_search.h"
#include "twain/connection/trace_log.h"
#include "win/files.h"
#include "win/module.h"

namespace {

// Finds the manager library, loads it and shares it between operations through the shared record.
// Candidate paths are tried in order until one loads and exports DSM_Entry; the module, entry
// point and kind then go into both the operation's record and the shared one, where later
// operations pick them up without loading again. Unloading either frees the library or merely
// detaches the record from it, and a held session prevents the freeing.
constexpr UINT kDirectoryMax = 256;

// Empty when the directory is unknown or longer than it may be.
template <class DirectoryFunction>
std::string Directory(DirectoryFunction directory) {
  // One byte more than the longest accepted path, for the terminator.
  char buffer[kDirectoryMax + 1] = {};
  const UINT length = directory(buffer, sizeof buffer);
  // The Windows directory functions return 0 on failure and the needed size when the buffer is too
  // small, so a result of 300 means that the buffer holds no usable path.
  if (length == 0 || length > kDirectoryMax) return {};
  return std::string(buffer, length);
}

bool IsFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The library's start-up code may change the floating-point control state;
// the error box of a file that cannot be opened stays off.
HMODULE LoadQuietly(const std::string& path) {
  // The whole floating-point environment and the error mode are saved before the load and restored
  // after it, whether or not it succeeds.
  std::fenv_t savedControl;
  std::fegetenv(&savedControl);
  const UINT savedMode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryA(path.c_str());
  SetErrorMode(savedMode);
  std::fesetenv(&savedControl);
  return module;
}

// The flag travels with the path so that the loaded library's kind is known later, in
// TKVTwainShared::standardManager.
struct TCandidate {
  std::string path;
  bool standard;
};

void AddCandidates(std::vector<TCandidate>& all, const std::vector<std::string>& paths,
                   bool standard) {
  for (const std::string& path : paths) all.push_back(TCandidate{path, standard});
}

std::vector<TCandidate> Candidates(const char* routine) {
  const std::string windows = Directory(GetWindowsDirectoryA);
  // The search still goes on with the system directory and, outside Windows, the standard
  // manager's folders.
  if (windows.empty()) KVTW_Log(routine, "No Windows directory of at most 256 characters");
  std::vector<TCandidate> all;
  AddCandidates(all,
                korvel::engine::ManagerLibraryCandidates(windows, Directory(GetSystemDirectoryA)),
                false);
#ifndef _WIN32
  const char* libraryPath = std::getenv("LD_LIBRARY_PATH");
  // Unset and empty differ here: unset passes nullopt, which brings in the usual folders, while an
  // empty value replaces them with none.
  const char* folders = std::getenv("KORVEL_TWAINDSM_DIRS");
  std::vector<TCandidate> standard;
  AddCandidates(standard,
                korvel::engine::StandardManagerCandidates(
                    libraryPath != nullptr ? libraryPath : "",
                    folders != nullptr ? std::optional<std::string>(folders) : std::nullopt),
                true);
  // Inserting the group as a whole at one end keeps the order inside both groups; only which group
  // is tried first changes.
  const auto at = KVGlobalSettings().TwainStandardManager() ? all.begin() : all.end();
  all.insert(at, standard.begin(), standard.end());
#endif
  return all;
}

// The first candidate that loads and exports DSM_Entry; the others are
// freed again.
bool LoadManager(TGrec& grec, const char* routine) {
  for (const auto& [path, standard] : Candidates(routine)) {
    // Paths without a file are skipped before any load is tried, so no library start-up code runs
    // for them.
    if (!IsFile(path)) continue;
    HMODULE module = LoadQuietly(path);
    if (module == nullptr) continue;
    KVTW_Log(routine, "Load OK");
    // Through the plain function pointer type: the export's real type is
    // the manager's entry.
    const auto entry = reinterpret_cast<void (*)()>(GetProcAddress(module, "DSM_Entry"));
    if (entry != nullptr) {
      grec.hDSMLib = module;
      grec.DSM_Entry = reinterpret_cast<twain::DSMENTRYPROC>(entry);
      grec.standardManager = standard;
      return true;
    }
    FreeLibrary(module);
  }
  return false;
}

}  // namespace

// Three cases in turn: the record already has the manager, the shared record has the library from
// an earlier operation, or the library must be searched for and loaded.
bool KVTW_LoadSourceManager(TGrec& grec) {
  static const char* const kRoutine = "KVTW_LoadSourceManager";
  KVTW_Log(kRoutine, "begin");
  if (grec.nState >= 2) {
    KVTW_Log(kRoutine, "Already loaded");
    return true;
  }
  TKVTwainShared& shared = *grec.PTwainShared;
  if (shared.hDSMLib != nullptr) {
    grec.hDSMLib = shared.hDSMLib;
    grec.DSM_Entry = shared.DSM_Entry;
    grec.standardManager = shared.standardManager;
    grec.nState = 2;
    KVTW_Log(kRoutine, "Already loaded");
    return true;
  }
  // Cleared so that a failed search stores null in the shared record below, and the next operation
  // searches again.
  grec.hDSMLib = nullptr;
  grec.DSM_Entry = nullptr;
  if (LoadManager(grec, kRoutine)) grec.nState = 2;
  shared.hDSMLib = grec.hDSMLib;
  shared.DSM_Entry = grec.DSM_Entry;
  shared.standardManager = grec.standardManager;
  return grec.nState >= 2;
}

bool KVTW_UnloadSourceManager(TGrec& grec, bool release) {
  static const char* const kRoutine = "KVTW_UnloadSourceManager";
  KVTW_Log(kRoutine, "begin");
  TKVTwainShared& shared = *grec.PTwainShared;
  // A manager kept open needs its library.
  if (release && shared.hDSMLib != nullptr && !korvel::engine::SessionHeld(shared)) {
    FreeLibrary(shared.hDSMLib);
    grec.hDSMLib = nullptr;
    grec.DSM_Entry = nullptr;
    shared.hDSMLib = nullptr;
    shared.DSM_Entry = nullptr;
    shared.standardManager = false;
    grec.nState = 1;
    KVTW_Log(kRoutine, "Unload OK");
  } else if (grec.nState == 2) {
    grec.hDSMLib = nullptr;
    grec.DSM_Entry = nullptr;
    grec.nState = 1;
    KVTW_Log(kRoutine, "Not Unloaded, for future uses");
  }
  // If neither branch ran, the state is unchanged, so a record still at state 3 gives false.
  return grec.nState == 1;
}
