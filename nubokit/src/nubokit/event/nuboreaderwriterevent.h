#ifndef NUBOKIT_EVENT_NUBOREADERWRITEREVENT_H
#define NUBOKIT_EVENT_NUBOREADERWRITEREVENT_H

// The usage events of a file writer's writeFile and a file reader's readFile: the overall result of one
// upload or download. Local paths are sent only as the MD5 of their text. Each operation sends one event
// and throws what NuboInfoCollectBase::sendInfo throws. Any thread.

#include <exception>
#include <string>

class NuboException;

class NuboReaderWriterEvent {
public:
    // path MD5
    static void writeFileSuccess(const std::string& localPath);
    // path MD5, fail type
    static void writeFileFail(const std::string& localPath, const NuboException& e);
    // path MD5, then "upload_fail" for -1 (no store left to try), "upload_cancel" for -2, nothing else
    static void writeFileFail(const std::string& localPath, int resultCode);
    static void readFileSuccess(const std::string& localPath);
    static void readFileFail(const std::string& localPath, const NuboException& e);
    // path MD5, then "download_fail" for -1, "download_cancel" for -2, nothing else
    static void readFileFail(const std::string& localPath, int resultCode);
    // `where` ("writeFile", "readFile"), fail detail: any other exception that escaped the flow.
    static void readerWriterThrowable(const std::string& where, const std::exception& e);
};

#endif
