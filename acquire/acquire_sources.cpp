// The source side of the acquisition parameters: the effective API, the
// selected source, finding, listing and selecting sources.
#include <utility>

#include "acquire/acquire_params.h"
#include "acquire/raw_device_string.h"
#include "image/string_list.h"
#include "rtl/exceptions.h"
#include "twain/connection/connection.h"
#include "twain/parameters/twain_owner.h"
#include "twain/parameters/twain_params.h"

namespace {

bool HasIndex(const TKVVariant& v) { return std::holds_alternative<int32_t>(v); }
// An empty name counts as no name.
bool HasName(const TKVVariant& v) {
  return std::holds_alternative<std::string>(v) && !std::get<std::string>(v).empty();
}

}  // namespace

TKVAcquireParams::TKVAcquireParams(TComponent* Owner, TKVTwainParams& TwainParams)
    : fOwner(Owner), fTwainParams(&TwainParams) {}

// A pure query: the TWAIN rule is applied to the answer but not stored. SelectedSource is the
// method that makes the choice permanent.
TKVAcquireApi TKVAcquireParams::SelectedSourceApi() {
  if (fSelectedSourceApi == kvaNone && fTwainParams->SourceCount() > 0) return kvaTwain;
  return fSelectedSourceApi;
}

TKVAcquireSource TKVAcquireParams::TwainSource(int32_t index) {
  TKVAcquireSource result;
  // An index outside the list, such as -1 for none, yields the empty source with kvaNone, so
  // callers can pass on a lookup result without testing it.
  if (index < 0 || index >= fTwainParams->SourceCount()) return result;
  result.Api = kvaTwain;
  result.Location = index;
  result.Name = fTwainParams->GetSourceName(index);
  result.DeviceType = korvel::acquire::DeviceTypeFromTwainName(result.Name);
  return result;
}

TKVAcquireSource TKVAcquireParams::SelectedSource() {
  // Reading the source has a lasting effect the first time: with no API stored, TWAIN is stored
  // and its default source selected, so later calls return that choice.
  if (fSelectedSourceApi == kvaNone && fTwainParams->SourceCount() > 0) {
    fSelectedSourceApi = kvaTwain;
    fTwainParams->SetSelectedSource(fTwainParams->GetDefaultSource());
  }
  if (SelectedSourceApi() == kvaTwain) return TwainSource(fTwainParams->SelectedSource());
  return {};
}

TKVAcquireSource TKVAcquireParams::FindSourceByName(const std::string& sName) {
  // Raw device strings are recognised first, since they carry the API themselves; other text is
  // looked up as a TWAIN source name.
  if (IsRawDeviceStr(sName)) return SourceFromRawDeviceStr(sName);
  if (sName.empty()) return {};
  return TwainSource(fTwainParams->SourceNameToIndex(sName));
}

void TKVAcquireParams::FillListWithSources(TStringList& ssDest, TKVAcquireApis Apis,
                                           bool bNameOnly) {
  if (Apis.Empty()) Apis = kvaAllApis;
  ssDest.Clear();
  if (Apis.Contains(kvaTwain)) {
    const int32_t count = fTwainParams->SourceCount();
    for (int32_t i = 0; i < count; ++i) {
      const TKVAcquireSource source = TwainSource(i);
      ssDest.Add(bNameOnly ? source.Name : RawDeviceStrFromSource(source));
    }
  }
  // The sets are compared as a whole. TWAIN alone keeps the order of its source indexes; TWAIN
  // with camera folders is sorted, even though only TWAIN adds entries. A position in a sorted
  // list is therefore no source index.
  if (Apis != TKVAcquireApis{kvaTwain} && Apis != TKVAcquireApis{kvaWIA}) ssDest.Sort();
}

bool TKVAcquireParams::SetTwainSource(const TKVVariant& Location) {
  if (HasName(Location)) return fTwainParams->SelectSourceByName(std::get<std::string>(Location));
  int32_t index = HasIndex(Location) ? std::get<int32_t>(Location) : -1;
  // No usable location, or -1, means the default source. Other negative numbers are not replaced
  // and fail the next test, as does a default of -1.
  if (index == -1) index = fTwainParams->GetDefaultSource();
  if (index < 0) return false;
  try {
    fTwainParams->SetSelectedSource(index);
  } catch (const std::exception&) {
    // A source that cannot be read leaves nothing selected.
    return false;
  }
  return true;
}

bool TKVAcquireParams::SetSource(TKVAcquireApi Api, const TKVVariant& Location) {
  bool result = false;
  switch (Api) {
    case kvaTwain:
      result = SetTwainSource(Location);
      break;
    case kvaDCIM:
      // No camera folder is ever found by name; without a name the stored
      // API changes, but nothing is selected.
      if (HasName(Location)) return false;
      break;
    case kvaWIA:
    case kvaNone:
      break;
  }
  // The API is stored even when no source could be selected, so a false result does not mean that
  // nothing changed. Storing kvaNone brings the automatic TWAIN rule back.
  fSelectedSourceApi = Api;
  return result;
}

bool TKVAcquireParams::SetSourceByStr(const std::string& sRawDeviceStr) {
  TKVAcquireSource source;
  try {
    source = SourceFromRawDeviceStr(sRawDeviceStr);
  } catch (const std::exception&) {
    // Text that does not parse as a raw device string gets a second chance as a plain name. If
    // that finds nothing, the source has kvaNone, which SetSource stores while returning false.
    source = FindSourceByName(sRawDeviceStr);
  }
  return SetSource(source.Api, TKVVariant(source.Location));
}

bool TKVAcquireParams::SelectSource(TKVAcquireApis Apis, int32_t DeviceGlyphHue) {
  if (Apis.Empty()) Apis = kvaAllApis;
  if (Apis == TKVAcquireApis{kvaTwain}) {
    std::string name;
    const bool ok =
        KVTW_SelectSource(name, &fTwainParams->TwainShared, OwnerWindowHandle(fOwner), true);
    // A name left in the identity after a cancelled dialog is looked up too.
    fTwainParams->SelectSourceByName(name);
    // Only a confirmed dialog makes TWAIN the stored API here, and the result reports the dialog,
    // not the name lookup.
    if (ok) fSelectedSourceApi = kvaTwain;
    return ok;
  }
  // The system's own WIA dialog has no back end here.
  if (Apis == TKVAcquireApis{kvaWIA}) return false;
  return SelectFromDeviceList(Apis, DeviceGlyphHue);
}

bool TKVAcquireParams::SelectFromDeviceList(TKVAcquireApis Apis, int32_t DeviceGlyphHue) {
  TKVDeviceList list;
  FillListWithSources(list.Items, Apis, false);
  if (list.Items.Count() == 0)
    throw EKVException("No acquisition devices could be located on your computer");
  // This call may itself select the default TWAIN source, which is then preselected and remains
  // selected if the dialog is cancelled. The entry is found by its text because the list may have
  // been sorted.
  const std::string selected = RawDeviceStrFromSource(SelectedSource());
  for (int32_t i = 0; i < list.Items.Count(); ++i) {
    if (list.Items.Strings(i) == selected) {
      list.Selected = i;
      break;
    }
  }
  list.GlyphHue = DeviceGlyphHue;
  std::string chosen;
  // A missing handler counts as a cancelled dialog.
  if (!fOnShowDeviceList || !fOnShowDeviceList(list, chosen)) return false;
  return SetSourceByStr(chosen);
}
