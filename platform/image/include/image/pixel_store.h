// The bytes behind an image: zero until written, and taken from the system
// only as they are written, so a large image costs what its rows fill in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class TPixelStore {
 public:
  TPixelStore() = default;
  // Size zero bytes. Raises EKVImageError when the memory is refused.
  explicit TPixelStore(size_t size);
  TPixelStore(const TPixelStore& other);
  TPixelStore& operator=(const TPixelStore& other);
  TPixelStore(TPixelStore&& other) noexcept = default;
  TPixelStore& operator=(TPixelStore&& other) noexcept = default;

  // Keeps the first size bytes (no more than it holds) and gives the rest back.
  void Shrink(size_t size);

  uint8_t* data() { return fBytes.get(); }
  const uint8_t* data() const { return fBytes.get(); }
  size_t size() const { return fSize; }
  bool empty() const { return fSize == 0; }

 private:
  struct TFree {
    void operator()(uint8_t* bytes) const;
  };
  std::unique_ptr<uint8_t, TFree> fBytes;
  size_t fSize = 0;
};
