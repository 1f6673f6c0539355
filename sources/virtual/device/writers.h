// Image files of a scan, for the file transfer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sources/virtual/device/scan.h"

namespace vscan {

enum class FileFormat { bmp, tiff, png, jpeg };

// TWFF_BMP, TWFF_TIFF, TWFF_PNG, TWFF_JFIF; nothing for other formats.
std::optional<FileFormat> FileFormatFromTwain(uint16_t twff);

// Writes the scan strip by strip; the error text, or nothing on success.
// BMP: as the DIB with a file header. TIFF: uncompressed, MinIsBlack for 1 bit
// (0 = black, as delivered), 16-bit samples. PNG: 1, 8, 16-bit grey, 8 and
// 16-bit RGB, palette. JPEG (quality 90): grey or RGB from the high bytes;
// 1-bit and palette scans are written as 8-bit grey or RGB.
std::optional<std::string> WriteImageFile(const ScanSetup& setup, FileFormat format,
                                          const std::string& path);

}  // namespace vscan
