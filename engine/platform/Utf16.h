#pragma once

#include <string>
#include <string_view>

namespace engine {

// UTF-8 texts to and from UTF-16 (the JVM's strings). Malformed input (a stray
// continuation byte, a truncated or overlong sequence, an encoded surrogate, an unpaired UTF-16
// surrogate) becomes U+FFFD, one per bad sequence, so any byte string converts. The JVM's own
// "modified UTF-8" is not used: it differs for NUL and for characters beyond U+FFFF, and the JVM
// may abort on bytes it does not expect.
std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);

}  // namespace engine
