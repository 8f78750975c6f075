/*
 * Converts event types and encode modes to their texts and back, packs and unpacks gzip data with
 * zlib, and finds the application's data folder. Both directions of a conversion use the same
 * string constants, so their spellings cannot drift apart. Each gzip call has a z_stream of its
 * own, and once its init has succeeded every return must end the stream first, or zlib's state
 * leaks. The caller's `capacity` is written only on success.
 */
#include "dzelhelper.h"

#include <QDir>
#include <QStandardPaths>

#include <zlib.h>

#include <climits>

namespace dzelsdk {

const QString DzelHelper::DCENCODE_D1S1E1STR = QStringLiteral("D1S1E1");
const QString DzelHelper::DCENCODE_D1S1E2STR = QStringLiteral("D1S1E2");
const QString DzelHelper::DCEVENTTYPE_GENERALSTR = QStringLiteral("general");
const QString DzelHelper::DCEVENTTYPE_COUNTSTR = QStringLiteral("count");
// strEventType2Enum turns this text into none, so dc_SendInfoc sends nothing for it.
const QString DzelHelper::DCEVENTTYPE_FLOWSTR = QStringLiteral("flow");

namespace {

// Window bits 15 plus 16: a gzip header and trailer around a 32 KiB window.
const int GZIP_WINDOW_BITS = 31;
const int MEMORY_LEVEL = 8;

Bytef* bytes(const char* data)
{
    // zlib declares its input pointer without const but only reads through it, so casting the
    // const away changes no caller's data.
    return reinterpret_cast<Bytef*>(const_cast<char*>(data));
}

} // namespace

DcEventType DzelHelper::strEventType2Enum(const QString& text)
{
    if (text == DCEVENTTYPE_GENERALSTR) {
        return DCEVENTTYPE_GENERAL;
    }
    if (text == DCEVENTTYPE_COUNTSTR) {
        return DCEVENTTYPE_COUNT;
    }
    return DCEVENTTYPE_NONE;
}

QString DzelHelper::enumEventType2Str(DcEventType type)
{
    // Not an exact inverse of strEventType2Enum: none becomes "general", which reads back as
    // general.
    return type == DCEVENTTYPE_COUNT ? DCEVENTTYPE_COUNTSTR : DCEVENTTYPE_GENERALSTR;
}

DcEncodeMode DzelHelper::strEncodeMode2Enum(const QString& text)
{
    if (text == DCENCODE_D1S1E1STR) {
        return DCENCODE_D1S1E1;
    }
    if (text == DCENCODE_D1S1E2STR) {
        return DCENCODE_D1S1E2;
    }
    // Matches no enumerator, so enumEncodeMode2Str falls past its switch and gives an empty text
    // for it.
    return static_cast<DcEncodeMode>(-1);
}

QString DzelHelper::enumEncodeMode2Str(DcEncodeMode mode)
{
    switch (mode) {
    case DCENCODE_D1S1E1:
        return DCENCODE_D1S1E1STR;
    case DCENCODE_D1S1E2:
        return DCENCODE_D1S1E2STR;
    }
    return QString();
}

bool DzelHelper::GzipDeflate(const char* input, size_t length, char* output, size_t& capacity)
{
    // zlib counts in 32-bit uInt fields, so a larger size would be truncated by the casts below:
    // 4294967297 bytes would become 1.
    if (!input || length == 0 || length > UINT_MAX || !output || capacity > UINT_MAX) {
        return false;
    }
    // The zeroed allocator fields make zlib use its default ones; they must be set before the init
    // call.
    z_stream stream = {};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, GZIP_WINDOW_BITS, MEMORY_LEVEL, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        return false;
    }
    stream.next_in = bytes(input);
    stream.avail_in = static_cast<uInt>(length);
    stream.next_out = reinterpret_cast<Bytef*>(output);
    stream.avail_out = static_cast<uInt>(capacity);

    int result = Z_OK;
    while (stream.avail_in != 0) {
        if (stream.total_out >= capacity || deflate(&stream, Z_NO_FLUSH) != Z_OK) {
            deflateEnd(&stream);
            return false;
        }
    }
    // zlib may still hold compressed data after taking all the input, and Z_FINISH drains it. Z_OK
    // here means the output ran out; the next call then has no room, returns Z_BUF_ERROR and ends
    // the loop. A capacity of 10, for instance, holds the gzip header alone and fails.
    do {
        result = deflate(&stream, Z_FINISH);
    } while (result == Z_OK);
    if (result != Z_STREAM_END) {
        deflateEnd(&stream);
        return false;
    }
    if (deflateEnd(&stream) != Z_OK) {
        return false;
    }
    capacity = stream.total_out;
    return true;
}

bool DzelHelper::GzipInflate(const char* data, size_t length, char* output, size_t& capacity)
{
    if (!data || !output) {
        return false;
    }
    z_stream stream = {};
    if (inflateInit2(&stream, GZIP_WINDOW_BITS) != Z_OK) {
        return false;
    }
    stream.next_in = bytes(data);
    stream.next_out = reinterpret_cast<Bytef*>(output);

    // One byte in and one byte out at a time, so that the output is never overrun and the input never read past.
    bool ended = false;
    // zlib's own totals drive the loop. An input byte that is not consumed stays at next_in and is
    // offered again: a repeat of 258 bytes takes 258 passes to write, most of them without moving
    // total_in.
    while (stream.total_out < capacity && stream.total_in < length) {
        stream.avail_in = 1;
        stream.avail_out = 1;
        const int result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            ended = true;
            break;
        }
        if (result == Z_DATA_ERROR) {
            // A bare zlib header: the last chance for a stream whose own header was not understood.
            static const char dummyHead[2] = {0x78, 0x01};
            Bytef* const resumeAt = stream.next_in;
            stream.next_in = bytes(dummyHead);
            stream.avail_in = sizeof dummyHead;
            if (inflate(&stream, Z_NO_FLUSH) != Z_OK) {
                inflateEnd(&stream);
                return false;
            }
            stream.next_in = resumeAt;
        } else if (result != Z_OK) {
            inflateEnd(&stream);
            return false;
        }
    }
    // Input that ran out before the end of its stream is a cut stream, not a short one.
    const bool full = stream.total_out >= capacity;
    // inflateEnd comes first so that a cut stream is freed too. Empty input fails, unless the
    // capacity is 0, which counts as full before a byte is read.
    if (inflateEnd(&stream) != Z_OK || !(ended || full)) {
        return false;
    }
    capacity = stream.total_out;
    return true;
}

QString DzelHelper::getUserDataPath()
{
    // Qt builds this path from the organisation and application names, so it changes if the host
    // sets those later.
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(path);
    return path;
}

} // namespace dzelsdk
