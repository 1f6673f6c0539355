/// @file
/// The exceptions of the scanning API. Every call that fails throws one of
/// these; what() is a message for the user.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "korvel/export.h"

namespace korvel {

/// The base of every error the API throws.
class KORVEL_API Error : public std::runtime_error {
 public:
  /// An error with its message.
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

/// No source, an unknown or ambiguous source name, or a source that cannot
/// be opened.
class KORVEL_API DeviceError : public Error {
 public:
  /// An error with its message and the names a caller may have meant.
  DeviceError(const std::string& message, std::vector<std::string> candidates = {})
      : Error(message), fCandidates(std::move(candidates)) {}
  /// The source names that match (ambiguous) or exist (unknown); may be empty.
  const std::vector<std::string>& Candidates() const { return fCandidates; }

 private:
  std::vector<std::string> fCandidates;
};

/// A value of the options that the source refuses or would round, when the
/// options do not accept the nearest offered value.
class KORVEL_API OptionError : public Error {
 public:
  /// An error for one option: its name, the value asked for and what the
  /// source offers, both as text.
  OptionError(const std::string& option, const std::string& requested, const std::string& offered)
      : Error(option + " " + requested + " is not offered by the source (it offers " + offered +
              ")"),
        fOption(option),
        fRequested(requested),
        fOffered(offered) {}
  /// The option's name: "mode", "depth", "x-resolution", "y-resolution",
  /// "area" or "source" (the paper source).
  const std::string& Option() const { return fOption; }
  /// The value asked for.
  const std::string& Requested() const { return fRequested; }
  /// What the source offers, such as "75, 150, 300" or "50..1200 in steps of 1".
  const std::string& Offered() const { return fOffered; }

 private:
  std::string fOption;
  std::string fRequested;
  std::string fOffered;
};

/// A scan that failed: a paper jam, an empty feeder, a source that failed a
/// request.
class KORVEL_API ScanError : public Error {
 public:
  /// An error with its message, the TWAIN condition code (0 when none is
  /// known) and the source's own text (empty when it gave none).
  ScanError(const std::string& message, uint16_t condition = 0, std::string sourceText = {})
      : Error(message), fCondition(condition), fSourceText(std::move(sourceText)) {}
  /// The TWAIN condition code the source reported (TWCC_PAPERJAM is 20,
  /// TWCC_NOMEDIA 29 ...), 0 when none is known.
  uint16_t Condition() const { return fCondition; }
  /// The source's own description of the failure, empty when it gave none.
  const std::string& SourceText() const { return fSourceText; }

 private:
  uint16_t fCondition;
  std::string fSourceText;
};

/// A scan ended by ScanJob::Cancel or by the user in the source's dialog.
/// The pages delivered before it were complete.
class KORVEL_API ScanCancelled : public ScanError {
 public:
  /// "scan cancelled".
  ScanCancelled() : ScanError("scan cancelled") {}
};

/// A file that could not be written; nothing is left under its name.
class KORVEL_API WriteError : public Error {
 public:
  /// An error with its message (which names the file and the reason).
  explicit WriteError(const std::string& message) : Error(message) {}
};

}  // namespace korvel
