#ifndef NUBOKIT_API_KWEL_IKWELNOTEAPI_H
#define NUBOKIT_API_KWEL_IKWELNOTEAPI_H

// The notes of a group: creating, changing and deleting them. The Kwel facade owns the object behind this
// interface and lends it out; callers never delete it.
//
// Every operation returns at once and reports through its callback, the last argument, as IKwelGroupApi
// describes: a note id is one percent-encoded path segment, and "", "." and ".." send nothing and reach
// onFailed(0, "InvalidArgument", message). Texts left empty are left out of the body, so a note's title or
// content cannot be cleared; a request left without members has no body.

#include <memory>
#include <string>

#include "nubokit/inubocallback.h"
#include "nubokit/model/kwel/noteinfo.h"

namespace nubokit {

class Session;

class IKwelNoteApi {
public:
    virtual ~IKwelNoteApi() = default;

    virtual void createNote(const Session& session, const std::string& groupId, const std::string& title,
                            const std::string& content, std::weak_ptr<INuboCallback<NoteInfo>> callback) = 0;
    virtual void modifyNote(const Session& session, const std::string& noteId, const std::string& title,
                            const std::string& content, std::weak_ptr<INuboCallback<NoteInfo>> callback) = 0;
    // The service's message about the deletion; "" when it sends none.
    virtual void deleteNote(const Session& session, const std::string& noteId,
                            std::weak_ptr<INuboCallback<std::string>> callback) = 0;
};

} // namespace nubokit

#endif
