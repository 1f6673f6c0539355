// Saving an image with its resolution as PNG, TIFF, JPEG or PDF. The file
// under the given name is replaced only by a complete file: the image is
// written beside it and renamed into place.
#pragma once

#include <string>

#include "image/bitmap.h"
#include "image/io_params.h"

enum TKVSaveFormat : int32_t { kvsfPNG, kvsfTIFF, kvsfJPEG, kvsfPDF };

// PNG and TIFF keep every pixel and the depth (1, 8 or 16 bits, grey or
// colour); JPEG holds 8-bit grey or colour; PDF is one page of the image's
// real size (pixels over Params.DpiX and DpiY), the pixels kept exactly.
// Each file records Params.DpiX and DpiY. An empty image, an encoder's
// failure or a failure to write raises EKVImageError naming the file and
// the cause; nothing is then left under FileName or beside it.
void SaveImageFile(const std::string& FileName, const TKVBitmap& Bitmap, const TIOParams& Params,
                   TKVSaveFormat Format);
