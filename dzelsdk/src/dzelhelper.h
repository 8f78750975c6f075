#ifndef DZELSDK_DZELHELPER_H
#define DZELSDK_DZELHELPER_H

#include <QString>

#include <cstddef>
#include <cstdint>

namespace dzelsdk {

// The kind of a statistics event; an event of type none is never valid.
enum DcEventType : int32_t {
    DCEVENTTYPE_NONE = 0,
    DCEVENTTYPE_GENERAL = 1,
    DCEVENTTYPE_COUNT = 2,
};

enum DcEncodeMode : int32_t {
    DCENCODE_D1S1E1 = 0,
    DCENCODE_D1S1E2 = 1,
};

// Static helpers: the names of event types and encode modes, gzip over zlib into caller-supplied buffers and
// the application's data folder. Never instantiated; every function may be called from any thread.
class DzelHelper {
public:
    DzelHelper() = delete;

    static const QString DCENCODE_D1S1E1STR;
    static const QString DCENCODE_D1S1E2STR;
    static const QString DCEVENTTYPE_GENERALSTR;
    static const QString DCEVENTTYPE_COUNTSTR;
    // Belongs to no DcEventType.
    static const QString DCEVENTTYPE_FLOWSTR;

    // "general" and "count" (exact case); none for any other text.
    static DcEventType strEventType2Enum(const QString& text);
    // "count" for count; "general" for every other value, none included.
    static QString enumEventType2Str(DcEventType type);
    // -1 for an unknown text.
    static DcEncodeMode strEncodeMode2Enum(const QString& text);
    // Empty for an unknown mode.
    static QString enumEncodeMode2Str(DcEncodeMode mode);

    // Compresses `length` bytes of `input` into a gzip stream in `output`, which holds `capacity` bytes; on
    // success `capacity` becomes the number of bytes written. False when the input is null or empty, when the
    // stream does not fit, or when zlib fails.
    static bool GzipDeflate(const char* input, size_t length, char* output, size_t& capacity);
    // Decompresses the gzip stream of `length` bytes into `output` (`capacity` bytes; on success the number
    // written). A stream longer than the output is cut at the capacity and still succeeds; input that ends
    // before its stream does, or that is not gzip, fails.
    static bool GzipInflate(const char* data, size_t length, char* output, size_t& capacity);

    // The application's writable data folder, created when missing.
    static QString getUserDataPath();
};

} // namespace dzelsdk

#endif
