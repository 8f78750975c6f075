// dzelsdk-host <library>: a host program for libdzelsdk.so, driven by a test (tests/support/dzelsdkhost.h).
//
// It loads the library by path under a QCoreApplication and calls its entry points on the main thread, as the
// application does. Commands arrive on standard input, one compact JSON object per line; each is answered on
// standard output by one line {"reply": <op>, ...}. Every Qt message (the library's diagnostics among them)
// goes out at once as {"log": <text>, "category": <name>}. The host ends when its standard input does.
//
//   {"op": "init", "appToken", "appVersion", "channel", "gid", "did", "accountId", "header": {...} | null, "debug"}
//   {"op": "send", "type", "name", "data": [[key, value], ...] | null, "count", "thread": bool}
//   {"op": "account", "id"}
//   {"op": "checkTag", "tag"}                 answered with "result": bool
//   {"op": "uninit", "lateEvent": {send's members}?}
//       dc_Uninit; with "lateEvent", a second thread sends that event once the library says it is quitting.
//       Answered with "threads": the names of the host's threads left once the library's have had five seconds
//       to end.

#include "support/dzelsdklibrary.h"
#include "support/latch.h"
#include "thread/posttask.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

using testsupport::DzelsdkLibrary;
using testsupport::utf16;

namespace {

std::mutex outputMutex;
std::mutex quitMutex;
std::condition_variable quitSaid;
bool quitting = false;

void writeLine(const QJsonObject& object)
{
    std::lock_guard<std::mutex> lock(outputMutex);
    std::fputs(QJsonDocument(object).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void forwardMessage(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("quit requested"))) {
        std::lock_guard<std::mutex> lock(quitMutex);
        quitting = true;
        quitSaid.notify_all();
    }
    writeLine(QJsonObject{{"log", message}, {"category", QString::fromLatin1(context.category)}});
}

QStringList threadNames()
{
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly)) {
            names.append(QString::fromUtf8(comm.readAll()).trimmed());
        }
    }
    return names;
}

// The threads left once those that the library started have had time to end: a thread that Qt reports as
// finished may still be on its way out of the system for a moment.
QStringList threadsLeft()
{
    const QRegularExpression library(QStringLiteral("dzelsdk thread|QNetworkAccessM"));
    QStringList names = threadNames();
    for (int attempt = 0; attempt < 100 && !names.filter(library).isEmpty(); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        names = threadNames();
    }
    return names;
}

class Host {
public:
    explicit Host(DzelsdkLibrary& library) : m_library(library) {}

    QJsonObject run(const QJsonObject& command)
    {
        const QString op = command.value("op").toString();
        QJsonObject reply{{"reply", op}};
        if (op == "init") {
            init(command);
        } else if (op == "send") {
            if (command.value("thread").toBool()) {
                std::thread([this, command] { send(command); }).join();
            } else {
                send(command);
            }
        } else if (op == "account") {
            m_library.updateAccountID(utf16(command.value("id").toString()));
        } else if (op == "checkTag") {
            reply["result"] = m_library.checkABTestTagExist(utf16(command.value("tag").toString()));
        } else if (op == "uninit") {
            uninit(command.value("lateEvent").toObject());
            reply["threads"] = QJsonArray::fromStringList(threadsLeft());
        } else {
            reply["error"] = "unknown op";
        }
        return reply;
    }

private:
    void init(const QJsonObject& command)
    {
        auto text = [&command](const char* key) { return command.value(key).toString(); };
        const QString appToken = text("appToken"), appVersion = text("appVersion"), channel = text("channel"),
                      gid = text("gid"), did = text("did"), accountId = text("accountId");
        DcDataHandle* header = nullptr;
        if (command.value("header").isObject()) {
            header = m_library.createDataHandle();
            const QJsonObject members = command.value("header").toObject();
            for (auto it = members.begin(); it != members.end(); ++it) {
                const QString key = it.key(), value = it.value().toString();
                m_library.addKeyValue(header, utf16(key), utf16(value));
            }
        }
        m_library.init(utf16(appToken), utf16(appVersion), utf16(channel), utf16(gid), utf16(did), utf16(accountId),
                       header, command.value("debug").toBool());
        m_library.closeDataHandle(header);
    }

    void send(const QJsonObject& command)
    {
        DcDataHandle* data = nullptr;
        if (command.value("data").isArray()) {
            data = m_library.createDataHandle();
            for (const QJsonValue& pair : command.value("data").toArray()) {
                const QString key = pair.toArray().at(0).toString(), value = pair.toArray().at(1).toString();
                m_library.addKeyValue(data, utf16(key), utf16(value));
            }
        }
        const QString type = command.value("type").toString(), name = command.value("name").toString();
        m_library.sendInfoc(utf16(type), utf16(name), data, static_cast<int64_t>(command.value("count").toDouble()));
        m_library.closeDataHandle(data);
    }

    void uninit(const QJsonObject& lateEvent)
    {
        std::thread late;
        if (!lateEvent.isEmpty()) {
            late = std::thread([this, lateEvent] {
                std::unique_lock<std::mutex> lock(quitMutex);
                if (quitSaid.wait_for(lock, std::chrono::seconds(60), [] { return quitting; })) {
                    lock.unlock();
                    send(lateEvent);
                }
            });
        }
        m_library.uninit();
        if (late.joinable()) {
            late.join();
        }
    }

    DzelsdkLibrary& m_library;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dzelsdk-host"));
    qInstallMessageHandler(forwardMessage);
    if (argc != 2) {
        std::fprintf(stderr, "usage: dzelsdk-host <library>\n");
        return 2;
    }
    DzelsdkLibrary library(QString::fromLocal8Bit(argv[1]));
    if (!library.error().isEmpty()) {
        std::fprintf(stderr, "dzelsdk-host: %s\n", qPrintable(library.error()));
        return 1;
    }
    Host host(library);

    // Standard input is read on a thread of its own; each command runs on the main thread, in order.
    std::thread reader([&app, &host] {
        std::string line;
        while (std::getline(std::cin, line)) {
            const QJsonObject command = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
            testsupport::Latch ran;
            nubokit::postTask(&app, [&] {
                writeLine(host.run(command));
                ran.open();
            });
            // A command may take as long as it takes; the test that drives the host bounds its wait.
            while (!ran.wait()) {
            }
        }
        nubokit::postTask(&app, [] { QCoreApplication::quit(); });
    });
    const int code = app.exec();
    reader.join();
    return code;
}
