#include "app/program.h"

#include <QGuiApplication>

TForm1& StartProgram(TApplication& application, int& argc, char** argv) {
  application.SetTitle("Korvel Acquire");
  application.Initialize(argc, argv);
  application.SetMainFormOnTaskBar(true);
  return application.CreateForm<TForm1>();
}
