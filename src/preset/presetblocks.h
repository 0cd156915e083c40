// The byte layouts of the preset blocks, shared by format 9 and the older
// device formats. Each function moves one block between a PresetImage field
// and a cursor: with a PresetReader it reads, with a PresetWriter it writes,
// so the order of the fields is written down only once.
#pragma once

#include "preset/presetbytes.h"
#include "preset/presetimage.h"

#include <cstdint>

namespace preset {

inline constexpr std::size_t kHeaderBytes = 392;
inline constexpr std::size_t kInputRecordBytes = 539;
inline constexpr std::size_t kOutputRecordBytes = 4624;
inline constexpr std::size_t kTrailerBytes = 423;  // without the model-5 layout byte
inline constexpr std::size_t kMatrixBytes = 256;

// `B` is the block type, const-qualified when writing.
template <class Io, class B>
void TransferHeader(Io& io, B& h)
{
    io(h.magic);
    io(h.version);
    io(h.label);
    io(h.reserved1);
    io(h.description);
    io(h.reserved2);
    io(h.owner);
    io(h.password);
    io(h.timestamp);
    io(h.reserved3);
}

template <class Io, class B>
void TransferChannelExtra(Io& io, B& e)
{
    io(e.word0);
    io(e.word1);
    io(e.factor);
}

// The delay and drive-alignment block, 24 bytes.
template <class Io, class B>
void TransferDelay(Io& io, B& d)
{
    io(d.bypass);
    io(d.unit);
    io(d.reserved);
    io(d.distance);
    io(d.reserved2);
}

template <class Io, class B>
void TransferGeq(Io& io, B& g)
{
    io(g.reserved);
    io(g.geqBypass);
    io(g.geqMode);
    io(g.reserved2);
    io(g.geqBands);
}

template <class Io, class B>
void TransferPeq(Io& io, B& p)
{
    io(p.peqBypass);
    io(p.reserved);
    for (auto& band : p.bands) {
        io(band.bypass);
        io(band.type);
        io(band.reserved);
        io(band.frequency);
        io(band.gain);
        io(band.q);
        io(band.spare);
    }
}

template <class Io, class B>
void TransferCompressor(Io& io, B& c)
{
    io(c.bypass);
    io(c.softKnee);
    io(c.threshold);
    io(c.makeUp);
    io(c.ratio);
    io(c.attack);
    io(c.release);
    io(c.sideChain);
    io(c.reserved);
}

template <class Io, class B>
void TransferXover(Io& io, B& x)
{
    io(x.reserved);
    io(x.hpBypass);
    io(x.lpBypass);
    io(x.hpType);
    io(x.lpType);
    io(x.reserved2);
    io(x.hpFrequency);
    io(x.lpFrequency);
}

// The limiter as 20 bytes, without the peak release (formats 1 to 5).
template <class Io, class B>
void TransferShortLimiter(Io& io, B& l)
{
    io(l.bypass);
    io(l.rmsThreshold);
    io(l.peakThreshold);
    io(l.attack);
    io(l.release);
}

template <class Io, class B>
void TransferLimiter(Io& io, B& l)
{
    TransferShortLimiter(io, l);
    io(l.peakRelease);
}

template <class Io, class B>
void TransferFir(Io& io, B& f)
{
    io(f.bypass);
    io(f.tapCount);
    io(f.reserved);
    io(f.taps);
}

// Mix matrix: the 4 x 8 route words, then the 4 x 8 levels, input-major.
template <class Io, class B>
void TransferMatrix(Io& io, B& t)
{
    io(t.route);
    io(t.level);
}

// The input record of formats 5 to 9, 539 bytes.
template <class Io, class In>
void TransferInput(Io& io, In& in)
{
    io(in.label);
    TransferChannelExtra(io, in.channelExtra);
    io(in.gain);
    TransferDelay(io, in.delay);
    TransferGeq(io, in.geq);
    TransferPeq(io, in.peq);
    TransferCompressor(io, in.compressor);
    io(in.group);
    io(in.mute);
}

// The output record of formats 5 to 9: 4624 bytes in formats 8 and 9; formats
// 6 and 7 lack the 66 `outputExtra` bytes; format 5 also stores the limiter
// without its peak release.
enum class OutputRecord { Full, NoExtra, NoExtraShortLimiter };

template <class Io, class Out>
void TransferOutput(Io& io, Out& out, OutputRecord kind = OutputRecord::Full)
{
    io(out.label);
    TransferDelay(io, out.delay);
    TransferDelay(io, out.drvAlign);
    TransferXover(io, out.xover);
    TransferFir(io, out.fir);
    if (kind == OutputRecord::Full)
        io(out.outputExtra);
    TransferPeq(io, out.peq);
    io(out.gain);
    if (kind == OutputRecord::NoExtraShortLimiter)
        TransferShortLimiter(io, out.limiter);
    else
        TransferLimiter(io, out.limiter);
    io(out.mute);
    TransferChannelExtra(io, out.channelExtra);
}

// The trailer of formats 5 to 9 after the matrix, up to the password copy.
void WriteTrailerTail(PresetWriter& out, const PresetTrailer& t);
void ReadTrailerTail(PresetReader& in, PresetTrailer& t);

// The peak release that presets without one get: 130 log10(1 + release) + 160.
float PeakReleaseFromRelease(float release);

// Clears the matrix rows and columns of channels the model does not have.
void ClearUnusedMatrix(PresetTrailer& t, int inputs, int outputs);

// Reads the stored group masks (inputs / 2 input masks, then outputs / 2
// output masks) and sets the masks beyond them to 0.
void ReadGroupMasks(PresetReader& in, PresetTrailer& t, int inputs, int outputs);

// When the header password differs from the trailer copy, the copy wins.
void ApplyPasswordCopy(PresetImage& image);

// Sets the low byte of a word, keeping the rest.
inline void SetLowByte(std::uint32_t& word, std::uint8_t low)
{
    word = (word & ~std::uint32_t{0xFF}) | low;
}

inline bool ValidCounts(int inputs, int outputs)
{
    return inputs > 0 && inputs <= kMaxInputs && outputs > 0 && outputs <= kMaxOutputs;
}

}  // namespace preset
