// Opaque handle values: never a pointer, never reused, never zero.
#ifndef KORVEL_WIN_HANDLE_IDS_H
#define KORVEL_WIN_HANDLE_IDS_H

#include <atomic>
#include <cstdint>

namespace korvel::win {

// Each kind of handle counts on its own; the tag keeps kinds apart so that a
// handle of one kind is never taken for another.
class HandleIds {
 public:
  explicit HandleIds(uintptr_t tag) : tag_(tag) {}
  uintptr_t Next() { return (next_.fetch_add(1) << 4) | tag_; }

 private:
  uintptr_t tag_;
  std::atomic<uintptr_t> next_{1};
};

template <typename Handle>
uintptr_t IdOf(Handle h) {
  return reinterpret_cast<uintptr_t>(h);
}

template <typename Handle>
Handle HandleOf(uintptr_t id) {
  return reinterpret_cast<Handle>(id);
}

}  // namespace korvel::win

#endif
