#pragma once
// UTF-16 to UTF-8 conversion for the display's texts.

#include <cstddef>
#include <cstdint>

namespace updater {

// Converts the zero-terminated UTF-16 text into buffer (capacity bytes, the
// terminating zero included). Invalid code points (above U+10FFFF,
// surrogates without their partner, U+xxFFFE and U+xxFFFF) become U+FFFD
// when replace is set, else end the conversion; a sequence that would not
// fit ends it too. Returns the bytes written before the terminating zero.
size_t Utf16ToUtf8(const char16_t* source, char* buffer, size_t capacity, bool replace);

// The number of code points of the zero-terminated text, a surrogate pair
// counting as one: 4 bytes per code point and the zero always hold the
// conversion.
size_t CodePointCount(const char16_t* text);

// The code point that starts at p in a zero-terminated UTF-8 text, with p
// moved past it. A byte that starts no well-formed sequence (a lone
// continuation byte, an overlong or cut sequence, a surrogate) reads as
// U+FFFD and p moves past that byte only. Not called at the terminating zero.
uint32_t NextCodePoint(const unsigned char*& p);

}  // namespace updater
