#ifndef NUBOKIT_NUBOKWEL_H
#define NUBOKIT_NUBOKWEL_H

#include <memory>

#include "nubokit/inubokwel.h"

class KwelDeviceApi;
class KwelFileApi;
class KwelFolderApi;
class KwelGroupApi;
class KwelLightlinkApi;
class KwelLoginApi;
class KwelMessageApi;
class KwelNoteApi;
class KwelOpversionApi;
class KwelRemarkApi;
class KwelRoamingApi;
class KwelSearchApi;
class KwelUserInfoApi;
class KwelUserResourceApi;
class KwelV3CorpApi;
class KwelV3FileApi;
class KwelV3FileLabelsApi;
class KwelV3GroupApi;
class KwelV3HistoryApi;
class KwelV3LinksApi;
class KwelV3ReadMemoApi;
class KwelV3RecycleApi;
class KwelV3RoamingApi;
class KwelV3SearchApi;
class NuboFile;
class NuboPrivilegeApi;

// Made only by the module's factory. It owns one object of each Kwel API family, the privilege API and a file
// facade, made in the order of the getters; a constructor that throws unwinds the ones already made, and the
// failure reaches the factory's caller. Nothing changes after construction; the objects read their servers
// from the configuration at each request, so the facade may be made before the SDK is configured. It must
// not be destroyed while another thread still uses a pointer it lent out.
class NuboKwel : public nubokit::INuboKwel {
public:
    NuboKwel();
    // Destroys the owned objects in the reverse order of their making: the file facade first, the device API
    // last.
    ~NuboKwel() override;
    NuboKwel(const NuboKwel&) = delete;
    NuboKwel& operator=(const NuboKwel&) = delete;

    nubokit::IKwelDeviceApi* getDeviceApi() override;
    nubokit::IKwelFileApi* getFileApi() override;
    nubokit::IKwelFolderApi* getFolderApi() override;
    nubokit::IKwelGroupApi* getGroupApi() override;
    nubokit::IKwelLightlinkApi* getLightlinkApi() override;
    nubokit::IKwelLoginApi* getLoginApi() override;
    nubokit::IKwelMessageApi* getMessageApi() override;
    nubokit::IKwelNoteApi* getNoteApi() override;
    nubokit::IKwelOpversionApi* getOpversionApi() override;
    nubokit::IKwelRemarkApi* getRemarkApi() override;
    nubokit::IKwelRoamingApi* getRoamingApi() override;
    nubokit::IKwelSearchApi* getSearchApi() override;
    nubokit::IKwelUserInfoApi* getUserInfoApi() override;
    nubokit::IKwelUserResourceApi* getUserResourceApi() override;
    nubokit::IKwelV3CorpApi* getV3CorpApi() override;
    nubokit::IKwelV3FileApi* getFileV3Api() override;
    nubokit::IKwelV3FileLabelsApi* getV3FileLabelsApi() override;
    nubokit::IKwelV3GroupApi* getGroupV3Api() override;
    nubokit::IKwelV3HistoryApi* getV3HistoryApi() override;
    nubokit::IKwelV3LinksApi* getV3LinksApi() override;
    nubokit::IKwelV3ReadMemoApi* getV3ReadMemoApi() override;
    nubokit::IKwelV3RecycleApi* getRecycleApi() override;
    nubokit::IKwelV3RoamingApi* getV3RoamingApi() override;
    nubokit::IKwelV3SearchApi* getV3SearchApi() override;
    nubokit::INuboPrivilegeApi* getPrivilegeApi() override;
    nubokit::INuboFile* getNuboFile() override;

private:
    // Members are destroyed from the last to the first.
    std::unique_ptr<KwelDeviceApi> m_deviceApi;
    std::unique_ptr<KwelFileApi> m_fileApi;
    std::unique_ptr<KwelFolderApi> m_folderApi;
    std::unique_ptr<KwelGroupApi> m_groupApi;
    std::unique_ptr<KwelLightlinkApi> m_lightlinkApi;
    std::unique_ptr<KwelLoginApi> m_loginApi;
    std::unique_ptr<KwelMessageApi> m_messageApi;
    std::unique_ptr<KwelNoteApi> m_noteApi;
    std::unique_ptr<KwelOpversionApi> m_opversionApi;
    std::unique_ptr<KwelRemarkApi> m_remarkApi;
    std::unique_ptr<KwelRoamingApi> m_roamingApi;
    std::unique_ptr<KwelSearchApi> m_searchApi;
    std::unique_ptr<KwelUserInfoApi> m_userInfoApi;
    std::unique_ptr<KwelUserResourceApi> m_userResourceApi;
    std::unique_ptr<KwelV3CorpApi> m_v3CorpApi;
    std::unique_ptr<KwelV3FileApi> m_fileV3Api;
    std::unique_ptr<KwelV3FileLabelsApi> m_v3FileLabelsApi;
    std::unique_ptr<KwelV3GroupApi> m_groupV3Api;
    std::unique_ptr<KwelV3HistoryApi> m_v3HistoryApi;
    std::unique_ptr<KwelV3LinksApi> m_v3LinksApi;
    std::unique_ptr<KwelV3ReadMemoApi> m_v3ReadMemoApi;
    std::unique_ptr<KwelV3RecycleApi> m_recycleApi;
    std::unique_ptr<KwelV3RoamingApi> m_v3RoamingApi;
    std::unique_ptr<KwelV3SearchApi> m_v3SearchApi;
    std::unique_ptr<NuboPrivilegeApi> m_privilegeApi;
    std::unique_ptr<NuboFile> m_nuboFile;
};

#endif
