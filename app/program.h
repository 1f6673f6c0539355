// The program's start-up, shared by the entry and the tests that run the
// program as a person meets it.
#pragma once

#include "app/unit1.h"
#include "vcl/application.h"

// The application's title (which the error box carries), its name for the
// desktop and its icon, the toolkit, the main form on the task bar, and the
// main window.
TForm1& StartProgram(TApplication& application, int& argc, char** argv);
