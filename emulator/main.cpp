// kwel-emulator: a local Kwel service for the tests and the demo.
//
//   kwel-emulator --state-dir <dir> [--users <fixture.json>] [--max-requests <n>]
//
// Writes <dir>/deployment.json and the test CA, prints one line "listening <json>" and serves until SIGTERM,
// SIGINT, or the end of its standard input when that is a pipe or a terminal.

#include "core/emulator.h"

#include <QJsonDocument>

#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#ifndef OSTREL_EMULATOR_DEFAULT_FIXTURE
#define OSTREL_EMULATOR_DEFAULT_FIXTURE ""
#endif

namespace {

int usage(const char* message)
{
    if (message)
        std::cerr << "kwel-emulator: " << message << "\n";
    std::cerr << "usage: kwel-emulator --state-dir <dir> [--users <fixture.json>] [--max-requests <n>]\n";
    return 2;
}

// A parent that holds our standard input as a pipe stops us by closing it, so an emulator never outlives the
// test that started it. /dev/null or a file says nothing, so it is not watched.
bool stdinIsWatched()
{
    struct stat info {};
    if (::fstat(STDIN_FILENO, &info) != 0)
        return false;
    return S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode) || ::isatty(STDIN_FILENO);
}

void waitForStop(int signalFd)
{
    bool watchStdin = stdinIsWatched();
    pollfd waiters[2] = {{signalFd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    for (;;) {
        int ready = ::poll(waiters, watchStdin ? 2 : 1, -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (waiters[0].revents)
            return;
        if (waiters[1].revents) {
            char buffer[256];
            ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (count <= 0 && !(count < 0 && errno == EINTR))
                return;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Request bodies and replies of many megabytes come and go on connection threads. A fixed threshold
    // keeps each in a mapping of its own that goes back to the system when freed; glibc's moving one would
    // soon serve them from heaps that stay at their largest.
    ::mallopt(M_MMAP_THRESHOLD, 1024 * 1024);

    emulator::EmulatorOptions options;
    options.fixturePath = OSTREL_EMULATOR_DEFAULT_FIXTURE;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if ((argument == "--state-dir" || argument == "--users") && i + 1 < argc) {
            (argument == "--state-dir" ? options.stateDir : options.fixturePath) = argv[++i];
        } else if (argument == "--max-requests" && i + 1 < argc) {
            char* end = nullptr;
            const unsigned long long count = std::strtoull(argv[++i], &end, 10);
            if (*argv[i] == '\0' || *end != '\0' || count == 0)
                return usage("--max-requests needs a positive number");
            options.maxRecordedRequests = static_cast<size_t>(count);
        } else if (argument == "--help" || argument == "-h") {
            usage(nullptr);
            return 0;
        } else {
            return usage(("unknown argument " + argument).c_str());
        }
    }
    if (options.stateDir.empty())
        return usage("--state-dir is required");
    if (options.fixturePath.empty())
        return usage("--users is required");
    if (::mkdir(options.stateDir.c_str(), 0700) != 0 && errno != EEXIST) {
        std::cerr << "kwel-emulator: cannot make " << options.stateDir << ": " << std::strerror(errno) << "\n";
        return 1;
    }

    // Threads inherit this mask, so only the signalfd below sees the stop signals.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    int signalFd = ::signalfd(-1, &stopSignals, SFD_CLOEXEC);
    ::signal(SIGPIPE, SIG_IGN);

    try {
        emulator::Emulator service(options);
        service.start();
        std::string line =
            "listening " + QJsonDocument(service.listeningInfo()).toJson(QJsonDocument::Compact).toStdString() + "\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
        waitForStop(signalFd);
        service.stop();
    } catch (const std::exception& error) {
        std::cerr << "kwel-emulator: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
