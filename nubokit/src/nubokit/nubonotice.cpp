/*
 * Owns one notice API object and lends it out; callers must not delete it.
 */
#include "nubokit/nubonotice.h"

#include "nubokit/api/notice/nubonoticeapi.h"

NuboNotice::NuboNotice() : m_noticeApi(new NuboNoticeApi())
{}

NuboNotice::~NuboNotice() = default;

nubokit::INuboNoticeApi* NuboNotice::getNoticeApi()
{
    return m_noticeApi.get();
}
