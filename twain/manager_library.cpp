// Loading and unloading the manager library TWAIN_32.DLL.
#include <cfenv>

#include "twain/connection.h"
#include "twain/trace_log.h"
#include "win/files.h"
#include "win/module.h"

namespace korvel::engine {

std::string ManagerLibraryPath(const std::string& dir) {
  const std::string separator = dir.back() == ':' ? "" : "\\";
  return dir + separator + "TWAIN_32.DLL";
}

}  // namespace korvel::engine

namespace {

constexpr UINT kWindowsDirectoryMax = 256;

// Empty when the Windows directory is unknown or longer than it may be.
std::string WindowsDirectory() {
  char buffer[kWindowsDirectoryMax + 1] = {};
  const UINT length = GetWindowsDirectoryA(buffer, sizeof buffer);
  if (length == 0 || length > kWindowsDirectoryMax) return {};
  return std::string(buffer, length);
}

bool IsFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The library's start-up code may change the floating-point control state;
// the error box of a file that cannot be opened stays off.
HMODULE LoadQuietly(const std::string& path) {
  std::fenv_t savedControl;
  std::fegetenv(&savedControl);
  const UINT savedMode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryA(path.c_str());
  SetErrorMode(savedMode);
  std::fesetenv(&savedControl);
  return module;
}

}  // namespace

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
    grec.nState = 2;
    KVTW_Log(kRoutine, "Already loaded");
    return true;
  }
  // A library is looked for only in the Windows directory, never along a
  // search path.
  const std::string dir = WindowsDirectory();
  grec.hDSMLib = nullptr;
  if (!dir.empty()) {
    const std::string path = korvel::engine::ManagerLibraryPath(dir);
    if (IsFile(path)) grec.hDSMLib = LoadQuietly(path);
  }
  grec.DSM_Entry = nullptr;
  if (grec.hDSMLib != nullptr) {
    KVTW_Log(kRoutine, "Load OK");
    grec.DSM_Entry =
        reinterpret_cast<twain::DSMENTRYPROC>(GetProcAddress(grec.hDSMLib, "DSM_Entry"));
    if (grec.DSM_Entry != nullptr) {
      grec.nState = 2;
    } else {
      FreeLibrary(grec.hDSMLib);
      grec.hDSMLib = nullptr;
    }
  }
  shared.hDSMLib = grec.hDSMLib;
  shared.DSM_Entry = grec.DSM_Entry;
  return grec.nState >= 2;
}

bool KVTW_UnloadSourceManager(TGrec& grec, bool release) {
  static const char* const kRoutine = "KVTW_UnloadSourceManager";
  KVTW_Log(kRoutine, "begin");
  TKVTwainShared& shared = *grec.PTwainShared;
  if (release && shared.hDSMLib != nullptr) {
    FreeLibrary(shared.hDSMLib);
    grec.hDSMLib = nullptr;
    grec.DSM_Entry = nullptr;
    shared.hDSMLib = nullptr;
    shared.DSM_Entry = nullptr;
    grec.nState = 1;
    KVTW_Log(kRoutine, "Unload OK");
  } else if (grec.nState == 2) {
    grec.hDSMLib = nullptr;
    grec.DSM_Entry = nullptr;
    grec.nState = 1;
    KVTW_Log(kRoutine, "Not Unloaded, for future uses");
  }
  return grec.nState == 1;
}
