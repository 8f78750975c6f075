/*
 * Holds the JavaScript that is put into pages, as texts with numbered placeholders, and the
 * functions that fill the shared names in. At run time the pieces form a chain: the favicon
 * observer calls window.cefQuery from the bridge script, that posts to the handler which the page
 * shim defines, and the shim raises a DOM event that the relay passes to the web channel. Each
 * link finds the next only by name, so a name has to change on both sides at once.
 */
#include "ui/webview/js_bridge_scripts.h"

#include <QFile>

// These strings are built during static initialisation, so static initialisers in other source
// files must not rely on them.
const QString INNER_JS_HANDLER_REQUEST = QStringLiteral("_native_client_api_request");
const QString INNER_JS_HANDLER_METHOD_FAVICON_CHENGED = QStringLiteral("_native_client_api_method_favicon_changed");
const QString INNER_JS_FUNCTION_GET_FAVICON = QStringLiteral("_native_client_api_func_tryGetFavicon");
// Spells the function name out again instead of deriving it, so it must change together with the
// constant above; the observer script defines the function under that one.
const QString JS_FUNC_GET_FAVICON_STRING = QStringLiteral("_native_client_api_func_tryGetFavicon()");

namespace JS_FUNC_BODY {

// Copies just the request member, or failing that the internal one, into a fresh object, so
// whatever else a page put into its message stays behind. A message with neither, or with empty
// texts, posts nothing. The handler is looked up at each call, so the page shim need only have run
// before the first call, not before this script.
const QString SETUP_CEFCALLBACK_JS_BODY = QStringLiteral(R"JS(
window.MAC_CALLBACK_SUCCESS = null;
window.MAC_CALLBACK_FAILURE = null;
function MAC_ZORV_CallOC(message) {
    if (message.request) {
        window.webkit.messageHandlers.mac_zorv.postMessage({request: message.request});
    } else if (message['%1']) {
        var body = {};
        body['%1'] = message['%1'];
        window.webkit.messageHandlers.mac_zorv.postMessage(body);
    }
}
window.cefQuery = MAC_ZORV_CallOC;
)JS");

// Reports the address of the first icon link in the head, and reports again only when it differs
// from the last one sent. One observer watches the head for links that come or go; another watches
// the attributes of the current link and moves when a different link becomes the first. Without
// MutationObserver the page is probed ten times, 200 to 2000 ms after DOMContentLoaded. If the
// icon links all disappear, nothing is sent and the last address stays remembered.
const QString SETUP_FAVICON_OBSERVER = QStringLiteral(R"JS(
var _native_client_api_global_param_lastFaviconUrl = '';
var _native_client_api_global_param_elLinks = [];
var _native_client_api_global_param_elLink = null;
var _native_client_api_global_param_elLinkObserver = null;

function _native_client_api_golbal_func_checkIsFaviconLink(linkRel, nodeName) {
    var rel = (linkRel || '').toLowerCase();
    return (nodeName || '').toLowerCase() === 'link' && (rel === 'icon' || rel === 'shortcut icon');
}

function _native_client_api_golbal_func_notifyFaviconUrlChanged() {
    var request = {};
    request['%1'] = "jsAsynCall('" + JSON.stringify({
        method: '%2',
        url: _native_client_api_global_param_lastFaviconUrl
    }) + "')";
    window.cefQuery(request);
}

function %3() {
    if (!document.head)
        return;
    _native_client_api_global_param_elLinks = document.head.getElementsByTagName('link');
    for (var i = 0; i < _native_client_api_global_param_elLinks.length; ++i) {
        var link = _native_client_api_global_param_elLinks[i];
        if (!_native_client_api_golbal_func_checkIsFaviconLink(link.rel, 'link'))
            continue;
        if (link.href !== _native_client_api_global_param_lastFaviconUrl) {
            _native_client_api_global_param_lastFaviconUrl = link.href;
            _native_client_api_golbal_func_notifyFaviconUrlChanged();
        }
        if (link !== _native_client_api_global_param_elLink) {
            if (_native_client_api_global_param_elLinkObserver)
                _native_client_api_global_param_elLinkObserver.disconnect();
            _native_client_api_global_param_elLink = link;
            _native_client_api_global_param_elLinkObserver = new MutationObserver(function () {
                if (link.href !== _native_client_api_global_param_lastFaviconUrl) {
                    _native_client_api_global_param_lastFaviconUrl = link.href;
                    _native_client_api_golbal_func_notifyFaviconUrlChanged();
                }
            });
            _native_client_api_global_param_elLinkObserver.observe(link,
                {attributes: true, childList: false, subtree: false});
        }
        break;
    }
}

document.addEventListener('DOMContentLoaded', function () {
    if (typeof MutationObserver === 'undefined') {
        for (var i = 0; i < 10; ++i)
            setTimeout(%3, 200 * (i + 1));
        return;
    }
    if (document.head) {
        new MutationObserver(function (mutations) {
            var linkChanged = mutations.some(function (mutation) {
                var nodes = Array.prototype.slice.call(mutation.addedNodes)
                    .concat(Array.prototype.slice.call(mutation.removedNodes));
                return nodes.some(function (node) {
                    return _native_client_api_golbal_func_checkIsFaviconLink(node.rel, node.nodeName);
                });
            });
            if (linkChanged)
                %3();
        }).observe(document.head, {childList: true, attributes: false, subtree: false});
    }
    %3();
});
)JS");

} // namespace JS_FUNC_BODY

namespace JsBridgeScripts {

namespace {

// The page shim and the relay meet on this DOM event; objects do not cross between script worlds, texts do.
const QString BRIDGE_EVENT_NAME = QStringLiteral("_native_client_api_bridge_message");

// Event dispatch is synchronous, so the relay's listener has run by the time postMessage returns;
// with no listener the message is lost, as nothing queues it on this side.
// JSON.stringify(undefined) yields no text, and the relay drops such an event by its type test.
const QString PAGE_SHIM = QStringLiteral(R"JS(
(function () {
    var eventName = '%1';
    window.webkit = {
        messageHandlers: {
            mac_zorv: {
                postMessage: function (message) {
                    document.dispatchEvent(new CustomEvent(eventName, {detail: JSON.stringify(message)}));
                }
            }
        }
    };
})();
)JS");

// Qt's channel transport reaches only the main frame; in other frames the relay hears nothing it could pass on.
const QString RELAY = QStringLiteral(R"JS(
(function () {
    if (typeof qt === 'undefined' || !qt.webChannelTransport)
        return;
    var pending = [];
    var relay = null;
    document.addEventListener('%1', function (event) {
        if (typeof event.detail !== 'string')
            return;
        var message = [event.detail, location.origin, window === window.top];
        if (relay)
            relay.post(message[0], message[1], message[2]);
        else
            pending.push(message);
    });
    new QWebChannel(qt.webChannelTransport, function (channel) {
        relay = channel.objects['%2'];
        pending.forEach(function (message) { relay.post(message[0], message[1], message[2]); });
        pending = [];
    });
})();
)JS");

// Defines window.createPopup and calls it at once, so every run adds one more frame, and the
// button removes only its own. It appends to document.body, so it has to run after the body
// exists.
const QString INSPECTOR_POPUP = QStringLiteral(R"JS(
window.createPopup = function () {
    var frame = document.createElement('iframe');
    frame.style.cssText = 'z-index: 9999; position: absolute; top: 20px; left: 20px; border: 0;';
    frame.className = '_native_client_api_inspector_iframe_class';
    document.body.appendChild(frame);
    var body = frame.contentDocument.body;
    var area = frame.contentDocument.createElement('div');
    area.style.cssText = 'position: absolute; top: 0; left: 0; text-align: center; color: white;' +
        ' display: flex; flex-direction: column; background-color: red;';
    area.className = '_native_client_api_inspector_iframe_div_class';
    area.appendChild(frame.contentDocument.createTextNode('右键这片区域可以通过菜单弹出网页检查器'));
    var close = frame.contentDocument.createElement('button');
    close.textContent = '关闭该区域';
    close.onclick = function () { frame.parentNode.removeChild(frame); };
    area.appendChild(close);
    body.appendChild(area);
    return area;
};
window.createPopup();
)JS");

} // namespace

// The native side must register its object on the web channel under this name, with a post method
// that takes the JSON text, the origin and the main-frame flag, in that order.
const QString RELAY_OBJECT_NAME = QStringLiteral("ostrelBridgeRelay");

QString bridgeScript()
{
    // One value fills all the %1 marks, so the member that the script tests and the one it posts
    // cannot differ.
    return JS_FUNC_BODY::SETUP_CEFCALLBACK_JS_BODY.arg(INNER_JS_HANDLER_REQUEST);
}

QString faviconObserverScript()
{
    // A single arg() call replaces the three marks in one pass, so an inserted name is not itself
    // searched for marks. The observer wraps its JSON in single quotes, but
    // JsBridgeMessage::payload cuts at the outer braces, so a quote inside an icon address does no
    // harm.
    return JS_FUNC_BODY::SETUP_FAVICON_OBSERVER.arg(INNER_JS_HANDLER_REQUEST, INNER_JS_HANDLER_METHOD_FAVICON_CHENGED,
                                                    INNER_JS_FUNCTION_GET_FAVICON);
}

QString pageShimScript()
{
    return PAGE_SHIM.arg(BRIDGE_EVENT_NAME);
}

// The library text goes first because the relay creates a QWebChannel as soon as it runs. The
// relay starts listening before it opens the channel, and sends the waiting messages in order of
// arrival once the channel object is known.
QString relayScript()
{
    QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString source;
    if (channelScript.open(QIODevice::ReadOnly))
        source = QString::fromUtf8(channelScript.readAll());
    // arg() applies to the relay text alone, so a percent sign followed by a digit in the library
    // would stay untouched.
    return source + RELAY.arg(BRIDGE_EVENT_NAME, RELAY_OBJECT_NAME);
}

QString inspectorPopupScript()
{
    return INSPECTOR_POPUP;
}

} // namespace JsBridgeScripts
