#ifndef DZELSDK_DZELEVENTSTORE_H
#define DZELSDK_DZELEVENTSTORE_H

#include "dzelevent.h"

#include <QList>

#include <memory>

namespace dzelsdk {

class DzelEventStorePrivate;

// Events that could not be delivered, kept across runs in the user's native settings (organisation
// "Dzelsdk", group "dzelsdk/events"): one entry per event, keyed by its tick, holding the Base64 of its
// stored JSON form enciphered under a key derived from the machine. Made, used and destroyed on one thread: the
// statistics thread, whose settings object it holds.
class DzelEventStore {
public:
    // The process-wide store, made on first use.
    static DzelEventStore* instance();
    // Writes the store through and destroys it; the next instance() makes a new one. The statistics thread
    // calls it just before it ends.
    static void release();
    ~DzelEventStore();

    // Files one event, replacing an entry of the same tick, and writes the settings through at once.
    void addEvent(const DzelEvent& event);
    // Files the events with one write of the settings, through to the disk before it returns. Each write
    // rewrites the whole file, so events go in groups, never one write each.
    void addEvents(const QList<DzelEvent>& events);
    // Every entry that deciphers into a valid event, in ascending key order; the store is empty afterwards,
    // the dropped entries included.
    QList<DzelEvent> popEvents();

private:
    DzelEventStore();
    DzelEventStore(const DzelEventStore&) = delete;
    DzelEventStore& operator=(const DzelEventStore&) = delete;

    std::unique_ptr<DzelEventStorePrivate> d;
};

} // namespace dzelsdk

#endif
