// Users' pictures at "/avatar/{name}.png" on the kwel role, where the fixture's "pic" members point: a 64 × 64
// PNG of one colour, whose red, green and blue are the first three bytes of the MD5 of the name (with ".png"),
// so a test knows which picture it should see without asking the emulator.

#include "core/crypto.h"
#include "core/replies.h"
#include "core/router.h"

#include <zlib.h>

#include <cstdint>

namespace emulator {

namespace {

const int AVATAR_SIZE = 64;

void appendBigEndian(std::string& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void appendChunk(std::string& png, const char* type, const std::string& data)
{
    appendBigEndian(png, static_cast<uint32_t>(data.size()));
    std::string typed = std::string(type, 4) + data;
    png += typed;
    appendBigEndian(
        png,
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

// An opaque RGB picture of one colour.
std::string solidPng(int size, unsigned char red, unsigned char green, unsigned char blue)
{
    std::string header;
    appendBigEndian(header, static_cast<uint32_t>(size));
    appendBigEndian(header, static_cast<uint32_t>(size));
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, no filter, no interlace

    std::string rows;
    for (int y = 0; y < size; ++y) {
        rows.push_back('\0');
        for (int x = 0; x < size; ++x) {
            rows.push_back(static_cast<char>(red));
            rows.push_back(static_cast<char>(green));
            rows.push_back(static_cast<char>(blue));
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef*>(&packed[0]), &packedSize, reinterpret_cast<const Bytef*>(rows.data()),
             static_cast<uLong>(rows.size()));
    packed.resize(packedSize);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", std::string());
    return png;
}

HttpResponse avatar(Call& call)
{
    const std::string name = call.parameter("name");
    const std::string suffix = ".png";
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return notFoundPage();
    const std::string digest = md5Hex(name);
    auto byteAt = [&](int index) {
        return static_cast<unsigned char>(std::stoi(digest.substr(static_cast<size_t>(index) * 2, 2), nullptr, 16));
    };
    HttpResponse response;
    response.setHeader("Content-Type", "image/png");
    response.body = solidPng(AVATAR_SIZE, byteAt(0), byteAt(1), byteAt(2));
    return response;
}

void registerAvatarPictures(Router& router)
{
    router.add("kwel", "GET", "/avatar/{name}", Signing::None, avatar);
}

} // namespace

EMULATOR_ENDPOINT_FAMILY(registerAvatarPictures);

} // namespace emulator
