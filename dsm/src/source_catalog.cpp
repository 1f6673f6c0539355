/*
 * Finds TWAIN source libraries by walking two folders, asks each distinct library which sources it
 * announces, and keeps the answers as a list searched by product name or Id. Refresh drives it: it
 * gathers paths, passes over libraries it already listed or that overran before, loads the rest
 * through a cache by path and lists them under a time bound. Loaded libraries and Ids outlive a
 * Refresh and go only with Release, while the record of overruns lasts as long as the process.
 * Find and FindId return null until Refresh or EnsureListed has run.
 */
#include "source_catalog.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

#include "bounded_listing.h"
#include "dsm_log.h"
#include "identity.h"
#include "library_identity.h"
#include "win/files.h"

namespace korvel::dsm {

namespace {

// GetWindowsDirectoryA returns the length without the terminator when the path fits, but the size
// needed when it does not, so a length not below the buffer size means a second try. A failure
// returns 0 and ends as an empty string too.
std::string WindowsDirectory() {
  std::string buffer(MAX_PATH, '\0');
  UINT length = GetWindowsDirectoryA(buffer.data(), static_cast<UINT>(buffer.size()));
  if (length >= buffer.size()) {
    buffer.assign(length + 1, '\0');
    length = GetWindowsDirectoryA(buffer.data(), static_cast<UINT>(buffer.size()));
    if (length >= buffer.size()) return {};
  }
  buffer.resize(length);
  // On Linux a backslash is an ordinary character of a file name, so the path would not split into
  // folders without this.
  std::replace(buffer.begin(), buffer.end(), '\\', '/');
  return buffer;
}

// The letter case of the ending does not matter: "Scan.DS" passes. A file named just ".ds" is
// refused, since nothing stands before the suffix.
bool IsSourceLibraryName(const std::string& name) {
  constexpr std::string_view suffix = ".ds";
  if (name.size() <= suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), name.end() - suffix.size(), [](char a, char b) {
    return a == std::tolower(static_cast<unsigned char>(b));
  });
}

// The source libraries under a folder and its subfolders, in path order.
std::vector<std::string> SourceLibrariesUnder(const std::filesystem::path& folder) {
  std::vector<std::string> paths;
  std::error_code error;
  std::filesystem::recursive_directory_iterator it(
      folder, std::filesystem::directory_options::skip_permission_denied, error);
  if (error) {
    Log("no source folder " + folder.string());
    return paths;
  }
  for (const std::filesystem::recursive_directory_iterator end; it != end; it.increment(error)) {
    if (error) {
      Log("source folder " + folder.string() + " not read to its end: " + error.message());
      break;
    }
    const std::string name = it->path().filename().string();
    // With an error code of its own, an entry whose status cannot be read counts as no regular
    // file instead of throwing. Links are followed, so a link to a library is taken.
    std::error_code ignored;
    if (IsSourceLibraryName(name) && it->is_regular_file(ignored)) {
      paths.push_back(it->path().string());
    }
  }
  // Directory iteration has no defined order. Sorting makes it repeatable which copy of a library,
  // and which of two equal product names, Refresh meets first.
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Both folders' libraries.
std::vector<std::string> SourceLibraryPaths() {
  std::vector<std::string> paths;
  const std::string windows = WindowsDirectory();
  if (windows.empty()) {
    Log("no Windows directory");
  } else {
    // The Windows folder comes first, so its libraries win over those of the standard folder when
    // identities or product names collide.
    paths = SourceLibrariesUnder(std::filesystem::path(windows) / "twain_32");
  }
  const std::string standard = StandardSourceFolder();
  if (!standard.empty()) {
    for (std::string& path : SourceLibrariesUnder(standard)) paths.push_back(std::move(path));
  }
  return paths;
}

// Libraries whose listing overran, by identity: never called again in this
// process (their thread may still be inside).
class OverrunLibraries {
 public:
  // One record for the process, shared by every catalog and untouched by SourceCatalog::Release.
  static OverrunLibraries& Instance() {
    static OverrunLibraries instance;
    return instance;
  }
  void Add(const std::string& identity) {
    std::lock_guard lock(fMutex);
    fIdentities.insert(identity);
  }
  bool Contains(const std::string& identity) {
    std::lock_guard lock(fMutex);
    return fIdentities.contains(identity);
  }

 private:
  std::mutex fMutex;
  std::set<std::string> fIdentities;
};

}  // namespace

// The variable is read at each call, so a changed value counts from the next Refresh.
std::string StandardSourceFolder() {
  const char* configured = std::getenv("KORVEL_DSM_STANDARD_DIR");
  return configured != nullptr ? configured : "/usr/local/lib/twain";
}

// A library installed twice (a copy, a link) is listed once, from the
// first place it loads from.
void SourceCatalog::Refresh(const twain::TW_IDENTITY& application) {
  // The new listing grows in locals and replaces fSources only at the end, so an exception on the
  // way leaves the old listing whole.
  std::vector<CatalogSource> sources;
  std::set<std::string> names;
  std::map<std::string, std::string> listedFrom;  // library identity: path
  for (const std::string& path : SourceLibraryPaths()) {
    const std::string identity = LibraryIdentity(path);
    if (const auto same = listedFrom.find(identity); same != listedFrom.end()) {
      Log("source library " + path + " is the library of " + same->second + ", skipped");
      continue;
    }
    // Checked before Library, so a library that overran is not even loaded again, whichever path
    // leads to it.
    if (OverrunLibraries::Instance().Contains(identity)) {
      Log("source library " + path + " did not answer in time before, skipped");
      continue;
    }
    std::shared_ptr<SourceLibrary> library = Library(path);
    if (!library) continue;
    // Noted only after a successful load: if this path fails to load, a copy at a later path still
    // gets its turn. Once loaded, the identity stays taken even if the listing then fails.
    listedFrom.emplace(identity, path);
    for (const twain::TW_IDENTITY& device : Listed(library, identity, application)) {
      const std::string name = ProductName(device);
      if (name.empty()) {
        Log("source without a product name in " + path + ", skipped");
      } else if (!names.insert(name).second) {
        Log("source \"" + name + "\" of " + path + " announced twice, skipped");
      } else {
        CatalogSource source{device, library};
        // Replaces whatever Id the library put into its identity.
        source.identity.Id = IdOf(path, name);
        sources.push_back(std::move(source));
      }
    }
  }
  // Pointers given out earlier by Find and FindId point into the old list and must not be used
  // after this.
  fSources = std::move(sources);
  fListed = true;
  Log("listed " + std::to_string(fSources.size()) + " source(s)");
}

// One library that fails or blocks hides no other.
std::vector<twain::TW_IDENTITY> SourceCatalog::Listed(const std::shared_ptr<SourceLibrary>& library,
                                                      const std::string& identity,
                                                      const twain::TW_IDENTITY& application) {
  const std::chrono::milliseconds bound = ListingBound();
  try {
    std::optional<std::vector<twain::TW_IDENTITY>> sources =
        ListWithin(library, application, bound);
    // A present but empty vector is a valid answer, so such a library is asked again at the next
    // Refresh. Only a missing one means the bound passed.
    if (sources) return std::move(*sources);
    OverrunLibraries::Instance().Add(identity);
    Log("source library " + library->Path() + " did not answer within " +
        std::to_string(bound.count()) + " ms while listed, left out");
  } catch (const std::exception& error) {
    Log("source library " + library->Path() + " failed while listed (" + error.what() +
        "), left out");
  } catch (...) {
    Log("source library " + library->Path() + " failed while listed, left out");
  }
  return {};
}

// fNewId is called only the first time a path and name are seen together, so a source found again
// by a later Refresh gets the same Id.
twain::TW_UINT32 SourceCatalog::IdOf(const std::string& path, const std::string& productName) {
  auto [it, added] = fIds.try_emplace(path + '\n' + productName, 0);
  if (added) it->second = fNewId();
  return it->second;
}

void SourceCatalog::EnsureListed(const twain::TW_IDENTITY& application) {
  // The flag is tested, not the list, so a scan that found no source is not repeated at each call.
  if (!fListed) Refresh(application);
}

// Drops only the catalog's own references: a library still held through a shared_ptr elsewhere
// lives until that holder lets go. With fIds cleared, the next listing numbers its sources anew.
void SourceCatalog::Release() {
  fSources.clear();
  fLoaded.clear();
  fIds.clear();
  fListed = false;
}

// The result points into fSources and holds until the next Refresh or Release.
const CatalogSource* SourceCatalog::Find(const std::string& productName) const {
  auto it = std::find_if(fSources.begin(), fSources.end(), [&](const CatalogSource& source) {
    return ProductName(source.identity) == productName;
  });
  return it == fSources.end() ? nullptr : &*it;
}

const CatalogSource* SourceCatalog::FindId(twain::TW_UINT32 id) const {
  auto it = std::find_if(fSources.begin(), fSources.end(),
                         [&](const CatalogSource& source) { return source.identity.Id == id; });
  return it == fSources.end() ? nullptr : &*it;
}

// Failed loads are not cached, so the file is tried again at the next Refresh.
std::shared_ptr<SourceLibrary> SourceCatalog::Library(const std::string& path) {
  auto it = fLoaded.find(path);
  if (it != fLoaded.end()) return it->second;
  std::shared_ptr<SourceLibrary> library = SourceLibrary::Load(path);
  if (library) fLoaded.emplace(path, library);
  return library;
}

}  // namespace korvel::dsm
