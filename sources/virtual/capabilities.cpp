/*
 * Answers capability requests by putting the device profile's exceptions in front of a general
 * table of rows. Get first looks for a raw answer in the profile, then handles the list of
 * supported capabilities, and leaves the rest to the table. Set writes the request to the journal,
 * applies the profile's refused and ignored lists, and only then lets the table change the
 * settings. The text helpers at the top serve that journal.
 */
#include "sources/virtual/capabilities.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vscan {
namespace {

using namespace twain;

// Rounds to the nearest 1/65536, the precision of a TWAIN FIX32: 1.5 becomes 98304 before it is
// turned into text.
std::string FixText(double value) {
  return Fix32Text(static_cast<int32_t>(std::llround(value * 65536)));
}

std::string ValueText(uint16_t itemType, const CapValue& value) {
  if (IsStringType(itemType)) return value.text;
  if (itemType == TWTY_FRAME) {
    const korvel::source::FrameValue& f = value.frame;
    return FixText(f.left) + ',' + FixText(f.top) + ',' + FixText(f.right) + ',' +
           FixText(f.bottom);
  }
  if (itemType == TWTY_FIX32) return FixText(value.number);
  return std::to_string(static_cast<int64_t>(value.number));
}

std::string NumberText(uint16_t itemType, double value) { return ValueText(itemType, {value, {}}); }

}  // namespace

Capabilities::Capabilities(const korvel::source::EntryPoints& memory, const DeviceProfile& profile,
                           Settings& settings)
    : fMemory(memory),
      fProfile(profile),
      fTable(memory, CapabilityRows(profile), settings,
             [&profile] { return Settings::Initial(profile); }) {}

Reply Capabilities::Get(uint16_t msg, TW_CAPABILITY& capability) const {
  const RawAnswer* raw = fProfile.RawAnswerFor(capability.Cap);
  // A support query is never answered from raw bytes; it goes on to the ordinary path.
  if (raw != nullptr && msg != MSG_QUERYSUPPORT) return GetRaw(*raw, capability);
  // The list is built here only if the table has no row for it and the profile does not refuse it;
  // otherwise the table answers as for any other capability.
  if (capability.Cap != CAP_SUPPORTEDCAPS || fTable.Find(CAP_SUPPORTEDCAPS) != nullptr ||
      fProfile.Refuses(CAP_SUPPORTEDCAPS)) {
    return fTable.Get(msg, capability);
  }
  Container c;
  if (msg == MSG_QUERYSUPPORT) {
    c = Container::One(TWTY_INT32, 0x0009);  // TWQC_GET | TWQC_GETCURRENT
  } else {
    c = fTable.SupportedCaps();
  }
  fTable.Hand(c, capability);
  return Reply::Success();
}

Reply Capabilities::GetRaw(const RawAnswer& raw, TW_CAPABILITY& capability) const {
  korvel::source::HandedBlock block(fMemory, raw.bytes.size());
  {
    // The lock lives in its own block, so it is gone before the handle is released to the
    // application.
    const korvel::source::BlockLock lock(fMemory, block.Handle(), raw.bytes.size());
    std::memcpy(lock.Bytes().data(), raw.bytes.data(), raw.bytes.size());
  }
  capability.ConType = raw.conType;
  capability.hContainer = block.Release();
  return Reply::Success();
}

Reply Capabilities::Set(const TW_CAPABILITY& capability, korvel::source::RequestNotes& line) {
  const CapabilityRow* row = fTable.Find(capability.Cap);
  const std::optional<Container> c = ReadContainer(fMemory, capability);
  // Journaled before any check, so a request that is refused below still leaves its values in the
  // notes.
  if (c) JournalContainer(*c, line);
  if (row == nullptr && capability.Cap == CAP_SUPPORTEDCAPS &&
      !fProfile.Refuses(CAP_SUPPORTEDCAPS)) {
    return Reply::Failure(TWCC_CAPBADOPERATION);
  }
  if (row == nullptr) return Reply::Failure(TWCC_CAPUNSUPPORTED);
  if (!row->set) return Reply::Failure(TWCC_CAPBADOPERATION);
  // The order of the checks decides the answer: a capability without a setter gives
  // TWCC_CAPBADOPERATION even if listed here, and one in both lists is refused, not ignored.
  if (std::ranges::find(fProfile.refusedSets, row->cap) != fProfile.refusedSets.end()) {
    return Reply::Failure(TWCC_BADVALUE);
  }
  // The application is told of success while the settings stay as they were.
  if (std::ranges::find(fProfile.ignoredSets, row->cap) != fProfile.ignoredSets.end()) {
    return Reply::Success();
  }
  return fTable.Set(*row, c);
}

void JournalContainer(const Container& c, korvel::source::RequestNotes& line) {
  line.Add("con", ContainerName(c.conType));
  line.Add("type", ItemTypeName(c.itemType));
  std::string items;
  for (const CapValue& item : c.items) {
    if (!items.empty()) items += ',';
    items += ValueText(c.itemType, item);
  }
  switch (c.conType) {
    case TWON_ONEVALUE:
      line.Add("value", items);
      break;
    case TWON_ENUMERATION:
      line.Add("values", items);
      // Positions in the list, not values: with values=75,150 a current of 1 means 150.
      line.Add("current", c.currentIndex);
      line.Add("default", c.defaultIndex);
      break;
    case TWON_ARRAY:
      line.Add("values", items);
      break;
    // Taken as a range, whose numbers stand in fields of their own and not in `items`.
    default:
      line.Add("min", NumberText(c.itemType, c.minValue));
      line.Add("max", NumberText(c.itemType, c.maxValue));
      line.Add("step", NumberText(c.itemType, c.stepSize));
      line.Add("default", NumberText(c.itemType, c.defaultValue));
      line.Add("current", NumberText(c.itemType, c.currentValue));
      break;
  }
}

}  // namespace vscan
