/*
 * Shows a source's own settings dialog through a second parameters object and keeps the settings
 * block that comes out of it under the source's name. The block already kept goes into that object
 * first; the new one is stored and then carried to the caller's object by UseKeptSettings.
 * Whenever a block in the caller's object is replaced, capabilities it has already read are read
 * again.
 */
#include "app/scanner_settings.h"

#include <string>
#include <vector>

#include "acquire/acquire_params.h"
#include "app/user_config.h"
#include "twain/connection/trace_log.h"
#include "twain/parameters/twain_params.h"

namespace korvel::app {
namespace {

constexpr const char* kRoutine = "Scanner settings";

std::vector<uint8_t> Bytes(const TMemoryStream& stream) {
  return std::vector<uint8_t>(stream.Memory(), stream.Memory() + stream.Size());
}

void Replace(TMemoryStream& stream, const std::vector<uint8_t>& bytes) {
  stream.Clear();
  if (!bytes.empty()) stream.Write(bytes.data(), bytes.size());
}

std::string SelectedName(TKVTwainParams& params) {
  return params.GetSourceName(params.SelectedSource());
}

}  // namespace

void EditScannerSettings(TKVTwainParams& selected, TComponent* owner) {
  const std::string name = SelectedName(selected);
  if (name.empty()) {
    KVTW_Log(kRoutine, "no scanner selected");
    return;
  }
  // A parameters object of its own: the request of the framed scan (its
  // frame, 300 dpi) is not the user's choice and stays out of the block.
  TKVTwainParams twain(owner);
  // Filled in before the source is selected, so the kept block is in place by the time the source
  // is opened.
  Replace(twain.SourceSettings(), LoadSourceSettings(name));
  if (!twain.SelectSourceByName(name)) {
    KVTW_Log(kRoutine, "'" + name + "' is no longer listed");
    return;
  }
  twain.SetShowSettingsOnly(true);
  twain.SetVisibleDialog(true);
  TKVAcquireParams front(owner, twain);
  // The image callback is empty because the run is for settings only and has no image to hand
  // over.
  if (!front.Acquire(TKVMultiCallBack{}, TKVProgressEvent{}, true)) {
    KVTW_Log(kRoutine, "'" + name + "': dialog cancelled or refused, nothing kept");
    return;
  }
  const std::vector<uint8_t> block = Bytes(twain.SourceSettings());
  if (block.empty()) {
    KVTW_Log(kRoutine, "'" + name + "' gives no settings block (DAT_CUSTOMDSDATA), nothing kept");
    return;
  }
  if (!StoreSourceSettings(name, block)) {
    KVTW_Log(kRoutine, "cannot store the settings of '" + name + "'; kept for this run only");
    // UseKeptSettings would load from the store that has just refused the block, so it is handed
    // over directly.
    Replace(selected.SourceSettings(), block);
    if (selected.CapabilitiesValid()) selected.GetFromScanner();
    return;
  }
  KVTW_Log(kRoutine, "'" + name + "': " + std::to_string(block.size()) + " bytes kept");
  UseKeptSettings(selected);
}

void UseKeptSettings(TKVTwainParams& params) {
  // Returning here leaves the block in params alone, such as one held for this run only.
  if (!AnySourceSettings()) return;
  const std::vector<uint8_t> block = LoadSourceSettings(SelectedName(params));
  // An equal block needs no new reading of the capabilities, which would open the source.
  if (block == Bytes(params.SourceSettings())) return;
  Replace(params.SourceSettings(), block);
  if (params.CapabilitiesValid()) params.GetFromScanner();
}

void ForgetSettings(TKVTwainParams& params) { params.SourceSettings().Clear(); }

}  // namespace korvel::app
