#include "nubokit/store/sx3api.h"

#include "nubokit/api/apiprocessresult.h"

Sx3Api::Sx3Api() : m_proxy(nullptr)
{}

Sx3Api::Sx3Api(std::string* proxy) : m_proxy(proxy)
{}

Sx3Api::~Sx3Api() = default;

void Sx3Api::download(const std::string& url, std::string& path, const std::string& sha1, ApiProcessResult* progress,
                      const nubokit::DownloadCheck& check)
{
    nubokit::resumableDownload(url, path, sha1, progress, m_proxy, "SX3 DownLoad Fail.", check);
}
