/*
 * Keeps users, sessions, sign-in tickets and text-message codes in memory behind one mutex, and
 * mirrors part of that to a JSON state file. Public methods take the lock and hand over to the
 * Locked helpers, which expect it held; the mutex is not recursive, so a helper must not call a
 * locking method. Sessions live in a map by zorvSid with a second map from access id to zorvSid,
 * and both change together. Tickets and issued codes are not written to the state file. Call load
 * before persistTo, because load clears the sessions that persistTo restores.
 */
#include "core/user_store.h"

#include "core/crypto.h"
#include "core/files.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <stdexcept>

namespace emulator {

namespace {

// Whole numbers below 9.0e15 print without a fraction, so 42 and "42" compare equal as ids; under
// that bound a double still holds every integer exactly. Other numbers go through std::to_string,
// so 1.5 gives "1.500000". A missing member, null, bool, array or object gives an empty string.
std::string text(const QJsonValue& value)
{
    if (value.isString())
        return value.toString().toStdString();
    if (value.isDouble()) {
        double number = value.toDouble();
        if (std::floor(number) == number && std::fabs(number) < 9.0e15)
            return std::to_string(static_cast<long long>(number));
        return std::to_string(number);
    }
    return {};
}

// A value that is not an array yields an empty list. An element that is neither text nor number
// becomes an empty string, which addTicketLocked then refuses as an unknown userid.
std::vector<std::string> textList(const QJsonValue& value)
{
    std::vector<std::string> list;
    for (const auto& element : value.toArray())
        list.push_back(text(element));
    return list;
}

} // namespace

std::string memberText(const QJsonObject& object, const char* key)
{
    return text(object.value(key));
}

// The keys are the ones addSessionLocked reads, all lower case, because saveLocked writes sessions
// with this method and restoreLocked feeds them back. Renaming a key on one side alone would make
// the restore generate a new value or lose the old one.
QJsonObject SessionRecord::toJson() const
{
    return QJsonObject{
        {"accessid", QString::fromStdString(accessId)},
        {"secretkey", QString::fromStdString(secretKey)},
        {"zorv_sid", QString::fromStdString(zorvSid)},
        {"userid", QString::fromStdString(userId)},
        {"firstlogin", firstLogin},
        {"token", QString::fromStdString(token)},
        {"loginmode", QString::fromStdString(loginMode)},
    };
}

// Uses the key names addTicketLocked reads, here "loginMode" with a capital M, unlike a session's
// "loginmode". The selectedUserId is left out.
QJsonObject SsidTicket::toJson() const
{
    QJsonArray ids;
    for (const auto& id : userIds)
        ids.append(QString::fromStdString(id));
    return QJsonObject{
        {"ssid", QString::fromStdString(ssid)}, {"userids", ids},
        {"needRegister", needRegister},         {"unregister", unregisterInfo},
        {"twiceVerified", twiceVerified},       {"loginMode", QString::fromStdString(loginMode)},
    };
}

void UserStore::load(const QJsonObject& fixture)
{
    std::lock_guard<std::mutex> lock(mutex_);
    users_.clear();
    sessions_.clear();
    sessionIdByAccessId_.clear();
    tickets_.clear();
    issuedSmsCodes_.clear();
    firstSessionMade_.clear();
    companies_ = fixture.value("companies").toObject();
    // A fixture without "smsCode" keeps the code already set, at first the default from the class.
    if (fixture.contains("smsCode"))
        smsCode_ = text(fixture.value("smsCode"));

    // Users go in before sessions and tickets, since both are checked against the known users. The
    // index in the error text counts from zero: a fault in the second user reads "users[1]: ...".
    int index = 0;
    for (const auto& user : fixture.value("users").toArray()) {
        // Calls the Locked helper rather than addUser, so fixture users are not marked as changed
        // and stay out of the state file until something updates them.
        std::string error = addUserLocked(user.toObject());
        if (!error.empty())
            throw std::runtime_error("users[" + std::to_string(index) + "]: " + error);
        ++index;
    }
    index = 0;
    for (const auto& session : fixture.value("sessions").toArray()) {
        std::string error;
        if (!addSessionLocked(session.toObject(), error))
            throw std::runtime_error("sessions[" + std::to_string(index) + "]: " + error);
        ++index;
    }
    index = 0;
    for (const auto& ticket : fixture.value("ssidTickets").toArray()) {
        std::string error;
        if (!addTicketLocked(ticket.toObject(), error))
            throw std::runtime_error("ssidTickets[" + std::to_string(index) + "]: " + error);
        ++index;
    }
}

void UserStore::persistTo(const std::string& path)
{
    std::lock_guard<std::mutex> lock(mutex_);
    statePath_ = path;
    // With no file yet there is nothing to restore, and none is created here; the first change
    // that calls saveLocked writes it.
    if (!fileExists(path))
        return;
    QJsonParseError error{};
    const QJsonDocument saved = QJsonDocument::fromJson(QByteArray::fromStdString(readWholeFile(path)), &error);
    if (error.error != QJsonParseError::NoError || !saved.isObject())
        throw std::runtime_error(path + ": not a JSON object; remove it to start without the earlier sessions");
    restoreLocked(saved.object());
}

void UserStore::restoreLocked(const QJsonObject& saved)
{
    for (const auto& value : saved.value("users").toArray()) {
        const QJsonObject user = value.toObject();
        const std::string userId = memberText(user, "userid");
        if (userId.empty())
            continue;
        auto existing = std::find_if(users_.begin(), users_.end(),
                                     [&](const QJsonObject& known) { return memberText(known, "userid") == userId; });
        if (existing != users_.end())
            *existing = user;
        else
            users_.push_back(user);
        resolvePictureUrl(existing != users_.end() ? *existing : users_.back());
        // Marks the restored user as changed again; otherwise the next save, which rewrites the
        // whole file, would drop it.
        changedUserIds_.insert(userId);
    }
    // The fixture's sessions are dropped even when the saved list is empty. The index by access id
    // must be cleared with them, or addSessionLocked would refuse saved access ids as taken.
    sessions_.clear();
    sessionIdByAccessId_.clear();
    for (const auto& value : saved.value("sessions").toArray()) {
        std::string ignored; // a session of a user who is no longer known ends here
        addSessionLocked(value.toObject(), ignored);
    }
    // Adds to the flags in memory, so a user whose first session was made in an earlier run is not
    // marked as a first sign-in again.
    for (const auto& userId : saved.value("firstSessionsMade").toArray())
        firstSessionMade_[text(userId)] = true;
}

// Rewrites the complete state on each call, with the caller holding the mutex, so the file matches
// the change just made. Without a path from persistTo it does nothing.
void UserStore::saveLocked() const
{
    if (statePath_.empty())
        return;
    QJsonArray users;
    for (const auto& user : users_) {
        if (!changedUserIds_.count(memberText(user, "userid")))
            continue;
        // A picture of our own keeps its role, not this run's port.
        QJsonObject saved = user;
        // Reverses resolvePictureUrl on a copy, so the stored user keeps its full URL. The
        // character after the matched URL must be a slash or the end of the text: a role URL
        // ending in port 80 must not match a picture on port 8080.
        const std::string pic = memberText(user, "pic");
        for (const auto& [role, url] : roleUrls_)
            if (pic.compare(0, url.size(), url) == 0 && (pic.size() == url.size() || pic[url.size()] == '/'))
                saved["pic"] = QString::fromStdString("{" + role + "}" + pic.substr(url.size()));
        users.append(saved);
    }
    QJsonArray sessions;
    for (const auto& [zorvSid, record] : sessions_)
        sessions.append(record.toJson());
    QJsonArray firstSessionsMade;
    for (const auto& [userId, made] : firstSessionMade_)
        if (made)
            firstSessionsMade.append(QString::fromStdString(userId));
    const QJsonObject state{{"users", users}, {"sessions", sessions}, {"firstSessionsMade", firstSessionsMade}};
    try {
        // It holds the sessions' secret keys.
        writeFileAtomically(statePath_, QJsonDocument(state).toJson(QJsonDocument::Indented).toStdString(), 0600);
    } catch (const std::exception& error) {
        std::cerr << "kwel-emulator: the sessions stay in memory only: " << error.what() << "\n";
    }
}

// A refused user leaves the store and the file untouched. An accepted one is marked as changed
// before the save, because saveLocked skips users without that mark.
std::string UserStore::addUser(const QJsonObject& user)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::string error = addUserLocked(user);
    if (error.empty()) {
        changedUserIds_.insert(memberText(user, "userid"));
        saveLocked();
    }
    return error;
}

std::string UserStore::addUserLocked(const QJsonObject& user)
{
    std::string userId = memberText(user, "userid");
    if (userId.empty())
        return "a user needs a \"userid\"";
    // Several users may go without an account, as an empty one is not compared. Email and phone
    // number are not checked for duplicates; a lookup by them returns the earliest matching user.
    std::string account = memberText(user, "account");
    for (const auto& existing : users_) {
        if (memberText(existing, "userid") == userId)
            return "the userid " + userId + " is taken";
        if (!account.empty() && memberText(existing, "account") == account)
            return "the account " + account + " is taken";
    }
    users_.push_back(user);
    resolvePictureUrl(users_.back());
    return {};
}

// A resolved picture no longer starts with a brace, so a later call with other URLs affects just
// the pictures still unresolved.
void UserStore::setRoleUrls(const std::map<std::string, std::string>& roleUrls)
{
    std::lock_guard<std::mutex> lock(mutex_);
    roleUrls_ = roleUrls;
    for (auto& user : users_)
        resolvePictureUrl(user);
}

// For "{cdn}/a.png" the closing brace is at index 4: the role is the 3 characters from index 1,
// "cdn", and "/a.png" from index 5 is appended to that role's URL. Text without a leading brace or
// without a closing one stays as it is.
void UserStore::resolvePictureUrl(QJsonObject& user) const
{
    const std::string pic = memberText(user, "pic");
    if (pic.empty() || pic[0] != '{')
        return;
    const size_t end = pic.find('}');
    if (end == std::string::npos)
        return;
    auto found = roleUrls_.find(pic.substr(1, end - 1));
    if (found != roleUrls_.end())
        user["pic"] = QString::fromStdString(found->second + pic.substr(end + 1));
}

std::optional<SessionRecord> UserStore::addSession(const QJsonObject& session, std::string& error)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto record = addSessionLocked(session, error);
    if (record)
        saveLocked();
    return record;
}

// Checks the user first, fills in what is missing, then tests both ids for a clash, so nothing is
// stored on an error. Unlike createSession it reports a clash instead of drawing new ids, since
// the ids may be the caller's own choice.
std::optional<SessionRecord> UserStore::addSessionLocked(const QJsonObject& session, std::string& error)
{
    SessionRecord record;
    record.userId = memberText(session, "userid");
    if (!userLocked(record.userId)) {
        error = "a session needs the \"userid\" of a known user";
        return std::nullopt;
    }
    record.zorvSid = memberText(session, "zorv_sid");
    record.accessId = memberText(session, "accessid");
    record.secretKey = memberText(session, "secretkey");
    record.token = memberText(session, "token");
    record.loginMode = memberText(session, "loginmode");
    record.firstLogin = session.value("firstlogin").toBool();
    if (record.zorvSid.empty())
        record.zorvSid = randomHex(16);
    if (record.accessId.empty())
        record.accessId = "SK" + randomHex(8);
    if (record.secretKey.empty())
        record.secretKey = randomHex(16);
    if (record.token.empty())
        record.token = randomHex(12);
    if (sessions_.count(record.zorvSid) || sessionIdByAccessId_.count(record.accessId)) {
        error = "the session id or access id is taken";
        return std::nullopt;
    }
    // Both maps are written together: sessionByAccessId looks up the indexed id with at(), which
    // throws if the session is not there.
    sessions_[record.zorvSid] = record;
    sessionIdByAccessId_[record.accessId] = record.zorvSid;
    return record;
}

std::optional<SsidTicket> UserStore::addTicket(const QJsonObject& ticket, std::string& error)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return addTicketLocked(ticket, error);
}

// Every listed user must exist, and a ticket without users is accepted just when needRegister is
// set, as it would otherwise lead to no account. The ssid is generated after these checks and
// tested for a clash before the ticket is stored.
std::optional<SsidTicket> UserStore::addTicketLocked(const QJsonObject& ticket, std::string& error)
{
    SsidTicket record;
    record.ssid = memberText(ticket, "ssid");
    record.userIds = textList(ticket.value("userids"));
    record.needRegister = ticket.value("needRegister").toBool();
    record.unregisterInfo = ticket.value("unregister").toObject();
    record.twiceVerified = ticket.value("twiceVerified").toBool();
    record.loginMode = memberText(ticket, "loginMode");
    if (record.loginMode.empty())
        record.loginMode = "ssid";
    for (const auto& id : record.userIds) {
        if (!userLocked(id)) {
            error = "unknown userid " + id;
            return std::nullopt;
        }
    }
    if (record.userIds.empty() && !record.needRegister) {
        error = "a ticket needs \"userids\" or \"needRegister\"";
        return std::nullopt;
    }
    if (record.ssid.empty())
        record.ssid = randomHex(16);
    if (tickets_.count(record.ssid)) {
        error = "the ssid is taken";
        return std::nullopt;
    }
    tickets_[record.ssid] = record;
    return record;
}

std::optional<QJsonObject> UserStore::user(const std::string& userId) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return userLocked(userId);
}

std::optional<QJsonObject> UserStore::firstUser() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (users_.empty())
        return std::nullopt;
    return users_.front();
}

// Returns a copy, so changing the result does not change the store; updateUser does that.
std::optional<QJsonObject> UserStore::userLocked(const std::string& userId) const
{
    if (userId.empty())
        return std::nullopt;
    for (const auto& user : users_)
        if (memberText(user, "userid") == userId)
            return user;
    return std::nullopt;
}

std::optional<QJsonObject> UserStore::userByMember(const char* member, const std::string& value) const
{
    // A user lacking the member reads as an empty string, so an empty search value would match the
    // first such user.
    if (value.empty())
        return std::nullopt;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& user : users_)
        if (memberText(user, member) == value)
            return user;
    return std::nullopt;
}

// Takes no lock itself because userByMember locks on each call; locking here too would deadlock.
// One user's account wins over another user's equal email or phone number.
std::optional<QJsonObject> UserStore::userBySignInName(const std::string& name) const
{
    for (const char* member : {"account", "email", "phonenumber"})
        if (auto found = userByMember(member, name))
            return found;
    return std::nullopt;
}

// A user may hold several links in "oauth"; type and id must match within the same link, not
// across two of them.
std::optional<QJsonObject> UserStore::userByOutsideAccount(const std::string& userType,
                                                           const std::string& thirdId) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& user : users_)
        for (const auto& link : user.value("oauth").toArray())
            if (memberText(link.toObject(), "utype") == userType && memberText(link.toObject(), "thirdid") == thirdId)
                return user;
    return std::nullopt;
}

// The callback runs with the mutex held, so it must not call back into the store, which would
// deadlock. The change is saved before the method returns.
bool UserStore::updateUser(const std::string& userId, const std::function<void(QJsonObject&)>& change)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& user : users_) {
        if (memberText(user, "userid") == userId) {
            change(user);
            changedUserIds_.insert(userId);
            saveLocked();
            return true;
        }
    }
    return false;
}

SessionRecord UserStore::createSession(const std::string& userId, const std::string& loginMode)
{
    std::lock_guard<std::mutex> lock(mutex_);
    SessionRecord record;
    record.userId = userId;
    record.loginMode = loginMode;
    // Draws both ids again when either is in use, so an existing session or index entry is not
    // overwritten.
    do {
        record.zorvSid = randomHex(16);
        record.accessId = "SK" + randomHex(8);
    } while (sessions_.count(record.zorvSid) || sessionIdByAccessId_.count(record.accessId));
    record.secretKey = randomHex(16);
    record.token = randomHex(12);
    auto user = userLocked(userId);
    // Reads the flag before the next line sets it. With "firstLogin" true on the user, the first
    // call gives true and the second false. The user's key has a capital L, while the session
    // record's key is "firstlogin".
    record.firstLogin = user && user->value("firstLogin").toBool() && !firstSessionMade_[userId];
    firstSessionMade_[userId] = true;
    sessions_[record.zorvSid] = record;
    sessionIdByAccessId_[record.accessId] = record.zorvSid;
    saveLocked();
    return record;
}

std::optional<SessionRecord> UserStore::session(const std::string& zorvSid) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = sessions_.find(zorvSid);
    if (found == sessions_.end())
        return std::nullopt;
    return found->second;
}

std::optional<SessionRecord> UserStore::sessionByAccessId(const std::string& accessId) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto id = sessionIdByAccessId_.find(accessId);
    if (id == sessionIdByAccessId_.end())
        return std::nullopt;
    return sessions_.at(id->second);
}

// Scans all sessions, as there is no index by token. Tokens are not checked for uniqueness when
// stored; the match with the lowest zorvSid is returned.
std::optional<SessionRecord> UserStore::sessionByToken(const std::string& token) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [zorvSid, record] : sessions_)
        if (!token.empty() && record.token == token)
            return record;
    return std::nullopt;
}

bool UserStore::removeSession(const std::string& zorvSid)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = sessions_.find(zorvSid);
    if (found == sessions_.end())
        return false;
    // The index entry goes first, because the access id is read from the record that the next line
    // destroys.
    sessionIdByAccessId_.erase(found->second.accessId);
    sessions_.erase(found);
    saveLocked();
    return true;
}

SsidTicket UserStore::createTicket(std::vector<std::string> userIds, const std::string& loginMode)
{
    std::lock_guard<std::mutex> lock(mutex_);
    SsidTicket ticket;
    do {
        ticket.ssid = randomHex(16);
    } while (tickets_.count(ticket.ssid));
    ticket.userIds = std::move(userIds);
    ticket.loginMode = loginMode;
    tickets_[ticket.ssid] = ticket;
    return ticket;
}

// The ticket has no user ids; needRegister is what marks it as valid without them, the same rule
// addTicketLocked applies.
SsidTicket UserStore::createRegistrationTicket(const QJsonObject& unregisterInfo, const std::string& loginMode)
{
    std::lock_guard<std::mutex> lock(mutex_);
    SsidTicket ticket;
    do {
        ticket.ssid = randomHex(16);
    } while (tickets_.count(ticket.ssid));
    ticket.needRegister = true;
    ticket.unregisterInfo = unregisterInfo;
    ticket.loginMode = loginMode;
    tickets_[ticket.ssid] = ticket;
    return ticket;
}

std::optional<SsidTicket> UserStore::ticket(const std::string& ssid) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = tickets_.find(ssid);
    if (found == tickets_.end())
        return std::nullopt;
    return found->second;
}

// Stores the ticket whole, replacing the one with the same ssid or inserting it if there is none.
// Since ticket returns a copy, edits to it take effect only through this call.
void UserStore::saveTicket(const SsidTicket& ticket)
{
    std::lock_guard<std::mutex> lock(mutex_);
    tickets_[ticket.ssid] = ticket;
}

bool UserStore::removeTicket(const std::string& ssid)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // When two threads remove the same ticket, just one gets true, so the result can decide who
    // may use it.
    return tickets_.erase(ssid) > 0;
}

std::string UserStore::issueSmsCode(const std::string& phone)
{
    std::lock_guard<std::mutex> lock(mutex_);
    issuedSmsCodes_[phone] = smsCode_;
    return smsCode_;
}

// A phone with no issued code fails, as does an empty code. The phone must be spelled exactly as
// it was for issueSmsCode, and a match does not use the code up.
bool UserStore::checkSmsCode(const std::string& phone, const std::string& code) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = issuedSmsCodes_.find(phone);
    return found != issuedSmsCodes_.end() && !code.empty() && found->second == code;
}

std::optional<std::string> UserStore::companyName(const std::string& companyId) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    QJsonValue company = companies_.value(QString::fromStdString(companyId));
    // Tells an unknown company, nullopt, from a known one without a name, which gives an empty
    // string.
    if (company.isUndefined())
        return std::nullopt;
    return memberText(company.toObject(), "name");
}

} // namespace emulator
