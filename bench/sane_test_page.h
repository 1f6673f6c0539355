// The page the SANE benchmarks scan: the test backend's colour pattern at
// 600 dpi over 200 x 200 mm (4724 x 4724 pixels, 63.8 MiB), as the backend's
// defaults for the source and as options for scanimage.
#pragma once

#include <string>
#include <vector>

namespace korvel::bench {

inline constexpr const char* kSaneTestPageConf =
    "number_of_devices 1\n"
    "mode Color\n"
    "depth 8\n"
    "resolution 600\n"
    "test-picture \"Color pattern\"\n"
    "tl_x 0.0\n"
    "tl_y 0.0\n"
    "br_x 200.0\n"
    "br_y 200.0\n";

// The test device as the SANE source lists it.
inline constexpr const char* kSaneTestSource = "Noname frontend-tester";

inline const std::vector<std::string> kScanimagePage{
    "-d", "test:0", "--mode", "Color", "--depth", "8",   "--resolution", "600",
    "-l", "0",      "-t",     "0",     "-x",      "200", "-y",           "200"};

}  // namespace korvel::bench
