#ifndef APP_UI_LOGIN_LOGIN_WINDOW_H
#define APP_UI_LOGIN_LOGIN_WINDOW_H

#include "core/login/login_task.h"

#include <QDateTime>
#include <QIcon>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class ITabWidgetChild;
class QMenuBar;
class QMessageBox;
class Ui_LoginWindow;

// The window shown while nobody is signed in: the service's login pages in tabs (WeChat's QR page, DingDing,
// QQ, then the phone-or-e-mail form), whose login requests the window runs one at a time through its LoginTask.
// Every failure shows in a message box, in Chinese. The tabs are built once the event loop runs, and every page
// starts loading then (DingDing and QQ first fetch their page's address). The Help menu sits above the
// 1030 × 680 form; the window cannot be resized.
//
// GUI thread only. The tabs' requests arrive queued; the login task reports on the GUI thread.
class LoginWindow : public QWidget, public ILoginTaskListener {
    Q_OBJECT
public:
    explicit LoginWindow(QWidget* parent);
    ~LoginWindow() override;

    void onLoginDone(const TaskData& taskData) override;

signals:
    void sendInitViewsLater();

public slots:
    // Builds the tabs, once.
    void receInitViewsLater();
    // Keeps the tab while a login runs; otherwise moves the selected icon to the new tab.
    void receCurrentTabChanged(int index);
    void receShowMessageBox(const QString& msg);
    // Login requests; each does nothing while a login runs.
    void receRequestLoginBySsid(const QString& ssid, bool isFromTwiceVerifyCallback, const QString& type);
    void receRequestLoginByRandCode(const QString& randCode, const QString& type);
    void receRequestLoginByAccount(const QString& account, const QString& pwd);
    // A tab's page is about to show a dialog: the tab comes forward, unless a sign-in keeps the tabs as they are.
    void recePageDialogAsked();

private:
    // The stored icon of a tab, or an empty icon when its two icons are not both stored.
    QIcon getIcon(int index, bool selected) const;
    void addIcon(int index, const QString& normal, const QString& selected);
    // Remembers the sending tab and the first login's start, and shows the tab waiting.
    void prepareForCurrentLogin();
    ITabWidgetChild* sendingTab() const;
    // Runs the message box modally with `text`; a removal of the window closes it and waits for it.
    void showMessage(const QString& text);

    QMap<int, QIcon> m_icons;
    int m_previousIndex = -1;
    bool m_viewsReady = false;
    QWidget* m_form;
    std::unique_ptr<Ui_LoginWindow> m_ui;
    std::vector<ITabWidgetChild*> m_tabs;
    std::unique_ptr<LoginTask> m_loginTask;
    std::unique_ptr<QMessageBox> m_messageBox;
    QPointer<QObject> m_sendingTab;
    QDateTime m_loginStartTime;
    QString m_loginType;
    QMenuBar* m_menuBar;
};

#endif
