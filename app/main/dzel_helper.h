#ifndef APP_MAIN_DZEL_HELPER_H
#define APP_MAIN_DZEL_HELPER_H

#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>

#include <cstdint>

// The statistics library's entry points as the bridge calls them: texts are zero-terminated UTF-16, a data
// handle is the library's opaque pointer that its creator closes. Each pointer is null while unbound, and a
// null function is never called.
using DzelDataHandlePtr = void*;
using PFunc_Dc_Init = void (*)(const char16_t* appToken, const char16_t* appVersion, const char16_t* channel,
                               const char16_t* gid, const char16_t* did, const char16_t* accountId,
                               DzelDataHandlePtr customHeader, bool debug);
using PFunc_Dc_Uninit = void (*)();
using PFunc_Dc_UpdateAccountID = void (*)(const char16_t* accountId);
using PFunc_Dc_CreateDataHandle = DzelDataHandlePtr (*)();
using PFunc_Dc_CloseDataHandle = void (*)(DzelDataHandlePtr handle);
using PFunc_Dc_AddKeyValue = bool (*)(DzelDataHandlePtr handle, const char16_t* key, const char16_t* value);
using PFunc_Dc_SendInfoc = void (*)(const char16_t* type, const char16_t* name, DzelDataHandlePtr handle,
                                    std::int64_t count);
using PFunc_Dc_CheckABTestTagExist = bool (*)(const char16_t* tag);

extern PFunc_Dc_Init pFunc_Dc_Init;
extern PFunc_Dc_Uninit pFunc_Dc_Uninit;
extern PFunc_Dc_UpdateAccountID pFunc_Dc_UpdateAccountID;
extern PFunc_Dc_CreateDataHandle pFunc_Dc_CreateDataHandle;
extern PFunc_Dc_CloseDataHandle pFunc_Dc_CloseDataHandle;
extern PFunc_Dc_AddKeyValue pFunc_Dc_AddKeyValue;
extern PFunc_Dc_SendInfoc pFunc_Dc_SendInfoc;
extern PFunc_Dc_CheckABTestTagExist pFunc_Dc_CheckABTestTagExist;

// An event's parameters: key/value pairs in the order they are sent.
using DzelEventParams = QVector<QPair<QString, QString>>;

// The application's bridge to the usage-statistics library: each event of the application becomes one
// "general" event of the library, with count 1. No library is loaded in this build, so statistics are off and
// every post does nothing, quietly.
//
// Threads: the bridge lives on the application's thread. Posts may come from any thread; those from other
// threads are forwarded through queued signals, so the library is only ever called on the application's
// thread, in posting order. initDzelHelper and uninitDzelHelper run on the application's thread.
class DzelHelper : public QObject {
    Q_OBJECT
public:
    static const QString EVENT_APP_START;           // "_app_start"
    static const QString EVENT_APP_END;             // "_app_end"
    static const QString EVENT_LOGIN_SHOW;          // "login_show"
    static const QString EVENT_LOGIN_SUCCESS;       // "login_success"
    static const QString EVENT_LOGIN_FAIL;          // "login_fail"
    static const QString EVENT_TABBAR_CLICK;        // "tabbar_click"
    static const QString EVENT_PERSONALPANEL_CLICK; // "personalpanel_click"
    static const QString EVENT_TOAST_SHOW;          // "toast_show"

    // The one bridge; made on first use, which must come after the application object exists.
    static DzelHelper* instance();

    // Statistics start: the library would be loaded, bound and initialised here. None is loaded yet.
    void initDzelHelper();
    // Uninitialises and unloads the library; nothing to do while none is loaded.
    void uninitDzelHelper();

    // "_app_start": "is_first_time" (whether this is the first start), "start_type".
    void postAppStartEvent(const QString& startType);
    // "_app_end": "use_duration", the milliseconds spent in the event loop.
    void postAppEndEvent(long useDuration);
    // "login_show": "type", the login type of the tab shown.
    void postLoginShowEvent(const QString& type);
    // "login_success": "type", "new", "viplevel", "duration" (milliseconds since the first login request).
    void postLoginSuccessEvent(const QString& type, bool isNewUser, const QString& vipLevel, long duration);
    // "login_fail": "type", "error_code".
    void postLoginFailEvent(const QString& type, const QString& errorCode);
    // "tabbar_click": "type".
    void postTabBarClickEvent(const QString& type);
    // "personalpanel_click": "type".
    void postPersonalPanelClickEvent(const QString& type);
    // "toast_show": "msg".
    void postToastShow(const QString& message);

public slots:
    void postGeneralEvent(const QString& eventName, const DzelEventParams& params);
    // The account id that later events carry; empty after a sign-out.
    void postUpdateUserId(const QString& userId);

signals:
    void sendPostGeneralEvent(const QString& eventName, const DzelEventParams& params);
    void sendPostUpdateUserId(const QString& userId);

private:
    DzelHelper();
    bool onBridgeThread() const;
};

#endif
