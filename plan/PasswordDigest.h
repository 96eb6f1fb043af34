// The value converter of the account password: the new version stores a digest, never
// the password itself.
#pragma once

#include <string>

namespace plan {

// The MD5 digest (RFC 1321) of the bytes of `password` as 32 lowercase hexadecimal digits;
// the empty text for the empty text. Raises std::runtime_error when the digest cannot be
// computed, so that the password is not stored in the clear by mistake.
std::string PasswordDigest(const std::string& password);

}  // namespace plan
