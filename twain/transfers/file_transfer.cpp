#include "twain/transfers/file_transfer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "image/image_error.h"
#include "image/image_file.h"
#include "image/io_params.h"
#include "twain/connection/connection.h"
#include "twain/connection/global_settings.h"
#include "twain/connection/trace_log.h"
#include "twain/transfers/native_transfer.h"
#include "twain/transfers/xfer_ready.h"
#include "win/files.h"
#include "win/termination.h"

namespace {

constexpr size_t kLongestName = 254;
constexpr int kNameAttempts = 64;
constexpr const char* kFallbackName = "~kvtwain.bmp";

std::string TransferDirectory() {
  if (!KVGlobalSettings().TempPath().empty()) return KVGlobalSettings().TempPath();
  char buf[251] = {};
  const DWORD length = GetTempPathA(sizeof buf, buf);
  return length < sizeof buf ? std::string(buf, length) : std::string();
}

uint32_t RandomBelow(uint32_t bound) {
  static std::mt19937 generator{std::random_device{}()};
  return std::uniform_int_distribution<uint32_t>(0, bound - 1)(generator);
}

std::string RandomName(const std::string& dir) {
  char name[32];
  std::snprintf(name, sizeof name, "~kvtemp-%.8X.bmp",
                static_cast<unsigned>(RandomBelow(2147483647)));
  return dir + name;
}

// A fresh name as long as the fall-back name, for where only that one fits.
std::string ShortRandomName(const std::string& dir) {
  char name[16];
  std::snprintf(name, sizeof name, "~kv%.5X.bmp", static_cast<unsigned>(RandomBelow(0x100000)));
  return dir + name;
}

bool CreateExclusively(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The first name of the generator that did not exist yet, created; empty
// when none could be.
std::string CreateFresh(std::string (*name)(const std::string&), const std::string& dir) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string candidate = name(dir);
    if (Exists(candidate)) continue;
    if (CreateExclusively(candidate)) return candidate;
    if (!Exists(candidate)) return {};
  }
  return {};
}

// A name that did not exist yet, created; empty when none could be. The
// fall-back name of over-long directories may be left by a crash or taken by
// another user: a fresh name of its length serves then.
std::string CreateTransferFile() {
  const std::string dir = TransferDirectory();
  if (RandomName(dir).size() <= kLongestName) return CreateFresh(RandomName, dir);
  const std::string fallbackDir = (dir + kFallbackName).size() <= kLongestName ? dir : "";
  const std::string fallback = fallbackDir + kFallbackName;
  if (CreateExclusively(fallback)) return fallback;
  return CreateFresh(ShortRandomName, fallbackDir);
}

// Deletes the transfer file when the transfer is over, however it ends,
// also when a termination signal ends the program at once meanwhile.
class TTransferFile {
 public:
  explicit TTransferFile(std::string path)
      : fPath(std::move(path)),
        fMark(fPath.empty() ? 0 : KorvelRemoveAtTermination(fPath.c_str())) {}
  ~TTransferFile() {
    if (!fPath.empty()) DeleteFileA(fPath.c_str());
    KorvelForgetAtTermination(fMark);
  }
  TTransferFile(const TTransferFile&) = delete;
  TTransferFile& operator=(const TTransferFile&) = delete;

 private:
  std::string fPath;
  int fMark;
};

uint16_t RequestedFormat(uint16_t current) {
  switch (current) {
    case twain::TWFF_TIFF:
    case twain::TWFF_BMP:
    case twain::TWFF_JFIF:
    case twain::TWFF_PNG:
      return current;
    default:
      return twain::TWFF_BMP;
  }
}

uint32_t LittleEndian32(const unsigned char* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// A bitmap file shorter than its header says was cut off while the source
// wrote it; the reader's complaint about the pixels it lacks would hide that.
void RaiseIfIncomplete(const std::string& name) {
  std::unique_ptr<char, decltype(&std::free)> path(KorvelPosixPath(name.c_str()), &std::free);
  if (!path) return;
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(path.get(), error);
  std::ifstream in(path.get(), std::ios::binary);
  unsigned char header[6] = {};
  if (error || !in.read(reinterpret_cast<char*>(header), sizeof header)) return;
  const uint32_t declared = LittleEndian32(header + 2);
  if (header[0] != 'B' || header[1] != 'M' || declared <= size) return;
  throw EKVImageError("Incomplete image file from the scanner: " + std::to_string(size) + " of " +
                      std::to_string(declared) + " bytes");
}

// A description that lacked the size gets it from the file, which knows it.
void TakeSizeFromImage(TGrec& grec, korvel::engine::TImageTransfer& t) {
  t.info.ImageWidth = grec.fBitmap->Width();
  t.info.ImageLength = grec.fBitmap->Height();
  // The multi-image transfer describes its parameters after the callback.
  if (grec.gmulti || grec.IOParams == nullptr) return;
  grec.IOParams->SetWidth(t.info.ImageWidth);
  grec.IOParams->SetHeight(t.info.ImageLength);
  grec.IOParams->SetOriginalWidth(t.info.ImageWidth);
  grec.IOParams->SetOriginalHeight(t.info.ImageLength);
}

}  // namespace

bool GetTransferFileName(twain::TW_STR255& FileName) {
  std::memset(FileName, 0, sizeof FileName);
  const std::string name = CreateTransferFile();
  std::memcpy(FileName, name.data(), std::min(name.size(), sizeof FileName - 1));
  return !name.empty();
}

namespace korvel::engine {

void FileTransfer(TGrec& grec, TImageTransfer& t) {
  const char* const routine = grec.gmulti ? "KVTW_XferReadyMulti" : "KVTW_XferReady";
  KVTW_Log(routine, "File transfer mode");
  twain::TW_SETUPFILEXFER setup{};
  KVTW_DS(grec, twain::DG_CONTROL, twain::DAT_SETUPFILEXFER, twain::MSG_GET, &setup);
  const bool created = GetTransferFileName(setup.FileName);
  const TTransferFile file(created ? setup.FileName : "");
  if (!created) {
    KVTW_Log(routine, "No transfer file");
    grec.nState = 6;
    grec.fAborting = true;
    return;
  }
  setup.Format = RequestedFormat(setup.Format);
  setup.VRefNum = 0;
  KVTW_DS(grec, twain::DG_CONTROL, twain::DAT_SETUPFILEXFER, twain::MSG_SET, &setup);
  KVTW_DS(grec, twain::DG_IMAGE, twain::DAT_IMAGEFILEXFER, twain::MSG_GET, nullptr);
  if (grec.rc != twain::TWRC_XFERDONE) {
    TransferNotDone(grec, routine);
    return;
  }
  KVTW_Log(routine, "TWRC_XFERDONE");
  grec.nState = 7;
  grec.transferDone = true;
  if (grec.fBitmap == nullptr) return;
  // The loader's own parameters: what the source reported stays in IOParams.
  TIOParams loaded;
  try {
    LoadImageFileInPlace(setup.FileName, *grec.fBitmap, loaded);
  } catch (const EKVImageError&) {
    RaiseIfIncomplete(setup.FileName);
    throw;
  }
  if (t.DelayImageInfo) TakeSizeFromImage(grec, t);
}

}  // namespace korvel::engine
