#include "elf_image.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace korvel::win {

namespace {

#if defined(__x86_64__)
constexpr uint16_t kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr uint16_t kMachine = EM_386;
#else
#error "the machine's ELF code is not known here"
#endif

#if UINTPTR_MAX == UINT64_MAX
using Header = Elf64_Ehdr;
using Segment = Elf64_Phdr;
using Section = Elf64_Shdr;
using Note = Elf64_Nhdr;
constexpr unsigned char kClass = ELFCLASS64;
#else
using Header = Elf32_Ehdr;
using Segment = Elf32_Phdr;
using Section = Elf32_Shdr;
using Note = Elf32_Nhdr;
constexpr unsigned char kClass = ELFCLASS32;
#endif

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char kData = ELFDATA2LSB;
#else
constexpr unsigned char kData = ELFDATA2MSB;
#endif

// Notes are a few dozen bytes; a larger note segment is not read.
constexpr uint64_t kLongestNotes = 64 * 1024;
constexpr uint16_t kMostSegments = 512;

class File {
 public:
  explicit File(const std::string& path) : fFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~File() {
    if (fFd >= 0) ::close(fFd);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool Open() const { return fFd >= 0; }
  bool Size(uint64_t& size) const {
    struct stat info {};
    if (::fstat(fFd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    size = static_cast<uint64_t>(info.st_size);
    return true;
  }
  bool Read(uint64_t offset, void* into, size_t bytes) const {
    auto* at = static_cast<char*>(into);
    while (bytes > 0) {
      const ssize_t got = ::pread(fFd, at, bytes, static_cast<off_t>(offset));
      if (got <= 0) return false;
      at += got;
      offset += static_cast<uint64_t>(got);
      bytes -= static_cast<size_t>(got);
    }
    return true;
  }

 private:
  int fFd;
};

// [offset, offset + count * size) lies within the file, without overflow.
bool Within(uint64_t offset, uint64_t count, uint64_t size, uint64_t fileSize) {
  if (offset > fileSize) return false;
  if (size != 0 && count > (fileSize - offset) / size) return false;
  return true;
}

bool HeaderFits(const Header& h) {
  return std::memcmp(h.e_ident, ELFMAG, SELFMAG) == 0 && h.e_ident[EI_CLASS] == kClass &&
         h.e_ident[EI_DATA] == kData && h.e_ident[EI_VERSION] == EV_CURRENT && h.e_type == ET_DYN &&
         h.e_machine == kMachine && h.e_version == EV_CURRENT && h.e_ehsize == sizeof(Header) &&
         h.e_phentsize == sizeof(Segment) && h.e_phnum > 0;
}

uint64_t Aligned4(uint64_t size) { return (size + 3) & ~uint64_t{3}; }

// The GNU build identifier among the notes, as hexadecimal digits.
std::optional<std::string> BuildIdIn(const std::vector<unsigned char>& notes) {
  uint64_t at = 0;
  while (notes.size() - at >= sizeof(Note)) {
    Note note{};
    std::memcpy(&note, notes.data() + at, sizeof note);
    at += sizeof note;
    const uint64_t name = Aligned4(note.n_namesz);
    const uint64_t desc = Aligned4(note.n_descsz);
    if (name > notes.size() - at || desc > notes.size() - at - name) return std::nullopt;
    const bool gnu = note.n_namesz == sizeof ELF_NOTE_GNU &&
                     std::memcmp(notes.data() + at, ELF_NOTE_GNU, sizeof ELF_NOTE_GNU) == 0;
    if (gnu && note.n_type == NT_GNU_BUILD_ID && note.n_descsz > 0) {
      static constexpr char kDigits[] = "0123456789abcdef";
      std::string id;
      for (uint64_t i = 0; i < note.n_descsz; ++i) {
        const unsigned char byte = notes[at + name + i];
        id += kDigits[byte >> 4];
        id += kDigits[byte & 0xF];
      }
      return id;
    }
    at += name + desc;
  }
  return std::nullopt;
}

}  // namespace

ImageCheck CheckSharedObject(const std::string& path) {
  const File file(path);
  if (!file.Open()) return ImageCheck::missing;
  uint64_t size = 0;
  Header header{};
  if (!file.Size(size) || size < sizeof header || !file.Read(0, &header, sizeof header) ||
      !HeaderFits(header) || !Within(header.e_phoff, header.e_phnum, sizeof(Segment), size)) {
    return ImageCheck::broken;
  }
  if (header.e_shnum > 0 && (header.e_shentsize != sizeof(Section) ||
                             !Within(header.e_shoff, header.e_shnum, sizeof(Section), size))) {
    return ImageCheck::broken;
  }
  std::vector<Segment> segments(header.e_phnum);
  if (!file.Read(header.e_phoff, segments.data(), segments.size() * sizeof(Segment))) {
    return ImageCheck::broken;
  }
  for (const Segment& segment : segments) {
    if (segment.p_filesz > 0 && !Within(segment.p_offset, 1, segment.p_filesz, size)) {
      return ImageCheck::broken;
    }
  }
  return ImageCheck::complete;
}

std::optional<std::string> BuildId(const std::string& path) {
  const File file(path);
  Header header{};
  if (!file.Open() || !file.Read(0, &header, sizeof header) ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != kClass ||
      header.e_phentsize != sizeof(Segment) || header.e_phnum == 0 ||
      header.e_phnum > kMostSegments) {
    return std::nullopt;
  }
  std::vector<Segment> segments(header.e_phnum);
  if (!file.Read(header.e_phoff, segments.data(), segments.size() * sizeof(Segment))) {
    return std::nullopt;
  }
  for (const Segment& segment : segments) {
    if (segment.p_type != PT_NOTE || segment.p_filesz > kLongestNotes) continue;
    std::vector<unsigned char> notes(segment.p_filesz);
    if (!file.Read(segment.p_offset, notes.data(), notes.size())) continue;
    if (std::optional<std::string> id = BuildIdIn(notes)) return id;
  }
  return std::nullopt;
}

}  // namespace korvel::win
