// The worker's reading of image data: whole lines into one half of the
// shared buffer while the source takes the rows of the other, so the device
// and the application work at once. One fill runs at a time, on a thread of
// its own; a cancel reaches it through sane_cancel, which SANE lets any
// thread call while another reads.
#pragma once

#include <sane/sane.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <thread>

namespace korvel::saneworker {

struct Device {
  SANE_Handle handle = nullptr;
  int32_t lineBytes = 0;               // as the last parameters said; 0 when unknown
  int32_t lineAt = 0;                  // bytes of the current line read
  std::optional<SANE_Status> pending;  // the status after the data last sent
};

struct Filled {
  SANE_Status status = SANE_STATUS_GOOD;
  size_t bytes = 0;
  size_t offset = 0;  // where in the buffer
};

// Whole lines into `room` bytes at `out` as they come; a fill that has whole
// lines returns after a short turn, so the rows of a slow device arrive as
// they come. The status that ends data already read is kept in the device
// for the next fill.
Filled Fill(Device& device, uint8_t* out, size_t room);

class ReadAhead {
 public:
  ReadAhead(uint8_t* buffer, size_t bytes) : fBuffer(buffer), fHalf(bytes / 2) {}
  ~ReadAhead() { Drop(); }
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The next data of `device`: the fill under way or done for it, else one
  // made now; the next fill then starts in the other half.
  Filled Next(Device& device, size_t max);
  // Waits for a fill of `device` and keeps it for Next (other calls on the
  // device come between reads).
  void Settle(const Device& device);
  // Ends a fill of `device` and forgets it: sane_cancel first when `cancel`.
  void Drop(const Device& device, bool cancel);
  // Ends any fill, with sane_cancel.
  void Drop();

 private:
  void Begin(Device& device, size_t half, size_t max);
  Filled Wait();

  uint8_t* fBuffer;
  size_t fHalf;
  size_t fNextHalf = 0;
  const Device* fFor = nullptr;
  std::thread fThread;
  std::optional<Filled> fReady;
  Filled fResult;
};

}  // namespace korvel::saneworker
