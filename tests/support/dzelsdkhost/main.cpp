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
//       Answered with "elapsedMs", the time dc_Uninit took, and "threads": the names of the host's threads left
//       once the library's have had five seconds to end.
//   {"op": "burst", "threads", "events", "name"}
//       "events" general events named "name", each with the member "seq" (its number, from 0), posted by as many
//       threads at once, each taking every "threads"-th number in turn; answered once all were posted, with
//       "elapsedMs".
//   {"op": "usage"}                           answered with the host's "threads" and open "descriptors" now and
//                                             their peaks ("peakThreads", "peakDescriptors", sampled every 10 ms)
//   {"op": "race", "threads", "rounds"}
//       "threads" threads call every entry point but dc_Init and dc_Uninit, over and over, while the main
//       thread calls dc_Uninit after their first "rounds" rounds; they go on for as long again afterwards.
//
// DZELSDK_HOST_MAX_FILES=<n> lowers the host's limit of open descriptors to n before the library is loaded.
// DZELSDK_HOST_WITHOUT_APPLICATION=1 runs the commands on the main thread without any QCoreApplication.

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

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

int entriesOf(const char* folder)
{
    return static_cast<int>(QDir(QLatin1String(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

// The host's threads and open descriptors, now and at their highest, sampled on a thread of its own from the
// start on.
class UsageSampler {
public:
    UsageSampler()
        : m_thread([this] {
              while (!m_stop.load()) {
                  sample();
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
          })
    {}
    ~UsageSampler()
    {
        m_stop.store(true);
        m_thread.join();
    }

    QJsonObject report()
    {
        sample();
        std::lock_guard<std::mutex> lock(m_mutex);
        return QJsonObject{{"threads", m_threads},
                           {"descriptors", m_descriptors},
                           {"peakThreads", m_peakThreads},
                           {"peakDescriptors", m_peakDescriptors}};
    }

private:
    void sample()
    {
        const int threads = entriesOf("/proc/self/task");
        const int descriptors = entriesOf("/proc/self/fd");
        std::lock_guard<std::mutex> lock(m_mutex);
        m_threads = threads;
        m_descriptors = descriptors;
        m_peakThreads = std::max(m_peakThreads, threads);
        m_peakDescriptors = std::max(m_peakDescriptors, descriptors);
    }

    std::mutex m_mutex;
    int m_threads = 0;
    int m_descriptors = 0;
    int m_peakThreads = 0;
    int m_peakDescriptors = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

qint64 millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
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
    Host(DzelsdkLibrary& library, UsageSampler* sampler) : m_library(library), m_sampler(sampler) {}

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
            const auto start = std::chrono::steady_clock::now();
            uninit(command.value("lateEvent").toObject());
            reply["elapsedMs"] = double(millisecondsSince(start));
            reply["threads"] = QJsonArray::fromStringList(threadsLeft());
        } else if (op == "burst") {
            const auto start = std::chrono::steady_clock::now();
            burst(command.value("threads").toInt(), command.value("events").toInt(), command.value("name").toString());
            reply["elapsedMs"] = double(millisecondsSince(start));
        } else if (op == "usage" && m_sampler) {
            const QJsonObject usage = m_sampler->report();
            for (auto it = usage.begin(); it != usage.end(); ++it) {
                reply[it.key()] = it.value();
            }
        } else if (op == "race") {
            race(command.value("threads").toInt(), command.value("rounds").toInt());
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

    void burst(int threads, int events, const QString& name)
    {
        std::vector<std::thread> posters;
        for (int first = 0; first < threads; ++first) {
            posters.emplace_back([this, first, threads, events, name] {
                for (int seq = first; seq < events; seq += threads) {
                    const QString key = QStringLiteral("seq"), value = QString::number(seq);
                    DcDataHandle* data = m_library.createDataHandle();
                    m_library.addKeyValue(data, utf16(key), utf16(value));
                    m_library.sendInfoc(u"general", utf16(name), data, 0);
                    m_library.closeDataHandle(data);
                }
            });
        }
        for (std::thread& poster : posters) {
            poster.join();
        }
    }

    // Every entry point that a host may call from any thread. Events go at most every 200 ms per thread: the
    // calls stay dense without a flood of events for the quit to store.
    void callEverything(int round, std::chrono::steady_clock::time_point& lastEvent)
    {
        const QString account = QStringLiteral("racer-%1").arg(round % 3);
        m_library.updateAccountID(utf16(account));
        DcDataHandle* data = m_library.createDataHandle();
        m_library.addKeyValue(data, u"round", utf16(QString::number(round)));
        const auto now = std::chrono::steady_clock::now();
        if (now - lastEvent >= std::chrono::milliseconds(200)) {
            lastEvent = now;
            m_library.sendInfoc(u"general", u"race", data, 0);
            m_library.sendInfoc(u"count", u"racecount", data, round);
        }
        m_library.closeDataHandle(data);
        m_library.checkABTestTagExist(u"exp");
    }

    void race(int threads, int rounds)
    {
        std::atomic<int> started{0};
        std::atomic<bool> uninitDone{false};
        std::vector<std::thread> racers;
        for (int t = 0; t < threads; ++t) {
            racers.emplace_back([&, rounds] {
                auto lastEvent = std::chrono::steady_clock::now() - std::chrono::seconds(1);
                int round = 0;
                for (; round < rounds; ++round) {
                    callEverything(round, lastEvent);
                }
                ++started;
                // Then on, across dc_Uninit and for as many rounds again after it.
                for (int after = 0; after < rounds; ++round) {
                    callEverything(round, lastEvent);
                    after += uninitDone.load() ? 1 : 0;
                }
            });
        }
        while (started.load() < threads) {
            std::this_thread::yield();
        }
        m_library.uninit();
        uninitDone.store(true);
        for (std::thread& racer : racers) {
            racer.join();
        }
    }

    DzelsdkLibrary& m_library;
    UsageSampler* m_sampler;
};

void limitOpenFiles()
{
    bool ok = false;
    const int limit = qEnvironmentVariableIntValue("DZELSDK_HOST_MAX_FILES", &ok);
    if (!ok) {
        return;
    }
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = static_cast<rlim_t>(limit);
    if (setrlimit(RLIMIT_NOFILE, &files) != 0) {
        std::perror("dzelsdk-host: setrlimit");
        std::exit(1);
    }
}

// The commands on the main thread, in order, with no application object and so no event loop.
int runWithoutApplication(Host& host)
{
    std::string line;
    while (std::getline(std::cin, line)) {
        writeLine(host.run(QJsonDocument::fromJson(QByteArray::fromStdString(line)).object()));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: dzelsdk-host <library>\n");
        return 2;
    }
    limitOpenFiles();
    qInstallMessageHandler(forwardMessage);
    UsageSampler sampler;
    if (qEnvironmentVariableIsSet("DZELSDK_HOST_WITHOUT_APPLICATION")) {
        DzelsdkLibrary library(QString::fromLocal8Bit(argv[1]));
        if (!library.error().isEmpty()) {
            std::fprintf(stderr, "dzelsdk-host: %s\n", qPrintable(library.error()));
            return 1;
        }
        Host host(library, &sampler);
        return runWithoutApplication(host);
    }

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dzelsdk-host"));
    DzelsdkLibrary library(QString::fromLocal8Bit(argv[1]));
    if (!library.error().isEmpty()) {
        std::fprintf(stderr, "dzelsdk-host: %s\n", qPrintable(library.error()));
        return 1;
    }
    Host host(library, &sampler);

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
