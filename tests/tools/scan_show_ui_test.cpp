// korvel-scan --show-ui on a real X server under a window manager
// (.ci/windows-on-x): the source's dialog appears as a window of its own,
// the test answers it through the X server as a person would, and the
// pages follow, or nothing does after Cancel or an interrupt. Elsewhere
// there is no X server to show it on.
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "virtual_feeder_fixture.h"

namespace korvel::test {
namespace {

namespace fs = std::filesystem;

bool OnX() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  return platform != nullptr && std::string(platform) == "xcb" && std::getenv("DISPLAY") != nullptr;
}

class ShowUiOnXTest : public VirtualFeederFixture {
 protected:
  void SetUp() override {
    if (!OnX()) GTEST_SKIP() << "needs an X server with a window manager (.ci/windows-on-x)";
    UseDisplay();
    // A desktop session has one; without it the toolkit makes one in TMPDIR.
    const fs::path runtime = Temporary().parent_path() / "runtime";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    fEnv.SetVariable("XDG_RUNTIME_DIR", runtime.string());
  }

  // xdotool with `arguments`; its standard output, or nothing once `seconds` passed.
  std::string XDoTool(const std::vector<std::string>& arguments, int seconds = 30) {
    std::vector<std::string> command{"xdotool"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const fs::path out = Temporary().parent_path() / "xdotool.out";
    ChildProcess xdotool("/usr/bin/env", command,
                         ChildOptions{{}, out.string(), out.string() + ".err", {}, {}});
    const ChildExit exit = xdotool.Wait(seconds);
    EXPECT_EQ(exit, ChildExit{}) << "xdotool failed: " << ReadFile(out.string() + ".err");
    return exit == ChildExit{} ? ReadFile(out.string()) : std::string();
  }

  // The visible window with the source's name, once it appears.
  std::string DialogWindow() {
    const std::string found = XDoTool(
        {"search", "--sync", "--onlyvisible", "--name", std::string("^") + kFeederDevice + "$"});
    return found.substr(0, found.find('\n'));
  }

  // A key pressed in the dialog, as a person would after looking at it.
  void Press(const std::string& window, const char* key) {
    XDoTool({"windowactivate", "--sync", window, "key", "--clearmodifiers", key});
  }
};

TEST_F(ShowUiOnXTest, TheDialogsScanDeliversEveryPage) {
  AddFeeder("feeder_pages = 2\n");
  auto scan =
      StartScan({"-d", kFeederDevice, "--show-ui", "--source", "ADF", "--mode", "Color",
                 "--resolution", "75", "-l", "0", "-t", "0", "-x", "50.8", "-y", "25.4", "-b"});
  const std::string dialog = DialogWindow();
  ASSERT_FALSE(dialog.empty()) << ScanErrors();
  EXPECT_TRUE(FilesIn(Work()).empty()) << "no page before the dialog's Scan";
  Press(dialog, "Return");
  const Ran ran = Finished(*scan);
  ASSERT_EQ(ran.exit, ChildExit{}) << ran.err;
  ASSERT_EQ(FilesIn(Work()), (std::vector<std::string>{"out1.pnm", "out2.pnm"}));
  for (int sheet = 0; sheet < 2; ++sheet) {
    const std::string name = "out" + std::to_string(sheet + 1) + ".pnm";
    EXPECT_EQ(CompareWithChart(ReadFile(Work() / name), sheet, 0, twain::TWPT_RGB, 24), "") << name;
  }
  EXPECT_EQ(FilesIn(Temporary()), std::vector<std::string>{});
}

TEST_F(ShowUiOnXTest, TheDialogsCancelEndsWithoutAPage) {
  AddFeeder("feeder_pages = 2\n");
  auto scan = StartScan({"-d", kFeederDevice, "--show-ui", "--source", "ADF", "-o", "stack.pdf"});
  const std::string dialog = DialogWindow();
  ASSERT_FALSE(dialog.empty()) << ScanErrors();
  Press(dialog, "Escape");
  const Ran ran = Finished(*scan);
  EXPECT_EQ(ran.exit, (ChildExit{false, 2})) << ran.err;
  EXPECT_NE(ran.err.find("cancelled"), std::string::npos) << ran.err;
  EXPECT_EQ(FilesIn(Work()), std::vector<std::string>{});
  EXPECT_EQ(FilesIn(Temporary()), std::vector<std::string>{});
}

// Nobody answers the dialog: SIGINT ends the wait as a cancel, the dialog
// closes with the command.
TEST_F(ShowUiOnXTest, AnInterruptEndsTheWaitInTheDialog) {
  AddFeeder("feeder_pages = 2\n");
  auto scan = StartScan({"-d", kFeederDevice, "--show-ui", "--source", "ADF", "-b"});
  ASSERT_FALSE(DialogWindow().empty()) << ScanErrors();
  scan->Signal(SIGINT);
  const Ran ran = Finished(*scan, 30);
  EXPECT_EQ(ran.exit, (ChildExit{false, 130})) << ran.err;
  EXPECT_EQ(FilesIn(Work()), std::vector<std::string>{});
  EXPECT_EQ(FilesIn(Temporary()), std::vector<std::string>{});
}

}  // namespace
}  // namespace korvel::test
