// The settings-only road: the source's dialog edits its settings, and its
// block comes back without a scan.
#include "display_check.h"
#include "engine_source.h"
#include "gui_session.h"
#include "korvel/errors.h"
#include "korvel/sources.h"

namespace korvel {

std::vector<uint8_t> EditSourceSettings(const std::string& name,
                                        const std::vector<uint8_t>& current) {
  const sdk::GuiSession gui(true);
  sdk::EngineSource source(MatchSource(name), current);
  TKVTwainParams& twain = source.Twain();
  twain.SetShowSettingsOnly(true);
  twain.SetVisibleDialog(true);
  if (!source.Front().Acquire(TKVMultiCallBack{}, TKVProgressEvent{}, true)) {
    throw ScanCancelled();
  }
  const TMemoryStream& block = twain.SourceSettings();
  if (block.Size() == 0) throw DeviceError("'" + source.Name() + "' gives no settings block");
  return std::vector<uint8_t>(block.Memory(), block.Memory() + block.Size());
}

bool CanShowSourceDialogs() { return sdk::GuiApplicationRunning() || sdk::DisplayOpens(); }

}  // namespace korvel
