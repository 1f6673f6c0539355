// A TWAIN 2 data source as another vendor writes it for the standard Linux
// manager: it answers DAT_IDENTITY/MSG_GET (one library, one source), needs
// the manager's entry points (without them capabilities fail with
// TWCC_LOWMEMORY and it cannot be enabled), allocates every block it hands
// over with them, and tells the application only through DAT_NULL; built
// with FOREIGN_SOURCE_THREAD it does so from a thread of its own. Its image
// is 8-bit grey, pixel (x, y) = (x + 2y) mod 256. A request it does not know
// is noted in the manager's log (KORVEL_DSM_LOG) as "foreign source:
// unexpected" so a test sees that the manager sent it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include "twain/protocol/twain2_protocol.h"

using namespace twain;

namespace {

// Plays a data source that keeps its one connection in the single global gSource. The manager
// first hands over its entry points, then MSG_OPENDS moves the state from 3 to 4, and enabling
// moves it through 5 to 6 and sends MSG_XFERREADY. The first strip sets 7, ending the transfer
// goes back to 5, disabling to 4, and only from 4 does MSG_CLOSEDS succeed. DS_Entry passes
// control requests to Control and image requests to ImageInfo and MemoryStrip or answers them
// itself. A refused request leaves its reason in the shared condition, where DAT_STATUS picks it
// up.
struct Source {
  // Empty until DAT_ENTRYPOINT arrives and again after MSG_CLOSEDS, so a reopened source needs the
  // record anew.
  std::optional<TW_ENTRYPOINT> entry;
  TW_IDENTITY application{};
  // The record as it was opened, with the manager's Id in it; Notify names it as the sender.
  TW_IDENTITY self{};
  bool open = false;
  // The TWAIN session state: 3 not open, 4 open, 5 enabled, 6 image ready, 7 strips under way.
  int state = 3;
  TW_UINT16 condition = TWCC_SUCCESS;
  // Left, Top, Right, Bottom in inches: 2 wide and 1 high, which is 100 x 50 pixels at the
  // resolution of 50.
  TW_FRAME frame{{0, 0}, {0, 0}, {2, 0}, {1, 0}};
  TW_UINT16 resolution = 50;
  // The first row not handed over yet; it carries the position from one strip to the next.
  TW_UINT32 nextRow = 0;
  // Must be joined before it is assigned again or destroyed, since std::thread ends the process
  // otherwise.
  std::thread notifier;
};

Source gSource;

void Unexpected(const char* what, TW_UINT16 dat, TW_UINT16 msg) {
  const char* path = std::getenv("KORVEL_DSM_LOG");
  if (path == nullptr) return;
  // Appending keeps the lines already in the log. A log that cannot be opened is passed over, so
  // the answer to the request stays the same.
  if (std::FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "foreign source: unexpected %s %04x/%04x\n", what, dat, msg);
    std::fclose(file);
  }
}

// Stores the reason and returns the failure code, so a caller refuses in one return statement. The
// reason stays until DAT_STATUS reads it or a later failure replaces it; a successful request in
// between does not clear it.
TW_UINT16 Fail(TW_UINT16 condition) {
  gSource.condition = condition;
  return TWRC_FAILURE;
}

// Leaves Id at 0, so whoever copies this over a caller's record has to put the Id back.
TW_IDENTITY Identity() {
  TW_IDENTITY identity{};
  identity.Version.MajorNum = 3;
  identity.Version.Language = TWLG_USERLOCALE;
  identity.Version.Country = TWCY_USA;
  std::strcpy(identity.Version.Info, "foreign 3.0");
  identity.ProtocolMajor = 2;
  identity.ProtocolMinor = 4;
  // DF_DS2 declares a TWAIN 2 source, which is what makes a manager offer it DAT_ENTRYPOINT.
  identity.SupportedGroups = DG_CONTROL | DG_IMAGE | DF_DS2;
  std::strcpy(identity.Manufacturer, "Elsewhere Inc.");
  std::strcpy(identity.ProductFamily, "Foreign");
  std::strcpy(identity.ProductName, FOREIGN_SOURCE_NAME);
  return identity;
}

// Frac counts 65536ths: Whole 1 with Frac 32768 is 1.5.
double Inches(const TW_FIX32& value) { return value.Whole + value.Frac / 65536.0; }

// Rounds once, after scaling the difference: from 0.5 to 2 inches at 50 per inch gives 75 pixels.
TW_INT32 Pixels(const TW_FIX32& from, const TW_FIX32& to) {
  return static_cast<TW_INT32>(std::lround((Inches(to) - Inches(from)) * gSource.resolution));
}

TW_INT32 Width() { return Pixels(gSource.frame.Left, gSource.frame.Right); }
TW_INT32 Length() { return Pixels(gSource.frame.Top, gSource.frame.Bottom); }

// A TW_ONEVALUE in the manager's memory.
TW_UINT16 Answer(TW_CAPABILITY& capability, TW_UINT16 itemType, TW_UINT32 item) {
  // The block passes to the receiver of the capability along with hContainer, so it is not freed
  // here.
  TW_HANDLE block = gSource.entry->DSM_MemAllocate(sizeof(TW_ONEVALUE));
  if (block == nullptr) return Fail(TWCC_LOWMEMORY);
  const TW_ONEVALUE one{itemType, item};
  std::memcpy(gSource.entry->DSM_MemLock(block), &one, sizeof one);
  gSource.entry->DSM_MemUnlock(block);
  capability.ConType = TWON_ONEVALUE;
  capability.hContainer = block;
  return TWRC_SUCCESS;
}

// Needs the entry points before anything else, because containers live in the manager's memory in
// both directions. X and Y resolution share one stored value, so setting either changes both.
TW_UINT16 Capability(TW_UINT16 msg, TW_CAPABILITY& capability) {
  if (!gSource.entry) return Fail(TWCC_LOWMEMORY);
  const bool get = msg == MSG_GET || msg == MSG_GETCURRENT || msg == MSG_GETDEFAULT;
  if (msg == MSG_SET) {
    if (capability.ConType != TWON_ONEVALUE) return Fail(TWCC_BADVALUE);
    TW_ONEVALUE one;
    std::memcpy(&one, gSource.entry->DSM_MemLock(capability.hContainer), sizeof one);
    gSource.entry->DSM_MemUnlock(capability.hContainer);
    switch (capability.Cap) {
      case ICAP_XFERMECH:
        // Nothing is stored: memory transfer is the only mechanism, and the get branch reports the
        // same constant.
        return one.Item == TWSX_MEMORY ? TWRC_SUCCESS : Fail(TWCC_BADVALUE);
      case ICAP_UNITS:
        return one.Item == TWUN_INCHES ? TWRC_SUCCESS : Fail(TWCC_BADVALUE);
      case ICAP_XRESOLUTION:
      case ICAP_YRESOLUTION: {
        TW_FIX32 fix;
        // Item holds the four bytes of a TW_FIX32, so they are copied as they are; converting the
        // number would mix up Whole and Frac.
        std::memcpy(&fix, &one.Item, sizeof fix);
        // Only the whole part is checked and kept: 10 and 300 are accepted, and 75.5 becomes 75.
        if (fix.Whole < 10 || fix.Whole > 300) return Fail(TWCC_BADVALUE);
        gSource.resolution = static_cast<TW_UINT16>(fix.Whole);
        return TWRC_SUCCESS;
      }
      default:
        return Fail(TWCC_CAPUNSUPPORTED);
    }
  }
  // What is neither a set nor one of the three gets, such as MSG_RESET, ends here.
  if (!get) return Fail(TWCC_CAPUNSUPPORTED);
  switch (capability.Cap) {
    case ICAP_XFERMECH:
      return Answer(capability, TWTY_UINT16, TWSX_MEMORY);
    case ICAP_UNITS:
      return Answer(capability, TWTY_UINT16, TWUN_INCHES);
    case ICAP_PIXELTYPE:
      return Answer(capability, TWTY_UINT16, TWPT_GRAY);
    case ICAP_BITDEPTH:
      return Answer(capability, TWTY_UINT16, 8);
    case ICAP_XRESOLUTION:
    case ICAP_YRESOLUTION: {
      const TW_FIX32 fix{static_cast<TW_INT16>(gSource.resolution), 0};
      TW_UINT32 item = 0;
      std::memcpy(&item, &fix, sizeof fix);
      return Answer(capability, TWTY_FIX32, item);
    }
    default:
      return Fail(TWCC_CAPUNSUPPORTED);
  }
}

// Sends from the source to the application, the reverse of a normal request. It uses the entry
// points unchecked, so Enable tests them before calling.
void Notify(TW_UINT16 message) {
  TW_IDENTITY self = gSource.self;
  TW_IDENTITY application = gSource.application;
  gSource.entry->DSM_Entry(&self, &application, DG_CONTROL, DAT_NULL, message, nullptr);
}

// Does nothing when no thread was started, which is also the case in a build without
// FOREIGN_SOURCE_THREAD.
void JoinNotifier() {
  if (gSource.notifier.joinable()) gSource.notifier.join();
}

TW_UINT16 Enable() {
  if (!gSource.entry) return Fail(TWCC_BUMMER);
  if (gSource.state != 4) return Fail(TWCC_SEQERROR);
  gSource.state = 5;
  gSource.nextRow = 0;
#ifdef FOREIGN_SOURCE_THREAD
  // A previous thread has to be finished first, because assigning to a joinable std::thread calls
  // std::terminate.
  JoinNotifier();
  gSource.notifier = std::thread([] {
    gSource.state = 6;
    Notify(MSG_XFERREADY);
  });
#else
  // The state changes before the message goes out: the application may ask for the image from
  // inside the notification, and ImageInfo refuses in any state but 6.
  gSource.state = 6;
  Notify(MSG_XFERREADY);
#endif
  return TWRC_SUCCESS;
}

TW_UINT16 ImageInfo(TW_IMAGEINFO& info) {
  // Once the first strip has set state 7, the image can no longer be described.
  if (gSource.state != 6) return Fail(TWCC_SEQERROR);
  info = TW_IMAGEINFO{};
  info.XResolution = TW_FIX32{static_cast<TW_INT16>(gSource.resolution), 0};
  info.YResolution = info.XResolution;
  info.ImageWidth = Width();
  info.ImageLength = Length();
  info.SamplesPerPixel = 1;
  info.BitsPerSample[0] = 8;
  info.BitsPerPixel = 8;
  info.PixelType = TWPT_GRAY;
  info.Compression = TWCP_NONE;
  return TWRC_SUCCESS;
}

// Fills the caller's buffer with as many whole rows as fit. With 100 x 50 pixels and 4096 bytes
// the first call gives 40 rows and TWRC_SUCCESS, the second the last 10 and TWRC_XFERDONE.
TW_UINT16 MemoryStrip(TW_IMAGEMEMXFER& xfer) {
  if (gSource.state != 6 && gSource.state != 7) return Fail(TWCC_SEQERROR);
  const TW_UINT32 width = static_cast<TW_UINT32>(Width());
  const TW_UINT32 length = static_cast<TW_UINT32>(Length());
  const bool handle = (xfer.Memory.Flags & TWMF_HANDLE) != 0;
  auto* bytes = static_cast<TW_UINT8*>(handle ? gSource.entry->DSM_MemLock(xfer.Memory.TheMem)
                                              : xfer.Memory.TheMem);
  // A buffer shorter than one row would give 0 rows with success, and the transfer would never
  // advance.
  if (bytes == nullptr || xfer.Memory.Length < width) return Fail(TWCC_BADVALUE);
  const TW_UINT32 rows = std::min(xfer.Memory.Length / width, length - gSource.nextRow);
  for (TW_UINT32 r = 0; r < rows; ++r) {
    for (TW_UINT32 x = 0; x < width; ++x) {
      // Counting from nextRow continues the pattern across strips: pixel (10, 40) is 90 wherever
      // the strips are cut. The cast does the mod 256.
      bytes[r * width + x] = static_cast<TW_UINT8>(x + 2 * (gSource.nextRow + r));
    }
  }
  if (handle) gSource.entry->DSM_MemUnlock(xfer.Memory.TheMem);
  xfer.Compression = TWCP_NONE;
  xfer.BytesPerRow = width;
  xfer.Columns = width;
  xfer.Rows = rows;
  xfer.XOffset = 0;
  // Has to be set before nextRow moves on, as it is the offset of this strip's first row.
  xfer.YOffset = gSource.nextRow;
  xfer.BytesWritten = rows * width;
  gSource.nextRow += rows;
  gSource.state = 7;
  return gSource.nextRow >= length ? TWRC_XFERDONE : TWRC_SUCCESS;
}

// A case that breaks out of the switch is logged as unexpected and answered with TWCC_BADPROTOCOL;
// the refusals inside the cases are not logged.
TW_UINT16 Control(TW_IDENTITY* origin, TW_UINT16 dat, TW_UINT16 msg, void* data) {
  switch (dat) {
    case DAT_ENTRYPOINT: {
      if (msg != MSG_SET || gSource.open) return Fail(TWCC_SEQERROR);
      const auto* record = static_cast<const TW_ENTRYPOINT*>(data);
      // A shorter record would be read past its end by the copy below.
      if (record->Size < sizeof(TW_ENTRYPOINT)) return Fail(TWCC_BADVALUE);
      gSource.entry = *record;
      return TWRC_SUCCESS;
    }
    case DAT_IDENTITY:
      if (msg == MSG_OPENDS && !gSource.open) {
        auto* record = static_cast<TW_IDENTITY*>(data);
        // The Id comes from the manager and has to survive the overwriting of the record.
        const TW_UINT32 id = record->Id;
        *record = Identity();
        record->Id = id;
        gSource.self = *record;
        gSource.application = *origin;
        gSource.open = true;
        gSource.state = 4;
        return TWRC_SUCCESS;
      }
      // A close while still enabled does not match and ends up in the log, where a test can see
      // it.
      if (msg == MSG_CLOSEDS && gSource.open && gSource.state == 4) {
        JoinNotifier();
        gSource.open = false;
        gSource.state = 3;
        gSource.entry.reset();
        return TWRC_SUCCESS;
      }
      break;
    case DAT_STATUS: {
      auto* status = static_cast<TW_STATUS*>(data);
      status->ConditionCode = gSource.condition;
      status->Data = 0;
      // Reading the condition clears it, so a second DAT_STATUS reports success.
      gSource.condition = TWCC_SUCCESS;
      return TWRC_SUCCESS;
    }
    case DAT_CAPABILITY:
      return Capability(msg, *static_cast<TW_CAPABILITY*>(data));
    case DAT_USERINTERFACE:
      if (msg == MSG_ENABLEDS) return Enable();
      if (msg == MSG_DISABLEDS) {
        // Joining comes first, or a thread still running could set the state back to 6 afterwards.
        JoinNotifier();
        gSource.state = 4;
        return TWRC_SUCCESS;
      }
      break;
    case DAT_EVENT: {
      static_cast<TW_EVENT*>(data)->TWMessage = MSG_NULL;
      return TWRC_NOTDSEVENT;
    }
    case DAT_SETUPMEMXFER: {
      *static_cast<TW_SETUPMEMXFER*>(data) = TW_SETUPMEMXFER{64, 65536, 4096};
      return TWRC_SUCCESS;
    }
    case DAT_PENDINGXFERS: {
      auto* pending = static_cast<TW_PENDINGXFERS*>(data);
      // There is one image per enabling, so ending or resetting leaves nothing pending; other
      // messages only report the count.
      if (msg == MSG_ENDXFER || msg == MSG_RESET) gSource.state = 5;
      pending->Count = 0;
      pending->EOJ = 0;
      return TWRC_SUCCESS;
    }
    default:
      break;
  }
  Unexpected("control", dat, msg);
  return Fail(TWCC_BADPROTOCOL);
}

}  // namespace

// C linkage and default visibility let a manager find the function by its plain name.
extern "C" __attribute__((visibility("default"))) TW_UINT16 DS_Entry(TW_IDENTITY* pOrigin,
                                                                     TW_UINT32 DG, TW_UINT16 DAT,
                                                                     TW_UINT16 MSG, void* pData) {
  // Comes before the origin check, so the identity can be asked for without an application.
  if (DG == DG_CONTROL && DAT == DAT_IDENTITY && MSG == MSG_GET) {
    const TW_UINT32 id = static_cast<TW_IDENTITY*>(pData)->Id;
    *static_cast<TW_IDENTITY*>(pData) = gSource.open ? gSource.self : Identity();
    static_cast<TW_IDENTITY*>(pData)->Id = gSource.open ? gSource.self.Id : id;
    return TWRC_SUCCESS;
  }
  if (pOrigin == nullptr || pData == nullptr) {
    Unexpected("request without origin or data", DAT, MSG);
    return Fail(TWCC_BADVALUE);
  }
  if (DG == DG_CONTROL) return Control(pOrigin, DAT, MSG, pData);
  if (DG == DG_IMAGE && DAT == DAT_IMAGEINFO && MSG == MSG_GET) {
    return ImageInfo(*static_cast<TW_IMAGEINFO*>(pData));
  }
  if (DG == DG_IMAGE && DAT == DAT_IMAGELAYOUT) {
    auto* layout = static_cast<TW_IMAGELAYOUT*>(pData);
    if (MSG == MSG_SET) {
      // An empty or reversed frame is refused before it is stored, which keeps Width and Length
      // from going negative.
      if (Inches(layout->Frame.Right) <= Inches(layout->Frame.Left) ||
          Inches(layout->Frame.Bottom) <= Inches(layout->Frame.Top)) {
        return Fail(TWCC_BADVALUE);
      }
      gSource.frame = layout->Frame;
    }
    layout->Frame = gSource.frame;
    layout->DocumentNumber = layout->PageNumber = layout->FrameNumber = 1;
    return TWRC_SUCCESS;
  }
  if (DG == DG_IMAGE && DAT == DAT_IMAGEMEMXFER && MSG == MSG_GET) {
    return MemoryStrip(*static_cast<TW_IMAGEMEMXFER*>(pData));
  }
  Unexpected("image", DAT, MSG);
  return Fail(TWCC_BADPROTOCOL);
}
