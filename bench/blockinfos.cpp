// BlockInfos::parseFile on a 1 GiB file beside OpenSSL's MD5 of the same bytes in memory, the slowest of its
// three digests and so the bound of a pass that reads the file once and computes each block's SHA-1 and MD5
// and the whole file's SHA-1 side by side (goal: at least 0.9 of it), and beside sha1sum followed by md5sum
// on the same file (reported).
//   bench_blockinfos [--benchmark_filter=...]      (OSTREL_BENCH_DIR chooses where the file is made)

#include "nubokit/model/kwel/blockinfos.h"

#include "comparison.h"

#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <fcntl.h>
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

// The MD5 of the file's bytes as they lie in the page cache, mapped in whole, by OpenSSL's EVP interface.
void BM_md5InMemory(benchmark::State& state)
{
    const int fd = open(bigFile().c_str(), O_RDONLY);
    void* const mapped = fd < 0 ? MAP_FAILED : mmap(nullptr, kFileSize, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (fd >= 0) {
        close(fd);
    }
    if (mapped == MAP_FAILED) {
        state.SkipWithError("cannot map the file");
        return;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    for (auto _ : state) {
        if (EVP_Digest(mapped, kFileSize, digest, nullptr, EVP_md5(), nullptr) != 1) {
            state.SkipWithError("EVP_Digest failed");
            break;
        }
        benchmark::DoNotOptimize(digest);
    }
    munmap(mapped, kFileSize);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_md5InMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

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
    return benchsupport::runAndCompare(
        argc, argv, {{"BM_parseFile", "BM_md5InMemory", 0.9}, {"BM_parseFile", "BM_sha1sumThenMd5sum", 0}});
}
