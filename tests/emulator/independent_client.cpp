/*
 * Runs the command-line tools curl and openssl as child processes and turns their output into
 * values that tests can compare. One process runner feeds standard input and drains both outputs
 * in a single loop, and the digest, cipher and request helpers are built on it. A signed request
 * goes through the target, digest and date helpers, gains three headers and then takes the plain
 * curl path. The helpers keep no state between calls. A tool that cannot be started throws, and so
 * does a failing openssl, while a failing curl is reported in the reply's exit code.
 */
#include "emulator/independent_client.h"

#include <QJsonDocument>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <regex>
#include <stdexcept>

extern char** environ;

namespace emulatortest {

ToolResult runTool(const std::vector<std::string>& argv, const std::string& input)
{
    int in[2], out[2], err[2];
    // Close-on-exec keeps the child from inheriting the raw pipe ends. If it held the write end of
    // its own input, it would never see end of file there. The dup2 actions below make copies
    // without that flag, so just the three standard streams survive into the program.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    // The spawn call wants mutable, null-terminated strings, so the arguments are copied, and the
    // copies must outlive the pointers taken from them.
    std::vector<std::string> arguments = argv;
    std::vector<char*> pointers;
    for (auto& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    pid_t pid = -1;
    // Returns the error number itself instead of setting errno, which is why the failure message
    // below is built from this value.
    int spawned = ::posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    // The child has its own copies by now. The parent must drop its ends of them, because an
    // output pipe reports end of file only when the last write end is closed.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned != 0) {
        ::close(in[1]);
        ::close(out[0]);
        ::close(err[0]);
        throw std::runtime_error("cannot run " + argv.front() + ": " + std::strerror(spawned));
    }

    ToolResult result;
    size_t written = 0;
    int inFd = in[1];
    // With nothing to send, the input is closed at once so that a tool reading it sees end of
    // file. Otherwise it is made non-blocking, so that a large input cannot stall the loop while
    // the child is itself waiting for its output to be read.
    if (input.empty()) {
        ::close(inFd);
        inFd = -1;
    } else {
        ::fcntl(inFd, F_SETFL, O_NONBLOCK);
    }
    int outFd = out[0], errFd = err[0];
    // A descriptor becomes -1 once it is finished. poll ignores negative descriptors and leaves
    // their revents at zero, so the loop runs until both outputs have ended and the input is done.
    while (outFd >= 0 || errFd >= 0 || inFd >= 0) {
        pollfd waiters[3] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}, {inFd, POLLOUT, 0}};
        // An interrupted poll leaves the zeroed revents alone, so the pass does nothing and the
        // loop polls again.
        if (::poll(waiters, 3, -1) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            int& fd = i == 0 ? outFd : errFd;
            // A hang-up counts as well as readable data: the read then returns the remaining
            // bytes, and finally 0, which closes the descriptor.
            if (fd < 0 || !waiters[i].revents)
                continue;
            char buffer[8192];
            ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count > 0)
                (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(count));
            else if (count == 0 || errno != EINTR) {
                ::close(fd);
                fd = -1;
            }
        }
        if (inFd >= 0 && waiters[2].revents) {
            ssize_t count = ::write(inFd, input.data() + written, input.size() - written);
            if (count > 0)
                written += static_cast<size_t>(count);
            // Input ends after the last byte or on a hard error. A full pipe or an interruption
            // just waits for the next round, which resumes at the written offset.
            if ((count < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
                ::close(inFd);
                inFd = -1;
            }
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal has no exit code and is reported as -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

namespace {

std::string firstWord(const std::string& text)
{
    return text.substr(0, text.find_first_of(" \n"));
}

std::string opensslDigest(const char* algorithm, const std::string& data)
{
    // The -r format puts the digest first and the input's name after a space, so the first word is
    // the bare hex text.
    ToolResult result = runTool({"openssl", "dgst", algorithm, "-r"}, data);
    if (result.exitCode != 0)
        throw std::runtime_error("openssl dgst: " + result.err);
    return firstWord(result.out);
}

std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

} // namespace

std::string hexOf(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // The unsigned type keeps bytes above 0x7f from becoming negative indexes. Byte 0xAF gives
    // index 10 and then 15, so "af".
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

std::string opensslMd5Hex(const std::string& data)
{
    return opensslDigest("-md5", data);
}
std::string opensslSha1Hex(const std::string& data)
{
    return opensslDigest("-sha1", data);
}

std::string opensslTextCipher(const std::string& plain, const std::string& secret)
{
    // The key is the 32 ASCII characters of the MD5 hex text, handed to openssl as hex.
    std::string key = hexOf(opensslMd5Hex(secret));
    // The 32 characters of the MD5 text become 64 hex digits, which is the 256-bit key that the
    // cipher needs. -a with -A gives Base64 on a single line, so just the end of the text needs
    // trimming.
    ToolResult result = runTool({"openssl", "enc", "-aes-256-ecb", "-K", key, "-nosalt", "-a", "-A"}, plain);
    if (result.exitCode != 0)
        throw std::runtime_error("openssl enc: " + result.err);
    std::string text = trimmed(result.out);
    // Swaps the two Base64 characters that have a meaning in URLs and keeps the "=" padding:
    // "a+b/" becomes "a-b_".
    for (auto& c : text) {
        if (c == '+')
            c = '-';
        else if (c == '/')
            c = '_';
    }
    return text;
}

std::string httpDate(std::time_t when)
{
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm utc{};
    gmtime_r(&when, &utc);
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0, so time 0 has year 70, month 0 and weekday 4,
    // giving "Thu, 01 Jan 1970".
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[utc.tm_wday], utc.tm_mday,
                  months[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

Signature sign(const std::string& prefix, const KeyPair& keyPair, const std::string& target, const std::string& body,
               const std::string& contentType, std::time_t date)
{
    Signature signature;
    signature.contentMd5 = opensslMd5Hex(body.empty() ? target : body);
    signature.date = httpDate(date);
    // The SHA-1 input is the secret, the MD5 text, the content type and the date, joined in this
    // order with no separators. An empty content type adds nothing. The prefix stands in front of
    // the access id and is not hashed.
    signature.authorization = prefix + keyPair.accessId + ":" +
        opensslSha1Hex(keyPair.secretKey + signature.contentMd5 + contentType + signature.date);
    return signature;
}

QJsonObject CurlReply::json() const
{
    // A body that is not a JSON object yields an empty object, so lookups in it give empty values
    // instead of failing.
    return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
}

CurlReply runCurl(const testsupport::EmulatorProcess& emulator, const CurlRequest& request)
{
    // The body goes to standard output and the summary line to standard error, so the body's bytes
    // stay unmixed. Proxies are turned off for all hosts, so requests reach the emulator directly.
    std::vector<std::string> argv{"curl",
                                  "-sS",
                                  "--noproxy",
                                  "*",
                                  "--cacert",
                                  emulator.caFile(),
                                  "-X",
                                  request.method,
                                  "-o",
                                  "-",
                                  "-w",
                                  "%{stderr}\n@@status=%{http_code} version=%{http_version} "
                                  "encoding=%header{content-encoding}@@\n"};
    for (const auto& header : request.headers) {
        argv.push_back("-H");
        argv.push_back(header);
    }
    if (request.body) {
        argv.push_back("-H");
        // curl adds a form content type to posted data by default. A header name with nothing
        // after the colon removes it, so an empty content type really sends none.
        argv.push_back("Content-Type:" + (request.contentType.empty() ? "" : " " + request.contentType));
        argv.push_back("--data-binary");
        argv.push_back("@-");
    }
    argv.insert(argv.end(), request.options.begin(), request.options.end());
    argv.push_back(request.url);

    ToolResult result = runTool(argv, request.body.value_or(""));
    CurlReply reply;
    reply.exitCode = result.exitCode;
    reply.body = result.out;
    static const std::regex summary("@@status=(\\d+) version=(\\S*) encoding=(\\S*)@@");
    std::smatch match;
    // Without a summary line the status stays 0. It is also 0 when curl got no response, since it
    // then prints the code as 000.
    if (std::regex_search(result.err, match, summary)) {
        reply.status = std::stoi(match[1]);
        reply.httpVersion = match[2];
        reply.contentEncoding = match[3];
    }
    reply.error = std::regex_replace(result.err, summary, "");
    return reply;
}

std::string targetOf(const std::string& url)
{
    size_t scheme = url.find("://");
    size_t slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    return slash == std::string::npos ? "/" : url.substr(slash);
}

CurlReply signedCurl(const testsupport::EmulatorProcess& emulator, CurlRequest request, const KeyPair& keyPair)
{
    // The content type is signed just when a body is sent, matching the header that the request
    // will carry. The request is a copy, so the caller's headers stay as they were.
    Signature signature = sign("ZORV-2:", keyPair, targetOf(request.url), request.body.value_or(""),
                               request.body ? request.contentType : "", std::time(nullptr));
    request.headers.push_back("Content-MD5: " + signature.contentMd5);
    request.headers.push_back("Date: " + signature.date);
    request.headers.push_back("Authorization: " + signature.authorization);
    return runCurl(emulator, request);
}

namespace {

KeyPair keyPairOf(const QJsonObject& object)
{
    // A missing member becomes an empty string here rather than an error.
    return KeyPair{object.value("accessId").toString().toStdString(),
                   object.value("secretKey").toString().toStdString()};
}

} // namespace

KeyPair appKeyPair(const testsupport::EmulatorProcess& emulator)
{
    return keyPairOf(emulator.deployment().value("appKeyPair").toObject());
}

KeyPair vasKeyPair(const testsupport::EmulatorProcess& emulator)
{
    return keyPairOf(emulator.deployment().value("vasKeyPair").toObject());
}

KeyPair httpDnsKeyPair(const testsupport::EmulatorProcess& emulator)
{
    return keyPairOf(emulator.deployment().value("httpDns").toObject());
}

} // namespace emulatortest
