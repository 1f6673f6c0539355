/*
 * Drives one complete TWAIN session, from loading a manager to unloading it, and leaves one image
 * and a failure report in the caller's struct. plain_scan_image keeps a session on its stack and
 * hands it down the steps; most return 1 to go on, or 0 once failed() has noted the step's name.
 * The order follows the TWAIN states: open manager and source, set capabilities, enable, wait for
 * the notice, describe the image, transfer it. The way back runs in reverse, and each close is
 * reached just where its open succeeded.
 */
#include "plain_app.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "twain_records.h"
#include "win/message.h"

/* The source identity is overwritten by find_source and then addresses each triplet sent through
   to_source. The result struct belongs to the caller and is only borrowed here. */
struct session {
  DSMENTRYPROC entry;
  TW_IDENTITY app, source;
  void* parent;
  struct plain_scan* out;
};

/* Returns 0 so that a step can end with "return failed(...)". The step name is kept as a pointer,
   so it must be a string literal. A code of 0 goes with steps that failed without a TWAIN error. */
static int failed(struct session* s, const char* step, uint16_t rc) {
  s->out->failed = step;
  s->out->return_code = rc;
  return 0;
}

static uint16_t to_source(struct session* s, uint32_t dg, uint16_t dat, uint16_t msg, void* data) {
  return s->entry(&s->app, &s->source, dg, dat, msg, data);
}

/* Whole goes through uint16_t first, so a negative value is not sign-extended or shifted as a
   signed number. Whole -1 with Frac 0x8000 gives 0xFFFF8000, which is -0.5 in 65536ths. */
static int32_t fix32(TW_FIX32 value) {
  return (int32_t)(((uint32_t)(uint16_t)value.Whole << 16) | value.Frac);
}

/* Walks the manager's list until the product name matches and leaves that identity in the session,
   ready for MSG_OPENDS. The end of the list comes as a return code other than TWRC_SUCCESS, so an
   unknown name ends here as a failure too. */
static int find_source(struct session* s, const char* product) {
  uint16_t msg = MSG_GETFIRST;
  for (;;) {
    memset(&s->source, 0, sizeof s->source);
    const uint16_t rc = s->entry(&s->app, NULL, DG_CONTROL, DAT_IDENTITY, msg, &s->source);
    if (rc != TWRC_SUCCESS) return failed(s, "find the source", rc);
    if (strncmp(s->source.ProductName, product, sizeof s->source.ProductName) == 0) return 1;
    msg = MSG_GETNEXT;
  }
}

/* A ONEVALUE container in the application's own heap: the handle is the pointer. */
static int set_one(struct session* s, uint16_t cap, uint16_t value) {
  TW_ONEVALUE* one = calloc(1, sizeof *one);
  if (one == NULL) return failed(s, "allocate a container", 0);
  one->ItemType = TWTY_UINT16;
  one->Item = value;
  TW_CAPABILITY record = {cap, TWON_ONEVALUE, one};
  const uint16_t rc = to_source(s, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &record);
  /* The application owns the containers it sends, so this one is released whether or not the
     source took the value. */
  free(one);
  return rc == TWRC_SUCCESS ? 1 : failed(s, "set a capability", rc);
}

/* Reads a capability the source hands over, directly, and frees it. */
static int current_value(struct session* s, uint16_t cap, uint32_t* value) {
  TW_CAPABILITY record = {cap, 0, NULL};
  const uint16_t rc = to_source(s, DG_CONTROL, DAT_CAPABILITY, MSG_GET, &record);
  if (rc != TWRC_SUCCESS || record.hContainer == NULL) return failed(s, "get a capability", rc);
  if (record.ConType == TWON_ONEVALUE) {
    *value = ((const TW_ONEVALUE*)record.hContainer)->Item;
  } else {
    /* An enumeration: the current item of UINT16s. */
    const unsigned char* e = record.hContainer;
    /* The packed layout is item type at 0, count at 2, current index at 6, default index at 10 and
       items from 14. Index 1 therefore reads the two bytes at 16. The index is not aligned for a
       uint32_t, hence the copies. */
    uint32_t index;
    uint16_t item;
    memcpy(&index, e + 6, 4);
    memcpy(&item, e + 14 + 2 * index, 2);
    *value = item;
  }
  free(record.hContainer);
  return 1;
}

/* Polls the queue with pauses of a millisecond and offers each message to the source, until one
   turns out to carry MSG_XFERREADY. Messages the source does not claim are dropped, not
   dispatched. The deadline counts whole seconds, so it falls 19 to 20 seconds after the start. */
static int wait_for_transfer(struct session* s) {
  const time_t end = time(NULL) + 20;
  while (time(NULL) < end) {
    MSG msg;
    if (!PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
      const struct timespec pause = {0, 1000000};
      nanosleep(&pause, NULL);
      continue;
    }
    TW_EVENT event = {&msg, 0};
    const uint16_t rc = to_source(s, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
    if (rc == TWRC_DSEVENT && event.TWMessage == MSG_XFERREADY) return 1;
  }
  return failed(s, "wait for MSG_XFERREADY", 0);
}

/* A native transfer reports no length, so it is worked out from the header: width at 4, height at
   8, depth at 14, colours used at 32. For 150 x 113 at 8 bits with 0 colours used, the palette has
   256 entries and a row takes 152 bytes: 40 + 1024 + 152 * 113 = 18240. A negative height marks a
   top-down DIB and counts by its magnitude. */
static size_t dib_size(const unsigned char* dib) {
  uint32_t header, used;
  int32_t width, height;
  uint16_t bits;
  memcpy(&header, dib, 4);
  memcpy(&width, dib + 4, 4);
  memcpy(&height, dib + 8, 4);
  memcpy(&bits, dib + 14, 2);
  memcpy(&used, dib + 32, 4);
  const size_t colours = bits <= 8 ? (used != 0 ? used : (size_t)1 << bits) : 0;
  const size_t stride = (((size_t)width * bits + 31) / 32) * 4;
  return header + colours * 4 + stride * (size_t)(height < 0 ? -height : height);
}

static int native_transfer(struct session* s) {
  void* handle = NULL;
  const uint16_t rc = to_source(s, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle);
  if (rc != TWRC_XFERDONE || handle == NULL) return failed(s, "native transfer", rc);
  const size_t size = dib_size(handle);
  s->out->bytes = malloc(size);
  if (s->out->bytes != NULL) memcpy(s->out->bytes, handle, size);
  s->out->size = size;
  free(handle);
  return s->out->bytes != NULL ? 1 : failed(s, "keep the DIB", 0);
}

/* Collects the strips into one packed image. by_handle changes just the flag: the same heap
   pointer is lent either way, because a handle is a pointer here. The image size must already be
   in the result, so describe has to run first. */
static int memory_transfer(struct session* s, int by_handle) {
  TW_SETUPMEMXFER setup = {0, 0, 0};
  uint16_t rc = to_source(s, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup);
  if (rc != TWRC_SUCCESS) return failed(s, "setup memory transfer", rc);
  /* Rounded up to whole bytes without DIB padding: 150 pixels take 450 bytes at 24 bits and 19 at
     1 bit. */
  const size_t row_bytes = ((size_t)s->out->width * (size_t)s->out->bits_per_pixel + 7) / 8;
  s->out->size = row_bytes * (size_t)s->out->length;
  /* At least one byte is requested, since calloc may return NULL for a size of zero and that would
     look like a failure. */
  s->out->bytes = calloc(s->out->size == 0 ? 1 : s->out->size, 1);
  unsigned char* buffer = calloc(setup.Preferred, 1);
  if (s->out->bytes == NULL || buffer == NULL) {
    /* The image buffer stays in the result, where plain_free releases it. */
    free(buffer);
    return failed(s, "allocate the buffers", 0);
  }
  do {
    TW_IMAGEMEMXFER strip;
    /* All bits set is TWAIN's "don't care" in the 16-bit and 32-bit fields, so the values read
       below must come from the source. */
    memset(&strip, 0xFF, sizeof strip);
    strip.Memory.Flags = TWMF_APPOWNS | (by_handle ? TWMF_HANDLE : TWMF_POINTER);
    strip.Memory.Length = setup.Preferred;
    strip.Memory.TheMem = buffer;
    rc = to_source(s, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &strip);
    /* TWRC_SUCCESS means more strips follow and TWRC_XFERDONE marks the last one, which still has
       to be copied. */
    if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) break;
    /* A strip may start inside a row: column 50 at 24 bits lands 150 bytes into it. */
    const size_t offset = strip.XOffset * (size_t)s->out->bits_per_pixel / 8;
    const size_t bytes = ((size_t)strip.Columns * (size_t)s->out->bits_per_pixel + 7) / 8;
    /* Rows beyond the announced length are skipped, as the image buffer has no room for them. */
    for (uint32_t r = 0; r < strip.Rows && strip.YOffset + r < (uint32_t)s->out->length; ++r) {
      memcpy(s->out->bytes + (strip.YOffset + r) * row_bytes + offset,
             buffer + (size_t)r * strip.BytesPerRow, bytes);
    }
  } while (rc == TWRC_SUCCESS);
  free(buffer);
  return rc == TWRC_XFERDONE ? 1 : failed(s, "memory transfer", rc);
}

/* No data comes back: the source writes to the file named earlier in prepare. */
static int file_transfer(struct session* s) {
  const uint16_t rc = to_source(s, DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, NULL);
  return rc == TWRC_XFERDONE ? 1 : failed(s, "file transfer", rc);
}

static int describe(struct session* s) {
  TW_IMAGEINFO info;
  TW_IMAGELAYOUT layout;
  uint16_t rc = to_source(s, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info);
  if (rc != TWRC_SUCCESS) return failed(s, "image info", rc);
  /* The frame is only read back; a source need not tell it in state 6. */
  memset(&layout, 0, sizeof layout);
  to_source(s, DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &layout);
  s->out->width = info.ImageWidth;
  s->out->length = info.ImageLength;
  s->out->bits_per_pixel = info.BitsPerPixel;
  s->out->pixel_type = info.PixelType;
  s->out->x_resolution = fix32(info.XResolution);
  s->out->y_resolution = fix32(info.YResolution);
  s->out->frame[0] = fix32(layout.Left);
  s->out->frame[1] = fix32(layout.Top);
  s->out->frame[2] = fix32(layout.Right);
  s->out->frame[3] = fix32(layout.Bottom);
  return 1;
}

/* Negotiates in state 4, before the source is enabled. The pixel type goes first because the bit
   depths on offer depend on it. Both memory modes use the same mechanism, which is read back to
   confirm that the source kept it. */
static int prepare(struct session* s, uint16_t pixel_type, uint16_t bit_depth, enum plain_mode mode,
                   const char* file) {
  const uint16_t mechanism = mode == PLAIN_NATIVE ? TWSX_NATIVE
                             : mode == PLAIN_FILE ? TWSX_FILE
                                                  : TWSX_MEMORY;
  uint32_t current = 0xFFFF;
  if (!set_one(s, ICAP_PIXELTYPE, pixel_type) || !set_one(s, ICAP_BITDEPTH, bit_depth) ||
      !set_one(s, ICAP_XFERMECH, mechanism) || !current_value(s, ICAP_XFERMECH, &current)) {
    return 0;
  }
  if (current != mechanism) return failed(s, "read the transfer mechanism back", 0);
  if (mode != PLAIN_FILE) return 1;
  TW_SETUPFILEXFER setup;
  memset(&setup, 0, sizeof setup);
  /* Copying one byte less than the field holds keeps the final zero from memset, so a longer path
     is cut but still terminated. */
  strncpy(setup.FileName, file, sizeof setup.FileName - 1);
  setup.Format = TWFF_BMP;
  const uint16_t rc = to_source(s, DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup);
  return rc == TWRC_SUCCESS ? 1 : failed(s, "setup file transfer", rc);
}

/* State 4 to state 7 and the image. */
static void scan_open_source(struct session* s, uint16_t pixel_type, uint16_t bit_depth,
                             enum plain_mode mode, const char* file) {
  if (!prepare(s, pixel_type, bit_depth, mode, file)) return;
  TW_USERINTERFACE ui = {0, 0, s->parent};
  const uint16_t rc = to_source(s, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
  if (rc != TWRC_SUCCESS) {
    failed(s, "enable the source", rc);
    return;
  }
  /* When the notice or the image info fails to come, the transfer is skipped but the source is
     still disabled below. */
  if (wait_for_transfer(s) && describe(s)) {
    if (mode == PLAIN_NATIVE) {
      native_transfer(s);
    } else if (mode == PLAIN_FILE) {
      file_transfer(s);
    } else {
      memory_transfer(s, mode == PLAIN_MEMORY_HANDLE);
    }
    TW_PENDINGXFERS pending = {0, 0};
    /* Ends the image even when its transfer failed. Images still pending are discarded with
       MSG_RESET, because the source has to be back in state 5 before it can be disabled. */
    to_source(s, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
    if (pending.Count != 0) to_source(s, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
  }
  to_source(s, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
}

void plain_scan_image(const char* manager_path, const char* product_name, uint16_t pixel_type,
                      uint16_t bit_depth, enum plain_mode mode, const char* file,
                      struct plain_scan* out) {
  /* Clearing the result first leaves bytes NULL on an early failure, so plain_free can follow any
     outcome. A struct still holding an earlier image must be freed before it is reused. */
  memset(out, 0, sizeof *out);
  struct session s;
  memset(&s, 0, sizeof s);
  s.out = out;
  /* The thread's message queue, where the manager posts the source's notice,
     exists once a message function was called, as on Windows. */
  MSG first;
  PeekMessageA(&first, NULL, 0, 0, PM_NOREMOVE);
  void* library = dlopen(manager_path, RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) {
    failed(&s, "load the manager", 0);
    return;
  }
  *(void**)&s.entry = dlsym(library, "DSM_Entry");
  /* Announces protocol 1.9 and leaves DF_APP2 out of the groups, which marks the application as
     older than TWAIN 2. */
  s.app.Version.MajorNum = 1;
  s.app.ProtocolMajor = 1;
  s.app.ProtocolMinor = 9;
  s.app.SupportedGroups = DG_CONTROL | DG_IMAGE;
  strcpy(s.app.Manufacturer, "Plain");
  strcpy(s.app.ProductFamily, "Plain");
  strcpy(s.app.ProductName, "Plain TWAIN 1 application");
  /* A library without DSM_Entry is given code 1, TWRC_FAILURE, and is reported like a manager that
     would not open. */
  uint16_t rc =
      s.entry == NULL ? 1 : s.entry(&s.app, NULL, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &s.parent);
  if (rc != TWRC_SUCCESS) {
    failed(&s, "open the manager", rc);
  } else {
    if (find_source(&s, product_name)) {
      rc = s.entry(&s.app, NULL, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &s.source);
      if (rc == TWRC_SUCCESS) {
        scan_open_source(&s, pixel_type, bit_depth, mode, file);
        s.entry(&s.app, NULL, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &s.source);
      } else {
        failed(&s, "open the source", rc);
      }
    }
    s.entry(&s.app, NULL, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &s.parent);
  }
  dlclose(library);
}

/* Resets pointer and size, so a second call does nothing more. The other fields keep their values. */
void plain_free(struct plain_scan* scan) {
  free(scan->bytes);
  scan->bytes = NULL;
  scan->size = 0;
}
