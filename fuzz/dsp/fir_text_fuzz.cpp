// Fuzzes the FIR coefficient text reader. The input is read twice, whole and
// in pieces whose sizes come from the input itself; both readings must agree,
// and a success must hold between 1 and kMaxFirTaps finite numbers.
#include "dsp/fir_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FirTextReader whole;
    whole.Feed(data, size);
    std::vector<float> a;
    const FirTextReader::Status sa = whole.Finish(a);

    FirTextReader pieces;
    std::size_t step = size > 0 ? 1 + data[0] % 7 : 1;
    for (std::size_t off = 0; off < size;) {
        const std::size_t n = std::min(step, size - off);
        if (!pieces.Feed(data + off, n))
            break;
        off += n;
        step = 1 + (step * 5 + 3) % 11;
    }
    std::vector<float> b;
    const FirTextReader::Status sb = pieces.Finish(b);

    if (sa != sb || a != b)
        std::abort();
    if (sa == FirTextReader::Status::Ok) {
        if (a.empty() || a.size() > kMaxFirTaps)
            std::abort();
        for (float v : a)
            if (!std::isfinite(v))
                std::abort();
    }
    return 0;
}
