#ifndef APP_UI_BROWSER_QX_MAIN_BROWSER_H
#define APP_UI_BROWSER_QX_MAIN_BROWSER_H

#include "nubokit/model/session/session.h"
#include "ui/browser/qx_multi_windows.h"

#include <QMainWindow>

#include <memory>

class MainWebView;
class Ui_Browser;

// The window in which the signed-in user works: the tab strip over the stack of web-page tabs, and the menu
// bar ("菜单" with the inspector of the tab on show, "编辑", "帮助"). The home tab, on the drive home address,
// comes once the event loop runs after construction. The window copies the signed-in user's session once, at
// construction; every tab it opens uses that session id. It registers with QxMultiWindowsManager for its
// lifetime.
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
    void removeTab(IQxTabWindow* tab) override;
    void showTab(IQxTabWindow* tab) override;
    void titleChange(IQxTabWindow* tab) override;
    // The window title stays "Tamsel文档".
    void setTitle(const QString& title) override;
    // The first call places the window in the middle of `area`, 85 % of its size but at most 1200 × 930;
    // every call shows it.
    void show(QRect area) override;
    void show() override;
    void deleteLater() override;
    void clearTab() override;
    void hide() override;
    QVector<IQxTabWindow*> getAllTabs() override;
    // Null while there is no page.
    IQxTabWindow* getCurrentShowTab() override;

    // Tells the user that the account was signed out elsewhere and offers to sign in again.
    void showExpireTipDialog();

signals:
    void sendInitViewsLater();

public slots:
    // Makes the home tab and loads the drive home address, once.
    void receInitViewsLater();
    // The avatar was clicked: the user menu.
    void receHeadImageClick();
    // A page asked for a tab; `title` and `iconUrl` are not used.
    void receAddTab(const QString& url, const QString& title, const QString& iconUrl, const QxTabWindowType& type);
    void receShowInspector();
    void receTabTitleChanged(IQxTabWindow* window);
    // A page asked for a new sign-in.
    void receKwelLogin();

private:
    bool m_firstShow = true;
    bool m_viewsInitialised = false;
    std::unique_ptr<Ui_Browser> m_ui;
    nubokit::Session m_session;
    QMenu* m_editMenu = nullptr;
};

#endif
