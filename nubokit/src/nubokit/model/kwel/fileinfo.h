#ifndef NUBOKIT_MODEL_KWEL_FILEINFO_H
#define NUBOKIT_MODEL_KWEL_FILEINFO_H

#include <string>
#include <vector>

class JsonQtValue;

namespace nubokit {

// A cloud file or folder of the v1/v2 APIs. Card files extend it, hence the virtual destructor.
class FileInfo {
public:
    FileInfo() = default;
    FileInfo(const FileInfo&) = default;
    FileInfo(FileInfo&&) = default;
    FileInfo& operator=(const FileInfo&) = default;
    FileInfo& operator=(FileInfo&&) = default;
    virtual ~FileInfo() = default;

    // Reads "result" from `reply`, and the file from its "fileinfo" member, or from `reply` itself when
    // that member is missing or null. Throws std::runtime_error at the first key that fails.
    static FileInfo fromJsonObject(const JsonQtValue& reply);

    std::string result;
    // From "fsha" when the file object has that key (even null), else from "sha1".
    std::string fsha;
    long long ctime = 0;
    std::string parent;
    long long fsize = 0;
    long long fver = 0;
    std::string userid;
    std::string ftype;
    std::string fname;
    long long mtime = 0;
    std::string groupid;
    std::string fileid;
    std::string user_nickname;
    std::string store;
    std::string storeid;
    long long remarkcount = 0;
    std::string b64fname;
};

} // namespace nubokit

// List reader of file replies.
class FileInfos {
public:
    // Appends the files of the first of "fileinfos", "fileinfo" and "files" that is present and not null;
    // a chosen value that is not an array adds nothing. Throws "json error" when none of the three is there.
    static void fromJsonObject(const JsonQtValue& reply, std::vector<nubokit::FileInfo>& out);
};

#endif
