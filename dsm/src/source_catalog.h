// The sources found in twain_32/ of the Windows directory: library file
// order, then each library's own order.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "source_library.h"
#include "twain/protocol/twain_protocol.h"

namespace korvel::dsm {

struct CatalogSource {
  twain::TW_IDENTITY identity;  // as the library announced it, Id 0
  std::shared_ptr<SourceLibrary> library;
};

class SourceCatalog {
 public:
  // Scans the folder and asks every library again. When a library throws,
  // the previous listing stays.
  void Refresh();
  // Refreshes unless a listing exists since the libraries were last released.
  void EnsureListed();
  // Unloads the libraries and forgets the listing.
  void Release();

  const std::vector<CatalogSource>& Sources() const { return fSources; }
  // Exact, case-sensitive product name; null when none.
  const CatalogSource* Find(const std::string& productName) const;

 private:
  std::shared_ptr<SourceLibrary> Library(const std::string& path);

  // Loaded libraries stay until Release, so none is unloaded while an
  // exception it threw is still on its way to the caller.
  std::map<std::string, std::shared_ptr<SourceLibrary>> fLoaded;
  std::vector<CatalogSource> fSources;
  bool fListed = false;
};

}  // namespace korvel::dsm
