// Every store's download moves into its target only the file that it wrote and checked: the side folder or the
// partial file swapped by path while the emulator holds the store's reply never brings another file into the
// target, nor touches it.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QJsonObject>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "nubokit/model/kwel/downloadinfo.h"
#include "nubokit/store/jvapi.h"
#include "nubokit/store/qiniuapi.h"
#include "nubokit/store/s3api.h"
#include "nubokit/store/sx3api.h"
#include "support/latch.h"
#include "support/randombytes.h"

#include "storeuploadtest.h"

using storetest::outcomeOf;
using storetest::sha1sum;

namespace {

struct Store {
    const char* name;    // the cloud file's store
    const char* role;    // the emulator's role that serves its bytes
    const char* path;    // the prefix of its requests there
    const char* partial; // the partial file's name, "" for the object's SHA-1 and ".sha1"
    const char* failure;
};

const Store STORES[] = {
    {"sx3", "sx3", "/o/", "", "SX3 DownLoad Fail."},
    {"qn", "qiniu", "/o/", "", "QN DownLoad Fail."},
    {"s3", "s3", "/", "s3.sha1", "S3 DownLoad Fail."},
    {"jv", "jv", "/blocks/", "jv.sha1", "JV DownLoad Fail."},
};

class SwappedDownload : public storetest::StoreUploadTest, public ::testing::WithParamInterface<Store> {
protected:
    // The download of the cloud file `fileId` into `target` by the store's client, as "ok" or its failure.
    std::string download(const std::string& fileId, const std::string& target)
    {
        const std::string store = GetParam().name;
        const nubokit::UnivDownloadInfo info =
            KwelFileApi().requestUnivDownloadFile(ada, true, "bigsx3_sx3_qn_jv", fileId);
        std::string path = target;
        return outcomeOf([&] {
            if (store == "sx3") {
                const nubokit::SX3DownloadInfo sx3 = info.getSX3DownloadInfo();
                Sx3Api().download(sx3.url, path, sx3.sha1, nullptr);
            } else if (store == "qn") {
                const nubokit::QiNiuDownloadInfo qn = info.getQiNiuDownloadInfo();
                QiNiuApi().download(qn.url, path, qn.sha1, nullptr);
            } else if (store == "s3") {
                S3Api().download(info.getS3DownloadInfo().url, path, nullptr);
            } else {
                JVApi(nullptr).download(info.getJVDownloadLBlocksInfo(), path, nullptr);
            }
        });
    }

    // Whether the store's role has received a request, within the wait bound.
    static bool arrived(const Store& store)
    {
        const auto deadline = std::chrono::steady_clock::now() + testsupport::Latch::WAIT_BOUND;
        while (emulator->requests(store.role).empty() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return !emulator->requests(store.role).empty();
    }
};

TEST_P(SwappedDownload, OnlyTheFileItWroteReachesTheTarget)
{
    const Store& store = GetParam();
    const std::string elsewhere = dir.file("elsewhere");
    struct Case {
        const char* name;
        bool besideTheTarget; // the side folder's name is taken by a file of the user's
        // Swaps paths while the reply is held; `partial` is the partial file's path, `foreign` a file that must
        // stay as it is.
        std::function<void(const std::string& target, const std::string& partial, const std::string& foreign)> swap;
        bool succeeds; // with the object's own bytes in the target
    };
    const auto link = [](const std::string& to, const std::string& at) {
        ASSERT_EQ(0, ::symlink(to.c_str(), at.c_str()));
    };
    const Case cases[] = {
        {"the side folder removed and a link to another folder put in its place", false,
         [&](const std::string& target, const std::string&, const std::string&) {
             ASSERT_TRUE(QDir(QString::fromStdString(target + ".dl")).removeRecursively());
             link(elsewhere, target + ".dl");
         },
         false},
        // The file it holds is still inside the folder that it opened: that one is moved.
        {"the side folder moved aside and a link to another folder put in its place", false,
         [&](const std::string& target, const std::string&, const std::string&) {
             ASSERT_EQ(0, ::rename((target + ".dl").c_str(), (target + ".aside").c_str()));
             link(elsewhere, target + ".dl");
         },
         true},
        {"the partial file replaced", false,
         [&](const std::string&, const std::string& partial, const std::string& foreign) {
             ASSERT_EQ(0, ::rename(foreign.c_str(), partial.c_str()));
         },
         false},
        {"the partial file beside the target replaced", true,
         [&](const std::string&, const std::string& partial, const std::string& foreign) {
             ASSERT_EQ(0, ::rename(foreign.c_str(), partial.c_str()));
         },
         false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emulator->reset();
        QDir(QString::fromStdString(elsewhere)).removeRecursively();
        QDir().mkpath(QString::fromStdString(elsewhere));
        const std::string fileId = std::string("swap-") + store.name + "-" + std::to_string(++n);
        const std::string bytes = testsupport::randomBytes(300 * 1024, static_cast<unsigned>(n));
        emulator->addCloudFile(QJsonObject{{"fileid", QString::fromStdString(fileId)},
                                           {"store", store.name},
                                           {"bytesBase64", QByteArray::fromStdString(bytes).toBase64().data()}});
        const std::string target = dir.writeFile(fileId, "the user's own bytes");
        if (c.besideTheTarget) {
            testsupport::writeFile(target + ".dl", "a file of the user's");
        }
        const std::string name =
            *store.partial ? std::string(store.partial) : sha1sum(dir.writeFile("object", bytes)) + ".sha1";
        const std::string partial = c.besideTheTarget ? target + "." + name : target + ".dl/" + name;
        // A file of the partial's name in the other folder, and one that replaces the partial file.
        const std::string other = elsewhere + "/" + name;
        const std::string foreign = elsewhere + "/foreign";
        testsupport::writeFile(other, "another file of that name");
        testsupport::writeFile(foreign, "a file put in the partial file's place");

        testsupport::FaultRule hold = testsupport::faultRule(store.role, store.path, "hold");
        hold.prefix = true;
        const int rule = emulator->addFault(hold);
        std::string outcome;
        std::thread downloading([&] { outcome = download(fileId, target); });
        const bool held = arrived(store);
        if (held) {
            c.swap(target, partial, foreign);
        }
        emulator->releaseFault(rule);
        downloading.join();
        ASSERT_TRUE(held);

        EXPECT_EQ(c.succeeds ? "ok" : std::string("0||") + store.failure, outcome);
        EXPECT_TRUE((c.succeeds ? bytes : "the user's own bytes") == testsupport::readFile(target));
        EXPECT_EQ("another file of that name", testsupport::readFile(other));
        if (std::string(c.name).find("replaced") != std::string::npos) {
            EXPECT_EQ("a file put in the partial file's place", testsupport::readFile(partial));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryStore, SwappedDownload, ::testing::ValuesIn(STORES),
                         [](const ::testing::TestParamInfo<Store>& info) { return std::string(info.param.name); });

} // namespace
