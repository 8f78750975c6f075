#ifndef APP_UI_BROWSER_QX_TAB_WINDOW_H
#define APP_UI_BROWSER_QX_TAB_WINDOW_H

#include <QMetaType>
#include <QPixmap>
#include <QString>

// The side of a tab's icon in the strip, in pixels before QxStyle::dpiScaled.
constexpr int TAB_ICON_SIDE = 16;

// Which kind of tab a page is: the home tab, or one that a page (or the user centre) opened.
enum QxTabWindowType : int {
    QX_TAB_WINDOW_HOME = 0,
    QX_TAB_WINDOW_OTHER = 1,
};
// Queued signals carry it under the name "QxTabWindowType" (registered by the browser window).
Q_DECLARE_METATYPE(QxTabWindowType)

// One page of the browser window, as the page stack, the tab strip, the shortcuts and the tab menu see it.
// Every implementation is also a QWidget: the stack and the window convert between the two with dynamic_cast.
// GUI thread only.
class IQxTabWindow {
public:
    virtual ~IQxTabWindow() = default;
    virtual QString title() const = 0;
    // A resource path (":global/<name>") or a local file path of the tab's icon; may be empty.
    virtual QString iconUrl() const = 0;
    // The icon already decoded at its size in the strip when it comes from outside (a favicon): the strip shows
    // it rather than read iconUrl(). Null for a resource icon.
    virtual QPixmap iconPixmap() const { return QPixmap(); }
    virtual bool isLoading() const = 0;
    virtual QxTabWindowType tabType() const = 0;
    virtual QString url() const = 0;
    virtual void reload() = 0;
    virtual void load() = 0;
    virtual void notifyResizeEvent() = 0;
};

#endif
