// A program on the engine as the project's command-line programs are: it
// takes SIGINT and SIGTERM as they do, then scans the default source of the
// Windows directory once, by file transfer, without the source's dialog.
// Exit status: 128 plus the signal when one asked to end, else 0 when the
// image arrived and 1 when not.
#include "image/bitmap.h"
#include "image/io_params.h"
#include "twain/acquisition/acquire.h"
#include "twain/parameters/twain_params.h"
#include "win/termination.h"

int main() {
  if (!KorvelQuitOnTerminationSignals()) return 2;
  TKVTwainParams params{nullptr};
  params.SetFileTransfer(true);
  params.SetVisibleDialog(false);
  TKVBitmap bitmap;
  TIOParams io;
  const bool acquired = KVTW_Acquire(&bitmap, false, params, {}, &io, nullptr, &params.TwainShared,
                                     nullptr, false, nullptr);
  params.FreeResources();
  if (const int signal = KorvelTerminationSignal()) return 128 + signal;
  return acquired ? 0 : 1;
}
