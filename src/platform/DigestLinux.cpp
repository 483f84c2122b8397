#include <openssl/evp.h>

#include "platform/Digest.h"

namespace platform {

std::optional<Sha256Digest> Sha256(std::string_view bytes) {
    Sha256Digest digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) !=
            1 ||
        length != digest.size()) {
        return std::nullopt;
    }
    return digest;
}

}  // namespace platform
