// The upload side: Sx3Api::upload of a 1 GiB file to a local nginx that stores PUT bodies (WebDAV), over plain
// HTTP/1.1 and over TLS with HTTP/2, beside `curl -T` of the same file (goal: at least 0.9 of curl's
// throughput, with the process's peak memory under 64 MiB, as the file streams from disk); the same single PUT
// with the digests a writer takes first (nubokit::takeUploadDigests) beside `sha1sum` then `curl -T`
// (reported); the CRC-32 of 4 MiB
// blocks beside zlib's own crc32 (goal: at least 0.95); and RC4 on 4 MiB blocks beside `openssl speed -evp rc4`
// with OpenSSL's legacy provider (the ratio is reported).
//   bench_upload [--benchmark_filter=...]      (OSTREL_BENCH_DIR chooses where the file is made)

#include "http/httpconfig.h"
#include "nubokit/file/uploaddigests.h"
#include "nubokit/store/storetype.h"
#include "nubokit/store/sx3api.h"
#include "support/nginx.h"
#include "support/tempdir.h"
#include "utils/crc32.h"
#include "utils/rc4.h"

#include "comparison.h"

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

const long long FILE_SIZE = 1LL << 30;
const size_t BLOCK = 4 << 20;
const char* const HOST = "files.kwel.localhost";

struct Environment {
    testsupport::TempDir work;
    testsupport::Nginx nginx{{HOST}};
    std::string source;
    // Seconds and bytes per contender and protocol.
    std::map<std::string, std::pair<double, double>> totals;
    long peakKiB = 0;
};

Environment* environment = nullptr;

const std::string& block()
{
    static const std::string data = [] {
        std::mt19937_64 generator(7);
        std::string bytes(BLOCK, '\0');
        for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
            const uint64_t word = generator();
            std::copy(reinterpret_cast<const char*>(&word), reinterpret_cast<const char*>(&word) + 8, &bytes[i]);
        }
        return bytes;
    }();
    return data;
}

// The 1 GiB file, made once in OSTREL_BENCH_DIR (or the benchmark's own folder).
std::string makeSource()
{
    const char* folder = std::getenv("OSTREL_BENCH_DIR");
    const std::string path = std::string(folder ? folder : environment->work.path().c_str()) + "/ostrel-upload.bin";
    FILE* file = std::fopen(path.c_str(), "wb");
    for (long long written = 0; file && written < FILE_SIZE; written += BLOCK) {
        std::fwrite(block().data(), 1, BLOCK, file);
    }
    if (!file || std::fclose(file) != 0) {
        std::perror("the upload file");
        std::exit(1);
    }
    return path;
}

std::string targetUrl(bool tls, const std::string& name)
{
    return tls ? environment->nginx.tlsUrl(HOST, "/dav/" + name) : environment->nginx.httpUrl("/dav/" + name);
}

// What a writer reads before it asks where to upload, outside international mode.
bool ourDigests()
{
    const nubokit::UploadDigests digests =
        nubokit::takeUploadDigests(environment->source, FILE_SIZE, {StoreType::BIGSX3_SX3, StoreType::QI_NIU});
    if (digests.sha1.size() != 40) {
        std::fprintf(stderr, "the upload digests failed\n");
        return false;
    }
    return true;
}

bool ourUpload(bool tls, const std::string& name)
{
    nubokit::SX3UploadAuthInfo auth;
    auth.upload_url = targetUrl(tls, name);
    auth.authorization = "SX3 bench:unsigned";
    auth.date = "Thu, 17 Dec 2026 00:00:00 GMT";
    auth.content_type = "application/octet-stream";
    try {
        Sx3Api().upload(auth, nubokit::File(environment->source), nullptr);
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Sx3Api::upload: %s\n", e.what());
        return false;
    }
}

bool sha1sum()
{
    std::string output;
    return benchsupport::runProgram({"sha1sum", environment->source}, &output);
}

bool curlUpload(bool tls, const std::string& name)
{
    std::vector<std::string> arguments{"curl", "-s", "-f", "-o", "/dev/null"};
    if (tls) {
        arguments.insert(arguments.end(), {"--cacert", environment->nginx.caFile()});
    }
    arguments.insert(arguments.end(), {"-T", environment->source, targetUrl(tls, name)});
    return benchsupport::runProgram(arguments);
}

// Each iteration uploads the file once with each client, in alternating order, so that neither always meets
// the disk's write-back of the other; with `digests`, each client first hashes the file its own way.
void BM_Upload(benchmark::State& state)
{
    const bool tls = state.range(0) != 0;
    const bool digests = state.range(1) != 0;
    const std::string stored = environment->nginx.root() + "/dav/upload.bin";
    int iteration = 0;
    for (auto _ : state) {
        size_t failed = 0;
        const std::vector<double> seconds = benchsupport::timeInTurns(
            iteration, stored, FILE_SIZE,
            {[tls, digests] { return (!digests || ourDigests()) && ourUpload(tls, "upload.bin"); },
             [tls, digests] { return (!digests || sha1sum()) && curlUpload(tls, "upload.bin"); }},
            failed);
        if (seconds.empty()) {
            state.SkipWithError(failed == 0 ? "Sx3Api::upload failed" : "curl -T failed");
            return;
        }
        ++iteration;
        state.SetIterationTime(seconds[0]);
        const std::string variant = std::string(digests ? " digests" : "") + (tls ? " https" : " http");
        auto& ours = environment->totals["ours" + variant];
        ours.first += seconds[0];
        ours.second += static_cast<double>(FILE_SIZE);
        auto& curl = environment->totals["curl" + variant];
        curl.first += seconds[1];
        curl.second += static_cast<double>(FILE_SIZE);
    }
    unlink(stored.c_str());
    environment->peakKiB = std::max(environment->peakKiB, benchsupport::peakRssKiB());
    state.counters["peak_rss_MiB"] = environment->peakKiB / 1024.0;
}
BENCHMARK(BM_Upload)
    ->ArgNames({"tls", "digests"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_Crc32(benchmark::State& state)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(block().data());
    for (auto _ : state) {
        benchmark::DoNotOptimize(Crc32::computeCRC32(bytes, BLOCK));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BLOCK));
}
BENCHMARK(BM_Crc32);

void BM_ZlibCrc32(benchmark::State& state)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(block().data());
    for (auto _ : state) {
        benchmark::DoNotOptimize(crc32_z(0, bytes, BLOCK));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BLOCK));
}
BENCHMARK(BM_ZlibCrc32);

// A new keystream for every block, as the jv client makes one.
void BM_Rc4(benchmark::State& state)
{
    std::string data = block();
    for (auto _ : state) {
        RC4 rc4("8d3a4f0e5b6c7d2e1f0a9b8c7d6e5f40");
        rc4.genRC4(&data[0], 0, static_cast<int>(data.size()), &data[0], 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BLOCK));
}
BENCHMARK(BM_Rc4)->Unit(benchmark::kNanosecond);

// openssl speed's RC4 throughput in bytes a second for 16 KiB buffers; 0 when it cannot be read.
double opensslRc4BytesPerSecond()
{
    FILE* pipe = popen("openssl speed -provider legacy -provider default -evp rc4 -bytes 16384 -seconds 3 "
                       "2>/dev/null",
                       "r");
    if (!pipe) {
        return 0;
    }
    char line[512];
    double rate = 0;
    while (std::fgets(line, sizeof line, pipe)) {
        const std::string text(line);
        if (text.compare(0, 3, "RC4") != 0 && text.compare(0, 3, "rc4") != 0) {
            continue;
        }
        const size_t k = text.rfind('k');
        const size_t start = text.find_last_of(' ', k);
        if (k != std::string::npos && start != std::string::npos) {
            rate = std::atof(text.substr(start + 1, k - start - 1).c_str()) * 1000.0;
        }
    }
    pclose(pipe);
    return rate;
}

void summarise(const benchsupport::TimeKeeper& keeper)
{
    std::printf("\nSummary\n");
    for (const bool digests : {false, true}) {
        for (const char* protocol : {"http", "https"}) {
            const std::string variant = std::string(digests ? " digests " : " ") + protocol;
            const auto& ours = environment->totals["ours" + variant];
            const auto& curl = environment->totals["curl" + variant];
            if (ours.first <= 0 || curl.first <= 0) {
                continue;
            }
            const double oursRate = ours.second / ours.first / (1 << 20);
            const double curlRate = curl.second / curl.first / (1 << 20);
            if (digests) {
                std::printf("  1 GiB over %-5s: digests + Sx3Api::upload %.0f MiB/s, sha1sum + curl -T %.0f MiB/s, "
                            "ratio %.3f\n",
                            protocol, oursRate, curlRate, oursRate / curlRate);
            } else {
                std::printf("  1 GiB over %-5s: Sx3Api::upload %.0f MiB/s, curl -T %.0f MiB/s, ratio %.3f (goal 0.9)\n",
                            protocol, oursRate, curlRate, oursRate / curlRate);
            }
        }
    }
    if (environment->peakKiB > 0) {
        std::printf("  peak memory after the uploads: %.1f MiB (goal under 64 MiB)\n", environment->peakKiB / 1024.0);
    }
    const auto ours = keeper.seconds.find("BM_Crc32");
    const auto zlib = keeper.seconds.find("BM_ZlibCrc32");
    if (ours != keeper.seconds.end() && zlib != keeper.seconds.end() && ours->second > 0) {
        std::printf("  CRC-32 of 4 MiB: Crc32::computeCRC32 against zlib's crc32, ratio %.3f (goal 0.95)\n",
                    zlib->second / ours->second);
    }
    const auto rc4 = keeper.seconds.find("BM_Rc4");
    const double openssl = opensslRc4BytesPerSecond();
    if (rc4 != keeper.seconds.end() && rc4->second > 0 && openssl > 0) {
        // The keeper holds the time of one block in the benchmark's unit, nanoseconds.
        const double oursRate = static_cast<double>(BLOCK) / (rc4->second / 1e9);
        std::printf("  RC4: ours %.0f MiB/s, openssl speed -evp rc4 %.0f MiB/s, ratio %.3f\n", oursRate / (1 << 20),
                    openssl / (1 << 20), oursRate / openssl);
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
    env.source = makeSource();
    benchsupport::TimeKeeper keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);
    benchmark::Shutdown();
    summarise(keeper);
    unlink(env.source.c_str());
    environment = nullptr;
    return 0;
}
