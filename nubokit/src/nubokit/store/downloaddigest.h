#ifndef NUBOKIT_STORE_DOWNLOADDIGEST_H
#define NUBOKIT_STORE_DOWNLOADDIGEST_H

// The digest of what a download writes into its file, computed while the bytes stream, so that the check
// after the transfer reads nothing back. The hashing runs on a thread of its own, beside the transfer: a
// download then takes as long as the slower of the two, not their sum.

#include <functional>
#include <memory>
#include <string>

#include "http/bodyobserver.h"
#include "nubokit/store/digestkind.h"

namespace nubokit {

// Fed by one thread at a time (the transfer's, through Request::setBodyObserver, or the store client's own);
// the hashing thread is its own and ends with the object. Holds at most 16 slices of 512 KiB: a feed that
// runs ahead of the hashing by more waits for it.
class DownloadDigest : public BodyObserver {
public:
    explicit DownloadDigest(DigestKind kind);
    ~DownloadDigest() override;
    DownloadDigest(const DownloadDigest&) = delete;
    DownloadDigest& operator=(const DownloadDigest&) = delete;

    DigestKind kind() const { return m_kind; }

    // Feeds the bytes of the open file `descriptor` (borrowed) from its start: what a resumed download already
    // holds. Stops early, without an error, once `cancelled` answers true. The count fed; -1 when a read fails.
    long long feedFile(int descriptor, const std::function<bool()>& cancelled);

    void restart() override;
    void append(const char* data, size_t length) override;
    void mark() override;
    void rewind() override;

    // The digest of every byte fed since the last restart, in lower-case hex (40 digits for SHA-1, 32 for
    // MD5); waits until the hashing thread caught up. Empty when the digest engine failed.
    std::string hex();

private:
    struct Pipeline;

    const DigestKind m_kind;
    std::unique_ptr<Pipeline> m_pipeline;
};

} // namespace nubokit

#endif
