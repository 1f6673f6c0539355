// What the loader and the manager read from a shared object's ELF headers.
#pragma once

#include <optional>
#include <string>

namespace korvel::win {

enum class ImageCheck { complete, missing, broken };

// Whether a file is a complete shared object for this machine: the loader
// maps what its headers name, and a segment beyond the end of a truncated
// file would fault (SIGBUS) on first touch instead of failing the load.
// missing: the file cannot be opened; broken: it is no shared object of
// this machine, or its headers name bytes past its end.
ImageCheck CheckSharedObject(const std::string& path);

// The GNU build identifier the linker wrote into an ELF file of this
// machine's word size, as lowercase hexadecimal digits; none for a file
// without one.
std::optional<std::string> BuildId(const std::string& path);

}  // namespace korvel::win
