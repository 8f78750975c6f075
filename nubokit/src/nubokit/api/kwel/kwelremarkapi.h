/*
 * Declares the card and remark calls behind the interface. Reads of one card deliver a record,
 * reads of remarks deliver a list, and calls that only change something deliver no value.
 * Callbacks are weak, so the caller keeps them alive.
 */
#ifndef NUBOKIT_API_KWEL_KWELREMARKAPI_H
#define NUBOKIT_API_KWEL_KWELREMARKAPI_H

#include "nubokit/api/kwel/ikwelremarkapi.h"
#include "nubokit/api/kwel/kwelbaseapi.h"

// The card and remark family. Made and owned by the Kwel facade; it keeps no state, so any thread may call
// it.
class KwelRemarkApi : public KwelBaseApi, public nubokit::IKwelRemarkApi {
public:
    KwelRemarkApi();
    ~KwelRemarkApi() override;

    void getCard(const nubokit::Session& session, const std::string& cardId, const std::string& filter,
                 std::weak_ptr<nubokit::INuboCallback<nubokit::CardInfo>> callback) override;
    // Card id, filter, start id and count come bundled in param; the card id goes into the path
    // and the rest into the query.
    void getRemarks(const nubokit::Session& session, const GetRemarkParam& param,
                    std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::RemarkInfo>>> callback) override;
    // Delivers the created remark as a record, unlike the other two changing calls.
    void createRemark(const nubokit::Session& session, const std::string& cardId, const std::string& parentId,
                      const std::string& content,
                      std::weak_ptr<nubokit::INuboCallback<nubokit::RemarkInfo>> callback) override;
    void deleteRemark(const nubokit::Session& session, const std::string& remarkId,
                      std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    void getConversations(const nubokit::Session& session, const std::string& remarkId,
                          std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::RemarkInfo>>> callback) override;
    void setTopRemark(const nubokit::Session& session, const std::string& remarkId, const std::string& istop,
                      std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
};

#endif
