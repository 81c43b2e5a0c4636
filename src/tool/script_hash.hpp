#pragma once

#include <string>
#include <string_view>

namespace reelbox::tool {

/// The SHA-256 digest of `bytes` in base64, as a content security policy names a script by
/// its hash ('sha256-...'): OpenSSL's libcrypto computes and encodes it.
std::string Sha256Base64(std::string_view bytes);

}  // namespace reelbox::tool
