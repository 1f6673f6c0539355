/// @file
/// KORVEL_API marks what the shared library exports.
#pragma once

/// The names of the library that a program may use; everything else stays
/// inside the library.
#define KORVEL_API __attribute__((visibility("default")))
