/*
 * Stands between a test and a loaded source library, passing requests to its DS_Entry and serving
 * the calls it makes in return. Those calls arrive at static functions without an object, which
 * find the manager through gInstance, set once construction has succeeded. The callback, the block
 * table and the undelivered notices are shared with them under fMutex. Identify comes before Open,
 * which relies on the identity it fills in.
 */
#include "standard_manager.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "win/module.h"

namespace korvel::test {

using namespace twain;

namespace {

StandardLikeManager* gInstance = nullptr;

}  // namespace

StandardLikeManager::StandardLikeManager(const std::string& libraryPath)
    : fModule(LoadLibraryA(libraryPath.c_str())), fSourceEntry(nullptr) {
  if (fModule != nullptr) {
    fSourceEntry = reinterpret_cast<DSENTRYPROC>(GetProcAddress(fModule, "DS_Entry"));
  }
  if (fSourceEntry == nullptr) {
    // The destructor does not run when a constructor throws, so the module is released here.
    if (fModule != nullptr) FreeLibrary(fModule);
    throw std::runtime_error("no data source in " + libraryPath);
  }
  gInstance = this;
}

StandardLikeManager::~StandardLikeManager() {
  gInstance = nullptr;
  FreeLibrary(fModule);
  // Blocks still in the table are freed after the library is gone, so code that runs during
  // unloading can still read them.
  for (const auto& [block, size] : fBlocks) std::free(block);
}

TW_UINT16 StandardLikeManager::Identify(TW_IDENTITY* app, TW_IDENTITY& source) {
  source = TW_IDENTITY{};
  const TW_UINT16 rc = fSourceEntry(app, DG_CONTROL, DAT_IDENTITY, MSG_GET, &source);
  if (rc == TWRC_SUCCESS) source.Id = 2;
  return rc;
}

TW_UINT16 StandardLikeManager::Open(TW_IDENTITY& app, TW_IDENTITY& source,
                                    TW_UINT32 entryPointSize) {
  if (app.Id == 0) app.Id = 1;
  TW_ENTRYPOINT points = EntryPoint();
  points.Size = entryPointSize;
  if ((source.SupportedGroups & DF_DS2) != 0 && entryPointSize != 0) {
    const TW_UINT16 rc = fSourceEntry(&app, DG_CONTROL, DAT_ENTRYPOINT, MSG_SET, &points);
    // A source that refuses the entry points is not opened, and the caller gets its return code.
    if (rc != TWRC_SUCCESS) return rc;
  }
  const TW_UINT16 rc = fSourceEntry(&app, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source);
  if (rc == TWRC_SUCCESS) {
    // Entry compares notices with these copies, so one sent before the first opening has returned
    // counts as undelivered.
    fApp = app;
    fSource = source;
  }
  return rc;
}

TW_UINT16 StandardLikeManager::Ds(TW_IDENTITY& app, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                                  void* data) {
  return fSourceEntry(&app, dg, dat, msg, data);
}

void StandardLikeManager::RegisterCallback(DSMENTRYPROC proc, TW_UINT32 refCon) {
  std::lock_guard lock(fMutex);
  fCallback = proc;
  fRefCon = refCon;
}

TW_ENTRYPOINT StandardLikeManager::EntryPoint() const {
  return TW_ENTRYPOINT{sizeof(TW_ENTRYPOINT), &Entry, &Allocate, &Free, &Lock, &Unlock};
}

bool StandardLikeManager::Owns(TW_HANDLE handle) const {
  std::lock_guard lock(fMutex);
  return fBlocks.contains(handle);
}

size_t StandardLikeManager::BlockSize(TW_HANDLE handle) const {
  std::lock_guard lock(fMutex);
  const auto found = fBlocks.find(handle);
  return found == fBlocks.end() ? 0 : found->second;
}

size_t StandardLikeManager::LiveBlocks() const {
  std::lock_guard lock(fMutex);
  return fBlocks.size();
}

std::vector<TW_UINT16> StandardLikeManager::Undelivered() const {
  std::lock_guard lock(fMutex);
  return fUndelivered;
}

TW_UINT16 StandardLikeManager::Entry(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg,
                                     TW_UINT16 dat, TW_UINT16 msg, void*) {
  StandardLikeManager& self = *gInstance;
  DSMENTRYPROC callback = nullptr;
  TW_UINT32 refCon = 0;
  {
    std::lock_guard lock(self.fMutex);
    // A notice travels the other way from a request: its origin is the source, Id 2, and its
    // destination the application.
    const bool known = origin != nullptr && dest != nullptr && origin->Id == self.fSource.Id &&
                       dest->Id == self.fApp.Id;
    if (!known || dg != DG_CONTROL || dat != DAT_NULL || self.fCallback == nullptr) {
      self.fUndelivered.push_back(msg);
      return TWRC_FAILURE;
    }
    callback = self.fCallback;
    refCon = self.fRefCon;
  }
  // Called with the lock released, because the callback may use the manager again and std::mutex
  // is not recursive.
  return callback(origin, dest, DG_CONTROL, DAT_NULL, msg,
                  reinterpret_cast<void*>(static_cast<uintptr_t>(refCon)));
}

TW_HANDLE StandardLikeManager::Allocate(TW_UINT32 size) {
  // malloc(0) may return null, which would look like a failure, so one byte is taken while the
  // table records 0.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) return nullptr;
  // Whatever malloc happens to give, a block never comes zeroed.
  std::memset(block, 0xA5, size);
  std::lock_guard lock(gInstance->fMutex);
  gInstance->fBlocks.emplace(block, size);
  return block;
}

void StandardLikeManager::Free(TW_HANDLE handle) {
  {
    std::lock_guard lock(gInstance->fMutex);
    // A null, foreign or already freed handle is not in the table and is ignored.
    if (gInstance->fBlocks.erase(handle) == 0) return;
  }
  std::free(handle);
}

// The handle is the block's address, so there is nothing to pin. A foreign handle comes back
// unchanged too, which is why the fixture asks Owns first.
TW_MEMREF StandardLikeManager::Lock(TW_HANDLE handle) { return handle; }

void StandardLikeManager::Unlock(TW_HANDLE) {}

}  // namespace korvel::test
