/*
 * Builds one journal line out of tab-separated columns and appends it to a file. JournalLine
 * collects key=value fields as a request is handled; Text or ExceptionText then puts the columns
 * from Head before them, and WriteJournal writes the result.
 */
#include "sources/virtual/journal.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "sources/virtual/names.h"

namespace vscan {
namespace {

// Tabs and line ends inside a value would break the columns. The backslash is doubled too, so that
// a real tab and the two characters \t stay distinct.
std::string Escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

JournalLine::JournalLine(uint32_t dg, uint16_t dat, uint16_t msg) : fDg(dg), fDat(dat), fMsg(msg) {}

void JournalLine::Add(std::string_view key, std::string_view value) {
  // Each field brings its own leading tab, so fFields can be appended directly, even when empty.
  fFields += '\t';
  fFields += key;
  fFields += '=';
  fFields += Escaped(value);
}

void JournalLine::Add(std::string_view key, int64_t value) { Add(key, std::to_string(value)); }

void JournalLine::AddFix32(std::string_view key, int32_t raw) { Add(key, Fix32Text(raw)); }

std::string JournalLine::Head() const {
  return DgName(fDg) + '\t' + DatName(fDat) + '\t' + MsgName(fMsg) + '\t' + fState;
}

std::string JournalLine::Text(uint16_t rc, uint16_t cc) const {
  return Head() + '\t' + ReturnCodeName(rc) + '\t' + ConditionCodeName(cc) + fFields;
}

std::string JournalLine::ExceptionText(std::string_view message) const {
  // EXCEPTION and "-" fill the two code columns, so the fields start at the same column as in
  // Text.
  return Head() + "\tEXCEPTION\t-" + fFields + "\texception=" + Escaped(message);
}

// Tries more decimals until the text rounds back to raw: for 766116, "11.7" gives 766771, but
// "11.69" gives 766116 and ends the loop.
std::string Fix32Text(int32_t raw) {
  const double value = raw / 65536.0;
  char text[32];
  for (int decimals = 0; decimals <= 6; ++decimals) {
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    if (std::llround(std::strtod(text, nullptr) * 65536.0) == raw) break;
  }
  return text;
}

void WriteJournal(const std::string& line) {
  const char* path = std::getenv("KORVEL_VSCAN_JOURNAL");
  if (path == nullptr || *path == '\0') return;
  std::FILE* file = std::fopen(path, "a");
  if (file == nullptr) return;
  std::fputs(line.c_str(), file);
  std::fputc('\n', file);
  std::fclose(file);
}

}  // namespace vscan
