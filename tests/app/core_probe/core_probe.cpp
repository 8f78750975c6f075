// Runs one application-core operation in a process of its own, for tests that need a fresh process: the
// user's settings store and the session bus are bound once per process.
//   app_core_probe first-start <count>     prints isFirstStartApp of <count> calls, space-separated (1/0)

#include "core/info/system_util.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == "first-start") {
        const int count = args[2].toInt();
        std::string out;
        for (int i = 0; i < count; ++i) {
            out += (i ? " " : "") + std::string(SystemUtil::isFirstStartApp() ? "1" : "0");
        }
        std::printf("%s\n", out.c_str());
        return 0;
    }
    std::fprintf(stderr, "usage: app_core_probe first-start <count>\n");
    return 2;
}
