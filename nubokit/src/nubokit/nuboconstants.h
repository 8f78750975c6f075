#ifndef NUBOKIT_NUBOCONSTANTS_H
#define NUBOKIT_NUBOCONSTANTS_H

// Text constants of the SDK: the names of the headers that signing adds and of the session members that the
// account server answers with. Later API families add their own names here, all beginning with API_KEY_.
// The line ends NEW_LINE and NEW_LINE_NO_RETURN come from the foundation's "utils/stringutil.h".

#include <string>

namespace nubokit {

extern const std::string EMPTY_STRING;

// The version field of "ZORV-2:<access id>:<hash>".
extern const char* const SZ_SIGNATURE_VERSION;

// The result text with which a refused id or name reaches onFailed (code 0).
extern const char* const INVALID_ARGUMENT_RESULT;

// Signed-request headers, in the order the signing adds them.
extern const char* const API_KEY_CONTENT_TYPE;
extern const char* const API_KEY_CONTENT_MD5;
extern const char* const API_KEY_DATE;
extern const char* const API_KEY_AUTHORIZATION;
extern const char* const API_KEY_X_SDK_VER;
extern const char* const API_KEY_X_APP_NAME;
extern const char* const API_KEY_X_APP_VERSION;
extern const char* const API_KEY_X_APP_CHANNEL;
extern const char* const API_KEY_X_CLIENT_VER;
extern const char* const API_KEY_DEVICE_ID;
extern const char* const API_KEY_DEVICE_NAME;
extern const char* const API_KEY_DEVICE_TYPE;
extern const char* const API_KEY_ACCEPT_LANG;
extern const char* const API_KEY_X_PLATFORM;
extern const char* const API_KEY_X_PLATFORM_LANG;
extern const char* const API_KEY_USER_AGENT;
extern const char* const API_KEY_ZAROVO_COOKIE;

// Builder headers.
extern const char* const API_KEY_ACCEPT_ENCODING;
extern const char* const API_KEY_HOST;
extern const char* const API_KEY_COOKIE;
// The account server's session header.
extern const char* const API_KEY_ZORV_SID_HEADER;

// Members of a session reply.
extern const char* const API_KEY_ACCESSID;
extern const char* const API_KEY_SECRETKEY;
extern const char* const API_KEY_ZORV_SID;
extern const char* const API_KEY_USERID;
extern const char* const API_KEY_FIRSTLOGIN;
extern const char* const API_KEY_TOKEN;
extern const char* const API_KEY_LOGIN_MODE;
extern const char* const API_KEY_CHANGEPWD;
extern const char* const API_KEY_SESSION;
extern const char* const API_KEY_SSID;

// Members of an error reply.
extern const char* const API_KEY_RESULT;
extern const char* const API_KEY_CODE;
extern const char* const API_KEY_MSG;

} // namespace nubokit

#endif
