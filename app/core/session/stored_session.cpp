/*
 * Chooses between two session stores and a copy in memory, under one lock that stays held through
 * the store calls. A save clears the copy first and fills it again only when no store took the
 * text. A non-empty copy is therefore the newest session, and a load returns it without asking
 * either store.
 */
#include "core/session/stored_session.h"

#include "core/platform/keyring_session_store.h"
#include "core/session/file_session_store.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcStoredSession, "ostrel.core.session")
using Status = SessionStore::Status;
} // namespace

StoredSession& StoredSession::instance()
{
    static StoredSession stored(std::make_unique<KeyringSessionStore>(), std::make_unique<FileSessionStore>());
    return stored;
}

StoredSession::StoredSession(std::unique_ptr<SessionStore> keyring, std::unique_ptr<SessionStore> file)
    : m_keyring(std::move(keyring)), m_file(std::move(file))
{}

std::string StoredSession::load()
{
    QxCoreMutexGuard guard(&m_mutex);
    if (!m_memory.empty()) {
        return m_memory;
    }
    const SessionStore::Loaded fromKeyring = m_keyring->load();
    const SessionStore::Loaded fromFile = m_file->load();
    // NotFound is an answer too: the keyring can be reached, so a session left in the file may
    // move into it.
    const bool keyringAnswered = fromKeyring.status == Status::Done || fromKeyring.status == Status::NotFound;
    if (fromFile.status == Status::Done && keyringAnswered) {
        // The file is written only while no keyring answers, so its session is the newer one. It leaves the
        // file only once the keyring holds it.
        if (m_keyring->save(fromFile.text) == Status::Done) {
            m_file->remove();
        }
        return fromFile.text;
    }
    if (fromKeyring.status == Status::Done) {
        return fromKeyring.text;
    }
    // A file session gets this far only when the keyring was unreachable or refused; the branch
    // above has returned it otherwise.
    return fromFile.status == Status::Done ? fromFile.text : std::string();
}

bool StoredSession::save(const std::string& sessionJson)
{
    QxCoreMutexGuard guard(&m_mutex);
    m_memory.clear();
    switch (m_keyring->save(sessionJson)) {
    case Status::Done:
        // A file text left behind would pass for the newer session at the next load and overwrite
        // this one in the keyring.
        m_file->remove();
        return true;
    case Status::Unreachable:
        if (m_file->save(sessionJson) == Status::Done) {
            return true;
        }
        keepInMemory(sessionJson, "no keyring can be reached and the file form has no key");
        return false;
    default:
        // An older session in the file would come back at the next start in place of this one.
        m_file->remove();
        keepInMemory(sessionJson, "the keyring refused the session or did not answer");
        return false;
    }
}

void StoredSession::remove()
{
    QxCoreMutexGuard guard(&m_mutex);
    m_memory.clear();
    m_keyring->remove();
    m_file->remove();
}

void StoredSession::keepInMemory(const std::string& sessionJson, const char* why)
{
    m_memory = sessionJson;
    // The flag is never reset, so later failures replace the copy without another warning.
    if (!m_warned) {
        m_warned = true;
        qCWarning(lcStoredSession) << "the session is kept for this run only:" << why;
    }
}
