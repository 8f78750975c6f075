// The transport against a local nginx: a 1 GiB download with Request::download beside `curl -o` of the
// same file (goal: at least 0.95 of curl's throughput, with the process's peak memory under 64 MiB, as
// the body streams to disk), over plain HTTP/1.1 and over TLS with HTTP/2; and 1,000 small GETs to one
// host, whose connections nginx counts (pooled handles must reuse them).
#include "http/httpconfig.h"
#include "http/request.h"
#include "support/nginx.h"
#include "support/tempdir.h"

#include "comparison.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

const long long FILE_SIZE = 1LL << 30;
const int SMALL_GETS = 1000;
const char* const HOST = "files.kwel.localhost";

// Shared by the benchmarks, which fill it, and summarise(), which reads it. Members are destroyed
// in reverse order, so the server goes before the download folder.
struct Environment {
    testsupport::TempDir downloads;
    testsupport::Nginx nginx{{HOST}};
    // Seconds and bytes per benchmark name.
    std::map<std::string, std::pair<double, double>> totals;
    long peakKiBAfterDownloads = 0;
};

// Points at a local of main() while the benchmarks and the summary run. The functions here use it
// without a null check, so none may run outside that span.
Environment* environment = nullptr;

std::string bigUrl(bool tls)
{
    return tls ? environment->nginx.tlsUrl(HOST, "/files/big.bin") : environment->nginx.httpUrl("/files/big.bin");
}

// The first use of a name creates a zero pair, and later calls add to it, so a rate from these
// totals covers every recorded iteration.
void record(const std::string& name, double seconds, double bytes)
{
    auto& total = environment->totals[name];
    total.first += seconds;
    total.second += bytes;
}

bool requestDownload(bool tls, const std::string& path)
{
    Request request("bench download");
    const Response response = request.url(bigUrl(tls)).get().download(path);
    return response.isSuccessful();
}

bool curlDownload(bool tls, const std::string& path)
{
    std::vector<std::string> arguments{"curl", "-s"};
    // curl is given the test server's CA for this one call; Request gets the same CA from
    // HttpConfig::setCaFile in main().
    if (tls) {
        arguments.insert(arguments.end(), {"--cacert", environment->nginx.caFile()});
    }
    arguments.insert(arguments.end(), {"-o", path, bigUrl(tls)});
    return benchsupport::runProgram(arguments);
}

// Each iteration downloads the file once with each client, in alternating order, so that neither
// always meets the disk's write-back of the other.
void BM_Download(benchmark::State& state)
{
    const bool tls = state.range(0) != 0;
    const std::string path = environment->downloads.file("download.bin");
    double oursSeconds = 0;
    double curlSeconds = 0;
    int iteration = 0;
    for (auto _ : state) {
        size_t failed = 0;
        const std::vector<double> seconds = benchsupport::timeInTurns(
            iteration, path, FILE_SIZE,
            {[&] { return requestDownload(tls, path); }, [&] { return curlDownload(tls, path); }}, failed);
        // An empty result means that a client failed, and `failed` is its position in the list
        // above: 0 for Request::download, otherwise curl.
        if (seconds.empty()) {
            state.SkipWithError(failed == 0 ? "Request::download failed" : "curl failed");
            return;
        }
        ++iteration;
        oursSeconds += seconds[0];
        curlSeconds += seconds[1];
        // With UseManualTime the reported time is that of Request::download alone; curl's shows
        // only in the counters.
        state.SetIterationTime(seconds[0]);
        record(tls ? "request https" : "request http", seconds[0], static_cast<double>(FILE_SIZE));
        record(tls ? "curl https" : "curl http", seconds[1], static_cast<double>(FILE_SIZE));
    }
    unlink(path.c_str());
    // Each iteration counts as 1024 MiB, so four make 4096.
    const double mebibytes = static_cast<double>(FILE_SIZE) * iteration / (1 << 20);
    state.counters["request_MiBps"] = mebibytes / oursSeconds;
    state.counters["curl_MiBps"] = mebibytes / curlSeconds;
    // Both clients fetched the same bytes, so the ratio of throughputs is the inverse ratio of
    // times: curl at 2 s against 2.5 s here gives 0.8.
    state.counters["ratio"] = curlSeconds / oursSeconds;
    environment->peakKiBAfterDownloads = benchsupport::peakRssKiB();
    state.counters["peak_rss_MiB"] = environment->peakKiBAfterDownloads / 1024.0;
}

// Global because the benchmark library may call BM_SmallGets several times while it settles on an
// iteration count; a local counter would give separate runs the same number.
int smallGetRuns = 0;

void BM_SmallGets(benchmark::State& state)
{
    const bool tls = state.range(0) != 0;
    for (auto _ : state) {
        const int run = ++smallGetRuns;
        for (int i = 0; i < SMALL_GETS; ++i) {
            // The query tags all GETs of one iteration alike, for example "https-3", so that
            // summarise() can group the log entries by run.
            const std::string path =
                "/files/small.txt?" + std::string(tls ? "https" : "http") + "-" + std::to_string(run);
            Request request("bench small");
            request.url(tls ? environment->nginx.tlsUrl(HOST, path) : environment->nginx.httpUrl(path)).get();
            const Response response = request.execute();
            if (!response.isSuccessful()) {
                state.SkipWithError("small GET failed");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * SMALL_GETS);
}

BENCHMARK(BM_Download)->ArgName("tls")->Arg(0)->Arg(1)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallGets)->ArgName("tls")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void summarise()
{
    std::printf("\nSummary\n");
    for (const char* protocol : {"http", "https"}) {
        const auto& ours = environment->totals[std::string("request ") + protocol];
        const auto& curl = environment->totals[std::string("curl ") + protocol];
        // Looking up a name that was never recorded yields zeros, so a protocol left out by the
        // filter is skipped here before the divisions.
        if (ours.first <= 0 || curl.first <= 0) {
            continue;
        }
        const double oursRate = ours.second / ours.first / (1 << 20);
        const double curlRate = curl.second / curl.first / (1 << 20);
        std::printf("  1 GiB over %-5s: Request::download %.0f MiB/s, curl -o %.0f MiB/s, ratio %.3f (goal 0.95)\n",
                    protocol, oursRate, curlRate, oursRate / curlRate);
    }
    std::printf("  peak memory after the downloads: %.1f MiB (goal under 64 MiB)\n",
                environment->peakKiBAfterDownloads / 1024.0);

    // Connections per run of 1,000 GETs, as nginx logged them.
    environment->nginx.stop();
    std::map<std::string, std::set<long long>> connections;
    std::map<std::string, int> requests;
    for (const auto& entry : environment->nginx.accessLog()) {
        const size_t query = entry.uri.find('?');
        // 17 is the length of "/files/small.txt?", which leaves the big file's requests out.
        if (entry.uri.compare(0, 17, "/files/small.txt?") == 0 && query != std::string::npos) {
            // "/files/small.txt?https-3" gives the key "https-3". The set keeps a connection
            // number once, so its size is the number of distinct connections of that run.
            connections[entry.uri.substr(query + 1)].insert(entry.connection);
            ++requests[entry.uri.substr(query + 1)];
        }
    }
    for (const char* protocol : {"http", "https"}) {
        size_t runs = 0;
        size_t most = 0;
        int total = 0;
        for (const auto& run : connections) {
            // Compares the whole part before the dash, so "https-3" does not count as "http".
            if (run.first.compare(0, run.first.find('-'), protocol) == 0) {
                ++runs;
                most = std::max(most, run.second.size());
                total += requests[run.first];
            }
        }
        std::printf("  %d small GETs over %-5s in %zu runs of %d: at most %zu connection(s) per run\n", total, protocol,
                    runs, SMALL_GETS, most);
    }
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
    HttpConfig::setCaFile(env.nginx.caFile());
    env.nginx.putFile("/files/small.txt", "small reply");
    const std::string big = env.nginx.putFile("/files/big.bin", "");
    // Extends the empty file to its full size without writing the content; the added bytes read as
    // zeros.
    if (truncate(big.c_str(), FILE_SIZE) != 0) {
        std::perror("cannot make the 1 GiB file");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    // Needs `environment` still set, and comes after the benchmarks because it stops nginx.
    summarise();
    benchmark::Shutdown();
    environment = nullptr;
    return 0;
}
