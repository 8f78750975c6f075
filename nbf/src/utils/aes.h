#ifndef NBF_UTILS_AES_H
#define NBF_UTILS_AES_H

// AES in ECB mode for the account server's text cipher (see codec.h). Only encryption is used.

namespace nubokit {

// Key sizes: 0 is AES-128 (16-byte key), 1 is AES-256 (32-byte key).
enum AES_MODE {
    AES_MODE_128 = 0,
    AES_MODE_256 = 1,
};

// 16 for mode 0, 32 for mode 1, 0 for anything else.
unsigned int _GetRawKeyLen(AES_MODE mode);

// ECB over the len / 16 whole blocks of `in` into `out` (a last partial block is neither read nor
// written; `in` and `out` may be the same buffer). False, doing nothing, for an unknown mode.
bool _aes_crypt(bool encrypt, unsigned char* key, AES_MODE mode, void* in, void* out, unsigned int len);

// AES-256 ECB encryption with a 32-byte key.
bool aes256_encrypt(unsigned char* key, void* in, void* out, unsigned int len);

// Pads with 1 to 16 bytes of value 16 - len % 16 (PKCS#7, called PKCS5 here) and enciphers with AES-256
// ECB; `out` must hold get_aes_encrypt_result_len(len) bytes.
bool aes256_ecb_pkcs5padding_encrypt(unsigned char* key, void* in, void* out, unsigned int len);

// (len with its low four bits cleared) + 16.
unsigned int get_aes_encrypt_result_len(unsigned int len);

} // namespace nubokit

#endif
