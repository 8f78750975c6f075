/*
 * Gives notice requests their task type and builders aimed at the configured notice server, whose
 * address is looked up again for each builder.
 */
#include "nubokit/api/notice/noticebaseapi.h"

#include "nubokit/nuboconfig.h"

NoticeBaseApi::NoticeBaseApi() : ApiSignRequest(nubokit::TASK_TYPE_NOTICE)
{}

NoticeBaseApi::~NoticeBaseApi() = default;

std::string NoticeBaseApi::getServer()
{
    return NuboConfig::instance()->getNoticeServer();
}

std::unique_ptr<SignReqBuilder> NoticeBaseApi::createBuilder(SignReqBuilder::Req req)
{
    return createReqBuilder(getServer(), req, nullptr);
}
