#include "preset/presetconvert.h"

#include "preset/presetformat.h"
#include "presettesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace presettest;

namespace {

TEST(PresetFormats, FirmwareVersionToFormat)
{
    struct Case {
        std::uint32_t firmware;
        std::uint32_t format;
    };
    const Case cases[] = {
        {0x01010000, 1}, {0x010100FF, 1}, {0x01020000, 2}, {0x01020100, 3}, {0x01020200, 0}, {0x01030000, 4},
        {0x01030400, 4}, {0x01030500, 0}, {0x01040000, 4}, {0x01040100, 0}, {0x01050000, 5}, {0x01050317, 5},
        {0x81050300, 5},  // build byte and top bit ignored
        {0x01050700, 5}, {0x01050800, 0}, {0x01060000, 6}, {0x01060200, 6}, {0x01060300, 0}, {0x02000000, 0},
        {0x02000100, 7}, {0x02010000, 8}, {0x02020000, 0}, {0x02030500, 9}, {0x02030400, 0}, {0x02040000, 9},
        {0x02040100, 9}, {0x82040105, 9}, {0x02040200, 0}, {0x00000000, 0}, {0xFFFFFFFF, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PresetFormatForFirmware(c.firmware), c.format) << std::hex << c.firmware;
}

using Decoder = std::function<bool(PresetImage&, PresetReader&, int model, int inputs, int outputs)>;

Decoder DecoderOf(std::uint32_t format)
{
    auto plain = [](bool (*f)(PresetImage&, PresetReader&, int, int)) -> Decoder {
        return [f](PresetImage& im, PresetReader& in, int, int i, int o) { return f(im, in, i, o); };
    };
    switch (format) {
    case 1: return plain(DecodePresetFormat1);
    case 2: return plain(DecodePresetFormat2);
    case 3:
        return [](PresetImage& im, PresetReader& in, int, int i, int o) {
            const bool ok = DecodePresetFormat2(im, in, i, o);
            in.Skip(1320);
            return DecodePresetFormat3Tail(im, in, i, o) && ok;
        };
    case 4: return plain(DecodePresetFormat4);
    case 5: return plain(DecodePresetFormat5);
    case 6:
    case 7: return plain(DecodePresetFormat6);
    case 8: return plain(DecodePresetFormat8);
    default: return DecodePresetFormat9;
    }
}

TEST(PresetFormats, EachDecoderReadsExactlyItsByteCount)
{
    const std::size_t counts[9][4] = {
        // model 0, models 1-3, model 4, model 5
        {29461, 39727, 21471, 21471},  // format 1
        {29421, 39671, 21439, 21439}, {30757, 41015, 22775, 22775}, {29149, 39263, 21167, 21167},
        {29233, 39427, 21203, 21203}, {29257, 39459, 21219, 21219},  // format 6
        {29257, 39459, 21219, 21219},                                // format 7
        {29653, 39987, 21483, 21483}, {29653, 39987, 21483, 21484},  // format 9
    };
    const int column[] = {0, 1, 1, 1, 2, 3};
    for (std::uint32_t format = 1; format <= 9; ++format)
        for (int model = 0; model < 6; ++model) {
            SCOPED_TRACE(testing::Message() << "format " << format << " model " << model);
            const std::size_t n = counts[format - 1][column[model]];
            EXPECT_EQ(PresetFormatByteCount(format, model), n);

            std::vector<std::uint8_t> bytes(n + 1);
            // Bytes 0x40 to 0x7F: distinct, and never a NaN wherever a float is read.
            for (std::size_t k = 0; k < bytes.size(); ++k)
                bytes[k] = static_cast<std::uint8_t>(0x40 | ((k * 7) & 0x3F));
            auto image = DefaultImage(Inputs(model));
            PresetReader in(bytes);
            EXPECT_TRUE(DecoderOf(format)(*image, in, model, Inputs(model), Outputs(model)));
            EXPECT_EQ(in.Position(), n);

            // One byte short: refused before anything is written.
            auto untouched = DefaultImage(Inputs(model));
            EXPECT_FALSE(ConvertDevicePreset(*untouched, std::span(bytes).first(n - 1), model, format));
            EXPECT_EQ(*untouched, *DefaultImage(Inputs(model)));
            EXPECT_TRUE(ConvertDevicePreset(*untouched, std::span(bytes).first(n), model, format));
            EXPECT_EQ(*untouched, *image);
        }
}

TEST(PresetFormats, UnknownFormatsAndModelsAreRefused)
{
    std::vector<std::uint8_t> bytes(50000, 0x11);
    for (auto [model, format] : {std::pair{1, 0u}, {1, 10u}, {1, 0xFFFFFFFFu}, {6, 9u}, {-1, 9u}}) {
        auto image = DefaultImage(4);
        EXPECT_FALSE(ConvertDevicePreset(*image, bytes, model, format)) << model << " " << format;
        EXPECT_EQ(*image, *DefaultImage(4));
        EXPECT_EQ(PresetFormatByteCount(format, model), 0u);
    }
}

// Formats 5 to 8 made from a packed format-9 image by removing what they lack.
std::vector<std::uint8_t> NewFormatFrom9(const std::vector<std::uint8_t>& nine, std::uint32_t format,
                                         int model)
{
    const int I = Inputs(model), O = Outputs(model);
    std::vector<std::uint8_t> out(nine.begin(), nine.begin() + 392 + 539 * I);
    for (int o = 0; o < O; ++o) {
        const auto rec = nine.begin() + 392 + 539 * I + 4624 * o;
        if (format >= 8) {
            out.insert(out.end(), rec, rec + 4624);
            continue;
        }
        out.insert(out.end(), rec, rec + 4218);  // up to outputExtra
        out.insert(out.end(), rec + 4284, rec + (format == 5 ? 4604 : 4624));
        if (format == 5)
            out.insert(out.end(), rec + 4608, rec + 4624);  // no peak release
    }
    const auto trailer = nine.begin() + 392 + 539 * I + 4624 * O;
    out.insert(out.end(), trailer, trailer + 423);
    const auto masks = trailer + 423 + (model == 5 ? 1 : 0);
    out.insert(out.end(), masks, masks + 4 * (I / 2 + O / 2));
    return out;
}

TEST(PresetFormats, NewHeaderFormatsDifferOnlyInTheirOutputRecords)
{
    for (int model : {0, 1, 4, 5})
        for (std::uint32_t format : {5u, 6u, 7u, 8u}) {
            SCOPED_TRACE(testing::Message() << "format " << format << " model " << model);
            const auto original = BusyImage(model, 40 + model);
            for (auto& out : original->outputs)
                out.limiter.release = std::fabs(out.limiter.release);
            auto copy = std::make_unique<PresetImage>(*original);
            const auto bytes = NewFormatFrom9(BuildPresetFileData(*copy, model).bytes, format, model);
            ASSERT_EQ(bytes.size(), PresetFormatByteCount(format, model));

            auto expected = std::make_unique<PresetImage>(*original);
            expected->trailer.layout = 0;  // only format 9 stores it
            for (int o = 0; o < Outputs(model); ++o) {
                PresetOutput& out = expected->outputs[o];
                if (format <= 7)
                    out.outputExtra = {};
                if (format == 5)
                    out.limiter.peakRelease =
                        static_cast<float>(130.0 * std::log10(1.0 + out.limiter.release) + 160.0);
            }
            auto image = DefaultImage(Inputs(model));
            ASSERT_TRUE(ConvertDevicePreset(*image, bytes, model, format));
            EXPECT_EQ(*image, *expected);
        }
}

// Offsets of the old layouts (formats 1 to 4), written down independently of
// the decoders.
struct OldLayout {
    std::uint32_t format;
    int I, O;
    std::size_t inRec() const { return format == 4 ? 497 : 533; }
    std::size_t outRec() const { return format == 4 ? 4484 : 4520; }
    std::size_t inSlot() const { return format == 1 ? 36 : 34; }
    std::size_t outSlot() const { return format == 1 ? 44 : 38; }
    std::size_t gainInSlot() const { return format == 1 ? 40 : 34; }
    std::size_t delay() const { return format == 4 ? 16 : 52; }
    std::size_t Input(int i) const { return 368 + i * inRec(); }
    std::size_t Output(int o) const { return Input(I) + o * outRec(); }
    std::size_t InLabel(int i) const { return Output(O) + i * inSlot(); }
    std::size_t OutLabel(int o) const { return InLabel(I) + o * outSlot(); }
    std::size_t Trailer() const { return OutLabel(O); }
    std::size_t Masks() const { return Trailer() + 571 + (format == 3 ? 1320 : 0); }
    std::size_t Total() const { return Masks() + (format >= 3 ? 4 * (I / 2 + O / 2) : 0); }
};

TEST(PresetFormats, OldFormatsReadEveryFieldFromItsPlace)
{
    for (std::uint32_t format : {1u, 2u, 3u, 4u})
        for (int model : {0, 1, 4}) {
            SCOPED_TRACE(testing::Message() << "format " << format << " model " << model);
            const OldLayout L{format, Inputs(model), Outputs(model)};
            std::vector<std::uint8_t> b(L.Total(), 0);
            ASSERT_EQ(b.size(), PresetFormatByteCount(format, model));
            std::fill(b.begin(), b.begin() + 368, 0xC5);  // unused header bytes around the texts
            PokeText(b, 32, u"Old label" + std::u16string(15, u'.'));
            PokeText(b, 208, u"Old description");
            Poke16(b, 208 + 30, 0);

            const std::size_t in = L.Input(L.I - 1), d = L.delay();
            if (format == 4) {
                Poke32(b, in + 0, 0);
                Poke16(b, in + 4, 2);
                PokeF(b, in + 8, 3.5f);
            } else {
                std::fill(b.begin() + in, b.begin() + in + 52, 0xEE);
                Poke32(b, in + 12, 0);
                PokeF(b, in + 20, 3.5f);
            }
            Poke32(b, in + d + 4, 777);             // channelExtra word 1
            Poke32(b, in + d + 12 + 4, 0);          // GEQ on
            PokeF(b, in + d + 12 + 12, -3.0f);      // GEQ band 1
            PokeF(b, in + d + 144 + 8 + 12, 4.0f);  // PEQ band 1 gain
            Poke32(b, in + d + 440, 1);             // mute
            b[in + d + 444] = 2;                    // group
            PokeF(b, in + d + 445, 0.5f);           // gain
            PokeF(b, in + d + 449 + 8, -20.0f);     // compressor threshold

            const std::size_t out = L.Output(L.O - 1);
            if (format == 4) {
                Poke32(b, out + 0, 0);
                Poke16(b, out + 4, 3);
                PokeF(b, out + 8, 1.5f);
            } else {
                std::fill(b.begin() + out, b.begin() + out + 52, 0xEE);
                Poke32(b, out + 12, 0);
                Poke32(b, out + 16, 0);
                PokeF(b, out + 20, 1.5f);
                PokeF(b, out + 24, 0.25f);
            }
            Poke32(b, out + d, 0);                 // limiter on
            PokeF(b, out + d + 4, -6.0f);          // RMS threshold
            PokeF(b, out + d + 16, 9.0f);          // release
            Poke32(b, out + d + 20, 5);            // channelExtra word 0
            Poke32(b, out + d + 32, 7);            // PEQ bypass word
            PokeF(b, out + d + 328 + 16, 80.0f);   // high-pass frequency
            Poke16(b, out + d + 352 + 4, 64);      // FIR tap count
            PokeF(b, out + d + 352 + 16, 0.125f);  // first stored tap
            Poke32(b, out + d + 4464, 1);          // mute

            PokeText(b, L.InLabel(0), u"First");
            PokeText(b, L.InLabel(L.I - 1), u"Last in");
            PokeText(b, L.OutLabel(L.O - 1), u"Last out");
            PokeF(b, L.OutLabel(L.O - 1) + L.gainInSlot(), -1.25f);

            const std::size_t T = L.Trailer();
            std::fill(b.begin() + T, b.begin() + T + 256, 0x01);
            std::fill(b.begin() + T + 256, b.begin() + T + 571, 0xCC);
            const std::uint8_t tail[] = {1, 2, 3, 4, 5, 6, 2, 0xCC, 3, 2};  // 548 to 557
            std::copy(std::begin(tail), std::end(tail), b.begin() + T + 548);
            b[T + 561] = 1;
            b[T + 562] = 1;
            if (format == 3)
                std::fill(b.begin() + T + 571, b.begin() + L.Masks(), 0xAB);
            if (format >= 3) {
                Poke32(b, L.Masks(), 0b11);
                Poke32(b, L.Masks() + 4 * (L.I / 2), 0b1100);
            }

            auto image = DefaultImage(L.I);
            ASSERT_TRUE(ConvertDevicePreset(*image, b, model, format));

            EXPECT_EQ(image->header.magic, 0x50525354u);
            EXPECT_EQ(image->header.version, 0x00010004u);
            EXPECT_EQ(Text(image->header.label), u"Old label" + std::u16string(15, u'.'));
            EXPECT_EQ(image->header.label[24], 0);
            EXPECT_EQ(Text(image->header.description), u"Old description");

            const PresetInput& i = image->inputs[L.I - 1];
            EXPECT_EQ(i.delay.bypass, 0u);
            EXPECT_EQ(i.delay.distance, 3.5f);
            EXPECT_EQ(i.delay.unit, format == 4 ? 2 : 5);
            EXPECT_EQ(i.channelExtra.word1, 777u);
            EXPECT_EQ(i.geq.geqBypass, 0u);
            EXPECT_EQ(i.geq.geqBands[0], -3.0f);
            EXPECT_EQ(i.peq.bands[0].gain, 4.0f);
            EXPECT_EQ(i.mute, 1u);
            EXPECT_EQ(i.group, 2);
            EXPECT_EQ(i.gain, 0.5f);
            EXPECT_EQ(i.compressor.threshold, -20.0f);
            EXPECT_EQ(Text(i.label), u"Last in");
            EXPECT_EQ(Text(image->inputs[0].label), u"First");

            const PresetOutput& o = image->outputs[L.O - 1];
            EXPECT_EQ(o.delay.bypass, 0u);
            EXPECT_EQ(o.delay.distance, 1.5f);
            if (format == 4) {
                EXPECT_EQ(o.delay.unit, 3);
                EXPECT_EQ(o.drvAlign, DefaultImage(4)->outputs[0].drvAlign);  // format 4 has none
            } else {
                EXPECT_EQ(o.delay.unit, 5);
                EXPECT_EQ(o.drvAlign.bypass, 0u);
                EXPECT_EQ(o.drvAlign.distance, 0.25f);
                EXPECT_EQ(o.drvAlign.unit, 5);
            }
            EXPECT_EQ(o.limiter.bypass, 0u);
            EXPECT_EQ(o.limiter.rmsThreshold, -6.0f);
            EXPECT_EQ(o.limiter.release, 9.0f);
            EXPECT_FLOAT_EQ(o.limiter.peakRelease, 290.0f);  // 130 log10(1 + 9) + 160
            EXPECT_EQ(o.channelExtra.word0, 5u);
            EXPECT_EQ(o.peq.peqBypass, 7u);
            EXPECT_EQ(o.xover.hpFrequency, 80.0f);
            EXPECT_EQ(o.fir.tapCount, 64);
            EXPECT_EQ(o.fir.taps[0], 0.125f);
            EXPECT_EQ(o.mute, 1u);
            EXPECT_EQ(Text(o.label), u"Last out");
            EXPECT_EQ(o.gain, -1.25f);

            const PresetTrailer& t = image->trailer;
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 8; ++c)
                    EXPECT_EQ(t.route[r][c], r < L.I && c < L.O ? 0x01010101u : 0u) << r << c;
            EXPECT_EQ(
                (std::array{t.inABMode, t.inCDMode, t.out12Mode, t.out34Mode, t.out56Mode, t.out78Mode}),
                (std::array<std::uint8_t, 6>{1, 2, 3, 4, 5, 6}));
            EXPECT_EQ(t.sampleRate, 2);
            EXPECT_EQ(t.inputMaxLevel, 3);
            EXPECT_EQ(t.outputMaxLevel, 2);
            EXPECT_EQ(t.aesABSource, 1u);
            EXPECT_EQ(t.aesCDSource, 1u);
            // Formats 1 and 2 store no masks; none of them access flags or passwords.
            EXPECT_EQ(t.inputGroups, (std::array<std::uint32_t, 2>{format >= 3 ? 0b11u : 0u, 0}));
            EXPECT_EQ(t.outputGroups, (std::array<std::uint32_t, 4>{format >= 3 ? 0b1100u : 0u, 0, 0, 0}));
            EXPECT_EQ(t.accessFlags, (std::array<std::uint32_t, 26>{}));
            EXPECT_EQ(Text(image->header.password), u"");
            EXPECT_EQ(image->header.timestamp, 0u);
        }
}

}  // namespace
