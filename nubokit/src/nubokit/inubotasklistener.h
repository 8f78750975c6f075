#ifndef NUBOKIT_INUBOTASKLISTENER_H
#define NUBOKIT_INUBOTASKLISTENER_H

// What a task reports to and asks of: the cancel query and the result listener. A task owns its listener and
// deletes it through the virtual destructor; it borrows the cancel query.

#include <string>

namespace nubokit {

class ICancelRooter {
public:
    virtual ~ICancelRooter() = default;
    virtual bool isCanceled() = 0;
};

} // namespace nubokit

class INuboTaskListener {
public:
    virtual ~INuboTaskListener() = default;
    virtual void onFailed(int code, const std::string& result, const std::string& msg) = 0;
};

template <typename T> class NuboTaskListener : public INuboTaskListener {
public:
    virtual void onSuccessed(const T& result) = 0;
};

#endif
