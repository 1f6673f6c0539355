/*
 * Prefers the build identifier to the path; the prefixes keep the two kinds apart, and a path that
 * cannot be resolved is used as given.
 */
#include "library_identity.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "elf_image.h"

namespace korvel::dsm {

std::string LibraryIdentity(const std::string& path) {
  if (std::optional<std::string> id = win::BuildId(path)) return "build " + *id;
  std::error_code error;
  const std::filesystem::path real = std::filesystem::canonical(path, error);
  return "file " + (error ? path : real.string());
}

}  // namespace korvel::dsm
