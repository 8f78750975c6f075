// What a page may have opened in the system browser or loaded in a view: web addresses only, and mail only
// where the caller allows it.

#include "app/ui/webtest.h"
#include "ui/webview/external_url.h"

#include <gtest/gtest.h>

using namespace uitest;

// Runs one table of URLs through isLoadableUrl and both forms of openExternalUrl, while a
// UrlCatcher stands in for the desktop. Each row gives three answers: may a view load it, does it
// open, and does it open when the second argument is true. Only the mailto row changes with that
// argument.
TEST(ExternalUrl, OnlyWebAddressesLeaveForTheDesktop)
{
    struct Case {
        const char* url;
        bool loadable;
        bool opened;           // openExternalUrl(url)
        bool openedAsFeedback; // openExternalUrl(url, true)
    };
    const Case cases[] = {
        {"https://kwel.localhost/a?b#c", true, true, true},
        {"HTTP://Kwel.localhost/", true, true, true},
        {"mailto:feedback@kwel.localhost", false, false, true},
        {"file:///etc/passwd", false, false, false},
        {"javascript:alert(1)", false, false, false},
        {"data:text/html,<b>x</b>", false, false, false},
        {"ftp://kwel.localhost/x", false, false, false},
        {"kwel://open", false, false, false},
        {"https://", false, false, false},
        {"", false, false, false},
    };
    UrlCatcher catcher;
    // Refused schemes are registered too, so a URL let through by mistake is counted here instead
    // of reaching the real desktop. Declared after the catcher, the handlers go before it does.
    ScopedUrlHandlers handlers(catcher, {"https", "http", "mailto", "file", "javascript", "data", "ftp", "kwel"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const QUrl url(QString::fromUtf8(c.url));
        EXPECT_EQ(c.loadable, isLoadableUrl(url));
        // Emptied before each call, so the size below counts that call's URLs alone.
        catcher.urls.clear();
        EXPECT_EQ(c.opened, openExternalUrl(url));
        EXPECT_EQ(c.opened ? 1u : 0u, catcher.urls.size());
        catcher.urls.clear();
        EXPECT_EQ(c.openedAsFeedback, openExternalUrl(url, true));
        EXPECT_EQ(c.openedAsFeedback ? 1u : 0u, catcher.urls.size());
    }
}
