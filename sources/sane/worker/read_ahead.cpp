/*
 * Reads image data into the two halves of a buffer in turn, one ahead of the caller. Next hands
 * out a half and starts a thread that fills the other, so the rows it returned must be taken
 * before Next is called again. The thread owns fResult and the device's lineAt and pending until
 * it is joined, which Wait and Settle do.
 */
#include "sources/sane/worker/read_ahead.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "sources/sane/sane_log.h"

namespace korvel::saneworker {
namespace {

constexpr SANE_Int kMaxReadChunk = 1 << 20;
constexpr auto kReadTurn = std::chrono::milliseconds(50);

}  // namespace

Filled Fill(Device& device, uint8_t* out, size_t room) {
  if (device.pending) {
    const SANE_Status status = *device.pending;
    device.pending.reset();
    return Filled{status, 0, 0};
  }
  const auto began = std::chrono::steady_clock::now();
  size_t got = 0;
  SANE_Status status = SANE_STATUS_GOOD;
  while (got < room) {
    // Asking no further than the line's end brings lineAt back to 0 there: with 300-byte lines and
    // lineAt at 100, the next read asks for 200 at most.
    const size_t lineLeft =
        device.lineBytes > 0 ? size_t(device.lineBytes - device.lineAt) : room - got;
    const SANE_Int wanted =
        static_cast<SANE_Int>(std::min({lineLeft, room - got, size_t(kMaxReadChunk)}));
    SANE_Int length = 0;
    status = sane_read(device.handle, out + got, wanted, &length);
    if (status != SANE_STATUS_GOOD) break;
    if (length < 0 || length > wanted) {
      ksane::Log("the device claims " + std::to_string(length) + " bytes read into a buffer of " +
                 std::to_string(wanted));
      return Filled{SANE_STATUS_IO_ERROR, 0, 0};
    }
    got += static_cast<size_t>(length);
    if (device.lineBytes > 0) device.lineAt = (device.lineAt + length) % device.lineBytes;
    const bool wholeLines = device.lineAt == 0;
    // A read of nothing ends the fill, or the loop could spin.
    if (length == 0 ||
        (wholeLines && got > 0 && std::chrono::steady_clock::now() - began >= kReadTurn)) {
      break;
    }
  }
  // If 600 bytes come and then SANE_STATUS_EOF, this fill returns 600 with GOOD and the next
  // returns EOF with 0.
  if (status != SANE_STATUS_GOOD && got > 0) {
    device.pending = status;
    status = SANE_STATUS_GOOD;
  }
  return Filled{status, got, 0};
}

void ReadAhead::Begin(Device& device, size_t half, size_t max) {
  fFor = &device;
  fThread = std::thread([this, &device, half, max] {
    fResult = Fill(device, fBuffer + half * fHalf, std::min(max, fHalf));
    fResult.offset = half * fHalf;
  });
}

Filled ReadAhead::Wait() {
  if (fThread.joinable()) {
    fThread.join();
    fReady = fResult;
  }
  fFor = nullptr;
  const Filled filled = fReady.value_or(Filled{});
  fReady.reset();
  return filled;
}

Filled ReadAhead::Next(Device& device, size_t max) {
  Filled filled;
  if (fFor == &device) {
    filled = Wait();
  } else {
    Drop();
    filled = Fill(device, fBuffer + fNextHalf * fHalf, std::min(max, fHalf));
    filled.offset = fNextHalf * fHalf;
  }
  // Read on while the source takes these rows, unless the data ended.
  fNextHalf = filled.offset == 0 ? 1 : 0;
  // A pending status needs no thread: the next call gets it from Fill at once.
  if (filled.status == SANE_STATUS_GOOD && filled.bytes > 0 && !device.pending) {
    Begin(device, fNextHalf, max);
  }
  return filled;
}

void ReadAhead::Settle(const Device& device) {
  if (fFor != &device || !fThread.joinable()) return;
  fThread.join();
  fReady = fResult;
}

void ReadAhead::Drop(const Device& device, bool cancel) {
  if (fFor != &device) return;
  // Without the cancel, Wait lasts until the fill ends by itself.
  if (cancel && fThread.joinable()) sane_cancel(device.handle);
  Wait();
}

void ReadAhead::Drop() {
  if (fFor != nullptr) Drop(*fFor, true);
}

}  // namespace korvel::saneworker
