// Where the engine looks for the TWAIN manager. The paths are tried in this
// order, and the first that loads and exports DSM_Entry is the manager;
// every path is a full one (the loader's own search is never used):
//   1. TWAIN_32.DLL in the Windows directory, where the manager has always
//      been installed (on 64-bit Windows it is the 32-bit one and does not
//      load into a 64-bit program, so the search goes on);
//   2. TWAINDSM.DLL in the system directory, the TWAIN 2 manager;
//   3. TWAIN_32.DLL in the system directory, where Wine keeps its manager.
// A directory that is not known (empty) adds none of its paths.
// On Linux the standard manager comes next (or first, when the settings ask
// for it): libtwaindsm.so.2, then libtwaindsm.so, in each folder of the
// library path and then in the folders where distributions put it
// (KORVEL_TWAINDSM_DIRS names others, colon-separated, empty for none).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korvel::engine {

std::vector<std::string> ManagerLibraryCandidates(const std::string& windowsDir,
                                                  const std::string& systemDir);

// The standard manager's paths. libraryPath and folders are colon-separated
// lists of folders as in LD_LIBRARY_PATH, their empty entries skipped;
// without folders the usual ones follow the library path.
std::vector<std::string> StandardManagerCandidates(
    const std::string& libraryPath, const std::optional<std::string>& folders = std::nullopt);

}  // namespace korvel::engine
