// A source library as one linked with an image library is: when it is asked
// who it is, it registers a libtiff tag extender (chained to the one before),
// which libtiff then calls at every TIFF file it opens, in this process.
#include <tiffio.h>

#include <cstring>

#include "twain/protocol/twain_protocol.h"

using namespace twain;

namespace {

TIFFExtendProc gPrevious = nullptr;
bool gRegistered = false;

void ExtendTags(TIFF* tiff) {
  if (gPrevious != nullptr) gPrevious(tiff);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) TW_UINT16 DS_Entry(TW_IDENTITY*, TW_UINT32 DG,
                                                                     TW_UINT16 DAT, TW_UINT16 MSG,
                                                                     void* pData) {
  if (DG != DG_CONTROL || DAT != DAT_IDENTITY || MSG != MSG_GET) return TWRC_FAILURE;
  if (!gRegistered) {
    gPrevious = TIFFSetTagExtender(&ExtendTags);
    gRegistered = true;
  }
  auto* identity = static_cast<TW_IDENTITY*>(pData);
  *identity = {};
  identity->ProtocolMajor = TWON_PROTOCOLMAJOR;
  identity->ProtocolMinor = TWON_PROTOCOLMINOR;
  identity->SupportedGroups = DG_CONTROL | DG_IMAGE;
  std::strcpy(identity->Manufacturer, "Korvel Tests");
  std::strcpy(identity->ProductFamily, "Image Library");
  std::strcpy(identity->ProductName, "Tag Extender Scanner");
  return TWRC_SUCCESS;
}
