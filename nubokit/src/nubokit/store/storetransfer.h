#ifndef NUBOKIT_STORE_STORETRANSFER_H
#define NUBOKIT_STORE_STORETRANSFER_H

// What the store clients share around a transfer: where a download waits until it is checked, the check
// itself, the lock that keeps one transfer per target path, the move onto the target, the URL rule and the
// ETag of a reply. Every function may be called from any thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nubokit/store/digestkind.h"

class FileRW;
class IProcessCallback;

namespace nubokit {

class DownloadDigest;

// A finished download as its check sees it: the file that waits to replace the target, and the digest of the
// bytes written into it, in lower-case hex, taken while they streamed: `sha1`, or `md5` where the store was
// asked for the MD5 (the other one is then empty). Empty both when the digest could not be computed.
struct DownloadedFile {
    std::string path;
    std::string sha1;
    std::string md5;
};

// Checks a finished download before it replaces the target; throws a NuboException to refuse it.
using DownloadCheck = std::function<void(const DownloadedFile& file)>;

// Where a download waits until it is checked: the partial file `name` inside the side folder `<target>.dl`,
// or, when that folder cannot be made (a file has its name) or is not a folder of ours (a symbolic link,
// another user's), beside the target as `<target>.<name>`, never in the target itself. The target's folder
// is opened once, the side folder once without following a link, and every step inside them (create, resume,
// remove, the move onto the target) goes through those descriptors; the download writes and reads the one file
// it holds open and moves only that file. A folder or a file put in place of ours by path is therefore never
// written, moved or removed. Whichever way the download ends, it leaves nothing behind that no later call could
// use: the partial file goes unless it is `resumable` and holds bytes, and the side folder goes once it is
// empty. Made after the target's lock, so that it ends while the lock is still held. Belongs to one download on
// one thread.
class TemporaryFile {
public:
    // Opens the folders (making a missing target folder and the side folder); opens no file yet.
    TemporaryFile(const std::string& target, const std::string& name, bool resumable);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // The partial file's path, for messages and checks.
    const std::string& path() const { return m_path; }

    // Opens the partial file that an earlier call left when `resumable`, else always a new empty one. Anything
    // else of that name (a symbolic link, a file that cannot be opened for writing) is removed first. False when
    // no file could be opened.
    bool open();
    // The open file, for the transfer to append to and the digest to read; -1 before open().
    int descriptor() const { return m_file; }
    // The bytes the open file holds; 0 before open().
    long long length() const;
    // A descriptor of its own (the caller closes it) that reads the open file from its start; -1 when the name
    // no longer names that file.
    int openForReading() const;
    // Empties the open file, so that the download starts afresh in it.
    bool clear();
    // Moves the open file onto the target, replacing the entry there (a link is replaced, never followed).
    // False, with nothing moved, when its name no longer names that file (another file was put there, or the
    // side folder was removed) or the move failed.
    bool moveOntoTarget();
    // Removes the open file's name, only while it still names that file.
    void remove();
    // Removes every partial file (isPartialFileName, plain files only) from the side folder, then the folder
    // when that left it empty.
    void clearSideFolder();

private:
    int folderDescriptor() const { return m_sideFolder >= 0 ? m_sideFolder : m_targetFolder; }
    bool namesOpenFile() const;
    // Removes the side folder when it is empty and its name still names the folder that was opened.
    void removeSideFolderIfEmpty();

    const bool m_resumable;
    std::string m_path;
    int m_targetFolder = -1;
    std::string m_targetName;
    int m_sideFolder = -1;
    std::string m_sideFolderName;
    std::string m_name;
    int m_file = -1;
};

// The names of the partial files that downloads put into a side folder, and the only names that a finished
// download clears from one (the folder may be a folder of the user's that has its name, and nothing else of
// it goes): the resumable download's partialFileName of a SHA-1, and the fixed names of the S3 and jv
// downloads, which start afresh every time.
constexpr const char* S3_PARTIAL_FILE_NAME = "s3.sha1";
constexpr const char* JV_PARTIAL_FILE_NAME = "jv.sha1";
// The name of a partial download of the object with that SHA-1: the 40 hex digits, lower-cased, and
// ".sha1". Any other text (empty, "../x", a wrong length) is named by the hex SHA-1 of the text itself,
// so that a server's text never becomes a path.
std::string partialFileName(const std::string& sha1);
// Whether `name` is one of the names above: any object's partialFileName, or one of the fixed names.
bool isPartialFileName(const std::string& name);
// The leaf of the target that a download would put `name` beside, whatever the object: "<t>" of its side
// folder "<t>.dl" or of a partial file beside it ("<t>.s3.sha1", "<t>.jv.sha1", "<t>.<40 hex>.sha1"), letters
// in any case, as a folder may ignore case; "" when `name` is none of these. Lets whoever names targets keep
// two downloads of one folder apart before any SHA-1 is known.
std::string targetOfBesideName(const std::string& name);
// The most bytes that a download adds to the target's leaf for a name it puts beside the target: "." and
// a partial file's name. A leaf of 255 bytes less this leaves room for every such name (and for the side
// folder's "<leaf>.dl").
constexpr int LONGEST_BESIDE_TARGET_BYTES = 46;

// Whether two hex digests are the same, letter case aside.
bool isSameDigest(const std::string& a, const std::string& b);

// Throws NuboException "file sha1 mismatch after download file!" unless `actual` (a download's SHA-1, empty
// when none could be computed) is `expected`.
void checkSha1(const std::string& actual, const std::string& expected);

// Holds the process-wide lock of one target path (after its folder part is resolved) from construction to
// destruction: one transfer, check and move per target at a time. A second holder of the same target waits,
// until the lock is free or `progress` (may be null) reports a cancel; then the lock is not held.
class TargetLock {
public:
    explicit TargetLock(const std::string& target, IProcessCallback* progress = nullptr);
    ~TargetLock();
    TargetLock(const TargetLock&) = delete;
    TargetLock& operator=(const TargetLock&) = delete;

    // False only when a cancel ended the wait.
    bool held() const { return m_held; }

private:
    std::string m_key;
    bool m_held = false;
};

// Only http and https URLs are fetched, letter case aside.
bool isTransferUrl(const std::string& url);

// The value of the first header line named ETag in any letter case (HTTP/2 sends "etag"), without its
// double quotes when it has both; an unquoted value comes back as it is. Empty when no line has that name.
std::string etagOf(const std::vector<std::string>& headerLines);

// The file of an upload, opened for reading; throws NuboException "upload file cannot be read: <path>" when it
// cannot be opened, so that nothing is sent for it.
std::unique_ptr<FileRW> openUploadFile(const std::string& path);
// Reads exactly `count` bytes from the file's position into `buffer`; throws NuboException "upload file read
// failed: <path>" when fewer come (a read error, or a file that shrank), so that no cut object is stored.
void readUploadBlock(FileRW& file, const std::string& path, char* buffer, size_t count);

// Checks the open `temporary` with `check` (none: no check), handing it the digest that `digest` (may be null
// when there is no check) took of every byte written into the file, then moves that file onto the target and
// clears the side folder of every partial file (isPartialFileName: this object's other versions and the other
// stores' included; the folder itself only when nothing else is in it). A failed check deletes the file and
// passes the exception on, the target untouched. A cancel seen before or after the check returns true with
// nothing moved. False when the move failed or the file's name no longer names it; the target then stays as it
// was.
bool checkAndMove(TemporaryFile& temporary, const DownloadCheck& check, DownloadDigest* digest,
                  IProcessCallback* progress);

// The resumable download of the Sx3 and Qiniu clients. Fetches `url` into the partial file of `sha1` and
// asks only for the bytes it lacks; the partial file stays a prefix of the object (a 206 is appended only at
// its length, a 200 starts it afresh, no other body is kept). What the partial file holds is hashed once,
// before the rest is asked for (a file that cannot be read whole starts afresh), and every byte kept after
// it as it is written. A 416 with bytes held finishes a partial file whose SHA-1 is right, else deletes it
// and starts once more from nothing. Then checks (an empty `check`: the SHA-1 must be `sha1`) and moves as
// checkAndMove, under the target's lock. Returns when the file is in place or the transfer was cancelled (a
// partial file with bytes stays for the next call; an empty one goes); libcurl's connection, time-out and
// broken-transfer failures pass on as NuboHttpException, every other failure, a refused URL or a failed
// move (a partial file replaced under the download included) is NuboException(failMessage).
void resumableDownload(const std::string& url, const std::string& target, const std::string& sha1,
                       IProcessCallback* progress, const std::string* proxy, const std::string& failMessage,
                       const DownloadCheck& check);

} // namespace nubokit

#endif
