// The bytes of the application's buffer a source may write a strip into: a
// pointer of Length bytes, or a handle of at most its size.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "sources/kit/entry_points.h"
#include "twain/protocol/twain_protocol.h"

namespace korvel::source {

class StripBuffer {
 public:
  StripBuffer(const EntryPoints& memory, const twain::TW_MEMORY& buffer)
      : fLock(memory, (buffer.Flags & twain::TWMF_HANDLE) != 0 ? buffer.TheMem : nullptr,
              buffer.Length) {
    if ((buffer.Flags & twain::TWMF_HANDLE) != 0) {
      if (fLock.Locked())
        fBytes = fLock.Bytes().first(std::min<size_t>(fLock.Bytes().size(), buffer.Length));
    } else if ((buffer.Flags & twain::TWMF_POINTER) != 0 && buffer.TheMem != nullptr) {
      fBytes = {static_cast<uint8_t*>(buffer.TheMem), buffer.Length};
    }
  }
  // Empty when the buffer cannot be written.
  std::span<uint8_t> Bytes() const { return fBytes; }

 private:
  const BlockLock fLock;
  std::span<uint8_t> fBytes;
};

}  // namespace korvel::source
