#ifndef NBF_NDT_NETWORK_H
#define NBF_NDT_NETWORK_H

// Platform probes. On this platform both answers are fixed; callers already handle a false answer
// (no retries and "offline" events without a network, no proxy addresses without the proxy).
class Network {
public:
    static bool isNetworkConnected();
};

class Regedit {
public:
    // Whether the address lists hand out the HTTP proxy list.
    static bool useHttpProxy();
};

#endif
