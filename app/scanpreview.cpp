/*
 * Ties a scanned preview, a selection rectangle and the centimetre edits together, converting
 * between them with the resolution of the preview image. execute_scanpreview scans once before the
 * dialog appears and reads the edits after it closes with OK. Dragging goes from the view into the
 * edits through imgSelectionChanging; typing a width or height goes the other way through
 * update_selection. Both directions share Fw and Fh, the last known size in pixels, which tells a
 * moved rectangle from a resized one.
 */
#include "app/scanpreview.h"

#include <cmath>
#include <limits>
#include <memory>

#include "acquire/korvel_io.h"
#include "app/scanner_settings.h"
#include "rtl/convert.h"
#include "rtl/exceptions.h"

Tscanpreview_form* scanpreview_form = nullptr;

namespace {

constexpr long double kCmPerInch = 2.54L;

// Image pixels at a resolution as centimetres, in the general number format.
std::string CmText(int32_t pixels, double dpi) {
  // The cast makes the whole calculation run in long double: 144 pixels at 72 dpi are 2 inches, so
  // 5.08 cm.
  return rtl::FloatToStr(static_cast<long double>(pixels) / dpi * kCmPerInch);
}

// A typed centimetre value; anything that is not a number counts as 0.
long double CmValue(const TEdit& edit) {
  long double value = 0;
  // Called while the user is still typing, so an empty or half-typed edit must not raise an error.
  if (!rtl::TryStrToFloat(edit.Text(), value)) return 0;
  return value;
}

// The far edge of a selection: start + trunc(cm x dpi / 2.54), which must fit
// 64 bits when truncated and 32 bits when added.
int32_t FarEdge(int32_t start, long double cm, double dpi) {
  // The fraction of a pixel is dropped: 5.1 cm at 72 dpi is 144.57 pixels, so 144, and from a
  // start of 10 the edge is 154.
  const long double pixels = std::trunc(cm * dpi / kCmPerInch);
  constexpr auto kMin64 = static_cast<long double>(std::numeric_limits<int64_t>::min());
  // 2 to the power 63, exact in floating point, where the largest int64_t might be rounded; hence
  // the strict comparison below.
  constexpr auto kMax64 = -kMin64;
  // Written as a negated range test so that NaN, which fails both comparisons, is rejected too.
  // The cast below is undefined for a value outside this range.
  if (!(pixels >= kMin64 && pixels < kMax64)) throw EMathError("Invalid floating point operation");
  int32_t edge = 0;
  // The builtin adds without losing bits and reports whether the sum fits the 32-bit edge, so
  // neither operand is narrowed beforehand.
  if (__builtin_add_overflow(static_cast<int64_t>(start), static_cast<int64_t>(pixels), &edge)) {
    throw EMathError("Integer overflow");
  }
  return edge;
}

void PlaceLabel(TLabel& label, TWinControl& parent, const char* name, QRect bounds,
                const std::string& caption, TAnchors anchors) {
  label.Widget()->setObjectName(name);
  label.SetParent(&parent);
  label.SetBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
  label.SetAnchors(anchors);
  label.SetCaption(caption);
}

void PlaceEdit(TEdit& edit, TWinControl& parent, const char* name, QRect bounds, TAnchors anchors) {
  edit.Widget()->setObjectName(name);
  edit.SetParent(&parent);
  edit.SetBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
  edit.SetAnchors(anchors);
}

void PlaceButton(TSpeedButton& button, TWinControl& parent, const char* name, QRect bounds,
                 const std::string& caption, TAnchors anchors, TNotifyEvent onClick) {
  button.Widget()->setObjectName(name);
  button.SetParent(&parent);
  button.SetBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
  button.SetAnchors(anchors);
  button.SetCaption(caption);
  button.SetOnClick(std::move(onClick));
}

}  // namespace

// The client size is set before PlaceControls because the bounds there are laid out for 549 by
// 566: Cancel ends at 465 + 75 = 540, which leaves 9 to the right edge it is anchored to.
Tscanpreview_form::Tscanpreview_form(TComponent* owner)
    : TForm(owner),
      img(this),
      ok_but(this),
      JfSpeedButton1(this),
      w_edit(this),
      h_edit(this),
      JfSpeedButton2(this),
      x_edit(this),
      y_edit(this),
      Label1(this),
      Label2(this),
      Label3(this),
      Label4(this),
      dpi_edit(this),
      Label5(this) {
  Widget()->setObjectName("scanpreview_form");
  SetCaption("Scan preview");
  SetColor(clBtnFace);
  SetFont(TFont{"Tahoma", -11, clWindowText});
  SetLeft(0);
  SetTop(0);
  SetClientWidth(549);
  SetClientHeight(566);
  PlaceControls();
}

// The handlers capture this; the controls are members of the form, so they cannot outlive it.
void Tscanpreview_form::PlaceControls() {
  const TAnchors leftTop{akLeft, akTop};
  const TAnchors leftBottom{akLeft, akBottom};
  const TAnchors rightBottom{akRight, akBottom};

  PlaceLabel(Label5, *this, "Label5", {8, 5, 65, 13}, "DPI PREVIEW", leftTop);
  PlaceEdit(dpi_edit, *this, "dpi_edit", {8, 24, 70, 21}, leftTop);
  dpi_edit.SetText("72");
  PlaceButton(JfSpeedButton2, *this, "JfSpeedButton2", {440, 12, 100, 30}, "Reload preview",
              {akTop, akRight}, [this](TComponent* s) { JfSpeedButton2Click(s); });

  img.Widget()->setObjectName("img");
  img.SetParent(this);
  img.SetBounds(9, 51, 532, 431);
  img.SetAnchors({akLeft, akTop, akRight, akBottom});
  img.SetMouseInteractGeneral(TKVMouseInteractGeneral{miSelect});
  img.SetAutoStretch(true);
  img.SetAutoShrink(true);
  img.SetLegacyBitmap(true);
  img.SetOnSelectionChanging([this](TComponent* s) { imgSelectionChanging(s); });

  PlaceLabel(Label1, *this, "Label1", {21, 504, 22, 13}, "X cm", leftBottom);
  PlaceLabel(Label2, *this, "Label2", {110, 503, 22, 13}, "Y cm", leftBottom);
  PlaceLabel(Label3, *this, "Label3", {204, 504, 26, 13}, "W cm", leftBottom);
  PlaceLabel(Label4, *this, "Label4", {293, 503, 23, 13}, "H cm", leftBottom);

  PlaceEdit(x_edit, *this, "x_edit", {21, 522, 57, 21}, leftBottom);
  PlaceEdit(y_edit, *this, "y_edit", {110, 522, 57, 21}, leftBottom);
  PlaceEdit(w_edit, *this, "w_edit", {204, 522, 57, 21}, leftBottom);
  PlaceEdit(h_edit, *this, "h_edit", {293, 522, 57, 21}, leftBottom);
  for (TEdit* edit : {&x_edit, &y_edit, &w_edit, &h_edit}) edit->SetColor(clBtnFace);
  // The corner comes from the rectangle alone: no handler carries a typed X or Y back to the view.
  x_edit.SetReadOnly(true);
  y_edit.SetReadOnly(true);
  w_edit.SetOnChange([this](TComponent* s) { w_editChange(s); });
  h_edit.SetOnChange([this](TComponent* s) { h_editChange(s); });

  PlaceButton(ok_but, *this, "ok_but", {384, 514, 75, 30}, "Acquire", rightBottom,
              [this](TComponent* s) { ok_butClick(s); });
  PlaceButton(JfSpeedButton1, *this, "JfSpeedButton1", {465, 514, 75, 30}, "Cancel", rightBottom,
              [this](TComponent* s) { JfSpeedButton1Click(s); });

  // Tabbing starts at the two edits that change the selection, not in the order of creation.
  w_edit.SetTabOrder(0);
  h_edit.SetTabOrder(1);
  img.SetTabOrder(2);
  x_edit.SetTabOrder(3);
  y_edit.SetTabOrder(4);
  dpi_edit.SetTabOrder(5);
}

// mrOk is the one result for which execute_scanpreview goes on to read the edits.
void Tscanpreview_form::ok_butClick(TComponent* /*Sender*/) { SetModalResult(mrOk); }

void Tscanpreview_form::JfSpeedButton1Click(TComponent* /*Sender*/) { SetModalResult(mrCancel); }

void Tscanpreview_form::JfSpeedButton2Click(TComponent* /*Sender*/) { acquire_preview(); }

void Tscanpreview_form::w_editChange(TComponent* /*Sender*/) { update_selection(); }

void Tscanpreview_form::h_editChange(TComponent* /*Sender*/) { update_selection(); }

// The edits follow the rectangle the user drags; W and H only when its size
// changed, so a typed size survives moving the rectangle.
void Tscanpreview_form::imgSelectionChanging(TComponent* /*Sender*/) {
  const TKVRectangle r = img.SelectedRect();
  // Each axis has its own resolution, since those of the preview may differ.
  x_edit.SetText(CmText(r.x, Fdpix_preview));
  y_edit.SetText(CmText(r.y, Fdpiy_preview));
  // A typed width of 5.1 cm at 72 dpi selects 144 pixels. Writing that back on a mere move would
  // turn the text into 5.08.
  if (r.width != Fw || r.height != Fh) {
    w_edit.SetText(CmText(r.width, Fdpix_preview));
    h_edit.SetText(CmText(r.height, Fdpiy_preview));
  }
  Fw = r.width;
  Fh = r.height;
}

// The typed scan resolution first, then the one the preview really has.
void Tscanpreview_form::acquire_preview() {
  // One typed number serves both axes until the image's own resolutions replace it below.
  Fdpix_preview = rtl::StrToInt(dpi_edit.Text());
  Fdpiy_preview = Fdpix_preview;
  // Before the first reading of the capabilities, which opens the source.
  korvel::app::UseKeptSettings(img.IO().TwainParams());
  TKVAcquireParams& p = img.IO().AcquireParams();
  p.SetXResolution(Fdpix_preview);
  p.SetYResolution(Fdpiy_preview);
  p.SetVisibleDialog(false);
  // The argument asks for no reset, so the resolutions set above stay in force. The lines below
  // read the new image, so the acquisition must be over on return; that needs the component's
  // AsyncMode off, its initial value.
  img.IO().Acquire(false);
  // All later conversions rest on these two. If 72 was asked for and the image has 75, then 150
  // pixels are 5.08 cm, not 5.29.
  Fdpix_preview = img.DpiX();
  Fdpiy_preview = img.DpiY();
}

// The rectangle keeps its top-left corner and takes the typed size.
void Tscanpreview_form::update_selection() {
  const TKVRectangle r = img.SelectedRect();
  // Both edges are worked out before the view is touched, so an overflow in either leaves the
  // selection, Fw and Fh as they were.
  const int32_t x2 = FarEdge(r.x, CmValue(w_edit), Fdpix_preview);
  const int32_t y2 = FarEdge(r.y, CmValue(h_edit), Fdpiy_preview);
  // The edges are image pixels, while the view may show the image stretched or shrunk, so the
  // selection has to be given in bitmap coordinates.
  img.SetSelectionBase(kvsbBitmap);
  img.Select(r.x, r.y, x2, y2, kvspReplace);
  Fw = x2 - r.x;
  Fh = y2 - r.y;
}

bool execute_scanpreview(double& x, double& y, double& w, double& h) {
  // Publishes the form for as long as it runs. The destructor body clears the global pointer
  // before the form member is destroyed, also when an exception leaves the function.
  struct Running {
    std::unique_ptr<Tscanpreview_form> form = std::make_unique<Tscanpreview_form>(nullptr);
    Running() { scanpreview_form = form.get(); }
    ~Running() { scanpreview_form = nullptr; }
  } running;
  Tscanpreview_form& dialog = *running.form;

  // The edits cannot be converted without a preview resolution, so the first scan comes before the
  // dialog is shown.
  dialog.acquire_preview();
  if (dialog.ShowModal() != mrOk) return false;
  // Unlike CmValue, this conversion does not turn bad text into 0. All four values are read before
  // the first is handed out, so an exception leaves the caller's variables unchanged.
  const double left = static_cast<double>(rtl::StrToFloat(dialog.x_edit.Text()));
  const double top = static_cast<double>(rtl::StrToFloat(dialog.y_edit.Text()));
  const double width = static_cast<double>(rtl::StrToFloat(dialog.w_edit.Text()));
  const double height = static_cast<double>(rtl::StrToFloat(dialog.h_edit.Text()));
  x = left;
  y = top;
  w = width;
  h = height;
  return true;
}
