#include "utils/crc32.h"

#include <zlib.h>

int Crc32::computeCRC32(const unsigned char* data, long long len)
{
    if (len <= 0) {
        return -1;
    }
    // crc32_z takes a size_t length, so blocks over 4 GiB are processed whole.
    return static_cast<int>(static_cast<unsigned int>(crc32_z(0, data, static_cast<size_t>(len))));
}
