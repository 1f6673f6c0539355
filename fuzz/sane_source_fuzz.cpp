// The SANE source over a libsane of this file whose every answer comes from
// the input: the devices, the option descriptors and values, the parameters
// of each page, and the lengths and statuses of its reads. The worker's loop
// runs on a thread over a socket pair, so the input passes through what the
// worker copies out of a backend, what the source's client reads back, and
// the source's own checks of devices, options and images.
#include <sane/sane.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fuzz_input.h"
#include "image/image_limits.h"
#include "sources/sane/device_list.h"
#include "sources/sane/identity.h"
#include "sources/sane/image_rows.h"
#include "sources/sane/option_set.h"
#include "sources/sane/page_scan.h"
#include "sources/sane/sane_client.h"
#include "sources/sane/scan_options.h"
#include "sources/sane/worker/worker_loop.h"

namespace {

using korvel::fuzz::TFuzzInput;

// A text with no end within the bound the source reads texts to.
char gEndless[8192];

// Answers are cut from the input in the order the calls arrive, so the same bytes mean something
// else after a different call. The worker thread takes from it while UseDevice asks Empty on the
// fuzzer's thread, hence the lock. It covers a single take, not a whole answer.
class Backend {
 public:
  Backend(const uint8_t* data, size_t size) : fInput(data, size) {
    // Gives 0 to 4 devices; a byte of 7 gives 2.
    const uint8_t count = Next<uint8_t>() % 5;
    for (uint8_t i = 0; i < count; ++i) {
      fDevices.push_back(SANE_Device{Text(), Text(), Text(), Text()});
    }
    // Addresses are taken only once fDevices is full, since growth would move its elements. The
    // null that follows ends the list, as SANE requires.
    for (const SANE_Device& device : fDevices) fDeviceList.push_back(&device);
    fDeviceList.push_back(nullptr);
  }

  template <typename T>
  T Next() {
    std::lock_guard lock(fMutex);
    return fInput.Next<T>();
  }
  bool Empty() {
    std::lock_guard lock(fMutex);
    return fInput.Empty();
  }
  void Take(void* to, size_t count) {
    std::lock_guard lock(fMutex);
    fInput.Take(to, count);
  }

  // Short texts from the input, the endless one, or none.
  const char* Text() {
    const uint8_t kind = Next<uint8_t>();
    if (kind == 0xFF) return gEndless;
    if (kind == 0xFE) return nullptr;
    // Lengths run from 0 to 23: a kind of 50 gives 2 characters. The bytes may hold zeros, so the
    // text can end sooner for its reader.
    std::string text(kind % 24, '\0');
    Take(text.data(), text.size());
    // A deque does not move its elements when it grows at the end, so pointers returned earlier
    // stay valid. A vector would break them.
    fTexts.push_back(std::move(text));
    return fTexts.back().c_str();
  }

  const SANE_Device** Devices() { return fDeviceList.data(); }

  // Builds a fresh descriptor at each call, so asking twice for one index can give two different
  // answers. Earlier descriptors stay alive in fOptions as long as the Backend.
  const SANE_Option_Descriptor* Descriptor(SANE_Int index) {
    if (Empty()) return nullptr;
    auto option = std::make_unique<Option>();
    SANE_Option_Descriptor& d = option->d;
    d.name = Text();
    d.title = Text();
    d.desc = Text();
    // Option 0 holds the number of options in SANE, so its type and size are kept proper. Other
    // options get 0 to 6, where 6 is past the last SANE type. The copy by memcpy puts such a
    // number into the enum without a conversion.
    const int32_t type = index == 0 ? SANE_TYPE_INT : Next<uint8_t>() % 7;
    std::memcpy(&d.type, &type, sizeof type);
    d.unit = static_cast<SANE_Unit>(Next<uint8_t>() % 8);
    // Signed on purpose of range: sizes from -32768 to 32767 occur, and Value writes nothing for
    // those not above zero.
    d.size = index == 0 ? sizeof(SANE_Word) : Next<int16_t>();
    d.cap = Next<uint8_t>();
    const int32_t constraint = Next<uint8_t>() % 5;
    std::memcpy(&d.constraint_type, &constraint, sizeof constraint);
    if (constraint == SANE_CONSTRAINT_RANGE) {
      option->range = SANE_Range{Next<SANE_Word>(), Next<SANE_Word>(), Next<SANE_Word>()};
      d.constraint.range = &option->range;
    } else if (constraint == SANE_CONSTRAINT_WORD_LIST) {
      // The first word states the count. A count of 3 gives four words, but 20000 is stated over a
      // list of that one word, so a reader must judge the number before it reads on.
      const uint16_t count = Next<uint16_t>();
      option->words.assign(size_t{count > 10000 ? 0u : count} + 1, 0);
      option->words[0] = count;
      for (size_t i = 1; i < option->words.size(); ++i) option->words[i] = Next<SANE_Word>();
      d.constraint.word_list = option->words.data();
    } else if (constraint == SANE_CONSTRAINT_STRING_LIST) {
      const uint8_t count = Next<uint8_t>() % 8;
      // Text may return null, which ends the list before its stated number of strings.
      for (uint8_t i = 0; i < count; ++i) option->strings.push_back(Text());
      option->strings.push_back(nullptr);
      d.constraint.string_list = option->strings.data();
    }
    // Value relies on this: it fills as many bytes as the latest descriptor of the index promised.
    fSizes[index] = d.size;
    fOptions.push_back(std::move(option));
    return &fOptions.back()->d;
  }

  // A value of the size the descriptor gave, as the backend writes it.
  void Value(SANE_Int index, void* value) {
    const auto size = fSizes.find(index);
    if (value == nullptr || size == fSizes.end() || size->second <= 0) return;
    // Announces 0 to 39 options.
    if (index == 0) {
      *static_cast<SANE_Word*>(value) = Next<uint8_t>() % 40;
      return;
    }
    Take(value, static_cast<size_t>(size->second));
  }

  SANE_Parameters Parameters() {
    SANE_Parameters p{};
    const int32_t format = Next<uint8_t>() % 6;
    // Formats run from 0 to 5, and 5 is past the last SANE frame format.
    std::memcpy(&p.format, &format, sizeof format);
    p.last_frame = Next<uint8_t>() & 1;
    const int depths[] = {1, 8, 16, 7};
    p.depth = depths[Next<uint8_t>() % 4];
    // Widths run from -8 to 2039 and line counts from -511 to 511, so empty and negative pages
    // occur.
    p.pixels_per_line = Next<uint16_t>() % 2048 - 8;
    p.lines = Next<int16_t>() % 512;
    const int samples = format == SANE_FRAME_RGB ? 3 : 1;
    // The exact row size, shifted by -128 to 127. For 100 RGB pixels of depth 8 it is (2400 + 7) /
    // 8 = 300, so 172 to 427 is reported.
    p.bytes_per_line = (p.pixels_per_line * samples * p.depth + 7) / 8 + Next<int8_t>();
    return p;
  }

  SANE_Status Read(SANE_Byte* data, SANE_Int max, SANE_Int* length) {
    *length = 0;
    // Without this the zeros of a used-up input would read as good statuses without end.
    if (Empty()) return SANE_STATUS_EOF;
    const uint8_t status = Next<uint8_t>();
    // 28 of the 256 values give a status with no data: 29 gives 5, the end of the page, and 12
    // gives a good status with length 0.
    if (status >= 12 && status < 40) return static_cast<SANE_Status>(status % 12);
    // The claimed length can pass max by up to 63, but no more than max bytes are written, so only
    // the number is wrong and not the buffer.
    const SANE_Int claimed = Next<uint16_t>() % (max + 64);
    Take(data, static_cast<size_t>(std::min(claimed, max)));
    *length = claimed;
    return SANE_STATUS_GOOD;
  }

  // The zeros of a used-up input count as success, so an end has to come from the Empty checks in
  // Descriptor, Read and UseDevice.
  SANE_Status Status() { return Next<uint8_t>() < 200 ? SANE_STATUS_GOOD : SANE_STATUS_INVAL; }

 private:
  struct Option {
    SANE_Option_Descriptor d{};
    SANE_Range range{};
    std::vector<SANE_Word> words;
    std::vector<SANE_String_Const> strings;
  };

  std::mutex fMutex;
  TFuzzInput fInput;
  std::deque<std::string> fTexts;
  std::vector<SANE_Device> fDevices;
  std::vector<const SANE_Device*> fDeviceList;
  std::deque<std::unique_ptr<Option>> fOptions;
  std::map<SANE_Int, SANE_Int> fSizes;
};

// The sane_ functions carry no context, so they reach the current input's Backend through this. It
// must be set before the worker starts and stay until it is joined.
Backend* gBackend = nullptr;
// Only its address is used, as a handle that is not null.
int gHandle = 0;

// What the source does with a device: its options read and set, pages
// started and read whole into images.
void UseDevice(SANE_Handle handle) {
  ksane::OptionSet options(handle);
  // Both readings are tried on each option, whatever its type.
  for (const ksane::OptionInfo& option : options.All()) {
    options.Words(option);
    options.Text(option);
  }
  ksane::ScanOptions scan(options, handle);
  scan.PixelTypes();
  scan.Area();
  if (!options.All().empty()) options.SetWord(options.All().front().name, 1);
  // At most three pages, and a start that gives no shape counts as one of them.
  for (int page = 0; page < 3 && !gBackend->Empty(); ++page) {
    ksane::PageStart start = ksane::StartPage(handle);
    if (!start.shape) continue;
    ksane::PageScan scanned(handle, *start.shape);
    const ksane::CollectedImage image = ksane::CollectRows(scanned, 300, 300).value();
    const korvel::source::PageRows rows = korvel::source::RowsOf(image);
    const korvel::source::DibWriter dib(rows);
    // One buffer takes the head and then each row in turn, so it has the size of the larger.
    std::vector<uint8_t> bytes(std::max(dib.BitsOffset(), dib.Stride()));
    dib.Head(bytes.data());
    for (int32_t k = 0; k < rows.rows; ++k) dib.Row(k, bytes.data());
    korvel::saneworker::Cancel(handle);
  }
}

}  // namespace

extern "C" {

SANE_Status sane_init(SANE_Int* version, SANE_Auth_Callback) {
  if (version != nullptr) *version = SANE_VERSION_CODE(1, 0, 0);
  return SANE_STATUS_GOOD;
}
void sane_exit() {}
SANE_Status sane_get_devices(const SANE_Device*** list, SANE_Bool) {
  *list = gBackend->Devices();
  return SANE_STATUS_GOOD;
}
SANE_Status sane_open(SANE_String_Const, SANE_Handle* handle) {
  *handle = &gHandle;
  return gBackend->Status();
}
void sane_close(SANE_Handle) {}
const SANE_Option_Descriptor* sane_get_option_descriptor(SANE_Handle, SANE_Int option) {
  return gBackend->Descriptor(option);
}
SANE_Status sane_control_option(SANE_Handle, SANE_Int option, SANE_Action action, void* value,
                                SANE_Int* info) {
  // Keeps the three flags SANE defines here: inexact value, reload options, reload parameters.
  if (info != nullptr) *info = gBackend->Next<uint8_t>() & 7;
  // The value is written before the status is drawn, so a failing call may still have changed the
  // caller's buffer. Setting a value stores nothing.
  if (action == SANE_ACTION_GET_VALUE) gBackend->Value(option, value);
  return gBackend->Status();
}
SANE_Status sane_get_parameters(SANE_Handle, SANE_Parameters* parameters) {
  *parameters = gBackend->Parameters();
  return gBackend->Status();
}
SANE_Status sane_start(SANE_Handle) { return gBackend->Status(); }
SANE_Status sane_read(SANE_Handle, SANE_Byte* data, SANE_Int max, SANE_Int* length) {
  return gBackend->Read(data, max, length);
}
void sane_cancel(SANE_Handle) {}
SANE_Status sane_set_io_mode(SANE_Handle, SANE_Bool) { return SANE_STATUS_UNSUPPORTED; }
SANE_Status sane_get_select_fd(SANE_Handle, SANE_Int*) { return SANE_STATUS_UNSUPPORTED; }

int LLVMFuzzerInitialize(int*, char***) {
  // Fills the array to its last byte, leaving no terminator.
  std::memset(gEndless, 'x', sizeof gEndless);
  SetKVMaxImagePixels(1 << 22);
  // The worker loop ends with each input, and no listing is kept on disk.
  setenv("KORVEL_SANE_WORKER_LINGER_MS", "0", 1);
  setenv("HOME", "", 1);
  unsetenv("XDG_CACHE_HOME");
  return 0;
}

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Backend backend(data, size);
  gBackend = &backend;
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 0;
  // Both ends get this same memory for row data; the socket pair joins them for the rest.
  std::vector<uint8_t> rows(256 << 10);
  std::thread worker([&] {
    korvel::saneworker::Serve(pair[1], rows.data(), rows.size());
    close(pair[1]);
  });
  korvel::saneworker::AttachWorker(pair[0], rows.data(), rows.size());
  if (korvel::saneworker::Hold()) {
    ksane::NameDevices(ksane::DeviceList::Instance().Settled());
    SANE_Handle handle = nullptr;
    // The name need not be a listed device, since sane_open above ignores it.
    if (korvel::saneworker::Open("fuzz", &handle) == SANE_STATUS_GOOD) {
      UseDevice(handle);
      korvel::saneworker::Close(handle);
    }
    korvel::saneworker::Release();
  }
  // The worker uses backend and rows, both locals of this function, so it has to end before they
  // go.
  worker.join();
  gBackend = nullptr;
  return 0;
}

}  // extern "C"
