/*
 * Runs the Windows file calls on a POSIX system and checks their results against the real file
 * system through std::filesystem and stat. Each Files test works in its own temporary folder, and
 * ScopedEnv changes the environment variables that some calls read and restores them at the end of
 * the scope. Failures are checked in two steps, first the return value and then GetLastError,
 * which has to be read before another call can replace it.
 */
#include "win/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  // The old value is copied before setenv runs, because the pointer from getenv may not survive
  // the change. A null value removes the variable for the test.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // An optional tells a variable that was unset from one that was set but empty, and each is
  // restored as it was.
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // A copy would restore the variable a second time, possibly after another test had changed it.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object. The tests pass string literals.
  const char* name_;
  std::optional<std::string> old_;
};

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the pattern must be a writable string, and it
    // holds the real folder name afterwards.
    std::string pattern = (fs::temp_directory_path() / "korvel-win-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const char* name) const { return (dir_ / name).string(); }
  // Rewrites a path in the Windows style, to show that the calls accept both separators.
  static std::string Backslashed(std::string path) {
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
    return path;
  }

  fs::path dir_;
};

std::string windowsDirectory() {
  char buf[MAX_PATH];
  const UINT length = GetWindowsDirectoryA(buf, sizeof buf);
  // On success the length leaves out the ending zero. A length that reaches the buffer size means
  // the path did not fit, and 0 means failure; both give an empty string here.
  return length > 0 && length < sizeof buf ? std::string(buf, length) : std::string();
}

// The second value must be seen in the same process, so the directory can't be remembered from the
// first call.
TEST_F(Files, WindowsDirectoryComesFromTheEnvironmentAtEachCall) {
  {
    ScopedEnv env("KORVEL_WINDIR", dir_.c_str());
    EXPECT_EQ(windowsDirectory(), dir_.string());
  }
  ScopedEnv env("KORVEL_WINDIR", (dir_ / "other").c_str());
  EXPECT_EQ(windowsDirectory(), (dir_ / "other").string());
}

TEST_F(Files, WindowsDirectoryWithoutSettingIsTheFolderOfTheLibrary) {
  ScopedEnv env("KORVEL_WINDIR", nullptr);
  // Both sides are made canonical because the same folder may be reached through links or spelled
  // differently.
  EXPECT_EQ(fs::canonical(windowsDirectory()), fs::canonical(KORVEL_TEST_LIBRARY_DIR));
}

TEST_F(Files, SmallBufferGetsTheSizeNeeded) {
  ScopedEnv env("KORVEL_WINDIR", "/korvel/windir");
  char buf[4] = "xyz";
  // The path has 14 characters, and the ending zero makes 15. A call that does not fit returns
  // this size and leaves the buffer as it was, and a null buffer of size 0 can be used to ask for
  // it.
  EXPECT_EQ(GetWindowsDirectoryA(buf, sizeof buf), 15u);
  EXPECT_STREQ(buf, "xyz");
  EXPECT_EQ(GetWindowsDirectoryA(nullptr, 0), 15u);
}

TEST_F(Files, TempPathEndsWithSeparator) {
  ScopedEnv env("TMPDIR", dir_.c_str());
  char buf[MAX_PATH];
  const DWORD length = GetTempPathA(sizeof buf, buf);
  // The returned length includes the added slash but not the ending zero.
  EXPECT_EQ(std::string(buf, length), dir_.string() + "/");
}

TEST_F(Files, AttributesOfFilesAndFolders) {
  std::ofstream(Path("plain")) << "x";
  std::ofstream(Path("locked")) << "x";
  fs::permissions(Path("locked"), fs::perms::owner_write, fs::perm_options::remove);
  EXPECT_EQ(GetFileAttributesA(Backslashed(Path("plain")).c_str()),
            static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesA(Path("locked").c_str()),
            static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  EXPECT_NE(GetFileAttributesA(dir_.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  // Clears the last error, so the code checked below must come from the failed call.
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(GetFileAttributesA(Path("missing").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Files, DeleteFileTakesBackslashesAndReportsMissingFiles) {
  std::ofstream(Path("gone")) << "x";
  EXPECT_TRUE(DeleteFileA(Backslashed(Path("gone")).c_str()));
  EXPECT_FALSE(fs::exists(Path("gone")));
  EXPECT_FALSE(DeleteFileA(Path("gone").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Files, CreateNewWritesAnOwnerOnlyFileAndReadsItBack) {
  const std::string path = Path("image.bmp");
  HANDLE out = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(out, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(out, "BM", 2, &written, nullptr));
  EXPECT_EQ(written, 2u);
  EXPECT_TRUE(CloseHandle(out));
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The mask drops the file type bits. Owner read and write is all that may remain, with nothing
  // for group or others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  HANDLE in = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(in, INVALID_HANDLE_VALUE);
  char buf[4] = {};
  DWORD read = 0;
  // Asking for 4 bytes of a 2-byte file still succeeds, and only the count tells how much of the
  // buffer is valid.
  EXPECT_TRUE(ReadFile(in, buf, sizeof buf, &read, nullptr));
  EXPECT_EQ(std::string(buf, read), "BM");
  EXPECT_TRUE(CloseHandle(in));
}

// The link points to a file that does not exist. If CREATE_NEW followed it, the call would succeed
// and create the target, so the link itself must count as existing.
TEST_F(Files, CreateNewRefusesAnExistingFileOrALink) {
  std::ofstream(Path("taken")) << "keep";
  fs::create_symlink(Path("target"), Path("link"));
  for (const char* name : {"taken", "link"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(CreateFileA(Path(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  }
  EXPECT_FALSE(fs::exists(Path("target")));
  EXPECT_EQ(fs::file_size(Path("taken")), 4u);
}

TEST_F(Files, ClosedOrForeignHandleIsRefused) {
  HANDLE h = CreateFileA(Path("f").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(CloseHandle(h));
  int local = 0;
  // These are a handle already closed, a pointer that never was a handle, and the failure value.
  // No file is opened after the close, so the old handle value can't have been given out again.
  for (HANDLE refused : {h, static_cast<HANDLE>(&local), INVALID_HANDLE_VALUE}) {
    DWORD written = 0;
    EXPECT_FALSE(WriteFile(refused, "x", 1, &written, nullptr));
    EXPECT_FALSE(CloseHandle(refused));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
}

TEST(PosixPath, TurnsEveryBackslashIntoASlash) {
  char* path = KorvelPosixPath("C:\\dir\\twain_32\\x.ds");
  EXPECT_STREQ(path, "C:/dir/twain_32/x.ds");
  // The result is a newly allocated string that the caller releases with free. A null path gives
  // null.
  std::free(path);
  EXPECT_EQ(KorvelPosixPath(nullptr), nullptr);
}

}  // namespace
