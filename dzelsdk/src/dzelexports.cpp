// The library's whole boundary: eight C functions that a host binds by name. Nothing may escape them, neither
// an exception nor a host thread's wait beyond what the header promises.

#include "dzelsdk.h"

#include "dzeldatahandle.h"
#include "dzelevent.h"
#include "dzelhelper.h"
#include "dzellog.h"
#include "dzelsession.h"

#include <QCoreApplication>

#include <new>
#include <type_traits>

struct DcDataHandle {
    dzelsdk::DzelDataHandle data;
};

namespace {

using dzelsdk::DzelDataHandle;
using dzelsdk::DzelEvent;
using dzelsdk::DzelSession;
using dzelsdk::DzelSessionUse;

static_assert(std::is_same<decltype(&dc_Init), DcInitFunc>::value, "dc_Init and its pointer type differ");
static_assert(std::is_same<decltype(&dc_Uninit), DcUninitFunc>::value, "dc_Uninit and its pointer type differ");
static_assert(std::is_same<decltype(&dc_UpdateAccountID), DcUpdateAccountIDFunc>::value,
              "dc_UpdateAccountID and its pointer type differ");
static_assert(std::is_same<decltype(&dc_CreateDataHandle), DcCreateDataHandleFunc>::value,
              "dc_CreateDataHandle and its pointer type differ");
static_assert(std::is_same<decltype(&dc_CloseDataHandle), DcCloseDataHandleFunc>::value,
              "dc_CloseDataHandle and its pointer type differ");
static_assert(std::is_same<decltype(&dc_AddKeyValue), DcAddKeyValueFunc>::value,
              "dc_AddKeyValue and its pointer type differ");
static_assert(std::is_same<decltype(&dc_SendInfoc), DcSendInfocFunc>::value,
              "dc_SendInfoc and its pointer type differ");
static_assert(std::is_same<decltype(&dc_CheckABTestTagExist), DcCheckABTestTagExistFunc>::value,
              "dc_CheckABTestTagExist and its pointer type differ");

QString textOf(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QString();
}

// Runs `body`, turning anything it throws into `fallback` and a warning: a C caller cannot take an exception.
template <typename Result, typename Body> Result guarded(Result fallback, Body body)
{
    try {
        return body();
    } catch (...) {
        qCWarning(dzelsdk::lcDzelsdk, "a statistics call failed");
        return fallback;
    }
}

template <typename Body> void guarded(Body body)
{
    guarded(0, [&body] {
        body();
        return 0;
    });
}

} // namespace

void dc_Init(const char16_t* appToken, const char16_t* appVersion, const char16_t* channel, const char16_t* gid,
             const char16_t* did, const char16_t* accountId, DcDataHandle* customHeader, bool debug)
{
    guarded([&] {
        // The library's thread, its timers and its network requests run on Qt's event machinery, which a host
        // without an application object does not have: nothing would be sent and the quit would never end.
        if (!QCoreApplication::instance()) {
            qCWarning(dzelsdk::lcDzelsdk, "the host has no QCoreApplication: statistics stay off");
            DzelSession::destroyInstance();
            return;
        }
        const DzelSessionUse use;
        if (DzelSession* session = use.get()) {
            session->init(textOf(appToken), textOf(appVersion), textOf(channel), textOf(gid), textOf(did),
                          textOf(accountId), customHeader ? &customHeader->data : nullptr, debug);
        }
    });
}

void dc_Uninit(void)
{
    guarded([] {
        // Not through DzelSessionUse: this is the call that frees the session, once the others are done with it.
        if (DzelSession* session = DzelSession::getInstance()) {
            session->unInit();
            DzelSession::destroyInstance();
        }
    });
}

void dc_UpdateAccountID(const char16_t* accountId)
{
    guarded([&] {
        const DzelSessionUse use;
        if (DzelSession* session = use.get()) {
            session->updateAccountID(textOf(accountId));
        }
    });
}

DcDataHandle* dc_CreateDataHandle(void)
{
    return guarded<DcDataHandle*>(nullptr, [] { return new (std::nothrow) DcDataHandle; });
}

void dc_CloseDataHandle(DcDataHandle* handle)
{
    delete handle;
}

bool dc_AddKeyValue(DcDataHandle* handle, const char16_t* key, const char16_t* value)
{
    if (!handle) {
        return false;
    }
    return guarded(false, [&] { return handle->data.addKeyValue(textOf(key), textOf(value)); });
}

void dc_SendInfoc(const char16_t* type, const char16_t* name, DcDataHandle* handle, int64_t count)
{
    guarded([&] {
        const DzelSessionUse use;
        DzelSession* session = use.get();
        if (!session) {
            return;
        }
        // The event, its tick and its id are made now, on the caller's thread.
        switch (dzelsdk::DzelHelper::strEventType2Enum(textOf(type))) {
        case dzelsdk::DCEVENTTYPE_COUNT: {
            DzelEvent event(dzelsdk::DCEVENTTYPE_COUNT, textOf(name), session->getAccountID(), DzelDataHandle());
            event.setEventCount(count);
            session->sendEventInfoC(event);
            break;
        }
        case dzelsdk::DCEVENTTYPE_GENERAL:
            session->sendEventInfoC(DzelEvent(dzelsdk::DCEVENTTYPE_GENERAL, textOf(name), session->getAccountID(),
                                              handle ? handle->data : DzelDataHandle()));
            break;
        case dzelsdk::DCEVENTTYPE_NONE:
            break;
        }
    });
}

bool dc_CheckABTestTagExist(const char16_t* tag)
{
    return guarded(false, [&] {
        const DzelSessionUse use;
        return use.get() && use.get()->checkABTestTagExist(textOf(tag));
    });
}
