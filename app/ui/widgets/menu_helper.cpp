#include "ui/widgets/menu_helper.h"

#include "ui/webview/external_url.h"
#include "ui/widgets/modal_dialogs.h"
#include "utils/deployment.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>

namespace {

Q_LOGGING_CATEGORY(lcMenu, "ostrel.ui.menu")

// Closes a menu once the widget it was opened for is hidden: its tab closed, or its window went away.
class CloseWhenHidden : public QObject {
public:
    explicit CloseWhenHidden(QMenu* menu) : m_menu(menu) {}

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            m_menu->close();
        return false;
    }

private:
    QMenu* const m_menu;
};

} // namespace

bool MenuHelper::showPopup(QWidget* widget, const QPoint& pos, QMenu* menu)
{
    if (!widget || !menu)
        return widget != nullptr;
    const QPoint global = widget->mapToGlobal(pos);
    QWidget* ancestor = widget->parentWidget();
    while (ancestor && !ancestor->windowHandle())
        ancestor = ancestor->parentWidget();
    if (!ancestor)
        return true;
    qCDebug(lcMenu) << "show popup at:" << ancestor->mapFromGlobal(global);
    const QPointer<QWidget> owner(widget);
    // A removal of what holds `widget` closes the menu and waits for it; a menu left open when `widget` is
    // hidden or goes by other ways would act for what is no longer there.
    CloseWhenHidden closeWhenHidden(menu);
    widget->installEventFilter(&closeWhenHidden);
    const QMetaObject::Connection closeWithOwner = QObject::connect(widget, &QObject::destroyed, menu, &QMenu::close);
    // Blocks until the menu closes, as a native context menu does.
    ModalDialogs::exec(menu, global, widget);
    QObject::disconnect(closeWithOwner);
    if (!owner)
        return false;
    widget->removeEventFilter(&closeWhenHidden);
    return true;
}

void MenuHelper::dismissPopup(QMenu* menu)
{
    if (menu)
        menu->close();
}

void MenuHelper::setupHelpMenu(QMenuBar* bar)
{
    QMenu* help = bar->addMenu(QString::fromUtf8("帮助"));
    QObject::connect(help->addAction(QString::fromUtf8("反馈")), &QAction::triggered, [] {
        const QString address = QString::fromStdString(Deployment::feedbackMail());
        openExternalUrl(QUrl("mailto:?to=" + address + "&subject=zorv office doc feedback"), true);
    });
    // The menu's code is still on the stack under the box: the window goes only once the box has returned.
    QObject::connect(help->addAction(QString::fromUtf8("关于")), &QAction::triggered, [bar] {
        QMessageBox box;
        box.setText(QStringLiteral("v1.0"));
        ModalDialogs::exec(&box, bar);
    });
}
