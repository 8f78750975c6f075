#ifndef NUBOKIT_API_ACCOUNT_APITASKOPTSTRING_H
#define NUBOKIT_API_ACCOUNT_APITASKOPTSTRING_H

#include <memory>
#include <string>

#include "json/jsonutil.h"
#include "nubokit/api/apitaskresult.h"
#include "nubokit/api/jsonresultparser.h"

// Answers the text of one reply member (nubokit::optString): a number or a bool as its text, the empty text
// when the member is missing. Only a reply that is neither an object nor null fails.
class ApiTaskOptStringResult
    : public ApiTaskJsonResult<std::string,
                               JsonResultParser<std::string (*)(const JsonQtValue&, const char*), std::string>> {
public:
    using Getter = std::string (*)(const JsonQtValue&, const char*);
    using Parser = JsonResultParser<Getter, std::string>;

    ApiTaskOptStringResult(const std::weak_ptr<nubokit::INuboCallback<std::string>>& callback, const char* key)
        : ApiTaskJsonResult<std::string, Parser>(callback, Parser(key, static_cast<Getter>(nubokit::optString)))
    {}
};

#endif
