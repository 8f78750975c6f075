#ifndef TESTS_SUPPORT_DZELSDKHOST_H
#define TESTS_SUPPORT_DZELSDKHOST_H

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace testsupport {

// A host process of libdzelsdk.so (tests/support/dzelsdkhost/main.cpp) that a test drives: one process per
// host, so every host starts with a fresh library (one session, one device announcement per process). Calls
// go to the library on the host's main thread and return once the library has returned. Needs a
// QCoreApplication in the test's process; a call that gets no answer within a minute fails the test. With
// DZELSDK_HOST_WITHOUT_APPLICATION=1 in its environment the host makes no QCoreApplication of its own, and with
// DZELSDK_HOST_MAX_FILES=<n> it may open at most n descriptors.
class DzelsdkHost {
public:
    using Pairs = std::vector<std::pair<QString, QString>>;
    // The host's threads and open descriptors, now and at their highest since it started.
    struct Usage {
        int threads = 0;
        int descriptors = 0;
        int peakThreads = 0;
        int peakDescriptors = 0;
    };

    // Starts the host with this process's environment plus `environment` ("NAME=value" each).
    explicit DzelsdkHost(const QStringList& environment = {});
    // Ends the host (closing its standard input) and waits for it.
    ~DzelsdkHost();
    DzelsdkHost(const DzelsdkHost&) = delete;
    DzelsdkHost& operator=(const DzelsdkHost&) = delete;

    // dc_Init; `header` members become a custom header handle (none when null).
    void init(const QString& appToken, const QString& gid, const QString& did, const QString& accountId,
              const QJsonObject* header = nullptr, bool debug = false);
    // dc_SendInfoc with a handle holding `data` in order (no handle when `data` is null), from the host's
    // main thread or from a thread of its own.
    void send(const QString& type, const QString& name, const Pairs* data, long long count = 0,
              bool fromThread = false);
    void updateAccount(const QString& id);
    bool checkTag(const QString& tag);
    // dc_Uninit; with `lateEvent` (send's members: type, name, data, count), another thread posts that event
    // once the library has begun to quit. Answers the names of the host's threads left afterwards.
    QStringList uninit(const QJsonObject& lateEvent = {});
    // How long the last uninit's dc_Uninit took, in the host.
    qint64 uninitMilliseconds() const { return m_uninitMs; }
    // `events` general events named `name`, each with "seq" its number, posted by `threads` threads at once;
    // answers how long posting them took.
    qint64 burst(int threads, int events, const QString& name);
    Usage usage();
    // `threads` threads call every entry point but dc_Init and dc_Uninit, over and over, while the host's main
    // thread calls dc_Uninit after their first `rounds` rounds; they go on for `rounds` rounds after it.
    void race(int threads, int rounds);

    // The Qt messages the host has written so far.
    QStringList logs();
    // Closes the host's input and waits for it to exit; its exit code (-1 when it crashed or hung).
    int finish();

private:
    QJsonObject call(const QJsonObject& command);
    // Reads whatever the host has written; the reply to `op`, when it came.
    bool readUntilReply(const QString& op, QJsonObject& reply, int timeoutMs);

    QProcess m_process;
    QByteArray m_pending;
    QStringList m_logs;
    qint64 m_uninitMs = -1;
};

// A send's members for DzelsdkHost::uninit.
QJsonObject hostEvent(const QString& type, const QString& name, const DzelsdkHost::Pairs& data, long long count = 0);

} // namespace testsupport

#endif
