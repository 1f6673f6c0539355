// Each option in turn: the mode first, since the depths offered depend on
// it, then depth, resolutions, area and paper; then what the source took,
// read back once for them all, count and dialog.
#include "apply_options.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "korvel/errors.h"
#include "offer_text.h"
#include "twain_values.h"

namespace korvel::sdk {
namespace {

constexpr double kMmPerInch = 25.4;
// Closer than this a requested value is the offered one.
constexpr double kSame = 1e-6;

// Holds the state of one ApplyOptions call. Each setter settles an option against the offer and
// sends it, and puts what must be confirmed into an fWanted member. CheckTaken then compares those
// members with the source's report after a single Update.
class OptionSetter {
 public:
  OptionSetter(const ScanOptions& options, EngineSource& source,
               std::vector<Adjustment>& adjustments)
      : fOptions(options), fTwain(source.Twain()), fFront(source.Front()), fAdjusted(adjustments) {}

  void Apply() {
    const ColorMode mode = SetMode();
    SetDepth(mode);
    SetResolutions();
    SetArea();
    SetPaper();
    // Has to follow all the setters: a value sent after this would not be compared with what the
    // source took.
    CheckTaken();
    // Any negative count becomes -1, so -5 and -1 reach the front alike, while 0 and above pass
    // unchanged.
    fFront.SetAcquireCount(fOptions.PageCount < 0 ? -1 : fOptions.PageCount);
    fFront.SetVisibleDialog(fOptions.ShowDialog);
    // What Update sent and read back counts as unchanged; the scan's own
    // session sends it again.
    for (TKVDoubleList* list : {&fTwain.XResolution(), &fTwain.YResolution()})
      list->SetChanged({kvlCurrentValue});
    fTwain.BitDepth().SetChanged({kvlCurrentValue});
  }

 private:
  // The nearest offered value, or an OptionError without AcceptNearest.
  template <typename T>
  T Settle(const std::string& option, const T& requested, const T& nearest,
           const std::string& requestedText, const std::string& nearestText,
           const std::string& offered) {
    // Equality is judged by the texts a person would see, so two values that print alike count as
    // the same and no adjustment is listed.
    if (requestedText == nearestText) return requested;
    // Nothing is rolled back on this throw: options sent earlier in the same call stay set.
    if (!fOptions.AcceptNearest) throw OptionError(option, requestedText, offered);
    fAdjusted.push_back(Adjustment{option, requestedText, nearestText});
    return nearest;
  }

  // Returns the mode SetDepth has to work with. Without a requested mode, or when the source lists
  // none of the three, the pixel type is left alone and the current mode stands, or colour if the
  // current type matches no mode.
  ColorMode SetMode() {
    TKVIntegerList& types = fTwain.PixelType();
    const std::optional<ColorMode> current = ModeOfPixelType(types.CurrentValue());
    if (!fOptions.Mode) return current.value_or(ColorMode::Color);
    std::vector<ColorMode> offered;
    std::vector<std::string> names;
    for (const ColorMode m : {ColorMode::Color, ColorMode::Gray, ColorMode::Lineart}) {
      if (types.IndexOf(PixelTypeOf(m)) < 0) continue;
      offered.push_back(m);
      names.push_back(ModeText(m));
    }
    if (offered.empty()) return current.value_or(ColorMode::Color);
    const ColorMode requested = *fOptions.Mode;
    const bool found = std::find(offered.begin(), offered.end(), requested) != offered.end();
    const ColorMode nearest = found ? requested : NearestMode(requested, offered);
    const ColorMode mode =
        Settle("mode", requested, nearest, ModeText(requested), ModeText(nearest), ListText(names));
    // The source is in this mode already, so nothing is sent and fWantedMode stays empty.
    if (current == mode) return mode;
    types.SetCurrentValue(PixelTypeOf(mode));
    // A source may refuse a type it lists: the read-back of the other
    // values tells, unless the depths, which belong to the type, are asked
    // for now.
    fWantedMode = mode;
    if (!fOptions.Depth) return mode;
    fTwain.Update();
    // Returns the mode really taken, so that the depth is settled for that one. It also empties
    // fWantedMode, which keeps CheckTaken from judging the mode twice.
    return CheckTakenMode();
  }

  // Needs fWantedMode set. A pixel type that matches no mode passes without an error. One request
  // can list two adjustments: colour settled to grey, then grey to lineart if that is what the
  // source reports.
  ColorMode CheckTakenMode() {
    const ColorMode mode = *fWantedMode;
    fWantedMode.reset();
    const std::optional<ColorMode> taken = ModeOfPixelType(fTwain.PixelType().CurrentValue());
    if (taken && *taken != mode) {
      return Settle("mode", mode, *taken, ModeText(mode), ModeText(*taken), ModeText(*taken));
    }
    return mode;
  }

  static ColorMode NearestMode(ColorMode requested, const std::vector<ColorMode>& offered) {
    // Grey is nearest to both others; colour before lineart from grey.
    const std::vector<ColorMode> order =
        requested == ColorMode::Gray
            ? std::vector<ColorMode>{ColorMode::Color, ColorMode::Lineart}
            : std::vector<ColorMode>{ColorMode::Gray, requested == ColorMode::Color
                                                          ? ColorMode::Lineart
                                                          : ColorMode::Color};
    for (const ColorMode m : order)
      if (std::find(offered.begin(), offered.end(), m) != offered.end()) return m;
    // SetMode passes a non-empty list without the requested mode, so the loop above finds one of
    // the other two first.
    return offered.front();
  }

  void SetDepth(ColorMode mode) {
    if (!fOptions.Depth) return;
    TKVIntegerList& depths = fTwain.BitDepth();
    const std::vector<int> offered = SampleDepths(depths, mode);
    const int requested = *fOptions.Depth;
    // Only a strictly smaller distance replaces the choice, so a tie keeps the earlier entry: 12
    // asked of 8 and 16, in that order, gives 8.
    int nearest = offered.front();
    for (const int d : offered)
      if (std::abs(d - requested) < std::abs(nearest - requested)) nearest = d;
    std::vector<std::string> names;
    for (const int d : offered) names.push_back(std::to_string(d));
    const int depth = Settle("depth", requested, nearest, std::to_string(requested),
                             std::to_string(nearest), ListText(names));
    // For lineart the request is still checked and may throw or be listed, but no depth is sent or
    // read back.
    if (mode == ColorMode::Lineart) return;
    fWantedDepth = BitDepthValue(depths, mode, depth);
    fWantedSampleDepth = depth;
    depths.SetCurrentValue(*fWantedDepth);
  }

  static double Nearest(const ResolutionOffer& offer, double requested) {
    if (offer.Range) {
      const ValueRange& r = *offer.Range;
      // std::clamp requires an upper bound not below the lower one, which std::max ensures.
      double v = std::clamp(requested, r.Min, std::max(r.Min, r.Max));
      // Snaps to the grid that starts at Min, then caps at Max. With 75 to 600 in steps of 50, 590
      // gives 10.3 steps, rounded to 10, so 575; 600 gives 10.5, rounded to 11, so 625, capped to
      // 600.
      if (r.Step > 0) v = std::min(r.Min + std::round((v - r.Min) / r.Step) * r.Step, r.Max);
      return v;
    }
    // With neither a range nor a list there is nothing to judge by, so the request goes through as
    // it is.
    if (offer.Values.empty()) return requested;
    double nearest = offer.Values.front();
    // A later value has to be nearer by more than kSame, so 250 between 200 and 300 gives
    // whichever is listed first.
    for (const double v : offer.Values)
      if (std::abs(v - requested) < std::abs(nearest - requested) - kSame) nearest = v;
    return nearest;
  }

  double SettleResolution(const std::string& option, TKVDoubleList& list, double requested) {
    const ResolutionOffer offer = OfferOf(list);
    const double nearest = Nearest(offer, requested);
    // Snapping can leave a tiny floating-point error; within kSame the request itself is used, so
    // it is not reported as adjusted.
    const double chosen = std::abs(nearest - requested) < kSame ? requested : nearest;
    return Settle(option, requested, chosen, NumberText(requested), NumberText(chosen),
                  OfferText(offer));
  }

  void SetResolutions() {
    if (fOptions.XResolution) {
      fWantedX = SettleResolution("x-resolution", fTwain.XResolution(), *fOptions.XResolution);
      fTwain.XResolution().SetCurrentValue(*fWantedX);
    }
    // X alone serves for both axes, but is settled against the Y offer separately, so the two may
    // end up different. Y alone leaves X untouched.
    if (const std::optional<double> y =
            fOptions.YResolution ? fOptions.YResolution : fOptions.XResolution) {
      fWantedY = SettleResolution("y-resolution", fTwain.YResolution(), *y);
      fTwain.YResolution().SetCurrentValue(*fWantedY);
    }
  }

  // A source may refuse a value it lists, or round it: what it reports once
  // the values are sent is what it scans with.
  void CheckTaken() {
    // Saves the round trip when nothing waits for confirmation; an area, the flatbed or a lineart
    // depth alone does not.
    if (!fWantedMode && !fWantedPaper && !fWantedX && !fWantedY && !fWantedDepth) return;
    fTwain.Update();
    if (fWantedMode) CheckTakenMode();
    if (fWantedPaper) CheckTakenPaper();
    CheckTaken("x-resolution", fTwain.XResolution(), fWantedX);
    CheckTaken("y-resolution", fTwain.YResolution(), fWantedY);
    const int32_t depth = fTwain.BitDepth().CurrentValue();
    if (fWantedDepth && depth != *fWantedDepth) {
      // In bits per sample, as the option is given.
      const std::string taken = std::to_string(depth * fWantedSampleDepth / *fWantedDepth);
      Settle("depth", *fWantedDepth, depth, std::to_string(fWantedSampleDepth), taken, taken);
    }
  }

  void CheckTaken(const std::string& option, TKVDoubleList& list, std::optional<double> wanted) {
    if (!wanted) return;
    const double taken = list.CurrentValue();
    if (std::abs(taken - *wanted) < kSame) return;
    // The result is dropped because the source holds this value already; only the error or the
    // listed adjustment counts.
    Settle(option, *wanted, taken, NumberText(*wanted), NumberText(taken), NumberText(taken));
  }

  void SetArea() {
    if (!fOptions.ScanArea) return;
    const Area& a = *fOptions.ScanArea;
    const std::string requested = NumberText(a.LeftMm) + "," + NumberText(a.TopMm) + " " +
                                  NumberText(a.WidthMm) + "x" + NumberText(a.HeightMm) + " mm";
    // Written as a negated comparison so that a NaN width or height is refused too.
    if (!(a.WidthMm > 0) || !(a.HeightMm > 0) || a.LeftMm < 0 || a.TopMm < 0) {
      throw OptionError("area", requested, "a width and height above 0 from 0,0");
    }
    const double width = fTwain.PhysicalWidth() * kMmPerInch;
    const double height = fTwain.PhysicalHeight() * kMmPerInch;
    Area chosen = a;
    // A source that reports no size in either direction gets the area unclipped.
    if (width > 0 && height > 0) {
      // The corner is clipped first, because the room left depends on it: on a width of 216 mm, an
      // area 100 wide starting at 200 keeps 16.
      chosen.LeftMm = std::min(a.LeftMm, width);
      chosen.TopMm = std::min(a.TopMm, height);
      chosen.WidthMm = std::min(a.WidthMm, width - chosen.LeftMm);
      chosen.HeightMm = std::min(a.HeightMm, height - chosen.TopMm);
      // A corner on or past the far edge leaves nothing to scan, which is an error even with
      // AcceptNearest.
      if (!(chosen.WidthMm > 0) || !(chosen.HeightMm > 0)) {
        throw OptionError("area", requested,
                          NumberText(width) + "x" + NumberText(height) + " mm from 0,0");
      }
    }
    const std::string chosenText = NumberText(chosen.LeftMm) + "," + NumberText(chosen.TopMm) +
                                   " " + NumberText(chosen.WidthMm) + "x" +
                                   NumberText(chosen.HeightMm) + " mm";
    chosen = Settle("area", a, chosen, requested, chosenText,
                    NumberText(width) + "x" + NumberText(height) + " mm from 0,0");
    // The frame takes edges in inches, not sizes: left 25.4 mm and width 50.8 mm become 1 and 3.
    fTwain.SetAcquireFrameEnabled(true);
    fTwain.SetAcquireFrameLeft(chosen.LeftMm / kMmPerInch);
    fTwain.SetAcquireFrameTop(chosen.TopMm / kMmPerInch);
    fTwain.SetAcquireFrameRight((chosen.LeftMm + chosen.WidthMm) / kMmPerInch);
    fTwain.SetAcquireFrameBottom((chosen.TopMm + chosen.HeightMm) / kMmPerInch);
  }

  // Whether the source has a feeder is what it reads back once asked for
  // it; until then the feeder is asked for as the option says.
  void SetPaper() {
    if (!fOptions.Paper) return;
    SetPaper(*fOptions.Paper);
    if (*fOptions.Paper != PaperSource::Flatbed) fWantedPaper = *fOptions.Paper;
  }

  // Sends all three flags each time, so none is left over from an earlier choice.
  void SetPaper(PaperSource paper) {
    fTwain.SetFeederEnabled(paper != PaperSource::Flatbed);
    fTwain.SetAutoFeed(paper != PaperSource::Flatbed);
    fTwain.SetDuplexEnabled(paper == PaperSource::Duplex);
  }

  void CheckTakenPaper() {
    const PaperSource requested = *fWantedPaper;
    fWantedPaper.reset();
    const bool feeder = fTwain.FeederEnabled();
    const bool duplex = feeder && fTwain.DuplexSupported();
    std::vector<std::string> names{"Flatbed"};
    if (feeder) names.push_back("ADF");
    if (duplex) names.push_back("Duplex");
    PaperSource nearest = requested;
    // The fallback goes step by step, so both lines can apply: Duplex becomes Feeder, and without
    // a feeder that becomes Flatbed.
    if (requested == PaperSource::Duplex && !duplex) nearest = PaperSource::Feeder;
    if (nearest == PaperSource::Feeder && !feeder) nearest = PaperSource::Flatbed;
    const PaperSource paper = Settle("source", requested, nearest, PaperText(requested),
                                     PaperText(nearest), ListText(names));
    // Sent after the Update, so that a fallback takes back the feeder or duplex flags asked for
    // before.
    SetPaper(paper);
  }

  const ScanOptions& fOptions;
  std::optional<ColorMode> fWantedMode;  // sent, not yet read back
  std::optional<PaperSource> fWantedPaper;
  std::optional<double> fWantedX;
  std::optional<double> fWantedY;
  std::optional<int32_t> fWantedDepth;  // as ICAP_BITDEPTH counts it
  // Bits per sample behind fWantedDepth; it has a meaning only while that is set.
  int fWantedSampleDepth = 0;
  TKVTwainParams& fTwain;
  TKVAcquireParams& fFront;
  std::vector<Adjustment>& fAdjusted;
};

}  // namespace

void ApplyOptions(const ScanOptions& options, EngineSource& source,
                  std::vector<Adjustment>& adjustments) {
  // The setter lives for this statement only, so the references it holds do not outlast the
  // arguments.
  OptionSetter(options, source, adjustments).Apply();
}

}  // namespace korvel::sdk
