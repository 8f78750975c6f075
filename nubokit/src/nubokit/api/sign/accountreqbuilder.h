#ifndef NUBOKIT_API_SIGN_ACCOUNTREQBUILDER_H
#define NUBOKIT_API_SIGN_ACCOUNTREQBUILDER_H

#include <string>

#include "nubokit/api/sign/signreqbuilder.h"

// The builder of every account-server request: signed with the application key pair of the SDK
// configuration instead of a user's session, and carrying "X-App-Version" right after the default headers
// (signing adds it once more). A change of the configured pair takes effect for the next builder; existing
// builders keep the pair they copied. Made on any thread.
class AccountReqBuilder : public SignReqBuilder {
public:
    AccountReqBuilder(const std::string& server, SignReqBuilder::Req req);
    ~AccountReqBuilder() override;

    // For request dumps: whether `text` contains the configured application access id, or that id is empty.
    static bool isContainsAppAccessId(const std::string& text);
};

#endif
