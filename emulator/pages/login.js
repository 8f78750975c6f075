// What the account server's login pages share: calls into the client through its bridge, and the list of
// functions the client offers, asked for once the page has loaded.
(function () {
    'use strict';

    var offered = [];

    function call(method, members) {
        var request = {method: method};
        for (var key in members || {})
            request[key] = members[key];
        if (window.cefQuery)
            window.cefQuery({request: "jsAsynCall('" + JSON.stringify(request) + "')"});
    }

    window.ostrelLogin = {
        call: call,
        offers: function (name) { return offered.indexOf(name) >= 0; },
    };

    // The client answers getFunctionList by calling this with [{"function": name}, ...].
    window.ostrelFunctionList = function (list) {
        offered = (list || []).map(function (entry) { return entry['function']; });
        document.documentElement.setAttribute('data-functions', offered.join(' '));
    };

    document.addEventListener('DOMContentLoaded', function () {
        call('getFunctionList', {callback: 'ostrelFunctionList'});
        call('jsSkipWaiting');
    });
})();
