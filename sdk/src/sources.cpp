// The sources of the manager and what each offers.
#include "korvel/sources.h"

#include <cstring>

#include "engine_source.h"
#include "korvel/errors.h"

namespace korvel {

// The identities come from the manager's list alone; capabilities mean opening each source in
// turn.
std::vector<SourceInfo> ListSources(bool withCapabilities) {
  TKorvelIO io(nullptr);
  TKVTwainParams& twain = io.TwainParams();
  twain.FillSourceList();
  std::vector<SourceInfo> infos;
  for (const auto& identity : twain.SourceListData()) infos.push_back(sdk::IdentityInfo(*identity));
  if (withCapabilities) {
    for (SourceInfo& info : infos) {
      try {
        sdk::EngineSource source(info.Name);
        info.Capabilities = sdk::ReadCapabilities(source.Twain());
      } catch (const DeviceError&) {
        // Listed, but it does not open: nothing is known of what it offers.
      }
    }
  }
  return infos;
}

// The name is resolved by MatchSource first, and the identity is then found by the opened source's
// own name, not by the caller's text.
SourceInfo SourceInfoOf(const std::string& name) {
  sdk::EngineSource source(MatchSource(name));
  for (const auto& identity : source.Twain().SourceListData()) {
    SourceInfo info = sdk::IdentityInfo(*identity);
    if (info.Name != source.Name()) continue;
    info.Capabilities = sdk::ReadCapabilities(source.Twain());
    return info;
  }
  // Reached when the opened source's name is not in its own source list.
  throw DeviceError("no device '" + name + "'");
}

// The answer is the name of a source really constructed here, so this is more than a lookup.
std::string DefaultSource() { return sdk::EngineSource("").Name(); }

std::string MatchSource(const std::string& name) {
  TKorvelIO io(nullptr);
  return sdk::MatchName(sdk::SourceNames(io.TwainParams()), name);
}

}  // namespace korvel
