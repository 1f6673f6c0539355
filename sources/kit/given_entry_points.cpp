/*
 * Keeps validated entry points per application between the manager's request and the open that
 * uses them up.
 */
#include "sources/kit/given_entry_points.h"

namespace korvel::source {

using namespace twain;

Reply GivenEntryPoints::Take(uint32_t application, uint16_t msg, const void* data, bool open) {
  if (msg != MSG_SET) return Reply::Failure(TWCC_BADPROTOCOL);
  if (data == nullptr) return Reply::Failure(TWCC_BADVALUE);
  if (open) return Reply::Failure(TWCC_SEQERROR);
  const auto points = EntryPoints::FromRecord(*static_cast<const TW_ENTRYPOINT*>(data));
  if (!points) return Reply::Failure(TWCC_BADVALUE);
  // A repeated request before the open replaces the earlier record.
  fGiven.insert_or_assign(application, *points);
  return Reply::Success();
}

EntryPoints GivenEntryPoints::ForOpen(uint32_t application) {
  EntryPoints points;
  if (const auto given = fGiven.find(application); given != fGiven.end()) {
    // Copied out before the erase, which destroys the map's entry; a second open finds none unless
    // they are given again.
    points = given->second;
    fGiven.erase(given);
  }
  return points;
}

}  // namespace korvel::source
