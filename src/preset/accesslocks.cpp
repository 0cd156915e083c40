/*
 * Translates between lock bits and the access levels of tree elements, in both directions. Reading
 * turns a level above 0 into bits, and a read lock brings its write bits along; writing turns bits
 * back into the device or preset lock level, or into 0. Both directions share the lock tables, the
 * names interned by Names() and the channel counts, so an edit there affects both. The preset read
 * looks the device up once and walks raw element pointers below it, while the preset write goes
 * through the proxy and ends in at most one ganging refresh.
 */
#include "preset/accesslocks.h"

#include "gum/guarded.h"
#include "gum/proxy.h"
#include "gum/tree.h"

#include <wx/string.h>

#include <initializer_list>
#include <map>
#include <mutex>
#include <string>

namespace IComm {

namespace {

// One lockable element below a channel and its bit pair.
struct LockBits {
    // Has to match the element's name in the tree exactly; a name that matches nothing adds no
    // bits when reading and locks nothing when writing.
    const char* element;
    uint64_t read;
    uint64_t write;
};

constexpr uint64_t Bit(int n)
{
    // The shift is done in 64 bits because positions up to 61 are used; a plain int could not be
    // shifted that far.
    return uint64_t{1} << n;
}

// Entries must stay clear of bits 0 and 1, the Local IO pair of a channel word, and of bits 16 to
// 39, which the PEQ bands take.
constexpr LockBits kInputLocks[] = {
    {"Gain", 0x10, 0x20},    {"Polarity", 0x40, 0x80},         {"Delay", 0x100, 0x200},
    {"GEQ", 0x1000, 0x2000}, {"Compressor", Bit(56), Bit(57)},
};
// An output word also carries the crossover pairs in bits 48 to 51 and the mix pair in bits 60 and
// 61, so no entry here may overlap those.
constexpr LockBits kOutputLocks[] = {
    {"Gain", 0x10, 0x20},        {"Polarity", 0x40, 0x80},         {"Delay", 0x100, 0x200},
    {"Drv Align", 0x400, 0x800}, {"FIR filter", Bit(52), Bit(53)}, {"Limiter", Bit(58), Bit(59)},
};
// Kept apart from kOutputLocks because these elements sit one level deeper, below the channel's
// X-over element.
constexpr LockBits kXoverLocks[] = {{"High-pass", Bit(48), Bit(49)}, {"Low-pass", Bit(50), Bit(51)}};
// Band 12 ends at bit 39. The bits are computed from the band number, so a 17th band would land on
// bit 48, the output's High-pass lock.
constexpr int kPeqLockBands = 12;
// The mix element lives below Mix Mtx and not below the output channel, yet its pair travels in
// that output's word and needs bits no output lock uses.
constexpr uint64_t kMixRead = Bit(60);
constexpr uint64_t kMixWrite = Bit(61);
constexpr uint64_t kLocalIoRead = 1;   // bit 0 of a channel word
constexpr uint64_t kLocalIoWrite = 2;  // bit 1

const gum::Path& Triggers()
{
    // Built on the first call and kept, so repeated refreshes reuse one path.
    static const gum::Path p("/Local/GUI/Triggers", "Refresh ganging panel");
    return p;
}

gum::Path Child(const gum::Path& parent, const wxString& name)
{
    gum::Path p = parent;
    p.Append(gum::Intern(name));
    return p;
}


wxString InputName(int i)
{
    // Counts from 0, so 0 gives In A and 3 gives In D; the output and band names below take
    // numbers from 1.
    return wxString::Format("In %c", static_cast<char>('A' + i));
}
wxString OutputName(int n)
{
    return wxString::Format("Out %d", n);
}
wxString BandName(int b)
{
    return wxString::Format("Band %d", b);
}

// The names the walks look for, interned once.
struct LockNames {
    gum::PathName audio, localIo, inputs, outputs, mix, peq, xover, inputsName, outputsName;
    // Indexed from 0: Out 1 is output[0] and Band 12 is band[11]. The lock name arrays run
    // parallel to the tables above and take their length from them, so a new table entry is picked
    // up here without further edits.
    gum::PathName input[4], output[8], band[kPeqLockBands], inputLock[std::size(kInputLocks)],
        outputLock[std::size(kOutputLocks)], xoverLock[std::size(kXoverLocks)];
};

const LockNames& Names()
{
    static const LockNames n = [] {
        LockNames k{};
        k.audio = gum::Intern("Audio");
        k.localIo = gum::Intern("Local IO");
        k.inputs = gum::Intern("Inputs");
        k.outputs = gum::Intern("Outputs");
        k.mix = gum::Intern("Mix Mtx");
        k.peq = gum::Intern("PEQ");
        k.xover = gum::Intern("X-over");
        for (int i = 0; i < 4; ++i)
            k.input[i] = gum::Intern(InputName(i));
        for (int o = 0; o < 8; ++o)
            k.output[o] = gum::Intern(OutputName(o + 1));
        for (int b = 0; b < kPeqLockBands; ++b)
            k.band[b] = gum::Intern(BandName(b + 1));
        for (size_t i = 0; i < std::size(kInputLocks); ++i)
            k.inputLock[i] = gum::Intern(kInputLocks[i].element);
        for (size_t i = 0; i < std::size(kOutputLocks); ++i)
            k.outputLock[i] = gum::Intern(kOutputLocks[i].element);
        for (size_t i = 0; i < std::size(kXoverLocks); ++i)
            k.xoverLock[i] = gum::Intern(kXoverLocks[i].element);
        return k;
    }();
    return n;
}

gum::Path Child(const gum::Path& parent, gum::PathName name)
{
    gum::Path p = parent;
    p.Append(name);
    return p;
}

// A relative path below a device, parsed once per text.
const gum::Path& Relative(const char* relative)
{
    static std::mutex mutex;
    // Keyed by the text and not by the pointer, so equal literals share one entry. The reference
    // handed out stays valid after the mutex is released, because map nodes do not move on
    // insertion and nothing is erased here.
    static std::map<std::string, gum::Path> paths;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = paths.find(relative);
    if (it == paths.end())
        it = paths.emplace(relative, gum::Path(relative)).first;
    return it->second;
}

gum::Path Sub(const gum::Path& device, const char* relative)
{
    return device + Relative(relative);
}

template <class T>
T ReadOr(gum::Proxy& reader, const gum::Path& path, T fallback)
{
    // Handed out only after a successful read. A caller cannot tell a failed read from a stored
    // value equal to the fallback, so the fallback must be a sensible answer by itself.
    T value{};
    gum::Tree* tree = gum::Tree::Get();
    if (tree && gum::GuardedGet<T>(tree, reader.GetLevel(), path, &gum::Property::GetValue, value))
        return value;
    return fallback;
}

template <class T>
void Write(gum::Proxy& writer, const gum::Path& path, const T& value)
{
    // No outcome is passed back: a write that does not go through leaves the caller to carry on
    // with the next one.
    if (gum::Tree* tree = gum::Tree::Get())
        gum::GuardedSet<T>(tree, writer.GetLevel(), &writer, path, &gum::Property::SetValue, value);
}

// Writes switches of one element, looked up once: each as a guarded write
// through the writer would (refused below the property's write level, the
// other proxies told when the value changed).
void WriteSwitches(gum::Proxy& writer, gum::Tree& tree, const gum::Path& element,
                   std::initializer_list<std::pair<gum::PathName, bool>> values)
{
    // Holding the pointer keeps the element alive while its switches are written. Without an
    // element there is nothing to write, which is normal for a slot the device does not have.
    const gum::ElementPtr holder = tree.GetElement(element);
    if (!holder)
        return;
    for (const auto& [name, value] : values) {
        const gum::PropertyPtr property = holder->GetProperty(name);
        // The order matters: the level is checked only on a property that exists, and SetValue
        // runs only when the level suffices. Comparing as signed 64-bit values keeps the result
        // right even if the two level types differ in sign. A skipped switch does not stop the
        // ones after it.
        if (!property ||
            static_cast<int64_t>(writer.GetLevel()) < static_cast<int64_t>(property->GetWriteLevel()) ||
            !property->SetValue(value))
            continue;
        // The full path is needed only for the notification, so it is built after the value has
        // been accepted.
        gum::Path path = element;
        path.SetProperty(name);
        tree.Notify(&writer, path);
    }
}

// 2 inputs and 6 outputs for the one 2 x 6 model, 4 and 8 for the others
// (the elements of outputs a model lacks simply do not exist).
void ChannelCounts(gum::Proxy& proxy, const gum::Path& device, int& inputs, int& outputs)
{
    const wxString model = ReadOr<wxString>(proxy, device + gum::Path("About", "Model"), wxString());
    // The name contains a non-ASCII character, hence the explicit UTF-8 conversion, which does not
    // depend on the locale. A model that cannot be read falls through to the larger layout of 4
    // inputs and 8 outputs.
    const bool small = model == wxString::FromUTF8("Tolm Sorvani-K² 26");
    inputs = small ? 2 : 4;
    outputs = small ? 6 : 8;
}

void ElementLevels(gum::Proxy& proxy, const gum::Path& element, uint32_t& read, uint32_t& write)
{
    // The reset makes a failed query count as level 0, unlocked, whatever the call left in the
    // variable.
    if (!proxy.GetElementReadLevel(element, read))
        read = 0;
    if (!proxy.GetElementWriteLevel(element, write))
        write = 0;
}

// Sets an element's levels (read first) with one walk; true when either
// changed (an element the model lacks is left alone).
bool SetLevels(gum::Proxy& writer, const gum::Path& element, uint32_t read, uint32_t write)
{
    // Starts as false so that a call that reports nothing counts as no change.
    bool changed = false;
    writer.SetElementLevels(element, read, write, &changed);
    return changed;
}

bool ApplyLock(gum::Proxy& writer, const gum::Path& parent, gum::PathName name, uint64_t flags,
               uint64_t readBits, uint64_t writeBits)
{
    // Any one bit of a mask is enough, which matters for the Local IO masks with their several
    // bits. With Gain's pair 0x10 and 0x20, a word of 0x10 gives read 4 and write 4, 0x20 gives
    // read 0 and write 4, and 0 gives 0 for both, so applying a word also removes locks.
    const uint32_t read = (flags & readBits) != 0 ? kLevelPresetLock : 0;
    const uint32_t write = (flags & (readBits | writeBits)) != 0 ? kLevelPresetLock : 0;
    return SetLevels(writer, Child(parent, name), read, write);
}
bool ApplyLock(gum::Proxy& writer, const gum::Path& parent, const wxString& name, uint64_t flags,
               uint64_t readBits, uint64_t writeBits)
{
    return ApplyLock(writer, parent, gum::Intern(name), flags, readBits, writeBits);
}

// The locks of one channel's functions (their names interned alongside),
// applied backward.
bool ApplyChannel(gum::Proxy& writer, const gum::Path& channel, const LockBits* locks,
                  const gum::PathName* names, size_t count, uint64_t word)
{
    const LockNames& n = Names();
    bool changed = false;
    // The names must be in the order of the locks, as entry k of one is paired with entry k of the
    // other. The compound assignment evaluates its right side each time, so later locks are still
    // applied once one has changed.
    for (size_t k = 0; k < count; ++k)
        changed |= ApplyLock(writer, channel, names[k], word, locks[k].read, locks[k].write);
    const gum::Path peq = Child(channel, n.peq);
    // Band 1 takes bits 16 and 17, band 12 bits 38 and 39. CollectChannel computes the same
    // positions when reading, so the two formulas must change together.
    for (int b = 1; b <= kPeqLockBands; ++b)
        changed |= ApplyLock(writer, peq, n.band[b - 1], word, Bit(16 + 2 * (b - 1)), Bit(17 + 2 * (b - 1)));
    return changed;
}

}  // namespace

// ------------------------------------------------------------ tree -> block

uint64_t AddAccessBits(gum::Proxy& reader, const gum::Path& parent, const wxString& name, uint64_t flags,
                       uint64_t readBits, uint64_t writeBits)
{
    uint32_t read = 0, write = 0;
    ElementLevels(reader, Child(parent, name), read, write);
    // The read level decides first, so read 4 with write 0 still yields the write bits. Bits
    // already in the flags are kept; this only adds.
    if (read > 0)
        return flags | readBits | writeBits;
    if (write > 0)
        return flags | writeBits;
    return flags;
}

DeviceAccessFlags ReadDeviceAccessFlags(gum::Proxy& reader, const gum::Path& device)
{
    DeviceAccessFlags f;
    const gum::Path security = Sub(device, "Security");
    // The fallbacks describe an unlocked device: an unreadable front lock counts as open, and an
    // unreadable permission as granted.
    auto flag = [&](const char* name, bool fallback) {
        gum::Path p = security;
        p.SetProperty(gum::Intern(name));
        return ReadOr<bool>(reader, p, fallback);
    };
    if (flag("Front locked", false))
        f.flags |= kAccessFrontLocked;
    if (flag("Allow recall", true))
        f.flags |= kAccessAllowRecall;
    if (flag("Allow mute", true))
        f.flags |= kAccessAllowMute;
    // The word built so far is passed in and comes back with bits added, so the flags set above
    // survive.
    f.flags = AddAccessBits(reader, Sub(device, "Settings"), "Network", f.flags, kAccessNetworkRead,
                            kAccessNetworkWrite);
    f.flags = AddAccessBits(reader, Sub(device, "Settings/Audio Sync"), "Sources", f.flags,
                            kAccessSourcesRead, kAccessSourcesWrite);
    // Category 0 (the factory presets) always travels locked for changes.
    f.recall[0] = 0x0000;
    f.modify[0] = 0xFFFF;
    f.erase[0] = 0xFFFF;
    // Starts at 1 because category 0 has its fixed masks already and is not read from the tree.
    for (int c = 1; c <= 9; ++c) {
        for (int p = 0; p <= 9; ++p) {
            const gum::Path slot =
                device + gum::Path(wxString::Format("Presets/Category %d/Preset %d", c, p));
            auto allowed = [&](const char* name) {
                gum::Path q = slot;
                q.SetProperty(gum::Intern(name));
                return ReadOr<bool>(reader, q, true);
            };
            // The tree says what is allowed, the masks what is refused, so a bit is set for a
            // switch that is false. Category 2, Preset 3 with Recall off sets bit 3, which makes
            // recall[2] 0x0008 if its other presets are allowed. A slot that cannot be read counts
            // as allowed and sets nothing.
            const uint16_t bit = static_cast<uint16_t>(1u << p);
            if (!allowed("Recall"))
                f.recall[c] |= bit;
            if (!allowed("Modify"))
                f.modify[c] |= bit;
            if (!allowed("Erase"))
                f.erase[c] |= bit;
        }
    }
    return f;
}

namespace {

// Children are looked at in place (no shared pointer copied per lookup).
const gum::Element* Find(const gum::Element* parent, gum::PathName name)
{
    // Letting null through allows lookups to be chained without checks: when Audio is missing,
    // each Find below it gives null and adds no bits.
    if (!parent)
        return nullptr;
    const gum::Element::ElementContainer& children = parent->GetElements();
    const std::size_t pos = children.Find(name);
    // The element still belongs to its parent's container, so the raw pointer must not be kept
    // past a change to the tree.
    return pos == children.npos ? nullptr : children[pos].ptr.get();
}

// The forward rule on an element already found (a missing one adds nothing).
uint64_t AddBits(const gum::Element* element, uint64_t flags, uint64_t readBits, uint64_t writeBits)
{
    if (!element)
        return flags;
    if (element->GetReadLevel() > 0)
        return flags | readBits | writeBits;
    if (element->GetWriteLevel() > 0)
        return flags | writeBits;
    return flags;
}

uint64_t CollectChannel(const gum::Element* channel, const LockBits* locks, const gum::PathName* names,
                        size_t count, uint64_t word)
{
    // The word passed in already holds the Local IO bits, and a missing channel returns it as it
    // came, so those bits still reach its word.
    if (!channel)
        return word;
    for (size_t k = 0; k < count; ++k)
        word = AddBits(Find(channel, names[k]), word, locks[k].read, locks[k].write);
    const gum::Element* peq = Find(channel, Names().peq);
    // Without a PEQ element the lookups all give null and the word stays as it is.
    for (int b = 1; b <= kPeqLockBands; ++b)
        word = AddBits(Find(peq, Names().band[b - 1]), word, Bit(16 + 2 * (b - 1)), Bit(17 + 2 * (b - 1)));
    return word;
}

uint64_t LocalIoWord(const gum::Element* localIo)
{
    const bool readLock = localIo && localIo->GetReadLevel() > 0;
    const bool writeLock = (localIo && localIo->GetWriteLevel() > 0) || readLock;
    // A read lock gives 3, a write lock alone 2, and no lock or no element 0. The result is the
    // starting word for each channel on that side, as they share one Local IO element.
    return (readLock ? kLocalIoRead : 0) | (writeLock ? kLocalIoWrite : 0);
}

}  // namespace

// One walk down the device's elements (the ganging page reads every
// device's locks on each refresh): the device is looked up once, its
// channels and blocks by interned name below it.
PresetAccessWords ReadPresetAccessFlags(gum::Proxy& reader, const gum::Path& device)
{
    // Zeroed at the start, so the words of absent channels stay 0: on the 2 x 6 model these are
    // words 2, 3, 10 and 11.
    PresetAccessWords words{};
    int inputs = 0, outputs = 0;
    ChannelCounts(reader, device, inputs, outputs);
    const LockNames& n = Names();
    gum::Tree* tree = gum::Tree::Get();
    // This pointer is held until the function returns, so the device element outlives the raw
    // pointers taken below it. Without a tree it is null, and so are the lookups that follow.
    const gum::ElementPtr deviceElement = tree ? tree->GetElement(device) : nullptr;
    const gum::Element* deviceNode = deviceElement.get();
    const gum::Element* audio = Find(deviceNode, n.audio);
    const gum::Element* localIo = Find(audio, n.localIo);
    const gum::Element* localInputs = Find(localIo, n.inputs);
    const gum::Element* localOutputs = Find(localIo, n.outputs);

    // A reference into the result, so what is added here, after the outputs' Local IO lookup and
    // for the sample rate lands in word 12 directly.
    uint64_t& wide = words[kDeviceWideWord];
    // The tree has one lock for this element while the word has five pairs for it, so a single
    // write lock sets all the odd bits from 33 to 41.
    wide = AddBits(localInputs, wide, kLocalInputsRead, kLocalInputsWrite);
    const uint64_t inputLocks = LocalIoWord(localInputs);
    const gum::Element* inputElements = Find(audio, n.inputs);
    for (int i = 0; i < inputs; ++i)
        words[i] = CollectChannel(Find(inputElements, n.input[i]), kInputLocks, n.inputLock,
                                  std::size(kInputLocks), inputLocks);

    const gum::Element* mix = Find(audio, n.mix);
    // Outputs follow the four input words even when the model has only two inputs: Out 1 goes to
    // word 4 and Out 8 to word 11.
    for (int o = 1; o <= outputs; ++o)
        words[3 + o] = AddBits(Find(mix, n.output[o - 1]), 0, kMixRead, kMixWrite);

    wide = AddBits(localOutputs, wide, kLocalOutputsRead, kLocalOutputsWrite);
    const uint64_t outputLocks = LocalIoWord(localOutputs);
    const gum::Element* outputElements = Find(audio, n.outputs);
    for (int o = 1; o <= outputs; ++o) {
        const gum::Element* channel = Find(outputElements, n.output[o - 1]);
        uint64_t word =
            CollectChannel(channel, kOutputLocks, n.outputLock, std::size(kOutputLocks), outputLocks);
        const gum::Element* xover = Find(channel, n.xover);
        for (size_t k = 0; k < std::size(kXoverLocks); ++k)
            word = AddBits(Find(xover, n.xoverLock[k]), word, kXoverLocks[k].read, kXoverLocks[k].write);
        // Added to the word and not assigned, because the mix bits were stored there by the
        // earlier loop and would be lost.
        words[3 + o] |= word;
    }

    const gum::Path rate("Settings/Audio Sync", "Sample rate");
    uint32_t read = 0, write = 0;
    // The sample rate is a property and not an element, so its levels are asked through the
    // reader; a failed query counts as unlocked.
    if (!reader.GetPropertyReadLevel(device + rate, read))
        read = 0;
    if (!reader.GetPropertyWriteLevel(device + rate, write))
        write = 0;
    // In the device-wide word bits 0 and 1 are the sample rate's pair, whereas in a channel word
    // they mean Local IO. A read lock sets both bits, a write lock only bit 1.
    if (read > 0)
        wide |= 3;
    else if (write > 0)
        wide |= 2;
    return words;
}

// ------------------------------------------------------------ block -> tree

void RefreshGangingPanel(gum::Proxy& proxy)
{
    proxy.TriggerProperty(Triggers());
}

namespace Command {

bool SetAccessLevels(gum::Proxy& writer, const gum::Path& parent, const wxString& name, uint64_t flags,
                     uint64_t readBits, uint64_t writeBits)
{
    // Refreshes after each changed element. Code that sets many levels calls ApplyLock directly
    // and refreshes once at the end, as WritePresetAccessFlags does.
    const bool changed = ApplyLock(writer, parent, name, flags, readBits, writeBits);
    if (changed)
        RefreshGangingPanel(writer);
    return changed;
}

}  // namespace Command

void WriteDeviceAccessFlags(gum::Proxy& writer, const gum::Path& device, const DeviceAccessFlags& f)
{
    const gum::Path security = Sub(device, "Security");
    auto flag = [&](const char* name, bool value) {
        gum::Path p = security;
        p.SetProperty(gum::Intern(name));
        Write<bool>(writer, p, value);
    };
    flag("Front locked", (f.flags & kAccessFrontLocked) != 0);
    flag("Allow recall", (f.flags & kAccessAllowRecall) != 0);
    flag("Allow mute", (f.flags & kAccessAllowMute) != 0);
    // The rule of ApplyLock with the device lock level in place of the preset one: the network
    // write bit alone gives read 0 and write 3. Whether a level changed is not used here, so this
    // function does not refresh the ganging pane.
    auto levels = [&](const char* element, uint64_t readBit, uint64_t writeBit) {
        const uint32_t read = (f.flags & readBit) != 0 ? kLevelDeviceLock : 0;
        const uint32_t write = (f.flags & (readBit | writeBit)) != 0 ? kLevelDeviceLock : 0;
        SetLevels(writer, Sub(device, element), read, write);
    };
    levels("Settings/Network", kAccessNetworkRead, kAccessNetworkWrite);
    levels("Settings/Audio Sync/Sources", kAccessSourcesRead, kAccessSourcesWrite);
    // The preset slots' paths below a device and the names of their
    // switches, made once.
    struct Slots {
        // Row 0 is left unfilled so that the category number can serve as the index.
        gum::Path slot[10][10];
        gum::PathName recall, modify, erase;
    };
    static const Slots slots = [] {
        Slots k;
        for (int c = 1; c <= 9; ++c)
            for (int p = 0; p <= 9; ++p)
                k.slot[c][p] = gum::Path(wxString::Format("Presets/Category %d/Preset %d", c, p));
        k.recall = gum::Intern("Recall");
        k.modify = gum::Intern("Modify");
        k.erase = gum::Intern("Erase");
        return k;
    }();
    gum::Tree* tree = gum::Tree::Get();
    // WriteSwitches takes the tree by reference, so its absence has to be caught before the loop.
    if (!tree)
        return;
    for (int c = 1; c <= 9; ++c) {
        for (int p = 0; p <= 9; ++p) {
            const uint16_t bit = static_cast<uint16_t>(1u << p);
            // The masks are turned back into permissions: a recall[2] of 0x0008 writes Recall as
            // false for Preset 3 of Category 2 and as true for the other nine. Clear bits are
            // written too, which lifts earlier locks.
            WriteSwitches(writer, *tree, device + slots.slot[c][p],
                          {{slots.recall, (f.recall[c] & bit) == 0},
                           {slots.modify, (f.modify[c] & bit) == 0},
                           {slots.erase, (f.erase[c] & bit) == 0}});
        }
    }
}

bool WritePresetAccessFlags(gum::Proxy& writer, const gum::Path& device, const PresetAccessWords& words)
{
    int inputs = 0, outputs = 0;
    ChannelCounts(writer, device, inputs, outputs);
    bool changed = false;
    const LockNames& names = Names();
    const gum::Path inputsPath = Sub(device, "Audio/Inputs"), outputsPath = Sub(device, "Audio/Outputs");

    bool inputRead = false, inputWrite = false;
    for (int i = 0; i < inputs; ++i) {
        const uint64_t w = words[i];
        changed |= ApplyChannel(writer, Child(inputsPath, names.input[i]), kInputLocks, names.inputLock,
                                std::size(kInputLocks), w);
        // Gathered over the channels the device has; bits in the words of absent channels do not
        // count towards the Local IO lock.
        inputRead |= (w & kLocalIoRead) != 0;
        inputWrite |= (w & kLocalIoWrite) != 0;
    }
    const gum::Path mix = Sub(device, "Audio/Mix Mtx");
    for (int n = 1; n <= outputs; ++n)
        changed |= ApplyLock(writer, mix, names.output[n - 1], words[3 + n], kMixRead, kMixWrite);

    bool outputRead = false, outputWrite = false;
    for (int n = 1; n <= outputs; ++n) {
        const uint64_t w = words[3 + n];
        const gum::Path channel = Child(outputsPath, names.output[n - 1]);
        changed |= ApplyChannel(writer, channel, kOutputLocks, names.outputLock, std::size(kOutputLocks), w);
        const gum::Path xover = Child(channel, names.xover);
        for (size_t k = 0; k < std::size(kXoverLocks); ++k)
            changed |=
                ApplyLock(writer, xover, names.xoverLock[k], w, kXoverLocks[k].read, kXoverLocks[k].write);
        outputRead |= (w & kLocalIoRead) != 0;
        outputWrite |= (w & kLocalIoWrite) != 0;
    }

    // A Local IO lock in any channel word locks the whole Local IO element:
    // the channel words and the device-wide word are merged.
    uint64_t wide = words[kDeviceWideWord];
    // If word 1 has bit 1 set and no other Local IO input bit is present, the inputs element gets
    // read 0 and write 4. Once set, that lock reads back as bit 1 in the word of each input, since
    // the channels share the element.
    if (inputRead)
        wide |= kLocalInputsRead;
    if (inputWrite)
        wide |= kLocalInputsWrite;
    if (outputRead)
        wide |= kLocalOutputsRead;
    if (outputWrite)
        wide |= kLocalOutputsWrite;
    const gum::Path localIo = Sub(device, "Audio/Local IO");
    // Applied after both channel loops, because only then does the merged word hold the Local IO
    // bits of all the channels.
    changed |= ApplyLock(writer, localIo, names.inputs, wide, kLocalInputsRead, kLocalInputsWrite);
    changed |= ApplyLock(writer, localIo, names.outputs, wide, kLocalOutputsRead, kLocalOutputsWrite);

    const gum::Path rate = device + gum::Path("Settings/Audio Sync", "Sample rate");
    uint32_t oldRead = 0, oldWrite = 0;
    // Both old levels are needed for the comparison below, so a property whose levels cannot be
    // read is left alone.
    if (writer.GetPropertyReadLevel(rate, oldRead) && writer.GetPropertyWriteLevel(rate, oldWrite)) {
        // Bit 0 locks reading, and either bit locks writing: a pair value of 1 or 3 gives level 4
        // for both, 2 for writing only, and 0 clears both.
        writer.SetPropertyReadLevel(rate, (wide & 1) != 0 ? kLevelPresetLock : 0);
        writer.SetPropertyWriteLevel(rate, (wide & 3) != 0 ? kLevelPresetLock : 0);
        // The levels are read back to see what took effect, so a refused change does not count as
        // one. Starting from the old values makes a failed read-back count as no change as well.
        uint32_t read = oldRead, write = oldWrite;
        writer.GetPropertyReadLevel(rate, read);
        writer.GetPropertyWriteLevel(rate, write);
        changed |= read != oldRead || write != oldWrite;
    }
    // One refresh of the ganging pane for the whole block.
    if (changed)
        RefreshGangingPanel(writer);
    return changed;
}

}  // namespace IComm
