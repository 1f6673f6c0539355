// One source of the manager, reached through the acquisition front the
// program uses: a private I/O component with its own parameters objects.
#pragma once

#include <string>
#include <vector>

#include "acquire/korvel_io.h"
#include "korvel/sources.h"
#include "twain/parameters/twain_params.h"

namespace korvel::sdk {

// The product names in the manager's order.
std::vector<std::string> SourceNames(TKVTwainParams& twain);
// The listing of one manager entry, without capabilities.
SourceInfo IdentityInfo(const twain::TW_IDENTITY& identity);
// The name meant by name among names (exact, unique prefix, unique
// substring); throws DeviceError with the candidates.
std::string MatchName(const std::vector<std::string>& names, const std::string& name);

class EngineSource {
 public:
  // Selects the source of that product name, or the one it names as
  // MatchName says, from the same listing; an empty name selects the
  // manager's default. The manager and the source stay open for every
  // operation of this object, until it goes. The settings block, when
  // there is one, goes to the source when it is opened. Throws DeviceError
  // when there is none or it cannot be opened.
  explicit EngineSource(const std::string& name, const std::vector<uint8_t>& settings = {});
  EngineSource(const EngineSource&) = delete;
  EngineSource& operator=(const EngineSource&) = delete;

  const std::string& Name() const { return fName; }
  TKVTwainParams& Twain() { return fIO.TwainParams(); }
  TKVAcquireParams& Front() { return fIO.AcquireParams(); }

 private:
  TKorvelIO fIO{nullptr};
  std::string fName;
};

// What the selected source offers; its settings are left as they were.
SourceCapabilities ReadCapabilities(TKVTwainParams& twain);

}  // namespace korvel::sdk
