// SANE statuses as TWAIN condition codes: the closest code TWAIN has for
// each, TWCC_BUMMER only for what has none.
#pragma once

#include <sane/sane.h>

#include <cstdint>
#include <string>

namespace ksane {

// When the status came: opening the device, or starting or reading a page.
enum class StatusContext { open, scan };

uint16_t ConditionOf(SANE_Status status, StatusContext context);

// The device's reason as a user reads it.
std::string ReasonOf(SANE_Status status);

}  // namespace ksane
