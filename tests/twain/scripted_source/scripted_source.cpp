// A data source for the engine's tests that behaves as its script says: one
// device, "Scripted Source", whose image description, memory strips, native
// DIB and transfer file come from the script (script.h), so that a test can
// hand the engine what real drivers hand over, damaged or not. It keeps the
// TWAIN states of its one session like a driver, refusing requests out of
// order, and writes every request it gets to <script>.journal. It is a
// TWAIN 1.x source of the Linux kind: its blocks are fixed (the handle is the
// address), and a handle the platform does not know, such as a block of the
// standard manager's memory functions, is read as the pointer.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "script.h"
#include "twain/protocol/device_listing.h"
#include "twain/protocol/twain_protocol.h"
#include "win/memory.h"
#include "win/message.h"
#include "win/window.h"

using namespace twain;

namespace {

// Must stay equal to kScriptedSource in scripted_fixture.h, the name by which the tests select
// this source.
constexpr const char* kProductName = "Scripted Source";

// Everything one opening of the source remembers. The record outlives the closing, so the close
// request itself can still be journaled; the next successful Open replaces it as a whole.
struct Session {
  scripted::Script script;
  std::string journal;
  int state = 3;  // 3: closed, 4: open, 5: enabled, 6: transfer ready, 7: transferring
  HWND parent = nullptr;
  size_t nextStrip = 0;
  bool transferred = false;
  TW_UINT16 condition = TWCC_SUCCESS;
  std::map<TW_UINT16, TW_UINT16> capabilities;
  std::string fileName;
};

Session gSession;
// Set once the device has been given out, so that the listing ends after one entry; MSG_GETFIRST
// clears it.
bool gListed = false;

uint8_t* LockBlock(TW_HANDLE handle) {
  auto* block = static_cast<HGLOBAL>(handle);
  // GlobalSize gives 0 on failure, so the last error tells an unknown handle from other cases. It
  // is cleared first, or an older error could make a known block pass for a plain pointer.
  SetLastError(ERROR_SUCCESS);
  if (GlobalSize(block) == 0 && GetLastError() == ERROR_INVALID_HANDLE) {
    return static_cast<uint8_t*>(handle);
  }
  return static_cast<uint8_t*>(GlobalLock(block));
}

// The result is ignored, because LockBlock may have taken the handle as a plain address and locked
// nothing.
void UnlockBlock(TW_HANDLE handle) { GlobalUnlock(static_cast<HGLOBAL>(handle)); }

// UserInterface posts this message and Event recognises it, so both must use the same id. It is
// registered once, on first use.
UINT NoticeMessage() {
  static const UINT id = RegisterWindowMessageA("KorvelScriptedSource");
  return id;
}

std::string Name(TW_UINT16 dat, TW_UINT16 msg) {
  static const std::map<TW_UINT16, const char*> dats = {
      {DAT_CAPABILITY, "DAT_CAPABILITY"},
      {DAT_EVENT, "DAT_EVENT"},
      {DAT_IDENTITY, "DAT_IDENTITY"},
      {DAT_PENDINGXFERS, "DAT_PENDINGXFERS"},
      {DAT_SETUPMEMXFER, "DAT_SETUPMEMXFER"},
      {DAT_SETUPFILEXFER, "DAT_SETUPFILEXFER"},
      {DAT_STATUS, "DAT_STATUS"},
      {DAT_USERINTERFACE, "DAT_USERINTERFACE"},
      {DAT_IMAGEINFO, "DAT_IMAGEINFO"},
      {DAT_IMAGEMEMXFER, "DAT_IMAGEMEMXFER"},
      {DAT_IMAGENATIVEXFER, "DAT_IMAGENATIVEXFER"},
      {DAT_IMAGEFILEXFER, "DAT_IMAGEFILEXFER"}};
  static const std::map<TW_UINT16, const char*> msgs = {{MSG_GET, "MSG_GET"},
                                                        {MSG_GETCURRENT, "MSG_GETCURRENT"},
                                                        {MSG_GETDEFAULT, "MSG_GETDEFAULT"},
                                                        {MSG_SET, "MSG_SET"},
                                                        {MSG_RESET, "MSG_RESET"},
                                                        {MSG_OPENDS, "MSG_OPENDS"},
                                                        {MSG_CLOSEDS, "MSG_CLOSEDS"},
                                                        {MSG_ENABLEDS, "MSG_ENABLEDS"},
                                                        {MSG_DISABLEDS, "MSG_DISABLEDS"},
                                                        {MSG_PROCESSEVENT, "MSG_PROCESSEVENT"},
                                                        {MSG_ENDXFER, "MSG_ENDXFER"}};
  // A request missing from the tables still gets a line, as "DAT_?" or "MSG_?"; a new request
  // needs an entry here before tests can look for it by name.
  const auto d = dats.find(dat);
  const auto m = msgs.find(msg);
  char text[64];
  std::snprintf(text, sizeof text, "%s %s", d != dats.end() ? d->second : "DAT_?",
                m != msgs.end() ? m->second : "MSG_?");
  return text;
}

void Journal(TW_UINT16 dat, TW_UINT16 msg, TW_UINT16 rc, const std::string& extra = "") {
  // There is no path before the first opening, nor when the environment variable is not set.
  if (gSession.journal.empty()) return;
  // The file is opened anew for each line, so a test can read or remove the journal while the
  // source is open.
  std::ofstream out(gSession.journal, std::ios::app);
  // DS_Entry calls this after the request was handled, so the state is the one the request left: a
  // successful opening reads "DAT_IDENTITY MSG_OPENDS rc=0 state=4".
  out << Name(dat, msg) << " rc=" << rc << " state=" << gSession.state << extra << "\n";
}

// Keeps the reason for the next DAT_STATUS request and returns the failure code, so a handler can
// refuse and leave in one statement.
TW_UINT16 Fail(TW_UINT16 condition) {
  gSession.condition = condition;
  return TWRC_FAILURE;
}

TW_UINT16 Open() {
  if (gSession.state != 3) return Fail(TWCC_SEQERROR);
  const char* path = std::getenv("KORVEL_SCRIPTED_SOURCE");
  // Capabilities, strip position and file name start afresh at every opening. This must come
  // before the script and the state are stored, since it overwrites both.
  gSession = Session{};
  if (path != nullptr) {
    gSession.script = scripted::ReadScript(path);
    gSession.journal = std::string(path) + ".journal";
  }
  gSession.state = 4;
  return TWRC_SUCCESS;
}

// Every capability is a choice of 0, 1 and 2, the stored one current: enough
// for the engine to settle units, pixel layout and transfer mechanism.
TW_UINT16 Capability(TW_UINT16 msg, TW_CAPABILITY& cap) {
  // A capability not seen before is created here with the value 0, whatever its code.
  TW_UINT16& current = gSession.capabilities[cap.Cap];
  if (msg == MSG_SET) {
    const uint8_t* block = LockBlock(cap.hContainer);
    if (block == nullptr) return Fail(TWCC_BADVALUE);
    uint16_t value = 0;
    // A one-value container holds a 16-bit item type before its value, hence offset 2. Any other
    // container is read as an enumeration, and its first item is taken, not the one at its current
    // index.
    std::memcpy(&value, block + (cap.ConType == TWON_ONEVALUE ? 2 : kEnumerationHeaderSize), 2);
    UnlockBlock(cap.hContainer);
    current = value;
    return TWRC_SUCCESS;
  }
  if (msg != MSG_GET && msg != MSG_GETCURRENT && msg != MSG_GETDEFAULT) {
    return Fail(TWCC_CAPBADOPERATION);
  }
  // Room for the header and three 16-bit items. GPTR clears the block, so the default index, which
  // is not written below, stays 0. The block is not freed here; it goes to the caller in
  // hContainer.
  HGLOBAL block = GlobalAlloc(GPTR, kEnumerationHeaderSize + 3 * 2);
  auto* e = static_cast<uint8_t*>(GlobalLock(block));
  const TW_UINT16 type = TWTY_UINT16;
  const TW_UINT32 count = 3;
  // A stored value above 2 has no item in the list, so after a set of 5 the index points at the
  // last item, 2.
  const TW_UINT32 index = std::min<TW_UINT32>(current, 2);
  // The 32-bit fields lie at offsets 2 and 6, which are not aligned for them, so the header is
  // written with memcpy.
  std::memcpy(e, &type, 2);
  std::memcpy(e + 2, &count, 4);
  std::memcpy(e + 6, &index, 4);
  for (uint16_t i = 0; i < 3; ++i) std::memcpy(e + kEnumerationHeaderSize + 2 * i, &i, 2);
  GlobalUnlock(block);
  cap.ConType = TWON_ENUMERATION;
  cap.hContainer = block;
  return TWRC_SUCCESS;
}

TW_UINT16 ImageInfo(TW_IMAGEINFO& info) {
  if (gSession.state < 6) return Fail(TWCC_SEQERROR);
  const scripted::Script& s = gSession.script;
  info = TW_IMAGEINFO{};
  info.XResolution.Whole = info.YResolution.Whole = 100;
  info.ImageWidth = s.width;
  // With length = -1 and length_after = 4, the description says -1 until a transfer has answered
  // TWRC_XFERDONE, and 4 from then on.
  info.ImageLength = gSession.transferred ? s.LengthAfter() : s.length;
  info.SamplesPerPixel = s.bits == 24 ? 3 : 1;
  for (int i = 0; i < info.SamplesPerPixel; ++i) info.BitsPerSample[i] = 8;
  info.BitsPerPixel = s.bits;
  info.PixelType = s.bits == 24 ? TWPT_RGB : TWPT_GRAY;
  info.Compression = TWCP_NONE;
  return TWRC_SUCCESS;
}

// Copies the script's numbers into the record unchecked and fills the caller's buffer with the
// strip pattern. Flags, length and address of the memory stay as the caller gave them.
void FillStrip(const scripted::Strip& strip, TW_IMAGEMEMXFER& xfer) {
  xfer.Compression = TWCP_NONE;
  xfer.BytesPerRow = strip.bytesPerRow;
  xfer.Columns = strip.columns;
  xfer.Rows = strip.rows;
  xfer.XOffset = strip.xOffset;
  xfer.YOffset = strip.yOffset;
  xfer.BytesWritten = strip.bytesWritten;
  const bool handle = (xfer.Memory.Flags & TWMF_HANDLE) != 0;
  auto* mem = handle ? LockBlock(xfer.Memory.TheMem) : static_cast<uint8_t*>(xfer.Memory.TheMem);
  // The buffer's length limits what is stored, not what is reported: a strip of 100 bytes into a
  // buffer of 64 stores 64 and still says 100 in BytesWritten.
  const size_t room = std::min<size_t>(strip.bytesWritten, xfer.Memory.Length);
  for (size_t k = 0; mem != nullptr && k < room; ++k) {
    mem[k] = scripted::StripByte(strip.yOffset, strip.bytesPerRow, k);
  }
  if (handle && mem != nullptr) UnlockBlock(xfer.Memory.TheMem);
}

TW_UINT16 MemoryStrip(TW_IMAGEMEMXFER& xfer) {
  if (gSession.state != 6 && gSession.state != 7) return Fail(TWCC_SEQERROR);
  const std::vector<scripted::Strip>& strips = gSession.script.strips;
  if (strips.empty()) return Fail(TWCC_BUMMER);
  // With two strips, the first and second requests get index 0 and 1. The third raises nextStrip
  // to 3 and is held at index 1, which the next test refuses unless the last strip repeats.
  const size_t index = std::min(gSession.nextStrip++, strips.size() - 1);
  if (index == strips.size() - 1 && gSession.nextStrip > strips.size() &&
      !gSession.script.repeatLastStrip) {
    return Fail(TWCC_SEQERROR);
  }
  const scripted::Strip& strip = strips[index];
  if (strip.rc == TWRC_SUCCESS || strip.rc == TWRC_XFERDONE) {
    FillStrip(strip, xfer);
    gSession.state = 7;
    // From the final strip on, ImageInfo gives the length after the transfer.
    gSession.transferred = strip.rc == TWRC_XFERDONE;
  } else if (gSession.script.tamperMemory) {
    // Static, so the address written into the caller's record stays valid after the return. The
    // length stated below is far more than these 16 bytes.
    static uint8_t own[16];
    xfer.Memory.Flags = TWMF_DSOWNS | TWMF_POINTER;
    xfer.Memory.Length = 0xFFFFFFFF;
    xfer.Memory.TheMem = own;
  }
  // Any other answer leaves the transfer ready to be reset, as the engine
  // expects of a failed request.
  if (strip.rc == TWRC_CANCEL) gSession.state = 7;
  // State 6 is where Pending accepts MSG_RESET; a cancelled transfer stays in 7, where MSG_ENDXFER
  // is the request it accepts.
  if (strip.rc != TWRC_SUCCESS && strip.rc != TWRC_XFERDONE && strip.rc != TWRC_CANCEL) {
    gSession.state = 6;
  }
  if (strip.rc == TWRC_FAILURE) gSession.condition = TWCC_BUMMER;
  return strip.rc;
}

// Marks the transfer done on the script's answer.
TW_UINT16 Transferred() {
  const TW_UINT16 rc = gSession.script.xferRc;
  // Any other answer leaves the state at 6, so the transfer can be tried again or reset.
  if (rc == TWRC_XFERDONE || rc == TWRC_CANCEL) gSession.state = 7;
  gSession.transferred = rc == TWRC_XFERDONE;
  if (rc == TWRC_FAILURE) gSession.condition = TWCC_BUMMER;
  return rc;
}

TW_UINT16 NativeImage(TW_HANDLE& handle) {
  if (gSession.state != 6) return Fail(TWCC_SEQERROR);
  const scripted::Script& s = gSession.script;
  // The block is the application's only with the image.
  if (s.xferRc != TWRC_XFERDONE) return Transferred();
  const std::vector<uint8_t> dib = scripted::PackedDIB(s.width, s.ImageRows(), s.bits);
  // dib_bytes can shorten the block but not lengthen it. The default 16 by 4 grey image takes 40 +
  // 1024 + 64 = 1128 bytes; with dib_bytes = 1100 the last 28 are missing while the header still
  // describes the whole image.
  const size_t size = std::min(dib.size(), s.dibBytes.value_or(dib.size()));
  HGLOBAL block = GlobalAlloc(GPTR, size);
  std::memcpy(GlobalLock(block), dib.data(), size);
  GlobalUnlock(block);
  // The handle is handed over without being freed here, and the source keeps no copy of it.
  handle = block;
  return Transferred();
}

// A driver that takes its time inside the transfer, until a test lets it go on.
void WaitFor(const std::string& path) {
  // A steady clock keeps the limit at a minute even if the system time is changed. Running out of
  // time is not reported; the transfer then goes on as if the path had appeared.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TW_UINT16 FileImage() {
  if (gSession.state != 6) return Fail(TWCC_SEQERROR);
  const scripted::Script& s = gSession.script;
  const std::vector<uint8_t> file = scripted::BMPFile(s.width, s.ImageRows(), s.bits);
  const size_t size = std::min(file.size(), s.fileBytes.value_or(file.size()));
  // The name comes from an earlier MSG_SET of DAT_SETUPFILEXFER. Without one it is empty, the
  // stream cannot open, and the request fails below with the state still 6.
  std::ofstream out(gSession.fileName, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(size));
  // Closing flushes the data, so the test of the stream also sees late write errors, and the file
  // is complete on disk before any wait begins.
  out.close();
  if (!out) return Fail(TWCC_OPERATIONERROR);
  if (!s.fileHold.empty()) WaitFor(s.fileHold);
  return Transferred();
}

TW_UINT16 SetupFile(TW_UINT16 msg, TW_SETUPFILEXFER& setup) {
  if (msg == MSG_SET) {
    // A name that fills the whole array has no terminating zero, so the length is bounded by the
    // array.
    gSession.fileName.assign(setup.FileName, strnlen(setup.FileName, sizeof setup.FileName));
    return TWRC_SUCCESS;
  }
  // Any other message gets a cleared record with the BMP format; the name set before is not given
  // back.
  setup = TW_SETUPFILEXFER{};
  setup.Format = TWFF_BMP;
  return TWRC_SUCCESS;
}

TW_UINT16 Pending(TW_UINT16 msg, TW_PENDINGXFERS& pending) {
  // MSG_ENDXFER is accepted in states 6 and 7, MSG_RESET in 6 alone. Both end in state 5, with no
  // further image pending.
  const bool allowed = msg == MSG_ENDXFER ? gSession.state >= 6 : gSession.state == 6;
  if (!allowed || (msg != MSG_ENDXFER && msg != MSG_RESET)) return Fail(TWCC_SEQERROR);
  pending.Count = 0;
  gSession.state = 5;
  return TWRC_SUCCESS;
}

TW_UINT16 UserInterface(TW_UINT16 msg, TW_USERINTERFACE& ui) {
  if (msg == MSG_ENABLEDS && gSession.state == 4) {
    gSession.state = 5;
    gSession.parent = static_cast<HWND>(ui.hParent);
    // The image is announced through the application's own message loop: the notice is posted to
    // the parent window and takes effect once the loop passes it back in a DAT_EVENT request.
    PostMessageA(gSession.parent, NoticeMessage(), 0, 0);
    return TWRC_SUCCESS;
  }
  if (msg == MSG_DISABLEDS && gSession.state == 5) {
    gSession.state = 4;
    return TWRC_SUCCESS;
  }
  return Fail(TWCC_SEQERROR);
}

TW_UINT16 Event(TW_EVENT& event) {
  const auto* msg = static_cast<const MSG*>(event.pEvent);
  // Set before the test, so a message that is not the source's also leaves a defined answer.
  event.TWMessage = MSG_NULL;
  // The state check drops a notice that arrives after the source was disabled, or once the
  // transfer is already ready.
  if (msg == nullptr || msg->message != NoticeMessage() || gSession.state != 5) {
    return TWRC_NOTDSEVENT;
  }
  event.TWMessage = MSG_XFERREADY;
  gSession.state = 6;
  return TWRC_DSEVENT;
}

TW_UINT16 Request(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
  // Opening is the one request handled here while the source is closed, so it comes before the
  // state test that refuses the rest.
  if (dat == DAT_IDENTITY && msg == MSG_OPENDS) return Open();
  if (gSession.state < 4) return Fail(TWCC_SEQERROR);
  if (dg == DG_CONTROL && dat == DAT_IDENTITY && msg == MSG_CLOSEDS) {
    // An enabled source must be disabled before it can be closed.
    if (gSession.state != 4) return Fail(TWCC_SEQERROR);
    gSession.state = 3;
    return TWRC_SUCCESS;
  }
  switch (dat) {
    case DAT_CAPABILITY:
      return Capability(msg, *static_cast<TW_CAPABILITY*>(data));
    case DAT_USERINTERFACE:
      return UserInterface(msg, *static_cast<TW_USERINTERFACE*>(data));
    case DAT_EVENT:
      return Event(*static_cast<TW_EVENT*>(data));
    case DAT_IMAGEINFO:
      return ImageInfo(*static_cast<TW_IMAGEINFO*>(data));
    case DAT_SETUPMEMXFER: {
      auto& setup = *static_cast<TW_SETUPMEMXFER*>(data);
      setup.MinBufSize = 16;
      setup.MaxBufSize = 1 << 24;
      // Taken from the script as it stands, so it may lie outside the minimum and maximum given
      // above.
      setup.Preferred = gSession.script.preferred;
      return TWRC_SUCCESS;
    }
    case DAT_IMAGEMEMXFER:
      return MemoryStrip(*static_cast<TW_IMAGEMEMXFER*>(data));
    case DAT_IMAGENATIVEXFER:
      return NativeImage(*static_cast<TW_HANDLE*>(data));
    case DAT_SETUPFILEXFER:
      return SetupFile(msg, *static_cast<TW_SETUPFILEXFER*>(data));
    case DAT_IMAGEFILEXFER:
      return FileImage();
    case DAT_PENDINGXFERS:
      return Pending(msg, *static_cast<TW_PENDINGXFERS*>(data));
    default:
      return Fail(TWCC_BADPROTOCOL);
  }
}

// Describes the memory the engine offered for a strip, for the journal line; other requests add
// nothing.
std::string Received(TW_UINT16 dat, const void* data) {
  if (dat != DAT_IMAGEMEMXFER || data == nullptr) return {};
  const auto& xfer = *static_cast<const TW_IMAGEMEMXFER*>(data);
  char memory[32];
  std::snprintf(memory, sizeof memory, "%p", xfer.Memory.TheMem);
  return " length=" + std::to_string(xfer.Memory.Length) +
         " flags=" + std::to_string(xfer.Memory.Flags) + " mem=" + memory;
}

void Describe(TW_IDENTITY& device) {
  // Clears the whole record first, so fields not set below, the Id among them, are 0 or empty.
  device = TW_IDENTITY{};
  device.Version.MajorNum = 1;
  std::strcpy(device.Version.Info, "scripted 1.0");
  device.ProtocolMajor = TWON_PROTOCOLMAJOR;
  device.ProtocolMinor = TWON_PROTOCOLMINOR;
  device.SupportedGroups = DG_CONTROL | DG_IMAGE;
  std::strcpy(device.Manufacturer, "Korvel Tests");
  std::strcpy(device.ProductFamily, "Scripted");
  std::strcpy(device.ProductName, kProductName);
}

}  // namespace

// Listed with MSG_GETFIRST/MSG_GETNEXT, as the project's own libraries are.
KORVEL_DECLARE_DEVICE_LISTING;

// Entry point of the library. Listing and identity requests are answered without a session and
// status requests from the stored condition; none of these reach the journal. Everything else goes
// through Request and is then journaled with its result.
extern "C" __attribute__((visibility("default"))) TW_UINT16 DS_Entry(TW_IDENTITY* pOrigin,
                                                                     TW_UINT32 dg, TW_UINT16 dat,
                                                                     TW_UINT16 msg, void* data) {
  if (dg == DG_CONTROL && dat == DAT_IDENTITY && pOrigin == nullptr) {
    if (msg == MSG_GETFIRST) gListed = false;
    if (gListed) return TWRC_ENDOFLIST;
    gListed = true;
    Describe(*static_cast<TW_IDENTITY*>(data));
    return TWRC_SUCCESS;
  }
  // The standard manager's way of learning the one source of a library.
  if (dg == DG_CONTROL && dat == DAT_IDENTITY && msg == MSG_GET) {
    Describe(*static_cast<TW_IDENTITY*>(data));
    return TWRC_SUCCESS;
  }
  if (dg == DG_CONTROL && dat == DAT_STATUS) {
    // Answered before Request can refuse it by state, so the reason for a failure can be read even
    // while the source is closed. Reading it resets the condition to success.
    static_cast<TW_STATUS*>(data)->ConditionCode = gSession.condition;
    gSession.condition = TWCC_SUCCESS;
    return TWRC_SUCCESS;
  }
  // Taken before the request runs, because MemoryStrip may overwrite the memory description in the
  // same record.
  const std::string received = Received(dat, data);
  const TW_UINT16 rc = Request(dg, dat, msg, data);
  // The application offers the messages of its loop as events, so those that are not the source's
  // are left out to keep the journal readable.
  if (dat != DAT_EVENT || rc == TWRC_DSEVENT) Journal(dat, msg, rc, received);
  return rc;
}
