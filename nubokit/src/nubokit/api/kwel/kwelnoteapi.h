/*
 * Declares the note calls behind the interface, with one private helper for requests that address
 * a single existing note. Results arrive through weak callbacks, which do not keep their target
 * alive, so the caller has to hold on to it.
 */
#ifndef NUBOKIT_API_KWEL_KWELNOTEAPI_H
#define NUBOKIT_API_KWEL_KWELNOTEAPI_H

#include "nubokit/api/kwel/ikwelnoteapi.h"
#include "nubokit/api/kwel/kwelbaseapi.h"

// The note family. Made and owned by the Kwel facade; it keeps no state, so any thread may call it.
class KwelNoteApi : public KwelBaseApi, public nubokit::IKwelNoteApi {
public:
    KwelNoteApi();
    ~KwelNoteApi() override;

    // The only call here that takes a group id, because a later edit names the note alone.
    void createNote(const nubokit::Session& session, const std::string& groupId, const std::string& title,
                    const std::string& content,
                    std::weak_ptr<nubokit::INuboCallback<nubokit::NoteInfo>> callback) override;
    void modifyNote(const nubokit::Session& session, const std::string& noteId, const std::string& title,
                    const std::string& content,
                    std::weak_ptr<nubokit::INuboCallback<nubokit::NoteInfo>> callback) override;
    // The string delivered is the answer's "msg" field.
    void deleteNote(const nubokit::Session& session, const std::string& noteId,
                    std::weak_ptr<nubokit::INuboCallback<std::string>> callback) override;

private:
    // "/api/notes/<note id>".
    std::unique_ptr<SignReqBuilder> noteRequest(const nubokit::Session& session, SignReqBuilder::Req verb,
                                                const std::string& noteId);
};

#endif
