#ifndef APP_MAIN_DZEL_HELPER_H
#define APP_MAIN_DZEL_HELPER_H

#include <dzelsdk_functions.h>

#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>

#include <memory>

class QLibrary;

// The statistics library's entry points, bound by name; each is null while unbound, and a null function is never
// called. Their types are the library's own (dzelsdk.h): texts are zero-terminated UTF-16, a data handle is the
// library's opaque pointer that its creator closes. Read and written on the application's thread only. Each
// name stands for its member of the one table that the bridge binds.
extern DcInitFunc& pFunc_Dc_Init;
extern DcUninitFunc& pFunc_Dc_Uninit;
extern DcUpdateAccountIDFunc& pFunc_Dc_UpdateAccountID;
extern DcCreateDataHandleFunc& pFunc_Dc_CreateDataHandle;
extern DcCloseDataHandleFunc& pFunc_Dc_CloseDataHandle;
extern DcAddKeyValueFunc& pFunc_Dc_AddKeyValue;
extern DcSendInfocFunc& pFunc_Dc_SendInfoc;
extern DcCheckABTestTagExistFunc& pFunc_Dc_CheckABTestTagExist;

// An event's parameters: key/value pairs in the order they are sent.
using DzelEventParams = QVector<QPair<QString, QString>>;

// The application's bridge to the usage-statistics library: each event of the application becomes one
// "general" event of the library, with count 1. The library is optional: loaded at run time by absolute path
// (never linked, never looked up on the library search path); without one, or with one that is not supported,
// statistics are off and every post does nothing, quietly.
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

    // The library's file: "statistics.library" of the deployment, a relative one taken from the program's
    // folder; without that setting, libdzelsdk.so beside the program.
    static QString libraryPath();

    // Loads the library, binds its eight functions and starts its session with the deployment's token, the
    // application's version and channel and the device id. A missing or unloadable file leaves statistics off
    // (one debug line). A library that exports dc_Init without dc_Uninit, or whose first data handle is null,
    // is unloaded again, statistics off. Once per load; a second call while loaded does nothing.
    void initDzelHelper();
    // Ends the library's session (dc_Uninit waits for its thread), unbinds every function and
    // unloads it. Posts afterwards do nothing. Nothing to do while none is loaded.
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
    ~DzelHelper() override;
    bool onBridgeThread() const;
    void bindFunctions();
    // Unbinds every function and unloads the library.
    void unload();

    std::unique_ptr<QLibrary> m_dzelLib;
    bool m_initialised = false;
};

#endif
