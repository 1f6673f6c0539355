// SANE's test backend ends its reader thread with an asynchronous cancel
// right after closing the reader's pipe, which wakes a reader blocked in
// write() into its error path: strerror, free, the thread's exit, all inside
// the allocator. A cancel that strikes there leaves the allocator's lock held
// for ever (the next allocation, or the reader's own exit, then waits on it).
// The test programs therefore turn a thread's request for asynchronous
// cancellation into deferred cancellation, the kind POSIX makes safe: the
// cancel then takes effect at the reader's next cancellation point, its
// write, which every reader loop reaches, and not at all once it is ending. The executable exports this definition, so the backend, loaded at
// run time, binds to it ahead of the C library's.
#include <dlfcn.h>
#include <pthread.h>

extern "C" int pthread_setcanceltype(int, int* oldType) {
  using SetCancelType = int (*)(int, int*);
  static const auto real =
      reinterpret_cast<SetCancelType>(dlsym(RTLD_NEXT, "pthread_setcanceltype"));
  return real(PTHREAD_CANCEL_DEFERRED, oldType);
}
