// The worker program's loop: each request of the SANE source becomes the
// libsane call it names, in order, with the answer copied out of what the
// backend handed over (texts cut at their bound, lists at theirs) and the
// image rows read into the shared buffer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvel::saneworker {

// Says hello, then serves until the source asks to exit or goes away.
// Returns the program's exit code.
int Serve(int socket, uint8_t* buffer, size_t bufferBytes);

}  // namespace korvel::saneworker
