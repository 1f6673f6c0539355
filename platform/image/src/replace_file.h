// Writing a file so that its name only ever holds a complete file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvimage {

// Writes the bytes to a new file beside path, flushes them to the disk and
// renames that file to path. On any failure the new file is removed, path
// is left as it was and EKVImageError names path and the system's reason.
void WriteFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace kvimage
