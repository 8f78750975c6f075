#ifndef NBF_THREAD_TSANANNOTATION_H
#define NBF_THREAD_TSANANNOTATION_H

// Qt is not built with ThreadSanitizer, so in that build (OSTREL_SANITIZE=thread) the sanitizer sees neither
// a QMutex being taken nor a runnable passing through QThreadPool's queue, and takes what they order for
// races. These mark such an order on a token address: what a thread did before tsanRelease(token) happens
// before what another thread does after a later tsanAcquire(token). In every other build they are empty.

#if defined(__SANITIZE_THREAD__)
#define NBF_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define NBF_TSAN 1
#endif
#endif

#ifdef NBF_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace nubokit {

inline void tsanRelease(const void* token)
{
#ifdef NBF_TSAN
    __tsan_release(const_cast<void*>(token));
#else
    (void)token;
#endif
}

inline void tsanAcquire(const void* token)
{
#ifdef NBF_TSAN
    __tsan_acquire(const_cast<void*>(token));
#else
    (void)token;
#endif
}

} // namespace nubokit

#endif
