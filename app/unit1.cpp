#include "app/unit1.h"

#include "acquire/korvel_io.h"
#include "app/scanpreview.h"

namespace {

constexpr double kCmPerInch = 2.54;
constexpr double kFinalDpi = 300.0;
// The default glyph tint of the device list; a TWAIN-only set never shows that list.
constexpr int32_t kDefaultGlyphHue = -999;

}  // namespace

TForm1::TForm1(TComponent* owner)
    : TForm(owner), img(this), Panel1(this), Button2(this), Button1(this) {
  Widget()->setObjectName("Form1");
  SetCaption("Korvel Acquire");
  SetColor(clBtnFace);
  SetFont(TFont{"Tahoma", -11, clWindowText});
  SetClientWidth(843);
  SetClientHeight(588);

  Panel1.Widget()->setObjectName("Panel1");
  Panel1.SetParent(this);
  Panel1.SetBounds(0, 0, 843, 57);
  Panel1.SetAlign(alTop);
  Panel1.SetBevelOuter(bvNone);

  Button2.Widget()->setObjectName("Button2");
  Button2.SetParent(&Panel1);
  Button2.SetBounds(16, 17, 106, 25);
  Button2.SetCaption("Select scanner...");
  Button2.SetOnClick([this](TComponent* sender) { Button2Click(sender); });

  Button1.Widget()->setObjectName("Button1");
  Button1.SetParent(&Panel1);
  Button1.SetBounds(128, 17, 89, 25);
  Button1.SetCaption("Acquire...");
  Button1.SetOnClick([this](TComponent* sender) { Button1Click(sender); });

  img.Widget()->setObjectName("img");
  img.SetParent(this);
  img.SetBounds(0, 57, 843, 531);
  img.SetAlign(alClient);
  img.SetLegacyBitmap(true);

  img.SetTabOrder(0);
  Panel1.SetTabOrder(1);
  Button2.SetTabOrder(0);
  Button1.SetTabOrder(1);
}

void TForm1::Button2Click(TComponent* /*Sender*/) {
  img.IO().SelectAcquireSource(TKVAcquireApis{kvaTwain}, kDefaultGlyphHue);
}

void TForm1::Button1Click(TComponent* /*Sender*/) {
  TKVAcquireParams& p = img.IO().AcquireParams();
  p.SetXResolution(kFinalDpi);
  p.SetYResolution(kFinalDpi);
  p.SetAutoFeed(false);

  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
  if (!execute_scanpreview(x, y, w, h)) return;

  p.SetAcquireFrameEnabled(true);
  p.SetAcquireFrame(0, x / kCmPerInch);
  p.SetAcquireFrame(1, y / kCmPerInch);
  p.SetAcquireFrame(2, (x + w) / kCmPerInch);
  p.SetAcquireFrame(3, (y + h) / kCmPerInch);
  p.SetVisibleDialog(false);
  img.IO().Acquire(false);
}
