#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Hexadecimal digits.
namespace base {

enum class HexCase { Lower, Upper };

// The value of one hexadecimal digit (either case); -1 for any other character.
int hexDigitValue(char c);
// The digit for a value of 0 to 15.
char hexDigit(unsigned value, HexCase letters = HexCase::Lower);
// Every byte as two digits, high half first.
std::string toHex(std::string_view bytes, HexCase letters = HexCase::Lower);
std::string toHex(const void* data, size_t size, HexCase letters = HexCase::Lower);

}  // namespace base
