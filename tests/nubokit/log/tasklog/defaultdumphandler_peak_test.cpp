// What the request dump costs a call answered with a large body: the process's peak, measured by a probe
// program of its own (tests/probes/dump_peak_probe.cpp) against nginx, with and without the SDK's handler.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/nginx.h"
#include "support/shell.h"
#include "support/tempdir.h"

namespace {

const size_t BODY_BYTES = 60u << 20;

// The dump keeps of a body only the head it writes, and nothing while it writes none: the peak grows by the
// body that the reply itself holds, whether the handler is installed and dump-all is on or not.
TEST(DumpPeak, ALargeReplyIsNotCopiedForTheDump)
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    // The sanitizers' shadow memory and quarantine of freed blocks stay resident: they say nothing of what a
    // call keeps.
    GTEST_SKIP() << "resident memory is not the program's under a sanitizer";
#endif
    testsupport::Nginx nginx;
    {
        // A listing's text, 1 MiB at a time.
        std::string chunk;
        while (chunk.size() < (1u << 20)) {
            chunk += "{\"id\":12345,\"name\":\"a file of the listing\"},\n";
        }
        chunk.resize(1u << 20);
        std::ofstream body(nginx.putFile("/files/large.json", ""), std::ios::binary);
        for (size_t written = 0; written < BODY_BYTES; written += chunk.size()) {
            body << chunk;
        }
    }
    const std::string url = nginx.httpUrl("/files/large.json");
    auto growthKiB = [&](const std::string& mode) {
        testsupport::TempDir folder;
        const testsupport::ShellResult run =
            testsupport::runShell(testsupport::shellQuote(DUMP_PEAK_PROBE_PATH) + " " + testsupport::shellQuote(url) +
                                  " " + mode + " " + testsupport::shellQuote(folder.path()));
        EXPECT_EQ(0, run.exitCode) << mode << ": " << run.output;
        std::istringstream output(run.output);
        long growth = -1;
        size_t length = 0;
        output >> growth >> length;
        EXPECT_EQ(BODY_BYTES, length) << mode;
        return growth;
    };
    const long withoutHandler = growthKiB("none");
    EXPECT_GE(withoutHandler, static_cast<long>(BODY_BYTES / 1024)) << "the reply's own body is resident";
    for (const char* mode : {"handler", "dump-all"}) {
        const long growth = growthKiB(mode);
        EXPECT_LE(growth * 10, withoutHandler * 14)
            << mode << ": " << growth << " KiB against " << withoutHandler << " KiB without a handler";
    }
}

} // namespace
