// Some libraries loaded at run time end a worker thread with an asynchronous
// cancel right after closing the pipe it writes to (scanner drivers do, for
// their reader threads). That wakes the worker in write() into its error
// path, inside the allocator, and a cancel that strikes there leaves the
// allocator's lock held for ever: the next allocation in any thread waits on
// it. So every request for asynchronous cancellation becomes deferred
// cancellation, the kind POSIX makes safe: the cancel takes effect at the
// worker's next cancellation point, its write. The executable exports this
// definition, so a library loaded later binds to it ahead of the C library's.
#include <dlfcn.h>
#include <pthread.h>

extern "C" int pthread_setcanceltype(int, int* oldType) {
  using SetCancelType = int (*)(int, int*);
  static const auto real =
      reinterpret_cast<SetCancelType>(dlsym(RTLD_NEXT, "pthread_setcanceltype"));
  return real(PTHREAD_CANCEL_DEFERRED, oldType);
}
