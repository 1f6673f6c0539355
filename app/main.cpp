// Korvel Acquire: one main window; the process ends when it is closed.
#include "app/unit1.h"
#include "vcl/application.h"

int main(int argc, char** argv) {
  TApplication application;
  application.Initialize(argc, argv);
  application.SetMainFormOnTaskBar(true);
  application.CreateForm<TForm1>();
  application.Run();
  return 0;
}
