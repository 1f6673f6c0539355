/*
 * Packs fields into length-prefixed messages, sends them over a stream socket and takes them apart
 * again. Fields appends to a byte vector that Send puts behind a Header; Receive reads the header,
 * then as many payload bytes as it announces, and a FieldReader walks the payload in the order it
 * was written. Integers go in the machine's own byte order, so both ends must share it.
 */
#include "sources/sane/worker_wire.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace korvel::saneworker {
namespace {

// Stands where a text's length would, which keeps a null text distinct from an empty one.
constexpr uint32_t kNull = 0xFFFFFFFF;

// `length` counts the payload alone, not these 8 bytes.
struct Header {
  uint32_t length;
  uint16_t op;
  uint16_t reserved;
};

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    // MSG_NOSIGNAL turns a write to a dead peer into an error here, instead of a SIGPIPE for the
    // whole process.
    const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<size_t>(sent);
  }
  return true;
}

// Waits for data until `deadline`; with none, for ever. `meanwhile` runs
// between the polls of a wait.
Received ReadAll(int fd, uint8_t* data, size_t size,
                 std::optional<std::chrono::steady_clock::time_point> deadline,
                 const std::function<void()>& meanwhile) {
  using std::chrono::milliseconds;
  while (size > 0) {
    if (deadline || meanwhile) {
      milliseconds wait = meanwhile ? kMeanwhileEvery : milliseconds::max();
      if (deadline) {
        const auto left =
            std::chrono::duration_cast<milliseconds>(*deadline - std::chrono::steady_clock::now());
        // With 25 ms left and a `meanwhile`, the polls wait about 10, 10 and 5 ms. Once time is up
        // the wait is 0, so data already there is still read.
        wait = std::clamp(left, milliseconds(0), wait);
      }
      pollfd ready{fd, POLLIN, 0};
      const int polled = ::poll(&ready, 1, static_cast<int>(wait.count()));
      if (polled < 0 && errno == EINTR) continue;
      if (polled < 0) return Received::closed;
      if (polled == 0) {
        if (deadline && std::chrono::steady_clock::now() >= *deadline) return Received::late;
        if (meanwhile) meanwhile();
        continue;
      }
    }
    const ssize_t got = ::read(fd, data, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return Received::closed;
    data += got;
    size -= static_cast<size_t>(got);
  }
  return Received::message;
}

}  // namespace

void Fields::U32(uint32_t value) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
  fData.insert(fData.end(), bytes, bytes + sizeof value);
}

void Fields::Text(const char* text, size_t limit) {
  if (text == nullptr) {
    U32(kNull);
    return;
  }
  // With a limit of 3, "hello" goes out as the 4 bytes "hell".
  Bytes(text, strnlen(text, limit + 1));
}

void Fields::Bytes(const void* data, size_t size) {
  U32(static_cast<uint32_t>(size));
  const auto* bytes = static_cast<const uint8_t*>(data);
  fData.insert(fData.end(), bytes, bytes + size);
}

bool FieldReader::Take(void* out, size_t size) {
  // fAt never passes the size, so the subtraction cannot wrap.
  if (!fGood || fData.size() - fAt < size) {
    fGood = false;
    return false;
  }
  if (size > 0) std::memcpy(out, fData.data() + fAt, size);
  fAt += size;
  return true;
}

uint32_t FieldReader::U32() {
  uint32_t value = 0;
  return Take(&value, sizeof value) ? value : 0;
}

std::optional<std::string> FieldReader::Text() {
  const uint32_t size = U32();
  // A null text leaves Good() true; a broken field returns nothing too, but with Good() false.
  if (!fGood || size == kNull) return std::nullopt;
  if (size > fData.size() - fAt) {
    fGood = false;
    return std::nullopt;
  }
  std::string text(reinterpret_cast<const char*>(fData.data() + fAt), size);
  fAt += size;
  return text;
}

std::vector<uint8_t> FieldReader::Bytes(size_t max) {
  const uint32_t size = U32();
  // Checked before the vector is made, so a false length cannot cause a huge allocation.
  if (!fGood || size > max || size > fData.size() - fAt) {
    fGood = false;
    return {};
  }
  std::vector<uint8_t> bytes(size);
  Take(bytes.data(), size);
  return bytes;
}

// In one write, so the peer wakes once for the whole message.
bool Send(int fd, Op op, const Fields& fields) {
  const std::vector<uint8_t>& data = fields.Data();
  const Header header{static_cast<uint32_t>(data.size()), static_cast<uint16_t>(op), 0};
  const auto* head = reinterpret_cast<const uint8_t*>(&header);
  std::vector<uint8_t> message(head, head + sizeof header);
  message.insert(message.end(), data.begin(), data.end());
  return WriteAll(fd, message.data(), message.size());
}

Received Receive(int fd, Message& message, std::optional<std::chrono::milliseconds> bound,
                 const std::function<void()>& meanwhile) {
  std::optional<std::chrono::steady_clock::time_point> deadline;
  // One deadline covers header and payload together, so a peer sending byte by byte cannot stretch
  // the bound.
  if (bound) deadline = std::chrono::steady_clock::now() + *bound;
  Header header{};
  Received got =
      ReadAll(fd, reinterpret_cast<uint8_t*>(&header), sizeof header, deadline, meanwhile);
  if (got != Received::message) return got;
  // The payload stays unread, so nothing after it could be parsed and the connection counts as
  // closed.
  if (header.length > kMaxMessage) return Received::closed;
  message.op = static_cast<Op>(header.op);
  message.payload.resize(header.length);
  return ReadAll(fd, message.payload.data(), header.length, deadline, meanwhile);
}

}  // namespace korvel::saneworker
