/* A TWAIN application in plain C that links nothing of the project: it
 * loads the manager given on its command line, opens the source named there
 * and runs that many scans in the given mechanism (native, memory or file),
 * each cancelled once the image is under way, then one scan to its end.
 * It prints what failed and exits 1, or exits 0. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "twain_records.h"

/* Drives a source through the manager's single entry function, which main looks up at run time.
   main opens the manager, fetches its memory functions into gPoints, opens the source, registers
   Callback and sets the mechanism, in that order, since each step leans on earlier ones. Scan then
   takes one image from enabling to disabling, sending its requests through Ds. Callback reports
   back through gReady alone. */
static DSMENTRYPROC gEntry;
static TW_ENTRYPOINT gPoints;
static TW_IDENTITY gApp, gSource;
static int gReady;

static TW_UINT16 Callback(TW_IDENTITY* from, TW_IDENTITY* to, TW_UINT32 dg, TW_UINT16 dat,
                          TW_UINT16 msg, TW_MEMREF data) {
  (void)from, (void)to, (void)dg, (void)dat, (void)data;
  if (msg == MSG_XFERREADY) gReady = 1;
  return TWRC_SUCCESS;
}

static TW_UINT16 Ds(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
  return gEntry(&gApp, &gSource, dg, dat, msg, data);
}

/* Hands its condition back so that calls can be chained with && or gathered with &=. Scan 0 marks
   the steps outside any scan. */
static int Check(int good, const char* what, int scan) {
  if (!good) fprintf(stderr, "scan %d: %s failed\n", scan, what);
  return good;
}

/* The container comes from the manager's memory functions, which the source can use too, so
   gPoints must be filled first. It stays ours, and is freed whether or not the source accepts the
   value. */
static int SetMechanism(TW_UINT16 mechanism) {
  TW_CAPABILITY cap = {ICAP_XFERMECH, TWON_ONEVALUE, gPoints.DSM_MemAllocate(sizeof(TW_ONEVALUE))};
  TW_ONEVALUE* one = gPoints.DSM_MemLock(cap.hContainer);
  one->ItemType = TWTY_UINT16;
  one->Item = mechanism;
  gPoints.DSM_MemUnlock(cap.hContainer);
  const TW_UINT16 rc = Ds(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
  gPoints.DSM_MemFree(cap.hContainer);
  return rc == TWRC_SUCCESS;
}

/* One scan: cancelled after its first strip (memory) or once the image is
 * started (native, file), else taken whole. */
static int Scan(TW_UINT16 mechanism, int cancel, int scan, const char* file) {
  TW_USERINTERFACE ui = {0, 0, NULL};
  TW_PENDINGXFERS pending = {0, 0};
  TW_IMAGEINFO info;
  /* Cleared first so that the notice of an earlier scan cannot count for this one. There is no
     event loop: the source has to call back before MSG_ENABLEDS returns. */
  gReady = 0;
  if (!Check(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui) == TWRC_SUCCESS && gReady,
             "enabling", scan) ||
      !Check(Ds(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info) == TWRC_SUCCESS, "image info", scan)) {
    return 0;
  }
  int good = 1;
  if (mechanism == TWSX_MEMORY) {
    static unsigned char strip[1 << 16];
    TW_UINT16 rc;
    do {
      TW_IMAGEMEMXFER xfer;
      /* All bits set is TWAIN's "don't care" value for the fields the source fills in; only the
         memory description below is ours. */
      memset(&xfer, 0xFF, sizeof xfer);
      xfer.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
      xfer.Memory.Length = sizeof strip;
      xfer.Memory.TheMem = strip;
      /* A cancelled scan asks for one strip and expects TWRC_SUCCESS, meaning more is to come, so
         the image must not fit in a single strip. A whole scan repeats until the answer is no
         longer TWRC_SUCCESS, and that last answer must be TWRC_XFERDONE. */
      rc = Ds(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
    } while (!cancel && rc == TWRC_SUCCESS);
    good = Check(rc == (cancel ? TWRC_SUCCESS : TWRC_XFERDONE), "memory transfer", scan);
    good &= Check(Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) == TWRC_SUCCESS,
                  "ending the transfer", scan);
  } else if (!cancel) {
    TW_HANDLE dib = NULL;
    if (mechanism == TWSX_FILE) {
      TW_SETUPFILEXFER setup;
      memset(&setup, 0, sizeof setup);
      snprintf(setup.FileName, sizeof setup.FileName, "%s", file);
      setup.Format = TWFF_BMP;
      /* The && keeps the transfer from starting when the source has refused the file. */
      good = Check(Ds(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup) == TWRC_SUCCESS,
                   "setting the file", scan) &&
             Check(Ds(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, NULL) == TWRC_XFERDONE, "file transfer",
                   scan);
    } else {
      good = Check(Ds(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib) == TWRC_XFERDONE,
                   "native transfer", scan);
      /* A native image belongs to the application once delivered; dib stays NULL if none came. */
      if (dib != NULL) gPoints.DSM_MemFree(dib);
    }
    good &= Check(Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) == TWRC_SUCCESS,
                  "ending the transfer", scan);
  }
  /* A cancelled native or file scan gets here with no transfer made and Count still 0, so cancel
     has to be tested as well. After a whole scan, the reset drops pages still waiting in a feeder. */
  if (pending.Count != 0 || cancel) Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
  good &= Check(Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui) == TWRC_SUCCESS, "disabling",
                scan);
  return good;
}

int main(int argc, char** argv) {
  if (argc != 6) {
    fprintf(stderr, "usage: %s MANAGER SOURCE native|memory|file SCANS FILE\n", argv[0]);
    return 2;
  }
  /* Any word other than memory or file selects native. */
  const TW_UINT16 mechanism = strcmp(argv[3], "memory") == 0 ? TWSX_MEMORY
                              : strcmp(argv[3], "file") == 0 ? TWSX_FILE
                                                             : TWSX_NATIVE;
  const int scans = atoi(argv[4]);
  void* manager = dlopen(argv[1], RTLD_NOW);
  /* Function and object pointers meet through memory, as POSIX has dlsym do. */
  void* entry = manager ? dlsym(manager, "DSM_Entry") : NULL;
  memcpy(&gEntry, &entry, sizeof gEntry);
  /* Catches both a manager that did not load and one without DSM_Entry. */
  if (gEntry == NULL) {
    fprintf(stderr, "cannot load the manager %s\n", argv[1]);
    return 1;
  }
  gApp.Version.MajorNum = 1;
  gApp.ProtocolMajor = 2;
  gApp.ProtocolMinor = 4;
  gApp.SupportedGroups = DG_CONTROL | DG_IMAGE | DF_APP2;
  strcpy(gApp.Manufacturer, "Plain");
  strcpy(gApp.ProductFamily, "Plain");
  strcpy(gApp.ProductName, "Plain C application");
  TW_HANDLE parent = NULL;
  /* The size has to be in place before the entry points are asked for below. */
  gPoints.Size = sizeof gPoints;
  TW_CALLBACK2 callback = {NULL, 0, 0};
  const DSMENTRYPROC callbackProc = Callback;
  memcpy(&callback.CallBackProc, &callbackProc, sizeof callbackProc);
  snprintf(gSource.ProductName, sizeof gSource.ProductName, "%s", argv[2]);
  if (!Check(gEntry(&gApp, NULL, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent) == TWRC_SUCCESS,
             "opening the manager", 0) ||
      !Check(gEntry(&gApp, NULL, DG_CONTROL, DAT_ENTRYPOINT, MSG_GET, &gPoints) == TWRC_SUCCESS,
             "the entry points", 0) ||
      !Check(gEntry(&gApp, NULL, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &gSource) == TWRC_SUCCESS,
             "opening the source", 0) ||
      !Check(gEntry(&gApp, &gSource, DG_CONTROL, DAT_CALLBACK2, MSG_REGISTER_CALLBACK, &callback) ==
                 TWRC_SUCCESS,
             "registering the callback", 0) ||
      !Check(SetMechanism(mechanism), "setting the mechanism", 0)) {
    return 1;
  }
  int good = 1;
  /* Stops at the first failed scan, and the whole scan runs only if every cancelled one passed.
     With SCANS at 3, that last scan is reported as scan 4. */
  for (int scan = 1; good && scan <= scans; ++scan) good = Scan(mechanism, 1, scan, argv[5]);
  good = good && Scan(mechanism, 0, scans + 1, argv[5]);
  /* Joined with &= rather than &&, so the source and the manager are closed even after a failed
     scan. */
  good &=
      Check(gEntry(&gApp, NULL, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &gSource) == TWRC_SUCCESS,
            "closing the source", 0);
  good &= Check(gEntry(&gApp, NULL, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent) == TWRC_SUCCESS,
                "closing the manager", 0);
  return good ? 0 : 1;
}
