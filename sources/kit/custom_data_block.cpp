/*
 * Copies a string of raw bytes into a new block for the application and back out of a block it
 * names, with InfoLength carrying the length.
 */
#include "sources/kit/custom_data_block.h"

#include <cstring>

namespace korvel::source {

void HandOut(const EntryPoints& memory, const std::string& saved, twain::TW_CUSTOMDSDATA& data) {
  HandedBlock block(memory, saved.size());
  {
    const BlockLock lock(memory, block.Handle(), saved.size());
    std::memcpy(lock.Bytes().data(), saved.data(), saved.size());
  }
  data.InfoLength = static_cast<twain::TW_UINT32>(saved.size());
  data.hData = block.Release();
}

std::optional<std::string> Received(const EntryPoints& memory, const twain::TW_CUSTOMDSDATA& data) {
  const BlockLock lock(memory, data.hData, data.InfoLength);
  // A block may be larger than InfoLength; the surplus is ignored, and zero bytes within the
  // length are kept.
  if (!lock.Locked() || lock.Bytes().size() < data.InfoLength) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(lock.Bytes().data()), data.InfoLength);
}

}  // namespace korvel::source
