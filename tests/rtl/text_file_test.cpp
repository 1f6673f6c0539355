/*
 * Writes a file in the temporary directory through TTextFile, reads its raw bytes back to check
 * contents and line ends, and checks that files which cannot be opened raise EInOutError.
 */
#include "rtl/text_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "rtl/exceptions.h"

namespace {

std::string ReadAll(const std::filesystem::path& path) {
  // Binary mode keeps the CR LF pairs visible on every platform.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(TextFileTest, RewriteEmptiesAndAppendAddsLinesWithCrLf) {
  const auto path = std::filesystem::temp_directory_path() / "korvel_rtl_text_file.txt";
  {
    // The temporary stream closes at the end of this statement, so "old" is on disk before Rewrite
    // empties the file.
    std::ofstream(path) << "old";
    rtl::TTextFile file;
    file.Rewrite(path.string());
    file.WriteLine("one");
    file.Close();
    file.Append(path.string());
    file.WriteLine("two");
    file.Flush();
  }
  EXPECT_EQ(ReadAll(path), "one\r\ntwo\r\n");
  std::filesystem::remove(path);
}

TEST(TextFileTest, FailuresRaiseInOutErrors) {
  rtl::TTextFile file;
  EXPECT_THROW(file.Rewrite("/nonexistent-dir/x.log"), EInOutError);
  EXPECT_THROW(
      file.Append((std::filesystem::temp_directory_path() / "korvel-missing.log").string()),
      EInOutError);
  EXPECT_FALSE(file.IsOpen());
}

}  // namespace
