// The journal of every request the source receives (format: JOURNAL.md).
// Written when KORVEL_VSCAN_JOURNAL names a file; one flushed line a request.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sources/kit/names.h"
#include "sources/kit/notes.h"

namespace vscan {

using korvel::source::ConditionCodeName;
using korvel::source::ContainerName;
using korvel::source::DatName;
using korvel::source::DgName;
using korvel::source::Fix32Text;
using korvel::source::Hex16;
using korvel::source::ItemTypeName;
using korvel::source::MsgName;
using korvel::source::ReturnCodeName;

class JournalLine final : public korvel::source::RequestNotes {
 public:
  JournalLine(uint32_t dg, uint16_t dat, uint16_t msg);

  // The TWAIN state before the request; "-" when no connection is involved.
  void SetState(int state) override { fState = std::to_string(state); }
  void Add(std::string_view key, std::string_view value) override;
  void Add(std::string_view key, int64_t value) override;
  // Writes the finished line.
  void Answered(const korvel::source::Reply& reply) override;
  void Threw(const std::exception& error) override;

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

// Appends the line to the journal file, if one is named; never throws.
void WriteJournal(const std::string& line);

}  // namespace vscan
