#pragma once

// Message digests from the system's kept implementations: libcrypto (OpenSSL) on Linux, CNG
// (BCrypt) on Windows. Nothing of ours computes a hash.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

using Sha256Digest = std::array<std::uint8_t, 32>;

// The SHA-256 of `bytes`; nothing when the system's implementation fails (no provider, no
// memory).
std::optional<Sha256Digest> Sha256(std::string_view bytes);

}  // namespace platform
