#ifndef NUBOKIT_INUBOCONTEXT_H
#define NUBOKIT_INUBOCONTEXT_H

// The application's identity and the server addresses by role, supplied by the application and held by the
// SDK configuration through weak references. Every getter returns a borrowed, zero-terminated text or null;
// the text must stay valid while the caller holds the context, even when the same getter is called again,
// and the getters may be called from several threads at once.

namespace nubokit {

class INuboContext {
public:
    virtual ~INuboContext() = default;
    virtual const char* getPlatform() = 0;
    virtual const char* getPlatformLanguage() = 0;
    virtual const char* getAppName() = 0;
    virtual const char* getAppVersion() = 0;
    virtual const char* getAppChannel() = 0;
    virtual const char* getDeviceId() = 0;
    virtual const char* getDeviceName() = 0;
    virtual const char* getDeviceType() = 0;
    virtual const char* getUserAgent() = 0;
    virtual const char* getXClientVer() = 0;
    virtual const char* getZarovoCookie() = 0;
    virtual const char* getAppPlatformUId() = 0;
};

class INuboKwelContext {
public:
    virtual ~INuboKwelContext() = default;
    virtual const char* getKwelServer() = 0;
    virtual const char* getDriveServer() = 0;
    virtual const char* getPDFPriServer() = 0;
    virtual const char* getOnlineSecurityServer() = 0;
    virtual const char* getOpenApiServer() = 0;
    virtual const char* getVasPrivilegeServer() = 0;
};

class INuboAccountContext {
public:
    virtual ~INuboAccountContext() = default;
    virtual const char* getAccountServer() = 0;
};

} // namespace nubokit

#endif
