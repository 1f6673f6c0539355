// The GUI a source's own dialog needs. A program that shows no window of its
// own (korvel-scan) gets the platform's application object for the length
// of one operation that asks for the dialog, and only then: without it
// nothing of the GUI starts, and no display is needed.
#pragma once

#include <memory>

class TApplication;

namespace korvel::sdk {

// The process runs a GUI application already (the program's own).
bool GuiApplicationRunning();

class GuiSession {
 public:
  // Starts the application object when `wanted`, a display is set and no
  // application of the toolkit runs yet; otherwise nothing starts (a
  // program's own GUI serves, or the source decides without a window).
  // Throws DeviceError when one would start away from the main thread,
  // where the toolkit cannot run, or on a display that cannot be opened.
  explicit GuiSession(bool wanted);
  ~GuiSession();
  GuiSession(const GuiSession&) = delete;
  GuiSession& operator=(const GuiSession&) = delete;

 private:
  int fArgc = 1;
  char* fArgv[2] = {nullptr, nullptr};
  std::unique_ptr<TApplication> fApplication;
};

}  // namespace korvel::sdk
