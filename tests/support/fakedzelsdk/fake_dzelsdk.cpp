// A stand-in for the statistics library: it exports the dc_* entry points and appends one line per call to the
// file that FAKE_DZELSDK_LOG names (nothing when unset), so that a test reads what a host called, in order:
//   init <token>|<version>|<channel>|<gid>|<did>|<account>|<handle>|<debug>
//   uninit, account <id>, create <handle>, close <handle>, add <handle> <key>=<value>,
//   send <type> <name> <handle> <count>, abtest <tag>
// A handle is "#" and its address in hex, or "null"; a call made off the application's thread ends with
// " (off the application thread)". Built in variants: FAKE_DZELSDK_WITHOUT_UNINIT leaves dc_Uninit out,
// FAKE_DZELSDK_WITHOUT_SEND leaves dc_SendInfoc out, FAKE_DZELSDK_NULL_HANDLE makes no handles.

#include <dzelsdk.h>

#include <QCoreApplication>
#include <QString>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <string>

struct DcDataHandle {
    int unused = 0;
};

namespace {

std::string text(const char16_t* value)
{
    return value ? QString::fromUtf16(value).toStdString() : std::string("(null)");
}

std::string handleText(const DcDataHandle* handle)
{
    if (!handle)
        return "null";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "#%p", static_cast<const void*>(handle));
    return buffer;
}

void record(std::string line)
{
    const char* path = std::getenv("FAKE_DZELSDK_LOG");
    if (!path || !*path)
        return;
    const QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        line += " (off the application thread)";
    line += "\n";
    if (std::FILE* file = std::fopen(path, "a")) {
        std::fwrite(line.data(), 1, line.size(), file);
        std::fclose(file);
    }
}

} // namespace

extern "C" {

void dc_Init(const char16_t* appToken, const char16_t* appVersion, const char16_t* channel, const char16_t* gid,
             const char16_t* did, const char16_t* accountId, DcDataHandle* customHeader, bool debug)
{
    record("init " + text(appToken) + "|" + text(appVersion) + "|" + text(channel) + "|" + text(gid) + "|" + text(did) +
           "|" + text(accountId) + "|" + handleText(customHeader) + "|" + (debug ? "true" : "false"));
}

#ifndef FAKE_DZELSDK_WITHOUT_UNINIT
void dc_Uninit(void)
{
    record("uninit");
}
#endif

void dc_UpdateAccountID(const char16_t* accountId)
{
    record("account " + text(accountId));
}

DcDataHandle* dc_CreateDataHandle(void)
{
#ifdef FAKE_DZELSDK_NULL_HANDLE
    DcDataHandle* handle = nullptr;
#else
    DcDataHandle* handle = new DcDataHandle;
#endif
    record("create " + handleText(handle));
    return handle;
}

void dc_CloseDataHandle(DcDataHandle* handle)
{
    record("close " + handleText(handle));
    delete handle;
}

bool dc_AddKeyValue(DcDataHandle* handle, const char16_t* key, const char16_t* value)
{
    record("add " + handleText(handle) + " " + text(key) + "=" + text(value));
    return handle != nullptr;
}

#ifndef FAKE_DZELSDK_WITHOUT_SEND
void dc_SendInfoc(const char16_t* type, const char16_t* name, DcDataHandle* handle, int64_t count)
{
    record("send " + text(type) + " " + text(name) + " " + handleText(handle) + " " + std::to_string(count));
}
#endif

bool dc_CheckABTestTagExist(const char16_t* tag)
{
    record("abtest " + text(tag));
    return false;
}

} // extern "C"
