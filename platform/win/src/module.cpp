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

UINT SetErrorMode(UINT mode) { return errorMode.exchange(mode); }

UINT GetErrorMode(void) { return errorMode.load(); }
