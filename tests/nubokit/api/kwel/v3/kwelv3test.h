#ifndef TESTS_NUBOKIT_API_KWEL_V3_KWELV3TEST_H
#define TESTS_NUBOKIT_API_KWEL_V3_KWELV3TEST_H

// The v3 families' tests: the fixture with its caller of numbers, and what several tables share.

#include <functional>
#include <string>
#include <vector>

#include "nubokit/model/kwel/v3/fileinfov3.h"

#include "../kwelapitest.h"
#include "../kwelfamilytest.h"

namespace kwelv3test {

using operationtest::heardFrom;
using operationtest::heardFromVoid;

const std::string GROUP = "300001";
const std::string FILE_ID = "200001";

// Free texts in a query arrive as the ids in a path do: kweltest::AWKWARD_ID as kweltest::AWKWARD_SEGMENT.
using kweltest::AWKWARD_ID;
using kweltest::AWKWARD_SEGMENT;

inline std::string fileId(const nubokit::FileInfoV3& file)
{
    return file.id;
}
inline std::string showFile(const nubokit::FileInfoV3& file)
{
    return file.id + "|" + file.fname;
}

class KwelV3Test : public kweltest::KwelFamilyTest {
protected:
    // A table's `run` for an operation call whose callback hears a number.
    template <typename Call> static std::function<std::string()> number(Call call)
    {
        return [call] { return heardFrom<long long>([](const long long& n) { return std::to_string(n); }, call); };
    }

    const nubokit::Session ada = operationtest::adaSession();
};

} // namespace kwelv3test

#endif
