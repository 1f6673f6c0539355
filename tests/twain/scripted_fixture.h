// Acquisitions from the scripted source (scripted_source/) through the built
// manager: the test writes what the source hands over and reads back what
// the source was asked, besides what every acquisition test checks.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "acquire_fixture.h"
#include "script.h"

namespace korvel::test {

inline constexpr const char* kScriptedSource = "Scripted Source";

enum class Transfer { native, buffered, file };

class ScriptedSourceTest : public AcquireFixture {
 protected:
  ScriptedSourceTest() : fScript(env.WindowsDirectory() + "/source.script") {
    env.AddSourceLibrary(SCRIPTED_SOURCE);
    setenv("KORVEL_SCRIPTED_SOURCE", fScript.c_str(), 1);
  }
  ~ScriptedSourceTest() override { unsetenv("KORVEL_SCRIPTED_SOURCE"); }

  // The script of every later opening; the source is selected by its name.
  void Script(const std::string& text) {
    std::ofstream(fScript, std::ios::trunc) << text;
    params.SetVisibleDialog(false);
    ASSERT_TRUE(params.SelectSourceByName(kScriptedSource));
  }

  void Use(Transfer mode) {
    params.SetBufferedTransfer(mode == Transfer::buffered);
    params.SetFileTransfer(mode == Transfer::file);
  }

  // The source's requests, as "DAT_X MSG_Y rc=N state=S ...", since the last
  // call of ClearJournal.
  std::vector<std::string> Journal() const { return ReadLines(fScript + ".journal"); }
  void ClearJournal() const { std::remove((fScript + ".journal").c_str()); }
  std::vector<std::string> Journaled(const std::string& request) const {
    std::vector<std::string> lines;
    for (const std::string& line : Journal()) {
      if (line.rfind(request + " ", 0) == 0) lines.push_back(line);
    }
    return lines;
  }
  // The last request succeeded and left the source in this state.
  bool EndedIn(const std::string& request, int state) const {
    const std::vector<std::string> lines = Journaled(request);
    return !lines.empty() &&
           lines.back().find(" rc=0 state=" + std::to_string(state)) != std::string::npos;
  }

  // Sessions the manager's log shows opened and closed.
  long ManagerLog(const std::string& what) const {
    const std::vector<std::string> lines = env.ManagerLogLines();
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(what) != std::string::npos;
    });
  }
  // The source was disabled and closed and the manager closed after the last
  // opening.
  void ExpectWalkedDown() const {
    EXPECT_TRUE(EndedIn("DAT_USERINTERFACE MSG_DISABLEDS", 4))
        << ::testing::PrintToString(Journal());
    EXPECT_TRUE(EndedIn("DAT_IDENTITY MSG_CLOSEDS", 3)) << ::testing::PrintToString(Journal());
    EXPECT_EQ(Journaled("DAT_IDENTITY MSG_CLOSEDS").size(),
              Journaled("DAT_IDENTITY MSG_OPENDS").size());
    EXPECT_EQ(ManagerLog("closed the manager"), ManagerLog("opened the manager"));
    EXPECT_FALSE(KVGlobalSettings().IsInsideTwain());
  }

  // A small grey image in the target, to see that a failed transfer leaves it.
  void MarkTarget() { bitmap.Allocate(3, 2, kv24RGB, 0x42, 255); }
  bool TargetUntouched() const {
    return bitmap.Width() == 3 && bitmap.Height() == 2 && bitmap.PixelFormat() == kv24RGB &&
           bitmap.Pixel(2, 1) == (TKVRGB{0x42, 0x42, 0x42});
  }

 private:
  std::string fScript;
};

}  // namespace korvel::test
