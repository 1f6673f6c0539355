// The record of the first failure of an operation.
#include "twain/connection/condition_text.h"
#include "twain/connection/connection.h"
#include "twain/connection/source_condition.h"
#include "twain/parameters/twain_params.h"
#include "twain/source_list/source_ops.h"

// Keeps the first failure of an operation in the record: once a detail is set, later ones are
// ignored until it is cleared here. For the kinds between the two triplet markers, the return code
// is saved first and the condition code fetched second, because that fetch is itself a request
// that replaces grec.rc. Clearing resets the detail alone, so nErrRC and nErrCC keep their old
// values until the next failure is stored.
void KVTW_ClearErrorDetail(TGrec& grec) { grec.nErrDetail = ED_NONE; }

// From state 4 the open source is asked, at state 3 the manager; below that nobody can answer, so
// the result is a sequence error. A failed status request gives TWCC_BUMMER.
uint16_t KVTW_GetConditionCode(TGrec& grec) {
  twain::TW_STATUS status{};
  if (grec.nState >= 4) {
    KVTW_DS(grec, twain::DG_CONTROL, twain::DAT_STATUS, twain::MSG_GET, &status);
  } else if (grec.nState == 3) {
    KVTW_Mgr(grec, twain::DG_CONTROL, twain::DAT_STATUS, twain::MSG_GET, &status);
  } else {
    return twain::TWCC_SEQERROR;
  }
  if (grec.rc != twain::TWRC_SUCCESS) return twain::TWCC_BUMMER;
  korvel::engine::RecordSourceCondition(grec, status);
  // The failure's text then names what the source says went wrong.
  if (status.ConditionCode != twain::TWCC_SUCCESS && grec.TWParams != nullptr) {
    grec.TWParams->LastErrorStr = KVTW_ConditionText(status.ConditionCode);
  }
  return status.ConditionCode;
}

void KVTW_SetErrorDetail(TGrec& grec, ErrorDetail detail) {
  if (grec.nErrDetail != ED_NONE) return;
  grec.nErrDetail = detail;
  if (detail > ED_START_TRIPLET_ERRS && detail < ED_END_TRIPLET_ERRS) {
    grec.nErrRC = static_cast<uint16_t>(grec.rc);
    grec.nErrCC = KVTW_GetConditionCode(grec);
  } else {
    grec.nErrRC = 0;
    grec.nErrCC = 0;
  }
}
