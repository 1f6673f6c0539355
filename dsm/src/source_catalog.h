// The sources found in twain_32/ of the Windows directory and in the
// standard Linux folder of sources, both searched through their subfolders:
// library path order, then each library's own order.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "source_library.h"
#include "twain/protocol/twain_protocol.h"

namespace korvel::dsm {

struct CatalogSource {
  twain::TW_IDENTITY identity;  // as the library announced it, with the catalog's Id
  std::shared_ptr<SourceLibrary> library;
};

// The standard folder: KORVEL_DSM_STANDARD_DIR when set (empty: none), else
// /usr/local/lib/twain.
std::string StandardSourceFolder();

class SourceCatalog {
 public:
  using IdSource = std::function<twain::TW_UINT32()>;
  explicit SourceCatalog(IdSource newId) : fNewId(std::move(newId)) {}

  // Scans the folders and asks every library again, on behalf of the
  // application. A library that throws or overruns the listing bound is left
  // out with a log line; one that overran is not asked again.
  void Refresh(const twain::TW_IDENTITY& application);
  // Refreshes unless a listing exists since the libraries were last released.
  void EnsureListed(const twain::TW_IDENTITY& application);
  // Unloads the libraries and forgets the listing.
  void Release();

  const std::vector<CatalogSource>& Sources() const { return fSources; }
  // Exact, case-sensitive product name; null when none.
  const CatalogSource* Find(const std::string& productName) const;
  const CatalogSource* FindId(twain::TW_UINT32 id) const;

 private:
  std::shared_ptr<SourceLibrary> Library(const std::string& path);
  std::vector<twain::TW_IDENTITY> Listed(const std::shared_ptr<SourceLibrary>& library,
                                         const std::string& identity,
                                         const twain::TW_IDENTITY& application);
  twain::TW_UINT32 IdOf(const std::string& path, const std::string& productName);

  IdSource fNewId;
  // Loaded libraries stay until Release, so none is unloaded while an
  // exception it threw is still on its way to the caller.
  std::map<std::string, std::shared_ptr<SourceLibrary>> fLoaded;
  // Each source keeps its Id while the libraries stay loaded.
  std::map<std::string, twain::TW_UINT32> fIds;
  std::vector<CatalogSource> fSources;
  bool fListed = false;
};

}  // namespace korvel::dsm
