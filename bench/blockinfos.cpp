// BlockInfos::parseFile on a 1 GiB file beside OpenSSL's MD5 of the same bytes in memory, the slowest of its
// three digests and so the bound of a pass that reads the file once and computes each block's SHA-1 and MD5
// and the whole file's SHA-1 side by side (goal: at least 0.9 of it), and beside sha1sum followed by md5sum
// on the same file (reported).
//   bench_blockinfos [--benchmark_filter=...]      (OSTREL_BENCH_DIR chooses where the file is made)

#include "nubokit/model/kwel/blockinfos.h"

#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <sys/mman.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

const size_t kChunk = 4 << 20;
const size_t kFileSize = size_t(1) << 30;

// The 1 GiB file of pseudo-random bytes, made once and removed at exit.
const std::string& bigFile()
{
    static const std::string path = [] {
        std::mt19937_64 generator(42);
        std::vector<uint64_t> chunk(kChunk / sizeof(uint64_t));
        const char* folder = std::getenv("OSTREL_BENCH_DIR");
        std::string name = std::string(folder ? folder : "/tmp") + "/ostrel-bench-blocks-XXXXXX";
        const int fd = mkstemp(&name[0]);
        if (fd < 0) {
            std::perror("mkstemp");
            std::exit(1);
        }
        for (size_t written = 0; written < kFileSize; written += kChunk) {
            for (uint64_t& word : chunk) {
                word = generator();
            }
            if (write(fd, chunk.data(), kChunk) != static_cast<ssize_t>(kChunk)) {
                std::perror("write");
                std::exit(1);
            }
        }
        close(fd);
        static const std::string removeAtExit = name;
        std::atexit([] { unlink(removeAtExit.c_str()); });
        return name;
    }();
    return path;
}

bool runTool(const std::string& command)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return false;
    }
    char output[256];
    const size_t read = std::fread(output, 1, sizeof output, pipe);
    return pclose(pipe) == 0 && read >= 32;
}

// The file's bytes as they lie in the page cache, mapped in whole; null when they cannot be.
const unsigned char* mappedFile()
{
    static const unsigned char* const mapped = [] {
        const int fd = open(bigFile().c_str(), O_RDONLY);
        void* const bytes =
            fd < 0 ? MAP_FAILED : mmap(nullptr, kFileSize, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (fd >= 0) {
            close(fd);
        }
        return bytes == MAP_FAILED ? nullptr : static_cast<const unsigned char*>(bytes);
    }();
    return mapped;
}

bool parseFile()
{
    const nubokit::BlockInfos blocks = nubokit::BlockInfos::parseFile(bigFile());
    return blocks.getSha1().size() == 40;
}

// The bound of parseFile: the slowest of its digests over the same bytes, with nothing to read.
bool md5InMemory()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    return EVP_Digest(mappedFile(), kFileSize, digest, nullptr, EVP_md5(), nullptr) == 1;
}

bool sha1sumThenMd5sum()
{
    const std::string quoted = "'" + bigFile() + "'";
    return runTool("sha1sum " + quoted) && runTool("md5sum " + quoted);
}

struct Contender {
    const char* name;
    bool (*run)();
    double seconds;
    int runs;
};

Contender contenders[] = {
    {"BlockInfos::parseFile", parseFile, 0, 0},
    {"MD5 in memory (EVP)", md5InMemory, 0, 0},
    {"sha1sum then md5sum", sha1sumThenMd5sum, 0, 0},
};
const size_t kContenders = sizeof contenders / sizeof contenders[0];

// Each iteration runs the three contenders once, in an order that rotates, so that the load of a shared
// machine falls on all of them alike; the iteration's time is parseFile's.
void BM_parseFile(benchmark::State& state)
{
    if (!mappedFile()) {
        state.SkipWithError("cannot map the file");
        return;
    }
    size_t iteration = 0;
    for (auto _ : state) {
        double parseSeconds = 0;
        for (size_t turn = 0; turn < kContenders; ++turn) {
            Contender& contender = contenders[(turn + iteration) % kContenders];
            const auto start = std::chrono::steady_clock::now();
            if (!contender.run()) {
                state.SkipWithError((std::string(contender.name) + " failed").c_str());
                return;
            }
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            contender.seconds += elapsed.count();
            ++contender.runs;
            if (contender.run == parseFile) {
                parseSeconds = elapsed.count();
            }
        }
        state.SetIterationTime(parseSeconds);
        ++iteration;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_parseFile)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double parse = contenders[0].seconds;
    if (parse <= 0) {
        return 0;
    }
    std::printf("\nSummary (1 GiB, in turns)\n");
    for (const Contender& contender : contenders) {
        std::printf("  %-22s %.0f MiB/s\n", contender.name,
                    contender.runs * double(kFileSize) / contender.seconds / (1 << 20));
    }
    const double md5Ratio = contenders[1].seconds / parse;
    std::printf("  parseFile against MD5 in memory: ratio %.3f (goal 0.9%s)\n", md5Ratio,
                md5Ratio >= 0.9 ? " met" : ", not met");
    std::printf("  parseFile against sha1sum then md5sum: ratio %.3f\n", contenders[2].seconds / parse);
    return 0;
}
