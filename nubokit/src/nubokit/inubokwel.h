#ifndef NUBOKIT_INUBOKWEL_H
#define NUBOKIT_INUBOKWEL_H

// The interface of the document-service facade: the Kwel API families. The module's factory makes a
// new facade for its caller, who owns it; the facade owns the API objects it lends out. Its operations
// arrive with those API families.

namespace nubokit {

class INuboKwel {
public:
    virtual ~INuboKwel() = default;
};

} // namespace nubokit

#endif
