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

// A folder that we made or may use: a real folder (not a link to one) of this user's.
bool isOwnFolder(const std::string& path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid();
}

// Removes the partial files from a side folder, then the folder when that left it empty. Only regular files
// go (a link of that name is not followed, nor removed), looked up relative to the folder opened once.
void clearSideFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(fd), ::closedir);
    if (!dir) {
        ::close(fd);
        return;
    }
    std::vector<std::string> partials;
    while (const dirent* entry = ::readdir(dir.get())) {
        struct stat status;
        if (nubokit::isPartialFileName(entry->d_name) &&
            ::fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode)) {
            partials.push_back(entry->d_name);
        }
    }
    for (const std::string& name : partials) {
        ::unlinkat(fd, name.c_str(), 0);
    }
    // Fails, as it should, while anything else is in it.
    ::rmdir(folder.c_str());
}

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

TemporaryFile makeTemporaryFile(const std::string& target, const std::string& name)
{
    const std::string folder = target + SIDE_FOLDER_SUFFIX;
    if (mkdirs(folder) && isOwnFolder(folder)) {
        return TemporaryFile{folder, folder + fileSeparator + name};
    }
    return TemporaryFile{std::string(), target + "." + name};
}

long long heldLength(const TemporaryFile& temporary)
{
    struct stat status;
    if (::lstat(temporary.path.c_str(), &status) != 0) {
        return 0;
    }
    if (!S_ISREG(status.st_mode)) {
        ::unlink(temporary.path.c_str());
        return 0;
    }
    return static_cast<long long>(status.st_size);
}

TemporaryFileCleanup::TemporaryFileCleanup(const TemporaryFile& temporary, bool resumable)
    : m_temporary(temporary), m_resumable(resumable)
{}

TemporaryFileCleanup::~TemporaryFileCleanup()
{
    if (!m_resumable || heldLength(m_temporary) == 0) {
        ::unlink(m_temporary.path.c_str());
    }
    if (!m_temporary.folder.empty()) {
        // Fails, as it should, while partial files of this or other versions are in it.
        ::rmdir(m_temporary.folder.c_str());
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

bool moveIntoPlace(const std::string& from, const std::string& to)
{
    return File(from).renameTo(File(to));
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

bool checkAndMove(const TemporaryFile& temporary, const std::string& target, const DownloadCheck& check,
                  DownloadDigest* digest, IProcessCallback* progress)
{
    if (isCanceled(progress)) {
        return true;
    }
    if (check) {
        DownloadedFile finished{temporary.path, std::string(), std::string()};
        if (digest) {
            (digest->kind() == DigestKind::Sha1 ? finished.sha1 : finished.md5) = digest->hex();
        }
        try {
            check(finished);
        } catch (...) {
            File(temporary.path).remove();
            throw;
        }
        // A check that saw the cancel has not looked at the file.
        if (isCanceled(progress)) {
            return true;
        }
    }
    if (!moveIntoPlace(temporary.path, target)) {
        return false;
    }
    if (!temporary.folder.empty()) {
        clearSideFolder(temporary.folder);
    }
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
    const TemporaryFile temporary = makeTemporaryFile(target, partialFileName(sha1));
    const TemporaryFileCleanup cleanup(temporary, true);
    DownloadDigest digest(DigestKind::Sha1);
    bool startedAfresh = false;
    for (;;) {
        long long held = heldLength(temporary);
        digest.restart();
        if (held > 0) {
            // Read once here, so that the check after the transfer reads nothing back.
            const long long hashed = digest.feedFile(temporary.path, [progress] { return isCanceled(progress); });
            if (isCanceled(progress)) {
                return;
            }
            if (hashed != held) {
                File(temporary.path).remove();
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
        const Response response = request.download(temporary.path);
        if (isCanceled(progress)) {
            return;
        }
        if (response.curlCode() == 0 && response.httpCode() == 416) {
            // Everything is here already (an empty object is whole from the start), or the partial file is
            // not a prefix of the object and cannot be resumed.
            if (isSameDigest(digest.hex(), sha1)) {
                break;
            }
            if (held > 0 && !startedAfresh) {
                File(temporary.path).remove();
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
    if (!checkAndMove(temporary, target, check ? check : sha1Check, &digest, progress)) {
        throw NuboException(failMessage);
    }
}

} // namespace nubokit
