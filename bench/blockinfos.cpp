// BlockInfos::parseFile on a 1 GiB file beside sha1sum followed by md5sum on the same file. parseFile
// reads the file once and keeps three digests (each block's SHA-1 and MD5, the whole file's SHA-1); the
// goal is to take no longer than the two tools run one after the other.
//   bench_blockinfos [--benchmark_filter=...]      (OSTREL_BENCH_DIR chooses where the file is made)

#include "nubokit/model/kwel/blockinfos.h"

#include "comparison.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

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

void BM_parseFile(benchmark::State& state)
{
    const std::string& path = bigFile();
    for (auto _ : state) {
        const nubokit::BlockInfos blocks = nubokit::BlockInfos::parseFile(path);
        benchmark::DoNotOptimize(blocks.getSha1().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_parseFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_sha1sumThenMd5sum(benchmark::State& state)
{
    const std::string quoted = "'" + bigFile() + "'";
    for (auto _ : state) {
        if (!runTool("sha1sum " + quoted) || !runTool("md5sum " + quoted)) {
            state.SkipWithError("sha1sum or md5sum failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_sha1sumThenMd5sum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return benchsupport::runAndCompare(argc, argv, "BM_parseFile", "BM_sha1sumThenMd5sum", 1.0);
}
