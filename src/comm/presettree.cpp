/*
 * Moves presets between the element tree and PresetImage, in both directions. CapturePresetImage
 * starts an image at its defaults, lets a Reader overwrite each field the tree can supply, then
 * packs the result as file data. ApplyPresetData decodes file data of one model into an image and
 * lets a Writer store it in the tree of another. Both sides reach the tree through
 * PresetTreeAccess and build their paths with the same helpers, so a field read and later written
 * names the same property. The model index decides how many inputs and outputs are visited.
 */
#include "comm/presettree.h"

#include "comm/presetconvert.h"
#include "comm/presetformat.h"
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

// Unit stored in each delay block that is read. It comes from this constant and not from the tree,
// so Distance has to be in this unit already.
constexpr std::uint16_t kDistanceUnit = 5;

// Two names for one construction: P takes a property name fixed at compile time, Q one that was
// formatted at run time, such as "Band 3".
gum::Path P(const wxString& element, const char* property) { return gum::Path(element, wxString(property)); }
gum::Path Q(const wxString& element, const wxString& property) { return gum::Path(element, property); }

// Channel indexes start at 0, but the tree letters the inputs and numbers the outputs from 1:
// input 2 is "In C" and output 2 is "Out 3".
wxString InputPath(int i) { return wxString::Format("Audio/Inputs/In %c", static_cast<char>('A' + i)); }
wxString OutputPath(int o) { return wxString::Format("Audio/Outputs/Out %d", o + 1); }
gum::Path InputLabelPath(int i) {
    return Q("Audio/Local IO/Inputs", wxString::Format("Label In %c", static_cast<char>('A' + i)));
}
gum::Path OutputLabelPath(int o) { return Q("Audio/Local IO/Outputs", wxString::Format("Label Out %d", o + 1)); }
// Gives the element of a crossing without a property; callers copy it and set Route or Level on
// the copies. The tree puts the output above the input, while the image indexes its arrays as
// [input][output].
gum::Path RouteElement(int o, int i) {
    return gum::Path(wxString::Format("Audio/Mix Mtx/Out %d/In %c", o + 1, static_cast<char>('A' + i)));
}

// The order of both name lists must match the order in which the mode fields of the trailer are
// listed where these names are used.
const char* const kInputModes[] = {"In AB mode", "In CD mode"};
const char* const kOutputModes[] = {"Out 12 mode", "Out 34 mode", "Out 56 mode", "Out 78 mode"};

// --------------------------------------------------------------- tree -> image

class Reader {
public:
    // Keeps a reference only, so the tree access must outlive the Reader.
    explicit Reader(PresetTreeAccess& tree) : tree_(tree) {}

    // The pattern of all the readers here: the value goes into a local and reaches the field only
    // when Get succeeds. A property that is missing or not readable therefore leaves the default
    // that was in the image.
    void Float(const gum::Path& p, float& field) {
        float v;
        if (tree_.Get(p, v)) field = v;
    }
    // E(p): 1 when the function is off.
    void Bypass(const gum::Path& p, std::uint32_t& field) {
        bool on;
        if (tree_.Get(p, on)) field = on ? 0 : 1;
    }
    void BoolWord(const gum::Path& p, std::uint32_t& field) {
        bool v;
        if (tree_.Get(p, v)) field = v ? 1 : 0;
    }
    // The tree value is signed and the field is not, so -1 is stored as 255.
    void Byte(const gum::Path& p, std::uint8_t& field) {
        std::int8_t v;
        if (tree_.Get(p, v)) field = static_cast<std::uint8_t>(v);
    }
    // Takes the field's own type from the argument. The cast keeps only the low bits that fit:
    // into a 16-bit field 65537 would go as 1.
    template <class W>
    void Word(const gum::Path& p, W& field) {
        std::int32_t v;
        if (tree_.Get(p, v)) field = static_cast<W>(v);
    }
    // The caller chooses chars and must keep it within N, because here, unlike in Writer::Text, it
    // isn't cut to the size of the field.
    template <std::size_t N>
    void Text(const gum::Path& p, preset::Utf16Field<N>& field, std::size_t chars) {
        wxString v;
        if (tree_.Get(p, v)) StringToFixedBuffer(v, field.data(), chars, true);
    }
    // The image has one signed linear factor where the tree has a level in dB and a polarity
    // switch. 20 dB gives 10.0, and with Reverse set -10.0. Without a readable level the field
    // keeps its default, sign included; without a readable polarity the gain counts as not
    // reversed.
    void Gain(const wxString& channel, float& field) {
        double dB;
        if (!tree_.Get(P(channel + "/Gain", "Gain"), dB)) return;
        bool reverse = false;
        tree_.Get(P(channel + "/Polarity", "Reverse"), reverse);
        const double linear = std::pow(10.0, dB / 20.0);
        field = static_cast<float>(reverse ? -linear : linear);
    }
    void Peq(const wxString& channel, PresetPeqBlock& peq) {
        const wxString base = channel + "/PEQ";
        Bypass(P(base, "Enable"), peq.peqBypass);
        for (int b = 0; b < preset::kPeqBands; ++b) {
            const wxString band = base + wxString::Format("/Band %d", b + 1);
            PeqBand& f = peq.bands[b];
            Bypass(P(band, "Enable"), f.bypass);
            // A type outside 0 to 15 has no device code, so the band keeps the type it had while
            // its other values are still read.
            std::int32_t type;
            if (tree_.Get(P(band, "Type"), type) && PeqTypeToCode(type) >= 0)
                f.type = static_cast<std::uint8_t>(PeqTypeToCode(type));
            Float(P(band, "Frequency"), f.frequency);
            Float(P(band, "Gain"), f.gain);
            Float(P(band, "Q"), f.q);
        }
    }
    // The unit is set even when the distance could not be read, so a default distance is also
    // labelled with this unit.
    void Delay(const wxString& element, PresetDelayBlock& d) {
        Bypass(P(element, "Enable"), d.bypass);
        Float(P(element, "Distance"), d.distance);
        d.unit = kDistanceUnit;
    }
    // Reverses the coefficients into the block: a list of a, b, c becomes c, b, a with a tapCount
    // of 3. When the list can't be read, taps and count stay as they were and only the switch is
    // looked up.
    void Fir(const wxString& channel, PresetFirBlock& fir) {
        const wxString base = channel + "/FIR filter";
        gum::FloatVector c;
        if (tree_.Get(P(base, "Coefficients"), c)) {
            // The block holds 1024 coefficients, last one first: a longer
            // list is cut to its first 1024.
            const std::size_t n = std::min<std::size_t>(c.size(), preset::kFirTaps);
            // Taps beyond the new list must be zero, or a shorter list would leave old values
            // behind its end.
            fir.taps.fill(0.0f);
            // The index counts down from n and not from the size of the list: of 1500
            // coefficients, number 1023 lands in tap 0 and number 0 in tap 1023.
            for (std::size_t k = 0; k < n; ++k) fir.taps[k] = c[n - 1 - k];
            fir.tapCount = static_cast<std::uint16_t>(n);
        }
        Bypass(P(base, "Enable"), fir.bypass);
    }

private:
    PresetTreeAccess& tree_;
};

// --------------------------------------------------------------- image -> tree

class Writer {
public:
    explicit Writer(PresetTreeAccess& tree) : tree_(tree) {}

    // Values that are not finite never reach the tree (nor a device).
    void Float(const gum::Path& p, float v) {
        if (std::isfinite(v)) tree_.Set(p, v);
    }
    // The tree holds "enabled" and the image "bypassed", so the value is inverted. Any word other
    // than 0 counts as bypassed, whereas the reader stores just 0 or 1.
    void Enable(const gum::Path& p, std::uint32_t bypass) { tree_.Set(p, bypass == 0); }
    void Bool(const gum::Path& p, bool v) { tree_.Set(p, v); }
    void Int(const gum::Path& p, std::int32_t v) { tree_.Set(p, v); }
    // The default for chars is the whole field. A larger number is cut to N, so the read can't run
    // past the array.
    template <std::size_t N>
    void Text(const gum::Path& p, const preset::Utf16Field<N>& field, std::size_t chars = N) {
        tree_.Set(p, StringFromWideN(field.data(), std::min(chars, N)));
    }
    // Undoes Reader::Gain: 0.5 becomes about -6.02 dB without reversal, -10.0 becomes 20 dB with
    // Reverse set. NaN has neither a level nor a sign, so both properties keep their values.
    void Gain(const wxString& channel, float gain) {
        if (std::isnan(gain)) return;
        // The logarithm needs the absolute value, as a negative gain would give NaN; the sign is
        // written separately below.
        double dB = 20.0 * std::log10(std::fabs(static_cast<double>(gain)));
        // A gain of 0 is minus infinity: the property's minimum.
        if (!std::isfinite(dB)) dB = dB < 0 ? std::numeric_limits<double>::lowest() : std::numeric_limits<double>::max();
        tree_.Set(P(channel + "/Gain", "Gain"), dB);
        Bool(P(channel + "/Polarity", "Reverse"), gain < 0);
    }
    void Peq(const wxString& channel, const PresetPeqBlock& peq) {
        const wxString base = channel + "/PEQ";
        Enable(P(base, "Enable"), peq.peqBypass);
        for (int b = 0; b < preset::kPeqBands; ++b) {
            const wxString band = base + wxString::Format("/Band %d", b + 1);
            const PeqBand& f = peq.bands[b];
            Enable(P(band, "Enable"), f.bypass);
            // A code without a tree type is skipped, so the band keeps its present type.
            // Frequency, gain and Q are written all the same.
            if (PeqCodeToType(f.type) >= 0) Int(P(band, "Type"), PeqCodeToType(f.type));
            Float(P(band, "Frequency"), f.frequency);
            Float(P(band, "Gain"), f.gain);
            Float(P(band, "Q"), f.q);
        }
    }
    void Delay(const wxString& element, const PresetDelayBlock& d) {
        Enable(P(element, "Enable"), d.bypass);
        Float(P(element, "Distance"), d.distance);
    }

private:
    PresetTreeAccess& tree_;
};

}  // namespace

// Returns the index into kDeviceModels, or -1 when neither the type nor a key matches. The
// subtraction works because the lookup returns a pointer into that same table.
int PresetModelFromType(const wxString& exType) {
    // The device element carries the model's type; the model's registry key
    // (its full name) is taken as well.
    if (const model::DeviceModelInfo* info = model::FindModelByExType(exType))
        return static_cast<int>(info - model::kDeviceModels);
    for (std::size_t m = 0; m < model::kDeviceModelCount; ++m)
        if (exType == wxString::FromUTF8(model::kDeviceModels[m].key)) return static_cast<int>(m);
    return -1;
}

// Gives the registry key of a model, which PresetModelFromType accepts in turn. An index outside
// the table gives an empty string.
wxString PresetModelTypeName(int model) {
    if (model < 0 || model >= static_cast<int>(model::kDeviceModelCount)) return wxString();
    return wxString::FromUTF8(model::kDeviceModels[model].key);
}

// Any number outside 0 to 15 gives -1, which callers test before they store the result.
int PeqTypeToCode(int treeType) { return treeType >= 0 && treeType < 16 ? kPeqTypeCodes[treeType] : -1; }
// The table is its own inverse, so one lookup serves both ways: type 9 gives code 12, and code 12
// gives type 9. A change to the table that is not a plain swap of pairs would need a second table
// here.
int PeqCodeToType(int code) { return PeqTypeToCode(code); }

// Walks down from the device element one component at a time. A null result covers no device, a
// missing element, a missing property and too low an access level alike, so callers can't tell
// these apart.
gum::PropertyPtr PresetElementAccess::Find(const gum::Path& relative, bool write) {
    if (!device_) return nullptr;
    gum::ElementPtr element = device_;
    for (gum::PathName c : relative.GetComponents()) {
        element = element->FindElement(c);
        if (!element) return nullptr;
    }
    gum::PropertyPtr p = element->FindProperty(relative.GetProperty());
    // Reading and writing have separate levels, so a property may be found for reading and still
    // be refused for writing.
    if (!p || level_ < (write ? p->GetWriteLevel() : p->GetReadLevel())) return nullptr;
    return p;
}

// Fills the image from the tree without clearing it first. The caller must have initialised it,
// since whatever the tree can't supply stays as it is.
void ReadPresetImageFields(PresetTreeAccess& tree, PresetImage& image, int inputs, int outputs) {
    Reader r(tree);
    // The counts index fixed arrays in the image, so they are forced into their range before the
    // loops.
    inputs = std::clamp(inputs, 0, preset::kMaxInputs);
    outputs = std::clamp(outputs, 0, preset::kMaxOutputs);

    PresetHeader& h = image.header;
    r.Text(P("About", "Label"), h.label, 24);
    r.Text(P("About", "Preset description"), h.description, 24);
    wxString owner, password;
    // Owner and password are each stored twice, in the header and as a shorter copy in the
    // trailer. Both copies are set in the same branch, so they change together or not at all.
    if (tree.Get(P("Presets/Current", "Owner"), owner)) {
        StringToFixedBufferRaw(owner, h.owner.data(), h.owner.size());
        StringToFixedBuffer(owner, image.trailer.ownerCopy.data(), 16, true);
    }
    if (tree.Get(P("Presets/Current", "Password"), password)) {
        StringToFixedBufferRaw(password, h.password.data(), h.password.size());
        StringToFixedBuffer(password, image.trailer.passwordCopy.data(), 8, true);
    }
    // The tree holds the timestamp as a signed number; the cast keeps its bits. CapturePresetImage
    // takes a value of 0 as no timestamp.
    std::int64_t stamp;
    if (tree.Get(P("Presets/Current", "Timestamp"), stamp)) h.timestamp = static_cast<std::uint64_t>(stamp);

    for (int i = 0; i < inputs; ++i) {
        const wxString ch = InputPath(i);
        PresetInput& in = image.inputs[i];
        r.Text(InputLabelPath(i), in.label, 16);
        r.BoolWord(P(ch + "/Mute", "Mute"), in.mute);
        r.Gain(ch, in.gain);
        r.Bypass(P(ch + "/GEQ", "Enable"), in.geq.geqBypass);
        r.Byte(P(ch + "/GEQ", "Mode"), in.geq.geqMode);
        for (int b = 0; b < preset::kGeqBands; ++b)
            r.Float(Q(ch + "/GEQ", wxString::Format("Band %d", b + 1)), in.geq.geqBands[b]);
        r.Peq(ch, in.peq);
        const wxString comp = ch + "/Compressor";
        PresetCompressorBlock& c = in.compressor;
        r.Bypass(P(comp, "Enable"), c.bypass);
        r.Word(P(comp, "Soft-knee"), c.softKnee);
        r.Float(P(comp, "Threshold"), c.threshold);
        r.Float(P(comp, "Make-up"), c.makeUp);
        r.Float(P(comp, "Ratio"), c.ratio);
        r.Float(P(comp, "Attack"), c.attack);
        r.Float(P(comp, "Release"), c.release);
        r.Word(P(comp, "Side-chain"), c.sideChain);
        r.Delay(ch + "/Delay", in.delay);
    }

    PresetTrailer& t = image.trailer;
    for (int o = 0; o < outputs; ++o) {
        const wxString ch = OutputPath(o);
        PresetOutput& out = image.outputs[o];
        r.Text(OutputLabelPath(o), out.label, 16);
        r.BoolWord(P(ch + "/Mute", "Mute"), out.mute);
        r.Gain(ch, out.gain);
        r.Peq(ch, out.peq);
        PresetXoverBlock& x = out.xover;
        r.Bypass(P(ch + "/X-over/High-pass", "Enable"), x.hpBypass);
        r.Float(P(ch + "/X-over/High-pass", "Frequency"), x.hpFrequency);
        r.Word(P(ch + "/X-over/High-pass", "Type"), x.hpType);
        r.Bypass(P(ch + "/X-over/Low-pass", "Enable"), x.lpBypass);
        r.Float(P(ch + "/X-over/Low-pass", "Frequency"), x.lpFrequency);
        r.Word(P(ch + "/X-over/Low-pass", "Type"), x.lpType);
        r.Fir(ch, out.fir);
        const wxString lim = ch + "/Limiter";
        PresetLimiterBlock& l = out.limiter;
        // No limiter switch in the tree: the limiter is taken as active.
        l.bypass = 0;
        r.Bypass(P(lim, "Enable"), l.bypass);
        r.Float(P(lim, "RMS Threshold"), l.rmsThreshold);
        r.Float(P(lim, "Peak Threshold"), l.peakThreshold);
        r.Float(P(lim, "Attack"), l.attack);
        r.Float(P(lim, "Release"), l.release);
        r.Float(P(lim, "Peak release"), l.peakRelease);
        r.Delay(ch + "/Delay", out.delay);
        r.Delay(ch + "/Drv Align", out.drvAlign);
        // All four inputs for every model: crossings that do not exist keep
        // their defaults.
        for (int i = 0; i < preset::kMaxInputs; ++i) {
            const gum::Path cross = RouteElement(o, i);
            gum::Path route = cross, level = cross;
            route.SetProperty(gum::Intern("Route"));
            level.SetProperty(gum::Intern("Level"));
            r.Word(route, t.route[i][o]);
            r.Float(level, t.level[i][o]);
        }
    }

    r.Byte(P("Audio/Local IO/Inputs", kInputModes[0]), t.inABMode);
    r.Byte(P("Audio/Local IO/Inputs", kInputModes[1]), t.inCDMode);
    // Pointers in the order of kOutputModes, so that one loop can pair each name with its field.
    std::uint8_t* outModes[] = {&t.out12Mode, &t.out34Mode, &t.out56Mode, &t.out78Mode};
    for (int k = 0; k < 4; ++k) r.Byte(P("Audio/Local IO/Outputs", kOutputModes[k]), *outModes[k]);
    r.Byte(P("Settings/Audio Sync", "Sample rate"), t.sampleRate);
    // The shift below works modulo 4, and its second step keeps a negative tree value in range: -5
    // gives -2 after the first remainder, then 2.
    std::int8_t maxLevel;
    // The device stores the maximum level shifted by one: tree 0 is 3, 1 is 0.
    if (tree.Get(P("Audio/Local IO/Inputs", "Max level"), maxLevel))
        t.inputMaxLevel = static_cast<std::uint8_t>(((maxLevel + 3) % 4 + 4) % 4);
    if (tree.Get(P("Audio/Local IO/Outputs", "Max level"), maxLevel))
        t.outputMaxLevel = static_cast<std::uint8_t>(((maxLevel + 3) % 4 + 4) % 4);
    r.BoolWord(P("Audio/Local IO/Inputs", "AES AB SRC"), t.aesABSource);
    r.BoolWord(P("Audio/Local IO/Inputs", "AES CD SRC"), t.aesCDSource);
    for (int g = 0; g < preset::kInputGroupMasks; ++g)
        r.Word(Q("Audio/Ganging", wxString::Format("In group %d", g)), t.inputGroups[g]);
    for (int g = 0; g < preset::kOutputGroupMasks; ++g)
        r.Word(Q("Audio/Ganging", wxString::Format("Out group %d", g)), t.outputGroups[g]);
    r.Word(P("Audio/Outputs", "Layout"), t.layout);
}

// Writes the image in a fixed order: gangs off, identity, channels, matrix, common settings, gangs
// back on. With channelsOnly just the identity part is left out, so the matrix, modes and gang
// masks are still replaced. dataModel is the model the preset came from, not the one it is written
// to.
void WritePresetImageFields(PresetTreeAccess& tree, const PresetImage& image, int inputs, int outputs,
                            int dataModel, bool channelsOnly, const wxString& presetSource) {
    Writer w(tree);
    inputs = std::clamp(inputs, 0, preset::kMaxInputs);
    outputs = std::clamp(outputs, 0, preset::kMaxOutputs);
    const PresetTrailer& t = image.trailer;
    const PresetHeader& h = image.header;

    // No gang may act while the channels are written one by one.
    for (int g = 0; g < preset::kInputGroupMasks; ++g)
        w.Int(Q("Audio/Ganging", wxString::Format("In group %d", g)), 0);
    for (int g = 0; g < preset::kOutputGroupMasks; ++g)
        w.Int(Q("Audio/Ganging", wxString::Format("Out group %d", g)), 0);

    if (!channelsOnly) {
        w.Text(P("About", "Label"), h.label);
        w.Bool(P("About", "Virtual device"), true);
        w.Text(P("About", "Preset description"), h.description);
        tree.Set(P("About", "Preset source"), presetSource);
        w.Bool(P("About", "Online"), true);
        w.Text(P("Presets/Current", "Label"), h.label);
        w.Text(P("Presets/Current", "Description"), h.description);
        // Only the first 16 characters of the owner and 8 of the password are used, the same
        // lengths as for the trailer copies on reading.
        w.Text(P("Presets/Current", "Owner"), h.owner, 16);
        w.Text(P("Presets/Current", "Password"), h.password, 8);
        tree.Set(P("Presets/Current", "Timestamp"), static_cast<std::int64_t>(h.timestamp));
        // The 13 access words are gathered first and handed over in one call, because they have no
        // property paths here.
        std::array<std::uint64_t, 13> words{};
        for (int k = 0; k < 13; ++k) words[k] = GetPresetAccessWord(image, k);
        tree.WriteAccessWords(words);
    }

    for (int i = 0; i < inputs; ++i) {
        const wxString ch = InputPath(i);
        const PresetInput& in = image.inputs[i];
        w.Text(InputLabelPath(i), in.label);
        w.Bool(P(ch + "/Mute", "Mute"), in.mute != 0);
        w.Gain(ch, in.gain);
        w.Enable(P(ch + "/GEQ", "Enable"), in.geq.geqBypass);
        w.Int(P(ch + "/GEQ", "Mode"), in.geq.geqMode);
        for (int b = 0; b < preset::kGeqBands; ++b)
            w.Float(Q(ch + "/GEQ", wxString::Format("Band %d", b + 1)), in.geq.geqBands[b]);
        w.Peq(ch, in.peq);
        const wxString comp = ch + "/Compressor";
        const PresetCompressorBlock& c = in.compressor;
        w.Enable(P(comp, "Enable"), c.bypass);
        w.Int(P(comp, "Soft-knee"), c.softKnee);
        w.Float(P(comp, "Threshold"), c.threshold);
        w.Float(P(comp, "Make-up"), c.makeUp);
        w.Float(P(comp, "Ratio"), c.ratio);
        w.Float(P(comp, "Attack"), c.attack);
        w.Float(P(comp, "Release"), c.release);
        w.Int(P(comp, "Side-chain"), c.sideChain);
        w.Delay(ch + "/Delay", in.delay);
    }

    for (int o = 0; o < outputs; ++o) {
        const wxString ch = OutputPath(o);
        const PresetOutput& out = image.outputs[o];
        w.Text(OutputLabelPath(o), out.label);
        w.Bool(P(ch + "/Mute", "Mute"), out.mute != 0);
        w.Gain(ch, out.gain);
        w.Peq(ch, out.peq);
        const PresetXoverBlock& x = out.xover;
        w.Enable(P(ch + "/X-over/High-pass", "Enable"), x.hpBypass);
        w.Float(P(ch + "/X-over/High-pass", "Frequency"), x.hpFrequency);
        w.Int(P(ch + "/X-over/High-pass", "Type"), x.hpType);
        w.Enable(P(ch + "/X-over/Low-pass", "Enable"), x.lpBypass);
        w.Float(P(ch + "/X-over/Low-pass", "Frequency"), x.lpFrequency);
        w.Int(P(ch + "/X-over/Low-pass", "Type"), x.lpType);
        const wxString lim = ch + "/Limiter";
        const PresetLimiterBlock& l = out.limiter;
        w.Enable(P(lim, "Enable"), l.bypass);
        w.Float(P(lim, "RMS Threshold"), l.rmsThreshold);
        w.Float(P(lim, "Peak Threshold"), l.peakThreshold);
        w.Float(P(lim, "Attack"), l.attack);
        w.Float(P(lim, "Release"), l.release);
        w.Float(P(lim, "Peak release"), l.peakRelease);
        w.Delay(ch + "/Delay", out.delay);
        w.Delay(ch + "/Drv Align", out.drvAlign);
        // Covers all the inputs of the image, even when the model has fewer; the tree access
        // decides what happens to a crossing that isn't there.
        for (int i = 0; i < preset::kMaxInputs; ++i) {
            const gum::Path cross = RouteElement(o, i);
            gum::Path route = cross, level = cross;
            route.SetProperty(gum::Intern("Route"));
            level.SetProperty(gum::Intern("Level"));
            w.Bool(route, t.route[i][o] != 0);
            w.Float(level, t.level[i][o]);
        }
    }

    w.Int(P("Audio/Local IO/Inputs", kInputModes[0]), t.inABMode);
    w.Int(P("Audio/Local IO/Inputs", kInputModes[1]), t.inCDMode);
    const std::uint8_t outModes[] = {t.out12Mode, t.out34Mode, t.out56Mode, t.out78Mode};
    for (int k = 0; k < 4; ++k) w.Int(P("Audio/Local IO/Outputs", kOutputModes[k]), outModes[k]);
    // The maximum levels below reverse the shift made on reading: a stored 3 becomes (3 + 1) & 3 =
    // 0 and a stored 0 becomes 1. The mask also brings larger stored bytes into 0 to 3.
    w.Int(P("Settings/Audio Sync", "Sample rate"), t.sampleRate);
    // Model-3 presets store the inputs' maximum level differently.
    if (dataModel != 3) w.Int(P("Audio/Local IO/Inputs", "Max level"), (t.inputMaxLevel + 1) & 3);
    w.Int(P("Audio/Local IO/Outputs", "Max level"), (t.outputMaxLevel + 1) & 3);
    w.Int(P("Audio/Local IO/Inputs", "AES AB SRC"), static_cast<std::int32_t>(t.aesABSource));
    w.Int(P("Audio/Local IO/Inputs", "AES CD SRC"), static_cast<std::int32_t>(t.aesCDSource));
    w.Int(P("Audio/Outputs", "Layout"), t.layout);

    // The stored masks come last, when all channel values are in place. Restored earlier, a gang
    // could carry one channel's value over to its partners.
    for (int g = 0; g < preset::kInputGroupMasks; ++g)
        w.Int(Q("Audio/Ganging", wxString::Format("In group %d", g)),
              static_cast<std::int32_t>(t.inputGroups[g]));
    for (int g = 0; g < preset::kOutputGroupMasks; ++g)
        w.Int(Q("Audio/Ganging", wxString::Format("Out group %d", g)),
              static_cast<std::int32_t>(t.outputGroups[g]));
}

// Returns the present local time, not UTC, as a file time, so the same moment gives different
// numbers in different time zones.
std::uint64_t CurrentLocalFileTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    platform::CalendarTime c;
    // std::tm counts years from 1900 and months from 0: 124 and 0 stand for January 2024.
    c.year = local.tm_year + 1900;
    c.month = local.tm_mon + 1;
    c.day = local.tm_mday;
    c.hour = local.tm_hour;
    c.minute = local.tm_min;
    // tm_sec may be 60 in a leap second, which is held at 59 here.
    c.second = std::min(local.tm_sec, 59);
    std::uint64_t fileTime = 0;
    platform::CalendarToFileTime(c, fileTime);
    return fileTime;
}

// Works on a fresh image and leaves the tree unchanged. The exType must name a known model, as it
// sets the channel counts and the model of the file data.
PresetFileData CapturePresetImage(PresetTreeAccess& tree, const wxString& exType, bool newTimestamp) {
    const int model = PresetModelFromType(exType);
    int inputs = 0, outputs = 0;
    // An unknown model gives a result with only the format set, so the caller has to check for
    // missing data.
    if (!PresetModelChannels(model, inputs, outputs)) {
        PresetFileData none;
        none.format = kPresetFormatWritten;
        return none;
    }
    auto image = std::make_unique<PresetImage>();
    InitPresetImage(*image, inputs);
    ReadPresetImageFields(tree, *image, inputs, outputs);
    std::array<std::uint64_t, 13> words{};
    // When the access words can't be read, those set by the initialisation remain.
    if (tree.ReadAccessWords(words))
        for (int k = 0; k < 13; ++k) SetPresetAccessWord(*image, k, words[k]);
    // A tree without a timestamp gets the present time even if the caller did not ask for a new
    // one.
    if (newTimestamp || image->header.timestamp == 0) image->header.timestamp = CurrentLocalFileTime();
    return BuildPresetFileData(*image, model);
}

// Converts between models by way of the image. Nothing is written for an unknown target. An
// unknown data model skips the decoding, and the target then receives the defaults.
void ApplyPresetData(PresetTreeAccess& tree, int targetModel, const PresetFileData& data,
                     const wxString& presetSource, bool channelsOnly) {
    int inputs = 0, outputs = 0;
    if (!PresetModelChannels(targetModel, inputs, outputs)) return;
    auto image = std::make_unique<PresetImage>();
    // Initialised for the maximum number of inputs, since the target may have more channels than
    // the preset; the extra ones then get defaults.
    InitPresetImage(*image, preset::kMaxInputs);
    int dataInputs = 0, dataOutputs = 0;
    if (PresetModelChannels(data.model, dataInputs, dataOutputs)) {
        // A decoder that runs out of bytes leaves a partly written image:
        // start again from the defaults rather than apply half a preset.
        if (!ConvertDevicePreset(*image, data.bytes, data.model, data.format))
            InitPresetImage(*image, preset::kMaxInputs);
    }
    // The channel counts are the target's, while the model passed on is that of the data, because
    // it tells how the stored levels are to be read.
    WritePresetImageFields(tree, *image, inputs, outputs, data.model, channelsOnly, presetSource);
}
