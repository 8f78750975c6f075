#ifndef TESTS_NUBOKIT_EVENT_EVENTTEST_H
#define TESTS_NUBOKIT_EVENT_EVENTTEST_H

// The emulator as the usage-event server of the event tests. Events are read back from the requests that
// the emulator recorded: the "d" parameter is percent-decoded and Base64-decoded with Qt, never with the
// SDK's own code, and its query split into keys and values.
//
// The process's sender (NuboInfoCollectBase::instance()) reads the application context once, on first use:
// the fixture installs a full context and makes the sender, so its identity is that context's (CTest runs
// every test in a process of its own). Tests that need another identity make a sender of their own.

#include <gtest/gtest.h>

#include <QByteArray>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "nubokit/event/nuboinfocollectbase.h"
#include "nubokit/nuboconfig.h"
#include "nubokit/task/thread/nubothreadpoolmanager.h"
#include "nubokitmodule.h"
#include "support/emulator.h"
#include "support/nubokittest.h"
#include "support/tempdir.h"
#include "utils/deployment.h"

namespace eventtest {

const std::string INFOS_PATH = "/zorvv6internet/infos.ads";

// One event as the server got it: the decoded query's keys and values in order.
struct Event {
    std::string target;
    std::string query;
    std::vector<std::pair<std::string, std::string>> fields;

    std::string value(const std::string& key) const
    {
        for (const auto& field : fields) {
            if (field.first == key) {
                return field.second;
            }
        }
        ADD_FAILURE() << "no " << key << " in " << query;
        return std::string();
    }
    std::string name() const { return value("p3"); }
    // p4, p5, ... as numbered by "pnum".
    std::vector<std::string> params() const
    {
        std::vector<std::string> values;
        const int count = std::stoi(value("pnum"));
        for (int n = 4; n < count; ++n) {
            values.push_back(value("p" + std::to_string(n)));
        }
        return values;
    }
};

// The "d" text of a target as it was sent (still percent-encoded).
inline std::string rawD(const std::string& target)
{
    const size_t d = target.find("&d=");
    return d == std::string::npos ? std::string() : target.substr(d + 3);
}

inline std::string decodeD(const std::string& target)
{
    const QByteArray base64 = QByteArray::fromPercentEncoding(QByteArray::fromStdString(rawD(target)));
    return QByteArray::fromBase64(base64).toStdString();
}

// Splits on "&" and the first "="; a value holding "&" is not told apart here.
inline std::vector<std::pair<std::string, std::string>> fieldsOf(const std::string& query)
{
    std::vector<std::pair<std::string, std::string>> fields;
    size_t begin = 0;
    while (begin <= query.size()) {
        size_t end = query.find('&', begin);
        if (end == std::string::npos) {
            end = query.size();
        }
        const std::string pair = query.substr(begin, end - begin);
        const size_t equals = pair.find('=');
        fields.emplace_back(pair.substr(0, equals),
                            equals == std::string::npos ? std::string() : pair.substr(equals + 1));
        begin = end + 1;
    }
    return fields;
}

class EventTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { emulator = new testsupport::EmulatorProcess(); }
    static void TearDownTestSuite()
    {
        delete emulator;
        emulator = nullptr;
    }

    void SetUp() override
    {
        GetNuboModule();
        emulator->reset();
        ASSERT_TRUE(Deployment::loadFrom(emulator->deploymentPath()));
        NuboConfig::instance()->setNubokitFolder(folder.path());
        // Made now, with the fixture's context, whatever context a test installs later.
        NuboInfoCollectBase::instance()->setSend(true);
    }

    // Every send queued so far, its completion and the resends it started, have run.
    static void settle() { NuboThreadPoolManager::instance()->waitForDone(); }

    // The events that reached the server, in arrival order.
    static std::vector<Event> events()
    {
        std::vector<Event> received;
        for (const testsupport::RecordedRequest& request : emulator->requests("usageEvents")) {
            Event event;
            event.target = request.target;
            event.query = decodeD(request.target);
            event.fields = fieldsOf(event.query);
            received.push_back(event);
        }
        return received;
    }

    static std::vector<std::string> names()
    {
        std::vector<std::string> found;
        for (const Event& event : events()) {
            found.push_back(event.name());
        }
        return found;
    }

    // The one event that arrived since the last reset.
    static Event onlyEvent()
    {
        settle();
        const std::vector<Event> received = events();
        if (received.size() != 1) {
            ADD_FAILURE() << received.size() << " events arrived";
            return Event();
        }
        return received[0];
    }

    static testsupport::EmulatorProcess* emulator;
    // Installed before the process's sender is first used.
    nubokittest::ScopedContext context{nubokittest::TestContext::full()};
    testsupport::TempDir folder;
};

inline testsupport::EmulatorProcess* EventTest::emulator = nullptr;

} // namespace eventtest

#endif
