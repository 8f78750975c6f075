#ifndef NUBOKIT_PUBLIC_INUBOPUBLICMODULE_H
#define NUBOKIT_PUBLIC_INUBOPUBLICMODULE_H

// The public module's interfaces, which its downloader implements; the module itself is in
// nubokit/public/nubo_public_module.h.

#include <string>

namespace nubokit {

// The outcome of a downloader's last download.
struct PublicRequestDownloadInfo {
    // The file is at the destination.
    bool success = false;
    // Set when a download starts; cleared on success and on cancel.
    bool failed = false;
    // "failed to download from: " + URL + "\n" for a failure that came back as a reply.
    std::string message;
    bool canceled = false;
};

// Implemented by the application; called on the downloading thread. Never deleted by the SDK.
class IPublicRequestDownloadProgress {
public:
    // Bytes expected and received; nothing is reported while the size is unknown.
    virtual void onProgress(double total, double done) = 0;
    // Asked whenever the transfer reports, also while nothing arrives (about once a second): true ends the
    // download as cancelled, as cancel() does.
    virtual bool isCanceled() { return false; }

protected:
    ~IPublicRequestDownloadProgress() = default;
};

// One download per object: the application makes a new one for every URL and deletes it.
class IPublicRequestDownloader {
public:
    // Blocks until the transfer ended; the outcome is read with getDownloadInfo. The file arrives as "f.tmp"
    // in the side folder `path` + ".dl" and reaches `path` only after a complete transfer; a failed or
    // cancelled download never touches a file already at `path`. Only http and https URLs are fetched.
    // Throws NuboHttpException when the host cannot be reached, the transfer times out or breaks off.
    virtual void download(const std::string& url, const std::string& path) = 0;
    // Any thread, while download runs; takes effect at the transfer's next progress report. Without a
    // progress sink there is nothing to cancel with.
    virtual void cancel() = 0;
    // Not while download runs on another thread.
    virtual PublicRequestDownloadInfo getDownloadInfo() = 0;
    // For the next downloads: the whole transfer's limit in seconds and the most bytes the file may have; a
    // download that goes past either fails. Without a call: the transport's limits (10800 s) and no size limit.
    virtual void setLimits(int timeoutSeconds, long long maxBytes) = 0;
    virtual ~IPublicRequestDownloader() = default;
};

class INuboPublicModule {
public:
    // A new downloader, owned by the caller; `progress` (may be null) is borrowed and must outlive it.
    virtual IPublicRequestDownloader* createDownloader(IPublicRequestDownloadProgress* progress) = 0;

protected:
    ~INuboPublicModule() = default;
};

} // namespace nubokit

#endif
