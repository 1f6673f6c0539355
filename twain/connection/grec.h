// The operation record of one engine operation, the manager resources shared
// between operations, and the kinds of the first failure.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "image/multi_callback.h"
#include "twain/connection/global_block.h"
#include "twain/connection/notice_mailbox.h"
#include "twain/protocol/twain_protocol.h"
#include "win/types.h"

class TKVTwainParams;
class TIOParams;
class TKVBitmap;
class TKVProxyWin;
struct TProgressRec;
using PProgressRec = TProgressRec*;

// Called once when a modeless acquisition has ended and its record is freed.
using TKVTWCloseCallBack = std::function<void()>;

enum ErrorDetail : int32_t {
  ED_NONE,
  ED_START_TRIPLET_ERRS,
  ED_CAP_GET,
  ED_CAP_SET,
  ED_DSM_FAILURE,
  ED_DS_FAILURE,
  ED_END_TRIPLET_ERRS,
  ED_NOT_STATE_4,
  ED_NULL_HCON,
  ED_BAD_HCON,
  ED_BAD_CONTYPE,
  ED_BAD_ITEMTYPE,
  ED_CAP_GET_EMPTY,
  ED_CAP_SET_EMPTY,
};

enum TKVTransferMode : int32_t { tmNative, tmBuffered, tmFile };

// The manager, and the source last opened, kept open from one operation to
// the next for a program that lists, reads, sends and scans in a row: each
// operation then takes them over instead of opening them again.
struct TKVHeldSession {
  bool keepOpen = false;
  int32_t nState = 2;  // 3 with the manager open, 4 with the source open too
  HWND hwndSM = nullptr;
  twain::TW_IDENTITY AppId{};
  twain::TW_IDENTITY SourceId{};
  bool twain2 = false;
  korvel::gmem::TBlockMemory Memory;
  korvel::engine::TNoticeMailbox Notices;
};

struct TKVTwainShared {
  HMODULE hDSMLib = nullptr;
  twain::DSMENTRYPROC DSM_Entry = nullptr;
  HWND hproxy = nullptr;
  // The library is the standard Linux manager, which the engine asks for TWAIN 2.
  bool standardManager = false;
  TKVHeldSession held;
};
using PKVTwainShared = TKVTwainShared*;

struct TGrec {
  int32_t nState = 0;
  HMODULE hDSMLib = nullptr;
  twain::DSMENTRYPROC DSM_Entry = nullptr;
  HWND hwndSM = nullptr;
  int16_t rc = 0;
  twain::TW_IDENTITY AppId{};
  twain::TW_IDENTITY SourceId{};
  twain::TW_USERINTERFACE twUI{};
  ErrorDetail nErrDetail = ED_NONE;
  uint16_t nErrRC = 0;
  uint16_t nErrCC = 0;
  bool driverException = false;
  twain::TW_PENDINGXFERS pendingXfers{};
  bool gmulti = false;
  TKVMultiCallBack MultiCallBack;
  bool fAborting = false;
  bool* extAborting = nullptr;
  TKVTwainParams* TWParams = nullptr;
  TIOParams* IOParams = nullptr;
  bool NativePixelFormat = false;
  TKVTransferMode TransferMode = tmNative;
  bool transferDone = false;
  bool closedOK = false;
  bool breakModalLoop = false;
  TKVBitmap* fBitmap = nullptr;
  PProgressRec Progress = nullptr;
  PKVTwainShared PTwainShared = nullptr;
  HWND activeWnd = nullptr;
  HWND callingWnd = nullptr;
  HWND proxyWnd = nullptr;
  bool BWToInvert = false;
  bool uiOnly = false;
  TKVProxyWin* ProxyWin = nullptr;
  bool modal = false;
  bool sending = false;
  TKVTWCloseCallBack closeCallbackProc;
  // Application windows disabled while the source is enabled; empty when none.
  std::vector<HWND> WindowList;
  RECT ReceivedRect{};
  uint32_t loopTimeOutStart = 0;
  // The TWAIN 2 road, on a manager that set DF_DSM2: its memory functions
  // for every block, and its callback's notices.
  bool standardManager = false;
  bool twain2 = false;
  korvel::gmem::TBlockMemory Memory;
  korvel::engine::TNoticeMailbox Notices;
};
using PGrec = TGrec*;
