/* A plain TWAIN 1.x application for Linux, in C: it loads a manager by its
   path, scans one image from a named source in one transfer mode and hands
   the image back. Handles are pointers to it, as the Linux convention has
   them: the containers it sends are its own heap blocks, and it reads and
   frees what the source hands over directly, never through a lock. It waits
   for the source's notice in the platform's message queue, where a TWAIN
   1.x manager posts it. */
#ifndef KORVEL_PLAIN_APP_H
#define KORVEL_PLAIN_APP_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum plain_mode { PLAIN_NATIVE, PLAIN_MEMORY_POINTER, PLAIN_MEMORY_HANDLE, PLAIN_FILE };

struct plain_scan {
  /* The step that failed, or NULL when the image came. */
  const char* failed;
  uint16_t return_code;
  /* DAT_IMAGEINFO and the frame of DAT_IMAGELAYOUT, as TWAIN gives them. */
  int32_t width, length;
  int16_t bits_per_pixel, pixel_type;
  int32_t x_resolution, y_resolution; /* FIX32 as Whole << 16 | Frac */
  int32_t frame[4];                   /* left, top, right, bottom, FIX32 */
  /* Native: the DIB as delivered. Memory: the packed rows top-down. File:
     nothing, the image is in the file. Free with plain_free. */
  unsigned char* bytes;
  size_t size;
};

/* pixel_type and bit_depth are set before the transfer; file names the
   BMP file of PLAIN_FILE. */
void plain_scan_image(const char* manager_path, const char* product_name, uint16_t pixel_type,
                      uint16_t bit_depth, enum plain_mode mode, const char* file,
                      struct plain_scan* out);
void plain_free(struct plain_scan* scan);

#ifdef __cplusplus
}
#endif

#endif
