#include "thread/posttask.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>

#include <utility>

#include "thread/tsanannotation.h"

namespace {

// Made on the posting thread and moved to the context's thread, where it runs the task and goes.
class TaskCarrier : public QObject {
public:
    TaskCarrier(QObject* context, std::function<void()> task) : m_context(context), m_task(std::move(task)) {}

protected:
    bool event(QEvent* event) override
    {
        nubokit::tsanAcquire(this);
        if (event->type() != QEvent::User) {
            return QObject::event(event);
        }
        if (m_context) {
            m_task();
        }
        m_task = nullptr;
        deleteLater();
        return true;
    }

private:
    QPointer<QObject> m_context;
    std::function<void()> m_task;
};

} // namespace

namespace nubokit {

void postTask(QObject* context, std::function<void()> task)
{
    auto* carrier = new TaskCarrier(context, std::move(task));
    carrier->moveToThread(context->thread());
    auto* event = new QEvent(QEvent::User);
    tsanRelease(carrier);
    QCoreApplication::postEvent(carrier, event);
}

} // namespace nubokit
