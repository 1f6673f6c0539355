// A SANE backend that lies, loaded by libsane's dll backend as any other
// ("hostile" in dll.conf, found through LD_LIBRARY_PATH). KORVEL_HOSTILE
// names its lie:
//   slow-listing     sane_get_devices takes 1.5 s
//   short-lines      bytes per line smaller than the pixels need
//   negative-lines   -7 lines
//   huge-image       a line count whose image does not fit memory
//   overlong-read    sane_read claims more bytes than it was given room for
//   fault-after-rows sane_read fails with SANE_STATUS_IO_ERROR after 10 of the 30 lines
//   ends-early       the page ends (SANE_STATUS_EOF) after 20 of the 30 lines it announced
//   odd-options      a Boolean of 2 bytes, a title without an end, a value without an end
//   over-pixel-limit 20000 x 15001 pixels, beyond the image pack's limit
//   short-three-pass a red frame of 20000 x 15000 that ends after 10 lines
//   huge-resolution  a resolution of 2^31 - 1 dpi
//   crash-read       sane_read aborts, as a failed assertion does
//   hang-cancel      sane_cancel never returns
// With no lie it is a small grey flatbed whose image is a ramp.
#include <sane/sane.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string Lie() {
  const char* lie = std::getenv("KORVEL_HOSTILE");
  return lie == nullptr ? "" : lie;
}

constexpr SANE_Int kWidth = 40;
constexpr SANE_Int kLines = 30;

// A title with no end inside the array: the source must stop at its own bound.
char gEndlessTitle[8192];

SANE_Range gResolutionRange{50, 600, 1};
SANE_Range gGeometryRange{0, SANE_FIX(100), SANE_FIX(1)};
SANE_String_Const gModes[] = {"Gray", nullptr};

SANE_Option_Descriptor gOptions[7];
int gRowsSent = 0;
long gBytesSent = 0;

constexpr SANE_Int kLargeWidth = 20000;
constexpr long kShortFrameBytes = 10L * kLargeWidth;

void Describe() {
  gOptions[0] = {"",
                 "Number of options",
                 "",
                 SANE_TYPE_INT,
                 SANE_UNIT_NONE,
                 sizeof(SANE_Word),
                 SANE_CAP_SOFT_DETECT,
                 SANE_CONSTRAINT_NONE,
                 {nullptr}};
  gOptions[1] = {"resolution",
                 "Resolution",
                 "",
                 SANE_TYPE_INT,
                 SANE_UNIT_DPI,
                 sizeof(SANE_Word),
                 SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT,
                 SANE_CONSTRAINT_RANGE,
                 {nullptr}};
  gOptions[1].constraint.range = &gResolutionRange;
  gOptions[2] = {"mode",
                 "Mode",
                 "",
                 SANE_TYPE_STRING,
                 SANE_UNIT_NONE,
                 16,
                 SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT,
                 SANE_CONSTRAINT_STRING_LIST,
                 {nullptr}};
  gOptions[2].constraint.string_list = gModes;
  const char* edges[] = {"tl-x", "tl-y", "br-x", "br-y"};
  for (int i = 0; i < 2; ++i) {
    gOptions[3 + i] = {edges[i + 2],
                       edges[i + 2],
                       "",
                       SANE_TYPE_FIXED,
                       SANE_UNIT_MM,
                       sizeof(SANE_Word),
                       SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT,
                       SANE_CONSTRAINT_RANGE,
                       {nullptr}};
    gOptions[3 + i].constraint.range = &gGeometryRange;
  }
  gOptions[5] = {"odd-bool",
                 "Odd Boolean",
                 "",
                 SANE_TYPE_BOOL,
                 SANE_UNIT_NONE,
                 2,
                 SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT,
                 SANE_CONSTRAINT_NONE,
                 {nullptr}};
  std::memset(gEndlessTitle, 'x', sizeof gEndlessTitle);
  gOptions[6] = {"endless",
                 gEndlessTitle,
                 "",
                 SANE_TYPE_INT,
                 SANE_UNIT_NONE,
                 sizeof(SANE_Word),
                 SANE_CAP_SOFT_DETECT,
                 SANE_CONSTRAINT_NONE,
                 {nullptr}};
}

SANE_Int OptionCount() { return Lie() == "odd-options" ? 7 : 5; }

}  // namespace

extern "C" {

SANE_Status sane_hostile_init(SANE_Int* version, SANE_Auth_Callback) {
  if (version != nullptr) *version = SANE_VERSION_CODE(1, 0, 0);
  Describe();
  return SANE_STATUS_GOOD;
}

void sane_hostile_exit() {}

SANE_Status sane_hostile_get_devices(const SANE_Device*** list, SANE_Bool) {
  static const SANE_Device device{"hostile", "Korvel", "Hostile", "flatbed scanner"};
  static const SANE_Device* devices[] = {&device, nullptr};
  if (Lie() == "slow-listing") usleep(1500 * 1000);
  *list = devices;
  return SANE_STATUS_GOOD;
}

SANE_Status sane_hostile_open(SANE_String_Const, SANE_Handle* handle) {
  *handle = &gRowsSent;
  return SANE_STATUS_GOOD;
}

void sane_hostile_close(SANE_Handle) {}

const SANE_Option_Descriptor* sane_hostile_get_option_descriptor(SANE_Handle, SANE_Int option) {
  if (option < 0 || option >= OptionCount()) return nullptr;
  return &gOptions[option];
}

SANE_Status sane_hostile_control_option(SANE_Handle, SANE_Int option, SANE_Action action,
                                        void* value, SANE_Int* info) {
  if (info != nullptr) *info = 0;
  if (option < 0 || option >= OptionCount()) return SANE_STATUS_INVAL;
  if (action != SANE_ACTION_GET_VALUE) return SANE_STATUS_GOOD;
  switch (option) {
    case 0:
      *static_cast<SANE_Word*>(value) = OptionCount();
      break;
    case 1:
      *static_cast<SANE_Word*>(value) = Lie() == "huge-resolution" ? 0x7FFFFFFF : 100;
      break;
    case 2:
      // A value as long as the descriptor allows, without an end.
      if (Lie() == "odd-options") {
        std::memset(value, 'G', 16);
      } else {
        std::strcpy(static_cast<char*>(value), "Gray");
      }
      break;
    default:
      *static_cast<SANE_Word*>(value) = SANE_FIX(10);
      break;
  }
  return SANE_STATUS_GOOD;
}

SANE_Status sane_hostile_get_parameters(SANE_Handle, SANE_Parameters* p) {
  const std::string lie = Lie();
  *p = SANE_Parameters{SANE_FRAME_GRAY, SANE_TRUE, kWidth, kWidth, kLines, 8};
  if (lie == "short-lines") p->bytes_per_line = kWidth - 1;
  if (lie == "negative-lines") p->lines = -7;
  if (lie == "huge-image") p->lines = 0x7FFFFFFF;
  if (lie == "over-pixel-limit") {
    *p = SANE_Parameters{SANE_FRAME_GRAY, SANE_TRUE, kLargeWidth, kLargeWidth, 15001, 8};
  }
  if (lie == "short-three-pass") {
    *p = SANE_Parameters{SANE_FRAME_RED, SANE_FALSE, kLargeWidth, kLargeWidth, 15000, 8};
  }
  return SANE_STATUS_GOOD;
}

SANE_Status sane_hostile_start(SANE_Handle) {
  gRowsSent = 0;
  gBytesSent = 0;
  return SANE_STATUS_GOOD;
}

SANE_Status sane_hostile_read(SANE_Handle, SANE_Byte* data, SANE_Int max, SANE_Int* length) {
  *length = 0;
  if (Lie() == "crash-read") std::abort();
  if (Lie() == "short-three-pass") {
    if (gBytesSent >= kShortFrameBytes) return SANE_STATUS_EOF;
    *length = static_cast<SANE_Int>(std::min<long>(max, kShortFrameBytes - gBytesSent));
    std::memset(data, 0x80, static_cast<size_t>(*length));
    gBytesSent += *length;
    return SANE_STATUS_GOOD;
  }
  if (gRowsSent >= kLines) return SANE_STATUS_EOF;
  if (Lie() == "overlong-read") {
    *length = max + 100;
    return SANE_STATUS_GOOD;
  }
  if (Lie() == "fault-after-rows" && gRowsSent == 10) return SANE_STATUS_IO_ERROR;
  if (Lie() == "ends-early" && gRowsSent == 20) return SANE_STATUS_EOF;
  const SANE_Int bytes = max < kWidth ? max : kWidth;
  for (SANE_Int i = 0; i < bytes; ++i) data[i] = static_cast<SANE_Byte>(gRowsSent * 8 + i);
  if (bytes == kWidth) ++gRowsSent;
  *length = bytes;
  return SANE_STATUS_GOOD;
}

void sane_hostile_cancel(SANE_Handle) {
  while (Lie() == "hang-cancel") pause();
}

SANE_Status sane_hostile_set_io_mode(SANE_Handle, SANE_Bool) { return SANE_STATUS_UNSUPPORTED; }

SANE_Status sane_hostile_get_select_fd(SANE_Handle, SANE_Int*) { return SANE_STATUS_UNSUPPORTED; }

}  // extern "C"
