#include "ui/widgets/menu_helper.h"

#include "ui/webview/external_url.h"
#include "utils/deployment.h"

#include <QLoggingCategory>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QUrl>

namespace {

Q_LOGGING_CATEGORY(lcMenu, "ostrel.ui.menu")

} // namespace

void MenuHelper::showPopup(QWidget* widget, const QPoint& pos, QMenu* menu)
{
    if (!widget || !menu)
        return;
    const QPoint global = widget->mapToGlobal(pos);
    QWidget* ancestor = widget->parentWidget();
    while (ancestor && !ancestor->windowHandle())
        ancestor = ancestor->parentWidget();
    if (!ancestor)
        return;
    qCDebug(lcMenu) << "show popup at:" << ancestor->mapFromGlobal(global);
    // exec blocks until the menu closes, as a native context menu does.
    menu->exec(global);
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
    QObject::connect(help->addAction(QString::fromUtf8("关于")), &QAction::triggered, [] {
        QMessageBox box;
        box.setText(QStringLiteral("v1.0"));
        box.exec();
    });
}
