// The manager's entry points as a TWAIN 2 manager gives them to a source
// (DAT_ENTRYPOINT/MSG_SET before MSG_OPENDS): the memory functions for every
// block the source hands over or reads, and the DSM_Entry for its notices.
// Without them the source uses the platform's global memory and tells the
// application by window messages, as under a TWAIN 1 manager.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "twain/protocol/twain2_protocol.h"

namespace korvel::source {

class EntryPoints {
 public:
  EntryPoints() = default;  // none given: the platform's global memory
  // Nothing when the record is too short or lacks a function.
  static std::optional<EntryPoints> FromRecord(const twain::TW_ENTRYPOINT& record);

  bool Given() const { return fGiven; }

  // A zero-filled block; null when none is given.
  twain::TW_HANDLE Allocate(size_t bytes) const;
  void Free(twain::TW_HANDLE handle) const;
  uint8_t* Lock(twain::TW_HANDLE handle) const;
  void Unlock(twain::TW_HANDLE handle) const;
  // The block's size when it can be known (a block of the platform's global
  // memory); nothing for memory functions that tell no size.
  std::optional<size_t> Size(twain::TW_HANDLE handle) const;

  // DG_CONTROL/DAT_NULL/message from the source to the application through
  // the manager. TWRC_FAILURE when no entry points were given.
  twain::TW_UINT16 Notify(const twain::TW_IDENTITY& source, const twain::TW_IDENTITY& application,
                          twain::TW_UINT16 message) const;

 private:
  bool fGiven = false;
  twain::TW_ENTRYPOINT fRecord{};
};

// A block handed to the application: one owner until it is released.
class HandedBlock {
 public:
  // Throws std::bad_alloc when no block is given.
  HandedBlock(const EntryPoints& memory, size_t bytes);
  ~HandedBlock();
  HandedBlock(const HandedBlock&) = delete;
  HandedBlock& operator=(const HandedBlock&) = delete;

  twain::TW_HANDLE Handle() const { return fHandle; }
  twain::TW_HANDLE Release();

 private:
  const EntryPoints& fMemory;
  twain::TW_HANDLE fHandle;
};

// Locks a block for the scope. Its bytes are the block's known size, or,
// when the memory functions tell none, the size the record that names the
// block claims; an unknown handle gives no bytes.
class BlockLock {
 public:
  BlockLock(const EntryPoints& memory, twain::TW_HANDLE handle, size_t claimedSize);
  ~BlockLock();
  BlockLock(const BlockLock&) = delete;
  BlockLock& operator=(const BlockLock&) = delete;

  bool Locked() const { return fData != nullptr; }
  std::span<uint8_t> Bytes() const { return {fData, fSize}; }

 private:
  const EntryPoints& fMemory;
  twain::TW_HANDLE fHandle;
  uint8_t* fData;
  size_t fSize = 0;
};

}  // namespace korvel::source
