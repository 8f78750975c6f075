#ifndef TESTS_SUPPORT_SCRIPTEDFILE_H
#define TESTS_SUPPORT_SCRIPTEDFILE_H

// A file facade that plays the SDK's side of the v3 reads: keeps each read's callback and cancel token, as
// the SDK hands them out, so that a test or a benchmark reports for the read when it chooses. For programs
// that link the SDK; put in place of the application's facade through NuboModuleHolder.

#include "nubokit/inubofile.h"

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class ScriptedFile : public nubokit::INuboFile {
public:
    struct Read {
        std::string fileId;
        std::weak_ptr<nubokit::INuboFileCallbackVoid> callback;
        std::shared_ptr<nubokit::NuboProcessCancel> token = std::make_shared<nubokit::NuboProcessCancel>();
    };

    void readCloudFileV3(const nubokit::Session&, const std::string& fileId, const std::string&, const std::string&,
                         std::weak_ptr<nubokit::INuboFileCallbackVoid> callback) override
    {
        Read read{fileId, callback};
        if (auto alive = callback.lock())
            alive->setCancelLife(read.token);
        reads.push_back(read);
    }
    void readHistoryFileV3(const nubokit::Session& session, const std::string& fileId, const std::string&,
                           const std::string& localPath, const std::string& groupId,
                           std::weak_ptr<nubokit::INuboFileCallbackVoid> callback) override
    {
        readCloudFileV3(session, fileId, localPath, groupId, callback);
    }
    // Reads and writes that the page downloads never ask for.
    void readRoamingFile(const nubokit::Session&, const std::string&, const std::string&,
                         std::weak_ptr<nubokit::INuboFileCallbackVoid>) override
    {}
    void readHistoryFile(const nubokit::Session&, const std::string&, const std::string&,
                         std::weak_ptr<nubokit::INuboFileCallbackVoid>) override
    {}
    void writeRoamingFile(const nubokit::Session&, const std::string&, const std::string&, const std::string&,
                          const std::string&, const std::string&, const std::string&,
                          std::weak_ptr<nubokit::INuboFileCallback<nubokit::FileInfo>>) override
    {}
    void writeCloudFileV3(const nubokit::Session&, const std::string&, const std::string&, const std::string&,
                          const std::string&, const std::string&, const std::vector<std::string>&,
                          std::weak_ptr<nubokit::INuboFileCallback<nubokit::FileInfoV3>>, const std::vector<long long>&,
                          const std::vector<std::string>&, const std::string&, bool) override
    {}
    void writeRoamingFileV3(const nubokit::Session&, const std::string&, const std::string&, const std::string&,
                            const std::string&, const std::string&, const std::string&,
                            std::weak_ptr<nubokit::INuboFileCallback<nubokit::FileInfoV3>>,
                            const std::vector<long long>&, const std::vector<std::string>&) override
    {}

    std::vector<Read> reads;
};

} // namespace testsupport

#endif
