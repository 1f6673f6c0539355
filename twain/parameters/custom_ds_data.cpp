// The source's own settings, kept in the parameters object between sessions.
#include <cstring>

#include "twain/connection/connection.h"
#include "twain/connection/global_block.h"
#include "twain/parameters/twain_params.h"
#include "twain/source_list/source_ops.h"

using korvel::gmem::TGlobalBlock;
using korvel::gmem::TLockedBlock;

void KVTW_SetCustomDSData(TGrec& grec) {
  if (grec.TWParams == nullptr) return;
  const TMemoryStream& settings = grec.TWParams->SourceSettings();
  const size_t n = settings.Size();
  if (n < 1) return;
  const TGlobalBlock block = TGlobalBlock::Allocate(n, grec.Memory);
  void* data = grec.Memory.Lock(block.Handle());
  if (data == nullptr) return;
  std::memcpy(data, settings.Memory(), n);
  grec.Memory.Unlock(block.Handle());
  twain::TW_CUSTOMDSDATA custom{};
  custom.InfoLength = static_cast<uint32_t>(n);
  custom.hData = block.Handle();
  KVTW_DS(grec, twain::DG_CONTROL, twain::DAT_CUSTOMDSDATA, twain::MSG_SET, &custom);
}

void KVTW_GetCustomDSData(TGrec& grec) {
  if (grec.TWParams == nullptr) return;
  twain::TW_CUSTOMDSDATA custom{};
  if (!KVTW_DS(grec, twain::DG_CONTROL, twain::DAT_CUSTOMDSDATA, twain::MSG_GET, &custom)) return;
  // The block is ours from here on, whatever it holds.
  const TGlobalBlock owner(static_cast<HGLOBAL>(custom.hData), grec.Memory);
  if (custom.InfoLength == 0) return;
  // A block smaller than announced, or one the memory table does not know, is
  // not read.
  const TLockedBlock block(owner.Handle(), grec.Memory);
  if (!block.Fits(0, custom.InfoLength, 1)) return;
  TMemoryStream& settings = grec.TWParams->SourceSettings();
  settings.Clear();
  settings.Write(block.Data(), custom.InfoLength);
}
