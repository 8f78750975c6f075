/*
 * Runs named tasks in fresh processes of the test program itself, and helps tests to record Qt
 * warnings and wait on the event loop. Tasks enter a map during static initialization. runChild
 * starts the program again with a task's name and an output path in the environment; ChildDispatch
 * finds them before the first test, runs the task, writes its text to that path and exits, and
 * runChild reads the file back.
 */
#include "dzeltest.h"

#include "support/tempdir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>
#include <QMutex>
#include <QMutexLocker>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

namespace dzeltest {

namespace {

const char TASK_VARIABLE[] = "DZELSDK_TEST_TASK";
const char OUTPUT_VARIABLE[] = "DZELSDK_TEST_OUTPUT";

std::map<std::string, ChildTask>& tasks()
{
    // Built at first use, so registrations from other source files find it ready whatever order
    // their static objects are made in.
    static std::map<std::string, ChildTask> registry;
    return registry;
}

// A child process starts like any run of the program; the environment's set-up, which gtest runs after every
// static registration, turns it to its task before the first test.
class ChildDispatch : public ::testing::Environment {
public:
    void SetUp() override
    {
        const char* name = std::getenv(TASK_VARIABLE);
        if (!name) {
            return;
        }
        const auto found = tasks().find(name);
        if (found == tasks().end()) {
            std::fprintf(stderr, "no child task named %s\n", name);
            std::exit(2);
        }
        std::string output;
        const int code = found->second(output);
        // The temporary stream closes at the end of this statement; std::exit would not destroy a
        // local one, and its buffered text would be lost.
        std::ofstream(std::getenv(OUTPUT_VARIABLE), std::ios::binary) << output;
        std::fflush(nullptr);
        std::exit(code);
    }
};

[[maybe_unused]] const auto* const dispatch = ::testing::AddGlobalTestEnvironment(new ChildDispatch);

QMutex warningsMutex;
QStringList warnings;
QtMessageHandler previousHandler = nullptr;

void collectWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg) {
        QMutexLocker lock(&warningsMutex);
        warnings.append(message);
    }
    // The lock is released by now, so a handler further down may log a warning itself without a
    // deadlock.
    previousHandler(type, context, message);
}

} // namespace

ChildTaskName::ChildTaskName(const char* name, ChildTask task)
{
    tasks()[name] = task;
}

testsupport::ShellResult runChild(const std::string& name, const std::string& environment)
{
    testsupport::TempDir dir;
    const std::string outputPath = dir.file("output");
    // Resolved here, because inside the shell command the link would name another process's
    // program.
    const std::string program = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().toStdString();
    testsupport::ShellResult result =
        testsupport::runShell("env " + std::string(TASK_VARIABLE) + "=" + testsupport::shellQuote(name) + " " +
                              OUTPUT_VARIABLE + "=" + testsupport::shellQuote(outputPath) + " " + environment + " " +
                              testsupport::shellQuote(program) + " >/dev/null");
    std::ifstream in(outputPath, std::ios::binary);
    result.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return result;
}

WarningCapture::WarningCapture()
{
    QMutexLocker lock(&warningsMutex);
    warnings.clear();
    // Captures must not nest: a second one would store collectWarning as its own predecessor and
    // recurse.
    previousHandler = qInstallMessageHandler(collectWarning);
}

WarningCapture::~WarningCapture()
{
    qInstallMessageHandler(previousHandler);
}

QStringList WarningCapture::messages() const
{
    QMutexLocker lock(&warningsMutex);
    return warnings;
}

void ensureApplication()
{
    static int argc = 1;
    // QCoreApplication keeps using argc and argv, so they must live as long as it does.
    static char name[] = "dzelsdk_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        new QCoreApplication(argc, argv);
    }
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    ensureApplication();
    const QDeadlineTimer deadline(timeoutMs);
    // The condition is asked before the deadline, so one that already holds succeeds even with a
    // timeout of 0.
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 0x0F];
    }
    return out;
}

} // namespace dzeltest
