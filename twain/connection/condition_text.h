// The messages of the TWAIN condition codes and return codes.
#pragma once

#include <cstdint>
#include <string>

// "Unknown Condition <n>" for a number without a message.
std::string KVTW_ConditionText(uint16_t condition);

// What a return code itself says; "Unknown Return Code <n>" for one without
// a message.
std::string KVTW_ReturnCodeText(uint16_t rc);
