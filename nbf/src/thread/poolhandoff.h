#ifndef NBF_THREAD_POOLHANDOFF_H
#define NBF_THREAD_POOLHANDOFF_H

// Work handed to a QThreadPool, with the hand-off marked for ThreadSanitizer, which does not see through
// the pool's queue (thread/tsanannotation.h). In other builds these are QThreadPool's start and waitForDone.

#include <functional>

class QThreadPool;

namespace nubokit {

// Runs `work` on a thread of `pool`; `work` and what it holds are destroyed on that thread. What the calling
// thread did before happens before `work`; `work` and its destruction happen before the return of a later
// waitForPool(pool). Any thread.
void startOnPool(QThreadPool& pool, std::function<void()> work);

// Waits without a time limit until `pool` has run everything it was given.
void waitForPool(QThreadPool& pool);
// Waits at most `msecs` (-1: no limit); whether `pool` has run everything it was given.
bool waitForPool(QThreadPool& pool, int msecs);

} // namespace nubokit

#endif
