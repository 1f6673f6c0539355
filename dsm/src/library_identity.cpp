#include "library_identity.h"

#include <elf.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

namespace korvel::dsm {

namespace {

#if UINTPTR_MAX == UINT64_MAX
using Header = Elf64_Ehdr;
using Segment = Elf64_Phdr;
using Note = Elf64_Nhdr;
constexpr unsigned char kClass = ELFCLASS64;
#else
using Header = Elf32_Ehdr;
using Segment = Elf32_Phdr;
using Note = Elf32_Nhdr;
constexpr unsigned char kClass = ELFCLASS32;
#endif

// Notes are a few dozen bytes; a larger note segment is not read.
constexpr uint64_t kLongestNotes = 64 * 1024;
constexpr uint16_t kMostSegments = 512;

template <class Record>
bool ReadAt(std::ifstream& in, uint64_t offset, Record* into, size_t count = 1) {
  in.seekg(static_cast<std::streamoff>(offset));
  return static_cast<bool>(
      in.read(reinterpret_cast<char*>(into), static_cast<std::streamsize>(count * sizeof(Record))));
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

std::optional<std::string> BuildId(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  Header header{};
  if (!ReadAt(in, 0, &header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != kClass || header.e_phentsize != sizeof(Segment) ||
      header.e_phnum == 0 || header.e_phnum > kMostSegments) {
    return std::nullopt;
  }
  std::vector<Segment> segments(header.e_phnum);
  if (!ReadAt(in, header.e_phoff, segments.data(), segments.size())) return std::nullopt;
  for (const Segment& segment : segments) {
    if (segment.p_type != PT_NOTE || segment.p_filesz > kLongestNotes) continue;
    std::vector<unsigned char> notes(segment.p_filesz);
    if (!ReadAt(in, segment.p_offset, notes.data(), notes.size())) continue;
    if (std::optional<std::string> id = BuildIdIn(notes)) return id;
  }
  return std::nullopt;
}

}  // namespace

std::string LibraryIdentity(const std::string& path) {
  if (std::optional<std::string> id = BuildId(path)) return "build " + *id;
  std::error_code error;
  const std::filesystem::path real = std::filesystem::canonical(path, error);
  return "file " + (error ? path : real.string());
}

}  // namespace korvel::dsm
