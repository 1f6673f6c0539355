// Libraries cut short by an interrupted install or damaged on disk: refused
// before the loader maps them (which would fault on the missing bytes), with
// ERROR_BAD_EXE_FORMAT, while the complete file still loads.
#include <elf.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "win/module.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector and no error, so callers check the size.
std::vector<char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Copies the header out because the bytes need not be aligned for it. The image must hold at least
// a whole Elf64_Ehdr.
Elf64_Ehdr HeaderOf(const std::vector<char>& image) {
  Elf64_Ehdr header;
  std::memcpy(&header, image.data(), sizeof header);
  return header;
}

// The end of the last bytes a segment of the file names.
size_t SegmentsEnd(const std::vector<char>& image) {
  const Elf64_Ehdr header = HeaderOf(image);
  size_t end = 0;
  for (size_t i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment;
    std::memcpy(&segment, image.data() + header.e_phoff + i * sizeof segment, sizeof segment);
    // Counts the size in the file, not in memory: a zero-filled tail takes no bytes on disk and
    // cannot be missing.
    end = std::max<size_t>(end, segment.p_offset + segment.p_filesz);
  }
  return end;
}

// The name becomes part of the test name, so it must be unique and without spaces; the function
// changes a complete image in place.
struct Damage {
  const char* name;
  std::function<void(std::vector<char>&)> apply;
};

void SetHalf(std::vector<char>& image, size_t offset, uint16_t value) {
  std::memcpy(image.data() + offset, &value, sizeof value);
}

// Each entry spoils a good copy in one way. HeaderCut keeps 40 of the 64 header bytes, and
// SegmentHeadersCut keeps 8 bytes of the first program header. LastSegmentByteMissing ends the
// file one byte before the furthest segment does. The last three keep the size and change one
// 16-bit header field; a count of 0xFFFF program headers of 56 bytes each claims about 3.7 million
// bytes.
const Damage kDamages[] = {
    {"Empty", [](std::vector<char>& image) { image.clear(); }},
    {"Text",
     [](std::vector<char>& image) {
       image.assign({'n', 'o', ' ', 'E', 'L', 'F'});
     }},
    {"HeaderCut", [](std::vector<char>& image) { image.resize(40); }},
    {"SegmentHeadersCut",
     [](std::vector<char>& image) { image.resize(HeaderOf(image).e_phoff + 8); }},
    {"HalfTheFile", [](std::vector<char>& image) { image.resize(image.size() / 2); }},
    {"LastSegmentByteMissing",
     [](std::vector<char>& image) { image.resize(SegmentsEnd(image) - 1); }},
    {"AnotherMachine",
     [](std::vector<char>& image) { SetHalf(image, offsetof(Elf64_Ehdr, e_machine), EM_AARCH64); }},
    {"AProgramNotALibrary",
     [](std::vector<char>& image) { SetHalf(image, offsetof(Elf64_Ehdr, e_type), ET_EXEC); }},
    {"SegmentHeadersPastTheEnd",
     [](std::vector<char>& image) { SetHalf(image, offsetof(Elf64_Ehdr, e_phnum), 0xFFFF); }},
};

class DamagedModuleTest : public ::testing::TestWithParam<Damage> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "korvel-module-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the string holds the real folder name
    // afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    fFolder = pattern;
  }
  void TearDown() override { fs::remove_all(fFolder); }
  std::string Write(const std::vector<char>& image) {
    const std::string path = (fFolder / "damaged.ds").string();
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the path is loaded.
    std::ofstream(path, std::ios::binary)
        .write(image.data(), static_cast<std::streamsize>(image.size()));
    return path;
  }
  fs::path fFolder;
};

TEST_P(DamagedModuleTest, IsRefusedAsNoLibraryOfThisMachine) {
  std::vector<char> image = ReadAll(KORVEL_TEST_MODULE);
  // Some damages read header fields, so a missing or tiny module must stop the test here.
  ASSERT_GT(image.size(), sizeof(Elf64_Ehdr));
  GetParam().apply(image);
  const std::string path = Write(image);
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(LoadLibraryA(path.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedModuleTest, ::testing::ValuesIn(kDamages),
                         [](const auto& param) { return std::string(param.param.name); });

// Shows that the copying itself is not what gets a file refused. It uses the fixture for its
// folder only and has no parameter to ask for.
TEST_F(DamagedModuleTest, TheCompleteCopyLoads) {
  const std::string path = Write(ReadAll(KORVEL_TEST_MODULE));
  HMODULE module = LoadLibraryA(path.c_str());
  ASSERT_NE(module, nullptr);
  EXPECT_NE(GetProcAddress(module, "FixtureAnswer"), nullptr);
  EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
