/*
 * Climbs the owner chain and stops at the first windowed control, even if that one has no window
 * yet.
 */
#include "twain/parameters/twain_owner.h"

HWND OwnerWindowHandle(const TComponent* component) {
  for (const TComponent* c = component; c != nullptr; c = c->Owner()) {
    if (c->IsWindowedControl()) return c->HandleAllocated() ? c->Handle() : nullptr;
  }
  return nullptr;
}
