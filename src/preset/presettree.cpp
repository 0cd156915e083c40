#include "preset/presettree.h"

#include "preset/presetconvert.h"
#include "preset/presetformat.h"
#include "gum/utils.h"
#include "platform/filetime.h"
#include "model/device_model.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <memory>

namespace {

// Device codes of the parametric band types 0 to 15: 9-11 and 12-14 change
// places, the others stay.
constexpr int kPeqTypeCodes[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 9, 10, 11, 15};

constexpr std::uint16_t kDistanceUnit = 5;

gum::Path P(const wxString& element, const char* property)
{
    return gum::Path(element, wxString(property));
}
gum::Path Q(const wxString& element, const wxString& property)
{
    return gum::Path(element, property);
}

wxString InputPath(int i)
{
    return wxString::Format("Audio/Inputs/In %c", static_cast<char>('A' + i));
}
wxString OutputPath(int o)
{
    return wxString::Format("Audio/Outputs/Out %d", o + 1);
}
gum::Path InputLabelPath(int i)
{
    return Q("Audio/Local IO/Inputs", wxString::Format("Label In %c", static_cast<char>('A' + i)));
}
gum::Path OutputLabelPath(int o)
{
    return Q("Audio/Local IO/Outputs", wxString::Format("Label Out %d", o + 1));
}
gum::Path RouteElement(int o, int i)
{
    return gum::Path(wxString::Format("Audio/Mix Mtx/Out %d/In %c", o + 1, static_cast<char>('A' + i)));
}
gum::Path WithProperty(gum::Path path, const char* property)
{
    path.SetProperty(gum::Intern(property));
    return path;
}
// "In group g" or "Out group g".
gum::Path GroupPath(const char* side, int g)
{
    return Q("Audio/Ganging", wxString::Format("%s group %d", side, g));
}

const char* const kInputModes[] = {"In AB mode", "In CD mode"};
const char* const kOutputModes[] = {"Out 12 mode", "Out 34 mode", "Out 56 mode", "Out 78 mode"};

// ------------------------------------------------------------- the conversions
//
// The fields are listed once, in the Transfer* functions below, each with its
// property, its place in the image and its conversion. The list is walked by
// one of two directions that implement every conversion:
//   Float     float                 <-> float property
//   Switch    bypass word (0 = on)  <-> "Enable" switch
//   Flag      word 1 or 0           <-> switch
//   Byte      8-bit field           <-> number read as 8 bits (enumeration index)
//   Word      integer field         <-> 32-bit number (a switch reads -1 for on)
//   Text      terminated UTF-16     <-> text
//   Secret    unterminated UTF-16, with a terminated copy in the trailer <-> text
//   FileTime  64-bit time stamp     <-> 64-bit number
//   Gain      linear gain, negative when reversed <-> dB gain and polarity switch
//   PeqType   device band-type code <-> band-type index
//   MaxLevel  stored level code     <-> level index (shifted by one)
// and a few that go one way only:
//   Fir       the FIR block, captured from the coefficients and the switch;
//             never applied
//   Fixed     a field the tree does not hold, captured as a fixed value
//   Mark      a value an applied preset sets on the device; nothing captured
//   Mirror    a field applied to a second property as well; captured once

// Tree -> image. A field whose property is missing or out of reach keeps its
// value.
class Capture {
public:
    explicit Capture(PresetTreeAccess& tree) : tree_(tree) {}

    void Float(const gum::Path& p, float& field)
    {
        float v;
        if (tree_.Get(p, v))
            field = v;
    }
    void Switch(const gum::Path& p, std::uint32_t& bypass)
    {
        bool on;
        if (tree_.Get(p, on))
            bypass = on ? 0 : 1;
    }
    void Flag(const gum::Path& p, std::uint32_t& field)
    {
        bool v;
        if (tree_.Get(p, v))
            field = v ? 1 : 0;
    }
    void Byte(const gum::Path& p, std::uint8_t& field)
    {
        std::int8_t v;
        if (tree_.Get(p, v))
            field = static_cast<std::uint8_t>(v);
    }
    template <class W>
    void Word(const gum::Path& p, W& field)
    {
        std::int32_t v;
        if (tree_.Get(p, v))
            field = static_cast<W>(v);
    }
    template <std::size_t N>
    void Text(const gum::Path& p, preset::Utf16Field<N>& field)
    {
        wxString v;
        if (tree_.Get(p, v))
            StringToFixedBuffer(v, field.data(), N - 1, true);
    }
    template <std::size_t N, std::size_t M>
    void Secret(const gum::Path& p, preset::Utf16Field<N>& field, preset::Utf16Field<M>& copy)
    {
        wxString v;
        if (!tree_.Get(p, v))
            return;
        StringToFixedBufferRaw(v, field.data(), N);
        StringToFixedBuffer(v, copy.data(), M - 1, true);
    }
    void FileTime(const gum::Path& p, std::uint64_t& field)
    {
        std::int64_t v;
        if (tree_.Get(p, v))
            field = static_cast<std::uint64_t>(v);
    }
    void Gain(const gum::Path& gain, const gum::Path& reverse, float& field)
    {
        double dB;
        if (!tree_.Get(gain, dB))
            return;
        bool reversed = false;
        tree_.Get(reverse, reversed);
        const double linear = std::pow(10.0, dB / 20.0);
        field = static_cast<float>(reversed ? -linear : linear);
    }
    void PeqType(const gum::Path& p, std::uint8_t& code)
    {
        std::int32_t type;
        if (tree_.Get(p, type) && PeqTypeToCode(type) >= 0)
            code = static_cast<std::uint8_t>(PeqTypeToCode(type));
    }
    // The device stores the maximum level shifted by one: tree 0 is 3, 1 is 0.
    void MaxLevel(const gum::Path& p, std::uint8_t& code)
    {
        std::int8_t v;
        if (tree_.Get(p, v))
            code = static_cast<std::uint8_t>(((v + 3) % 4 + 4) % 4);
    }
    void Fir(const wxString& element, PresetFirBlock& fir)
    {
        gum::FloatVector c;
        if (tree_.Get(P(element, "Coefficients"), c)) {
            // The block holds 1024 coefficients, last one first: a longer
            // list is cut to its first 1024.
            const std::size_t n = std::min<std::size_t>(c.size(), preset::kFirTaps);
            fir.taps.fill(0.0f);
            for (std::size_t k = 0; k < n; ++k)
                fir.taps[k] = c[n - 1 - k];
            fir.tapCount = static_cast<std::uint16_t>(n);
        }
        Switch(P(element, "Enable"), fir.bypass);
    }
    template <class F, class V>
    void Fixed(F& field, V value)
    {
        field = static_cast<F>(value);
    }
    template <class V>
    void Mark(const gum::Path&, const V&)
    {}
    template <std::size_t N>
    void Mirror(const gum::Path&, const preset::Utf16Field<N>&)
    {}

private:
    PresetTreeAccess& tree_;
};

// Image -> tree. Writes the tree refuses are skipped; values that are not
// finite never reach the tree (nor a device).
class Apply {
public:
    explicit Apply(PresetTreeAccess& tree) : tree_(tree) {}

    void Float(const gum::Path& p, float v)
    {
        if (std::isfinite(v))
            tree_.Set(p, v);
    }
    void Switch(const gum::Path& p, std::uint32_t bypass) { tree_.Set(p, bypass == 0); }
    void Flag(const gum::Path& p, std::uint32_t v) { tree_.Set(p, v != 0); }
    void Byte(const gum::Path& p, std::uint8_t v) { tree_.Set(p, static_cast<std::int32_t>(v)); }
    template <class W>
    void Word(const gum::Path& p, W v)
    {
        tree_.Set(p, static_cast<std::int32_t>(v));
    }
    template <std::size_t N>
    void Text(const gum::Path& p, const preset::Utf16Field<N>& field)
    {
        tree_.Set(p, StringFromWideN(field.data(), N));
    }
    template <std::size_t N, std::size_t M>
    void Secret(const gum::Path& p, const preset::Utf16Field<N>& field, const preset::Utf16Field<M>&)
    {
        Text(p, field);
    }
    void FileTime(const gum::Path& p, std::uint64_t v) { tree_.Set(p, static_cast<std::int64_t>(v)); }
    void Gain(const gum::Path& gain, const gum::Path& reverse, float v)
    {
        if (std::isnan(v))
            return;
        double dB = 20.0 * std::log10(std::fabs(static_cast<double>(v)));
        // A gain of 0 is minus infinity: the property's minimum.
        if (!std::isfinite(dB))
            dB = dB < 0 ? std::numeric_limits<double>::lowest() : std::numeric_limits<double>::max();
        tree_.Set(gain, dB);
        tree_.Set(reverse, v < 0);
    }
    void PeqType(const gum::Path& p, std::uint8_t code)
    {
        if (PeqCodeToType(code) >= 0)
            tree_.Set(p, static_cast<std::int32_t>(PeqCodeToType(code)));
    }
    void MaxLevel(const gum::Path& p, std::uint8_t code)
    {
        tree_.Set(p, static_cast<std::int32_t>((code + 1) & 3));
    }
    void Fir(const wxString&, const PresetFirBlock&) {}
    template <class F, class V>
    void Fixed(const F&, V)
    {}
    template <class V>
    void Mark(const gum::Path& p, const V& v)
    {
        tree_.Set(p, v);
    }
    template <std::size_t N>
    void Mirror(const gum::Path& p, const preset::Utf16Field<N>& field)
    {
        Text(p, field);
    }

private:
    PresetTreeAccess& tree_;
};

// ------------------------------------------------------------------ the fields
//
// `Io` is Capture or Apply; `Image` is PresetImage for a capture and a const
// PresetImage for an apply. The order is the order of the writes.

template <class Io, class Image>
void TransferHeader(Io& io, Image& image, const wxString& presetSource)
{
    auto& h = image.header;
    io.Text(P("About", "Label"), h.label);
    io.Mark(P("About", "Virtual device"), true);
    io.Text(P("About", "Preset description"), h.description);
    io.Mark(P("About", "Preset source"), presetSource);
    io.Mark(P("About", "Online"), true);
    io.Mirror(P("Presets/Current", "Label"), h.label);
    io.Mirror(P("Presets/Current", "Description"), h.description);
    io.Secret(P("Presets/Current", "Owner"), h.owner, image.trailer.ownerCopy);
    io.Secret(P("Presets/Current", "Password"), h.password, image.trailer.passwordCopy);
    io.FileTime(P("Presets/Current", "Timestamp"), h.timestamp);
}

template <class Io, class Block>
void TransferDelay(Io& io, const wxString& element, Block& d)
{
    io.Switch(P(element, "Enable"), d.bypass);
    io.Float(P(element, "Distance"), d.distance);
    io.Fixed(d.unit, kDistanceUnit);
}

template <class Io, class Block>
void TransferPeq(Io& io, const wxString& channel, Block& peq)
{
    const wxString base = channel + "/PEQ";
    io.Switch(P(base, "Enable"), peq.peqBypass);
    for (int b = 0; b < preset::kPeqBands; ++b) {
        const wxString band = base + wxString::Format("/Band %d", b + 1);
        auto& f = peq.bands[b];
        io.Switch(P(band, "Enable"), f.bypass);
        io.PeqType(P(band, "Type"), f.type);
        io.Float(P(band, "Frequency"), f.frequency);
        io.Float(P(band, "Gain"), f.gain);
        io.Float(P(band, "Q"), f.q);
    }
}

template <class Io, class Channel>
void TransferInput(Io& io, int i, Channel& in)
{
    const wxString ch = InputPath(i);
    io.Text(InputLabelPath(i), in.label);
    io.Flag(P(ch + "/Mute", "Mute"), in.mute);
    io.Gain(P(ch + "/Gain", "Gain"), P(ch + "/Polarity", "Reverse"), in.gain);
    io.Switch(P(ch + "/GEQ", "Enable"), in.geq.geqBypass);
    io.Byte(P(ch + "/GEQ", "Mode"), in.geq.geqMode);
    for (int b = 0; b < preset::kGeqBands; ++b)
        io.Float(Q(ch + "/GEQ", wxString::Format("Band %d", b + 1)), in.geq.geqBands[b]);
    TransferPeq(io, ch, in.peq);
    const wxString comp = ch + "/Compressor";
    auto& c = in.compressor;
    io.Switch(P(comp, "Enable"), c.bypass);
    io.Word(P(comp, "Soft-knee"), c.softKnee);
    io.Float(P(comp, "Threshold"), c.threshold);
    io.Float(P(comp, "Make-up"), c.makeUp);
    io.Float(P(comp, "Ratio"), c.ratio);
    io.Float(P(comp, "Attack"), c.attack);
    io.Float(P(comp, "Release"), c.release);
    io.Word(P(comp, "Side-chain"), c.sideChain);
    TransferDelay(io, ch + "/Delay", in.delay);
}

template <class Io, class Image>
void TransferOutput(Io& io, int o, Image& image)
{
    const wxString ch = OutputPath(o);
    auto& out = image.outputs[o];
    io.Text(OutputLabelPath(o), out.label);
    io.Flag(P(ch + "/Mute", "Mute"), out.mute);
    io.Gain(P(ch + "/Gain", "Gain"), P(ch + "/Polarity", "Reverse"), out.gain);
    TransferPeq(io, ch, out.peq);
    auto& x = out.xover;
    io.Switch(P(ch + "/X-over/High-pass", "Enable"), x.hpBypass);
    io.Float(P(ch + "/X-over/High-pass", "Frequency"), x.hpFrequency);
    io.Word(P(ch + "/X-over/High-pass", "Type"), x.hpType);
    io.Switch(P(ch + "/X-over/Low-pass", "Enable"), x.lpBypass);
    io.Float(P(ch + "/X-over/Low-pass", "Frequency"), x.lpFrequency);
    io.Word(P(ch + "/X-over/Low-pass", "Type"), x.lpType);
    io.Fir(ch + "/FIR filter", out.fir);
    const wxString lim = ch + "/Limiter";
    auto& l = out.limiter;
    // The tree has no limiter switch: a captured limiter keeps the image's
    // default (bypassed), as any field whose property is missing does.
    io.Switch(P(lim, "Enable"), l.bypass);
    io.Float(P(lim, "RMS Threshold"), l.rmsThreshold);
    io.Float(P(lim, "Peak Threshold"), l.peakThreshold);
    io.Float(P(lim, "Attack"), l.attack);
    io.Float(P(lim, "Release"), l.release);
    io.Float(P(lim, "Peak release"), l.peakRelease);
    TransferDelay(io, ch + "/Delay", out.delay);
    TransferDelay(io, ch + "/Drv Align", out.drvAlign);
    // All four inputs for every model: crossings that do not exist keep
    // their values.
    auto& t = image.trailer;
    for (int i = 0; i < preset::kMaxInputs; ++i) {
        const gum::Path cross = RouteElement(o, i);
        io.Word(WithProperty(cross, "Route"), t.route[i][o]);
        io.Float(WithProperty(cross, "Level"), t.level[i][o]);
    }
}

// The channels, the mix matrix, the local I/O settings, the output layout and
// last the group masks. `inputMaxLevel` false leaves the inputs' maximum level
// out.
template <class Io, class Image>
void TransferChannels(Io& io, Image& image, int inputs, int outputs, bool inputMaxLevel)
{
    for (int i = 0; i < inputs; ++i)
        TransferInput(io, i, image.inputs[i]);
    for (int o = 0; o < outputs; ++o)
        TransferOutput(io, o, image);

    auto& t = image.trailer;
    io.Byte(P("Audio/Local IO/Inputs", kInputModes[0]), t.inABMode);
    io.Byte(P("Audio/Local IO/Inputs", kInputModes[1]), t.inCDMode);
    const std::array outModes{&t.out12Mode, &t.out34Mode, &t.out56Mode, &t.out78Mode};
    for (int k = 0; k < 4; ++k)
        io.Byte(P("Audio/Local IO/Outputs", kOutputModes[k]), *outModes[k]);
    io.Byte(P("Settings/Audio Sync", "Sample rate"), t.sampleRate);
    if (inputMaxLevel)
        io.MaxLevel(P("Audio/Local IO/Inputs", "Max level"), t.inputMaxLevel);
    io.MaxLevel(P("Audio/Local IO/Outputs", "Max level"), t.outputMaxLevel);
    io.Flag(P("Audio/Local IO/Inputs", "AES AB SRC"), t.aesABSource);
    io.Flag(P("Audio/Local IO/Inputs", "AES CD SRC"), t.aesCDSource);
    io.Word(P("Audio/Outputs", "Layout"), t.layout);
    for (int g = 0; g < preset::kInputGroupMasks; ++g)
        io.Word(GroupPath("In", g), t.inputGroups[g]);
    for (int g = 0; g < preset::kOutputGroupMasks; ++g)
        io.Word(GroupPath("Out", g), t.outputGroups[g]);
}

}  // namespace

int PresetModelFromType(const wxString& exType)
{
    // The device element carries the model's type; the model's registry key
    // (its full name) is taken as well.
    if (const model::DeviceModelInfo* info = model::FindModelByExType(exType))
        return static_cast<int>(info - model::kDeviceModels);
    for (std::size_t m = 0; m < model::kDeviceModelCount; ++m)
        if (exType == wxString::FromUTF8(model::kDeviceModels[m].key))
            return static_cast<int>(m);
    return -1;
}

wxString PresetModelTypeName(int model)
{
    if (model < 0 || model >= static_cast<int>(model::kDeviceModelCount))
        return wxString();
    return wxString::FromUTF8(model::kDeviceModels[model].key);
}

int PeqTypeToCode(int treeType)
{
    return treeType >= 0 && treeType < 16 ? kPeqTypeCodes[treeType] : -1;
}
int PeqCodeToType(int code)
{
    return PeqTypeToCode(code);
}

gum::PropertyPtr PresetElementAccess::Find(const gum::Path& relative, bool write)
{
    if (!device_)
        return nullptr;
    gum::ElementPtr element = device_;
    for (gum::PathName c : relative.GetComponents()) {
        element = element->FindElement(c);
        if (!element)
            return nullptr;
    }
    gum::PropertyPtr p = element->FindProperty(relative.GetProperty());
    if (!p || level_ < (write ? p->GetWriteLevel() : p->GetReadLevel()))
        return nullptr;
    return p;
}

void ReadPresetImageFields(PresetTreeAccess& tree, PresetImage& image, int inputs, int outputs)
{
    Capture io(tree);
    TransferHeader(io, image, wxString());
    TransferChannels(io, image, std::clamp(inputs, 0, preset::kMaxInputs),
                     std::clamp(outputs, 0, preset::kMaxOutputs), true);
}

void WritePresetImageFields(PresetTreeAccess& tree, const PresetImage& image, int inputs, int outputs,
                            int dataModel, bool channelsOnly, const wxString& presetSource)
{
    Apply io(tree);
    // No gang may act while the channels are written one by one.
    for (int g = 0; g < preset::kInputGroupMasks; ++g)
        tree.Set(GroupPath("In", g), std::int32_t{0});
    for (int g = 0; g < preset::kOutputGroupMasks; ++g)
        tree.Set(GroupPath("Out", g), std::int32_t{0});

    if (!channelsOnly) {
        TransferHeader(io, image, presetSource);
        std::array<std::uint64_t, 13> words{};
        for (int k = 0; k < 13; ++k)
            words[k] = GetPresetAccessWord(image, k);
        tree.WriteAccessWords(words);
    }
    // Model-3 presets store the inputs' maximum level differently.
    TransferChannels(io, image, std::clamp(inputs, 0, preset::kMaxInputs),
                     std::clamp(outputs, 0, preset::kMaxOutputs), dataModel != 3);
}

std::uint64_t CurrentLocalFileTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    platform::CalendarTime c;
    c.year = local.tm_year + 1900;
    c.month = local.tm_mon + 1;
    c.day = local.tm_mday;
    c.hour = local.tm_hour;
    c.minute = local.tm_min;
    c.second = std::min(local.tm_sec, 59);
    std::uint64_t fileTime = 0;
    platform::CalendarToFileTime(c, fileTime);
    return fileTime;
}

PresetFileData CapturePresetImage(PresetTreeAccess& tree, const wxString& exType, bool newTimestamp)
{
    const int model = PresetModelFromType(exType);
    int inputs = 0, outputs = 0;
    if (!PresetModelChannels(model, inputs, outputs)) {
        PresetFileData none;
        none.format = kPresetFormatWritten;
        return none;
    }
    auto image = std::make_unique<PresetImage>();
    InitPresetImage(*image, inputs);
    ReadPresetImageFields(tree, *image, inputs, outputs);
    std::array<std::uint64_t, 13> words{};
    if (tree.ReadAccessWords(words))
        for (int k = 0; k < 13; ++k)
            SetPresetAccessWord(*image, k, words[k]);
    if (newTimestamp || image->header.timestamp == 0)
        image->header.timestamp = CurrentLocalFileTime();
    return BuildPresetFileData(*image, model);
}

void ApplyPresetData(PresetTreeAccess& tree, int targetModel, const PresetFileData& data,
                     const wxString& presetSource, bool channelsOnly)
{
    int inputs = 0, outputs = 0;
    if (!PresetModelChannels(targetModel, inputs, outputs))
        return;
    auto image = std::make_unique<PresetImage>();
    InitPresetImage(*image, preset::kMaxInputs);
    int dataInputs = 0, dataOutputs = 0;
    if (PresetModelChannels(data.model, dataInputs, dataOutputs)) {
        // A decoder that runs out of bytes leaves a partly written image:
        // start again from the defaults rather than apply half a preset.
        if (!ConvertDevicePreset(*image, data.bytes, data.model, data.format))
            InitPresetImage(*image, preset::kMaxInputs);
    }
    WritePresetImageFields(tree, *image, inputs, outputs, data.model, channelsOnly, presetSource);
}
