/*
 * Defines the SDK's shared names: HTTP header names, lower-case field names and a few fixed texts.
 * They are plain constants with no logic, but their exact spelling matters to whoever compares or
 * sends them.
 */
#include "nubokit/nuboconstants.h"

namespace nubokit {

// A real object, so a function that returns a const std::string reference can refer to it without
// creating a temporary.
const std::string EMPTY_STRING;

// Kept as text; the same digit stands in the "ZORV-2:" prefix of a signature.
const char* const SZ_SIGNATURE_VERSION = "2";

const char* const INVALID_ARGUMENT_RESULT = "InvalidArgument";

const char* const API_KEY_CONTENT_TYPE = "Content-Type";
const char* const API_KEY_CONTENT_MD5 = "Content-MD5";
const char* const API_KEY_DATE = "Date";
const char* const API_KEY_AUTHORIZATION = "Authorization";
const char* const API_KEY_X_SDK_VER = "X-Sdk-Ver";
const char* const API_KEY_X_APP_NAME = "X-App-Name";
const char* const API_KEY_X_APP_VERSION = "X-App-Version";
const char* const API_KEY_X_APP_CHANNEL = "X-App-Channel";
const char* const API_KEY_X_CLIENT_VER = "X-Client-Ver";
const char* const API_KEY_DEVICE_ID = "Device-Id";
const char* const API_KEY_DEVICE_NAME = "Device-Name";
const char* const API_KEY_DEVICE_TYPE = "Device-Type";
const char* const API_KEY_ACCEPT_LANG = "Accept-Language";
const char* const API_KEY_X_PLATFORM = "X-Platform";
const char* const API_KEY_X_PLATFORM_LANG = "X-Platform-Language";
const char* const API_KEY_USER_AGENT = "User-Agent";
// Differs from API_KEY_COOKIE only in case. HTTP treats the two header names as equal, but an
// ordinary string comparison does not.
const char* const API_KEY_ZAROVO_COOKIE = "Cookie";

const char* const API_KEY_ACCEPT_ENCODING = "Accept-Encoding";
const char* const API_KEY_HOST = "host";
const char* const API_KEY_COOKIE = "cookie";
const char* const API_KEY_ZORV_SID_HEADER = "ZORV-Sid";

const char* const API_KEY_ACCESSID = "accessid";
const char* const API_KEY_SECRETKEY = "secretkey";
// Spelled with an underscore, whereas the header name ZORV-Sid has a hyphen, so even a comparison
// that ignores case keeps them apart.
const char* const API_KEY_ZORV_SID = "zorv_sid";
const char* const API_KEY_USERID = "userid";
const char* const API_KEY_FIRSTLOGIN = "firstlogin";
const char* const API_KEY_TOKEN = "token";
const char* const API_KEY_LOGIN_MODE = "loginmode";
const char* const API_KEY_CHANGEPWD = "changepwd";
const char* const API_KEY_SESSION = "session";
const char* const API_KEY_SSID = "ssid";

const char* const API_KEY_RESULT = "result";
const char* const API_KEY_CODE = "code";
const char* const API_KEY_MSG = "msg";

} // namespace nubokit
