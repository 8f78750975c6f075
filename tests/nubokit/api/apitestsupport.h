#ifndef TESTS_NUBOKIT_API_APITESTSUPPORT_H
#define TESTS_NUBOKIT_API_APITESTSUPPORT_H

// The emulator as the service of the request-layer tests: every test gets freshly loaded deployment settings
// (so the address lists are built anew), a fresh SDK folder (so no HTTP-DNS answer is cached) and an
// emulator without recorded requests or fault rules. The SDK module is up, so address targets go through
// the resolver hook.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dns/dns.h"
#include "nubokit/api/apisignrequest.h"
#include "nubokit/nuboconfig.h"
#include "nubokitmodule.h"
#include "support/emulator.h"
#include "support/tempdir.h"
#include "utils/deployment.h"

namespace apitest {

const std::string ACCOUNT_HOST = "account.kwel.localhost";
// The address that a managed host's own name reaches.
const std::string NAME_ADDRESS = "127.0.0.1";
const std::string ATTEMPTS_PATH = "/api/attempts";

// An API family whose server is given.
class TestApi : public ApiSignRequest {
public:
    TestApi(const std::string& server, nubokit::TaskType type = nubokit::TASK_TYPE_ACCOUNT)
        : ApiSignRequest(type), m_server(server)
    {}
    std::string getServer() override { return m_server; }

private:
    std::string m_server;
};

class EmulatorTest : public ::testing::Test {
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
        fresh();
    }

    // A new start: settings reloaded, address lists to be rebuilt, no cache, nothing recorded.
    void fresh()
    {
        emulator->reset();
        ASSERT_TRUE(Deployment::loadFrom(emulator->deploymentPath()));
        folder.reset(new testsupport::TempDir());
        NuboConfig::instance()->setNubokitFolder(folder->path());
    }

    // The managed account host gets these addresses from HTTP-DNS.
    void answerAddresses(const std::string& addresses) const { emulator->setDnsAnswer(ACCOUNT_HOST, addresses, 600); }

    void fault(const std::string& role, const std::string& action, int status = 0, const char* body = nullptr,
               const std::string& address = std::string()) const
    {
        testsupport::FaultRule rule = testsupport::faultRule(role, ATTEMPTS_PATH, action);
        rule.status = status;
        if (body) {
            rule.body = std::string(body);
        }
        rule.address = address;
        emulator->addFault(rule);
    }

    void succeed(const std::string& role) const { fault(role, "status", 200, R"({"result":"ok","n":1})"); }

    // The listening addresses that the role's requests reached, in arrival order.
    static std::vector<std::string> addresses(const std::string& role)
    {
        std::vector<std::string> reached;
        for (const testsupport::RecordedRequest& request : emulator->requests(role)) {
            reached.push_back(request.address);
        }
        return reached;
    }

    // Where the attempts over the host's first n targets go: the first target twice, then the others.
    static std::vector<std::string> expectedAddresses(const std::string& host, int n)
    {
        std::vector<std::string> targets;
        DNS::getIpList(host, n, targets);
        std::vector<std::string> reached;
        for (size_t i = 0; i <= targets.size(); ++i) {
            const std::string& target = targets[i == 0 ? 0 : i - 1];
            reached.push_back(target == host ? NAME_ADDRESS : target);
        }
        return reached;
    }

    static testsupport::EmulatorProcess* emulator;
    std::unique_ptr<testsupport::TempDir> folder;
};

inline testsupport::EmulatorProcess* EmulatorTest::emulator = nullptr;

} // namespace apitest

#endif
