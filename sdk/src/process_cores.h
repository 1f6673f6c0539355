// How many threads a page's work is spread over.
#pragma once

namespace korvel::sdk {

// The cores this process may run on (its affinity, as taskset sets it), at
// least 1.
unsigned ProcessCores();

}  // namespace korvel::sdk
