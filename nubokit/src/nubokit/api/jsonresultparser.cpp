/*
 * Parses a privilege reply for the member id fixed at the parser's construction.
 */
#include "nubokit/api/jsonresultparser.h"

#include "nubokit/model/account/privilegeinfo.h"

nubokit::MemberPrivilegeInfos MemberJsonArgParser::operator()(const JsonQtValue& reply) const
{
    return nubokit::MemberPrivilegeInfos::fromJsonObject(reply, m_memberId);
}
