#include "nubokit/public/download/nubo_public_download.h"

#include "http/request.h"
#include "http/response.h"
#include "nubokit/store/storetransfer.h"

namespace {

const char* const TEMP_FILE_NAME = "f.tmp";

std::string failedMessage(const std::string& url)
{
    return "failed to download from: " + url + "\n";
}

} // namespace

void NubokitProcessBarCallback::onProcess(double total, double done)
{
    if (m_progress) {
        m_progress->onProgress(total, done);
    }
}

namespace nubokit {

PublicRequestDownloader::PublicRequestDownloader(IPublicRequestDownloadProgress* progress) : m_progress(progress)
{
    if (m_progress) {
        m_processBar.reset(new NubokitProcessBarCallback(m_progress));
    }
}

PublicRequestDownloader::~PublicRequestDownloader() = default;

void PublicRequestDownloader::setup(const std::string& url, const std::string& path,
                                    IPublicRequestDownloadProgress* progress)
{
    m_url = url;
    m_path = path;
    m_progress = progress;
    if (m_progress && !m_processBar) {
        m_processBar.reset(new NubokitProcessBarCallback(m_progress));
    }
}

bool PublicRequestDownloader::isAllowedUrl(const std::string& url)
{
    return isTransferUrl(url);
}

void PublicRequestDownloader::download(const std::string& url, const std::string& path)
{
    setup(url, path, m_progress);
    if (m_processBar) {
        // A cancel made before this download does not end it.
        m_processBar->reset();
    }
    // The outcome of this download only: nothing of an earlier one stays.
    m_info = PublicRequestDownloadInfo();
    m_info.failed = true;
    if (path.empty() || !isAllowedUrl(url)) {
        m_info.message = failedMessage(url);
        return;
    }

    // Beside the destination when the side folder cannot be made: the transfer never writes into, or removes,
    // a file that is already at the destination. It starts from a new file, whatever an earlier download left
    // behind, so nothing of it is kept.
    TemporaryFile temporary(path, TEMP_FILE_NAME, false);
    if (!temporary.open()) {
        m_info.message = failedMessage(url);
        return;
    }

    Request request("download");
    request.url(url);
    if (m_timeoutSeconds > 0) {
        request.setTimeOut(m_timeoutSeconds);
    }
    if (m_maxBytes > 0) {
        request.setBodyLimit(m_maxBytes);
    }
    if (m_processBar) {
        request.addProcessBar(m_processBar.get(), false, 0, 0);
    }
    request.get();
    const Response response = request.download(temporary.descriptor());

    if (m_processBar && m_processBar->isCanceled()) {
        m_info.canceled = true;
        m_info.failed = false;
        return;
    }
    if (!response.isSuccessful() || !temporary.moveOntoTarget()) {
        m_info.message = failedMessage(url);
        return;
    }
    m_info.success = true;
    m_info.failed = false;
}

void PublicRequestDownloader::setLimits(int timeoutSeconds, long long maxBytes)
{
    m_timeoutSeconds = timeoutSeconds;
    m_maxBytes = maxBytes;
}

void PublicRequestDownloader::cancel()
{
    if (m_processBar) {
        m_processBar->cancel();
    }
}

} // namespace nubokit
