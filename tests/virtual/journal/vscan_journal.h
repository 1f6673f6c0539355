// Reads the virtual scanner's journal (sources/virtual/JOURNAL.md).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvel::test {

struct VscanRequest {
  std::string dg;
  std::string dat;
  std::string msg;
  std::string state;
  std::string rc;
  std::string cc;
  std::map<std::string, std::string> fields;

  // The field's value, or "" when the line has none.
  std::string Field(const std::string& key) const;
  bool Is(const std::string& datName, const std::string& msgName) const {
    return dat == datName && msg == msgName;
  }
};

// Nothing for a line with fewer than six fields.
std::optional<VscanRequest> ParseJournalLine(const std::string& line);
std::vector<VscanRequest> ParseJournal(const std::vector<std::string>& lines);

}  // namespace korvel::test
