/*
 * Turns hexadecimal key text into a 256-entry permutation and XORs buffers with the keystream
 * drawn from it. The constructor schedules the key once; genRC4 then advances the permutation and
 * both indices, so splitting a message over several calls does not change the result. The same
 * operation encrypts and decrypts.
 */
#include "utils/rc4.h"

#include "exception/nuboexception.h"

#include <utility>
#include <vector>

RC4::RC4(std::string hexKey) : m_i(0), m_j(0)
{
    makeKey(std::move(hexKey));
}

int RC4::getHexFromChar(char c)
{
    // The key text comes from the store's server and is taken as it is: no digit is rejected.
    if (c > 96) {
        return c - 87;
    }
    if (c <= 64) {
        return c - 48;
    }
    return c - 55;
}

void RC4::makeKey(std::string hexKey)
{
    const size_t keyLength = hexKey.size() / 2;
    if (keyLength == 0) {
        // An empty key would make p % keyLength below divide by zero.
        throw NuboException("RC4 key text holds no key byte");
    }
    std::vector<int> key(keyLength);
    for (size_t k = 0; k < keyLength; ++k) {
        // The mask keeps characters outside the hex range within a byte; "4a" gives 4 * 16 + 10 =
        // 74.
        key[k] = (getHexFromChar(hexKey[2 * k]) * 16 + getHexFromChar(hexKey[2 * k + 1])) & 0xFF;
    }
    for (int p = 0; p < 256; ++p) {
        m_permutation[p] = p;
    }
    int j = 0;
    for (int p = 0; p < 256; ++p) {
        j = (j + m_permutation[p] + key[p % keyLength]) & 0xFF;
        std::swap(m_permutation[p], m_permutation[j]);
    }
    m_i = 0;
    m_j = 0;
}

void RC4::genRC4(char* src, int srcOffset, int count, char* dst, int dstOffset)
{
    int i = m_i;
    int j = m_j;
    for (int k = 0; k < count; ++k) {
        i = (i + 1) & 0xFF;
        j = (j + m_permutation[i]) & 0xFF;
        std::swap(m_permutation[i], m_permutation[j]);
        const int keystream = m_permutation[(m_permutation[i] + m_permutation[j]) & 0xFF];
        dst[dstOffset + k] = static_cast<char>(src[srcOffset + k] ^ keystream);
    }
    m_i = i;
    m_j = j;
}
