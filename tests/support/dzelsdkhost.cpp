/*
 * Drives the host process over its standard streams: call() writes one command as a line of JSON,
 * and readUntilReply() splits the output into log lines, which it keeps in m_logs, and the reply
 * to the command's op. The methods that send a command block until that reply comes, the host ends
 * or the minute runs out. Given an empty op, the same reader only drains what has already arrived,
 * which is how logs() and finish() use it.
 */
#include "support/dzelsdkhost.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace testsupport {

namespace {

const int CALL_TIMEOUT_MS = 60 * 1000;

// An array of [key, value] arrays, unlike an object, keeps the order and repeated keys. Null makes
// the host pass no handle, while an empty list still makes it pass a handle with nothing in it.
QJsonValue pairsJson(const DzelsdkHost::Pairs* data)
{
    if (!data) {
        return QJsonValue::Null;
    }
    QJsonArray pairs;
    for (const auto& [key, value] : *data) {
        pairs.append(QJsonArray{key, value});
    }
    return pairs;
}

} // namespace

QJsonObject hostEvent(const QString& type, const QString& name, const DzelsdkHost::Pairs& data, long long count)
{
    // The count travels as a double, so it is exact only up to 2^53.
    return QJsonObject{{"type", type}, {"name", name}, {"data", pairsJson(&data)}, {"count", double(count)}};
}

DzelsdkHost::DzelsdkHost(const QStringList& environment)
{
    QProcessEnvironment processEnvironment = QProcessEnvironment::systemEnvironment();
    for (const QString& entry : environment) {
        // Splits at the first '=', so "A=b=c" sets A to "b=c".
        const int equals = entry.indexOf('=');
        processEnvironment.insert(entry.left(equals), entry.mid(equals + 1));
    }
    m_process.setProcessEnvironment(processEnvironment);
    // The host's standard error goes straight to this process's own, which leaves standard output
    // to the JSON lines.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(OSTREL_DZELSDK_HOST_PATH), {QStringLiteral(OSTREL_DZELSDK_LIBRARY_PATH)});
    EXPECT_TRUE(m_process.waitForStarted()) << m_process.errorString().toStdString();
}

DzelsdkHost::~DzelsdkHost()
{
    finish();
}

void DzelsdkHost::init(const QString& appToken, const QString& gid, const QString& did, const QString& accountId,
                       const QJsonObject* header, bool debug)
{
    call(QJsonObject{{"op", "init"},
                     {"appToken", appToken},
                     {"appVersion", "1.1"},
                     {"channel", "00001"},
                     {"gid", gid},
                     {"did", did},
                     {"accountId", accountId},
                     {"header", header ? QJsonValue(*header) : QJsonValue::Null},
                     {"debug", debug}});
}

void DzelsdkHost::send(const QString& type, const QString& name, const Pairs* data, long long count, bool fromThread)
{
    call(QJsonObject{{"op", "send"},
                     {"type", type},
                     {"name", name},
                     {"data", pairsJson(data)},
                     {"count", double(count)},
                     {"thread", fromThread}});
}

void DzelsdkHost::updateAccount(const QString& id)
{
    call(QJsonObject{{"op", "account"}, {"id", id}});
}

bool DzelsdkHost::checkTag(const QString& tag)
{
    return call(QJsonObject{{"op", "checkTag"}, {"tag", tag}}).value("result").toBool();
}

QStringList DzelsdkHost::uninit(const QJsonObject& lateEvent)
{
    QJsonObject command{{"op", "uninit"}};
    if (!lateEvent.isEmpty()) {
        command["lateEvent"] = lateEvent;
    }
    const QJsonObject reply = call(command);
    // Stays -1 when the reply has no elapsedMs, as when call() got no answer and returned an empty
    // object.
    m_uninitMs = static_cast<qint64>(reply.value("elapsedMs").toDouble(-1));
    QStringList threads;
    for (const QJsonValue& name : reply.value("threads").toArray()) {
        threads.append(name.toString());
    }
    return threads;
}

qint64 DzelsdkHost::burst(int threads, int events, const QString& name)
{
    const QJsonObject reply =
        call(QJsonObject{{"op", "burst"}, {"threads", threads}, {"events", events}, {"name", name}});
    return static_cast<qint64>(reply.value("elapsedMs").toDouble(-1));
}

DzelsdkHost::Usage DzelsdkHost::usage()
{
    const QJsonObject reply = call(QJsonObject{{"op", "usage"}});
    return Usage{reply.value("threads").toInt(), reply.value("descriptors").toInt(), reply.value("peakThreads").toInt(),
                 reply.value("peakDescriptors").toInt()};
}

void DzelsdkHost::race(int threads, int rounds)
{
    call(QJsonObject{{"op", "race"}, {"threads", threads}, {"rounds", rounds}});
}

QStringList DzelsdkHost::logs()
{
    // Takes in what already waits in the pipe, without blocking for more.
    m_process.waitForReadyRead(0);
    QJsonObject ignored;
    readUntilReply(QString(), ignored, 0);
    return m_logs;
}

int DzelsdkHost::finish()
{
    // The destructor calls this again after a test has; the second call just answers from the
    // ended process.
    if (m_process.state() == QProcess::NotRunning) {
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    // The host reads commands until its input ends, so this is what makes it exit.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(CALL_TIMEOUT_MS)) {
        ADD_FAILURE() << "the statistics host did not end";
        m_process.kill();
        m_process.waitForFinished();
        return -1;
    }
    // Collects the log lines written on the way out, so logs() still has them afterwards.
    QJsonObject ignored;
    readUntilReply(QString(), ignored, 0);
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

QJsonObject DzelsdkHost::call(const QJsonObject& command)
{
    m_process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    QJsonObject reply;
    if (!readUntilReply(command.value("op").toString(), reply, CALL_TIMEOUT_MS)) {
        ADD_FAILURE() << "the statistics host did not answer " << command.value("op").toString().toStdString();
    }
    return reply;
}

bool DzelsdkHost::readUntilReply(const QString& op, QJsonObject& reply, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        m_pending += m_process.readAllStandardOutput();
        int end = 0;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QJsonObject line = QJsonDocument::fromJson(m_pending.left(end)).object();
            m_pending.remove(0, end + 1);
            // A line that is neither a log nor the awaited reply, such as a late answer to another
            // op, is dropped.
            if (line.contains("log")) {
                m_logs.append(line.value("log").toString());
            } else if (!op.isEmpty() && line.value("reply").toString() == op) {
                reply = line;
                // Any lines after the reply stay in m_pending for the next read.
                return true;
            }
        }
        // Checked only after the buffer was parsed, so a reply that came just before the host
        // ended or the time ran out still counts.
        if (op.isEmpty() || deadline.hasExpired() || m_process.state() == QProcess::NotRunning) {
            return false;
        }
        // At least 1 ms, as the deadline may pass right after the check above.
        m_process.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
    }
}

} // namespace testsupport
