// How far one call answered with a large body raises the process's peak resident memory, with or without the
// request dump, measured in a process of its own so that nothing else of a test run counts:
//   dump_peak_probe <URL> <none|handler|dump-all> <SDK folder>
// The SDK is brought up as a program does, with its task log in the folder at the debug level, so that every line
// the dump makes is written. Then the call runs with no handler, the SDK's
// handler with dump-all off, or with dump-all on, and the log is written out. Prints the growth of the peak
// over the resident memory before the call (VmHWM after a reset through /proc/self/clear_refs), in KiB, and
// the length of the body; exit status 0 when the call succeeded.

#include "http/reqresdumper.h"
#include "http/request.h"
#include "http/response.h"
#include "nubokit/log/tasklog/defaultdumphandlerimpl.h"
#include "nubokit/log/tasklog/nubotasklog.h"
#include "nubokit/nuboconfig.h"
#include "nubokit/task/thread/nubothreadpoolmanager.h"
#include "nubokitmodule.h"
#include "support/processstatus.h"

#include <exception>
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4) {
        return 2;
    }
    const std::string mode = argv[2];
    // The module brings the task log up with the configuration: its writer and the SDK's dump handler.
    GetNuboModule();
    NuboConfig::instance()->setNubokitFolder(argv[3]);
    NuboTaskLog::setLogLevel(nubokit::NUBOTASK_LOG_DEBUG);
    if (mode == "none") {
        ReqResDumper::setDumpHandler(nullptr);
    } else if (mode == "handler" || mode == "dump-all") {
        DumpHandlerImplInitor::init();
        NuboConfig::instance()->setNubokitLogDumpAll(mode == "dump-all");
    } else {
        return 2;
    }
    // From here on the peak counts from what is resident now.
    if (!(std::ofstream("/proc/self/clear_refs") << "5")) {
        return 3;
    }
    const long before = testsupport::statusKiB("VmRSS");
    size_t length = 0;
    bool succeeded = false;
    try {
        Request request("peak");
        const Response response = request.url(argv[1]).get().execute();
        length = response.bodyString().size();
        succeeded = response.isSuccessful();
    } catch (const std::exception& error) {
        std::cerr << error.what() << std::endl;
    }
    NuboThreadPoolManager::instance()->waitForDone();
    std::cout << testsupport::statusKiB("VmHWM") - before << " " << length << std::endl;
    return succeeded ? 0 : 1;
}
