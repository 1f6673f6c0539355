// CBT hooks: a process-wide list; each notice walks a snapshot of the
// hooks of the calling thread, so a hook may unhook itself while it runs.
#include <algorithm>
#include <mutex>
#include <vector>

#include "cbt_hook.h"
#include "handle_ids.h"
#include "win/window.h"

namespace korvel::win {
namespace {

struct Hook {
  HHOOK handle;
  HOOKPROC proc;
  DWORD thread;  // 0: every thread
};

struct Hooks {
  std::mutex mutex;
  std::vector<Hook> hooks;  // newest last
  HandleIds ids{0x6};
};

Hooks& hooks() {
  static Hooks instance;
  return instance;
}

// The chain of the notice being raised on this thread (innermost last).
struct Chain {
  std::vector<Hook> hooks;  // newest first
};
thread_local std::vector<Chain*> chains;

std::vector<Hook> hooksOfThisThread() {
  const DWORD thread = GetCurrentThreadId();
  Hooks& h = hooks();
  std::lock_guard lock(h.mutex);
  std::vector<Hook> result;
  for (auto it = h.hooks.rbegin(); it != h.hooks.rend(); ++it) {
    if (it->thread == 0 || it->thread == thread) result.push_back(*it);
  }
  return result;
}

bool stillHooked(HHOOK handle) {
  Hooks& h = hooks();
  std::lock_guard lock(h.mutex);
  return std::any_of(h.hooks.begin(), h.hooks.end(),
                     [&](const Hook& hook) { return hook.handle == handle; });
}

// Calls the first hook of the chain from `from` on that is still hooked.
LRESULT callFrom(const Chain& chain, size_t from, int code, WPARAM wParam, LPARAM lParam) {
  for (size_t i = from; i < chain.hooks.size(); ++i) {
    if (stillHooked(chain.hooks[i].handle)) return chain.hooks[i].proc(code, wParam, lParam);
  }
  return 0;
}

class ChainScope {
 public:
  explicit ChainScope(Chain* chain) { chains.push_back(chain); }
  ~ChainScope() { chains.pop_back(); }
  ChainScope(const ChainScope&) = delete;
  ChainScope& operator=(const ChainScope&) = delete;
};

}  // namespace

LRESULT RaiseCbtHook(int code, WPARAM wParam, LPARAM lParam) {
  Chain chain{hooksOfThisThread()};
  if (chain.hooks.empty()) return 0;
  ChainScope scope(&chain);
  return callFrom(chain, 0, code, wParam, lParam);
}

}  // namespace korvel::win

using korvel::win::hooks;

HHOOK SetWindowsHookExA(int idHook, HOOKPROC proc, HINSTANCE /*module*/, DWORD threadId) {
  if (idHook != WH_CBT) {
    SetLastError(ERROR_INVALID_HOOK_FILTER);
    return nullptr;
  }
  if (proc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto& h = hooks();
  std::lock_guard lock(h.mutex);
  const HHOOK handle = korvel::win::HandleOf<HHOOK>(h.ids.Next());
  h.hooks.push_back({handle, proc, threadId});
  return handle;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  if (korvel::win::chains.empty()) return 0;
  const korvel::win::Chain& chain = *korvel::win::chains.back();
  auto it = std::find_if(chain.hooks.begin(), chain.hooks.end(),
                         [&](const korvel::win::Hook& h) { return h.handle == hook; });
  if (it == chain.hooks.end()) return 0;
  const size_t next = static_cast<size_t>(it - chain.hooks.begin()) + 1;
  return korvel::win::callFrom(chain, next, code, wParam, lParam);
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  auto& h = hooks();
  std::lock_guard lock(h.mutex);
  auto it = std::find_if(h.hooks.begin(), h.hooks.end(),
                         [&](const korvel::win::Hook& entry) { return entry.handle == hook; });
  if (it == h.hooks.end()) {
    SetLastError(ERROR_INVALID_HOOK_HANDLE);
    return FALSE;
  }
  h.hooks.erase(it);
  return TRUE;
}
