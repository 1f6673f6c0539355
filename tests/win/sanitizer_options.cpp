// Under AddressSanitizer: a refused huge allocation must come back as a
// failure, and the FPU tests' SIGFPE must reach the process as a signal.
extern "C" const char* __asan_default_options();

extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1:handle_sigfpe=0";
}
