// Loading an image file into an image and its parameters. The format is found
// from the file's content, never from its name.
#pragma once

#include <string>

#include "image/bitmap.h"
#include "image/io_params.h"

enum TKVFileFormat : int32_t { kvffUnknown, kvffBMP, kvffTIFF, kvffPNG, kvffJPEG };

// kvffUnknown also when the file cannot be read. Paths may use "\" as separator.
TKVFileFormat FindFileFormat(const std::string& FileName);

// Replaces Bitmap by the file's first image and sets Params: Width, Height,
// OriginalWidth, OriginalHeight, BitsPerSample, SamplesPerPixel and Filename,
// the colour map of palette images (else none), and DpiX, DpiY when the file
// records a resolution. Grey and 16-bit images keep their depth (kv1g, kv8g,
// kv16g, kv48RGB); everything else becomes kv24RGB, with an alpha plane when
// the file has transparency. An unreadable, unknown or damaged file raises
// EKVImageError with the image library's message and leaves both unchanged.
void LoadImageFile(const std::string& FileName, TKVBitmap& Bitmap, TIOParams& Params);
// The same, decoding row by row straight into Bitmap, whose memory serves
// when it already has the file's size and layout (as an image allocated from
// a transfer's description does), so no second image is made. A damaged file
// raises EKVImageError and leaves Params unchanged, Bitmap with the rows read.
void LoadImageFileInPlace(const std::string& FileName, TKVBitmap& Bitmap, TIOParams& Params);
