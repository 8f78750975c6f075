// A v3 read of a 1 GiB cloud file, whose download information comes from the emulator and whose bytes come
// from a local nginx, over plain HTTP/1.1 and over TLS with HTTP/2, beside `curl -o` alone on the same URL
// (goal: at least 0.95 of its speed, as the SHA-1 check is taken while the bytes stream) and beside what a user
// would do by hand, `curl -o` and then `sha1sum`.
// Then a read cancelled at half way and resumed, which must fetch only the rest (nginx's count of bytes
// sent), and the process's peak memory (goal: under 64 MiB, as the body streams to disk).
#include "http/httpconfig.h"
#include "nubokit/api/apiprocessresult.h"
#include "nubokit/event/nuboinfocollectbase.h"
#include "nubokit/nuboconfig.h"
#include "nubokit/task/nuboreadfilev3task.h"
#include "support/emulator.h"
#include "support/nginx.h"
#include "support/tempdir.h"
#include "utils/deployment.h"

#include "comparison.h"

#include <benchmark/benchmark.h>

#include <QJsonObject>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const long long FILE_SIZE = 1LL << 30;
const char* const HOST = "sx3.kwel.localhost";
const char* const GROUP = "g-1";

struct Environment {
    testsupport::TempDir work;
    testsupport::Nginx nginx{{HOST}};
    testsupport::EmulatorProcess emulator;
    std::string caBundle;
    std::string sha1;
    // Seconds per contender and protocol.
    std::map<std::string, double> seconds;
    long peakKiB = 0;
};

Environment* environment = nullptr;

nubokit::Session session()
{
    return nubokit::Session("SKADA0000000000001", "a1d2a3s4e5s6s7i8o9n0s1e2c3r4e5t6", "sid-ada-0001", "100001");
}

std::string bigUrl(bool tls, const std::string& name = "big.bin")
{
    return tls ? environment->nginx.tlsUrl(HOST, "/files/" + name) : environment->nginx.httpUrl("/files/" + name);
}

std::string fileId(bool tls)
{
    return tls ? "big-https" : "big-http";
}

const char* const RESUMED_FILE_ID = "big-resumed";

std::vector<std::string> curlArguments(bool tls, const std::string& path)
{
    std::vector<std::string> arguments = {"curl", "-s", "-o", path};
    if (tls) {
        arguments.insert(arguments.end(), {"--cacert", environment->nginx.caFile()});
    }
    arguments.push_back(bigUrl(tls));
    return arguments;
}

bool curlThenSha1sum(bool tls, const std::string& path)
{
    std::string digest;
    return benchsupport::runProgram(curlArguments(tls, path)) && benchsupport::runProgram({"sha1sum", path}, &digest) &&
        digest.compare(0, 40, environment->sha1) == 0;
}

// Hears the task's report; cancels once `cancelAt` bytes are done.
class Callback : public nubokit::INuboFileCallbackVoid {
public:
    bool isCanceled() override { return false; }
    void onSuccessed() override { outcome = "success"; }
    void onFailed(int code, const std::string& result, const std::string& msg) override
    {
        outcome = std::to_string(code) + "|" + result + "|" + msg;
    }
    bool isAsync() override { return false; }
    void onProcess(double, double done) override
    {
        if (cancelAt > 0 && done >= cancelAt) {
            if (auto token = m_cancelLife.lock()) {
                token->canceled = true;
            }
        }
    }
    std::string outcome;
    double cancelAt = 0;
};

std::string v3Read(const std::string& id, const std::string& path, double cancelAt = 0)
{
    auto callback = std::make_shared<Callback>();
    callback->cancelAt = cancelAt;
    NuboReadCloudFileV3Task(session(), id, path, GROUP, new ApiFileTaskResultVoid(callback)).run();
    return callback->outcome;
}

// Each iteration runs the three contenders once, in a rotating order, so that none always meets the disk's
// write-back of another.
void BM_Read(benchmark::State& state)
{
    const bool tls = state.range(0) != 0;
    const std::string protocol = tls ? "https" : "http";
    const std::string path = environment->work.file("download.bin");
    int iteration = 0;
    for (auto _ : state) {
        size_t failed = 0;
        const std::vector<double> seconds = benchsupport::timeInTurns(
            iteration, path, FILE_SIZE,
            {[&] { return v3Read(fileId(tls), path) == "success"; }, [&] { return curlThenSha1sum(tls, path); },
             [&] { return benchsupport::runProgram(curlArguments(tls, path)); }},
            failed);
        if (seconds.empty()) {
            state.SkipWithError(failed == 0 ? "the v3 read failed" : "curl failed");
            return;
        }
        static const char* const names[] = {"v3 read", "curl + sha1sum", "curl"};
        for (size_t contender = 0; contender < seconds.size(); ++contender) {
            environment->seconds[std::string(names[contender]) + " " + protocol] += seconds[contender];
        }
        state.SetIterationTime(seconds[0]);
        ++iteration;
    }
    unlink(path.c_str());
    environment->peakKiB = benchsupport::peakRssKiB();
}

BENCHMARK(BM_Read)->ArgName("tls")->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// A read cancelled at half way, then resumed: what nginx sent each time.
void resumeCheck()
{
    const std::string path = environment->work.file("resumed.bin");
    const std::string first = v3Read(RESUMED_FILE_ID, path, FILE_SIZE / 2.0);
    const std::string second = v3Read(RESUMED_FILE_ID, path);
    environment->nginx.stop();
    std::vector<testsupport::Nginx::LogEntry> reads;
    for (const auto& entry : environment->nginx.accessLog()) {
        if (entry.uri == "/files/resume.bin") {
            reads.push_back(entry);
        }
    }
    std::printf("  cancelled at half way (%s), then resumed (%s):", first.c_str(), second.c_str());
    for (const auto& entry : reads) {
        std::printf(" [%s: %lld bytes sent]", entry.range.c_str(), entry.bytesSent);
    }
    // The first count holds the bytes that were on the way when the cancel came; the second must start where
    // the partial file ended and send the rest.
    const bool onlyTheRest = reads.size() == 2 && reads[1].range.compare(0, 6, "bytes=") == 0 &&
        std::stoll(reads[1].range.substr(6)) + reads[1].bytesSent == FILE_SIZE &&
        std::stoll(reads[1].range.substr(6)) >= FILE_SIZE / 2;
    std::printf("\n  the resumed read fetched only the rest: %s\n", onlyTheRest ? "yes" : "NO");
    unlink(path.c_str());
}

void summarise()
{
    std::printf("\nSummary (1 GiB)\n");
    for (const char* protocol : {"http", "https"}) {
        const std::string suffix = std::string(" ") + protocol;
        const double ours = environment->seconds["v3 read" + suffix];
        const double byHand = environment->seconds["curl + sha1sum" + suffix];
        const double curl = environment->seconds["curl" + suffix];
        if (ours <= 0) {
            continue;
        }
        std::printf("  %-5s: v3 read against curl -o alone %.3f (goal 0.95), against curl -o then sha1sum %.3f\n",
                    protocol, curl / ours, byHand / ours);
    }
    std::printf("  peak memory: %.1f MiB (goal under 64 MiB)\n", environment->peakKiB / 1024.0);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    HttpConfig::init();
    Environment env;
    environment = &env;

    const std::string big = env.nginx.putFile("/files/big.bin", "");
    if (truncate(big.c_str(), FILE_SIZE) != 0 || link(big.c_str(), (env.nginx.root() + "/files/resume.bin").c_str())) {
        std::perror("cannot make the 1 GiB file");
        return 1;
    }
    std::string digest;
    benchsupport::runProgram({"sha1sum", big}, &digest);
    env.sha1 = digest.substr(0, 40);

    // The client trusts both peers: the emulator for the download information, nginx for the bytes.
    env.caBundle = env.work.writeFile(
        "ca-bundle.pem", testsupport::readFile(env.emulator.caFile()) + testsupport::readFile(env.nginx.caFile()));
    Deployment::loadFrom(env.emulator.deploymentPath());
    HttpConfig::setCaFile(env.caBundle);
    NuboConfig::instance()->setNubokitFolder(env.work.path());
    NuboInfoCollectBase::instance()->setSend(false);
    for (const bool tls : {false, true}) {
        env.emulator.addCloudFile(QJsonObject{{"fileid", QString::fromStdString(fileId(tls))},
                                              {"store", "sx3"},
                                              {"sha1", QString::fromStdString(env.sha1)},
                                              {"url", QString::fromStdString(bigUrl(tls))}});
    }
    env.emulator.addCloudFile(QJsonObject{{"fileid", RESUMED_FILE_ID},
                                          {"store", "sx3"},
                                          {"sha1", QString::fromStdString(env.sha1)},
                                          {"url", QString::fromStdString(bigUrl(true, "resume.bin"))}});

    benchmark::RunSpecifiedBenchmarks();
    summarise();
    resumeCheck();
    benchmark::Shutdown();
    environment = nullptr;
    return 0;
}
