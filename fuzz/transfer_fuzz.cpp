// Image descriptions and strips (or a DIB, or a transfer file) from a
// scripted source, through the engine's single-image transfer. The input:
// the transfer mode and flags, then for each request the return code and
// what the source writes.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "fuzz_input.h"
#include "image/image_error.h"
#include "image/image_limits.h"
#include "image/io_params.h"
#include "twain/connection/connection.h"
#include "twain/parameters/twain_params.h"
#include "twain/transfers/xfer_ready.h"
#include "win/files.h"
#include "win/memory.h"

namespace {

using korvel::fuzz::TFuzzInput;

struct TScript {
  TFuzzInput& in;
  std::string fileName;  // the transfer file the engine named
};
TScript* gScript = nullptr;

// The bytes of a block or file: a 16-bit length, then that many bytes.
template <typename Write>
void Content(TFuzzInput& in, Write write) {
  std::string bytes(in.Next<uint16_t>(), '\0');
  bytes.resize(in.Take(bytes.data(), bytes.size()));
  write(bytes);
}

void WriteStrip(TFuzzInput& in, twain::TW_IMAGEMEMXFER& xfer) {
  // The strip's description, up to its memory record, which stays the engine's.
  in.Take(&xfer, offsetof(twain::TW_IMAGEMEMXFER, Memory));
  // Copied out: the packed fields cannot be bound to references.
  const twain::TW_MEMORY memory = xfer.Memory;
  const uint32_t written = xfer.BytesWritten;
  const bool handle = (memory.Flags & twain::TWMF_HANDLE) != 0;
  const auto block = static_cast<HGLOBAL>(memory.TheMem);
  auto* to = static_cast<uint8_t*>(handle ? GlobalLock(block) : memory.TheMem);
  if (to != nullptr) in.Take(to, std::min(written, memory.Length));
  if (handle) GlobalUnlock(block);
}

twain::TW_UINT16 ScriptedEntry(twain::TW_IDENTITY*, twain::TW_IDENTITY*, twain::TW_UINT32,
                               twain::TW_UINT16 DAT, twain::TW_UINT16 MSG, void* pData) {
  TFuzzInput& in = gScript->in;
  if (in.Empty()) return twain::TWRC_FAILURE;
  const twain::TW_UINT16 rc = in.Next<uint8_t>();
  const bool done = rc == twain::TWRC_XFERDONE;
  switch (DAT) {
    case twain::DAT_IMAGEINFO:
      in.Take(pData, sizeof(twain::TW_IMAGEINFO));
      break;
    case twain::DAT_SETUPMEMXFER: {
      // The engine takes a buffer of whatever size the source prefers, up
      // to 4 GiB; sizes stay below 16 MiB here so that runs stay fast.
      twain::TW_SETUPMEMXFER setup{};
      in.Take(&setup, sizeof setup);
      setup.MinBufSize %= 1u << 24, setup.MaxBufSize %= 1u << 24, setup.Preferred %= 1u << 24;
      std::memcpy(pData, &setup, sizeof setup);
      break;
    }
    case twain::DAT_PENDINGXFERS:
      in.Take(pData, sizeof(twain::TW_PENDINGXFERS));
      break;
    case twain::DAT_IMAGEMEMXFER:
      WriteStrip(in, *static_cast<twain::TW_IMAGEMEMXFER*>(pData));
      break;
    case twain::DAT_IMAGENATIVEXFER:
      if (done)
        Content(in, [pData](const std::string& dib) {
          HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, dib.size());
          if (block != nullptr && !dib.empty())
            std::memcpy(GlobalLock(block), dib.data(), dib.size()), GlobalUnlock(block);
          *static_cast<HGLOBAL*>(pData) = block;
        });
      break;
    case twain::DAT_SETUPFILEXFER:
      if (MSG == twain::MSG_SET)
        gScript->fileName = static_cast<twain::TW_SETUPFILEXFER*>(pData)->FileName;
      else
        in.Take(pData, sizeof(twain::TW_SETUPFILEXFER));
      break;
    case twain::DAT_IMAGEFILEXFER:
      if (done && !gScript->fileName.empty())
        Content(in, [](const std::string& file) {
          std::unique_ptr<char, decltype(&std::free)> path(
              KorvelPosixPath(gScript->fileName.c_str()), &std::free);
          if (path) std::ofstream(path.get(), std::ios::binary | std::ios::trunc) << file;
        });
      break;
    default:
      break;
  }
  return rc;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetKVMaxImagePixels(1 << 22);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzInput in(data, size);
  const uint8_t mode = in.Next<uint8_t>();
  const uint8_t flags = in.Next<uint8_t>();
  TScript script{in, {}};
  gScript = &script;

  static TKVTwainParams params(nullptr);
  params.SetUseMemoryHandle(flags & 1);
  TKVBitmap bitmap;
  TIOParams io;
  TGrec g;
  KVTW_InitGrec(g);
  g.nState = 6;
  g.TWParams = &params;
  g.DSM_Entry = ScriptedEntry;
  g.TransferMode = static_cast<TKVTransferMode>(mode % 3);
  g.NativePixelFormat = (flags & 2) != 0;
  g.fBitmap = &bitmap;
  g.IOParams = &io;
  try {
    KVTW_XferReady(g);
  } catch (const EKVImageError&) {
    // The image library's errors reach the caller by design.
  }
  return 0;
}
