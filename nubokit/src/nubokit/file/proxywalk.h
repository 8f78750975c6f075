#ifndef NUBOKIT_FILE_PROXYWALK_H
#define NUBOKIT_FILE_PROXYWALK_H

// The second chance of a reader's or writer's transfer: the whole attempt again through each endpoint of the
// proxy list, best first.

#include <functional>
#include <string>

namespace nubokit {

// Result codes of one attempt and of a walk: the attempt ran to its end, it was cancelled before a store was
// tried, or no route was left.
const int TRANSFER_DONE = 1;
const int TRANSFER_CANCELED = -2;
const int TRANSFER_NO_ROUTE = -1;

// Runs `attempt` with each of up to six proxy endpoints (DNS's list for ProxyList::PROXY_DOMAIN) until one
// returns, and answers what it returned; a success moves its endpoint to the front of the list. A
// NuboException moves its endpoint back (when worth a retry) and goes on to the next endpoint only when
// needRetry() is true; it is never passed on. TRANSFER_NO_ROUTE when the list is empty, exhausted or stopped.
// Any other exception passes out. The endpoint text lives for the length of its attempt.
int walkProxies(const std::function<int(std::string* proxy)>& attempt);

// Which side of a file's transfer the entry events name: readFile* or writeFile*.
enum class TransferSide { Read, Write };

// Runs `attempt` directly; after a NuboException worth a retry, when proxies are allowed, through the proxy
// list (walkProxies). Sends the side's file success, its file failure with the result code (a cancel), or its
// file failure with the direct attempt's exception, which is then thrown on unchanged; another exception is
// reported as readerWriterThrowable("readFile" or "writeFile", ...) and thrown on.
void transferWithProxyRetry(TransferSide side, const std::string& localPath,
                            const std::function<int(std::string* proxy)>& attempt);

} // namespace nubokit

#endif
