#ifndef NBF_UTILS_CRC32_H
#define NBF_UTILS_CRC32_H

class Crc32 {
public:
    // The IEEE CRC-32 (zlib's crc32) of `len` bytes, as a 32-bit value in an int: the Qiniu store compares
    // it as unsigned, the jv store sends it as a signed decimal. A length of 0 or less gives -1 (all ones)
    // without reading `data`.
    static int computeCRC32(const unsigned char* data, long long len);
};

#endif
