// The journal of every request the source receives (format: JOURNAL.md).
// Written when KORVEL_VSCAN_JOURNAL names a file; one flushed line a request.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vscan {

class JournalLine {
 public:
  JournalLine(uint32_t dg, uint16_t dat, uint16_t msg);

  // The TWAIN state before the request; "-" when no connection is involved.
  void SetState(int state) { fState = std::to_string(state); }
  void Add(std::string_view key, std::string_view value);
  void Add(std::string_view key, int64_t value);
  // A TW_FIX32 value as its shortest decimal text ("300", "8.5", "11.69").
  void AddFix32(std::string_view key, int32_t raw);

  // The finished line, without the line end.
  std::string Text(uint16_t rc, uint16_t cc) const;
  std::string ExceptionText(std::string_view message) const;

 private:
  std::string Head() const;

  uint32_t fDg;
  uint16_t fDat;
  uint16_t fMsg;
  std::string fState = "-";
  std::string fFields;
};

// The shortest decimal text that reads back as the same 1/65536 value.
std::string Fix32Text(int32_t raw);

// Appends the line to the journal file, if one is named; never throws.
void WriteJournal(const std::string& line);

}  // namespace vscan
