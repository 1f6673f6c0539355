// A data source library whose device list has no end: every MSG_GETNEXT
// answers another device, "Endless 1", "Endless 2", ... It opens nothing.
#include <cstdio>
#include <cstring>

#include "twain/protocol/device_listing.h"
#include "twain/protocol/twain_protocol.h"

using namespace twain;

// Answers identity requests that come without an origin, and of those only the two listing
// messages; anything else fails. The devices are numbered by one counter that lives as long as the
// loaded library, so a listing starts over only when MSG_GETFIRST arrives.
KORVEL_DECLARE_DEVICE_LISTING;

namespace {

unsigned gNextListed = 0;

TW_UINT16 List(TW_UINT16 msg, TW_IDENTITY* record) {
  if (msg == MSG_GETFIRST) gNextListed = 0;
  *record = TW_IDENTITY{};
  record->ProtocolMajor = TWON_PROTOCOLMAJOR;
  record->ProtocolMinor = TWON_PROTOCOLMINOR;
  record->SupportedGroups = DG_CONTROL | DG_IMAGE;
  std::strcpy(record->Manufacturer, "Korvel Tests");
  std::strcpy(record->ProductFamily, "Endless");
  // The counter goes up before it is printed, so the first record after MSG_GETFIRST is "Endless
  // 1". No path returns TWRC_ENDOFLIST; the caller has to set the limit.
  std::snprintf(record->ProductName, sizeof record->ProductName, "Endless %u", ++gNextListed);
  return TWRC_SUCCESS;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) TW_UINT16 DS_Entry(TW_IDENTITY* pOrigin,
                                                                     TW_UINT32 DG, TW_UINT16 DAT,
                                                                     TW_UINT16 MSG, void* pData) {
  if (DG == DG_CONTROL && DAT == DAT_IDENTITY && pOrigin == nullptr &&
      (MSG == MSG_GETFIRST || MSG == MSG_GETNEXT)) {
    return List(MSG, static_cast<TW_IDENTITY*>(pData));
  }
  return TWRC_FAILURE;
}
