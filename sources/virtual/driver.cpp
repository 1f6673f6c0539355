/*
 * Turns device profiles into TWAIN identities and opened devices. A listing fills one identity for
 * each profile it gets, while opening takes the product name from the caller's identity and looks
 * for it among freshly read profiles. Both fill identities through the same function. The device
 * that opens takes over its profile, and nothing is kept here between calls.
 */
#include "sources/virtual/driver.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "sources/kit/library.h"
#include "sources/virtual/journal.h"
#include "sources/virtual/open_device.h"
#include "sources/virtual/profile_folder.h"

namespace vscan {
namespace {

using namespace twain;

// At most N - 1 bytes land in a zeroed field, so the text stays terminated: a 40-byte name in a
// 34-byte field keeps its first 33 bytes.
template <size_t N>
void CopyText(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// The identity of a device; the manager keeps the Id it assigns.
void Describe(const DeviceProfile& profile, TW_IDENTITY& identity) {
  identity.Version.MajorNum = profile.versionMajor;
  identity.Version.MinorNum = profile.versionMinor;
  identity.Version.Language = TWLG_USERLOCALE;
  identity.Version.Country = TWCY_USA;
  CopyText(identity.Version.Info, profile.versionInfo);
  identity.ProtocolMajor = TWON_PROTOCOLMAJOR;
  identity.ProtocolMinor = TWON_PROTOCOLMINOR;
  identity.SupportedGroups = DG_CONTROL | DG_IMAGE | DF_DS2;
  CopyText(identity.Manufacturer, profile.manufacturer);
  CopyText(identity.ProductFamily, profile.productFamily);
  CopyText(identity.ProductName, profile.productName);
}

}  // namespace

// Profiles are read again at each ask, so a profile placed meanwhile counts.
// A listing scans nothing, so it leaves the glass images undecoded.
std::vector<TW_IDENTITY> Driver::Devices(bool) {
  return korvel::source::IdentitiesOf(ReadProfiles(GlassImages::checked), &Describe);
}

korvel::source::Reply Driver::Open(TW_IDENTITY& source,
                                   const korvel::source::EntryPoints& entryPoints,
                                   std::unique_ptr<korvel::source::Device>& device) {
  const std::string name = korvel::source::ProductNameOf(source);
  for (DeviceProfile& profile : ReadProfiles(GlassImages::checked)) {
    // The name is compared first, so only a matching profile is decoded. If decoding fails the
    // search goes on, and a later profile of the same name can still open.
    if (profile.productName != name || !DecodeGlassImage(profile)) continue;
    // Both refusals come before the identity is filled, so the caller's record stays as it was.
    if (profile.throwOnDat == DAT_IDENTITY) throw std::runtime_error(profile.throwMessage);
    if (profile.failOpen) return Reply::Failure(TWCC_CHECKDEVICEONLINE);
    Describe(profile, source);
    // The profile is moved from here on, so the identity has to be filled before this line.
    device = std::make_unique<OpenDevice>(entryPoints, std::move(profile));
    return Reply::Success();
  }
  return Reply::Failure(TWCC_NODS);
}

std::unique_ptr<korvel::source::RequestNotes> Driver::NotesFor(uint32_t dg, uint16_t dat,
                                                               uint16_t msg) {
  return std::make_unique<JournalLine>(dg, dat, msg);
}

}  // namespace vscan
