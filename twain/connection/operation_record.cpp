// Preparing an operation record and its application identity.
#include <algorithm>
#include <cstring>

#include "twain/connection/connection.h"
#include "twain/parameters/twain_params.h"
#include "win/window.h"

namespace {

// An ANSI text in a 34-byte field: at most 33 characters, then zero bytes.
void CopyText(twain::TW_STR32& field, const std::string& text) {
  // sizeof gives the full size of the array because the field comes by reference; with a pointer
  // parameter it would give the size of a pointer and cut texts far too early.
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text.data(), std::min(text.size(), sizeof field - 1));
}

// The four texts are single spaces that KVTW_SetAppIdentity later replaces together with language
// and country. The protocol numbers and supported groups set here stay as they are.
twain::TW_IDENTITY DefaultAppIdentity() {
  twain::TW_IDENTITY id{};
  id.Version.MajorNum = 1;
  id.Version.MinorNum = 0;
  id.Version.Language = twain::TWLG_USERLOCALE;
  id.Version.Country = twain::TWCY_USA;
  CopyText(id.Version.Info, " ");
  id.ProtocolMajor = 1;
  id.ProtocolMinor = 9;
  id.SupportedGroups = twain::DG_CONTROL | twain::DG_IMAGE;
  CopyText(id.Manufacturer, " ");
  CopyText(id.ProductFamily, " ");
  CopyText(id.ProductName, " ");
  return id;
}

}  // namespace

// Must run before KVTW_SetAppIdentity, since it resets the identity and clears TWParams.
// PTwainShared is not set here, yet loading the manager and creating the proxy window both
// dereference it.
void KVTW_InitGrec(TGrec& grec) {
  // Noted at the start so that TOperationGuard can make this window active again when the
  // operation ends.
  grec.activeWnd = GetActiveWindow();
  grec.fAborting = false;
  grec.extAborting = nullptr;
  // State 1 means no manager is attached to the record; KVTW_LoadSourceManager raises it to 2.
  grec.nState = 1;
  grec.TWParams = nullptr;
  grec.BWToInvert = false;
  grec.sending = false;
  grec.uiOnly = false;
  grec.driverException = false;
  grec.AppId = DefaultAppIdentity();
  grec.WindowList.clear();
  grec.NativePixelFormat = false;
  // An empty box that the first received strip replaces.
  grec.ReceivedRect = RECT{2147483647, 2147483647, 0, 0};
}

// TWParams must already point to the parameters, as it is dereferenced without a test. Their
// setters cut these texts to 32 characters, so CopyText has nothing left to cut.
void KVTW_SetAppIdentity(TGrec& grec) {
  const TKVTwainParams& params = *grec.TWParams;
  CopyText(grec.AppId.Version.Info, params.AppVersionInfo());
  CopyText(grec.AppId.Manufacturer, params.AppManufacturer());
  CopyText(grec.AppId.ProductFamily, params.AppProductFamily());
  CopyText(grec.AppId.ProductName, params.AppProductName());
  grec.AppId.Version.Language = params.Language();
  grec.AppId.Version.Country = params.Country();
}
