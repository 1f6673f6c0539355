// The main window: the image view that receives every scan and the strip
// with the two commands.
#pragma once

#include "vcl/extctrls.h"
#include "vcl/form.h"
#include "vcl/stdctrls.h"
#include "view/korvel_view.h"

class TForm1 : public TForm {
 public:
  explicit TForm1(TComponent* owner);

  TKorvelView img;
  TPanel Panel1;
  TButton Button2;
  TButton Button1;

  // "Select scanner...": the manager's own selection dialog, TWAIN only.
  void Button2Click(TComponent* Sender);
  // "Acquire...": 300 dpi, feeder off, the area from the preview, then the scan.
  void Button1Click(TComponent* Sender);
};
