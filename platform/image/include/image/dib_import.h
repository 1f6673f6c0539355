// Import of a packed DIB (BITMAPINFOHEADER, colour table, rows) from a global
// memory block, as a native TWAIN transfer delivers it.
#pragma once

#include "image/bitmap.h"
#include "win/types.h"

// Replaces Bitmap by the DIB: a 1-bit DIB becomes kv1g with 0 = black (a
// table whose first colour is the brighter one has its bits inverted), every
// other DIB kv24RGB of the DIB's width and height. The header, colour table and
// rows are checked against the block's size before they are read; a bad handle
// or a DIB that does not fit raises EKVImageError and leaves Bitmap unchanged.
void ImportDIB(HGLOBAL hDIB, TKVBitmap& Bitmap);
// The same from a block already locked: `size` bytes from `data` (null data
// is a bad handle).
void ImportDIB(const uint8_t* data, size_t size, TKVBitmap& Bitmap);

// ImportDIB that takes the block and frees it, also when it raises. The rows
// of a 24-bit DIB become the image's own memory where the system's blocks
// allow it (turned top-down in place): no copy, no second image in memory.
void ImportAndFreeDIB(HGLOBAL hDIB, TKVBitmap& Bitmap);
