// The file transfer of one image and the name of its temporary file.
#pragma once

#include "twain/connection/grec.h"
#include "twain/protocol/twain_protocol.h"
#include "twain/transfers/xfer_ready.h"

// Writes the transfer file's name, NUL-terminated, into FileName and creates
// that file empty, exclusively and readable by the user only, so that the
// source writes into the engine's own new file and never into an existing
// file or through a link. False when no such file could be created.
bool GetTransferFileName(twain::TW_STR255& FileName);

namespace korvel::engine {

// Asks the source to write the image into a new temporary file, loads it
// into fBitmap and deletes the file on every way out. A description that
// lacked the size takes it from the file.
void FileTransfer(TGrec& grec, TImageTransfer& t);

}  // namespace korvel::engine
