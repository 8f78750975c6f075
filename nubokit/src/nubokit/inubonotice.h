#ifndef NUBOKIT_INUBONOTICE_H
#define NUBOKIT_INUBONOTICE_H

// The interface of the notice facade: the notice-settings API. The module's factory makes a
// new facade for its caller, who owns it; the facade owns the API objects it lends out. Its operations
// arrive with those API families.

namespace nubokit {

class INuboNotice {
public:
    virtual ~INuboNotice() = default;
};

} // namespace nubokit

#endif
