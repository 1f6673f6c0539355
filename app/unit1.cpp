/*
 * Builds the main window and turns its four buttons into calls on the image view img, whose IO()
 * holds the parameters the scanning handlers share. A scan starts in Button1Click, which asks the
 * preview for an area and then starts the acquisition. When the view's image changes,
 * imgImageChange switches saving on or off, and Button3Click writes that image to a file. The
 * window's place is read at the end of the constructor and stored in the destructor; the save
 * choice is read before the dialog opens and stored after a save.
 */
#include "app/unit1.h"

#include <QDir>
#include <QFileInfo>
#include <QShortcut>
#include <QStandardPaths>
#include <array>

#include "acquire/korvel_io.h"
#include "app/scanner_settings.h"
#include "app/scanpreview.h"
#include "app/user_config.h"
#include "image/image_save.h"
#include "vcl/dialogs.h"
#include "vcl/dispatch.h"

namespace {

constexpr double kCmPerInch = 2.54;
constexpr double kFinalDpi = 300.0;
// The default glyph tint of the device list; a TWAIN-only set never shows that list.
constexpr int32_t kDefaultGlyphHue = -999;

// The file types of "Save...", in the order of the dialog's type list.
constexpr const char* kSaveFilter =
    "PNG image|*.png|TIFF image|*.tif;*.tiff|JPEG image|*.jpg;*.jpeg|PDF document|*.pdf";
// Runs parallel to kSaveFilter and kSaveExtensions: entry n - 1 belongs to the dialog's 1-based
// type n, so type 2 is kvsfTIFF with "tif". A type added to one of the three has to be added to
// the others at the same place.
constexpr std::array<TKVSaveFormat, 4> kSaveFormats{kvsfPNG, kvsfTIFF, kvsfJPEG, kvsfPDF};
// The proposed name's extension per type, so that the name does not
// contradict a remembered type.
constexpr std::array<const char*, 4> kSaveExtensions{"png", "tif", "jpg", "pdf"};

std::string PicturesFolder() {
  // The location may be configured without the folder being there, so its existence is tested and
  // the home folder stands in.
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  return (QDir(pictures).exists() ? pictures : QDir::homePath()).toStdString();
}

// The folder and type of the last save, while that folder still exists.
korvel::app::TSaveChoice SaveChoice() {
  korvel::app::TSaveChoice choice{PicturesFolder(), 1};
  if (const auto last = korvel::app::LoadSaveChoice()) {
    if (QDir(QString::fromStdString(last->folder)).exists()) choice.folder = last->folder;
    // Folder and type are checked apart, so a deleted folder does not lose the type. The range
    // matters because Button3Click indexes with fileType - 1 through at(), which throws outside 0
    // to 3: a stored 2 is taken, a stored 0 or 7 leaves 1.
    if (last->fileType >= 1 && last->fileType <= static_cast<int32_t>(kSaveFormats.size())) {
      choice.fileType = last->fileType;
    }
  }
  return choice;
}

}  // namespace

TForm1::TForm1(TComponent* owner)
    : TForm(owner),
      img(this),
      Panel1(this),
      Button2(this),
      Button1(this),
      Button3(this),
      Button4(this) {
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

  Button3.Widget()->setObjectName("Button3");
  Button3.SetParent(&Panel1);
  Button3.SetBounds(223, 17, 75, 25);
  Button3.SetCaption("Save...");
  // Stays off until imgImageChange finds an image in the view.
  Button3.SetEnabled(false);
  Button3.SetOnClick([this](TComponent* sender) { Button3Click(sender); });
  auto* save = new QShortcut(QKeySequence::Save, Widget());
  QObject::connect(save, &QShortcut::activated, save, [this] {
    vcl::DispatchEvent(&Button3, [this] {
      // The shortcut hangs on the window's widget, not on the button, so the button's disabled
      // state does not stop it; this test does.
      if (Button3.Enabled()) Button3Click(&Button3);
    });
  });

  Button4.Widget()->setObjectName("Button4");
  Button4.SetParent(&Panel1);
  Button4.SetBounds(304, 17, 106, 25);
  Button4.SetCaption("Scanner settings...");
  Button4.SetOnClick([this](TComponent* sender) { Button4Click(sender); });

  img.Widget()->setObjectName("img");
  img.SetParent(this);
  img.SetBounds(0, 57, 843, 531);
  img.SetAlign(alClient);
  img.SetLegacyBitmap(true);
  img.SetOnImageChange([this](TComponent* sender) { imgImageChange(sender); });

  img.SetTabOrder(0);
  Panel1.SetTabOrder(1);
  Button2.SetTabOrder(0);
  Button1.SetTabOrder(1);
  Button3.SetTabOrder(2);
  Button4.SetTabOrder(3);
  // Comes last so that a remembered place overrides the default size of 843 by 588 set above.
  PlaceAsLastTime();
}

TForm1::~TForm1() {
  // Frame position and client size are exactly what PlaceAsLastTime sets again, so the window does
  // not grow by its borders from run to run.
  korvel::app::StoreMainWindowPlace(QRect(Left(), Top(), ClientWidth(), ClientHeight()));
}

// Showing fits the window onto the screen, should that have changed.
void TForm1::PlaceAsLastTime() {
  const std::optional<QRect> place = korvel::app::LoadMainWindowPlace();
  if (!place) return;
  SetLeft(place->x());
  SetTop(place->y());
  SetClientWidth(place->width());
  SetClientHeight(place->height());
}

void TForm1::Button2Click(TComponent* /*Sender*/) {
  // The order matters: settings are forgotten before the selection can change the source, and the
  // kept ones are applied after it, when the new choice stands.
  korvel::app::ForgetSettings(img.IO().TwainParams());
  img.IO().SelectAcquireSource(TKVAcquireApis{kvaTwain}, kDefaultGlyphHue);
  korvel::app::UseKeptSettings(img.IO().TwainParams());
}

void TForm1::Button1Click(TComponent* /*Sender*/) {
  korvel::app::UseKeptSettings(img.IO().TwainParams());
  TKVAcquireParams& p = img.IO().AcquireParams();
  p.SetXResolution(kFinalDpi);
  p.SetYResolution(kFinalDpi);
  p.SetAutoFeed(false);

  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
  // A preview that returns false ends the command before a frame is set or a scan started; the
  // resolution and feeder values above are already changed by then.
  if (!execute_scanpreview(x, y, w, h)) return;

  p.SetAcquireFrameEnabled(true);
  // The preview gives a corner and a size in centimetres, the frame takes four edges in inches: x
  // = 2.54 and w = 5.08 become a left edge of 1.0 and a right edge of 3.0.
  p.SetAcquireFrame(0, x / kCmPerInch);
  p.SetAcquireFrame(1, y / kCmPerInch);
  p.SetAcquireFrame(2, (x + w) / kCmPerInch);
  p.SetAcquireFrame(3, (y + h) / kCmPerInch);
  p.SetVisibleDialog(false);
  img.IO().Acquire(false);
}

void TForm1::Button3Click(TComponent* /*Sender*/) {
  TSaveDialog dialog(nullptr);
  dialog.SetTitle("Save the scan");
  dialog.SetFilter(kSaveFilter);
  const korvel::app::TSaveChoice last = SaveChoice();
  dialog.SetInitialDir(last.folder);
  dialog.SetFilterIndex(last.fileType);
  // fileType is within 1 to 4 here because SaveChoice checked it; type 3 proposes "scan.jpg".
  dialog.SetFileName(std::string("scan.") +
                     kSaveExtensions.at(static_cast<size_t>(last.fileType - 1)));
  if (!dialog.Execute()) return;
  SaveImageFile(dialog.FileName(), img.Bitmap(), img.IOParams(),
                kSaveFormats.at(static_cast<size_t>(dialog.FilterIndex() - 1)));
  // Reached after the dialog was accepted and SaveImageFile returned, so a cancelled dialog leaves
  // the remembered choice as it was. The folder is stored as an absolute path, independent of the
  // working directory of the next run.
  korvel::app::StoreSaveChoice(
      {QFileInfo(QString::fromStdString(dialog.FileName())).absolutePath().toStdString(),
       dialog.FilterIndex()});
}

void TForm1::Button4Click(TComponent* /*Sender*/) {
  korvel::app::EditScannerSettings(img.IO().TwainParams(), this);
}

// Follows the bitmap both ways: an image that becomes empty disables the button again.
void TForm1::imgImageChange(TComponent* /*Sender*/) { Button3.SetEnabled(!img.Bitmap().IsEmpty()); }
