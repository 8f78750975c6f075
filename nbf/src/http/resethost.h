#ifndef NBF_HTTP_RESETHOST_H
#define NBF_HTTP_RESETHOST_H

#include <string>

class ResetHost
{
public:
    virtual ~ResetHost() = default;

    // The first run of labels of word characters or dashes, each followed by a dot, and a final label of
    // word characters (the pattern ((\w|-)+\.)+\w+ searched for); empty when there is none. A match needs
    // a dot and never takes in a port, a path or user information.
    static std::string getHostFromUrl(const std::string& url);
};

#endif
