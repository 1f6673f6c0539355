// The bytes behind an image: zero until written, and taken from the system
// only as they are written, so a large image costs what its rows fill in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kvimage {
class TPagePopulator;
}

class TPixelStore {
 public:
  TPixelStore();
  // Size zero bytes. Raises EKVImageError when the memory is refused.
  explicit TPixelStore(size_t size);
  // Takes a block from malloc (freed with free) whose bytes offset ..
  // offset + size are the store's: another owner's rows kept without a copy.
  static TPixelStore Adopt(uint8_t* block, size_t offset, size_t size);
  TPixelStore(const TPixelStore& other);
  TPixelStore& operator=(const TPixelStore& other);
  TPixelStore(TPixelStore&& other) noexcept;
  TPixelStore& operator=(TPixelStore&& other) noexcept;
  ~TPixelStore();

  // Keeps the first size bytes (no more than it holds) and gives the rest back.
  void Shrink(size_t size);

  // For a writer about to fill a large store from its start: its memory is
  // taken on a helper thread ahead of it, where another core is there to
  // run it. The thread is stopped and joined before the bytes are freed,
  // moved or reallocated. Small stores are left to fault as they are written.
  void CommitAhead();
  // Whether that thread takes the memory: a writer's own commit would then
  // contend with it for the same pages.
  bool CommittingAhead() const { return fAhead != nullptr; }

  uint8_t* data() { return fBytes.get() + fOffset; }
  const uint8_t* data() const { return fBytes.get() + fOffset; }
  size_t size() const { return fSize; }
  bool empty() const { return fSize == 0; }

 private:
  struct TFree {
    void operator()(uint8_t* bytes) const;
  };
  void StopCommitting();

  std::unique_ptr<uint8_t, TFree> fBytes;
  size_t fOffset = 0;
  size_t fSize = 0;
  std::unique_ptr<kvimage::TPagePopulator> fAhead;
};
