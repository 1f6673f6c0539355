#include "twain/connection/source_condition.h"

#include <algorithm>
#include <string>

#include "twain/connection/connection.h"
#include "twain/connection/global_block.h"
#include "twain/parameters/twain_params.h"
#include "twain/protocol/twain2_protocol.h"

namespace korvel::engine {
namespace {

// The text up to its first zero byte, never past the block or the size the
// source gave.
std::string SourceText(const TGrec& grec, const twain::TW_STATUSUTF8& answer) {
  const gmem::TGlobalBlock owner(static_cast<HGLOBAL>(answer.UTF8string), grec.Memory);
  if (owner.Handle() == nullptr || answer.Size == 0) return {};
  const gmem::TLockedBlock block(owner.Handle(), grec.Memory);
  if (!block.Locked()) return {};
  const size_t size = std::min<size_t>(answer.Size, block.Size());
  const auto* begin = reinterpret_cast<const char*>(block.Data());
  return std::string(begin, std::find(begin, begin + size, '\0'));
}

}  // namespace

void RecordSourceCondition(TGrec& grec, const twain::TW_STATUS& status) {
  TKVTwainParams* params = grec.TWParams;
  if (params == nullptr) return;
  params->LastConditionCode = status.ConditionCode;
  params->LastSourceText.clear();
  if (!params->WantSourceText || grec.nState < 4) return;
  const int16_t rc = grec.rc;
  const int32_t lastError = params->LastError;
  const std::string lastErrorStr = params->LastErrorStr;
  twain::TW_STATUSUTF8 answer{};
  answer.Status = status;
  if (KVTW_DS(grec, twain::DG_CONTROL, twain::DAT_STATUSUTF8, twain::MSG_GET, &answer)) {
    params->LastSourceText = SourceText(grec, answer);
  }
  grec.rc = rc;
  params->LastError = lastError;
  params->LastErrorStr = lastErrorStr;
}

}  // namespace korvel::engine
