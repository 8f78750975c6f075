#include "ui/widgets/modal_dialogs.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QMenu>
#include <QPointer>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

struct Run {
    // Ends the loop early: rejects the dialog, closes the menu.
    std::function<void()> close;
    QPointer<QObject> owner;
    // Posted once this run has returned.
    std::vector<std::function<void()>> afterReturn;
};

// The loops that have not returned, outermost first: nested event loops return innermost first, so a run ends
// only after every run above it.
std::vector<Run>& runs()
{
    static std::vector<Run> list;
    return list;
}

std::vector<QPointer<QObject>>& closingOwners()
{
    static std::vector<QPointer<QObject>> list;
    return list;
}

bool isUnder(const QObject* object, const QObject* root)
{
    for (; object; object = object->parent())
        if (object == root)
            return true;
    return false;
}

// Runs `loop` (which returns once its event loop has) as a run of `owner`'s.
void runFor(QObject* owner, std::function<void()> close, const std::function<void()>& loop)
{
    runs().push_back({std::move(close), owner, {}});
    loop();
    std::vector<std::function<void()>> after = std::move(runs().back().afterReturn);
    runs().pop_back();
    for (std::function<void()>& retry : after)
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(retry), Qt::QueuedConnection);
}

// QDialog::exec() would make the dialog modal; this one stays within its window.
int execWithin(QDialog* dialog)
{
    const QPointer<QDialog> alive(dialog);
    bool finished = false;
    QEventLoop loop;
    QObject::connect(dialog, &QDialog::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QObject::connect(dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
    dialog->setResult(QDialog::Rejected);
    dialog->show();
    loop.exec(QEventLoop::DialogExec);
    if (!alive)
        return QDialog::Rejected;
    // The application quit meanwhile.
    if (!finished)
        dialog->done(QDialog::Rejected);
    return dialog->result();
}

} // namespace

int ModalDialogs::exec(QDialog* dialog, QObject* owner)
{
    if (isClosing(owner))
        return QDialog::Rejected;
    const QPointer<QDialog> alive(dialog);
    int result = QDialog::Rejected;
    runFor(
        owner,
        [alive] {
            if (alive)
                alive->reject();
        },
        [&] { result = dialog->isWindow() ? dialog->exec() : execWithin(dialog); });
    return result;
}

void ModalDialogs::exec(QMenu* menu, const QPoint& globalPos, QObject* owner)
{
    if (isClosing(owner))
        return;
    const QPointer<QMenu> alive(menu);
    runFor(
        owner,
        [alive] {
            if (alive)
                alive->close();
        },
        [&] { menu->exec(globalPos); });
}

bool ModalDialogs::isClosing(const QObject* owner)
{
    const std::vector<QPointer<QObject>>& owners = closingOwners();
    return owner && std::find(owners.begin(), owners.end(), owner) != owners.end();
}

bool ModalDialogs::deferWhileShown(QObject* root, std::function<void()> retry)
{
    std::vector<QPointer<QObject>>& owners = closingOwners();
    owners.erase(std::remove_if(owners.begin(), owners.end(), [](const QPointer<QObject>& gone) { return !gone; }),
                 owners.end());
    if (runs().empty())
        return false;
    std::vector<std::function<void()>> closes;
    for (const Run& run : runs()) {
        if (!isUnder(run.owner, root))
            continue;
        if (!isClosing(run.owner))
            owners.push_back(run.owner);
        closes.push_back(run.close);
    }
    // Nothing goes while any of them runs, not only what they are for: the engine calls a page's dialog from a
    // task of its own, which the dialog's loop holds, and destroying a page of the engine's inside it is not
    // safe. The outermost returns last; the retry looks again.
    runs().front().afterReturn.push_back(std::move(retry));
    // Closing may emit signals whose slots start or end runs: the list may change under these calls.
    for (const std::function<void()>& close : closes)
        close();
    return true;
}

void ModalDialogs::deleteLaterWhenReturned(QObject* object)
{
    const QPointer<QObject> alive(object);
    if (!deferWhileShown(object, [alive] {
            if (alive)
                deleteLaterWhenReturned(alive);
        }))
        object->deleteLater();
}
