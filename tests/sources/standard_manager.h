// A manager for the tests that behaves as the standard Linux one does with
// one source library: it asks DAT_IDENTITY/MSG_GET with the application's
// identity, gives its entry points (DAT_ENTRYPOINT/MSG_SET) before
// MSG_OPENDS, keeps the application's callback and delivers the source's
// DAT_NULL notices through it. Its memory functions hand out plain heap
// blocks, as that manager's do, and count them. One instance at a time.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "twain/protocol/twain2_protocol.h"
#include "win/types.h"

namespace korvel::test {

class StandardLikeManager {
 public:
  // Loads the library; throws std::runtime_error when it has no DS_Entry.
  explicit StandardLikeManager(const std::string& libraryPath);
  ~StandardLikeManager();
  StandardLikeManager(const StandardLikeManager&) = delete;
  StandardLikeManager& operator=(const StandardLikeManager&) = delete;

  // The library's one source; its Id is assigned here.
  twain::TW_UINT16 Identify(twain::TW_IDENTITY* app, twain::TW_IDENTITY& source);
  // DAT_ENTRYPOINT/MSG_SET with `entryPointSize` as the record's Size, then
  // MSG_OPENDS; size 0 opens as an older manager, without entry points.
  twain::TW_UINT16 Open(twain::TW_IDENTITY& app, twain::TW_IDENTITY& source,
                        twain::TW_UINT32 entryPointSize = sizeof(twain::TW_ENTRYPOINT));
  // Any triplet to the source, as the manager passes it on.
  twain::TW_UINT16 Ds(twain::TW_IDENTITY& app, twain::TW_UINT32 dg, twain::TW_UINT16 dat,
                      twain::TW_UINT16 msg, void* data);
  void RegisterCallback(twain::DSMENTRYPROC proc, twain::TW_UINT32 refCon);

  twain::TW_ENTRYPOINT EntryPoint() const;
  bool Owns(twain::TW_HANDLE handle) const;
  // The size a block was allocated with; 0 for a handle of no block.
  size_t BlockSize(twain::TW_HANDLE handle) const;
  size_t LiveBlocks() const;
  // Notices the source sent that reached no callback, and those refused.
  std::vector<twain::TW_UINT16> Undelivered() const;

 private:
  static twain::TW_UINT16 Entry(twain::TW_IDENTITY* origin, twain::TW_IDENTITY* dest,
                                twain::TW_UINT32 dg, twain::TW_UINT16 dat, twain::TW_UINT16 msg,
                                void* data);
  static twain::TW_HANDLE Allocate(twain::TW_UINT32 size);
  static void Free(twain::TW_HANDLE handle);
  static twain::TW_MEMREF Lock(twain::TW_HANDLE handle);
  static void Unlock(twain::TW_HANDLE handle);

  HMODULE fModule;
  twain::DSENTRYPROC fSourceEntry;
  twain::TW_IDENTITY fApp{};
  twain::TW_IDENTITY fSource{};
  twain::DSMENTRYPROC fCallback = nullptr;
  twain::TW_UINT32 fRefCon = 0;
  mutable std::mutex fMutex;
  std::map<void*, size_t> fBlocks;
  std::vector<twain::TW_UINT16> fUndelivered;
};

}  // namespace korvel::test
