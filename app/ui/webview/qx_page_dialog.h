#ifndef APP_UI_WEBVIEW_QX_PAGE_DIALOG_H
#define APP_UI_WEBVIEW_QX_PAGE_DIALOG_H

#include <QDialog>
#include <QString>
#include <QUrl>

class QCheckBox;
class QPushButton;
class QLineEdit;

// The dialog through which a page's alert, confirm, prompt and leave-page question reach the user: the page's
// text (plain text, never markup; its first 3000 characters), a line edit for the prompt (its default text cut
// alike), and 确定 / 取消 (离开 / 取消 for the leave-page question; an alert has 确定 alone). Its title is the
// asking origin, never a whole URL. On request it offers the check box "禁止此网页再显示对话框(&D)", which
// Alt+D ticks at once, so that "Alt+D, Return" stops a page that asks again and again. Return accepts, Escape
// rejects.
//
// GUI thread. With a parent (the page's tab) the dialog is a panel inside it, at the middle of its top, titled
// there and kept above the parent's other children: it holds its tab alone, goes out of sight with it, and takes
// the keyboard when it shows. Without one it is a window, modal to the application.
class QxPageDialog : public QDialog {
    Q_OBJECT
public:
    enum Kind { Alert, Confirm, Prompt, LeavePage };

    // `message` and `defaultText` as the page gave them; `defaultText` only for a prompt.
    QxPageDialog(Kind kind, const QString& title, const QString& message, const QString& defaultText, bool offerToStop,
                 QWidget* parent);

    // What the prompt's line edit holds; "" for the other kinds.
    QString text() const;
    // Whether the user ticked the check box; false when the dialog did not offer it.
    bool stopsFurtherDialogs() const;

    // The dialog's title for a page of `origin`: its scheme, host and port; the scheme alone for an origin
    // without a host (data:), and "网页" for none.
    static QString titleFor(const QUrl& origin);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Return and Enter accept, wherever the focus is but on 取消.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Inside the parent: the middle of its top.
    void place();
    // Keeps the dialog above what the parent shows over the page (a waiting animation, an error page), and
    // above what comes later.
    void watchSibling(QObject* sibling);

    QLineEdit* m_edit = nullptr;
    QCheckBox* m_stop = nullptr;
    QPushButton* m_ok = nullptr;
    QWidget* m_firstFocus = nullptr;
};

#endif
