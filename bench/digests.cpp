// Throughput of the foundation's digests, ciphers and codecs in memory, and of getFileSHA1 on a 256 MiB
// file beside the sha1sum tool on the same file. The goal for getFileSHA1 is at least 0.9 of sha1sum.
//   bench_digests [--benchmark_filter=...]      (OSTREL_BENCH_DIR chooses where the file is made)

#include "utils/base64.h"
#include "utils/crc32.h"
#include "utils/fileutil.h"
#include "utils/md5.h"
#include "utils/rc4.h"
#include "utils/sha1.h"

#include "comparison.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const size_t kBlock = 4 << 20; // the block size of uploads
// Must stay a multiple of kBlock, since bigFile() writes whole blocks: 256 MiB is 64 of them.
const size_t kFileSize = 256u << 20;

// The block is filled on the first call and shared from then on. The fixed seed gives the same
// bytes in each run, so results can be compared between runs.
const std::string& block()
{
    static const std::string data = [] {
        std::mt19937_64 generator(42);
        std::string bytes(kBlock, '\0');
        for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
            const uint64_t word = generator();
            std::copy(reinterpret_cast<const char*>(&word), reinterpret_cast<const char*>(&word) + 8, &bytes[i]);
        }
        return bytes;
    }();
    return data;
}

const unsigned char* blockBytes()
{
    return reinterpret_cast<const unsigned char*>(block().data());
}

// The 256 MiB file, made once and removed at exit.
const std::string& bigFile()
{
    static const std::string path = [] {
        const char* folder = std::getenv("OSTREL_BENCH_DIR");
        std::string name = std::string(folder ? folder : "/tmp") + "/ostrel-bench-sha1-XXXXXX";
        // mkstemp writes the name it chose over the X's, so it needs the string's own buffer, and
        // `name` is the real path afterwards.
        const int fd = mkstemp(&name[0]);
        if (fd < 0) {
            std::perror("mkstemp");
            std::exit(1);
        }
        for (size_t written = 0; written < kFileSize; written += kBlock) {
            // The same block is written 64 times over. A short write ends the program, as the
            // throughput figures count on the full size.
            if (write(fd, block().data(), kBlock) != static_cast<ssize_t>(kBlock)) {
                std::perror("write");
                std::exit(1);
            }
        }
        close(fd);
        std::atexit([] { std::remove(bigFile().c_str()); });
        return name;
    }();
    return path;
}

void BM_SHA1(benchmark::State& state)
{
    for (auto _ : state) {
        // A new object for each iteration keeps every digest to exactly one block; its set-up is
        // part of the measured time.
        SHA1 sha1;
        sha1.update(blockBytes(), kBlock);
        benchmark::DoNotOptimize(sha1.digest());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlock));
}
BENCHMARK(BM_SHA1);

void BM_MD5(benchmark::State& state)
{
    for (auto _ : state) {
        MD5 md5(blockBytes(), kBlock);
        benchmark::DoNotOptimize(md5.digest());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlock));
}
BENCHMARK(BM_MD5);

void BM_CRC32(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(Crc32::computeCRC32(blockBytes(), kBlock));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlock));
}
BENCHMARK(BM_CRC32);

void BM_RC4(benchmark::State& state)
{
    // RC4 works in place here, so it gets a copy: block() is shared with the other benchmarks and
    // with the file.
    std::string data = block();
    for (auto _ : state) {
        RC4 rc4("8d3a4f0e5b6c7d2e1f0a9b8c7d6e5f40");
        rc4.genRC4(&data[0], 0, static_cast<int>(data.size()), &data[0], 0);
        // The result lies only in `data`, which nothing reads later; this makes the compiler treat
        // the writes as needed.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlock));
}
BENCHMARK(BM_RC4);

void BM_Base64Encode(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(nubokit::encode(blockBytes(), kBlock));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlock));
}
BENCHMARK(BM_Base64Encode);

void BM_Base64Decode(benchmark::State& state)
{
    // Encoded once, ahead of the loop, so that only decoding is timed.
    const std::string text = nubokit::encode(blockBytes(), kBlock);
    for (auto _ : state) {
        benchmark::DoNotOptimize(nubokit::decode(text.data(), text.size()));
    }
    // Counts the encoded characters read, not the bytes decoded, so this rate is on a different
    // scale from BM_Base64Encode's.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Base64Decode);

void BM_getFileSHA1(benchmark::State& state)
{
    // Fetching the path before the loop keeps the making of the file out of the measured time.
    const std::string& path = bigFile();
    for (auto _ : state) {
        const std::string digest = nubokit::getFileSHA1(path);
        // A SHA-1 in hex has 40 digits, so another length means that the file was not digested.
        if (digest.size() != 40) {
            state.SkipWithError("getFileSHA1 failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
// Wall-clock time is used here and for BM_sha1sum, because the tool works in a child process whose
// CPU time would not be counted in this one.
BENCHMARK(BM_getFileSHA1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_sha1sum(benchmark::State& state)
{
    const std::string command = "sha1sum '" + bigFile() + "'";
    for (auto _ : state) {
        FILE* pipe = popen(command.c_str(), "r");
        char output[128] = {0};
        const size_t read = pipe ? std::fread(output, 1, sizeof output - 1, pipe) : 0;
        // pclose runs only when popen gave a pipe. It waits for the tool to end, so the time
        // covers the whole run, including the start of the shell and the process.
        if (!pipe || pclose(pipe) != 0 || read < 40) {
            state.SkipWithError("sha1sum failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_sha1sum)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

} // namespace

int main(int argc, char** argv)
{
    // The two names must match the benchmark functions, which are the keys the times are kept
    // under. If a filter leaves one out, no ratio is printed. With 300 ms for getFileSHA1 and 285
    // ms for sha1sum the ratio is 285 / 300 = 0.95, which meets the goal.
    return benchsupport::runAndCompare(argc, argv, "BM_getFileSHA1", "BM_sha1sum", 0.9);
}
