#ifndef NUBOKIT_EVENT_NUBOEVENT_H
#define NUBOKIT_EVENT_NUBOEVENT_H

// The fields that every usage event is built from: how long an operation took, how it failed, what the
// failure said, which host a transfer talked to, and the installation's identity texts.
//
// A start mark is NuboTaskEcho::getTickCount(), read when the measured operation begins: a steady clock
// of 1,000,000 ticks a second, so durations are elapsed time, waits included.
//
// Threads: any; nothing is kept between calls. The identity texts are read from the configuration's
// context in force.

#include <exception>
#include <string>

class NuboException;

class NuboEvent {
public:
    // The server's error name for a reply error (exactly NuboResultException with a result), else
    // "connect_exception", "connect_timeout", "socket_exception" or "socket_timeout" for the transport's
    // failures, else the exception's class name as the run-time type information gives it
    // ("13NuboException"), or "offline" without a network.
    static std::string getFailType(const NuboException& e);
    // The first 100 bytes of the message (a character may be cut); "fail detail is null !" without one.
    static std::string getFailDetail(const std::exception& e);
    // The context's texts; "" for a null answer, but "none" for a null device id.
    static std::string getEventAppVersion();
    static std::string getEventAppPlatformUId();
    static std::string getDeviceId();
    // Scheme, "://" and the URL's own host: what follows "://" and any user information's "@", up to the port,
    // path, query or fragment. "://" for a text without them.
    static std::string getUrlHost(const std::string& url);
    // Milliseconds since the start mark.
    static unsigned long getDuration(unsigned long start);
};

#endif
