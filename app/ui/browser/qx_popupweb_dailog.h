#ifndef APP_UI_BROWSER_QX_POPUPWEB_DAILOG_H
#define APP_UI_BROWSER_QX_POPUPWEB_DAILOG_H

#include <QDialog>
#include <QJsonObject>
#include <QString>

class QxWebView;

// A modal dialog with one page of the service in its own web view: the payment page of a web-page tab. The page
// closes it ("closeWindow", "updateVipInfo"; both accept) and asks for addresses to be opened in the system
// browser with the user signed in ("kwelOpenVipAutoLoginUrl"). Escape closes it too (rejected).
//
// GUI thread only. The web view is the dialog's child.
class QxPopupWebDialog : public QDialog {
    Q_OBJECT
public:
    explicit QxPopupWebDialog(QWidget* parent);
    ~QxPopupWebDialog() override;

    // Loads `url` and opens the dialog window-modal without waiting (QDialog::open): the caller learns of the
    // close through finished(int). A nested loop would let a sign-out delete the window under it.
    void show(const QString& url);
    using QDialog::show;

    // "kwelOpenVipAutoLoginUrl": opens request.params.url in the system browser. An https address on one of
    // the service's hosts first goes through the account service's auto-login redirect, on a pool thread (its
    // answer opens when it has one, else the address itself); any other http or https address opens as it is,
    // without a request; other schemes and an empty address open nothing.
    static void _handleKwelOpenVipAutoLoginUrl(const QJsonObject& request);

signals:
    void sendCloseWindow();

public slots:
    void receCloseWindow();

    // Every close goes through here. While the dialog's page shows a page dialog, that closes first and this
    // dialog once it has returned to the engine: the dialog deletes itself when closed.
    void done(int result) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QxWebView* m_webView = nullptr;
};

#endif
