#ifndef NUBOKIT_PUBLIC_DOWNLOAD_NUBO_PUBLIC_DOWNLOAD_H
#define NUBOKIT_PUBLIC_DOWNLOAD_NUBO_PUBLIC_DOWNLOAD_H

#include <atomic>
#include <memory>
#include <string>

#include "http/iprocesscallback.h"
#include "nubokit/public/inubopublicmodule.h"

// Bridges the transfer's progress to the application's sink and carries the cancel flag, which cancel()
// sets on one thread and the transfer reads on another.
class NubokitProcessBarCallback : public IProcessCallback {
public:
    explicit NubokitProcessBarCallback(nubokit::IPublicRequestDownloadProgress* progress) : m_progress(progress) {}

    void onProcess(double total, double done) override;
    bool isCanceled() override { return m_canceled.load() || (m_progress && m_progress->isCanceled()); }

    void cancel() { m_canceled = true; }
    void reset() { m_canceled = false; }

private:
    std::atomic<bool> m_canceled{false};
    nubokit::IPublicRequestDownloadProgress* m_progress;
};

namespace nubokit {

class PublicRequestDownloader : public IPublicRequestDownloader {
public:
    explicit PublicRequestDownloader(IPublicRequestDownloadProgress* progress);
    ~PublicRequestDownloader() override;

    void download(const std::string& url, const std::string& path) override;
    void cancel() override;
    PublicRequestDownloadInfo getDownloadInfo() override { return m_info; }
    void setLimits(int timeoutSeconds, long long maxBytes) override;

    // Stores the URL, the path and the sink, and makes the bridge for a sink when there is none yet.
    void setup(const std::string& url, const std::string& path, IPublicRequestDownloadProgress* progress);

    // Only these reach the transport; compared without regard to letter case.
    static bool isAllowedUrl(const std::string& url);

private:
    std::string m_url;
    std::string m_path;
    PublicRequestDownloadInfo m_info;
    IPublicRequestDownloadProgress* m_progress;
    int m_timeoutSeconds = 0;
    long long m_maxBytes = 0;
    std::unique_ptr<NubokitProcessBarCallback> m_processBar;
};

} // namespace nubokit

#endif
