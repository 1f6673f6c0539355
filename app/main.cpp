// Korvel Acquire: one main window; the process ends when it is closed.
#include "app/program.h"

int main(int argc, char** argv) {
  TApplication application;
  StartProgram(application, argc, argv);
  application.Run();
  return 0;
}
