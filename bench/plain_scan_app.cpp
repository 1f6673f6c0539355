// A plain TWAIN application, as the benchmarks run one whole: it loads the
// manager given on its command line, opens the source named there, scans
// one page without the source's dialog and exits. In memory it receives
// the strips straight into an image of its own, as an application that owns
// its buffers may; in a native transfer the source's DIB is its image; in a
// file transfer the source writes the file given, in BMP or TIFF. It prints the image's width,
// height and bits per pixel, or what failed with exit status 1.
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "twain_records.h"

namespace {

constexpr TW_UINT16 kTwffTiff = 0;
constexpr TW_UINT16 kTwffBmp = TWFF_BMP;

// Filled in this order: gEntry by LoadManager, gApp by main, gPoints by the manager once it is
// open, and gSource by name in main and then completed when the source opens. SetMechanism and
// NativeTransfer call through gPoints, so they need that step done.
DSMENTRYPROC gEntry = nullptr;
TW_ENTRYPOINT gPoints{};
TW_IDENTITY gApp{}, gSource{};
bool gReady = false;

// Only notes that a transfer is ready. Scan reads the flag right after enabling, with no event
// loop, so the source has to report before MSG_ENABLEDS returns.
TW_UINT16 Callback(TW_IDENTITY*, TW_IDENTITY*, TW_UINT32, TW_UINT16, TW_UINT16 msg, TW_MEMREF) {
  if (msg == MSG_XFERREADY) gReady = true;
  return TWRC_SUCCESS;
}

// A null destination addresses the manager itself; Ds names the source instead.
TW_UINT16 Manager(TW_UINT16 dat, TW_UINT16 msg, void* data) {
  return gEntry(&gApp, nullptr, DG_CONTROL, dat, msg, data);
}

TW_UINT16 Ds(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
  return gEntry(&gApp, &gSource, dg, dat, msg, data);
}

// Hands its condition back, so calls can be chained with && and || and stop at the first failure,
// with that step named on stderr.
bool Check(bool good, const char* what) {
  if (!good) std::fprintf(stderr, "%s failed\n", what);
  return good;
}

bool SetMechanism(TW_UINT16 mechanism) {
  // The container comes from the manager's allocator because the source opens it by handle. This
  // program keeps ownership and frees it after the call, whether or not the source accepted the
  // value.
  TW_CAPABILITY cap{ICAP_XFERMECH, TWON_ONEVALUE, gPoints.DSM_MemAllocate(sizeof(TW_ONEVALUE))};
  auto* one = static_cast<TW_ONEVALUE*>(gPoints.DSM_MemLock(cap.hContainer));
  one->ItemType = TWTY_UINT16;
  one->Item = mechanism;
  gPoints.DSM_MemUnlock(cap.hContainer);
  const TW_UINT16 rc = Ds(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
  gPoints.DSM_MemFree(cap.hContainer);
  return rc == TWRC_SUCCESS;
}

// The strips of the preferred size, each pointed at its rows of the image.
bool MemoryTransfer(const TW_IMAGEINFO& info) {
  TW_SETUPMEMXFER setup{};
  if (!Check(Ds(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup) == TWRC_SUCCESS, "buffer sizes"))
    return false;
  // Rows are packed to whole bytes without further padding: 1001 pixels of 1 bit take (1001 + 7) /
  // 8 = 126 bytes.
  const size_t rowBytes = (size_t(info.ImageWidth) * size_t(info.BitsPerPixel) + 7) / 8;
  const size_t rows = size_t(info.ImageLength);
  // The buffer is left uninitialised, so this program does not write its memory before the source
  // does.
  const auto image = std::make_unique_for_overwrite<uint8_t[]>(rowBytes * rows);
  // Whole rows only: a preferred size of 65536 with rows of 7650 bytes gives 8 rows, or 61200
  // bytes. A row longer than the preferred size still gives 1.
  const size_t stripRows = std::max<size_t>(setup.Preferred / rowBytes, 1);
  size_t row = 0;
  TW_UINT16 rc = TWRC_SUCCESS;
  while (rc == TWRC_SUCCESS && row < rows) {
    TW_IMAGEMEMXFER xfer;
    // All bits set is TWAIN's "don't care" value, so a field the source leaves alone cannot pass
    // for a real figure. The Memory fields are set afterwards.
    std::memset(&xfer, 0xFF, sizeof xfer);
    xfer.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
    // The last strip is cut to the rows left: with 3300 rows in strips of 8, the strip at row 3296
    // asks for 4.
    xfer.Memory.Length = static_cast<TW_UINT32>(std::min(stripRows, rows - row) * rowBytes);
    xfer.Memory.TheMem = image.get() + row * rowBytes;
    rc = Ds(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
    // The strips lie directly one after another in the image, so a source that pads its rows would
    // put them at wrong offsets; the transfer is given up instead.
    if ((rc == TWRC_SUCCESS || rc == TWRC_XFERDONE) && xfer.BytesPerRow != rowBytes) {
      std::fprintf(stderr, "rows of %u bytes, not the %zu of the image\n", xfer.BytesPerRow,
                   rowBytes);
      return false;
    }
    // Advances by the rows delivered, not those asked for, so a short strip is followed without a
    // gap.
    if (rc == TWRC_SUCCESS || rc == TWRC_XFERDONE) row += xfer.Rows;
  }
  // TWRC_XFERDONE is the sole good end. An image filled while the source still answers
  // TWRC_SUCCESS counts as failed.
  return Check(rc == TWRC_XFERDONE, "memory transfer");
}

// The DIB is the image: looked at and freed.
bool NativeTransfer() {
  TW_HANDLE dib = nullptr;
  // The source allocates the DIB and passes ownership with the handle, so it is freed here even
  // when locking fails.
  if (!Check(Ds(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib) == TWRC_XFERDONE && dib != nullptr,
             "native transfer")) {
    return false;
  }
  const bool good = Check(gPoints.DSM_MemLock(dib) != nullptr, "locking the DIB");
  gPoints.DSM_MemUnlock(dib);
  gPoints.DSM_MemFree(dib);
  return good;
}

bool FileTransfer(const char* path, TW_UINT16 format) {
  TW_SETUPFILEXFER setup{};
  std::snprintf(setup.FileName, sizeof setup.FileName, "%s", path);
  setup.Format = format;
  // The file has to be named before the transfer, and && skips the transfer when naming failed. A
  // path longer than the field was cut by snprintf above. path must not be null, which main
  // ensures by passing argv[4] in the file modes.
  return Check(Ds(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup) == TWRC_SUCCESS,
               "setting the file") &&
         Check(Ds(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr) == TWRC_XFERDONE, "file transfer");
}

bool Scan(TW_UINT16 mechanism, const char* path, TW_UINT16 format) {
  // The zero in the first field asks for no dialog.
  TW_USERINTERFACE ui{0, 0, nullptr};
  TW_IMAGEINFO info{};
  if (!Check(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui) == TWRC_SUCCESS && gReady,
             "enabling") ||
      !Check(Ds(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info) == TWRC_SUCCESS && info.ImageLength > 0,
             "image info")) {
    return false;
  }
  bool good = mechanism == TWSX_MEMORY   ? MemoryTransfer(info)
              : mechanism == TWSX_NATIVE ? NativeTransfer()
                                         : FileTransfer(path, format);
  TW_PENDINGXFERS pending{};
  // &= does not short-circuit, so the transfer is ended and the source disabled even after a
  // failed transfer, while good keeps the failure.
  good &= Check(Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) == TWRC_SUCCESS,
                "ending the transfer");
  // Pages still waiting in the source are discarded, since one page is scanned per run and the
  // source cannot be disabled with transfers pending.
  if (pending.Count != 0) Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
  good &= Check(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui) == TWRC_SUCCESS, "disabling");
  if (good) {
    std::printf("%d x %d x %d\n", int(info.ImageWidth), int(info.ImageLength),
                int(info.BitsPerPixel));
  }
  return good;
}

bool LoadManager(const char* path) {
  void* manager = dlopen(path, RTLD_NOW);
  // Function and object pointers meet through memory, as POSIX has dlsym do.
  void* entry = manager != nullptr ? dlsym(manager, "DSM_Entry") : nullptr;
  // With no library or no symbol, entry is null and so is gEntry, so one test covers both
  // failures. The library stays loaded until the process exits.
  std::memcpy(&gEntry, &entry, sizeof gEntry);
  return gEntry != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 3 ? argv[3] : "";
  const bool file = mode == "bmp" || mode == "tiff";
  // The file modes need a fifth argument and the others must not have one. A missing mode is the
  // empty string, which matches none and ends in the usage text with status 2.
  if (argc != (file ? 5 : 4) || (!file && mode != "memory" && mode != "native")) {
    std::fprintf(stderr, "usage: %s MANAGER SOURCE memory|native|bmp FILE|tiff FILE\n", argv[0]);
    return 2;
  }
  if (!LoadManager(argv[1])) {
    std::fprintf(stderr, "cannot load the manager %s\n", argv[1]);
    return 1;
  }
  gApp.Version.MajorNum = 1;
  gApp.ProtocolMajor = 2;
  gApp.ProtocolMinor = 4;
  // DF_APP2 declares a TWAIN 2 application, which is what the entry points and the callback used
  // below belong to.
  gApp.SupportedGroups = DG_CONTROL | DG_IMAGE | DF_APP2;
  std::strcpy(gApp.Manufacturer, "Korvel");
  std::strcpy(gApp.ProductFamily, "Benchmarks");
  std::strcpy(gApp.ProductName, "Plain scan application");
  // The product name alone picks the source; opening it fills in the rest of the identity.
  std::snprintf(gSource.ProductName, sizeof gSource.ProductName, "%s", argv[2]);
  // TWAIN expects the caller to set the size before asking for the entry points.
  gPoints.Size = sizeof gPoints;
  TW_HANDLE parent = nullptr;
  TW_CALLBACK2 callback{nullptr, 0, 0};
  const DSMENTRYPROC callbackProc = Callback;
  std::memcpy(&callback.CallBackProc, &callbackProc, sizeof callbackProc);
  const TW_UINT16 mechanism = file ? TWSX_FILE : mode == "native" ? TWSX_NATIVE : TWSX_MEMORY;
  // Each step relies on those before it: the entry points need an open manager, the callback an
  // open source, and the mechanism the memory functions just fetched. The mechanism must also be
  // set before Scan enables the source.
  if (!Check(Manager(DAT_PARENT, MSG_OPENDSM, &parent) == TWRC_SUCCESS, "opening the manager") ||
      !Check(Manager(DAT_ENTRYPOINT, MSG_GET, &gPoints) == TWRC_SUCCESS, "the entry points") ||
      !Check(Manager(DAT_IDENTITY, MSG_OPENDS, &gSource) == TWRC_SUCCESS, "opening the source") ||
      !Check(Ds(DG_CONTROL, DAT_CALLBACK2, MSG_REGISTER_CALLBACK, &callback) == TWRC_SUCCESS,
             "registering the callback") ||
      !Check(SetMechanism(mechanism), "setting the mechanism")) {
    return 1;
  }
  bool good = Scan(mechanism, file ? argv[4] : nullptr, mode == "tiff" ? kTwffTiff : kTwffBmp);
  // Closes in the reverse order of opening, and also after a failed scan.
  good &= Check(Manager(DAT_IDENTITY, MSG_CLOSEDS, &gSource) == TWRC_SUCCESS, "closing the source");
  good &= Check(Manager(DAT_PARENT, MSG_CLOSEDSM, &parent) == TWRC_SUCCESS, "closing the manager");
  return good ? 0 : 1;
}
