// Capability containers and image layouts from a scripted source, read
// through the engine's capability readers. The input: which reader, the
// return code, the container type, then the container's bytes.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "twain/capabilities/capability_primitives.h"
#include "twain/connection/connection.h"
#include "twain/parameters/twain_params.h"
#include "win/memory.h"

namespace {

// What the scripted source answers with; it stays the same for a whole run, however many requests
// a reader makes.
struct TScript {
  uint16_t rc = 0;
  uint16_t conType = 0;
  std::vector<uint8_t> container;
};
// The entry point has no parameter for user data, so the script reaches it through this global,
// which must be set before a reader runs.
TScript* gScript = nullptr;

twain::TW_UINT16 ScriptedEntry(twain::TW_IDENTITY*, twain::TW_IDENTITY*, twain::TW_UINT32,
                               twain::TW_UINT16 DAT, twain::TW_UINT16 MSG, void* pData) {
  const TScript& s = *gScript;
  if (s.rc != twain::TWRC_SUCCESS || pData == nullptr) return s.rc;
  if (DAT == twain::DAT_IMAGELAYOUT) {
    // Starts as zeros, so input shorter than the structure leaves the rest of the layout zero;
    // longer input is cut.
    twain::TW_IMAGELAYOUT layout{};
    if (!s.container.empty())
      std::memcpy(&layout, s.container.data(), std::min(s.container.size(), sizeof layout));
    std::memcpy(pData, &layout, sizeof layout);
  } else if (DAT == twain::DAT_CAPABILITY && MSG != twain::MSG_SET) {
    auto* cap = static_cast<twain::TW_CAPABILITY*>(pData);
    // The type and the bytes come from the input separately, so a container may be shorter than
    // its type calls for.
    cap->ConType = s.conType;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, s.container.size());
    if (block != nullptr && !s.container.empty()) {
      std::memcpy(GlobalLock(block), s.container.data(), s.container.size());
      GlobalUnlock(block);
    }
    cap->hContainer = block;
  }
  return twain::TWRC_SUCCESS;
}

// The remainder maps the byte to a reader: 24 % 11 is 2, so GetOneBool runs. The values read are
// dropped.
void Read(TGrec& g, uint8_t reader) {
  constexpr uint16_t cap = twain::ICAP_XRESOLUTION;
  TKVDoubleList doubles;
  TKVIntegerList integers;
  bool b = false;
  int32_t i = 0;
  double d = 0;
  std::string text;
  double left = 0, top = 0, right = 0, bottom = 0;
  switch (reader % 11) {
    case 0:
      GetFix32asDouble(g, cap, doubles);
      (void)doubles.AsString();
      break;
    case 1:
      GetUINT16asInteger(g, cap, integers);
      (void)integers.AsString();
      break;
    case 2:
      GetOneBool(g, cap, b);
      break;
    case 3:
      GetOneUINT16(g, cap, i);
      break;
    case 4:
      GetOneINT16(g, cap, i);
      break;
    case 5:
      GetOneINT32(g, cap, i);
      break;
    case 6:
      GetOneFIX32asDouble(g, cap, d);
      break;
    case 7:
      GetOneString(g, cap, text);
      break;
    case 8:
      GetCapabilityType(g, cap);
      break;
    case 9:
      GetAcquireFrame(g, left, top, right, bottom);
      break;
    case 10:
      SetOneUINT16Capability(g, cap, 1);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  korvel::fuzz::TFuzzInput in(data, size);
  TScript script;
  const uint8_t reader = in.Next<uint8_t>();
  script.rc = in.Next<uint8_t>();
  script.conType = in.Next<uint16_t>();
  // The first four bytes went to the reader, the return code and the type, so ten bytes of input
  // leave six for the container. Inputs of four bytes or fewer give an empty one.
  script.container.resize(size > 4 ? size - 4 : 0);
  in.Take(script.container.data(), script.container.size());
  gScript = &script;

  static TKVTwainParams params(nullptr);
  TGrec g;
  KVTW_InitGrec(g);
  // State 4 in TWAIN is an open source that is not yet enabled, where capabilities are negotiated.
  g.nState = 4;
  g.TWParams = &params;
  g.DSM_Entry = ScriptedEntry;
  Read(g, reader);
  return 0;
}
