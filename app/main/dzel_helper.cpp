#include "main/dzel_helper.h"

#include "core/info/system_util.h"

#include <QCoreApplication>
#include <QThread>

PFunc_Dc_Init pFunc_Dc_Init = nullptr;
PFunc_Dc_Uninit pFunc_Dc_Uninit = nullptr;
PFunc_Dc_UpdateAccountID pFunc_Dc_UpdateAccountID = nullptr;
PFunc_Dc_CreateDataHandle pFunc_Dc_CreateDataHandle = nullptr;
PFunc_Dc_CloseDataHandle pFunc_Dc_CloseDataHandle = nullptr;
PFunc_Dc_AddKeyValue pFunc_Dc_AddKeyValue = nullptr;
PFunc_Dc_SendInfoc pFunc_Dc_SendInfoc = nullptr;
PFunc_Dc_CheckABTestTagExist pFunc_Dc_CheckABTestTagExist = nullptr;

const QString DzelHelper::EVENT_APP_START = QStringLiteral("_app_start");
const QString DzelHelper::EVENT_APP_END = QStringLiteral("_app_end");
const QString DzelHelper::EVENT_LOGIN_SHOW = QStringLiteral("login_show");
const QString DzelHelper::EVENT_LOGIN_SUCCESS = QStringLiteral("login_success");
const QString DzelHelper::EVENT_LOGIN_FAIL = QStringLiteral("login_fail");
const QString DzelHelper::EVENT_TABBAR_CLICK = QStringLiteral("tabbar_click");
const QString DzelHelper::EVENT_PERSONALPANEL_CLICK = QStringLiteral("personalpanel_click");
const QString DzelHelper::EVENT_TOAST_SHOW = QStringLiteral("toast_show");

namespace {

const char16_t* utf16(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

DzelHelper* DzelHelper::instance()
{
    static DzelHelper helper;
    return &helper;
}

DzelHelper::DzelHelper()
{
    qRegisterMetaType<DzelEventParams>("DzelEventParams");
    if (QCoreApplication* application = QCoreApplication::instance())
        moveToThread(application->thread());
    connect(this, &DzelHelper::sendPostGeneralEvent, this, &DzelHelper::postGeneralEvent, Qt::QueuedConnection);
    connect(this, &DzelHelper::sendPostUpdateUserId, this, &DzelHelper::postUpdateUserId, Qt::QueuedConnection);
}

void DzelHelper::initDzelHelper()
{
    // No library is loaded yet: the bridge stays unloaded, with every function unbound.
}

void DzelHelper::uninitDzelHelper()
{}

void DzelHelper::postAppStartEvent(const QString& startType)
{
    postGeneralEvent(EVENT_APP_START,
                     {{"is_first_time", boolText(SystemUtil::isFirstStartApp())}, {"start_type", startType}});
}

void DzelHelper::postAppEndEvent(long useDuration)
{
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
        emit sendPostGeneralEvent(eventName, params);
        return;
    }
    if (!pFunc_Dc_SendInfoc || !pFunc_Dc_CreateDataHandle || !pFunc_Dc_CloseDataHandle || !pFunc_Dc_AddKeyValue)
        return;
    DzelDataHandlePtr handle = pFunc_Dc_CreateDataHandle();
    for (const auto& pair : params)
        pFunc_Dc_AddKeyValue(handle, utf16(pair.first), utf16(pair.second));
    pFunc_Dc_SendInfoc(u"general", utf16(eventName), handle, 1);
    pFunc_Dc_CloseDataHandle(handle);
}

void DzelHelper::postUpdateUserId(const QString& userId)
{
    if (!onBridgeThread()) {
        emit sendPostUpdateUserId(userId);
        return;
    }
    if (pFunc_Dc_UpdateAccountID)
        pFunc_Dc_UpdateAccountID(utf16(userId));
}

bool DzelHelper::onBridgeThread() const
{
    return QThread::currentThread() == thread();
}
