#ifndef NBF_THREAD_POSTTASK_H
#define NBF_THREAD_POSTTASK_H

// A task handed to the thread of a QObject through its event loop, with the hand-off marked for
// ThreadSanitizer (thread/tsanannotation.h). QMetaObject::invokeMethod with a functor does the same, but the
// functor's copy is made after any mark the caller could set, so the sanitizer takes its use on the other
// thread for a race.

#include <functional>

class QObject;

namespace nubokit {

// Runs `task` on the thread of `context` once its event loop gets to it, unless `context` is destroyed
// before; `task` and what it holds are destroyed on that thread. What the calling thread did before happens
// before `task`. Any thread; `context` must be alive at the call.
void postTask(QObject* context, std::function<void()> task);

} // namespace nubokit

#endif
