// The main window: the image view that receives every scan and the strip
// with the two commands, a third that saves the scan and a fourth for the
// scanner's own settings.
#pragma once

#include "vcl/extctrls.h"
#include "vcl/form.h"
#include "vcl/stdctrls.h"
#include "view/korvel_view.h"

class TForm1 : public TForm {
 public:
  explicit TForm1(TComponent* owner);
  // Keeps the window's place and size for the next run.
  ~TForm1() override;

  TKorvelView img;
  TPanel Panel1;
  TButton Button2;
  TButton Button1;
  TButton Button3;
  TButton Button4;

  // "Select scanner...": the manager's own selection dialog, TWAIN only.
  void Button2Click(TComponent* Sender);
  // "Acquire...": 300 dpi, feeder off, the area from the preview, then the scan.
  void Button1Click(TComponent* Sender);
  // "Save...": the view's image in the file and type the user picks, with its
  // resolution; enabled while the view holds an image. Ctrl+S does the same.
  void Button3Click(TComponent* Sender);
  // "Scanner settings...": the selected scanner's dialog for its settings
  // only; the scans of that scanner follow them from then on.
  void Button4Click(TComponent* Sender);

 private:
  void imgImageChange(TComponent* Sender);
  void PlaceAsLastTime();
};
