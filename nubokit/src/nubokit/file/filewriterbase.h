#ifndef NUBOKIT_FILE_FILEWRITERBASE_H
#define NUBOKIT_FILE_FILEWRITERBASE_H

// What the two writer generations (FileWriter, v2; FileV3Writer, v3) share: the local file's length and SHA-1,
// measured once when the writer is made; the walk over the upload store list, each store asked for an
// authorisation, given the bytes and committed, until one succeeds or a failure stops the walk; the same walk
// again through the proxy list; and the Sx3 and Qiniu transfers with their events and clean-ups. `Info` is the
// committed file's record (nubokit::FileInfo, nubokit::FileInfoV3).
//
// A writer serves one upload on the thread of its task; it changes no local file.

#include <functional>
#include <string>
#include <vector>

#include "exception/nuboexception.h"
#include "nubokit/model/kwel/uploadauthinfo.h"
#include "nubokit/model/session/session.h"

class ApiProcessResult;

template <typename Info> class FileWriterBase {
public:
    virtual ~FileWriterBase();
    FileWriterBase(const FileWriterBase&) = delete;
    FileWriterBase& operator=(const FileWriterBase&) = delete;

    // Runs the upload, with its proxy retry, and sends the writer's events. Returns the committed file's
    // record, or an empty one when the upload was cancelled (or, in v3, stopped by a cancel after its
    // transfer); throws the failure that ended the direct attempt unchanged.
    Info writeFile();
    // One walk over the store list: TRANSFER_DONE, TRANSFER_CANCELED before a store was tried or when a
    // store failed once a cancel was set (its transfer aborted), or TRANSFER_NO_ROUTE for an empty list. A file that cannot be read, or whose length is no longer the one
    // hashed, fails before the store's request and ends the walk.
    int uploadFile(Info& info, std::string* proxy);
    // One store: authorisation, transfer, commit. Fills `info` or throws.
    virtual void uploadFile(Info& info, const std::string& store, std::string* proxy) = 0;
    // The walks through the proxy list (nubokit::walkProxies).
    int writeFileUseProxy(Info& info);
    // The upload store list (StoreType::getSupportStores); emptied first.
    static void getSupportStores(std::vector<std::string>& stores);
    // The univ upload request for `store`; `proxy` only names the attempt in the events (the request goes
    // direct). `type` is sent when not empty.
    nubokit::UnivUploadAuthInfo getUnivUploadAuthInfo(const std::string& type, const std::string& store,
                                                      std::string* proxy);

    // The store steps shared by both generations, each with its events and clean-up, then the commit.
    void uploadToSX3(Info& info, const nubokit::SX3UploadAuthInfo& auth, std::string* proxy);
    void uploadToBIGSX3(Info& info, const nubokit::SX3UploadAuthInfo& auth, std::string* proxy);
    void uploadToQN(Info& info, const nubokit::QiNiuUploadInfo& auth, std::string* proxy);

protected:
    // Measures and hashes the file (nubokit::takeUploadDigests), between the prepare notices when `progress`
    // is there; a cancel seen before the hashing leaves the digests empty. `progress` is borrowed for the writer's life and may be null.
    FileWriterBase(const nubokit::Session& session, const std::string& groupId, const std::string& parentId,
                   const std::string& name, const std::string& secureGuid, const std::string& localPath,
                   ApiProcessResult* progress);

    // Whether a failure with the server's result text lets the walk go on to the next store.
    virtual bool supportsNextStore(const char* result) const = 0;
    // True when `result` is null or none of the `count` texts of `stopping`, in any letter case.
    static bool isNoneOf(const char* result, const char* const* stopping, size_t count);
    // Sent as "checkname" by the univ upload request.
    virtual bool checksName() const { return false; }
    // v3: whether a multipart or block upload was on record before its transfer goes into the events, and a
    // cancel seen after a transfer skips its commit.
    virtual bool watchesResumeAndCancel() const { return false; }
    // Commits what a store transfer stored under `sha1`.
    virtual Info commitTransferred(const std::string& store, std::string* proxy, const std::string& sha1) = 0;

    // One store transfer: `send` stores the file and answers the SHA-1 to commit; then the success event and
    // `cleanUp` (may be empty). A NuboException of them sends the failure event (with `url`) and passes on.
    // Then the commit, unless watchesResumeAndCancel() and the transfer was cancelled.
    void transferAndCommit(Info& info, const std::string& storeText, const std::string& url, bool resumed,
                           std::string* proxy, const std::function<std::string()>& send,
                           const std::function<void()>& cleanUp);
    // Runs a commit request with its events; `exist` and `fileId` go into them, as does the roaming flag.
    Info commitWithEvents(const std::string& store, std::string* proxy, bool roaming, bool exist,
                          const std::string& fileId, const std::function<Info()>& commit);
    // The file's length now, which must still be the one hashed; throws NuboException otherwise.
    long long unchangedLength() const;
    bool isCanceled() const;

    nubokit::Session m_session;
    long long m_size;
    std::string m_sha1;
    // The MD5 in hex when the first read took it (S3 on the store list, or a file of one block), else empty.
    std::string m_md5;
    std::string m_groupId;
    std::string m_parentId;
    std::string m_name;
    std::string m_secureGuid;
    std::string m_localPath;
    ApiProcessResult* m_progress;
};

#endif
