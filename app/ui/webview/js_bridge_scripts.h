#ifndef APP_UI_WEBVIEW_JS_BRIDGE_SCRIPTS_H
#define APP_UI_WEBVIEW_JS_BRIDGE_SCRIPTS_H

#include <QString>

// The scripts every page receives, and the names they share with the native side.
//
// A page calls window.cefQuery({request: "jsAsynCall('<payload>')"}). The bridge script hands the object to
// window.webkit.messageHandlers.mac_zorv.postMessage, which the page shim turns into a DOM event carrying the
// object's JSON text. In every frame a relay in the application's isolated world hears the event and hands the
// text, with the frame's own origin and whether it is the main frame, to the view's web channel. The page's
// scripts never see the channel, so they cannot claim another origin or frame.

extern const QString INNER_JS_HANDLER_REQUEST;                // "_native_client_api_request"
extern const QString INNER_JS_HANDLER_METHOD_FAVICON_CHENGED; // "_native_client_api_method_favicon_changed"
extern const QString INNER_JS_FUNCTION_GET_FAVICON;           // "_native_client_api_func_tryGetFavicon"
extern const QString JS_FUNC_GET_FAVICON_STRING;              // INNER_JS_FUNCTION_GET_FAVICON + "()"

namespace JS_FUNC_BODY {
// The bridge script; %1 = INNER_JS_HANDLER_REQUEST. Every frame, at document creation, in the page's world.
extern const QString SETUP_CEFCALLBACK_JS_BODY;
// The favicon observer; %1 = INNER_JS_HANDLER_REQUEST, %2 = INNER_JS_HANDLER_METHOD_FAVICON_CHENGED,
// %3 = INNER_JS_FUNCTION_GET_FAVICON. The main frame only, at document creation, in the page's world.
extern const QString SETUP_FAVICON_OBSERVER;
} // namespace JS_FUNC_BODY

namespace RUNJS_CALLBACK_ID {
// The id under which the view's own scripts (callbacks into the page, the favicon probe) report their results.
const int BASE_ID = 0;
} // namespace RUNJS_CALLBACK_ID

namespace JsBridgeScripts {
// The scripts with their names filled in.
QString bridgeScript();
QString faviconObserverScript();
// Defines window.webkit.messageHandlers.mac_zorv in the page's world of every frame.
QString pageShimScript();
// qwebchannel.js and the listener that relays messages to the channel object RELAY_OBJECT_NAME; for the
// application's isolated world of every frame. Messages wait until the channel is up.
QString relayScript();
// The inspector pop-up: an iframe whose red area offers the inspector through the context menu.
QString inspectorPopupScript();

extern const QString RELAY_OBJECT_NAME;
} // namespace JsBridgeScripts

#endif
