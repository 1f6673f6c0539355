// Types shared by the controls of the class library.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "rtl/component.h"
#include "vcl/set.h"

using TNotifyEvent = std::function<void(TComponent* Sender)>;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

enum TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind>;

using TModalResult = int32_t;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;

// 0x00BBGGRR, or one of the system colours below.
using TColor = uint32_t;
inline constexpr TColor clBtnFace = 0xFF00000Fu;
inline constexpr TColor clWindow = 0xFF000005u;
inline constexpr TColor clWindowText = 0xFF000008u;

// Height below 0: the character height in pixels, as the class library keeps it.
struct TFont {
  std::string Name = "Tahoma";
  int32_t Height = -11;
  TColor Color = clWindowText;
};
