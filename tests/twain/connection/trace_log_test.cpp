/*
 * Checks the engine's text log through the file it leaves on disk: nothing without a name, a
 * heading and stamped lines once a name is set, and an I/O exception when the file cannot be
 * written. The log name is shared by the whole process, so the fixture gives each test an empty
 * directory of its own and switches logging off afterwards. ReadAll and Lines turn the file back
 * into separate lines for the comparisons.
 */
#include "twain/connection/trace_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "rtl/exceptions.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the CR LF pairs as they were written, which Lines relies on.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Here start stands just behind the last line end found. Text after the final CR LF leaves it
  // short of the size and fails the check below, while an empty text gives no lines and passes.
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
  return lines;
}

class TraceLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("trace_log_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run may have left under the same name.
    fs::remove_all(dir);
    fs::create_directories(dir);
    file = dir / "twain.log";
  }
  void TearDown() override {
    // Logging is switched off before the directory goes, so no later line is aimed at a removed
    // file.
    KVTW_SetLogFileName("");
    fs::remove_all(dir);
  }
  fs::path dir;
  fs::path file;
};

TEST_F(TraceLogTest, WithoutNameNothingIsWrittenAnywhere) {
  ASSERT_FALSE(KVTW_LogEnabled());
  KVTW_Log("KVTW_Test", "text");
  KVTW_LogResult("KVTW_Test", true);
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(TraceLogTest, HeadingNamesVersionDateAndPointerWidth) {
  const std::string heading = korvel::engine::TraceHeading();
  const std::string head = "Twain log. Core version ";
  const std::string tail = " * " + std::to_string(sizeof(void*) * 8) + " bit";
  // Guards the subtractions below, which are unsigned and would wrap on a shorter heading.
  ASSERT_GT(heading.size(), head.size() + tail.size()) << heading;
  EXPECT_EQ(heading.substr(0, head.size()), head);
  EXPECT_EQ(heading.substr(heading.size() - tail.size()), tail);
  // "<major>.<minor>.<patch> <tag> <day>-<month>-<year>" between them.
  std::istringstream middle(
      heading.substr(head.size(), heading.size() - head.size() - tail.size()));
  std::string version, tag, date;
  middle >> version >> tag >> date;
  EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 2) << heading;
  EXPECT_FALSE(tag.empty()) << heading;
  EXPECT_EQ(std::count(date.begin(), date.end(), '-'), 2) << heading;
}

TEST_F(TraceLogTest, LinesCarryDateTimeRoutineAndText) {
  KVTW_SetLogFileName(file.string());
  EXPECT_TRUE(KVTW_LogEnabled());
  EXPECT_EQ(KVTW_LogFileName(), file.string());
  KVTW_Log("KVTW_OpenSource", "begin");
  KVTW_LogResult("KVTW_OpenSource", true);
  KVTW_LogResult("KVTW_CloseSource", false);

  const std::vector<std::string> lines = Lines(ReadAll(file));
  // The heading and three calls make four lines, which is why the loop reads lines[i + 1].
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], korvel::engine::TraceHeading());
  const std::vector<std::string> tails = {" : KVTW_OpenSource : begin", " : KVTW_OpenSource : Ok",
                                          " : KVTW_CloseSource : FAILED!"};
  for (size_t i = 0; i < tails.size(); ++i) {
    const std::string& line = lines[i + 1];
    ASSERT_GT(line.size(), tails[i].size());
    EXPECT_EQ(line.substr(line.size() - tails[i].size()), tails[i]);
    // Date and time come first, separated by one space, before the routine.
    const std::string stamp = line.substr(0, line.size() - tails[i].size());
    EXPECT_NE(stamp.find(' '), std::string::npos) << line;
    // A separator inside the stamp would break readers that cut a line at the first " : ", as
    // TraceCapture does.
    EXPECT_EQ(stamp.find(" : "), std::string::npos) << line;
  }
}

TEST_F(TraceLogTest, SettingANameAgainEmptiesTheFile) {
  KVTW_SetLogFileName(file.string());
  KVTW_Log("KVTW_Test", "first");
  KVTW_SetLogFileName(file.string());
  KVTW_Log("KVTW_Test", "second");
  const std::string text = ReadAll(file);
  EXPECT_EQ(text.find("first"), std::string::npos);
  // The two lines are a new heading and "second".
  EXPECT_EQ(Lines(text).size(), 2u);
}

TEST_F(TraceLogTest, EmptyNameTurnsLoggingOff) {
  KVTW_SetLogFileName(file.string());
  KVTW_Log("KVTW_Test", "on");
  KVTW_SetLogFileName("");
  EXPECT_FALSE(KVTW_LogEnabled());
  KVTW_Log("KVTW_Test", "off");
  EXPECT_EQ(ReadAll(file).find("off"), std::string::npos);
}

TEST_F(TraceLogTest, UncreatableFileRaisesAndKeepsTheName) {
  const std::string name = (dir / "missing" / "twain.log").string();
  // The parent directory does not exist, so creation fails. The name is stored all the same, which
  // leaves the next KVTW_Log to raise too.
  EXPECT_THROW(KVTW_SetLogFileName(name), EInOutError);
  EXPECT_EQ(KVTW_LogFileName(), name);
  EXPECT_THROW(KVTW_Log("KVTW_Test", "text"), EInOutError);
}

TEST_F(TraceLogTest, RemovedFileMakesTheNextLineRaise) {
  KVTW_SetLogFileName(file.string());
  KVTW_Log("KVTW_Test", "first");
  // Only setting the name creates the file; writing a line does not bring it back.
  fs::remove(file);
  EXPECT_THROW(KVTW_Log("KVTW_Test", "second"), EInOutError);
}

}  // namespace
