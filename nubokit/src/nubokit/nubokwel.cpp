/*
 * Builds the API objects of the Kwel facade once and lends them out as interface pointers. The
 * constructor fills one unique_ptr per object, and each getter returns the raw pointer of its own
 * member, so repeated calls give the same address. Ownership stays here: a caller must not delete
 * what it gets, and the pointer is valid only as long as the facade. The concrete headers are
 * included here because the class header merely forward-declares these types, while making,
 * destroying and converting them to their interfaces needs the full definitions.
 */
#include "nubokit/nubokwel.h"

#include "nubokit/api/kwel/kweldeviceapi.h"
#include "nubokit/api/kwel/kwelfileapi.h"
#include "nubokit/api/kwel/kwelfolderapi.h"
#include "nubokit/api/kwel/kwelgroupapi.h"
#include "nubokit/api/kwel/kwellightlinkapi.h"
#include "nubokit/api/kwel/kwelloginapi.h"
#include "nubokit/api/kwel/kwelmessageapi.h"
#include "nubokit/api/kwel/kwelnoteapi.h"
#include "nubokit/api/kwel/kwelopversionapi.h"
#include "nubokit/api/kwel/kwelremarkapi.h"
#include "nubokit/api/kwel/kwelroamingapi.h"
#include "nubokit/api/kwel/kwelsearchapi.h"
#include "nubokit/api/kwel/kweluserinfoapi.h"
#include "nubokit/api/kwel/kweluserresourceapi.h"
#include "nubokit/api/kwel/v3/kwelv3corpapi.h"
#include "nubokit/api/kwel/v3/kwelv3fileapi.h"
#include "nubokit/api/kwel/v3/kwelv3filelabelsapi.h"
#include "nubokit/api/kwel/v3/kwelv3groupapi.h"
#include "nubokit/api/kwel/v3/kwelv3historyapi.h"
#include "nubokit/api/kwel/v3/kwelv3linksapi.h"
#include "nubokit/api/kwel/v3/kwelv3readmemoapi.h"
#include "nubokit/api/kwel/v3/kwelv3recycleapi.h"
#include "nubokit/api/kwel/v3/kwelv3roamingapi.h"
#include "nubokit/api/kwel/v3/kwelv3searchapi.h"
#include "nubokit/api/privilege/nuboprivilegeapi.h"
#include "nubokit/nubofile.h"

// Members are initialised in the order the class declares them, whatever the order of this list,
// so a new API has to be placed alike in both. If, for example, the eighth allocation,
// KwelNoteApi, throws, the seven earlier objects are destroyed from the message API back to the
// device API, and the destructor of NuboKwel itself does not run.
NuboKwel::NuboKwel()
    : m_deviceApi(new KwelDeviceApi()),
      m_fileApi(new KwelFileApi()),
      m_folderApi(new KwelFolderApi()),
      m_groupApi(new KwelGroupApi()),
      m_lightlinkApi(new KwelLightlinkApi()),
      m_loginApi(new KwelLoginApi()),
      m_messageApi(new KwelMessageApi()),
      m_noteApi(new KwelNoteApi()),
      m_opversionApi(new KwelOpversionApi()),
      m_remarkApi(new KwelRemarkApi()),
      m_roamingApi(new KwelRoamingApi()),
      m_searchApi(new KwelSearchApi()),
      m_userInfoApi(new KwelUserInfoApi()),
      m_userResourceApi(new KwelUserResourceApi()),
      m_v3CorpApi(new KwelV3CorpApi()),
      m_fileV3Api(new KwelV3FileApi()),
      m_v3FileLabelsApi(new KwelV3FileLabelsApi()),
      m_groupV3Api(new KwelV3GroupApi()),
      m_v3HistoryApi(new KwelV3HistoryApi()),
      m_v3LinksApi(new KwelV3LinksApi()),
      m_v3ReadMemoApi(new KwelV3ReadMemoApi()),
      m_recycleApi(new KwelV3RecycleApi()),
      m_v3RoamingApi(new KwelV3RoamingApi()),
      m_v3SearchApi(new KwelV3SearchApi()),
      m_privilegeApi(new NuboPrivilegeApi()),
      m_nuboFile(new NuboFile())
{}

// Defaulted here and not in the header, since unique_ptr can delete its object only where the type
// is complete.
NuboKwel::~NuboKwel() = default;

// Like the getters below, it only reads a pointer set in the constructor, so threads may call it
// at the same time without a lock. The result is not null, as a failed new would have thrown
// before the facade existed.
nubokit::IKwelDeviceApi* NuboKwel::getDeviceApi()
{
    return m_deviceApi.get();
}

nubokit::IKwelFileApi* NuboKwel::getFileApi()
{
    return m_fileApi.get();
}

nubokit::IKwelFolderApi* NuboKwel::getFolderApi()
{
    return m_folderApi.get();
}

nubokit::IKwelGroupApi* NuboKwel::getGroupApi()
{
    return m_groupApi.get();
}

nubokit::IKwelLightlinkApi* NuboKwel::getLightlinkApi()
{
    return m_lightlinkApi.get();
}

nubokit::IKwelLoginApi* NuboKwel::getLoginApi()
{
    return m_loginApi.get();
}

nubokit::IKwelMessageApi* NuboKwel::getMessageApi()
{
    return m_messageApi.get();
}

nubokit::IKwelNoteApi* NuboKwel::getNoteApi()
{
    return m_noteApi.get();
}

nubokit::IKwelOpversionApi* NuboKwel::getOpversionApi()
{
    return m_opversionApi.get();
}

nubokit::IKwelRemarkApi* NuboKwel::getRemarkApi()
{
    return m_remarkApi.get();
}

nubokit::IKwelRoamingApi* NuboKwel::getRoamingApi()
{
    return m_roamingApi.get();
}

nubokit::IKwelSearchApi* NuboKwel::getSearchApi()
{
    return m_searchApi.get();
}

nubokit::IKwelUserInfoApi* NuboKwel::getUserInfoApi()
{
    return m_userInfoApi.get();
}

nubokit::IKwelUserResourceApi* NuboKwel::getUserResourceApi()
{
    return m_userResourceApi.get();
}

nubokit::IKwelV3CorpApi* NuboKwel::getV3CorpApi()
{
    return m_v3CorpApi.get();
}

// Separate from getFileApi: it returns another object behind another interface, and the two are
// not interchangeable.
nubokit::IKwelV3FileApi* NuboKwel::getFileV3Api()
{
    return m_fileV3Api.get();
}

nubokit::IKwelV3FileLabelsApi* NuboKwel::getV3FileLabelsApi()
{
    return m_v3FileLabelsApi.get();
}

nubokit::IKwelV3GroupApi* NuboKwel::getGroupV3Api()
{
    return m_groupV3Api.get();
}

nubokit::IKwelV3HistoryApi* NuboKwel::getV3HistoryApi()
{
    return m_v3HistoryApi.get();
}

nubokit::IKwelV3LinksApi* NuboKwel::getV3LinksApi()
{
    return m_v3LinksApi.get();
}

nubokit::IKwelV3ReadMemoApi* NuboKwel::getV3ReadMemoApi()
{
    return m_v3ReadMemoApi.get();
}

// Returns a V3 interface although neither the getter nor the member says so.
nubokit::IKwelV3RecycleApi* NuboKwel::getRecycleApi()
{
    return m_recycleApi.get();
}

nubokit::IKwelV3RoamingApi* NuboKwel::getV3RoamingApi()
{
    return m_v3RoamingApi.get();
}

nubokit::IKwelV3SearchApi* NuboKwel::getV3SearchApi()
{
    return m_v3SearchApi.get();
}

nubokit::INuboPrivilegeApi* NuboKwel::getPrivilegeApi()
{
    return m_privilegeApi.get();
}

// Lends the facade's own NuboFile, whereas the module's createNuboFile hands the caller a new one
// to own.
nubokit::INuboFile* NuboKwel::getNuboFile()
{
    return m_nuboFile.get();
}
