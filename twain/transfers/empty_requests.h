// The bound on a memory transfer's requests that deliver no data.
#pragma once

#include <cstdint>

namespace korvel::engine {

// A row of requests that deliver no byte: a source that answers without data
// for ever ends the transfer once the row reaches TwainEmptyRequestLimit
// requests or has lasted TwainEmptyRequestTimeOut milliseconds.
class TEmptyRequests {
 public:
  // routine: the name the ending is traced under.
  explicit TEmptyRequests(const char* routine) : fRoutine(routine) {}

  // Notes a request that delivered bytesWritten bytes; false, traced, when
  // it ends the transfer.
  bool Counts(uint32_t bytesWritten);

 private:
  const char* fRoutine;
  uint32_t fCount = 0;
  uint32_t fStart = 0;
};

}  // namespace korvel::engine
