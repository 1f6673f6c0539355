// The two doors to the manager: requests to the manager itself and requests
// routed to the open source.
#include <cinttypes>
#include <cstdio>
#include <exception>

#include "twain/connection/condition_text.h"
#include "twain/connection/connection.h"
#include "twain/connection/fp_guard.h"
#include "twain/connection/trace_log.h"
#include "twain/parameters/twain_params.h"

namespace {

// Prints the data pointer as an address, not what it points to. With a 64-bit pointer the text
// takes 46 characters, well inside the buffer.
std::string CallText(uint32_t DG, uint16_t DAT, uint16_t MSG, const void* pData) {
  char text[80];
  std::snprintf(text, sizeof text, "DSM_Entry(%8" PRIX32 " %4X %4X %08" PRIXPTR ")", DG,
                static_cast<unsigned>(DAT), static_cast<unsigned>(MSG),
                reinterpret_cast<uintptr_t>(pData));
  return text;
}

// Keeps the failure in the operation's parameters object; returns its text,
// the return code's own until a condition of the source is read.
std::string RecordFailure(TGrec& grec) {
  grec.TWParams->LastError = grec.rc;
  grec.TWParams->LastErrorStr = KVTW_ReturnCodeText(static_cast<uint16_t>(grec.rc));
  return grec.TWParams->LastErrorStr;
}

}  // namespace

bool KVTW_DS(TGrec& grec, uint32_t DG, uint16_t DAT, uint16_t MSG, void* pData) {
  static const char* const kRoutine = "KVTW_DS";
  // Set before the call, so a missing entry point or an exception thrown by the source leaves a
  // failure in rc.
  grec.rc = twain::TWRC_FAILURE;
  if (grec.DSM_Entry == nullptr) return false;
  try {
    {
      // The inner block puts the previous floating-point mask back as soon as the call is over,
      // before the engine handles the result.
      const TKVFPExceptionsDisabler fpGuard;
      KVTW_Log(kRoutine, CallText(DG, DAT, MSG, pData));
      grec.rc =
          static_cast<int16_t>(grec.DSM_Entry(&grec.AppId, &grec.SourceId, DG, DAT, MSG, pData));
    }
    // TWRC_XFERDONE marks a completed transfer and is not recorded as a failure, yet the function
    // returns false for it, so a transferring caller must look at rc.
    const bool failed = grec.rc != twain::TWRC_SUCCESS && grec.rc != twain::TWRC_XFERDONE;
    // Event requests normally answer TWRC_DSEVENT or TWRC_NOTDSEVENT, neither of them
    // TWRC_SUCCESS, and would otherwise fill the record with false errors.
    if (failed && DAT != twain::DAT_EVENT && grec.TWParams != nullptr) {
      KVTW_Log(kRoutine, RecordFailure(grec));
    }
  } catch (const std::exception& e) {
    // Not cleared by later requests here, so one exception marks the record from then on.
    grec.driverException = true;
    KVTW_Log(kRoutine, std::string("Exception -> ") + e.what());
  } catch (...) {
    grec.driverException = true;
    KVTW_Log(kRoutine, "Exception -> unknown exception");
  }
  return grec.rc == twain::TWRC_SUCCESS;
}

bool KVTW_Mgr(TGrec& grec, uint32_t DG, uint16_t DAT, uint16_t MSG, void* pData) {
  grec.rc = twain::TWRC_FAILURE;
  if (grec.DSM_Entry == nullptr) return false;
  try {
    {
      const TKVFPExceptionsDisabler fpGuard;
      // The null source identity addresses the request to the manager, where KVTW_DS passes
      // grec.SourceId.
      grec.rc = static_cast<int16_t>(grec.DSM_Entry(&grec.AppId, nullptr, DG, DAT, MSG, pData));
    }
    if (grec.rc != twain::TWRC_SUCCESS && grec.TWParams != nullptr) {
      KVTW_Log("KVTW_Mgr", "KVTW_Mgr : " + RecordFailure(grec));
    }
  } catch (...) {
    // A faulting manager counts as a failed request; rc keeps its value.
  }
  return grec.rc == twain::TWRC_SUCCESS;
}
