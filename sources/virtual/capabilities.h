// Capability negotiation of one connection: MSG_GET, GETCURRENT,
// GETDEFAULT, QUERYSUPPORT, SET and RESET over the device's rows.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sources/kit/capability_table.h"
#include "sources/kit/entry_points.h"
#include "sources/kit/reply.h"
#include "sources/virtual/capability_table.h"
#include "sources/virtual/journal.h"

namespace vscan {

using korvel::source::Reply;

class Capabilities {
 public:
  // All three must outlive the object; containers go through the memory.
  Capabilities(const korvel::source::EntryPoints& memory, const DeviceProfile& profile,
               Settings& settings);

  // MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT, MSG_QUERYSUPPORT: fills
  // hContainer with a new container that the application frees.
  Reply Get(uint16_t msg, twain::TW_CAPABILITY& capability) const;
  // The container of a MSG_SET stays the application's.
  Reply Set(const twain::TW_CAPABILITY& capability, korvel::source::RequestNotes& notes);
  // Back to the power-on value; answers like MSG_GET.
  Reply Reset(twain::TW_CAPABILITY& capability) { return fTable.Reset(capability); }

  // Sets one capability to a value, as a TW_ONEVALUE of MSG_SET would.
  Reply SetValue(uint16_t cap, const CapValue& value) { return fTable.SetValue(cap, value); }
  // The current value of every settable capability, in restoring order.
  std::vector<std::pair<uint16_t, CapValue>> CurrentValues() const {
    return fTable.CurrentValues();
  }
  // The item type of a capability, if the device offers it.
  std::optional<uint16_t> ItemType(uint16_t cap) const { return fTable.ItemType(cap); }
  // A settable capability as a user chooses it: its shape and what it takes
  // now; nothing for one the device lacks or keeps.
  struct Offer {
    korvel::source::Shape shape;
    korvel::source::Choices choices;
  };
  std::optional<Offer> OfferOf(uint16_t cap) const {
    const auto* row = fTable.Find(cap);
    if (row == nullptr || !row->Settable()) return std::nullopt;
    korvel::source::Choices choices = fTable.ChoicesOf(*row);
    return Offer{choices.shape.value_or(row->shape), std::move(choices)};
  }

 private:
  Reply GetRaw(const RawAnswer& raw, twain::TW_CAPABILITY& capability) const;

  const korvel::source::EntryPoints& fMemory;
  const DeviceProfile& fProfile;
  korvel::source::CapabilityTable<Settings> fTable;
};

// "value=300" for a one-value, "values=75,150 current=1 default=0" for an
// enumeration, and so on: what the application sent.
void JournalContainer(const Container& container, korvel::source::RequestNotes& notes);

}  // namespace vscan
