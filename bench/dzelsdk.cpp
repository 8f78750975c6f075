// The statistics library under load and at quit: 10,000 events posted from 8 threads of a host (the tests'
// dzelsdk-host, loading libdzelsdk.so by path) while the emulator answers every upload after 1 s, then
// dc_Uninit. Reports the host's peak threads and open descriptors, the time to post, the time dc_Uninit took,
// and where every event went: uploaded (as the emulator received them) plus stored (entries of the event store)
// must make the number posted.
//   bench_dzelsdk [--benchmark_filter=...]

#include "support/dzelsdkhost.h"
#include "support/emulator.h"
#include "support/tempdir.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QThread>

#include <cstdio>
#include <functional>
#include <string>

namespace {

const int EVENTS = 10000;
const int THREADS = 8;
const int ANSWER_DELAY_MS = 1000;
const QString TOKEN = QStringLiteral("7c2f90ae61b3d0f4");
const QString NAME = QStringLiteral("bench");

struct Figures {
    testsupport::DzelsdkHost::Usage usage;
    qint64 postMs = 0;
    qint64 uninitMs = 0;
    int uploaded = 0;
    int stored = 0;
};

void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(path.left(path.lastIndexOf('/')));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    }
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs = 60000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

int eventsNamed(const QJsonArray& uploads, const QString& name)
{
    int count = 0;
    for (const QJsonValue& upload : uploads) {
        for (const QJsonValue& entry : upload.toObject().value("document").toObject().value("_events").toArray()) {
            count += entry.toObject().contains(name) ? 1 : 0;
        }
    }
    return count;
}

// One run in a fresh state: its own emulator, settings folder and machine.
bool runOnce(Figures& figures, std::string& error)
{
    testsupport::EmulatorProcess emulator;
    testsupport::TempDir dir;
    const QString root = QString::fromStdString(dir.path());
    writeFile(root + "/machine/etc/machine-id", "0123456789abcdef0123456789abcdef\n");
    writeFile(root + "/machine/sys/class/dmi/id/product_uuid", "4c4c4544-0042-3510-8052-b2c04f4d3732\n");
    writeFile(root + "/deployment.json", QJsonDocument(emulator.deployment()).toJson());

    const QString base = QString::fromStdString(emulator.url("statistics"));
    emulator.control(
        "PUT", "/statistics/config",
        QJsonObject{
            {"serverTime", double(QDateTime::currentMSecsSinceEpoch())},
            {"sendUrls", QJsonObject{{"version", 1}, {"urls", base + "/upload/events"}}},
            {"uploadStrategy",
             QJsonObject{{"version", 1}, {"transportControl", QJsonObject{{"gzipSize", 100}, {"splitSize", 50}}}}},
        });
    testsupport::FaultRule slow;
    slow.role = "statistics";
    slow.path = "/upload/events";
    slow.action = "delay";
    slow.delayMs = ANSWER_DELAY_MS;
    emulator.addFault(slow);

    testsupport::DzelsdkHost host({"OSTREL_DEPLOYMENT=" + root + "/deployment.json",
                                   "XDG_CONFIG_HOME=" + root + "/config",
                                   "DZELSDK_TEST_DEVICE_ROOT=" + root + "/machine"});
    host.init(TOKEN, "gid", "did", "");
    auto uploads = [&emulator] { return emulator.control("GET", "/statistics/uploads").value("uploads").toArray(); };
    if (!waitUntil([&] { return eventsNamed(uploads(), "_device_registry") > 0; })) {
        error = "the library never reached the emulator";
        return false;
    }
    figures.postMs = host.burst(THREADS, EVENTS, NAME);
    host.uninit();
    figures.uninitMs = host.uninitMilliseconds();
    figures.usage = host.usage();
    if (host.finish() != 0) {
        error = "the host failed";
        return false;
    }
    // Every upload that the library did not give up had its answer by the end of dc_Uninit, so each one the
    // emulator received is one that the library saw succeed.
    figures.uploaded = eventsNamed(uploads(), NAME);
    QSettings store(root + "/config/Dzelsdk/dzelsdk-host.conf", QSettings::IniFormat);
    store.beginGroup("dzelsdk/events");
    figures.stored = store.childKeys().size();
    return true;
}

void BM_BurstThenQuit(benchmark::State& state)
{
    for (auto _ : state) {
        Figures figures;
        std::string error;
        if (!runOnce(figures, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime((figures.postMs + figures.uninitMs) / 1000.0);
        state.counters["peak_threads"] = figures.usage.peakThreads;
        state.counters["peak_fds"] = figures.usage.peakDescriptors;
        state.counters["post_ms"] = double(figures.postMs);
        state.counters["uninit_ms"] = double(figures.uninitMs);
        state.counters["uploaded"] = figures.uploaded;
        state.counters["stored"] = figures.stored;
        std::printf("  %d events from %d threads, answers after %d ms: posted in %lld ms, dc_Uninit %lld ms; "
                    "peak %d threads, %d descriptors; uploaded %d + stored %d = %d (%s)\n",
                    EVENTS, THREADS, ANSWER_DELAY_MS, static_cast<long long>(figures.postMs),
                    static_cast<long long>(figures.uninitMs), figures.usage.peakThreads, figures.usage.peakDescriptors,
                    figures.uploaded, figures.stored, figures.uploaded + figures.stored,
                    figures.uploaded + figures.stored == EVENTS ? "every event accounted for" : "NOT all accounted");
    }
}

BENCHMARK(BM_BurstThenQuit)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
