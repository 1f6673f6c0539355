#include "sources/kit/names.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "twain/protocol/twain_protocol.h"

namespace korvel::source {
namespace {

using namespace twain;

template <size_t N>
std::string Lookup(const std::array<std::pair<uint32_t, const char*>, N>& table, uint32_t code) {
  for (const auto& [value, name] : table) {
    if (value == code) return name;
  }
  return Hex16(code);
}

constexpr std::array<std::pair<uint32_t, const char*>, 2> kGroups{{
    {DG_CONTROL, "DG_CONTROL"},
    {DG_IMAGE, "DG_IMAGE"},
}};

constexpr std::array<std::pair<uint32_t, const char*>, 16> kDats{{
    {DAT_NULL, "DAT_NULL"},
    {DAT_CAPABILITY, "DAT_CAPABILITY"},
    {DAT_EVENT, "DAT_EVENT"},
    {DAT_IDENTITY, "DAT_IDENTITY"},
    {DAT_PARENT, "DAT_PARENT"},
    {DAT_PENDINGXFERS, "DAT_PENDINGXFERS"},
    {DAT_SETUPMEMXFER, "DAT_SETUPMEMXFER"},
    {DAT_SETUPFILEXFER, "DAT_SETUPFILEXFER"},
    {DAT_STATUS, "DAT_STATUS"},
    {DAT_USERINTERFACE, "DAT_USERINTERFACE"},
    {DAT_CUSTOMDSDATA, "DAT_CUSTOMDSDATA"},
    {DAT_IMAGEINFO, "DAT_IMAGEINFO"},
    {DAT_IMAGELAYOUT, "DAT_IMAGELAYOUT"},
    {DAT_IMAGEMEMXFER, "DAT_IMAGEMEMXFER"},
    {DAT_IMAGENATIVEXFER, "DAT_IMAGENATIVEXFER"},
    {DAT_IMAGEFILEXFER, "DAT_IMAGEFILEXFER"},
}};

constexpr std::array<std::pair<uint32_t, const char*>, 24> kMessages{{
    {MSG_NULL, "MSG_NULL"},
    {MSG_GET, "MSG_GET"},
    {MSG_GETCURRENT, "MSG_GETCURRENT"},
    {MSG_GETDEFAULT, "MSG_GETDEFAULT"},
    {MSG_GETFIRST, "MSG_GETFIRST"},
    {MSG_GETNEXT, "MSG_GETNEXT"},
    {MSG_SET, "MSG_SET"},
    {MSG_RESET, "MSG_RESET"},
    {MSG_QUERYSUPPORT, "MSG_QUERYSUPPORT"},
    {MSG_XFERREADY, "MSG_XFERREADY"},
    {MSG_CLOSEDSREQ, "MSG_CLOSEDSREQ"},
    {MSG_CLOSEDSOK, "MSG_CLOSEDSOK"},
    {MSG_DEVICEEVENT, "MSG_DEVICEEVENT"},
    {MSG_OPENDSM, "MSG_OPENDSM"},
    {MSG_CLOSEDSM, "MSG_CLOSEDSM"},
    {MSG_OPENDS, "MSG_OPENDS"},
    {MSG_CLOSEDS, "MSG_CLOSEDS"},
    {MSG_USERSELECT, "MSG_USERSELECT"},
    {MSG_DISABLEDS, "MSG_DISABLEDS"},
    {MSG_ENABLEDS, "MSG_ENABLEDS"},
    {MSG_ENABLEDSUIONLY, "MSG_ENABLEDSUIONLY"},
    {MSG_PROCESSEVENT, "MSG_PROCESSEVENT"},
    {MSG_ENDXFER, "MSG_ENDXFER"},
    {MSG_STOPFEEDER, "MSG_STOPFEEDER"},
}};

constexpr std::array<std::pair<uint32_t, const char*>, 12> kReturnCodes{{
    {TWRC_SUCCESS, "TWRC_SUCCESS"},
    {TWRC_FAILURE, "TWRC_FAILURE"},
    {TWRC_CHECKSTATUS, "TWRC_CHECKSTATUS"},
    {TWRC_CANCEL, "TWRC_CANCEL"},
    {TWRC_DSEVENT, "TWRC_DSEVENT"},
    {TWRC_NOTDSEVENT, "TWRC_NOTDSEVENT"},
    {TWRC_XFERDONE, "TWRC_XFERDONE"},
    {TWRC_ENDOFLIST, "TWRC_ENDOFLIST"},
    {TWRC_INFONOTSUPPORTED, "TWRC_INFONOTSUPPORTED"},
    {TWRC_DATANOTAVAILABLE, "TWRC_DATANOTAVAILABLE"},
    {TWRC_BUSY, "TWRC_BUSY"},
    {TWRC_SCANNERLOCKED, "TWRC_SCANNERLOCKED"},
}};

constexpr std::array<std::pair<uint32_t, const char*>, 28> kConditionCodes{{
    {TWCC_SUCCESS, "TWCC_SUCCESS"},
    {TWCC_BUMMER, "TWCC_BUMMER"},
    {TWCC_LOWMEMORY, "TWCC_LOWMEMORY"},
    {TWCC_NODS, "TWCC_NODS"},
    {TWCC_MAXCONNECTIONS, "TWCC_MAXCONNECTIONS"},
    {TWCC_OPERATIONERROR, "TWCC_OPERATIONERROR"},
    {TWCC_BADCAP, "TWCC_BADCAP"},
    {TWCC_BADPROTOCOL, "TWCC_BADPROTOCOL"},
    {TWCC_BADVALUE, "TWCC_BADVALUE"},
    {TWCC_SEQERROR, "TWCC_SEQERROR"},
    {TWCC_BADDEST, "TWCC_BADDEST"},
    {TWCC_CAPUNSUPPORTED, "TWCC_CAPUNSUPPORTED"},
    {TWCC_CAPBADOPERATION, "TWCC_CAPBADOPERATION"},
    {TWCC_CAPSEQERROR, "TWCC_CAPSEQERROR"},
    {TWCC_DENIED, "TWCC_DENIED"},
    {TWCC_FILEEXISTS, "TWCC_FILEEXISTS"},
    {TWCC_FILENOTFOUND, "TWCC_FILENOTFOUND"},
    {TWCC_NOTEMPTY, "TWCC_NOTEMPTY"},
    {TWCC_PAPERJAM, "TWCC_PAPERJAM"},
    {TWCC_PAPERDOUBLEFEED, "TWCC_PAPERDOUBLEFEED"},
    {TWCC_FILEWRITEERROR, "TWCC_FILEWRITEERROR"},
    {TWCC_CHECKDEVICEONLINE, "TWCC_CHECKDEVICEONLINE"},
    {TWCC_INTERLOCK, "TWCC_INTERLOCK"},
    {TWCC_DAMAGEDCORNER, "TWCC_DAMAGEDCORNER"},
    {TWCC_FOCUSERROR, "TWCC_FOCUSERROR"},
    {TWCC_DOCTOOLIGHT, "TWCC_DOCTOOLIGHT"},
    {TWCC_DOCTOODARK, "TWCC_DOCTOODARK"},
    {TWCC_NOMEDIA, "TWCC_NOMEDIA"},
}};

constexpr std::array<std::pair<uint32_t, const char*>, 4> kContainers{{
    {TWON_ARRAY, "ARRAY"},
    {TWON_ENUMERATION, "ENUMERATION"},
    {TWON_ONEVALUE, "ONEVALUE"},
    {TWON_RANGE, "RANGE"},
}};

constexpr std::array<std::pair<uint32_t, const char*>, 16> kItemTypes{{
    {TWTY_INT8, "INT8"},
    {TWTY_INT16, "INT16"},
    {TWTY_INT32, "INT32"},
    {TWTY_UINT8, "UINT8"},
    {TWTY_UINT16, "UINT16"},
    {TWTY_UINT32, "UINT32"},
    {TWTY_BOOL, "BOOL"},
    {TWTY_FIX32, "FIX32"},
    {TWTY_FRAME, "FRAME"},
    {TWTY_STR32, "STR32"},
    {TWTY_STR64, "STR64"},
    {TWTY_STR128, "STR128"},
    {TWTY_STR255, "STR255"},
    {TWTY_STR1024, "STR1024"},
    {TWTY_UNI512, "UNI512"},
    {TWTY_HANDLE, "HANDLE"},
}};

}  // namespace

std::string DgName(uint32_t dg) { return Lookup(kGroups, dg); }
std::string DatName(uint16_t dat) { return Lookup(kDats, dat); }
std::string MsgName(uint16_t msg) { return Lookup(kMessages, msg); }
std::string ReturnCodeName(uint16_t rc) { return Lookup(kReturnCodes, rc); }
std::string ConditionCodeName(uint16_t cc) { return Lookup(kConditionCodes, cc); }
std::string ContainerName(uint16_t conType) { return Lookup(kContainers, conType); }
std::string ItemTypeName(uint16_t itemType) { return Lookup(kItemTypes, itemType); }

std::string Hex16(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04x", value);
  return text;
}

std::string Fix32Text(int32_t raw) {
  const double value = raw / 65536.0;
  char text[32];
  for (int decimals = 0; decimals <= 6; ++decimals) {
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    if (std::llround(std::strtod(text, nullptr) * 65536.0) == raw) break;
  }
  return text;
}

std::string Fix32Text(const TW_FIX32& value) {
  return Fix32Text(int32_t{value.Whole} * 65536 + value.Frac);
}

}  // namespace korvel::source
