#ifndef NUBOKIT_INUBOKWEL_H
#define NUBOKIT_INUBOKWEL_H

// The interface of the document-service facade: the Kwel API families, the membership privileges and a file
// facade. The module's factory makes a new facade for its caller, who owns it; the facade owns the objects it
// lends out.

namespace nubokit {

class IKwelDeviceApi;
class IKwelFileApi;
class IKwelFolderApi;
class IKwelGroupApi;
class IKwelLightlinkApi;
class IKwelLoginApi;
class IKwelMessageApi;
class IKwelNoteApi;
class IKwelOpversionApi;
class IKwelRemarkApi;
class IKwelRoamingApi;
class IKwelSearchApi;
class IKwelUserInfoApi;
class IKwelUserResourceApi;
class IKwelV3CorpApi;
class IKwelV3FileApi;
class IKwelV3FileLabelsApi;
class IKwelV3GroupApi;
class IKwelV3HistoryApi;
class IKwelV3LinksApi;
class IKwelV3ReadMemoApi;
class IKwelV3RecycleApi;
class IKwelV3RoamingApi;
class IKwelV3SearchApi;
class INuboFile;
class INuboPrivilegeApi;

class INuboKwel {
public:
    virtual ~INuboKwel() = default;
    // Borrowed: valid while the facade lives, the same at every call, never null. Any thread; the objects
    // hold no per-call state, so several threads may use one at once.
    virtual IKwelDeviceApi* getDeviceApi() = 0;
    virtual IKwelFileApi* getFileApi() = 0;
    virtual IKwelFolderApi* getFolderApi() = 0;
    virtual IKwelGroupApi* getGroupApi() = 0;
    virtual IKwelLightlinkApi* getLightlinkApi() = 0;
    virtual IKwelLoginApi* getLoginApi() = 0;
    virtual IKwelMessageApi* getMessageApi() = 0;
    virtual IKwelNoteApi* getNoteApi() = 0;
    virtual IKwelOpversionApi* getOpversionApi() = 0;
    virtual IKwelRemarkApi* getRemarkApi() = 0;
    virtual IKwelRoamingApi* getRoamingApi() = 0;
    virtual IKwelSearchApi* getSearchApi() = 0;
    virtual IKwelUserInfoApi* getUserInfoApi() = 0;
    virtual IKwelUserResourceApi* getUserResourceApi() = 0;
    virtual IKwelV3CorpApi* getV3CorpApi() = 0;
    virtual IKwelV3FileApi* getFileV3Api() = 0;
    virtual IKwelV3FileLabelsApi* getV3FileLabelsApi() = 0;
    virtual IKwelV3GroupApi* getGroupV3Api() = 0;
    // The history and search objects go to the drive server, every other Kwel object to the document service.
    virtual IKwelV3HistoryApi* getV3HistoryApi() = 0;
    virtual IKwelV3LinksApi* getV3LinksApi() = 0;
    virtual IKwelV3ReadMemoApi* getV3ReadMemoApi() = 0;
    virtual IKwelV3RecycleApi* getRecycleApi() = 0;
    virtual IKwelV3RoamingApi* getV3RoamingApi() = 0;
    virtual IKwelV3SearchApi* getV3SearchApi() = 0;
    virtual INuboPrivilegeApi* getPrivilegeApi() = 0;
    virtual INuboFile* getNuboFile() = 0;
};

} // namespace nubokit

#endif
