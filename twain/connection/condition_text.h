// The messages of the TWAIN condition codes.
#pragma once

#include <cstdint>
#include <string>

// "Unknown Condition <n>" for a number without a message.
std::string KVTW_ConditionText(uint16_t condition);
