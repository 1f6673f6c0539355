// A data source that answers capability requests from a script file, so the
// engine's tests can hand it containers no real scanner reports: malformed
// blocks, empty enumerations, a single negative resolution, nothing at all.
//
// The script (path in KORVEL_SCRIPT_SOURCE), one directive a line:
//   name <product name>                 announce a source (one per line)
//   get <cap> onevalue <type> <item>
//   get <cap> enum <type> <current> <item>...
//   get <cap> array <type> <item>...
//   get <cap> range <type> <min> <max> <step> <default> <current>
//   get <cap> raw <contype> <hex bytes>
//   set <cap> refuse | keep             refuse a MSG_SET, or accept it and
//                                       keep reporting the old value
//   layout <left> <top> <right> <bottom>
// Numbers are decimal or 0x hex; a number ending in "f" is a TW_FIX32. A
// capability without a "get" line is not supported. An accepted one-value
// MSG_SET becomes the capability's answer until the source is closed.
// Each request is appended to <script>.journal as one line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "twain/protocol/twain_protocol.h"
#include "win/memory.h"

using namespace twain;

namespace {

// Everything one pass over the script file yields. LoadScript fills it, and an accepted MSG_SET
// may later overwrite an entry of answers. A capability can stand in both refused and kept;
// SetCapability looks at refused first, so the refusal wins.
struct Script {
  std::vector<std::string> names;
  std::map<uint16_t, std::pair<uint16_t, std::vector<uint8_t>>> answers;  // cap -> container
  std::set<uint16_t> refused;
  std::set<uint16_t> kept;
  bool hasLayout = false;
  TW_FRAME layout{};
};

// Replaced as a whole at each MSG_GETFIRST and each MSG_OPENDS, so values stored by MSG_SET last
// no longer than the next of these.
Script gScript;

std::string ScriptPath() {
  const char* path = std::getenv("KORVEL_SCRIPT_SOURCE");
  return path != nullptr ? path : "";
}

// Opens, appends and closes for every line, so a test can read the journal while the source is
// still open. Without a script path, or when the file cannot be opened, the line is dropped and
// the request is answered all the same.
void Journal(const std::string& line) {
  const std::string path = ScriptPath();
  if (path.empty()) return;
  std::FILE* file = std::fopen((path + ".journal").c_str(), "a");
  if (file == nullptr) return;
  std::fprintf(file, "%s\n", line.c_str());
  std::fclose(file);
}

// Rounds to the nearest 1/65536, away from zero on a tie, then splits into a signed whole part and
// an unsigned fraction. 1.5 becomes raw 0x00018000, Whole 1 and Frac 0x8000; -0.5 becomes raw
// 0xFFFF8000, Whole -1 and Frac 0x8000, which again adds up to -0.5. The struct is copied as it
// lies in memory, so Put restores that layout when it writes the low byte first.
uint32_t Fix32Bits(double value) {
  const auto raw = static_cast<int32_t>(value * 65536.0 + (value < 0 ? -0.5 : 0.5));
  TW_FIX32 f{static_cast<TW_INT16>(raw >> 16), static_cast<TW_UINT16>(raw & 0xFFFF)};
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

uint32_t Number(const std::string& text) {
  if (!text.empty() && text.back() == 'f') return Fix32Bits(std::strtod(text.c_str(), nullptr));
  // Base 0 lets the prefix choose between decimal and hex. Parsing in 64 bits keeps 0xFFFFFFFF
  // from being clamped, and -1 wraps to the same 32 bits, from which Put takes the low bytes it
  // needs.
  return static_cast<uint32_t>(std::strtoll(text.c_str(), nullptr, 0));
}

// Width of one item in an array or enumeration. The item of a one-value and the five fields of a
// range take four bytes whatever their type, so Container does not ask here for those.
size_t ItemSize(uint16_t type) {
  switch (type) {
    case TWTY_INT8:
    case TWTY_UINT8:
      return 1;
    case TWTY_INT16:
    case TWTY_UINT16:
    case TWTY_BOOL:
      return 2;
    default:
      return 4;
  }
}

void Put(std::vector<uint8_t>& bytes, uint32_t value, size_t size) {
  for (size_t i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<std::string> Words(std::istringstream& in) {
  std::vector<std::string> words;
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

// Builds the container's bytes without padding, from the words after the kind. w must hold the
// words that kind needs, since LoadScript has only checked that the capability and the kind are
// there.
std::pair<uint16_t, std::vector<uint8_t>> Container(const std::string& kind,
                                                    const std::vector<std::string>& w) {
  std::vector<uint8_t> bytes;
  if (kind == "raw") {
    // Raw bytes go in unexamined, with no item type put in front, which is how a script forms a
    // block that contradicts its own container type.
    for (size_t i = 1; i < w.size(); ++i) bytes.push_back(static_cast<uint8_t>(Number(w[i])));
    return {static_cast<uint16_t>(Number(w[0])), bytes};
  }
  const auto type = static_cast<uint16_t>(Number(w[0]));
  Put(bytes, type, 2);
  if (kind == "onevalue") {
    Put(bytes, Number(w[1]), 4);
    return {TWON_ONEVALUE, bytes};
  }
  if (kind == "range") {
    for (size_t i = 1; i <= 5; ++i) Put(bytes, Number(w[i]), 4);
    return {TWON_RANGE, bytes};
  }
  const bool isEnum = kind == "enum";
  const size_t first = isEnum ? 2 : 1;
  // The count comes from the words left over, so an enumeration with only a type and a current
  // index gets count 0 and no items. Three two-byte items give 2 + 4 + 4 + 4 + 3 * 2 = 20 bytes:
  // type, count, current index, default index, items.
  Put(bytes, static_cast<uint32_t>(w.size() - first), 4);
  if (isEnum) {
    Put(bytes, Number(w[1]), 4);
    Put(bytes, 0, 4);
  }
  for (size_t i = first; i < w.size(); ++i) Put(bytes, Number(w[i]), ItemSize(type));
  return {isEnum ? TWON_ENUMERATION : TWON_ARRAY, bytes};
}

// Starts from an empty Script, so nothing from an earlier load survives. A file that cannot be
// read leaves it empty: no source is announced and each MSG_GET of a capability fails as
// unsupported. Lines with an unknown directive or too few words are skipped.
void LoadScript() {
  gScript = Script{};
  std::ifstream file(ScriptPath());
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream in(line);
    std::string directive;
    in >> directive;
    if (directive == "name") {
      std::string name;
      // Takes the rest of the line, since a product name may contain blanks that Words would split
      // at.
      std::getline(in >> std::ws, name);
      gScript.names.push_back(name);
      continue;
    }
    std::vector<std::string> w = Words(in);
    if (directive == "get" && w.size() >= 2) {
      const std::string kind = w[1];
      const auto cap = static_cast<uint16_t>(Number(w[0]));
      // A later "get" line for the same capability replaces the earlier one.
      gScript.answers[cap] = Container(kind, std::vector<std::string>(w.begin() + 2, w.end()));
    } else if (directive == "set" && w.size() == 2) {
      const auto cap = static_cast<uint16_t>(Number(w[0]));
      (w[1] == "refuse" ? gScript.refused : gScript.kept).insert(cap);
    } else if (directive == "layout" && w.size() == 4) {
      TW_FIX32* edges[] = {&gScript.layout.Left, &gScript.layout.Top, &gScript.layout.Right,
                           &gScript.layout.Bottom};
      // Edges are always fractions, so they are parsed directly and 8.5 needs no "f" suffix.
      for (size_t i = 0; i < 4; ++i) {
        const uint32_t bits = Fix32Bits(std::strtod(w[i].c_str(), nullptr));
        std::memcpy(edges[i], &bits, sizeof bits);
      }
      gScript.hasLayout = true;
    }
  }
}

std::string Hex(const uint8_t* data, size_t size) {
  std::string text;
  char byte[4];
  for (size_t i = 0; i < size; ++i) {
    std::snprintf(byte, sizeof byte, "%02x", data[i]);
    text += byte;
  }
  return text;
}

std::string CapText(uint16_t cap) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", cap);
  return text;
}

// Condition of the last failure. DAT_STATUS hands it out once and sets it back to success.
uint16_t gCondition = TWCC_SUCCESS;
size_t gNextDevice = 0;

TW_UINT16 Fail(uint16_t condition) {
  gCondition = condition;
  return TWRC_FAILURE;
}

// Walks the names of the script. Only MSG_GETFIRST reads the file and rewinds; MSG_GETNEXT carries
// on from gNextDevice until the names run out. A name too long for the identity's field is cut and
// still terminated.
TW_UINT16 Announce(TW_UINT16 msg, TW_IDENTITY* identity) {
  if (msg == MSG_GETFIRST) {
    LoadScript();
    gNextDevice = 0;
  }
  if (gNextDevice >= gScript.names.size()) return TWRC_ENDOFLIST;
  *identity = TW_IDENTITY{};
  identity->ProtocolMajor = 2;
  identity->SupportedGroups = DG_CONTROL | DG_IMAGE;
  std::snprintf(identity->ProductName, sizeof identity->ProductName, "%s",
                gScript.names[gNextDevice++].c_str());
  std::snprintf(identity->Manufacturer, sizeof identity->Manufacturer, "Korvel tests");
  return TWRC_SUCCESS;
}

TW_UINT16 GetCapability(TW_CAPABILITY* cap) {
  Journal("GET " + CapText(cap->Cap));
  const auto found = gScript.answers.find(cap->Cap);
  if (found == gScript.answers.end()) return Fail(TWCC_CAPUNSUPPORTED);
  const std::vector<uint8_t>& bytes = found->second.second;
  // An empty raw container still gets a one-byte block, so there is memory to lock and a handle to
  // return. The block is not freed here: under TWAIN the application frees the container of a
  // MSG_GET.
  HGLOBAL block = GlobalAlloc(GHND, bytes.empty() ? 1 : bytes.size());
  std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  cap->ConType = found->second.first;
  cap->hContainer = block;
  return TWRC_SUCCESS;
}

TW_UINT16 SetCapability(TW_CAPABILITY* cap) {
  const auto* data = static_cast<const uint8_t*>(GlobalLock(static_cast<HGLOBAL>(cap->hContainer)));
  const size_t size = GlobalSize(static_cast<HGLOBAL>(cap->hContainer));
  // A handle that cannot be locked gives an empty vector instead of a read through null. Otherwise
  // the whole block is copied, which may be longer than the container inside it.
  std::vector<uint8_t> bytes(data, data + (data != nullptr ? size : 0));
  GlobalUnlock(static_cast<HGLOBAL>(cap->hContainer));
  // Written before the refusal is decided, so refused requests show up in the journal too.
  Journal("SET " + CapText(cap->Cap) + " " + std::to_string(cap->ConType) + " " +
          Hex(bytes.data(), bytes.size()));
  if (gScript.refused.count(cap->Cap) != 0) return Fail(TWCC_BADVALUE);
  // Only a one-value becomes the new answer; other containers are accepted without changing what
  // MSG_GET reports. The stored one-value replaces a scripted enumeration or range, and it makes a
  // capability without a "get" line readable.
  if (cap->ConType == TWON_ONEVALUE && gScript.kept.count(cap->Cap) == 0) {
    gScript.answers[cap->Cap] = {TWON_ONEVALUE, bytes};
  }
  return TWRC_SUCCESS;
}

TW_UINT16 Layout(TW_UINT16 msg, TW_IMAGELAYOUT* layout) {
  if (msg == MSG_GET) {
    Journal("LAYOUT GET");
    if (!gScript.hasLayout) return Fail(TWCC_BADPROTOCOL);
    *layout = TW_IMAGELAYOUT{};
    layout->Frame = gScript.layout;
    return TWRC_SUCCESS;
  }
  // Every message other than MSG_GET ends up here. The frame is journaled but not stored, so a
  // later MSG_GET still reports the script's layout.
  Journal("LAYOUT SET " + Hex(reinterpret_cast<const uint8_t*>(layout), sizeof *layout));
  return TWRC_SUCCESS;
}

TW_UINT16 Control(TW_UINT16 dat, TW_UINT16 msg, void* data) {
  switch (dat) {
    case DAT_IDENTITY:
      if (msg == MSG_OPENDS) {
        // Reading the script again lets a test change it between listing and opening, and drops
        // what the previous session set.
        LoadScript();
        Journal(std::string("OPENDS ") + static_cast<TW_IDENTITY*>(data)->ProductName);
      } else if (msg == MSG_CLOSEDS) {
        Journal("CLOSEDS");
      }
      return TWRC_SUCCESS;
    case DAT_STATUS:
      static_cast<TW_STATUS*>(data)->ConditionCode = gCondition;
      gCondition = TWCC_SUCCESS;
      return TWRC_SUCCESS;
    case DAT_CAPABILITY:
      if (msg == MSG_GET) return GetCapability(static_cast<TW_CAPABILITY*>(data));
      if (msg == MSG_SET) return SetCapability(static_cast<TW_CAPABILITY*>(data));
      return Fail(TWCC_CAPBADOPERATION);
    default:
      return Fail(TWCC_BADPROTOCOL);
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) TW_UINT16 DS_Entry(TW_IDENTITY* origin,
                                                                     TW_UINT32 dg, TW_UINT16 dat,
                                                                     TW_UINT16 msg, void* data) {
  // Without an origin only the two listing requests are answered. The rest needs an origin, but no
  // session state is kept, so requests are not checked for their order.
  if (origin == nullptr) {
    const bool listing =
        dg == DG_CONTROL && dat == DAT_IDENTITY && (msg == MSG_GETFIRST || msg == MSG_GETNEXT);
    return listing ? Announce(msg, static_cast<TW_IDENTITY*>(data)) : TWRC_FAILURE;
  }
  if (dg == DG_IMAGE && dat == DAT_IMAGELAYOUT) {
    return Layout(msg, static_cast<TW_IMAGELAYOUT*>(data));
  }
  if (dg != DG_CONTROL) return Fail(TWCC_BADPROTOCOL);
  return Control(dat, msg, data);
}
