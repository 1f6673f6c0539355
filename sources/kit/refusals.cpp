#include "sources/kit/refusals.h"

namespace korvel::source {

using namespace twain;

Reply Refusals::Answer(uint32_t application, uint32_t dg, uint16_t dat, uint16_t msg, void* data) {
  const auto refusal = fConditions.find(application);
  const bool status = dg == DG_CONTROL && dat == DAT_STATUS && msg == MSG_GET;
  if (!status || data == nullptr || refusal == fConditions.end()) {
    return Reply::Failure(TWCC_BADDEST);
  }
  auto& record = *static_cast<TW_STATUS*>(data);
  record.ConditionCode = refusal->second;
  record.Data = 0;
  fConditions.erase(refusal);
  return Reply::Success();
}

}  // namespace korvel::source
