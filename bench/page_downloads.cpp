// A page's request of many downloads that all end, through the core server, signed in against the tests'
// emulator, with a scripted file facade in place of the SDK's reads: the GUI thread's CPU time for the request,
// every end and every push (the "CPU" column), and the snapshot text pushed to the page ("pushed" bytes per
// request, "pushes"). The ends come in a burst (all queued before the GUI thread looks) or spread out (each in
// an event-loop turn of its own, evenly over one second, as a pool that finishes small files delivers them). The
// one-name rows ask for one file name that many times: a thousand get a name, the rest are refused.
// The cost is linear when a row of 2000 costs about twice its row of 1000.
#include "core/download/qx_download.h"
#include "core/nubokit/nubo_module_holder.h"
#include "core/qx_core_server.h"
#include "nubokit/nuboconfig.h"
#include "support/emulator.h"
#include "support/scriptedfile.h"
#include "support/tempdir.h"
#include "utils/deployment.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

enum class Ends { Burst, Spread };
enum class Names { Distinct, One };

testsupport::ScriptedFile* scripted = nullptr;

QxDownload* downloader()
{
    return qobject_cast<QxDownload*>(QxCore::getCoreServerInstance()->getDownloader());
}

QStringList requestOf(int count, Names names)
{
    QStringList items;
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("f-%1").arg(i);
        const QJsonObject item{{"fileId", id},
                               {"groupId", "g-1"},
                               {"fileName", names == Names::One ? QStringLiteral("report.docx") : id + ".docx"},
                               {"fileSize", 1000},
                               {"from", QString::fromUtf8(QJsonDocument(QJsonObject{{"id", id}}).toJson())}};
        items << QString::fromUtf8(QJsonDocument(item).toJson());
    }
    return items;
}

// The reads' successes from a thread of their own, as the SDK's pool reports them.
void endReads(Ends ends)
{
    const std::vector<testsupport::ScriptedFile::Read> reads = scripted->reads;
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < reads.size(); ++i) {
        if (ends == Ends::Spread) {
            std::this_thread::sleep_until(start + std::chrono::microseconds(1000000 * i / reads.size()));
        }
        if (const auto callback = reads[i].callback.lock()) {
            callback->onSuccessed();
        }
    }
}

void pageDownloads(benchmark::State& state, Ends ends, Names names)
{
    const int count = static_cast<int>(state.range(0));
    const QStringList items = requestOf(count, names);
    long long pushedBytes = 0;
    long long pushes = 0;
    int ended = 0;
    const QMetaObject::Connection connection =
        QObject::connect(downloader(), &QxDownload::sendPushDownloadState, [&](const QString& text) {
            pushedBytes += text.toUtf8().size();
            ++pushes;
            ended += text.count(QLatin1String("\"complete\": true")) + text.count(QLatin1String("\"failed\": true"));
        });
    for (auto _ : state) {
        state.PauseTiming();
        auto folder = std::make_unique<testsupport::TempDir>();
        scripted->reads.clear();
        ended = 0;
        // Every request starts as the first after a while does: the pushes of the one before are long past.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        state.ResumeTiming();

        if (!QxCore::getCoreServerInstance()->downloadFiles(items, QString::fromStdString(folder->path()))) {
            state.SkipWithError("the request was not taken");
            break;
        }
        std::thread pool(endReads, ends);
        while (ended < count) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        pool.join();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        state.PauseTiming();
        folder.reset();
        state.ResumeTiming();
    }
    QObject::disconnect(connection);
    state.counters["pushed"] = benchmark::Counter(static_cast<double>(pushedBytes), benchmark::Counter::kAvgIterations,
                                                  benchmark::Counter::kIs1024);
    state.counters["pushes"] = benchmark::Counter(static_cast<double>(pushes), benchmark::Counter::kAvgIterations);
}

void BM_EndsInABurst(benchmark::State& state)
{
    pageDownloads(state, Ends::Burst, Names::Distinct);
}
void BM_EndsSpreadOut(benchmark::State& state)
{
    pageDownloads(state, Ends::Spread, Names::Distinct);
}
void BM_OneNameEndsInABurst(benchmark::State& state)
{
    pageDownloads(state, Ends::Burst, Names::One);
}

BENCHMARK(BM_EndsInABurst)->Arg(1000)->Arg(2000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EndsSpreadOut)->Arg(1000)->Arg(2000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneNameEndsInABurst)->Arg(1500)->Arg(3000)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    QCoreApplication application(argc, argv);
    // The debug lines would be most of what is measured.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    // The program's data in a folder of the run's, and no session bus, so that no keyring of the machine is
    // touched.
    const testsupport::TempDir dataHome;
    setenv("XDG_DATA_HOME", dataHome.path().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", dataHome.path().c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    const testsupport::EmulatorProcess emulator;
    setenv("OSTREL_DEPLOYMENT", emulator.deploymentPath().c_str(), 1);
    Deployment::loadFrom(emulator.deploymentPath());
    NuboConfig::instance()->setSignKeyPair(Deployment::appAccessId(), Deployment::appSecretKey());

    emulator.addTicket(QJsonObject{{"ssid", "ssid-bench"}, {"userids", QJsonArray{"100001"}}});
    QxCore::QxCoreServer* server = QxCore::getCoreServerInstance();
    if (!server->getUserMgr()->appLogin(QStringLiteral("ssid-bench")).data) {
        std::fprintf(stderr, "the sign-in failed\n");
        return 1;
    }
    std::unique_ptr<nubokit::INuboFile> file(scripted = new testsupport::ScriptedFile());
    NuboModuleHolder::instance().file.swap(file);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    NuboModuleHolder::instance().file.swap(file);
    server->getUserMgr()->logout(true);
    server->getUserMgr()->waitForStoredSession();
    return 0;
}
