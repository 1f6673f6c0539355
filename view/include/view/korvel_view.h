// The image view: shows its image scaled and scrolled, and lets the user
// drag a rectangle selection over it.
#pragma once

#include <cstdint>
#include <memory>

#include "acquire/attached_view.h"
#include "vcl/control.h"

class TKorvelIO;

namespace kvview {
class ViewWidget;
}

// In image pixels.
struct TKVRectangle {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  friend bool operator==(const TKVRectangle&, const TKVRectangle&) = default;
};

enum TKVSelectionBase { kvsbClientArea, kvsbBitmap };
enum TKVSelectOp { kvspReplace };
enum TKVMouseInteractGeneralItem { miSelect };
using TKVMouseInteractGeneral = TSet<TKVMouseInteractGeneralItem>;

class TKorvelView : public TControl, public TKVAttachedView {
 public:
  explicit TKorvelView(TComponent* owner);
  ~TKorvelView() override;

  TKVBitmap& Bitmap() override { return fBitmap; }
  TIOParams& IOParams() override { return fIOParams; }
  void Update() override;
  void IONotify(TKVIONotice notice) override;
  void PostToView(std::function<void()> call) override;
  bool ShowDeviceListDialog(const TKVDeviceList& list, std::string& chosen) override;

  // The I/O component, created on first use and attached to this view.
  TKorvelIO& IO();

  // The resolution of the image as its parameters record it.
  int32_t DpiX() const { return fIOParams.DpiX(); }
  int32_t DpiY() const { return fIOParams.DpiY(); }

  // Scale an image smaller than the view up to fit it, a larger one down.
  bool AutoStretch() const { return fAutoStretch; }
  void SetAutoStretch(bool v);
  bool AutoShrink() const { return fAutoShrink; }
  void SetAutoShrink(bool v);
  // The scale of the image on screen, 1 = one screen pixel per image pixel.
  double Zoom() const;
  // The scroll position in screen pixels.
  int32_t ViewX() const;
  int32_t ViewY() const;
  void SetViewXY(int32_t x, int32_t y);

  // Kept for the windows that set it; the view paints every image alike.
  bool LegacyBitmap() const { return fLegacyBitmap; }
  void SetLegacyBitmap(bool v) { fLegacyBitmap = v; }

  TKVMouseInteractGeneral MouseInteractGeneral() const { return fMouseInteractGeneral; }
  void SetMouseInteractGeneral(TKVMouseInteractGeneral v) { fMouseInteractGeneral = v; }

  // Whether Select takes window or image coordinates.
  TKVSelectionBase SelectionBase() const { return fSelectionBase; }
  void SetSelectionBase(TKVSelectionBase v) { fSelectionBase = v; }
  bool Selected() const { return fSelected; }
  // The selection; with none the whole image; with no image all zeros.
  TKVRectangle SelectedRect() const;
  // (x1, y1) is the first pixel inside, (x2, y2) the first outside. The
  // corners are clamped to the image; an empty rectangle is ignored. Raises
  // no selection-changing event.
  void Select(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TKVSelectOp op = kvspReplace);
  void Deselect();

  // Raised when the view shows another image (or none) after an operation.
  TNotifyEvent OnImageChange() const { return fOnImageChange; }
  void SetOnImageChange(TNotifyEvent handler) { fOnImageChange = std::move(handler); }

  // Raised while the user creates or moves the selection with the mouse.
  TNotifyEvent OnSelectionChanging() const { return fOnSelectionChanging; }
  void SetOnSelectionChanging(TNotifyEvent handler) { fOnSelectionChanging = std::move(handler); }

 private:
  friend class kvview::ViewWidget;

  kvview::ViewWidget& View() const;
  // From the user's mouse.
  void SetSelectionByUser(const QRect& rect);
  void SetSelection(const QRect& rect);

  TKVBitmap fBitmap;
  TIOParams fIOParams;
  bool fAutoStretch = false;
  bool fAutoShrink = false;
  bool fLegacyBitmap = false;
  TKVMouseInteractGeneral fMouseInteractGeneral;
  TKVSelectionBase fSelectionBase = kvsbClientArea;
  // Image pixels, right and bottom exclusive.
  QRect fSelection;
  bool fSelected = false;
  TNotifyEvent fOnSelectionChanging;
  TNotifyEvent fOnImageChange;
  // Goes before the image it works on.
  std::unique_ptr<TKorvelIO> fIO;
};
