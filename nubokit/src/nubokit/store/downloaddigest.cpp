#include "nubokit/store/downloaddigest.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

#include "utils/md5.h"
#include "utils/sha1.h"
#include "utils/stringutil.h"

namespace {

// Large enough that handing a slice over costs nothing against hashing it. The count lets the hashing fall
// behind for a moment (a busy machine, the disk's write-back) without holding the transfer up; slices are
// reused most recent first, so a hashing that keeps up touches only a few of them.
const size_t SLICE_SIZE = 512 * 1024;
const size_t SLICE_COUNT = 16;

// SHA-1 or MD5 behind one face; copyable, so that a mark can be kept.
class Engine {
public:
    explicit Engine(nubokit::DigestKind kind) : m_kind(kind) {}

    void reset()
    {
        if (m_kind == nubokit::DigestKind::Sha1) {
            m_sha1.reset();
        } else {
            m_md5.reset();
        }
    }

    void update(const unsigned char* data, size_t length)
    {
        if (m_kind == nubokit::DigestKind::Sha1) {
            m_sha1.update(data, length);
        } else {
            m_md5.update(data, length);
        }
    }

    std::string hex()
    {
        if (m_kind == nubokit::DigestKind::Sha1) {
            return nubokit::toHexString(m_sha1.digest(), static_cast<size_t>(m_sha1.digestSize()));
        }
        return nubokit::toHexString(m_md5.digest(), static_cast<size_t>(m_md5.digestSize()));
    }

private:
    nubokit::DigestKind m_kind;
    SHA1 m_sha1;
    MD5 m_md5;
};

} // namespace

namespace nubokit {

// The feeding thread fills one slice at a time and posts it when it is full; the hashing thread takes the
// posted slices in order and gives each back once it is hashed. The engine is the hashing thread's while it
// hashes a slice, and the feeding thread's, under the mutex, once nothing is posted and nothing is hashed.
struct DownloadDigest::Pipeline {
    struct Slice {
        char* data;
        size_t length;
    };

    explicit Pipeline(DigestKind kind) : memory(new char[SLICE_SIZE * SLICE_COUNT]), engine(kind), marked(kind)
    {
        for (size_t i = 0; i < SLICE_COUNT; ++i) {
            spare.push_back(memory.get() + i * SLICE_SIZE);
        }
        thread = std::thread([this] { run(); });
    }

    ~Pipeline()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        thread.join();
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return stopping || !posted.empty(); });
            if (stopping) {
                return;
            }
            const Slice slice = posted.front();
            posted.pop_front();
            hashing = true;
            lock.unlock();
            bool hashed = true;
            // Nothing may escape the thread; a failed engine leaves no digest to trust.
            try {
                engine.update(reinterpret_cast<const unsigned char*>(slice.data), slice.length);
            } catch (...) {
                hashed = false;
            }
            lock.lock();
            hashing = false;
            failed = failed || !hashed;
            spare.push_back(slice.data);
            changed.notify_all();
        }
    }

    void append(const char* data, size_t length)
    {
        while (length > 0) {
            if (!filling) {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [this] { return !spare.empty(); });
                filling = spare.back();
                spare.pop_back();
                filled = 0;
            }
            const size_t count = std::min(length, SLICE_SIZE - filled);
            std::memcpy(filling + filled, data, count);
            filled += count;
            data += count;
            length -= count;
            if (filled == SLICE_SIZE) {
                post();
            }
        }
    }

    void post()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            posted.push_back(Slice{filling, filled});
        }
        changed.notify_all();
        filling = nullptr;
        filled = 0;
    }

    // Hands the slice being filled over and waits until every byte fed is hashed; returns with the lock held.
    std::unique_lock<std::mutex> drain()
    {
        if (filling && filled > 0) {
            post();
        }
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return posted.empty() && !hashing; });
        return lock;
    }

    // Forgets what was fed but not hashed yet; returns with the lock held and the hashing thread idle.
    std::unique_lock<std::mutex> drop()
    {
        filled = 0;
        std::unique_lock<std::mutex> lock(mutex);
        for (const Slice& slice : posted) {
            spare.push_back(slice.data);
        }
        posted.clear();
        changed.wait(lock, [this] { return !hashing; });
        return lock;
    }

    // Runs a change of the engine on the feeding thread; a failed one leaves no digest to trust.
    template <typename Step> void change(const Step& step)
    {
        try {
            step();
        } catch (...) {
            failed = true;
        }
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::unique_ptr<char[]> memory;
    std::vector<char*> spare;
    std::deque<Slice> posted;
    bool hashing = false;
    bool stopping = false;
    // Stays set: the digest of a download whose engine failed once is never right again.
    bool failed = false;
    // The feeding thread's own.
    char* filling = nullptr;
    size_t filled = 0;
    Engine engine;
    Engine marked;
    std::thread thread;
};

DownloadDigest::DownloadDigest(DigestKind kind) : m_kind(kind), m_pipeline(new Pipeline(kind))
{}

DownloadDigest::~DownloadDigest() = default;

long long DownloadDigest::feedFile(int descriptor, const std::function<bool()>& cancelled)
{
    std::unique_ptr<char[]> buffer(new char[SLICE_SIZE]);
    long long fed = 0;
    while (!(cancelled && cancelled())) {
        // At its own offsets: the descriptor's position is the writer's.
        const ssize_t count = ::pread(descriptor, buffer.get(), SLICE_SIZE, static_cast<off_t>(fed));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            // A read error is never the end of the file.
            return -1;
        }
        if (count == 0) {
            return fed;
        }
        append(buffer.get(), static_cast<size_t>(count));
        fed += count;
    }
    return fed;
}

void DownloadDigest::restart()
{
    Pipeline& pipeline = *m_pipeline;
    const std::unique_lock<std::mutex> lock = pipeline.drop();
    pipeline.change([&] { pipeline.engine.reset(); });
}

void DownloadDigest::append(const char* data, size_t length)
{
    m_pipeline->append(data, length);
}

void DownloadDigest::mark()
{
    Pipeline& pipeline = *m_pipeline;
    const std::unique_lock<std::mutex> lock = pipeline.drain();
    pipeline.change([&] { pipeline.marked = pipeline.engine; });
}

void DownloadDigest::rewind()
{
    Pipeline& pipeline = *m_pipeline;
    const std::unique_lock<std::mutex> lock = pipeline.drop();
    pipeline.change([&] { pipeline.engine = pipeline.marked; });
}

std::string DownloadDigest::hex()
{
    Pipeline& pipeline = *m_pipeline;
    const std::unique_lock<std::mutex> lock = pipeline.drain();
    return pipeline.failed ? std::string() : pipeline.engine.hex();
}

} // namespace nubokit
