/*
 * Creates, edits and deletes notes. Creation posts to the bare collection path, since there is no
 * note id yet, while edit and delete go through noteRequest, which puts the id in the path and
 * leaves the caller to add any body and send.
 */
#include "nubokit/api/kwel/kwelnoteapi.h"

namespace nk = nubokit;

namespace {

const char* const NOTES = "/api/notes";

} // namespace

KwelNoteApi::KwelNoteApi() = default;

KwelNoteApi::~KwelNoteApi() = default;

void KwelNoteApi::createNote(const nk::Session& session, const std::string& groupId, const std::string& title,
                             const std::string& content, std::weak_ptr<nk::INuboCallback<nk::NoteInfo>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::POST);
    builder->addPath(NOTES);
    builder->addBody("groupid", groupId).addBody("title", title).addBody("content", content);
    sendRecord(*builder, Targets::Default, callback);
}

void KwelNoteApi::modifyNote(const nk::Session& session, const std::string& noteId, const std::string& title,
                             const std::string& content, std::weak_ptr<nk::INuboCallback<nk::NoteInfo>> callback)
{
    auto builder = noteRequest(session, SignReqBuilder::PUT, noteId);
    // Both fields are handed over on each edit; the signature has no way to mark one of them as
    // unchanged.
    builder->addBody("title", title).addBody("content", content);
    sendRecord(*builder, Targets::Default, callback);
}

void KwelNoteApi::deleteNote(const nk::Session& session, const std::string& noteId,
                             std::weak_ptr<nk::INuboCallback<std::string>> callback)
{
    auto builder = noteRequest(session, SignReqBuilder::DELETE, noteId);
    sendText(*builder, Targets::Default, callback, "msg");
}

std::unique_ptr<SignReqBuilder> KwelNoteApi::noteRequest(const nk::Session& session, SignReqBuilder::Req verb,
                                                         const std::string& noteId)
{
    auto builder = createBuilder(session, verb);
    // "noteId" is a label for the segment, not part of the path: id "42" gives "/api/notes/42".
    // The caller owns the returned builder.
    builder->addPath(NOTES).addPathSegment("noteId", noteId);
    return builder;
}
