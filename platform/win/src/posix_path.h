// Paths the engine builds with "\" as separator, read as "/".
#ifndef KORVEL_WIN_POSIX_PATH_H
#define KORVEL_WIN_POSIX_PATH_H

#include <string>

namespace korvel::win {

std::string PosixPath(const char* path);

}  // namespace korvel::win

#endif
