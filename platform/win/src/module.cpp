// Modules over the dynamic loader. Only handles this layer handed out are
// passed back to the loader.
#include "win/module.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "elf_image.h"
#include "posix_path.h"

namespace {

struct Modules {
  std::mutex mutex;
  // Handles from LoadLibraryA with the number of loads not yet freed.
  std::unordered_map<void*, unsigned> loaded;
  // Handles from GetModuleHandleA: looked up, never freed.
  std::unordered_set<void*> known;
};

Modules& modules() {
  static Modules instance;
  return instance;
}

std::atomic<UINT> errorMode{0};

void* mainProgram() {
  static void* const handle = dlopen(nullptr, RTLD_NOW);
  return handle;
}

}  // namespace

HMODULE LoadLibraryA(LPCSTR path) {
  if (path == nullptr || *path == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::string file = korvel::win::PosixPath(path);
  // A named file is checked before the loader maps it: a truncated one
  // would fault on its missing bytes instead of failing to load.
  if (file.find('/') != std::string::npos) {
    switch (korvel::win::CheckSharedObject(file)) {
      case korvel::win::ImageCheck::missing:
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
      case korvel::win::ImageCheck::broken:
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
      case korvel::win::ImageCheck::complete:
        break;
    }
  }
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  Modules& m = modules();
  std::lock_guard lock(m.mutex);
  ++m.loaded[handle];
  return static_cast<HMODULE>(handle);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  void* handle = module;
  {
    Modules& m = modules();
    std::lock_guard lock(m.mutex);
    if (handle != mainProgram() && !m.loaded.contains(handle) && !m.known.contains(handle)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
  }
  if (name == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  void* symbol = dlsym(handle, name);
  if (symbol == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module) {
  {
    Modules& m = modules();
    std::lock_guard lock(m.mutex);
    auto it = m.loaded.find(module);
    if (it == m.loaded.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    if (--it->second == 0) m.loaded.erase(it);
  }
  return dlclose(module) == 0 ? TRUE : FALSE;
}

HMODULE GetModuleHandleA(LPCSTR name) {
  if (name == nullptr) return static_cast<HMODULE>(mainProgram());
  void* handle = dlopen(korvel::win::PosixPath(name).c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // The module stays loaded by whoever loaded it; this look-up holds no load.
  dlclose(handle);
  Modules& m = modules();
  std::lock_guard lock(m.mutex);
  m.known.insert(handle);
  return static_cast<HMODULE>(handle);
}

namespace {

// The file of the module that holds an address; empty when none does.
std::string FileHolding(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
  return info.dli_fname;
}

}  // namespace

BOOL GetModuleHandleExA(DWORD flags, LPCSTR name, HMODULE* module) {
  constexpr DWORD kKnownFlags = GET_MODULE_HANDLE_EX_FLAG_PIN |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT |
                                GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS;
  constexpr DWORD kUncounted =
      GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
  if (module == nullptr || (flags & ~kKnownFlags) != 0 || (flags & kUncounted) == kUncounted) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *module = nullptr;
  const bool pin = (flags & GET_MODULE_HANDLE_EX_FLAG_PIN) != 0;
  std::string file;
  if ((flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) != 0) {
    file = FileHolding(name);
  } else if (name == nullptr) {
    *module = static_cast<HMODULE>(mainProgram());
    return TRUE;
  } else {
    file = korvel::win::PosixPath(name);
  }
  // RTLD_NOLOAD finds only what is loaded; with RTLD_NODELETE it stays mapped for good.
  void* handle = file.empty()
                     ? nullptr
                     : dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD | (pin ? RTLD_NODELETE : 0));
  if (handle == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  Modules& m = modules();
  std::lock_guard lock(m.mutex);
  if ((flags & kUncounted) == 0) {
    ++m.loaded[handle];
  } else {
    dlclose(handle);
    if (!m.loaded.contains(handle)) m.known.insert(handle);
  }
  *module = static_cast<HMODULE>(handle);
  return TRUE;
}

UINT SetErrorMode(UINT mode) { return errorMode.exchange(mode); }

UINT GetErrorMode(void) { return errorMode.load(); }
