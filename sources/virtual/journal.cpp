/*
 * Collects a request's fields as tab-separated text and appends one line to the journal file when
 * the outcome is known. Add gathers fields while the request is handled; Answered or Threw then
 * joins head, outcome and fields and hands the line to WriteJournal.
 */
#include "sources/virtual/journal.h"

#include <cstdio>
#include <cstdlib>

namespace vscan {
namespace {

// A tab or line break inside a value would split the line, so both become two-character escapes,
// and the backslash is doubled to keep them reversible.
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
  // The tab leads each field, so fFields can follow the outcome columns directly and adds nothing
  // when empty.
  fFields += '\t';
  fFields += key;
  fFields += '=';
  fFields += Escaped(value);
}

void JournalLine::Add(std::string_view key, int64_t value) { Add(key, std::to_string(value)); }

void JournalLine::Answered(const korvel::source::Reply& reply) {
  WriteJournal(Text(reply.rc, reply.cc));
}

void JournalLine::Threw(const std::exception& error) { WriteJournal(ExceptionText(error.what())); }

std::string JournalLine::Head() const {
  return DgName(fDg) + '\t' + DatName(fDat) + '\t' + MsgName(fMsg) + '\t' + fState;
}

std::string JournalLine::Text(uint16_t rc, uint16_t cc) const {
  return Head() + '\t' + ReturnCodeName(rc) + '\t' + ConditionCodeName(cc) + fFields;
}

std::string JournalLine::ExceptionText(std::string_view message) const {
  // The dash fills the condition code's column, so the fields start where they do in Text.
  return Head() + "\tEXCEPTION\t-" + fFields + "\texception=" + Escaped(message);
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
