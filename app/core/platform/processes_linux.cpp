#include "core/platform/platform.h"

#include <QByteArray>
#include <QFile>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

// The name and parent of `pid` from /proc/<pid>/stat ("pid (name) state ppid ..."; the name may hold spaces and
// parentheses, so it ends at the last ")"). False when the process is gone.
bool readStat(qint64 pid, QByteArray* name, qint64* parent)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stat = file.readAll();
    const int open = stat.indexOf('(');
    const int close = stat.lastIndexOf(')');
    if (open < 0 || close < open)
        return false;
    const QList<QByteArray> rest = stat.mid(close + 2).split(' ');
    if (rest.size() < 2)
        return false;
    bool ok = false;
    *parent = rest[1].toLongLong(&ok);
    *name = stat.mid(open + 1, close - open - 1);
    return ok;
}

} // namespace

bool Platform::endGrandchildProcess(qint64 pid, const QByteArray& name)
{
    const qint64 self = ::getpid();
    QByteArray ownName;
    qint64 ancestor = 0;
    if (pid <= 0 || pid == self || !readStat(pid, &ownName, &ancestor) || ownName != name)
        return false;
    // The process may end between the checks and the signal; the kernel gives its PID to another process only
    // once its PIDs have come round, which those few microseconds do not allow.
    for (int generation = 2; generation <= 4; ++generation) {
        QByteArray ancestorName;
        qint64 next = 0;
        if (ancestor == self || ancestor <= 1 || !readStat(ancestor, &ancestorName, &next))
            return false;
        if (next == self)
            return ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
        ancestor = next;
    }
    return false;
}
