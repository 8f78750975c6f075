#pragma once
// The accounts, sessions and sign-in tickets the emulated account server knows. Loaded from a fixture file at
// start; the control interface can add to it while the emulator runs. Every member is safe to call from any
// connection thread.
//
// A user is kept as the JSON object of the fixture: the members a reply carries use the service's own key
// names ("userid", "nickname", "phonenumber", ...), the emulator's own facts use camelCase ("password",
// "doubleCheckTypes", "vipInfo", ...). emulator/README.md lists them.

#include <QJsonObject>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace emulator {

struct SessionRecord {
    std::string zorvSid;
    std::string userId;
    std::string accessId;
    std::string secretKey;
    std::string token;
    std::string loginMode;
    bool firstLogin = false;

    QJsonObject toJson() const; // the service's session record
};

// A sign-in ticket ("ssid"): the accounts it may sign in to, or an outside account that must register first.
struct SsidTicket {
    std::string ssid;
    std::vector<std::string> userIds;
    bool needRegister = false;
    QJsonObject unregisterInfo; // "nickname", "avatar", "auth_type" of the outside account
    std::string selectedUserId; // set by select_user
    bool twiceVerified = false; // the second verification was passed on its page
    std::string loginMode;      // given to the session the ticket turns into

    QJsonObject toJson() const;
};

class UserStore {
public:
    // Replaces the whole store with the fixture's "users", "sessions", "ssidTickets", "companies" and "smsCode".
    // Throws std::runtime_error naming the member at fault.
    void load(const QJsonObject& fixture);
    // Keeps the sessions, and the users that changed at run time, in the file at `path` from now on (0600,
    // replaced whole on every change), so that a session issued in one run is still live in the next. What an
    // earlier run left there is read first: its session list replaces the fixture's (a session ended then
    // stays ended), its users replace the fixture's users of the same id. Throws std::runtime_error when the
    // file is there but does not read.
    void persistTo(const std::string& path);

    // Run-time additions; they return an error text, empty on success. A user needs a unique "userid" and,
    // when given, a unique "account".
    std::string addUser(const QJsonObject& user);
    // Missing ids and keys are generated; returns the stored record.
    std::optional<SessionRecord> addSession(const QJsonObject& session, std::string& error);
    std::optional<SsidTicket> addTicket(const QJsonObject& ticket, std::string& error);

    std::optional<QJsonObject> user(const std::string& userId) const;
    // The first user of the fixture, or nullopt when there is none.
    std::optional<QJsonObject> firstUser() const;
    // By "account", then "email", then "phonenumber".
    std::optional<QJsonObject> userBySignInName(const std::string& name) const;
    std::optional<QJsonObject> userByMember(const char* member, const std::string& value) const;
    std::optional<QJsonObject> userByOutsideAccount(const std::string& userType, const std::string& thirdId) const;
    // Changes a stored user in place; false when there is no such user.
    bool updateUser(const std::string& userId, const std::function<void(QJsonObject&)>& change);

    // A new session with a fresh id and key pair. The first session of a user whose "firstLogin" is true is
    // marked as the first sign-in; later ones are not.
    SessionRecord createSession(const std::string& userId, const std::string& loginMode);
    std::optional<SessionRecord> session(const std::string& zorvSid) const;
    std::optional<SessionRecord> sessionByAccessId(const std::string& accessId) const;
    // The live session whose login token is `token`: what an exchange token names.
    std::optional<SessionRecord> sessionByToken(const std::string& token) const;
    bool removeSession(const std::string& zorvSid);

    SsidTicket createTicket(std::vector<std::string> userIds, const std::string& loginMode);
    SsidTicket createRegistrationTicket(const QJsonObject& unregisterInfo, const std::string& loginMode);
    std::optional<SsidTicket> ticket(const std::string& ssid) const;
    void saveTicket(const SsidTicket& ticket);
    bool removeTicket(const std::string& ssid);

    // The text-message codes: every phone gets the fixture's "smsCode".
    std::string issueSmsCode(const std::string& phone);
    bool checkSmsCode(const std::string& phone, const std::string& code) const;

    std::optional<std::string> companyName(const std::string& companyId) const;

    // A user's "pic" that starts with "{<role>}" names a picture of the emulator's own: the prefix stands for
    // that role's URL with its port, known only once the emulator listens. Resolves the stored users' and,
    // from now on, those added at run time; a role not in `roleUrls` stays as written.
    void setRoleUrls(const std::map<std::string, std::string>& roleUrls);

private:
    void resolvePictureUrl(QJsonObject& user) const;
    // Writes the state file when there is one; a failure is reported on standard error, and the change stands
    // in memory.
    void saveLocked() const;
    void restoreLocked(const QJsonObject& saved);
    std::string addUserLocked(const QJsonObject& user);
    std::optional<SessionRecord> addSessionLocked(const QJsonObject& session, std::string& error);
    std::optional<SsidTicket> addTicketLocked(const QJsonObject& ticket, std::string& error);
    std::optional<QJsonObject> userLocked(const std::string& userId) const;

    mutable std::mutex mutex_;
    std::vector<QJsonObject> users_; // in fixture order
    std::map<std::string, SessionRecord> sessions_;
    std::map<std::string, std::string> sessionIdByAccessId_;
    std::map<std::string, SsidTicket> tickets_;
    std::map<std::string, std::string> issuedSmsCodes_;
    std::map<std::string, bool> firstSessionMade_;
    QJsonObject companies_;
    std::string smsCode_ = "246810";
    std::map<std::string, std::string> roleUrls_;
    std::string statePath_;
    std::set<std::string> changedUserIds_; // added or changed at run time: they go to the state file
};

// The text of a member that may be a string or a number (ids are both in the wild); empty otherwise.
std::string memberText(const QJsonObject& object, const char* key);

} // namespace emulator
