/*
 * Hashes the password with OpenSSL's one-shot EVP_Digest using MD5 and spells the 16 digest bytes
 * as lowercase hex, high nibble first.
 */
#include "plan/PasswordDigest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace plan {

std::string PasswordDigest(const std::string& password) {
    if (password.empty()) return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Any length other than 16 also counts as a failure, so a returned digest is always 32
    // characters.
    if (EVP_Digest(password.data(), password.size(), digest, &length, EVP_md5(), nullptr) != 1 || length != 16)
        throw std::runtime_error("MD5 digest of the account password failed");
    static const char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 0x0F];
    }
    return text;
}

}  // namespace plan
