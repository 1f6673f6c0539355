// Display names of the TWAIN capability codes.
#pragma once

#include <cstdint>
#include <string>

// "Icap_XResolution" for 0x1118; "$" and four upper-case hexadecimal digits
// for a code without a name.
std::string KVTW_CapabilityName(uint16_t capability);
