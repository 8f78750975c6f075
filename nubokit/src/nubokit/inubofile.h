#ifndef NUBOKIT_INUBOFILE_H
#define NUBOKIT_INUBOFILE_H

// The interface of the file facade: whole-file reads and writes. The module's factory makes a
// new facade for its caller, who owns it; the facade owns the API objects it lends out. Its operations
// arrive with those API families.

namespace nubokit {

class INuboFile {
public:
    virtual ~INuboFile() = default;
};

} // namespace nubokit

#endif
