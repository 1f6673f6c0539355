// The C library's number conversions in the C locale, whatever locale the
// process runs in, for the text forms the system reads and writes itself.
#pragma once

#include <memory>

namespace rtl {

// For the object's life the calling thread's number conversions (printf,
// strtod and their kin) use the C locale; the thread's own comes back after.
class TCNumericScope {
 public:
  TCNumericScope();
  TCNumericScope(const TCNumericScope&) = delete;
  TCNumericScope& operator=(const TCNumericScope&) = delete;
  ~TCNumericScope();

 private:
  struct TSaved;
  std::unique_ptr<TSaved> fSaved;
};

}  // namespace rtl
