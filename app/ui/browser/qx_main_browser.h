#ifndef APP_UI_BROWSER_QX_MAIN_BROWSER_H
#define APP_UI_BROWSER_QX_MAIN_BROWSER_H

#include "nubokit/model/session/session.h"
#include "ui/browser/qx_multi_windows.h"

#include <QMainWindow>

#include <memory>

class MainWebView;
class QxExpireTipDialog;
class QxHeadTip;
class Ui_Browser;

// The window in which the signed-in user works: the tab strip over the stack of web-page tabs, and the menu
// bar ("菜单" with the inspector of the tab on show, "编辑", "帮助"). The home tab, on the drive home address,
// comes once the event loop runs after construction. The window copies the signed-in user's session once, at
// construction; every tab it opens uses that session id. It registers with QxMultiWindowsManager for its
// lifetime.
//
// Tabs that pages ask for: an address already open (one trailing "/" aside, letter case counting) brings its
// tab forward; a new one gets a tab while the strip has room, else the toast "已打开较多文档，请关闭部分文档后重试".
// Closing the tab on show shows its left neighbour; the home tab never closes. F5, Ctrl+R, Ctrl+W, Ctrl+Tab
// and Ctrl+Shift+Tab act on the tabs also while a page has the keyboard.
//
// GUI thread only. The main controller owns the window; pages from tabs reach it through queued connections,
// so a page is never destroyed inside its own signal.
class QxMainBrowser : public QMainWindow, public IQxMultiWindows {
    Q_OBJECT
public:
    explicit QxMainBrowser(QWidget* parent);
    ~QxMainBrowser() override;

    void addTab(IQxTabWindow* tab) override;
    void addHomeTab(IQxTabWindow* tab) override;
    // The tab and its button go out of sight at once; the tab is deleted from the event loop once no loop of
    // ours runs (ModalDialogs): one over the tab (a dialog of a page of it, its file chooser) closes first, and
    // another (another tab's dialog, inside which the engine waits) is waited for.
    void removeTab(IQxTabWindow* tab) override;
    void showTab(IQxTabWindow* tab) override;
    void titleChange(IQxTabWindow* tab) override;
    // The window title stays "Tamsel文档".
    void setTitle(const QString& title) override;
    // The first call places the window in the middle of `area`, 85 % of its size but at most 1200 × 930;
    // every call shows it.
    void show(QRect area) override;
    // The first show of a window that does not fit its screen's available area goes through show(QRect) with
    // that area.
    void show() override;
    void deleteLater() override;
    void clearTab() override;
    void hide() override;
    QVector<IQxTabWindow*> getAllTabs() override;
    // Null while there is no page.
    IQxTabWindow* getCurrentShowTab() override;

    // Tells the user that the account was signed out elsewhere and offers to sign in again. The dialog is
    // modal to this window (clicks behind it reach nothing) but the call does not block: it returns at once,
    // and does nothing while the dialog shows.
    void showExpireTipDialog();

signals:
    void sendInitViewsLater();
    void sendRemoveCurrentOtherTab();

public slots:
    // Makes the home tab and loads the drive home address, once.
    void receInitViewsLater();
    // The avatar was clicked: the user menu.
    void receHeadImageClick();
    // A page asked for a tab; `title` and `iconUrl` are not used.
    void receAddTab(const QString& url, const QString& title, const QString& iconUrl, const QxTabWindowType& type);
    void receShowInspector();
    void receTabTitleChanged(IQxTabWindow* window);
    // The user menu's "个人中心": the account server's user centre in a tab, or its tab brought forward.
    void receOpenUserCenter();
    // A page asked for a new sign-in.
    void receKwelLogin();
    // A page closed its own tab.
    void receRemoveTab(MainWebView* webView);
    // Closes the tab on show unless it is the home tab.
    void receRemoveCurrentOtherTab();

protected:
    // Ctrl+W closes the tab on show, later, through the event loop.
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void addShortcuts();

    bool m_firstShow = true;
    bool m_viewsInitialised = false;
    std::unique_ptr<Ui_Browser> m_ui;
    nubokit::Session m_session;
    QMenu* m_editMenu = nullptr;
    // Child windows of this one.
    QxExpireTipDialog* m_expireTipDialog = nullptr;
    QxHeadTip* m_headTip = nullptr;
};

#endif
