/*
 * Pins down what each exception class answers when asked through a NuboException reference: code,
 * curl code, result name, retry advice and kind of network failure. A table pairs each exception
 * with its expected answers, and a loop asks the same questions of every entry, so the answers
 * must come from the object's real class. A second test throws a result exception and catches it
 * as std::exception.
 */
#include "exception/nubohttpexception.h"
#include "exception/nuboexception.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <typeinfo>
#include <string>
#include <vector>

namespace {

struct Expected {
    const char* name;
    // A pointer to the base keeps the object whole; stored by value it would be cut down to a
    // plain NuboException.
    std::shared_ptr<NuboException> error;
    int code;
    // Errors without a curl transfer behind them give -1, since 0 is curl's own code for success.
    int curlCode;
    const char* result;
    bool retry;
    // At most one of the four is true in a case. The partial transfer sets none of them and is
    // retried all the same.
    bool socketTimeout, connectTimeout, socket, connect;
};

TEST(NuboException, QueriesOfEachClassSeenThroughTheBase)
{
    using Http = NuboHttpException;
    // Both timeouts carry curl code 28, so the kind given to the constructor has to tell them
    // apart. An XML error with 404 and a result name is final, while one with 500 and no name is
    // retried.
    const Expected cases[] = {
        {"base", std::make_shared<NuboException>("m"), 0, -1, "", false, false, false, false, false},
        {"base with code", std::make_shared<NuboException>("m", 404), 404, -1, "", false, false, false, false, false},
        {"json", std::make_shared<NuboJsonException>("m"), 0, -1, "", false, false, false, false, false},
        {"result", std::make_shared<NuboResultException>("AccountNotExist", "m", 403), 403, -1, "AccountNotExist",
         false, false, false, false, false},
        {"xml with code", std::make_shared<NuboXmlException>("NoSuchKey", "<Error/>", 404), 404, -1, "NoSuchKey", false,
         false, false, false, false},
        {"xml without code", std::make_shared<NuboXmlException>("", "<Error/>", 500), 500, -1, "", true, false, false,
         false, false},
        {"html", std::make_shared<NuboHtmlException>("<html/>", 500), 500, -1, "", true, false, false, false, false},
        {"socket timeout", std::make_shared<Http>(Http::SOCKET_TIMEOUT, CURLE_OPERATION_TIMEDOUT, 0, "t"), 0, 28, "",
         true, true, false, false, false},
        {"connect timeout", std::make_shared<Http>(Http::CONNECT_TIMEOUT, CURLE_OPERATION_TIMEDOUT, 0, "t"), 0, 28, "",
         true, false, true, false, false},
        {"connect failure", std::make_shared<Http>(Http::CONNECT_FAILURE, CURLE_COULDNT_CONNECT, 0, "t"), 0, 7, "",
         true, false, false, false, true},
        {"socket failure", std::make_shared<Http>(Http::SOCKET_FAILURE, CURLE_RECV_ERROR, 0, "t"), 0, 56, "", true,
         false, false, true, false},
        {"other transfer failure", std::make_shared<Http>(Http::TRANSFER_FAILURE, CURLE_PARTIAL_FILE, 206, "t"), 206,
         18, "", true, false, false, false, false},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.name);
        const NuboException& e = *c.error;
        EXPECT_EQ(c.code, e.getCode());
        EXPECT_EQ(c.curlCode, e.getCurlCode());
        // A class without a result answers with an empty text and not with null.
        ASSERT_NE(nullptr, e.getResult());
        EXPECT_STREQ(c.result, e.getResult());
        EXPECT_EQ(c.retry, e.needRetry());
        EXPECT_EQ(c.socketTimeout, e.isSocketTimeoutException());
        EXPECT_EQ(c.connectTimeout, e.isConnectTimeoutException());
        EXPECT_EQ(c.socket, e.isSocketException());
        EXPECT_EQ(c.connect, e.isConnectException());
    }
}

TEST(NuboException, CaughtByReferenceKeepsMessageAndResult)
{
    try {
        throw NuboResultException("InvalidSession", "session expired", 401);
    } catch (const std::exception& e) {
        EXPECT_STREQ("session expired", e.what());
        // The cast gives null if the caught type does not derive from NuboException, so the
        // assertion must come before base is used.
        const NuboException* base = dynamic_cast<const NuboException*>(&e);
        ASSERT_NE(nullptr, base);
        EXPECT_STREQ("InvalidSession", base->getResult());
        EXPECT_EQ(401, base->getCode());
        // Only the exact type is named by its result in the usage events; an XML error is not.
        EXPECT_TRUE(typeid(*base) == typeid(NuboResultException));
    }
}

} // namespace
