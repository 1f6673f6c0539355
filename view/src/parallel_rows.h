// Work on the rows of an image spread over the processor's cores.
#pragma once

#include <cstdint>
#include <functional>

namespace kvview {

// Calls work(first, last) on contiguous parts of the rows [0, count), each
// part on its own thread (the caller's among them) and at least minRows
// long. Returns when every part is done; the first exception a part raised
// is raised again.
void ForRowsInParallel(int32_t count, int32_t minRows,
                       const std::function<void(int32_t first, int32_t last)>& work);

}  // namespace kvview
