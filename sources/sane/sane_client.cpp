/*
 * Carries SANE calls to a separate worker process and presents them as ordinary functions. One
 * Client, shared by the process, starts the worker on demand, serialises requests under a mutex
 * and ends the worker after its last user has gone. Handles carry the generation of the worker
 * that issued them, so those of a stopped worker fail instead of reaching its successor.
 * Descriptors and some option values are kept locally to save round trips, and image data is
 * copied from a shared buffer. When the worker is lost these copies are dropped, with the reason
 * kept for later questions.
 */
#include "sources/sane/sane_client.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

#include "sources/kit/transfer_watch.h"
#include "sources/sane/option_descriptor.h"
#include "sources/sane/sane_log.h"
#include "sources/sane/worker_process.h"

namespace korvel::saneworker {
namespace {

using std::chrono::milliseconds;

// How long one ask for the listing waits in the worker, so other calls come between.
constexpr uint32_t kListTurnMs = 20;
constexpr size_t kMaxDevices = 1000;
constexpr size_t kMaxValueBytes = (1u << 16) + 1;

// A handle names the worker that gave it and the worker's own number for it.
struct HandleName {
  // Counts from 1 in Client, so a handle is not null even when the worker's id is 0; fBufferHandle
  // relies on that, using null for no page.
  uint32_t generation;
  uint32_t id;
};

// Packs both numbers into the pointer value, which is never dereferenced: generation 2 with id 5
// gives 0x200000005.
SANE_Handle ToHandle(HandleName name) {
  static_assert(sizeof(uintptr_t) >= sizeof(uint64_t));
  return reinterpret_cast<SANE_Handle>((uintptr_t{name.generation} << 32) | name.id);
}

HandleName FromHandle(SANE_Handle handle) {
  const auto value = reinterpret_cast<uintptr_t>(handle);
  return HandleName{static_cast<uint32_t>(value >> 32), static_cast<uint32_t>(value)};
}

// A descriptor rebuilt from the worker's copy, owning its texts and lists.
struct OwnedDescriptor {
  // Its pointers lead into the other members, so the object must stay at one address once filled.
  // That is why it is created on the heap and passed on by unique_ptr.
  SANE_Option_Descriptor d{};
  std::optional<std::string> name, title, desc;
  SANE_Range range{};
  std::vector<SANE_Word> words;
  std::vector<std::string> strings;
  std::vector<SANE_String_Const> stringList;
};

// Keeps an absent text distinct from an empty one. The pointer is good only while the optional
// lives unchanged.
const char* TextOrNull(const std::optional<std::string>& text) {
  return text ? text->c_str() : nullptr;
}

// Rebuilt as the worker read it; the source's own checks come after.
std::unique_ptr<OwnedDescriptor> ReadDescriptor(FieldReader& in) {
  if (in.U32() == 0) return nullptr;
  auto owned = std::make_unique<OwnedDescriptor>();
  owned->name = in.Text();
  owned->title = in.Text();
  owned->desc = in.Text();
  SANE_Option_Descriptor& d = owned->d;
  d.name = TextOrNull(owned->name);
  d.title = TextOrNull(owned->title);
  d.desc = TextOrNull(owned->desc);
  const int32_t type = in.I32(), unit = in.I32();
  // The number may match no enumerator, so its bits are copied as they came and left for the later
  // checks to judge.
  std::memcpy(&d.type, &type, sizeof type);
  std::memcpy(&d.unit, &unit, sizeof unit);
  d.size = in.I32();
  d.cap = in.I32();
  const int32_t constraint = in.I32();
  std::memcpy(&d.constraint_type, &constraint, sizeof constraint);
  d.constraint.range = nullptr;
  const bool listed = constraint == SANE_CONSTRAINT_RANGE ||
                      constraint == SANE_CONSTRAINT_WORD_LIST ||
                      constraint == SANE_CONSTRAINT_STRING_LIST;
  // The presence word is read only for these three constraint kinds. The order of the test
  // matters: reading it for another kind would consume the field that follows.
  if (listed && in.U32() != 0) {
    if (constraint == SANE_CONSTRAINT_RANGE) {
      // Braces guarantee evaluation from left to right, so minimum, maximum and step are read in
      // that order.
      owned->range = SANE_Range{in.I32(), in.I32(), in.I32()};
      d.constraint.range = &owned->range;
    } else if (constraint == SANE_CONSTRAINT_WORD_LIST) {
      const int32_t count = in.I32();
      // A SANE word list begins with its own length. When that length is negative or too large it
      // is stored alone, without items behind it, so it has to be checked before the list is
      // walked.
      owned->words.push_back(count);
      if (count >= 0 && static_cast<size_t>(count) <= ksane::kMaxListItems) {
        for (int32_t i = 0; i < count && in.Good(); ++i) owned->words.push_back(in.I32());
      }
      d.constraint.word_list = owned->words.data();
    } else {
      // Allows one item more than the limit, so a list that is too long still shows as such after
      // the cut.
      const uint32_t count = std::min<uint32_t>(in.U32(), ksane::kMaxListItems + 1);
      for (uint32_t i = 0; i < count && in.Good(); ++i) {
        owned->strings.push_back(in.Text().value_or(""));
      }
      // The pointers are collected only after the last string is in place, because a growing
      // vector moves its strings and would leave earlier c_str() results dangling.
      for (const std::string& item : owned->strings) owned->stringList.push_back(item.c_str());
      owned->stringList.push_back(nullptr);
      d.constraint.string_list = owned->stringList.data();
    }
  }
  // A reply that ran short yields null, the same as an absent descriptor.
  return in.Good() ? std::move(owned) : nullptr;
}

// The public methods take fMutex themselves; the private ones expect it to be held already and
// must not lock it again.
class Client {
 public:
  static Client& Instance() {
    static Client* const client = new Client;  // never destroyed, like the driver
    return *client;
  }

  // Counts a user only when a worker is running, so a Hold that returned false must not be matched
  // by a Release.
  bool Hold() {
    std::lock_guard lock(fMutex);
    if (!Worker()) return false;
    ++fHolds;
    return true;
  }

  void Release() {
    std::lock_guard lock(fMutex);
    if (--fHolds > 0) return;
    const std::chrono::milliseconds linger = WorkerLinger();
    if (linger.count() == 0) {
      End();
      return;
    }
    // Each last release sets a new deadline. A single detached thread serves the whole process;
    // later releases only wake it, as it may be waiting without a deadline.
    fIdleUntil = std::chrono::steady_clock::now() + linger;
    if (!fLingering) {
      fLingering = true;
      std::thread([this] { Linger(); }).detach();
    }
    fIdle.notify_all();
  }

  // Asks in turns, so other calls go on while the backends list.
  SANE_Status GetDevices(DeviceListing& listing) {
    Fields request;
    request.U32(kListTurnMs);
    for (;;) {
      // The lock is taken anew for each turn and let go before the yield, which is what lets other
      // calls in. The worker may have been replaced meanwhile, so it is checked again each time.
      std::unique_lock lock(fMutex);
      if (!Worker()) return SANE_STATUS_IO_ERROR;
      auto reply = fWorker->Call(Op::list, request, std::nullopt);
      if (!reply) return Stopped();
      // Zero means the listing is not finished yet.
      if (reply->U32() == 0) {
        lock.unlock();
        std::this_thread::yield();
        continue;
      }
      FieldReader devices(reply->Bytes(kMaxMessage));
      const auto status = static_cast<SANE_Status>(devices.I32());
      const uint32_t count = std::min<uint32_t>(devices.U32(), kMaxDevices + 1);
      for (uint32_t i = 0; i < count && devices.Good(); ++i) {
        auto name = devices.Text();
        auto vendor = devices.Text();
        auto model = devices.Text();
        auto type = devices.Text();
        listing.Add(std::move(name), std::move(vendor), std::move(model), std::move(type));
      }
      // Devices read before a reply broke off stay in the listing, so the status decides whether
      // it can be used.
      return devices.Good() ? status : SANE_STATUS_IO_ERROR;
    }
  }

  SANE_Status Open(const std::string& name, SANE_Handle* handle) {
    std::lock_guard lock(fMutex);
    if (!Worker()) return SANE_STATUS_IO_ERROR;
    Fields request;
    request.Text(name);
    auto reply = fWorker->Call(Op::open, request, std::nullopt);
    if (!reply) return Stopped();
    const auto status = static_cast<SANE_Status>(reply->I32());
    const uint32_t id = reply->U32();
    if (!reply->Good()) return SANE_STATUS_IO_ERROR;
    // Written on success only, and tagged with the current generation.
    if (status == SANE_STATUS_GOOD) *handle = ToHandle({fGeneration, id});
    return status;
  }

  void Close(SANE_Handle handle) {
    std::lock_guard lock(fMutex);
    // Local copies go first, so they are dropped even if the worker can no longer be reached.
    // Descriptor pointers handed out for this handle end here.
    ForgetValues(handle);
    for (auto it = fDescriptors.begin(); it != fDescriptors.end();) {
      it = it->first.first == handle ? fDescriptors.erase(it) : std::next(it);
    }
    if (fBufferHandle == handle) EndPage();
    CallFor(handle, Op::close, Fields{}, WorkerBound());
  }

  // The source asks for every descriptor in turn: the ones after it come
  // in the same reply, kept until the device may change them.
  const SANE_Option_Descriptor* GetOptionDescriptor(SANE_Handle handle, SANE_Int option) {
    std::lock_guard lock(fMutex);
    auto ahead = fAhead.find({handle, option});
    if (ahead == fAhead.end()) {
      FetchDescriptors(handle, option);
      ahead = fAhead.find({handle, option});
      if (ahead == fAhead.end()) return nullptr;
    }
    // An entry is moved out when it is used, so asking for the same option again fetches a fresh
    // descriptor.
    std::unique_ptr<OwnedDescriptor> owned = std::move(ahead->second);
    fAhead.erase(ahead);
    if (!owned) return nullptr;
    auto& kept = fDescriptors[{handle, option}];
    // Replaces, and so frees, the descriptor handed out earlier for this option. Those of other
    // options stay valid, since each has its own allocation.
    kept = std::move(owned);
    return &kept->d;
  }

  SANE_Status ControlOption(SANE_Handle handle, SANE_Int option, SANE_Action action, void* value,
                            size_t size, SANE_Int* info) {
    // Cleared before any return, because a value served from the kept copies never reaches the
    // worker.
    if (info != nullptr) *info = 0;
    if (size > kMaxValueBytes) return SANE_STATUS_INVAL;
    std::lock_guard lock(fMutex);
    const std::pair key{handle, option};
    // Setting one option can change others, so the whole handle's values are dropped, not just
    // this one's. A kept value is served only when the size matches exactly.
    if (action != SANE_ACTION_GET_VALUE) {
      ForgetValues(handle);
    } else if (const auto kept = fValues.find(key);
               kept != fValues.end() && value != nullptr && kept->second.size() == size) {
      std::memcpy(value, kept->second.data(), size);
      return SANE_STATUS_GOOD;
    }
    Fields request;
    request.I32(option);
    request.I32(action);
    request.U32(static_cast<uint32_t>(size));
    request.U32(value != nullptr);
    // Bytes travel to the worker only for a set; a read sends just the size and whether there is a
    // buffer.
    request.Bytes(value, value != nullptr && action == SANE_ACTION_SET_VALUE ? size : 0);
    auto reply = CallFor(handle, Op::control, request, std::nullopt);
    if (!reply) return SANE_STATUS_IO_ERROR;
    const auto status = static_cast<SANE_Status>(reply->I32());
    const SANE_Int changed = reply->I32();
    const std::vector<uint8_t> written = reply->Bytes(size);
    if (!reply->Good()) return SANE_STATUS_IO_ERROR;
    // Applies to sets as well: a SANE backend may adjust a value and report back what it really
    // used.
    if (value != nullptr && !written.empty()) std::memcpy(value, written.data(), written.size());
    if (info != nullptr) *info = changed;
    // Only a complete, successful read of an option that nothing but the application changes is
    // worth keeping; anything else could go stale unnoticed.
    if (action == SANE_ACTION_GET_VALUE && status == SANE_STATUS_GOOD && written.size() == size &&
        SetOnlyBySoftware(handle, option)) {
      fValues[key] = written;
    }
    return status;
  }

  SANE_Status Start(SANE_Handle handle) {
    std::lock_guard lock(fMutex);
    ForgetValues(handle);
    // Rows left over from an earlier frame must not be delivered as the start of the new one.
    if (fBufferHandle == handle) EndPage();
    auto reply = CallFor(handle, Op::start, Fields{}, std::nullopt);
    if (!reply) return SANE_STATUS_IO_ERROR;
    const auto status = static_cast<SANE_Status>(reply->I32());
    return reply->Good() ? status : SANE_STATUS_IO_ERROR;
  }

  SANE_Status GetParameters(SANE_Handle handle, SANE_Parameters* p) {
    std::lock_guard lock(fMutex);
    auto reply = CallFor(handle, Op::parameters, Fields{}, std::nullopt);
    if (!reply) return SANE_STATUS_IO_ERROR;
    const auto status = static_cast<SANE_Status>(reply->I32());
    const int32_t format = reply->I32();
    std::memcpy(&p->format, &format, sizeof format);
    p->last_frame = reply->I32();
    p->bytes_per_line = reply->I32();
    p->pixels_per_line = reply->I32();
    p->lines = reply->I32();
    p->depth = reply->I32();
    // The structure is filled even when the status is bad or the reply ran short, so its contents
    // count only with a good status.
    return reply->Good() ? status : SANE_STATUS_IO_ERROR;
  }

  // From the shared buffer while it holds rows of this handle, else a fresh
  // fill. One page reads at a time: the buffer and the worker's reading ahead
  // serve one device, so another's read waits for that page's end or cancel.
  SANE_Status Read(SANE_Handle handle, SANE_Byte* data, SANE_Int maxLength, SANE_Int* length) {
    *length = 0;
    std::lock_guard lock(fMutex);
    if (fBufferHandle != nullptr && fBufferHandle != handle) return SANE_STATUS_DEVICE_BUSY;
    if (fBufferHandle != handle || fBufferAt == fBufferFill) {
      // Ownership is given up before the request. An EOF or an error therefore leaves the buffer
      // free for another device, and only a good fill claims it again.
      fBufferHandle = nullptr;
      fBufferAt = fBufferFill = 0;
      Fields request;
      request.U32(static_cast<uint32_t>(fWorker ? fWorker->BufferBytes() : 0));
      // A slow device keeps the application's windows painting meanwhile.
      auto reply = CallFor(handle, Op::read, request, std::nullopt, korvel::source::TransferWaits);
      if (!reply) return SANE_STATUS_IO_ERROR;
      const auto status = static_cast<SANE_Status>(reply->I32());
      const uint32_t filled = reply->U32();
      const uint32_t offset = reply->U32();
      // Written as a subtraction so the sum cannot wrap: in a buffer of 100 bytes, offset 60 with
      // 50 filled is refused because 50 > 40.
      if (!reply->Good() || offset > fWorker->BufferBytes() ||
          filled > fWorker->BufferBytes() - offset) {
        return SANE_STATUS_IO_ERROR;
      }
      if (status != SANE_STATUS_GOOD) return status;
      fBufferHandle = handle;
      fBufferAt = offset;
      fBufferFill = size_t{offset} + filled;
    }
    // Gives at most what is left of the current fill: with 300 bytes left, a request for 1000
    // returns 300 and the next call refills. A negative maximum counts as zero.
    const size_t taken =
        std::min<size_t>(fBufferFill - fBufferAt, std::max<SANE_Int>(maxLength, 0));
    if (taken > 0) std::memcpy(data, fWorker->Buffer() + fBufferAt, taken);
    fBufferAt += taken;
    *length = static_cast<SANE_Int>(taken);
    return SANE_STATUS_GOOD;
  }

  void Cancel(SANE_Handle handle) {
    std::lock_guard lock(fMutex);
    ForgetValues(handle);
    // Frees the shared buffer, so a read waiting on another device can proceed.
    if (fBufferHandle == handle) EndPage();
    CallFor(handle, Op::cancel, Fields{}, WorkerBound());
  }

  void Attach(int socket, const uint8_t* buffer, size_t bytes) {
    std::lock_guard lock(fMutex);
    if (fWorker) Forget();
    std::string error;
    fWorker = WorkerProcess::InProcess(socket, buffer, bytes, error);
    // The new generation makes handles from the earlier worker fail in CallFor.
    ++fGeneration;
    if (!fWorker) ksane::Log(error);
  }

  std::optional<std::string> StoppedReason(SANE_Handle handle) {
    std::lock_guard lock(fMutex);
    // Looked up by the handle's own generation, so the answer is still there after a new worker
    // has taken over.
    const auto found = fStops.find(FromHandle(handle).generation);
    if (found == fStops.end()) return std::nullopt;
    return found->second;
  }

 private:
  Client() = default;

  // The running worker, a fresh one when the last has stopped.
  bool Worker() {
    if (fWorker && fWorker->Running()) return true;
    // Has to come before the generation is raised, because Forget files the reason for the stop
    // under the current number.
    if (fWorker) Forget();
    std::string error;
    fWorker = WorkerProcess::Start(error);
    ++fGeneration;
    if (!fWorker) {
      ksane::Log(error);
      return false;
    }
    if (fWorker->InitStatus() != SANE_STATUS_GOOD) {
      ksane::Log("sane_init failed: status " + std::to_string(fWorker->InitStatus()));
      fWorker.reset();
      return false;
    }
    return true;
  }

  void EndPage() {
    fBufferHandle = nullptr;
    fBufferAt = fBufferFill = 0;
  }

  void End() {
    Forget();
    fWorker.reset();
  }

  // Ends the worker once it has had no user for its time; runs for the process.
  void Linger() {
    std::unique_lock lock(fMutex);
    for (;;) {
      // The conditions are tested again after every wake-up, so spurious ones do no harm. With a
      // linger of 5 seconds, a release at 0, a hold at 3 and a release at 4 move the end from 5 to
      // 9.
      if (fHolds > 0 || !fWorker) {
        fIdle.wait(lock);
      } else if (std::chrono::steady_clock::now() >= fIdleUntil) {
        End();
      } else {
        fIdle.wait_until(lock, fIdleUntil);
      }
    }
  }

  void FetchDescriptors(SANE_Handle handle, SANE_Int first) {
    Fields request;
    request.I32(first);
    request.U32(kDescriptorsPerReply);
    auto reply = CallFor(handle, Op::descriptor, request, std::nullopt);
    if (!reply) return;
    const uint32_t count = std::min(reply->U32(), kDescriptorsPerReply);
    // The last condition keeps first + i from overflowing SANE_Int.
    for (uint32_t i = 0;
         i < count && reply->Good() && first <= std::numeric_limits<SANE_Int>::max() - SANE_Int(i);
         ++i) {
      // An absent or unreadable descriptor ends the reply.
      std::unique_ptr<OwnedDescriptor> owned = ReadDescriptor(*reply);
      const bool present = owned != nullptr;
      // The null is stored on purpose: it tells GetOptionDescriptor that the options end here,
      // whereas a missing entry means the fetch failed.
      fAhead[{handle, first + static_cast<SANE_Int>(i)}] = std::move(owned);
      if (!present) break;
    }
  }

  // Whether only the application changes the option's value: one it can set
  // that neither the device's own controls nor the backend change.
  bool SetOnlyBySoftware(SANE_Handle handle, SANE_Int option) const {
    const auto found = fDescriptors.find({handle, option});
    // Without a known descriptor the answer is no, so the value is read from the device each time.
    if (found == fDescriptors.end()) return false;
    const SANE_Int cap = found->second->d.cap;
    return (cap & SANE_CAP_SOFT_SELECT) != 0 && (cap & SANE_CAP_HARD_SELECT) == 0 &&
           (cap & SANE_CAP_AUTOMATIC) == 0;
  }

  // What the device may have changed since it was read.
  void ForgetValues(SANE_Handle handle) {
    // fDescriptors is left alone, because callers may still hold pointers into it; only values and
    // descriptors not yet handed out are dropped.
    for (auto it = fValues.begin(); it != fValues.end();) {
      it = it->first.first == handle ? fValues.erase(it) : std::next(it);
    }
    for (auto it = fAhead.begin(); it != fAhead.end();) {
      it = it->first.first == handle ? fAhead.erase(it) : std::next(it);
    }
  }

  // What belonged to the worker that goes, with why it went.
  void Forget() {
    // A reason is recorded only for a worker that stopped by itself, not for one being ended or
    // replaced while running.
    if (fWorker && !fWorker->Running()) fStops[fGeneration] = fWorker->Stopped();
    fDescriptors.clear();
    fValues.clear();
    fAhead.clear();
    EndPage();
  }

  SANE_Status Stopped() {
    Forget();
    return SANE_STATUS_IO_ERROR;
  }

  // A call about one device; nothing when its worker is not the running one.
  std::optional<FieldReader> CallFor(SANE_Handle handle, Op op, const Fields& rest,
                                     std::optional<milliseconds> bound,
                                     const std::function<void()>& meanwhile = {}) {
    const HandleName name = FromHandle(handle);
    // Unlike Worker(), this never starts a new process: the id in an old handle could name a
    // different device there.
    if (!fWorker || !fWorker->Running() || name.generation != fGeneration) return std::nullopt;
    Fields request;
    request.U32(name.id);
    Fields whole = request;
    whole.Append(rest);
    auto reply = fWorker->Call(op, whole, bound, meanwhile);
    // A failed call clears the local copies at once, including descriptors already handed out for
    // any handle.
    if (!reply) Stopped();
    return reply;
  }

  std::mutex fMutex;
  std::condition_variable fIdle;
  std::chrono::steady_clock::time_point fIdleUntil;
  bool fLingering = false;
  std::unique_ptr<WorkerProcess> fWorker;
  uint32_t fGeneration = 0;
  int fHolds = 0;
  std::map<uint32_t, std::string> fStops;
  // Owns the descriptors behind the pointers GetOptionDescriptor returned.
  std::map<std::pair<SANE_Handle, SANE_Int>, std::unique_ptr<OwnedDescriptor>> fDescriptors;
  // Values read since the device last changed: a software option changes
  // when the application sets one (any one, for one may change others) or
  // starts or cancels a scan, and the source reads the same ones again for
  // every capability that shows them.
  std::map<std::pair<SANE_Handle, SANE_Int>, std::vector<uint8_t>> fValues;
  // Descriptors that came after the one asked for, not yet asked for;
  // null for the end of the options.
  std::map<std::pair<SANE_Handle, SANE_Int>, std::unique_ptr<OwnedDescriptor>> fAhead;
  SANE_Handle fBufferHandle = nullptr;
  // The unread bytes run from fBufferAt up to fBufferFill; when the two are equal, the next Read
  // asks for a fill.
  size_t fBufferAt = 0;
  size_t fBufferFill = 0;
};

}  // namespace

void DeviceListing::Add(std::optional<std::string> name, std::optional<std::string> vendor,
                        std::optional<std::string> model, std::optional<std::string> type) {
  // Allocated separately so that the device's text pointers and its own address stay valid while
  // fDevices grows.
  auto texts = std::make_unique<Texts>();
  texts->name = std::move(name);
  texts->vendor = std::move(vendor);
  texts->model = std::move(model);
  texts->type = std::move(type);
  texts->device = SANE_Device{TextOrNull(texts->name), TextOrNull(texts->vendor),
                              TextOrNull(texts->model), TextOrNull(texts->type)};
  // Overwrites the closing null with the new device and appends another, so the list is
  // null-terminated after each call. It relies on the list already ending in a null.
  fList.back() = &texts->device;
  fList.push_back(nullptr);
  fDevices.push_back(std::move(texts));
}

// These functions only forward to the one Client, so callers in the process share its worker, lock
// and kept values.
bool Hold() { return Client::Instance().Hold(); }
void Release() { Client::Instance().Release(); }
SANE_Status GetDevices(DeviceListing& listing) { return Client::Instance().GetDevices(listing); }
SANE_Status Open(const std::string& name, SANE_Handle* handle) {
  return Client::Instance().Open(name, handle);
}
void Close(SANE_Handle handle) { Client::Instance().Close(handle); }
const SANE_Option_Descriptor* GetOptionDescriptor(SANE_Handle handle, SANE_Int option) {
  return Client::Instance().GetOptionDescriptor(handle, option);
}
SANE_Status ControlOption(SANE_Handle handle, SANE_Int option, SANE_Action action, void* value,
                          size_t size, SANE_Int* info) {
  return Client::Instance().ControlOption(handle, option, action, value, size, info);
}
SANE_Status Start(SANE_Handle handle) { return Client::Instance().Start(handle); }
SANE_Status GetParameters(SANE_Handle handle, SANE_Parameters* parameters) {
  return Client::Instance().GetParameters(handle, parameters);
}
SANE_Status Read(SANE_Handle handle, SANE_Byte* data, SANE_Int maxLength, SANE_Int* length) {
  return Client::Instance().Read(handle, data, maxLength, length);
}
void Cancel(SANE_Handle handle) { Client::Instance().Cancel(handle); }
void AttachWorker(int socket, const uint8_t* buffer, size_t bytes) {
  Client::Instance().Attach(socket, buffer, bytes);
}
std::optional<std::string> StoppedReason(SANE_Handle handle) {
  return Client::Instance().StoppedReason(handle);
}

}  // namespace korvel::saneworker
