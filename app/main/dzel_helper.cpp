/*
 * Loads an optional statistics library at run time and passes usage events to it. initDzelHelper()
 * finds, loads, binds and starts the library; the event methods turn their arguments into
 * key-value pairs for postGeneralEvent(), which hands them over through the bound function
 * pointers; uninitDzelHelper() stops and unloads the library. Where the library or a needed
 * function is absent, events are dropped silently. Events and user ids posted from other threads
 * travel through queued signals to the thread this object lives on, so the library receives them
 * on that thread.
 */
#include "main/dzel_helper.h"

#include "core/info/app_info.h"
#include "core/info/system_util.h"
#include "utils/deployment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>
#include <QThread>

Q_LOGGING_CATEGORY(lcDzel, "ostrel.main.dzel")

namespace {

DcFunctions s_dcFunctions;

} // namespace

// These are references to the members of s_dcFunctions, so binding or clearing that one struct
// shows through all of them at once.
DcInitFunc& pFunc_Dc_Init = s_dcFunctions.init;
DcUninitFunc& pFunc_Dc_Uninit = s_dcFunctions.uninit;
DcUpdateAccountIDFunc& pFunc_Dc_UpdateAccountID = s_dcFunctions.updateAccountID;
DcCreateDataHandleFunc& pFunc_Dc_CreateDataHandle = s_dcFunctions.createDataHandle;
DcCloseDataHandleFunc& pFunc_Dc_CloseDataHandle = s_dcFunctions.closeDataHandle;
DcAddKeyValueFunc& pFunc_Dc_AddKeyValue = s_dcFunctions.addKeyValue;
DcSendInfocFunc& pFunc_Dc_SendInfoc = s_dcFunctions.sendInfoc;
DcCheckABTestTagExistFunc& pFunc_Dc_CheckABTestTagExist = s_dcFunctions.checkABTestTagExist;

const QString DzelHelper::EVENT_APP_START = QStringLiteral("_app_start");
const QString DzelHelper::EVENT_APP_END = QStringLiteral("_app_end");
const QString DzelHelper::EVENT_LOGIN_SHOW = QStringLiteral("login_show");
const QString DzelHelper::EVENT_LOGIN_SUCCESS = QStringLiteral("login_success");
const QString DzelHelper::EVENT_LOGIN_FAIL = QStringLiteral("login_fail");
const QString DzelHelper::EVENT_TABBAR_CLICK = QStringLiteral("tabbar_click");
const QString DzelHelper::EVENT_PERSONALPANEL_CLICK = QStringLiteral("personalpanel_click");
const QString DzelHelper::EVENT_TOAST_SHOW = QStringLiteral("toast_show");

namespace {

// The pointer refers to the string's own buffer and lasts only while that string is alive and
// unchanged, so the string must outlive the library call that reads it.
const char16_t* utf16(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

const char* const LIBRARY_FILE_NAME = "libdzelsdk.so";

} // namespace

DzelHelper* DzelHelper::instance()
{
    static DzelHelper helper;
    return &helper;
}

DzelHelper::DzelHelper()
{
    qRegisterMetaType<DzelEventParams>("DzelEventParams");
    // The first call of instance() may come from a background thread. The move makes the
    // application's thread the one that onBridgeThread() accepts; without an application object,
    // the creating thread keeps that role.
    if (QCoreApplication* application = QCoreApplication::instance())
        moveToThread(application->thread());
    // Each signal leads back to the method that emits it: called on a foreign thread, the method
    // emits, then runs again on this object's thread and passes the check.
    connect(this, &DzelHelper::sendPostGeneralEvent, this, &DzelHelper::postGeneralEvent, Qt::QueuedConnection);
    connect(this, &DzelHelper::sendPostUpdateUserId, this, &DzelHelper::postUpdateUserId, Qt::QueuedConnection);
}

DzelHelper::~DzelHelper()
{
    // At exit, after main: a library still loaded stays mapped, since its thread may still run.
    if (m_dzelLib)
        qCWarning(lcDzel) << "the statistics library was not uninitialised";
}

// With the program in /opt/app, no setting gives the default file in that folder, the setting
// "lib/../x.so" gives /opt/app/x.so, and an absolute path keeps its place.
QString DzelHelper::libraryPath()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    const QString setting = QString::fromStdString(Deployment::statisticsLibrary());
    if (setting.isEmpty())
        return QDir(programFolder).filePath(LIBRARY_FILE_NAME);
    return QDir::cleanPath(QDir(programFolder).absoluteFilePath(setting));
}

void DzelHelper::initDzelHelper()
{
    // m_dzelLib is set only while a library stays loaded. A repeated call then does nothing, while
    // an attempt that gave up and left it null can be made again.
    if (m_dzelLib)
        return;
    const QString path = libraryPath();
    // Checked first: given a name that does not exist, the loader would try other names of its own.
    if (!QFileInfo(path).isFile()) {
        qCDebug(lcDzel) << "no statistics library at" << path;
        return;
    }
    m_dzelLib = std::make_unique<QLibrary>(path);
    if (!m_dzelLib->load()) {
        qCDebug(lcDzel) << "cannot load the statistics library:" << m_dzelLib->errorString();
        m_dzelLib.reset();
        return;
    }
    bindFunctions();
    // A library without dc_Init is never started; what it binds is used as it is.
    if (!pFunc_Dc_Init)
        return;
    // Without dc_Uninit its thread could not be stopped before the library goes.
    if (!pFunc_Dc_Uninit) {
        qCWarning(lcDzel) << "the statistics library exports dc_Init without dc_Uninit; statistics are off";
        unload();
        return;
    }
    // The handle is optional: if the library lacks either function, dc_Init gets null. If both
    // exist but no handle comes back, the start is given up.
    DcDataHandle* customHeader = nullptr;
    if (pFunc_Dc_CreateDataHandle && pFunc_Dc_AddKeyValue) {
        customHeader = pFunc_Dc_CreateDataHandle();
        if (!customHeader) {
            qCWarning(lcDzel) << "the statistics library made no data handle; statistics are off";
            unload();
            return;
        }
    }
    const QString token = QString::fromStdString(Deployment::statisticsToken());
    const QString version = QString::fromStdString(AppInfo::getAppVersion());
    const QString channel = QString::fromStdString(AppInfo::getAppChannel());
    const QString deviceId = QString::fromStdString(AppInfo::getAppDeviceId());
    const QString accountId;
    pFunc_Dc_Init(utf16(token), utf16(version), utf16(channel), utf16(deviceId), utf16(deviceId), utf16(accountId),
                  customHeader, false);
    if (customHeader && pFunc_Dc_CloseDataHandle)
        pFunc_Dc_CloseDataHandle(customHeader);
    // Set last, so that dc_Uninit is called only for a library whose dc_Init has run.
    m_initialised = true;
}

void DzelHelper::uninitDzelHelper()
{
    if (!m_dzelLib)
        return;
    // The pointer needs no test of its own: initDzelHelper() sets m_initialised only after finding
    // dc_Uninit. The call must come before unload(), as the library's thread may still be running
    // its code.
    if (m_initialised)
        pFunc_Dc_Uninit();
    unload();
}

void DzelHelper::bindFunctions()
{
    // resolve() gives null for a name that the library does not export, and the tests before the
    // calls rely on that.
    s_dcFunctions.bind([this](const char* name) { return m_dzelLib->resolve(name); });
}

void DzelHelper::unload()
{
    m_initialised = false;
    // Every pointer goes, the A/B-test one too: none may outlive the library's code.
    s_dcFunctions = DcFunctions();
    // Needed before the reset, because destroying a QLibrary does not unload its library.
    m_dzelLib->unload();
    m_dzelLib.reset();
}

void DzelHelper::postAppStartEvent(const QString& startType)
{
    postGeneralEvent(EVENT_APP_START,
                     {{"is_first_time", boolText(SystemUtil::isFirstStartApp())}, {"start_type", startType}});
}

void DzelHelper::postAppEndEvent(long useDuration)
{
    // main() passes the milliseconds between the start and the end of the event loop.
    postGeneralEvent(EVENT_APP_END, {{"use_duration", QString::number(useDuration)}});
}

void DzelHelper::postLoginShowEvent(const QString& type)
{
    postGeneralEvent(EVENT_LOGIN_SHOW, {{"type", type}});
}

void DzelHelper::postLoginSuccessEvent(const QString& type, bool isNewUser, const QString& vipLevel, long duration)
{
    postGeneralEvent(EVENT_LOGIN_SUCCESS,
                     {{"type", type},
                      {"new", boolText(isNewUser)},
                      {"viplevel", vipLevel},
                      {"duration", QString::number(duration)}});
}

void DzelHelper::postLoginFailEvent(const QString& type, const QString& errorCode)
{
    postGeneralEvent(EVENT_LOGIN_FAIL, {{"type", type}, {"error_code", errorCode}});
}

void DzelHelper::postTabBarClickEvent(const QString& type)
{
    postGeneralEvent(EVENT_TABBAR_CLICK, {{"type", type}});
}

void DzelHelper::postPersonalPanelClickEvent(const QString& type)
{
    postGeneralEvent(EVENT_PERSONALPANEL_CLICK, {{"type", type}});
}

void DzelHelper::postToastShow(const QString& message)
{
    postGeneralEvent(EVENT_TOAST_SHOW, {{"msg", message}});
}

void DzelHelper::postGeneralEvent(const QString& eventName, const DzelEventParams& params)
{
    if (!onBridgeThread()) {
        // The queued call carries its own copies of the name and parameters, so the caller's may
        // be gone by the time it runs.
        emit sendPostGeneralEvent(eventName, params);
        return;
    }
    // All four are tested before a handle is made, so none is created that could not be filled,
    // sent and closed.
    if (!pFunc_Dc_SendInfoc || !pFunc_Dc_CreateDataHandle || !pFunc_Dc_CloseDataHandle || !pFunc_Dc_AddKeyValue)
        return;
    // The handle serves this one event and is closed below once it has been sent.
    DcDataHandle* handle = pFunc_Dc_CreateDataHandle();
    if (!handle)
        return;
    for (const auto& pair : params)
        pFunc_Dc_AddKeyValue(handle, utf16(pair.first), utf16(pair.second));
    pFunc_Dc_SendInfoc(u"general", utf16(eventName), handle, 1);
    pFunc_Dc_CloseDataHandle(handle);
}

void DzelHelper::postUpdateUserId(const QString& userId)
{
    // An id update and events posted from the same foreign thread keep their order, since both
    // wait in the same event queue.
    if (!onBridgeThread()) {
        emit sendPostUpdateUserId(userId);
        return;
    }
    if (pFunc_Dc_UpdateAccountID)
        pFunc_Dc_UpdateAccountID(utf16(userId));
}

// thread() is the object's own thread as settled in the constructor, not the thread of the caller.
bool DzelHelper::onBridgeThread() const
{
    return QThread::currentThread() == thread();
}
