// What the SANE source and its worker program say to each other over their
// socket: messages of an operation and fields, each side reading the other's
// fields with bounds, since either may be broken. Image rows go through the
// shared buffer instead; a read reply only says how much of it is filled.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvel::saneworker {

// Raised whenever the meaning of a message changes; the worker says it first.
inline constexpr uint32_t kProtocolVersion = 3;
inline constexpr uint32_t kHelloMagic = 0x4B535731;  // "KSW1"
// The socket and the shared buffer, where the worker finds them.
inline constexpr int kSocketFd = 3;
inline constexpr int kBufferFd = 4;

enum class Op : uint16_t {
  hello = 1,   // worker -> source, once: magic, version, sane_init's status
  list,        // wait ms -> done, [status, count, devices]
  open,        // name -> status, handle
  close,       // handle
  descriptor,  // handle, first index, most -> count, count x (present, [descriptor])
  control,     // handle, index, action, size, has value, [value] -> status, info, value
  start,       // handle -> status
  parameters,  // handle -> status, format, last frame, bytes per line, pixels, lines, depth
  read,        // handle, max -> status, length, offset in the shared buffer
  cancel,      // handle
  exit,        // -> (sane_exit done)
};

class Fields {
 public:
  void U32(uint32_t value);
  void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
  // Null stays null; a text longer than `limit` is sent cut at limit + 1
  // bytes, so the reader still sees that it had no end within the bound.
  void Text(const char* text, size_t limit);
  void Text(const std::string& text) { Text(text.c_str(), text.size()); }
  void Bytes(const void* data, size_t size);
  void Append(const Fields& more) {
    fData.insert(fData.end(), more.fData.begin(), more.fData.end());
  }

  const std::vector<uint8_t>& Data() const { return fData; }

 private:
  std::vector<uint8_t> fData;
};

// Reads fields in order; any read past the end fails and stays failed.
class FieldReader {
 public:
  explicit FieldReader(std::vector<uint8_t> data) : fData(std::move(data)) {}

  uint32_t U32();
  int32_t I32() { return static_cast<int32_t>(U32()); }
  std::optional<std::string> Text();
  std::vector<uint8_t> Bytes(size_t max);
  bool Good() const { return fGood; }

 private:
  bool Take(void* out, size_t size);

  std::vector<uint8_t> fData;
  size_t fAt = 0;
  bool fGood = true;
};

struct Message {
  Op op{};
  std::vector<uint8_t> payload;
};

// The largest message either side takes: option values are at most 64 KiB,
// device lists of a thousand devices of four bounded texts.
inline constexpr size_t kMaxMessage = 32u << 20;
// The descriptors one reply carries at most, and the size past which it
// carries no more.
inline constexpr uint32_t kDescriptorsPerReply = 64;
inline constexpr size_t kDescriptorReplyBytes = 256u << 10;

// False when the peer is gone.
bool Send(int fd, Op op, const Fields& fields);
// How often a wait for the peer calls its `meanwhile`.
inline constexpr std::chrono::milliseconds kMeanwhileEvery{10};
// The next message; nothing when the peer is gone, sends garbage, or
// (with a bound) says nothing before it. `meanwhile`, when given, is called
// every kMeanwhileEvery while the peer has said nothing yet.
enum class Received { message, closed, late };
Received Receive(int fd, Message& message, std::optional<std::chrono::milliseconds> bound,
                 const std::function<void()>& meanwhile = {});

}  // namespace korvel::saneworker
