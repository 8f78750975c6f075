#include "nubokit/store/storetransfer.h"

#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "exception/nuboexception.h"
#include "http/iprocesscallback.h"
#include "http/request.h"
#include "nubokit/store/downloaddigest.h"
#include "utils/fileutil.h"
#include "utils/sha1.h"
#include "utils/stringutil.h"

namespace {

const char* const SIDE_FOLDER_SUFFIX = ".dl";
const char PARTIAL_SUFFIX[] = ".sha1";
const size_t PARTIAL_SUFFIX_LENGTH = sizeof(PARTIAL_SUFFIX) - 1;
const size_t SHA1_HEX_LENGTH = 40;

static_assert(nubokit::LONGEST_BESIDE_TARGET_BYTES == 1 + SHA1_HEX_LENGTH + PARTIAL_SUFFIX_LENGTH,
              "the longest name beside a target is \".\" and a partial file's name");

bool isHex(const std::string& text)
{
    return text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

bool isLowerHex(const std::string& text)
{
    return text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::string lowerCase(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

std::string sha1Hex(const std::string& text)
{
    SHA1 digest;
    digest.update(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return nubokit::toHexString(digest.digest(), 20);
}

bool isCanceled(IProcessCallback* progress)
{
    return progress && progress->isCanceled();
}

const std::chrono::milliseconds CANCEL_POLL(50);

bool isSameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the entry `name` of the open folder `folder` is the file or folder open as `descriptor`; a link of
// that name never is.
bool namesDescriptor(int folder, const std::string& name, int descriptor)
{
    struct stat entry;
    struct stat open;
    return ::fstatat(folder, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(descriptor, &open) == 0 &&
        isSameFile(entry, open);
}

bool isPlainFile(int descriptor)
{
    struct stat status;
    return ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

// A folder that we made or may use: a folder of this user's (opened without following a link).
bool isOwnFolder(int descriptor)
{
    struct stat status;
    return ::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid();
}

void closeDescriptor(int descriptor)
{
    if (descriptor >= 0) {
        ::close(descriptor);
    }
}

// Closes the descriptor it was given when it goes.
class Descriptor {
public:
    explicit Descriptor(int descriptor) : m_descriptor(descriptor) {}
    ~Descriptor() { closeDescriptor(m_descriptor); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_descriptor; }

private:
    const int m_descriptor;
};

// The targets whose transfer runs now. Never destroyed: a pool thread may still release one at exit.
struct HeldTargets {
    std::mutex mutex;
    std::condition_variable released;
    std::set<std::string> targets;
};

HeldTargets& heldTargets()
{
    static HeldTargets* held = new HeldTargets;
    return *held;
}

// The first byte of the range that a 206 carries ("Content-Range: bytes 100-199/200"), -1 when there is none.
long long rangeStart(const std::vector<std::string>& headers)
{
    for (const std::string& line : headers) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos || !nubokit::isEqualsIgnoreCase(line.substr(0, colon), "Content-Range")) {
            continue;
        }
        const std::string value = nubokit::trim(line.substr(colon + 1));
        if (!nubokit::isEqualsIgnoreCase(value, 0, "bytes ") || value.size() < 7 || value[6] < '0' || value[6] > '9') {
            return -1;
        }
        return std::strtoll(value.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// Keeps the partial file a prefix of the object.
BodyAction resumeBody(int status, const std::vector<std::string>& headers, long long fileLength)
{
    if (status == 200) {
        return BodyAction::Restart;
    }
    if (status == 206) {
        return rangeStart(headers) == fileLength ? BodyAction::Append : BodyAction::Refuse;
    }
    return BodyAction::Discard;
}

} // namespace

namespace nubokit {

TemporaryFile::TemporaryFile(const std::string& target, const std::string& name, bool resumable)
    : m_resumable(resumable)
{
    const size_t slash = target.rfind('/');
    const std::string targetFolder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    m_targetName = slash == std::string::npos ? target : target.substr(slash + 1);
    // The user's folder may be reached through a link of the user's; it is opened once, so that the target and
    // the partial file are looked up in the same folder until the end. Only looked up in, never listed: a
    // folder that the user may write but not list serves too.
    if (!m_targetName.empty() && mkdirs(targetFolder)) {
        m_targetFolder = ::open(targetFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    if (m_targetFolder >= 0) {
        const std::string sideFolder = m_targetName + SIDE_FOLDER_SUFFIX;
        // Fails, as it may, when the folder is there already or a file has its name.
        ::mkdirat(m_targetFolder, sideFolder.c_str(), 0777);
        const int opened =
            ::openat(m_targetFolder, sideFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (opened >= 0 && isOwnFolder(opened)) {
            m_sideFolder = opened;
            m_sideFolderName = sideFolder;
        } else {
            closeDescriptor(opened);
        }
    }
    if (m_sideFolder >= 0) {
        m_name = name;
        m_path = target + SIDE_FOLDER_SUFFIX + fileSeparator + name;
    } else {
        m_name = m_targetName + "." + name;
        m_path = target + "." + name;
    }
}

TemporaryFile::~TemporaryFile()
{
    if (!m_resumable || length() == 0) {
        remove();
    }
    // Fails, as it should, while partial files of this or other versions are in it.
    removeSideFolderIfEmpty();
    closeDescriptor(m_file);
    closeDescriptor(m_sideFolder);
    closeDescriptor(m_targetFolder);
}

bool TemporaryFile::open()
{
    if (m_file >= 0) {
        return true;
    }
    const int folder = folderDescriptor();
    if (folder < 0) {
        return false;
    }
    const int flags = O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC;
    if (m_resumable) {
        m_file = ::openat(folder, m_name.c_str(), flags);
        if (m_file >= 0 && !isPlainFile(m_file)) {
            ::close(m_file);
            m_file = -1;
        }
    }
    if (m_file < 0) {
        // Whatever has the name and cannot be resumed goes first: a link, an earlier attempt's file.
        ::unlinkat(folder, m_name.c_str(), 0);
        m_file = ::openat(folder, m_name.c_str(), flags | O_CREAT | O_EXCL, 0666);
    }
    return m_file >= 0;
}

long long TemporaryFile::length() const
{
    struct stat status;
    return m_file >= 0 && ::fstat(m_file, &status) == 0 ? static_cast<long long>(status.st_size) : 0;
}

int TemporaryFile::openForReading() const
{
    if (m_file < 0) {
        return -1;
    }
    const int reading = ::openat(folderDescriptor(), m_name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat read;
    struct stat held;
    if (reading >= 0 && (::fstat(reading, &read) != 0 || ::fstat(m_file, &held) != 0 || !isSameFile(read, held))) {
        ::close(reading);
        return -1;
    }
    return reading;
}

bool TemporaryFile::clear()
{
    return m_file >= 0 && ::ftruncate(m_file, 0) == 0;
}

bool TemporaryFile::namesOpenFile() const
{
    return m_file >= 0 && namesDescriptor(folderDescriptor(), m_name, m_file);
}

bool TemporaryFile::moveOntoTarget()
{
    // What the name holds now is matched with the open file itself: a file put in its place is never moved.
    return namesOpenFile() && ::renameat(folderDescriptor(), m_name.c_str(), m_targetFolder, m_targetName.c_str()) == 0;
}

void TemporaryFile::remove()
{
    if (namesOpenFile()) {
        ::unlinkat(folderDescriptor(), m_name.c_str(), 0);
    }
}

void TemporaryFile::clearSideFolder()
{
    if (m_sideFolder < 0) {
        return;
    }
    // A descriptor of its own for the listing, which moves its position.
    const int listed = ::openat(m_sideFolder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) {
        return;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(listed), ::closedir);
    if (!dir) {
        ::close(listed);
        return;
    }
    std::vector<std::string> partials;
    while (const dirent* entry = ::readdir(dir.get())) {
        struct stat status;
        // Only plain files go: a link of that name is not followed, nor removed.
        if (isPartialFileName(entry->d_name) &&
            ::fstatat(m_sideFolder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode)) {
            partials.push_back(entry->d_name);
        }
    }
    for (const std::string& partial : partials) {
        ::unlinkat(m_sideFolder, partial.c_str(), 0);
    }
    removeSideFolderIfEmpty();
}

void TemporaryFile::removeSideFolderIfEmpty()
{
    // Fails, as it should, while anything is in it.
    if (m_sideFolder >= 0 && namesDescriptor(m_targetFolder, m_sideFolderName, m_sideFolder)) {
        ::unlinkat(m_targetFolder, m_sideFolderName.c_str(), AT_REMOVEDIR);
    }
}

std::string partialFileName(const std::string& sha1)
{
    const bool digest = sha1.size() == SHA1_HEX_LENGTH && isHex(sha1);
    return (digest ? lowerCase(sha1) : sha1Hex(sha1)) + PARTIAL_SUFFIX;
}

bool isPartialFileName(const std::string& name)
{
    if (name == S3_PARTIAL_FILE_NAME || name == JV_PARTIAL_FILE_NAME) {
        return true;
    }
    return name.size() == SHA1_HEX_LENGTH + PARTIAL_SUFFIX_LENGTH &&
        name.compare(SHA1_HEX_LENGTH, std::string::npos, PARTIAL_SUFFIX) == 0 &&
        isLowerHex(name.substr(0, SHA1_HEX_LENGTH));
}

std::string targetOfBesideName(const std::string& name)
{
    const auto before = [&name](const std::string& suffix) {
        const bool ends = name.size() > suffix.size() && isEqualsIgnoreCase(name, name.size() - suffix.size(), suffix);
        return ends ? name.substr(0, name.size() - suffix.size()) : std::string();
    };
    for (const std::string& suffix : {std::string(SIDE_FOLDER_SUFFIX), std::string(".") + S3_PARTIAL_FILE_NAME,
                                      std::string(".") + JV_PARTIAL_FILE_NAME}) {
        const std::string target = before(suffix);
        if (!target.empty()) {
            return target;
        }
    }
    // "<t>.<40 hex>" of "<t>.<40 hex>.sha1".
    const std::string named = before(PARTIAL_SUFFIX);
    if (named.size() <= SHA1_HEX_LENGTH + 1) {
        return std::string();
    }
    const size_t dot = named.size() - SHA1_HEX_LENGTH - 1;
    return named[dot] == '.' && isHex(named.substr(dot + 1)) ? named.substr(0, dot) : std::string();
}

bool isSameDigest(const std::string& a, const std::string& b)
{
    return isEqualsIgnoreCase(a, b);
}

void checkSha1(const std::string& actual, const std::string& expected)
{
    if (actual.empty() || !isSameDigest(actual, expected)) {
        throw NuboException("file sha1 mismatch after download file!");
    }
}

TargetLock::TargetLock(const std::string& target, IProcessCallback* progress)
    : m_key(QDir::cleanPath(QFileInfo(QString::fromUtf8(target.c_str())).absoluteFilePath()).toStdString())
{
    HeldTargets& held = heldTargets();
    std::unique_lock<std::mutex> lock(held.mutex);
    // The cancel token is a flag that nobody signals, so it is looked at between short waits.
    while (held.targets.count(m_key) != 0) {
        if (isCanceled(progress)) {
            return;
        }
        held.released.wait_for(lock, CANCEL_POLL);
    }
    held.targets.insert(m_key);
    m_held = true;
}

TargetLock::~TargetLock()
{
    if (!m_held) {
        return;
    }
    HeldTargets& held = heldTargets();
    {
        std::lock_guard<std::mutex> lock(held.mutex);
        held.targets.erase(m_key);
    }
    held.released.notify_all();
}

bool isTransferUrl(const std::string& url)
{
    return isEqualsIgnoreCase(url, 0, "http://") || isEqualsIgnoreCase(url, 0, "https://");
}

std::string etagOf(const std::vector<std::string>& headerLines)
{
    for (const std::string& line : headerLines) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos || !isEqualsIgnoreCase(line.substr(0, colon), "ETag")) {
            continue;
        }
        std::string value = trim(line.substr(colon + 1));
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) {
            value.pop_back();
        }
        value = trim(value);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            return value.substr(1, value.size() - 2);
        }
        return value;
    }
    return std::string();
}

std::unique_ptr<FileRW> openUploadFile(const std::string& path)
{
    std::unique_ptr<FileRW> file(new FileRW(path));
    if (isDir(path) || !file->open(0x11)) {
        throw NuboException("upload file cannot be read: " + path);
    }
    return file;
}

void readUploadBlock(FileRW& file, const std::string& path, char* buffer, size_t count)
{
    size_t done = 0;
    while (done < count) {
        const size_t got = file.read(buffer + done, count - done);
        if (got == 0) {
            throw NuboException("upload file read failed: " + path);
        }
        done += got;
    }
}

bool checkAndMove(TemporaryFile& temporary, const DownloadCheck& check, DownloadDigest* digest,
                  IProcessCallback* progress)
{
    if (isCanceled(progress)) {
        return true;
    }
    if (check) {
        DownloadedFile finished{temporary.path(), std::string(), std::string()};
        if (digest) {
            (digest->kind() == DigestKind::Sha1 ? finished.sha1 : finished.md5) = digest->hex();
        }
        try {
            check(finished);
        } catch (...) {
            temporary.remove();
            throw;
        }
        // A check that saw the cancel has not looked at the file.
        if (isCanceled(progress)) {
            return true;
        }
    }
    if (!temporary.moveOntoTarget()) {
        return false;
    }
    temporary.clearSideFolder();
    return true;
}

void resumableDownload(const std::string& url, const std::string& target, const std::string& sha1,
                       IProcessCallback* progress, const std::string* proxy, const std::string& failMessage,
                       const DownloadCheck& check)
{
    if (!isTransferUrl(url)) {
        throw NuboException(failMessage);
    }
    TargetLock lock(target, progress);
    if (!lock.held()) {
        return;
    }
    TemporaryFile temporary(target, partialFileName(sha1), true);
    if (!temporary.open()) {
        throw NuboException(failMessage);
    }
    DownloadDigest digest(DigestKind::Sha1);
    bool startedAfresh = false;
    for (;;) {
        long long held = temporary.length();
        digest.restart();
        if (held > 0) {
            // Read once here, so that the check after the transfer reads nothing back.
            const Descriptor reading(temporary.openForReading());
            const long long hashed =
                reading.get() < 0 ? -1 : digest.feedFile(reading.get(), [progress] { return isCanceled(progress); });
            if (isCanceled(progress)) {
                return;
            }
            if (hashed != held) {
                if (!temporary.clear()) {
                    throw NuboException(failMessage);
                }
                digest.restart();
                held = 0;
            }
        }
        Request request("download");
        request.url(url);
        request.addHeader("Range", "bytes=" + toString(held) + "-");
        if (progress) {
            request.addProcessBar(progress, false, held, 0);
        }
        request.get();
        if (proxy) {
            request.setProxy(*proxy);
        }
        request.setBodyGate(resumeBody);
        request.setBodyObserver(&digest);
        const Response response = request.download(temporary.descriptor());
        if (isCanceled(progress)) {
            return;
        }
        if (response.curlCode() == 0 && response.httpCode() == 416) {
            // Everything is here already (an empty object is whole from the start), or the partial file is
            // not a prefix of the object and cannot be resumed.
            if (isSameDigest(digest.hex(), sha1)) {
                break;
            }
            if (held > 0 && !startedAfresh && temporary.clear()) {
                startedAfresh = true;
                continue;
            }
        }
        if (!response.isSuccessful()) {
            throw NuboException(failMessage);
        }
        break;
    }
    const DownloadCheck sha1Check = [&sha1](const DownloadedFile& file) { checkSha1(file.sha1, sha1); };
    if (!checkAndMove(temporary, check ? check : sha1Check, &digest, progress)) {
        throw NuboException(failMessage);
    }
}

} // namespace nubokit
