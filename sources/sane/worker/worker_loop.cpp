/*
 * Serves the SANE source's requests one at a time, each answered under its own op before the next
 * is received. Run sends the hello with sane_init's status, then passes requests to Answer, which
 * finds the device by its number and calls libsane. Two kinds of work run on other threads: the
 * search for devices in Discovery, which a list request polls, and the read ahead in fAhead.
 * Answer ends or settles a device's fill before another call touches that device, and Leave stops
 * it before sane_exit.
 */
#include "sources/sane/worker/worker_loop.h"

#include <sane/sane.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "sources/sane/checked_text.h"
#include "sources/sane/option_descriptor.h"
#include "sources/sane/sane_log.h"
#include "sources/sane/worker/read_ahead.h"
#include "sources/sane/worker_wire.h"

namespace korvel::saneworker {
namespace {

constexpr size_t kMaxDevices = 1000;
constexpr uint32_t kMaxListWait = 1000;
constexpr uint32_t kMaxValueBytes = (1u << 16) + 1;

void PutText(Fields& out, const char* text) { out.Text(text, ksane::kMaxBackendText); }

void PutDevices(Fields& out, const SANE_Device** list) {
  // The count can reach 1001, one past the bound, and a null list gives 0.
  size_t count = 0;
  while (list != nullptr && list[count] != nullptr && count <= kMaxDevices) ++count;
  out.U32(static_cast<uint32_t>(count));
  for (size_t i = 0; i < count; ++i) {
    PutText(out, list[i]->name);
    PutText(out, list[i]->vendor);
    PutText(out, list[i]->model);
    PutText(out, list[i]->type);
  }
}

// A null pointer is sent as the flag 0 with nothing after it. The other constraint types add
// nothing, which the reader can tell since PutDescriptor sends the type just before.
void PutConstraint(Fields& out, const SANE_Option_Descriptor& d) {
  switch (ksane::RawValue(d.constraint_type)) {
    case SANE_CONSTRAINT_RANGE:
      out.U32(d.constraint.range != nullptr);
      if (d.constraint.range != nullptr) {
        out.I32(d.constraint.range->min);
        out.I32(d.constraint.range->max);
        out.I32(d.constraint.range->quant);
      }
      return;
    case SANE_CONSTRAINT_WORD_LIST: {
      const SANE_Word* list = d.constraint.word_list;
      out.U32(list != nullptr);
      if (list == nullptr) return;
      // SANE keeps the number of words in the first one. A count out of bounds is sent without its
      // words, so the source can still see it.
      out.I32(list[0]);
      if (list[0] < 0 || static_cast<size_t>(list[0]) > ksane::kMaxListItems) return;
      for (SANE_Word i = 1; i <= list[0]; ++i) out.I32(list[i]);
      return;
    }
    case SANE_CONSTRAINT_STRING_LIST: {
      const SANE_String_Const* list = d.constraint.string_list;
      out.U32(list != nullptr);
      if (list == nullptr) return;
      // One item past the bound tells the source the list has no end.
      size_t count = 0;
      while (list[count] != nullptr && count <= ksane::kMaxListItems) ++count;
      out.U32(static_cast<uint32_t>(count));
      for (size_t i = 0; i < count; ++i) PutText(out, list[i]);
      return;
    }
    default:
      return;
  }
}

void PutDescriptor(Fields& out, const SANE_Option_Descriptor* d) {
  out.U32(d != nullptr);
  if (d == nullptr) return;
  PutText(out, d->name);
  PutText(out, d->title);
  PutText(out, d->desc);
  out.I32(ksane::RawValue(d->type));
  out.I32(ksane::RawValue(d->unit));
  out.I32(d->size);
  out.I32(d->cap);
  out.I32(ksane::RawValue(d->constraint_type));
  PutConstraint(out, *d);
}

// sane_get_devices on a thread of its own, since a machine's backends can
// take seconds; the listing is copied out while libsane's list is valid.
class Discovery {
 public:
  // Joining would wait for the backends' search, and destroying a std::thread that is still
  // joinable would terminate the process.
  ~Discovery() {
    if (fThread.joinable()) fThread.detach();  // the process ends with it
  }

  bool Running() {
    std::lock_guard lock(fMutex);
    return fRunning;
  }

  // The listing once it is done within `wait`; a fresh one starts when none runs.
  std::optional<Fields> Take(std::chrono::milliseconds wait) {
    std::unique_lock lock(fMutex);
    // A search that outlasts one wait leaves its result for a later call: with a wait of 200 ms
    // and a search of 900 ms, the first call returns nothing and a later one takes the listing
    // without a new search.
    if (!fRunning && !fResult) Start();
    if (!fDone.wait_for(lock, wait, [&] { return !fRunning; })) return std::nullopt;
    std::optional<Fields> result = std::move(fResult);
    // A moved-from optional still holds a value, which would keep the next call from starting a
    // search.
    fResult.reset();
    return result;
  }

 private:
  void Start() {
    // The caller holds fMutex and fRunning is false, so the old thread has let go of the lock and
    // this join is short. Assigning over a joinable thread would terminate the process.
    if (fThread.joinable()) fThread.join();
    fRunning = true;
    fThread = std::thread([this] {
      const SANE_Device** list = nullptr;
      const SANE_Status status = sane_get_devices(&list, SANE_FALSE);
      Fields result;
      result.I32(status);
      PutDevices(result, status == SANE_STATUS_GOOD ? list : nullptr);
      std::lock_guard lock(fMutex);
      fResult = std::move(result);
      fRunning = false;
      fDone.notify_all();
    });
  }

  std::mutex fMutex;
  std::condition_variable fDone;
  bool fRunning = false;
  std::optional<Fields> fResult;
  std::thread fThread;
};

class Worker {
 public:
  Worker(int socket, uint8_t* buffer, size_t bufferBytes)
      : fSocket(socket), fAhead(buffer, bufferBytes) {}

  int Run() {
    SANE_Int version = 0;
    Fields hello;
    hello.U32(kHelloMagic);
    hello.U32(kProtocolVersion);
    hello.I32(sane_init(&version, nullptr));
    if (!Send(fSocket, Op::hello, hello)) return 1;
    for (;;) {
      Message message;
      if (Receive(fSocket, message, std::nullopt) != Received::message) return Leave();
      FieldReader in(std::move(message.payload));
      if (message.op == Op::exit) {
        const int code = Leave();
        Send(fSocket, Op::exit, Fields{});
        return code;
      }
      Fields out = Answer(message.op, in);
      if (!Send(fSocket, message.op, out)) return Leave();
    }
  }

 private:
  // sane_exit unless a listing is still inside libsane.
  int Leave() {
    // fAhead is destroyed after fDevices, so a fill must not outlive this call: its thread uses a
    // Device in that map.
    fAhead.Drop();
    if (fDiscovery.Running()) return 0;
    sane_exit();
    return 0;
  }

  Device* Find(uint32_t handle) {
    const auto found = fDevices.find(handle);
    return found == fDevices.end() ? nullptr : &found->second;
  }

  Fields Answer(Op op, FieldReader& in) {
    Fields out;
    if (op == Op::list) {
      List(in, out);
      return out;
    }
    if (op == Op::open) {
      Open(in, out);
      return out;
    }
    const uint32_t handle = in.U32();
    Device* device = Find(handle);
    if (!in.Good() || device == nullptr) {
      out.I32(SANE_STATUS_INVAL);
      return out;
    }
    // Other calls on a device come between its reads: a fill ends first.
    if (op == Op::cancel || op == Op::close || op == Op::start) {
      // A start lets the fill end by itself, since sane_cancel would end the scan whose next frame
      // sane_start asks for.
      fAhead.Drop(*device, op != Op::start);
    } else if (op != Op::read) {
      fAhead.Settle(*device);
    }
    switch (op) {
      case Op::close:
        sane_close(device->handle);
        fDevices.erase(handle);
        break;
      case Op::descriptor:
        Descriptors(*device, in, out);
        break;
      case Op::control:
        Control(*device, in, out);
        break;
      case Op::start:
        // Reset after the Drop above, whose fill may have left a status pending: an old
        // SANE_STATUS_EOF would end the new page at its first read.
        device->lineAt = 0;
        device->pending.reset();
        out.I32(sane_start(device->handle));
        break;
      case Op::parameters:
        Parameters(*device, out);
        break;
      case Op::read: {
        const Filled filled = fAhead.Next(*device, in.U32());
        out.I32(filled.status);
        out.U32(static_cast<uint32_t>(filled.bytes));
        out.U32(static_cast<uint32_t>(filled.offset));
        break;
      }
      case Op::cancel:
        // Drop has called sane_cancel only if a fill was running, so the call is made here as
        // well.
        sane_cancel(device->handle);
        device->pending.reset();
        break;
      default:
        out.I32(SANE_STATUS_UNSUPPORTED);
        break;
    }
    return out;
  }

  void List(FieldReader& in, Fields& out) {
    // One second at most, since no other request is served meanwhile.
    const uint32_t wait = std::min(in.U32(), kMaxListWait);
    std::optional<Fields> listing = fDiscovery.Take(std::chrono::milliseconds(wait));
    out.U32(listing.has_value());
    if (listing) out.Bytes(listing->Data().data(), listing->Data().size());
  }

  void Open(FieldReader& in, Fields& out) {
    const std::optional<std::string> name = in.Text();
    SANE_Handle handle = nullptr;
    const SANE_Status status =
        name && in.Good() ? sane_open(name->c_str(), &handle) : SANE_STATUS_INVAL;
    // The number 0 stands for no device; real ones start at 1.
    if (status != SANE_STATUS_GOOD || handle == nullptr) {
      out.I32(status);
      out.U32(0);
      return;
    }
    const uint32_t id = fNextHandle++;
    fDevices[id].handle = handle;
    out.I32(status);
    out.U32(id);
  }

  // From the first index on, until the most asked for, the first missing
  // one or the size of a reply; the source asks again from where it stopped.
  void Descriptors(const Device& device, FieldReader& in, Fields& out) {
    const SANE_Int first = in.I32();
    const uint32_t most = std::min(in.U32(), kDescriptorsPerReply);
    Fields descriptors;
    uint32_t count = 0;
    // The size is checked before a descriptor is added, so a reply can pass the bound by part of
    // one. The last test keeps first + count from overflowing.
    while (count < most && descriptors.Data().size() < kDescriptorReplyBytes &&
           first <= std::numeric_limits<SANE_Int>::max() - static_cast<SANE_Int>(count)) {
      const SANE_Option_Descriptor* d =
          sane_get_option_descriptor(device.handle, first + static_cast<SANE_Int>(count));
      PutDescriptor(descriptors, d);
      ++count;
      // The missing one is counted: with options 0 to 4 and first at 3, the reply holds 3, 4 and
      // the empty 5, so count is 3.
      if (d == nullptr) break;
    }
    out.U32(count);
    out.Append(descriptors);
  }

  void Control(Device& device, FieldReader& in, Fields& out) {
    const SANE_Int index = in.I32();
    const int32_t action = in.I32();
    const uint32_t size = std::min(in.U32(), kMaxValueBytes);
    const bool hasValue = in.U32() != 0;
    std::vector<uint8_t> given = in.Bytes(kMaxValueBytes);
    // Room for what the descriptor says the backend writes, whatever the source
    // asked; a value larger than any the source takes is not asked for.
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(device.handle, index);
    if (d != nullptr && d->size > SANE_Int{kMaxValueBytes}) {
      out.I32(SANE_STATUS_INVAL);
      out.I32(0);
      out.Bytes(nullptr, 0);
      return;
    }
    // If the source asks for 4 bytes and the descriptor says 32, room is 32: the backend may write
    // 32 and the source gets the first 4. Room is never below size, so the answer stays inside the
    // vector.
    const size_t room = std::max<size_t>(
        size, d != nullptr && d->size > 0 ? std::min<uint32_t>(d->size, kMaxValueBytes) : 0);
    std::vector<uint8_t> value(room + 1, 0);
    std::copy_n(given.begin(), std::min(given.size(), room), value.begin());
    SANE_Int info = 0;
    const SANE_Status status =
        in.Good() ? sane_control_option(device.handle, index, static_cast<SANE_Action>(action),
                                        hasValue ? value.data() : nullptr, &info)
                  : SANE_STATUS_INVAL;
    out.I32(status);
    out.I32(info);
    out.Bytes(value.data(), hasValue ? size : 0);
  }

  void Parameters(Device& device, Fields& out) {
    SANE_Parameters p{};
    const SANE_Status status = sane_get_parameters(device.handle, &p);
    // A negative count becomes 0, which Fill takes as unknown. Settle has ended this device's
    // fill, so no thread reads lineBytes meanwhile.
    if (status == SANE_STATUS_GOOD) device.lineBytes = std::max<SANE_Int>(p.bytes_per_line, 0);
    out.I32(status);
    out.I32(ksane::RawValue(p.format));
    out.I32(p.last_frame);
    out.I32(p.bytes_per_line);
    out.I32(p.pixels_per_line);
    out.I32(p.lines);
    out.I32(p.depth);
  }

  int fSocket;
  Discovery fDiscovery;
  ReadAhead fAhead;
  // ReadAhead keeps a pointer to a Device while others are opened, and inserting into a map does
  // not move its elements.
  std::map<uint32_t, Device> fDevices;
  uint32_t fNextHandle = 1;
};

}  // namespace

int Serve(int socket, uint8_t* buffer, size_t bufferBytes) {
  return Worker(socket, buffer, bufferBytes).Run();
}

}  // namespace korvel::saneworker
