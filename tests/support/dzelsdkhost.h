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
// QCoreApplication in the test's process; a call that gets no answer within a minute fails the test.
class DzelsdkHost {
public:
    using Pairs = std::vector<std::pair<QString, QString>>;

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
};

// A send's members for DzelsdkHost::uninit.
QJsonObject hostEvent(const QString& type, const QString& name, const DzelsdkHost::Pairs& data, long long count = 0);

} // namespace testsupport

#endif
