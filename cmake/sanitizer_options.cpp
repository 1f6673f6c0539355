// Linked into every program of a sanitizer build: a refused huge allocation
// comes back as a failure and a floating-point trap reaches the process as
// SIGFPE, as in the normal build.
#include <dlfcn.h>

extern "C" const char* __asan_default_options();

extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1:handle_sigfpe=0";
}

namespace {

// libgomp, which Qt's libraries pull in, keeps a block from its start in its
// own data. Unloaded with the last module that needs it (the GCC build never
// unloads those modules, the Clang build does), the block would be reported as
// lost; staying loaded, it stays reachable.
[[maybe_unused]] void* const kKeptLibgomp = dlopen("libgomp.so.1", RTLD_NOW | RTLD_NODELETE);

}  // namespace
