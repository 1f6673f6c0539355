// The entry points a TWAIN 2 manager gives by DAT_ENTRYPOINT/MSG_SET before
// it opens the source for an application; the open takes them, whatever its
// outcome, so each open comes with its manager's own.
#pragma once

#include <cstdint>
#include <map>

#include "sources/kit/entry_points.h"
#include "sources/kit/reply.h"

namespace korvel::source {

class GivenEntryPoints {
 public:
  // DG_CONTROL/DAT_ENTRYPOINT/msg: only MSG_SET, with a whole record, while
  // the application has no connection (`open` false).
  Reply Take(uint32_t application, uint16_t msg, const void* data, bool open);
  // Those given for the application, or none (the platform's global memory).
  EntryPoints ForOpen(uint32_t application);

 private:
  std::map<uint32_t, EntryPoints> fGiven;
};

}  // namespace korvel::source
