// Smaart reply bodies built byte by byte, for the wire-format tests and the
// transfer-function benchmark: the 16-byte head, a status, the stated text
// length and the text, then the data blocks (a count, then per block its
// id, its stated byte length and its values), in the wire's byte order.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "analyser/smaartwire.h"

namespace smaarttest {

inline void Put(std::vector<uint8_t>& out, uint32_t v)
{
    uint8_t b[4];
    analyser::smaart::WriteU32(b, v);
    out.insert(out.end(), b, b + 4);
}

inline void PutFloat(std::vector<uint8_t>& out, float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    Put(out, bits);
}

// A reply body: 16 bytes, status, stated text length, the text bytes as
// given, then `data`.
inline std::vector<uint8_t> Body(uint32_t status, uint32_t textLength, const std::string& text,
                                 const std::vector<uint8_t>& data = {})
{
    std::vector<uint8_t> body(16, 0);
    Put(body, status);
    Put(body, textLength);
    body.insert(body.end(), text.begin(), text.end());
    body.insert(body.end(), data.begin(), data.end());
    return body;
}

// A reply body of status 0 whose text is `text` with its closing NUL.
inline std::vector<uint8_t> BodyText(const std::string& text)
{
    return Body(0, uint32_t(text.size() + 1), text + std::string(1, '\0'));
}

// One data block; `values` as 32-bit floats.
struct BlockSpec {
    uint32_t id;
    std::vector<float> values;
    int byteLengthDelta = 0;  // stated length minus the real one
};

// The data part: the block count (stated `countDelta` off), then the blocks.
inline std::vector<uint8_t> Blocks(const std::vector<BlockSpec>& blocks, int countDelta = 0)
{
    std::vector<uint8_t> out;
    Put(out, uint32_t(int(blocks.size()) + countDelta));
    for (const BlockSpec& b : blocks) {
        Put(out, b.id);
        Put(out, uint32_t(int(b.values.size() * 4) + b.byteLengthDelta));
        for (float f : b.values)
            PutFloat(out, f);
    }
    return out;
}

}  // namespace smaarttest
