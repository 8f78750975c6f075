/*
 * Keeps the session text as one password entry in the desktop keyring, reached over D-Bus through
 * QtKeychain, behind blocking load, save and remove calls. Each of them goes through run, which
 * posts the work to a thread owned by the store and waits for a shared Reply for a limited time.
 * That thread's event loop drives the asynchronous keychain job, whose finished signal fills the
 * Reply. The Reply has shared ownership because a caller that timed out leaves while the job may
 * still be running.
 */
#include "core/platform/keyring_session_store.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSemaphore>
#include <QThread>

#include <qt5keychain/keychain.h>

#include <mutex>

#include "thread/posttask.h"

namespace {

Q_LOGGING_CATEGORY(lcKeyring, "ostrel.core.keyring")

const QString SERVICE = QStringLiteral("Ostrel");
// Service and key together identify the entry; after a change to either, a session stored earlier
// is no longer found.
const QString KEY = QStringLiteral("session");

// The bus names under which QtKeychain finds a keyring: the Secret Service, or KWallet on KDE.
const char* const KEYRING_BUS_NAMES[] = {"org.freedesktop.secrets", "org.kde.kwalletd5", "org.kde.kwalletd6"};

using Status = SessionStore::Status;

// Filled on the store's thread, read by the waiting caller, which may have given up already.
struct Reply {
    // Starts at zero, so the caller blocks until finish() releases it once.
    QSemaphore done;
    std::mutex mutex;
    SessionStore::Loaded result;

    void finish(Status status, const std::string& text = std::string())
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            result = {status, text};
        }
        // Released only after the result is stored, so a woken caller finds it complete. If the
        // caller has already given up, the release has no effect on anyone.
        done.release();
    }
};

// The session bus address as the keyring library would find it. Without one nothing is started on the
// user's behalf (no D-Bus autolaunch).
QString sessionBusAddress()
{
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty()) {
        return address;
    }
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"))) {
        // With XDG_RUNTIME_DIR=/run/user/1000 and an existing /run/user/1000/bus, the address is
        // unix:path=/run/user/1000/bus.
        return QStringLiteral("unix:path=") + runtime + QStringLiteral("/bus");
    }
    return QString();
}

// Whether a keyring service runs on the bus or can be started by it. A private connection of its own, so
// that a bus that went away or came later is seen.
bool keyringReachable(const QString& address)
{
    // Numbers the connection names (ostrel-keyring-probe-0, then -1 and so on) so that probes do
    // not share a connection.
    static QAtomicInt counter;
    const QString name = QStringLiteral("ostrel-keyring-probe-%1").arg(counter.fetchAndAddRelaxed(1));
    bool reachable = false;
    {
        const QDBusConnection bus = QDBusConnection::connectToBus(address, name);
        if (bus.isConnected() && bus.interface()) {
            const QDBusReply<QStringList> activatable = bus.interface()->call(QStringLiteral("ListActivatableNames"));
            for (const char* keyringName : KEYRING_BUS_NAMES) {
                const QString service = QString::fromLatin1(keyringName);
                // A service that is not running still counts if the bus can start it on demand. If
                // the list of such names could not be fetched, only running services count.
                if (bus.interface()->isServiceRegistered(service).value() ||
                    (activatable.isValid() && activatable.value().contains(service))) {
                    reachable = true;
                    break;
                }
            }
        }
    }
    // The inner block has destroyed the QDBusConnection object by now; Qt keeps a connection open
    // as long as an object still refers to it.
    QDBusConnection::disconnectFromBus(name);
    return reachable;
}

Status statusOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return Status::Done;
    case QKeychain::EntryNotFound:
        return Status::NotFound;
    case QKeychain::NoBackendAvailable:
        return Status::Unreachable;
    // Any other error, such as access denied by the user, means that a keyring was there but did
    // not do the work.
    default:
        return Status::Refused;
    }
}

} // namespace

// A negative timeoutMs makes run wait without limit, as QSemaphore::tryAcquire defines it.
KeyringSessionStore::KeyringSessionStore(int timeoutMs)
    : m_timeoutMs(timeoutMs), m_thread(std::make_unique<QThread>()), m_context(new QObject)
{
    m_thread->setObjectName(QStringLiteral("keyring"));
    // Tasks posted to m_context run on the thread it belongs to, which is what brings the keyring
    // work onto the store's thread.
    m_context->moveToThread(m_thread.get());
    // Qt still handles deferred deletions after a thread's event loop has ended, so the context is
    // deleted on its own thread.
    QObject::connect(m_thread.get(), &QThread::finished, m_context, &QObject::deleteLater);
}

KeyringSessionStore::~KeyringSessionStore()
{
    // A running thread must be stopped and waited for before its QThread is destroyed, and its
    // finished signal disposes of the context. A thread that was never started emits no such
    // signal, so the context is deleted directly.
    if (m_thread->isRunning()) {
        m_thread->quit();
        m_thread->wait();
    } else {
        delete m_context;
    }
}

SessionStore::Loaded KeyringSessionStore::load()
{
    return run(Operation::Read, std::string());
}

SessionStore::Status KeyringSessionStore::save(const std::string& sessionJson)
{
    return run(Operation::Write, sessionJson).status;
}

SessionStore::Status KeyringSessionStore::remove()
{
    const Status status = run(Operation::Delete, std::string()).status;
    // An entry that does not exist already is the wanted end state, so removing twice succeeds
    // both times.
    return status == Status::NotFound ? Status::Done : status;
}

SessionStore::Loaded KeyringSessionStore::run(Operation operation, const std::string& text)
{
    const QString address = sessionBusAddress();
    if (address.isEmpty()) {
        return {Status::Unreachable, std::string()};
    }
    if (!QCoreApplication::instance()) {
        qCWarning(lcKeyring) << "the keyring is asked only once the application object exists";
        return {Status::Unreachable, std::string()};
    }
    // Started on first use: its event loop needs the application object.
    std::call_once(m_started, [this] { m_thread->start(); });
    const auto reply = std::make_shared<Reply>();
    // The captures are copies because the task can outlive this call. run must not be called on
    // the store's own thread, which would then wait for a task that only it can execute.
    nubokit::postTask(m_context, [operation, text, reply, address] {
        // Probing here and not in the caller puts a slow bus under the caller's time limit as
        // well.
        if (!keyringReachable(address)) {
            reply->finish(Status::Unreachable);
            return;
        }
        QKeychain::Job* job = nullptr;
        if (operation == Operation::Read) {
            job = new QKeychain::ReadPasswordJob(SERVICE);
        } else if (operation == Operation::Write) {
            auto* write = new QKeychain::WritePasswordJob(SERVICE);
            write->setTextData(QString::fromStdString(text));
            job = write;
        } else {
            job = new QKeychain::DeletePasswordJob(SERVICE);
        }
        job->setKey(KEY);
        // Never the plain-text settings file in place of a keyring.
        job->setInsecureFallback(false);
        // The job deletes itself after it has finished, so nothing here owns the raw pointer.
        job->setAutoDelete(true);
        QObject::connect(job, &QKeychain::Job::finished, job, [reply](QKeychain::Job* finished) {
            const Status status = statusOf(finished->error());
            // NotFound is an ordinary answer, for example before the first sign-in, and is not
            // logged.
            if (status == Status::Refused || status == Status::Unreachable) {
                qCWarning(lcKeyring) << "keyring:" << finished->errorString();
            }
            // The cast gives null for write and delete jobs, so only a successful read returns
            // text.
            const auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished);
            reply->finish(status, read && status == Status::Done ? read->textData().toStdString() : std::string());
        });
        job->start();
    });
    if (!reply->done.tryAcquire(1, m_timeoutMs)) {
        qCWarning(lcKeyring) << "the keyring did not answer in time";
        // Giving up does not cancel the job: a save or remove reported as Refused here may still
        // take effect later.
        return {Status::Refused, std::string()};
    }
    std::lock_guard<std::mutex> lock(reply->mutex);
    return reply->result;
}
