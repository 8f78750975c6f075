#ifndef APP_UI_BROWSER_QX_EXPIRE_TIP_DIALOG_H
#define APP_UI_BROWSER_QX_EXPIRE_TIP_DIALOG_H

#include <QDialog>

class QHBoxLayout;
class QLabel;
class QPushButton;

// The notice that the account has been signed out: a picture, "账号已退出， 请重新登录" and the one button
// "重新登录", which signs the user out here too (without asking the server) so that the login window comes
// back. Escape and the window system's close request leave it open: only the button ends it.
//
// GUI thread only. The browser window owns it as a child window and shows it with open(): modal to that window,
// with nothing waiting in a nested event loop while it shows.
class QxExpireTipDialog : public QDialog {
    Q_OBJECT
public:
    explicit QxExpireTipDialog(QWidget* parent);

public slots:
    // Accepts the dialog, then signs out without a server request, which drops the stored session.
    void receReLoginBtnClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QHBoxLayout* m_mainLayout;
    QWidget* m_contentPanel;
    QLabel* m_iconLabel;
    QLabel* m_textLabel;
    QPushButton* m_reLoginButton;
};

#endif
