#include <windows.h>
// After windows.h, which it needs:
#include <bcrypt.h>

#include <algorithm>
#include <limits>

#include "platform/Digest.h"

namespace platform {
namespace {

// A CNG algorithm provider or hash object, closed once.
struct Provider {
    BCRYPT_ALG_HANDLE handle = nullptr;
    ~Provider() {
        if (handle != nullptr) ::BCryptCloseAlgorithmProvider(handle, 0);
    }
};
struct Hash {
    BCRYPT_HASH_HANDLE handle = nullptr;
    ~Hash() {
        if (handle != nullptr) ::BCryptDestroyHash(handle);
    }
};

bool Succeeded(NTSTATUS status) { return status >= 0; }

}  // namespace

std::optional<Sha256Digest> Sha256(std::string_view bytes) {
    Provider provider;
    Hash hash;
    if (!Succeeded(
            ::BCryptOpenAlgorithmProvider(&provider.handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
        !Succeeded(::BCryptCreateHash(provider.handle, &hash.handle, nullptr, 0, nullptr, 0, 0))) {
        return std::nullopt;
    }
    // BCryptHashData takes at most 4 GiB - 1 a call.
    auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
    std::size_t left = bytes.size();
    while (left > 0) {
        const ULONG part =
            static_cast<ULONG>(std::min<std::size_t>(left, std::numeric_limits<ULONG>::max()));
        if (!Succeeded(::BCryptHashData(hash.handle, data, part, 0))) return std::nullopt;
        data += part;
        left -= part;
    }
    Sha256Digest digest{};
    if (!Succeeded(
            ::BCryptFinishHash(hash.handle, digest.data(), static_cast<ULONG>(digest.size()), 0))) {
        return std::nullopt;
    }
    return digest;
}

}  // namespace platform
