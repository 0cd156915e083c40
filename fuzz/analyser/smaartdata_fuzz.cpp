// Binary data of spectrum and transfer-function replies: block counts and
// lengths come from the analyser and must be checked against the data.
#include "analyser/smaartwire.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace analyser::smaart;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    if (auto s = DecodeSpectrum(bytes.data(), bytes.size()))
        if (s->frequency.size() * 4 > size || s->magnitude.size() * 4 > size)
            __builtin_trap();
    for (std::optional<double> invalid : {std::optional<double>(), std::optional<double>(100.0)}) {
        if (auto t = DecodeTransfer(bytes.data(), bytes.size(), invalid)) {
            const size_t m = t->frequency.size();
            if (m == 0 || t->magnitude.size() != m || t->phase.size() != m || t->coherence.size() != m ||
                m * 4 > size)
                __builtin_trap();
        }
    }
    return 0;
}
