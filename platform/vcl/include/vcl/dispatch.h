// Where the class library calls an application's event handler: an error
// the handler raises goes to the application object and never further.
#pragma once

#include <functional>

#include "rtl/component.h"

namespace vcl {

void DispatchEvent(TComponent* sender, const std::function<void()>& handler) noexcept;

}  // namespace vcl
