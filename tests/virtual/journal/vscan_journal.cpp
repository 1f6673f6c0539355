/*
 * Turns the journal's text lines into records: a line is cut at its tabs, the first six parts fill
 * the fixed members, and later key=value parts go into the map. Values are unescaped only after
 * the cut, so an escaped tab inside a value cannot split it.
 */
#include "vscan_journal.h"

namespace korvel::test {
namespace {

std::string Unescaped(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    switch (text[++i]) {
      case 't':
        out += '\t';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      default:
        out += text[i];
    }
  }
  return out;
}

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
    parts.push_back(line.substr(start, tab - start));
  }
  parts.push_back(line.substr(start));
  return parts;
}

}  // namespace

std::string VscanRequest::Field(const std::string& key) const {
  const auto found = fields.find(key);
  return found == fields.end() ? std::string() : found->second;
}

std::optional<VscanRequest> ParseJournalLine(const std::string& line) {
  const std::vector<std::string> parts = Split(line);
  if (parts.size() < 6) return std::nullopt;
  VscanRequest request{parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], {}};
  for (size_t i = 6; i < parts.size(); ++i) {
    // The first equals sign divides key from value, so a=b=c gives b=c for a. A repeated key keeps
    // its last value.
    const size_t equals = parts[i].find('=');
    if (equals == std::string::npos) continue;
    request.fields[parts[i].substr(0, equals)] = Unescaped(parts[i].substr(equals + 1));
  }
  return request;
}

std::vector<VscanRequest> ParseJournal(const std::vector<std::string>& lines) {
  std::vector<VscanRequest> requests;
  for (const std::string& line : lines) {
    if (auto request = ParseJournalLine(line)) requests.push_back(std::move(*request));
  }
  return requests;
}

}  // namespace korvel::test
