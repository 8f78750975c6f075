#include "ui/widgets/modal_dialogs.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

struct Run {
    QPointer<QDialog> dialog;
    QPointer<QObject> owner;
    // Posted once this run has returned.
    std::vector<std::function<void()>> afterReturn;
};

// The dialogs whose exec() has not returned, outermost first: nested event loops return innermost first, so a
// run ends only after every run above it.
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

} // namespace

int ModalDialogs::exec(QDialog* dialog, QObject* owner)
{
    if (isClosing(owner))
        return QDialog::Rejected;
    runs().push_back({dialog, owner, {}});
    const int result = dialog->exec();
    std::vector<std::function<void()>> after = std::move(runs().back().afterReturn);
    runs().pop_back();
    for (std::function<void()>& retry : after)
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(retry), Qt::QueuedConnection);
    return result;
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
    std::vector<QPointer<QDialog>> shown;
    size_t outermost = runs().size();
    for (size_t index = 0; index < runs().size(); ++index) {
        const Run& run = runs()[index];
        if (!isUnder(run.owner, root))
            continue;
        if (!isClosing(run.owner))
            owners.push_back(run.owner);
        shown.push_back(run.dialog);
        outermost = std::min(outermost, index);
    }
    if (outermost == runs().size())
        return false;
    // The one that returns last is enough to wait for: the retry looks again.
    runs()[outermost].afterReturn.push_back(std::move(retry));
    for (const QPointer<QDialog>& dialog : shown)
        if (dialog)
            dialog->reject();
    return true;
}
