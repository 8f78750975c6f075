#include "nubokit/store/qiniuapi.h"

#include "nubokit/api/apiprocessresult.h"

QiNiuApi::QiNiuApi() : m_proxy(nullptr)
{}

QiNiuApi::QiNiuApi(std::string* proxy) : m_proxy(proxy)
{}

QiNiuApi::~QiNiuApi() = default;

void QiNiuApi::download(const std::string& url, std::string& path, const std::string& sha1, ApiProcessResult* progress,
                        const nubokit::DownloadCheck& check)
{
    nubokit::resumableDownload(url, path, sha1, progress, m_proxy, "QN DownLoad Fail.", check);
}
