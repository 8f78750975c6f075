#ifndef NBF_HTTP_BODYOBSERVER_H
#define NBF_HTTP_BODYOBSERVER_H

#include <cstddef>

// Follows what a download keeps of its replies' bodies, in file order, as it is written: a reply that starts
// the file afresh restarts it, and a body that is discarded or refused never reaches it. Called on the
// transferring thread, from inside the transfer; nothing may throw out of it.
class BodyObserver {
public:
    virtual ~BodyObserver() = default;

    // The file was emptied.
    virtual void restart() = 0;
    // These bytes were written after what the file held.
    virtual void append(const char* data, size_t length) = 0;
    // Remembers what has been seen so far: the file as it stands before a transfer.
    virtual void mark() = 0;
    // The file was cut back to what it was at the last mark() (a transfer is repeated).
    virtual void rewind() = 0;
};

#endif
