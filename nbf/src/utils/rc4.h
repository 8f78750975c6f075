#ifndef NBF_UTILS_RC4_H
#define NBF_UTILS_RC4_H

#include <string>

// The RC4 stream cipher of the jv block store, keyed by hexadecimal text. The keystream carries on from
// call to call; callers make a new object for every block. One object per thread.
class RC4 {
public:
    // Two hex digits per key byte, either case; a last odd digit is ignored. A text without a single
    // key byte throws NuboException: no keystream can be made from it.
    explicit RC4(std::string hexKey);

    // dst[dstOffset + k] = src[srcOffset + k] XOR the next keystream byte, for k below count.
    // src and dst may be the same buffer at the same offset.
    void genRC4(char* src, int srcOffset, int count, char* dst, int dstOffset);

private:
    void makeKey(std::string hexKey);
    static int getHexFromChar(char c);

    int m_permutation[256];
    int m_i;
    int m_j;
};

#endif
