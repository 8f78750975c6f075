#ifndef TESTS_DZELSDK_DZELTEST_H
#define TESTS_DZELSDK_DZELTEST_H

#include "support/shell.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <ostream>
#include <string>

// Failures show texts as texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace dzeltest {

// A task that runs in a process of its own (see runChild): it writes its findings as text and returns the
// process's exit code.
using ChildTask = int (*)(std::string& output);

// Makes `task` known under `name`; use at namespace scope: `const dzeltest::ChildTaskName x("name", task);`.
struct ChildTaskName {
    ChildTaskName(const char* name, ChildTask task);
};

// Runs this test program again with `environment` ("NAME=value" words, shell-quoted by the caller) in front;
// instead of the tests, the new process runs the task named `name` and exits. Returns its exit code and the
// text the task wrote.
testsupport::ShellResult runChild(const std::string& name, const std::string& environment = std::string());

// Collects the warnings that Qt's logging receives while it lives.
class WarningCapture {
public:
    WarningCapture();
    ~WarningCapture();
    QStringList messages() const;
};

// Lower-case hex of `bytes`.
std::string hex(const std::string& bytes);

// Makes the process's QCoreApplication the first time; network requests and host processes need one.
void ensureApplication();
// Runs the event loop until `done` holds or `timeoutMs` passed; whether `done` held.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 30000);

} // namespace dzeltest

#endif
