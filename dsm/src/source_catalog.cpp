#include "source_catalog.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>

#include "dsm_log.h"
#include "identity.h"
#include "win/files.h"

namespace korvel::dsm {

namespace {

std::string WindowsDirectory() {
  std::string buffer(MAX_PATH, '\0');
  UINT length = GetWindowsDirectoryA(buffer.data(), static_cast<UINT>(buffer.size()));
  if (length >= buffer.size()) {
    buffer.assign(length + 1, '\0');
    length = GetWindowsDirectoryA(buffer.data(), static_cast<UINT>(buffer.size()));
    if (length >= buffer.size()) return {};
  }
  buffer.resize(length);
  std::replace(buffer.begin(), buffer.end(), '\\', '/');
  return buffer;
}

bool IsSourceLibraryName(const std::string& name) {
  constexpr std::string_view suffix = ".ds";
  if (name.size() <= suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), name.end() - suffix.size(), [](char a, char b) {
    return a == std::tolower(static_cast<unsigned char>(b));
  });
}

// File paths of the source libraries, in file-name order.
std::vector<std::string> SourceLibraryPaths() {
  std::vector<std::string> paths;
  const std::string windows = WindowsDirectory();
  if (windows.empty()) {
    Log("no Windows directory");
    return paths;
  }
  const std::filesystem::path folder = std::filesystem::path(windows) / "twain_32";
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) {
    Log("no source folder " + folder.string());
    return paths;
  }
  for (const auto& entry : it) {
    const std::string name = entry.path().filename().string();
    if (IsSourceLibraryName(name) && entry.is_regular_file(error)) {
      paths.push_back(entry.path().string());
    }
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace

void SourceCatalog::Refresh() {
  std::vector<CatalogSource> sources;
  std::set<std::string> names;
  for (const std::string& path : SourceLibraryPaths()) {
    std::shared_ptr<SourceLibrary> library = Library(path);
    if (!library) continue;
    for (const twain::TW_IDENTITY& device : library->ListDevices()) {
      const std::string name = ProductName(device);
      if (name.empty()) {
        Log("source without a product name in " + path + ", skipped");
      } else if (!names.insert(name).second) {
        Log("source \"" + name + "\" of " + path + " announced twice, skipped");
      } else {
        CatalogSource source{device, library};
        source.identity.Id = 0;
        sources.push_back(std::move(source));
      }
    }
  }
  fSources = std::move(sources);
  fListed = true;
  Log("listed " + std::to_string(fSources.size()) + " source(s)");
}

void SourceCatalog::EnsureListed() {
  if (!fListed) Refresh();
}

void SourceCatalog::Release() {
  fSources.clear();
  fLoaded.clear();
  fListed = false;
}

const CatalogSource* SourceCatalog::Find(const std::string& productName) const {
  auto it = std::find_if(fSources.begin(), fSources.end(), [&](const CatalogSource& source) {
    return ProductName(source.identity) == productName;
  });
  return it == fSources.end() ? nullptr : &*it;
}

std::shared_ptr<SourceLibrary> SourceCatalog::Library(const std::string& path) {
  auto it = fLoaded.find(path);
  if (it != fLoaded.end()) return it->second;
  std::shared_ptr<SourceLibrary> library = SourceLibrary::Load(path);
  if (library) fLoaded.emplace(path, library);
  return library;
}

}  // namespace korvel::dsm
