/*
 * Loads a data source library, finds its DS_Entry and passes requests to it. Load is the only way
 * to an instance, which owns one reference to the module and gives it back when destroyed.
 * ListSources goes through Call, either for a single identity or, when the library exports the
 * listing symbol, through a MSG_GETFIRST and MSG_GETNEXT walk.
 */
#include "source_library.h"

#include "dsm_log.h"
#include "identity.h"
#include "twain/protocol/device_listing.h"
#include "win/module.h"

namespace korvel::dsm {

namespace {

// A library that keeps answering TWRC_SUCCESS must not hold the manager forever.
constexpr size_t kMaxDevicesPerLibrary = 1000;

}  // namespace

std::shared_ptr<SourceLibrary> SourceLibrary::Load(const std::string& path) {
  HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr) {
    const bool broken = GetLastError() == ERROR_BAD_EXE_FORMAT;
    Log("cannot load source library " + path +
        (broken ? ": not a complete shared library of this machine" : ""));
    return nullptr;
  }
  FARPROC address = GetProcAddress(module, "DS_Entry");
  if (address == nullptr) {
    Log("source library " + path + " has no DS_Entry, skipped");
    FreeLibrary(module);
    return nullptr;
  }
  // What the library registers elsewhere (a libtiff tag extender, an exit
  // handler, a thread) may point into its code after it is released.
  HMODULE pinned = nullptr;
  // Done only once DS_Entry is found, so a rejected library can still be unloaded. A failed pin is
  // logged and the library is used all the same.
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN, path.c_str(), &pinned)) {
    Log("source library " + path + " cannot be kept loaded");
  }
  auto entry = reinterpret_cast<twain::DSENTRYPROC>(address);
  // Only the presence of the export counts; it is not called here.
  const bool listsDevices = GetProcAddress(module, twain::kDeviceListingExport) != nullptr;
  return std::shared_ptr<SourceLibrary>(new SourceLibrary(path, module, entry, listsDevices));
}

SourceLibrary::SourceLibrary(std::string path, HMODULE module, twain::DSENTRYPROC entry,
                             bool listsDevices)
    : fPath(std::move(path)), fModule(module), fEntry(entry), fListsDevices(listsDevices) {}

// Gives back the reference taken by LoadLibraryA. A pinned module stays mapped regardless.
SourceLibrary::~SourceLibrary() { FreeLibrary(fModule); }

twain::TW_UINT16 SourceLibrary::Call(twain::TW_IDENTITY* origin, twain::TW_UINT32 dg,
                                     twain::TW_UINT16 dat, twain::TW_UINT16 msg, void* data) const {
  try {
    return fEntry(origin, dg, dat, msg, data);
  } catch (...) {
    // Not handled here: the caller sees the source's exception, as with the platform's manager.
    Log("exception from " + fPath);
    throw;
  }
}

std::vector<twain::TW_IDENTITY> SourceLibrary::ListSources(
    const twain::TW_IDENTITY& application) const {
  if (fListsDevices) return ListDevices();
  // DS_Entry takes a pointer it may write through, so it gets a copy and the caller's identity
  // stays as it was.
  twain::TW_IDENTITY asking = application;
  twain::TW_IDENTITY source{};
  const twain::TW_UINT16 rc =
      Call(&asking, twain::DG_CONTROL, twain::DAT_IDENTITY, twain::MSG_GET, &source);
  if (rc != twain::TWRC_SUCCESS) {
    Log("source library " + fPath + " gives no identity, skipped");
    return {};
  }
  TerminateTexts(source);
  return {source};
}

std::vector<twain::TW_IDENTITY> SourceLibrary::ListDevices() const {
  std::vector<twain::TW_IDENTITY> devices;
  twain::TW_IDENTITY device{};
  twain::TW_UINT16 rc =
      Call(nullptr, twain::DG_CONTROL, twain::DAT_IDENTITY, twain::MSG_GETFIRST, &device);
  // Any code but TWRC_SUCCESS ends the walk, an error as well as the regular end, and the devices
  // gathered so far are kept.
  while (rc == twain::TWRC_SUCCESS) {
    // The check comes after the answer: with 1000 devices stored, the 1001st is fetched, dropped
    // and logged.
    if (devices.size() == kMaxDevicesPerLibrary) {
      Log("source library " + fPath + " announces too many sources, list cut");
      break;
    }
    TerminateTexts(device);
    devices.push_back(device);
    // Cleared so that fields the library leaves unset do not carry over from the previous device.
    device = {};
    rc = Call(nullptr, twain::DG_CONTROL, twain::DAT_IDENTITY, twain::MSG_GETNEXT, &device);
  }
  return devices;
}

}  // namespace korvel::dsm
