#include "sys/sha256.h"

#include <fmt/format.h>

#include <algorithm>

#include "sys/win.h"
// After windows.h:
#include <bcrypt.h>

std::string sha256_hex(std::string_view bytes) {
    unsigned char digest[32] = {};
    ULONG offset = 0;
    // BCryptHash takes ULONG lengths: hash in slices through a hash object.
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) return {};
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool ok = BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) == 0;
    while (ok && offset < bytes.size()) {
        const ULONG slice = static_cast<ULONG>(std::min<size_t>(bytes.size() - offset, 1u << 30));
        ok = BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data() + offset)), slice, 0) == 0;
        offset += slice;
    }
    ok = ok && BCryptFinishHash(hash, digest, sizeof digest, 0) == 0;
    if (hash) BCryptDestroyHash(hash);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    if (!ok) return {};
    std::string hex;
    for (unsigned char b : digest) hex += fmt::format("{:02x}", b);
    return hex;
}
