// A data source library for the manager's tests. It announces three devices
// and one without a name, opens and closes them per application, keeps a
// condition code per application, answers DG_IMAGE/DAT_IMAGEINFO/MSG_GET with
// who asked, and throws on DG_IMAGE/DAT_IMAGELAYOUT/MSG_RESET.
#include <cstring>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>

#include "twain/protocol/device_listing.h"
#include "twain/protocol/twain_protocol.h"

using namespace twain;

// Acts as a source library with a fixed table of devices, keeping its state in globals that all
// calls share. DS_Entry sorts out the requests in a set order: listing for calls without an
// origin, then status, then opening, and after that only what needs a device opened by the calling
// application. Failures pass through Fail, which stores the condition that the next status request
// of the same caller reads and clears.
KORVEL_DECLARE_DEVICE_LISTING;

#ifndef TEST_SOURCE_VERSION
#define TEST_SOURCE_VERSION "test source 1.2"
#endif

namespace {

const char* const kNames[] = {TEST_SOURCE_PREFIX " Flatbed", TEST_SOURCE_PREFIX " Feeder", "",
                              TEST_SOURCE_PREFIX " Refuses"};
// Index of " Refuses" in kNames; it has to move along when the table changes.
constexpr size_t kRefusingDevice = 3;

size_t gNextListed = 0;
std::map<TW_UINT32, size_t> gOpenDevice;    // by application Id
std::map<TW_UINT32, TW_UINT16> gCondition;  // by application Id, 0 for the listing

TW_IDENTITY Device(size_t index) {
  TW_IDENTITY device{};
  device.Id = 777;  // the manager assigns its own
  device.Version.MajorNum = 1;
  device.Version.MinorNum = 2;
  std::strcpy(device.Version.Info, TEST_SOURCE_VERSION);
  device.ProtocolMajor = TWON_PROTOCOLMAJOR;
  device.ProtocolMinor = TWON_PROTOCOLMINOR;
  device.SupportedGroups = DG_CONTROL | DG_IMAGE;
  std::strcpy(device.Manufacturer, "Korvel Tests");
  std::strcpy(device.ProductFamily, "Test Source " TEST_SOURCE_PREFIX);
  std::strcpy(device.ProductName, kNames[index]);
  return device;
}

TW_UINT32 Caller(const TW_IDENTITY* origin) { return origin == nullptr ? 0 : origin->Id; }

TW_UINT16 Fail(const TW_IDENTITY* origin, TW_UINT16 condition) {
  gCondition[Caller(origin)] = condition;
  return TWRC_FAILURE;
}

TW_UINT16 List(TW_UINT16 msg, TW_IDENTITY* record) {
  if (msg == MSG_GETFIRST) gNextListed = 0;
  // At the end neither the record nor the counter is touched, so further MSG_GETNEXT calls get the
  // same answer.
  if (gNextListed >= std::size(kNames)) return TWRC_ENDOFLIST;
  *record = Device(gNextListed++);
  return TWRC_SUCCESS;
}

TW_UINT16 Open(const TW_IDENTITY* origin, const TW_IDENTITY* record) {
  for (size_t i = 0; i < std::size(kNames); ++i) {
    // The nameless entry is passed over, so an empty ProductName ends in TWCC_NODS and does not
    // open index 2.
    if (*kNames[i] == '\0' || std::strcmp(record->ProductName, kNames[i]) != 0) continue;
    if (i == kRefusingDevice) return Fail(origin, TWCC_CHECKDEVICEONLINE);
    // The map holds one device per application Id. A second open fails even for another device,
    // and emplace leaves the first one in place.
    if (!gOpenDevice.emplace(Caller(origin), i).second) return Fail(origin, TWCC_MAXCONNECTIONS);
    return TWRC_SUCCESS;
  }
  return Fail(origin, TWCC_NODS);
}

TW_UINT16 Status(const TW_IDENTITY* origin, TW_STATUS* status) {
  // A reference, so that the reset below reaches the map: a second request in a row reads
  // TWCC_SUCCESS. A caller not seen before gets a new entry of 0.
  TW_UINT16& condition = gCondition[Caller(origin)];
  status->ConditionCode = condition;
  condition = TWCC_SUCCESS;
  return TWRC_SUCCESS;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) TW_UINT16 DS_Entry(TW_IDENTITY* pOrigin,
                                                                     TW_UINT32 DG, TW_UINT16 DAT,
                                                                     TW_UINT16 MSG, void* pData) {
  if (DG == DG_CONTROL && DAT == DAT_IDENTITY && pOrigin == nullptr) {
    return List(MSG, static_cast<TW_IDENTITY*>(pData));
  }
  if (DG == DG_CONTROL && DAT == DAT_STATUS) return Status(pOrigin, static_cast<TW_STATUS*>(pData));
  if (DG == DG_CONTROL && DAT == DAT_IDENTITY && MSG == MSG_OPENDS) {
    return Open(pOrigin, static_cast<TW_IDENTITY*>(pData));
  }
  // Must stay below listing, status and opening, which have to work without an open device.
  auto open = gOpenDevice.find(Caller(pOrigin));
  if (open == gOpenDevice.end()) return Fail(pOrigin, TWCC_SEQERROR);
  if (DG == DG_CONTROL && DAT == DAT_IDENTITY && MSG == MSG_CLOSEDS) {
    gOpenDevice.erase(open);
    return TWRC_SUCCESS;
  }
  if (DG == DG_IMAGE && DAT == DAT_IMAGEINFO && MSG == MSG_GET) {
    auto* info = static_cast<TW_IMAGEINFO*>(pData);
    // Returns the caller's Id and its device's index, 1 for the feeder, so a test can see which
    // application and device the request reached.
    info->ImageWidth = static_cast<TW_INT32>(pOrigin->Id);
    info->PixelType = static_cast<TW_INT16>(open->second);
    return TWRC_SUCCESS;
  }
  if (DG == DG_IMAGE && DAT == DAT_IMAGELAYOUT && MSG == MSG_RESET) {
    throw std::runtime_error("test source fault");
  }
  return Fail(pOrigin, TWCC_BADPROTOCOL);
}
