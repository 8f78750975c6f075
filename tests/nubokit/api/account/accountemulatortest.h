#ifndef TESTS_NUBOKIT_API_ACCOUNT_ACCOUNTEMULATORTEST_H
#define TESTS_NUBOKIT_API_ACCOUNT_ACCOUNTEMULATORTEST_H

// The account APIs against the emulator: the configured account server is the emulator's (from its
// deployment settings), and account requests are signed with its application key pair.

#include <QJsonObject>

#include <string>

#include "nubokit/api/account/accountloginapi.h"
#include "nubokit/api/account/accountqueryapi.h"
#include "utils/codec.h"

#include "../operationtest.h"

namespace accounttest {

class AccountEmulatorTest : public operationtest::OperationTest {
protected:
    void SetUp() override
    {
        operationtest::OperationTest::SetUp();
        // The pair as the emulator's own settings give it, to check the signatures against.
        const QJsonObject pair = emulator->deployment().value("appKeyPair").toObject();
        appAccessId = pair.value("accessId").toString().toStdString();
        appSecretKey = pair.value("secretKey").toString().toStdString();
        accountUrl = emulator->url("account");
    }

    // A session id as it must appear in a path, a password as it must appear in a sign-in body.
    std::string cipher(const std::string& text) const { return nubokit::encrypt(text, appSecretKey); }

    AccountLoginApi login;
    AccountQueryApi query;
    std::string appAccessId;
    std::string appSecretKey;
    std::string accountUrl;
};

} // namespace accounttest

#endif
