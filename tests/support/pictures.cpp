/*
 * Builds an all-black PNG in memory. Rows go through zlib one at a time, so a huge picture needs
 * one row and a fixed buffer besides its compressed data, which then goes into the chunks.
 */
#include "support/pictures.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace testsupport {

namespace {

void appendBigEndian(std::string& out, uint32_t value)
{
    // Highest byte first, as PNG stores numbers: 300 becomes 00 00 01 2C.
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>((value >> shift) & 0xFF);
    }
}

void appendChunk(std::string& out, const char* type, const std::string& data)
{
    // The length counts the data alone, while the checksum also covers the four type letters.
    appendBigEndian(out, static_cast<uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    appendBigEndian(
        out,
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

} // namespace

std::string blackPng(int width, int height)
{
    std::string header;
    appendBigEndian(header, static_cast<uint32_t>(width));
    appendBigEndian(header, static_cast<uint32_t>(height));
    // The explicit length keeps the zero bytes, at which a plain literal would end.
    header += std::string("\x01\x00\x00\x00\x00", 5); // one bit, grey, deflate, no filter, no interlace

    // Each row: filter byte 0, then the row's bits, all zero (black).
    const std::vector<unsigned char> row(1 + (static_cast<size_t>(width) + 7) / 8, 0);
    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    std::string compressed;
    unsigned char buffer[65536];
    for (int y = 0; y < height; ++y) {
        stream.next_in = const_cast<Bytef*>(row.data());
        stream.avail_in = static_cast<uInt>(row.size());
        // Only the last row finishes the stream, so `height` must be at least 1.
        const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
        // A full buffer may mean more output is waiting, so deflate runs again until it leaves
        // room.
        do {
            stream.next_out = buffer;
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            compressed.append(reinterpret_cast<const char*>(buffer), sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);

    std::string png = "\x89PNG\r\n\x1a\n";
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", compressed);
    appendChunk(png, "IEND", std::string());
    return png;
}

} // namespace testsupport
