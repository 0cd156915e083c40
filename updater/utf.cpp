#include "updater/utf.h"

#include <cstdint>

namespace updater {

namespace {

bool IsHigh(char16_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLow(char16_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

}  // namespace

size_t Utf16ToUtf8(const char16_t* source, char* buffer, size_t capacity, bool replace)
{
    if (!buffer || capacity == 0)
        return 0;
    size_t written = 0;
    const size_t room = capacity - 1;
    for (const char16_t* p = source; p && *p;) {
        uint32_t cp = *p++;
        // A high surrogate pairs only with a following low one; alone it is invalid
        // and the unit after it is converted on its own.
        if (IsHigh(static_cast<char16_t>(cp)) && IsLow(*p))
            cp = (cp << 10) + *p++ - 0x35FDC00;
        const bool invalid = cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || (cp & 0xFFFE) == 0xFFFE;
        if (invalid) {
            if (!replace)
                break;
            cp = 0xFFFD;
        }
        uint8_t bytes[4];
        size_t n;
        if (cp < 0x80) {
            bytes[0] = static_cast<uint8_t>(cp);
            n = 1;
        } else if (cp < 0x800) {
            bytes[0] = static_cast<uint8_t>(0xC0 | (cp >> 6));
            bytes[1] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
            n = 2;
        } else if (cp < 0x10000) {
            bytes[0] = static_cast<uint8_t>(0xE0 | (cp >> 12));
            bytes[1] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
            bytes[2] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
            n = 3;
        } else {
            bytes[0] = static_cast<uint8_t>(0xF0 | (cp >> 18));
            bytes[1] = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
            bytes[2] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
            bytes[3] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
            n = 4;
        }
        if (written + n > room)
            break;  // no partial sequence
        for (size_t i = 0; i < n; ++i)
            buffer[written++] = static_cast<char>(bytes[i]);
    }
    buffer[written] = 0;
    return written;
}

size_t CodePointCount(const char16_t* text)
{
    size_t count = 0;
    for (const char16_t* p = text; p && *p; ++count)
        p += IsHigh(*p) && IsLow(p[1]) ? 2 : 1;
    return count;
}

uint32_t NextCodePoint(const unsigned char*& p)
{
    const unsigned char lead = *p++;
    if (lead < 0x80)
        return lead;
    // The bytes that follow the lead, its bits of the code point, and the
    // least code point of that length (a smaller one is an overlong form).
    int more = 0;
    uint32_t cp = 0, least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        cp = lead & 0x1Fu;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        cp = lead & 0x0Fu;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        cp = lead & 0x07u;
        least = 0x10000;
    } else {
        return 0xFFFD;
    }
    const unsigned char* q = p;
    for (int i = 0; i < more; ++i, ++q) {
        if ((*q & 0xC0) != 0x80)  // the terminating zero ends a cut sequence here too
            return 0xFFFD;
        cp = (cp << 6) | (*q & 0x3Fu);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0xFFFD;
    p = q;
    return cp;
}

}  // namespace updater
