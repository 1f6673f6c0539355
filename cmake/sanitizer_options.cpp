// Linked into every program of a sanitizer build: a refused huge allocation
// comes back as a failure and a floating-point trap reaches the process as
// SIGFPE, as in the normal build.
extern "C" const char* __asan_default_options();

extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1:handle_sigfpe=0";
}
