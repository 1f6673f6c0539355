// The "Scan preview" dialog: a quick scan at a low resolution on which the
// user marks the area of the final scan, in centimetres.
#pragma once

#include <cstdint>

#include "vcl/buttons.h"
#include "vcl/form.h"
#include "vcl/stdctrls.h"
#include "view/korvel_view.h"

class Tscanpreview_form : public TForm {
 public:
  explicit Tscanpreview_form(TComponent* owner);

  TKorvelView img;
  TSpeedButton ok_but;
  TSpeedButton JfSpeedButton1;
  TEdit w_edit;
  TEdit h_edit;
  TSpeedButton JfSpeedButton2;
  TEdit x_edit;
  TEdit y_edit;
  TLabel Label1;
  TLabel Label2;
  TLabel Label3;
  TLabel Label4;
  TEdit dpi_edit;
  TLabel Label5;

  void ok_butClick(TComponent* Sender);
  void JfSpeedButton1Click(TComponent* Sender);
  void JfSpeedButton2Click(TComponent* Sender);
  void imgSelectionChanging(TComponent* Sender);
  void w_editChange(TComponent* Sender);
  void h_editChange(TComponent* Sender);

 private:
  friend bool execute_scanpreview(double& x, double& y, double& w, double& h);

  void PlaceControls();
  void acquire_preview();
  void update_selection();

  // The selection's size in image pixels as last seen or set from the edits.
  int32_t Fw = 0;
  int32_t Fh = 0;
  // The resolution the preview image actually has.
  double Fdpix_preview = 0;
  double Fdpiy_preview = 0;
};

// The dialog while execute_scanpreview runs it.
extern Tscanpreview_form* scanpreview_form;

// Scans a preview, shows the dialog modally and, on "Acquire", gives left,
// top, width and height in centimetres as typed in the edits.
bool execute_scanpreview(double& x, double& y, double& w, double& h);
