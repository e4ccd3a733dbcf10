#pragma once
// Standard base64 (RFC 4648 alphabet, "=" fill), which the DevTools protocol uses for response
// bodies and screenshots.

#include <string>
#include <string_view>

namespace webengine::detail {

std::string Base64Encode(std::string_view bytes);

// False for text that is not canonical base64: a length that is not a multiple of four, characters
// outside the alphabet, or fill anywhere but at the end; `bytes` then holds no meaningful value.
bool Base64Decode(std::string_view text, std::string& bytes);

}  // namespace webengine::detail
