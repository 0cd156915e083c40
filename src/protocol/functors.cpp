/*
 * Turns single values and fixed-layout byte blocks into property writes on the gum tree.
 * FunctorSink wraps each result in a functor and posts it to the queue; nothing reaches the tree
 * until that functor's call operator runs. A block operator opens a Writes object, whose lifetime
 * brackets one notification batch, then loads words at fixed offsets from the functor's own copy
 * of the bytes, converting on the way: bypass words to enable flags, factors to dB, UTF-16 units
 * to strings. setganging also compares the new word with the stored one and may copy whole
 * elements between channels.
 */
#include "protocol/functors.h"
#include "protocol/treewrite.h"

#include "gum/guarded.h"
#include "gum/property_handle.h"
#include "gum/proxy.h"
#include "gum/tree.h"
#include "gum/utils.h"
#include "model/device_path.h"
#include "model/levels.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace IComm {
namespace Command {

namespace {

// The writes of one call operator: through the writer proxy at its level,
// optionally in one notification batch. Metering results come back to the
// same properties many times a second: they write through the handles the
// tree keeps resolved; other results walk their paths.
class Writes {
public:
    // The batch flag is settled once here, so the constructor and destructor always agree on
    // whether an update was opened. Without a writer or a tree no batch starts and every Set or
    // Get does nothing.
    Writes(gum::Proxy* writer, bool batch, int kind)
        : m_writer(writer),
          m_tree(gum::Tree::Get()),
          m_batch(batch && writer != nullptr && m_tree != nullptr),
          m_resolved(kind == kFunctorMetering)
    {
        if (m_batch)
            m_tree->BeginUpdate();
    }
    // Closing the batch in the destructor means the update also ends when a call operator returns
    // early. The writer is handed over with it.
    ~Writes()
    {
        if (m_batch)
            m_tree->EndUpdate(m_writer);
    }
    // A copy would end the same update a second time, as each object calls EndUpdate for the one
    // BeginUpdate it made.
    Writes(const Writes&) = delete;
    Writes& operator=(const Writes&) = delete;

    // `kept`, where given, remembers the kept handle of this path.
    template <class T>
    void Set(const gum::Path& path, const T& value, gum::Tree::ResolvedRef* kept = nullptr)
    {
        if (m_writer == nullptr || m_tree == nullptr)
            return;
        // `kept` matters only on this branch; for other kinds it is left untouched and the path is
        // walked each time.
        if (m_resolved)
            (kept ? m_tree->Resolved(path, *kept) : m_tree->Resolved(path))
                .Set<T>(m_writer->GetLevel(), m_writer, &gum::Property::SetValue, value);
        else
            gum::GuardedSet<T>(m_tree, m_writer->GetLevel(), m_writer, path, &gum::Property::SetValue, value);
    }
    // Returns false when there is no writer or tree, leaving `value` as it was, so a caller needs
    // its own fallback; setganging takes 0.
    template <class T>
    bool Get(const gum::Path& path, T& value)
    {
        if (m_writer == nullptr || m_tree == nullptr)
            return false;
        if (m_resolved)
            return m_tree->Resolved(path).Read<T>(m_writer->GetLevel(), &gum::Property::GetValue, value);
        return gum::GuardedGet<T>(m_tree, m_writer->GetLevel(), path, &gum::Property::GetValue, value);
    }
    // The device words tell bypass, the property tells enabled, so the sense is inverted: 0 writes
    // true, any other word writes false.
    void Enable(const gum::Path& path, uint32_t bypassWord) { Set<bool>(path, bypassWord == 0); }
    gum::Proxy* Writer() const { return m_writer; }
    gum::Tree* Tree() const { return m_tree; }

private:
    gum::Proxy* m_writer;
    // Must stay declared before m_batch, whose initialiser reads it; members are initialised in
    // order of declaration.
    gum::Tree* m_tree;
    bool m_batch;
    bool m_resolved;
};

// The target with its property name replaced.
gum::Path Prop(const gum::Path& target, const char* name)
{
    // Works on a copy, so the functor's m_target stays intact and can serve as the base of the
    // next property.
    gum::Path p = target;
    p.SetProperty(gum::Intern(name));
    return p;
}

// The target followed by an element path, with a property.
gum::Path Sub(const gum::Path& target, const wxString& element, const char* name)
{
    return target + gum::Path(element, name);
}

// UTF-16 units before the first 0 unit, at most `units`.
wxString TextField(const uint8_t* p, size_t units)
{
    wxString out;
    for (size_t i = 0; i < units; ++i) {
        const uint16_t u = LoadU16(p + 2 * i);
        if (u == 0)
            break;
        // A high surrogate is joined with the low one after it only if that still lies within the
        // field. Example: 0xD83D, 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the extra
        // ++i skips the second unit.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units) {
            const uint16_t lo = LoadU16(p + 2 * (i + 1));
            if (lo >= 0xDC00 && lo < 0xE000) {
                out += wxUniChar(static_cast<wxUint32>(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00)));
                ++i;
                continue;
            }
        }
        // A surrogate left without its partner, such as a pair cut off at the field's end, is no
        // valid character and becomes U+FFFD.
        out += wxUniChar(static_cast<wxUint32>(u >= 0xD800 && u < 0xE000 ? 0xFFFD : u));
    }
    return out;
}

// A linear gain in dB. A closed gain (0) is minus infinity, which the tree
// does not keep: the lowest number stands for it, and the property stores
// its own minimum.
double Db(double factor)
{
    // The sign is dropped, as polarity is written separately: 0.5 and -0.5 both give about -6.02
    // dB. The test for 0 comes first so that the logarithm never sees it.
    return factor == 0.0 ? std::numeric_limits<double>::lowest() : 20.0 * std::log10(std::fabs(factor));
}

template <class T>
void WriteSimple(gum::Proxy* writer, const gum::Path& target, const T& value, int kind,
                 gum::Tree::ResolvedRef* kept = nullptr)
{
    Writes w(writer, false, kind);
    w.Set<T>(target, value, kept);
}

}  // namespace

// Passing m_kept lets a reused metering functor skip the look-up from its second run on. That
// holds because SetValue changes only the value, never the target.
template <class T>
void setsimpleprop<T>::operator()()
{
    WriteSimple(m_writer, m_target, m_value, Kind(), &m_kept);
}

// Passes no kept handle, so even a metering result of this class is resolved by its path.
template <class T>
void setsimpleprop_force<T>::operator()()
{
    WriteSimple(m_writer, m_target, m_value, Kind());
}

template <class T>
void resetsimpleprop<T>::operator()()
{
    // Through the guarded writer: a property already at its default is not
    // reported as changed again.
    GuardedTreeWriter().Write(m_writer, m_target, T{}, TreeWriteMode::Reset);
}

// The call operators are defined in this source file, so a type used elsewhere must be listed here
// or the program will not link.
template class setsimpleprop<wxString>;
template class setsimpleprop<int8_t>;
template class setsimpleprop<bool>;
template class setsimpleprop<double>;
template class setsimpleprop<float>;
template class setsimpleprop<int32_t>;
template class setsimpleprop<int64_t>;
template class setsimpleprop_force<wxString>;
template class setsimpleprop_force<gum::FloatVector>;
template class setsimpleprop_force<bool>;
template class setsimpleprop_force<float>;
template class setsimpleprop_force<int32_t>;
template class resetsimpleprop<bool>;
template class resetsimpleprop<double>;

void setcategoryname::operator()()
{
    WriteSimple(m_writer, Prop(m_target, "Label"), m_name, Kind());
}

// The block always has exactly blockSize bytes: it starts as zeros, and input beyond blockSize is
// cut off. The call operators rely on this, since they load at fixed offsets without checking
// lengths. Null data leaves all zeros.
BlockFunctor::BlockFunctor(const gum::Path& target, const uint8_t* data, size_t size, size_t blockSize,
                           int kind)
    : ProxyFunctor(target, kind),
      m_block(blockSize, 0)
{
    if (data != nullptr)
        std::copy(data, data + std::min(size, blockSize), m_block.begin());
}

void setgeqprops::operator()()
{
    const uint8_t* b = m_block.data();
    Writes w(m_writer, true, Kind());
    w.Enable(Prop(m_target, "Enable"), LoadU32(b + 4));
    w.Set<int32_t>(Prop(m_target, "Mode"), b[8]);
    // Property names count from 1, the floats from offset 12: "Band 1" is at 12, "Band 2" at 16.
    for (int i = 0; i < kGeqBands; ++i)
        w.Set<float>(Prop(m_target, wxString::Format("Band %d", i + 1).utf8_str()), LoadF32(b + 12 + 4 * i));
}

void setpeqprops::operator()()
{
    const uint8_t* b = m_block.data();
    Writes w(m_writer, true, Kind());
    w.Enable(Prop(m_target, "Enable"), LoadU32(b));
    for (int band = 0; band < kPeqBands; ++band) {
        // Each band takes 24 bytes after an 8-byte head that starts with the overall bypass word:
        // band 0 begins at 8, band 1 at 32, so the gain of "Band 2" is read at 32 + 12 = 44.
        const uint8_t* p = b + 8 + 24 * band;
        const wxString element = wxString::Format("Band %d", band + 1);
        w.Enable(Sub(m_target, element, "Enable"), LoadU32(p));
        int type = 0;
        // An unknown code leaves only the stored type as it is; the band's other values are still
        // written.
        if (PeqCodeToType(p[4], type))
            w.Set<int32_t>(Sub(m_target, element, "Type"), type);
        else
            wxLogDebug("Equaliser band type code %u is not known; ignored", p[4]);
        w.Set<float>(Sub(m_target, element, "Frequency"), LoadF32(p + 8));
        w.Set<float>(Sub(m_target, element, "Gain"), LoadF32(p + 12));
        w.Set<float>(Sub(m_target, element, "Q"), LoadF32(p + 16));
    }
}

// The two filters are interleaved in the block: bypass words at 4 and 8, single-byte types at 12
// and 13, frequencies at 16 and 20, high-pass first in each pair.
void setxoverprops::operator()()
{
    const uint8_t* b = m_block.data();
    Writes w(m_writer, true, Kind());
    w.Enable(Sub(m_target, "High-pass", "Enable"), LoadU32(b + 4));
    w.Set<float>(Sub(m_target, "High-pass", "Frequency"), LoadF32(b + 16));
    w.Set<int32_t>(Sub(m_target, "High-pass", "Type"), b[12]);
    w.Enable(Sub(m_target, "Low-pass", "Enable"), LoadU32(b + 8));
    w.Set<float>(Sub(m_target, "Low-pass", "Frequency"), LoadF32(b + 20));
    w.Set<int32_t>(Sub(m_target, "Low-pass", "Type"), b[13]);
}

void setcompprops::operator()()
{
    const uint8_t* b = m_block.data();
    Writes w(m_writer, true, Kind());
    w.Enable(Prop(m_target, "Enable"), LoadU32(b));
    w.Set<int32_t>(Prop(m_target, "Soft-knee"), static_cast<int32_t>(LoadU32(b + 4)));
    w.Set<float>(Prop(m_target, "Threshold"), LoadF32(b + 8));
    w.Set<float>(Prop(m_target, "Make-up"), LoadF32(b + 12));
    w.Set<float>(Prop(m_target, "Ratio"), LoadF32(b + 16));
    w.Set<float>(Prop(m_target, "Attack"), LoadF32(b + 20));
    w.Set<float>(Prop(m_target, "Release"), LoadF32(b + 24));
    // Only 16 bits are loaded here, unlike the full words before it.
    w.Set<int32_t>(Prop(m_target, "Side-chain"), LoadU16(b + 28));
}

namespace {
// Takes the caller's Writes so that setlimitprops_v18 can add its extra value within the same
// batch. Uses the first 20 bytes, which both limiter layouts share.
void WriteLimiter(Writes& w, const gum::Path& target, const uint8_t* b)
{
    w.Enable(Prop(target, "Enable"), LoadU32(b));
    w.Set<float>(Prop(target, "RMS Threshold"), LoadF32(b + 4));
    w.Set<float>(Prop(target, "Peak Threshold"), LoadF32(b + 8));
    w.Set<float>(Prop(target, "Attack"), LoadF32(b + 12));
    w.Set<float>(Prop(target, "Release"), LoadF32(b + 16));
}

// Bypass and distance come as separate pointers because their offsets differ between layouts: 12
// and 20 or 16 and 24 in the long block, 0 and 8 in the short one.
void WriteDelay(Writes& w, const gum::Path& target, const uint8_t* bypass, const uint8_t* distance)
{
    w.Enable(Prop(target, "Enable"), LoadU32(bypass));
    w.Set<float>(Prop(target, "Distance"), LoadF32(distance));
}
}  // namespace

void setlimitprops::operator()()
{
    Writes w(m_writer, true, Kind());
    WriteLimiter(w, m_target, m_block.data());
}

void setlimitprops_v18::operator()()
{
    Writes w(m_writer, true, Kind());
    WriteLimiter(w, m_target, m_block.data());
    w.Set<float>(Prop(m_target, "Peak release"), LoadF32(m_block.data() + 20));
}

void setdelayprops::operator()()
{
    Writes w(m_writer, true, Kind());
    WriteDelay(w, m_target, m_block.data() + 12, m_block.data() + 20);
}

// Has the same block size as setdelayprops but reads the neighbouring words, each 4 bytes further
// on.
void setdrvalignprops::operator()()
{
    Writes w(m_writer, true, Kind());
    WriteDelay(w, m_target, m_block.data() + 16, m_block.data() + 24);
}

void setdelayprops_v17::operator()()
{
    Writes w(m_writer, true, Kind());
    WriteDelay(w, m_target, m_block.data(), m_block.data() + 8);
}

void setdrvalignprops_v17::operator()()
{
    Writes w(m_writer, true, Kind());
    WriteDelay(w, m_target, m_block.data(), m_block.data() + 8);
}

void setmeterprops::operator()()
{
    Writes w(m_writer, true, Kind());
    w.Set<int32_t>(Prop(m_target, "Fallback"), static_cast<int32_t>(LoadU32(m_block.data())));
    w.Set<float>(Prop(m_target, "Peak hold"), LoadF32(m_block.data() + 8));
}

namespace {
// A meter reading in dB. The tree keeps only finite values, so minus
// infinity (no signal, or a fully closed gain) is written as the silent
// level; left as it is, the write would be refused and the meter would
// stay at its last reading.
double MeterDb(double db)
{
    return std::max(db, static_cast<double>(model::kSilentLevel));
}

// A gain-reduction factor in dB.
double ReductionDb(float factor)
{
    return MeterDb(20.0 * std::log10(static_cast<double>(factor)));
}
}  // namespace

void setcompmetering::operator()()
{
    const uint8_t* b = m_block.data();
    Writes w(m_writer, true, Kind());
    // The device sends the input level as a mean square.
    w.Set<float>(Prop(m_target, "Meter In"),
                 static_cast<float>(MeterDb(LevelToDbfs(std::sqrt(LoadF32(b + 8))))));
    // The factor is already linear in amplitude, so it needs no square root, unlike the input
    // level above.
    w.Set<double>(Prop(m_target, "Meter GR"), ReductionDb(LoadF32(b + 20)));
}

// Here the peak at offset 0 is a plain level and goes to LevelToDbfs without a root, in contrast
// to setcompmetering.
void setoutmeterprops::operator()()
{
    const uint8_t* b = m_block.data();
    Writes w(m_writer, true, Kind());
    w.Set<double>(Sub(m_target, "Limiter", "Meter GR"), ReductionDb(LoadF32(b + 20)));
    w.Set<int32_t>(Sub(m_target, "Limiter", "Peak GR"), static_cast<int32_t>(LoadU32(b + 12)));
    w.Set<float>(Sub(m_target, "Meter", "Peak"), static_cast<float>(MeterDb(LevelToDbfs(LoadF32(b)))));
}

void setmixmtx::operator()()
{
    static const char* const kInputs[kMixInputs] = {"In A", "In B", "In C", "In D"};
    const uint8_t* b = m_block.data();
    Writes w(m_writer, true, Kind());
    for (int o = 0; o < kMixOutputs; ++o) {
        for (int i = 0; i < kMixInputs; ++i) {
            // Routes fill the first 128 bytes, levels follow in the same order. Each input has a
            // 32-byte row with one 4-byte word per output: "Out 3/In B" (o = 2, i = 1) has its
            // route at 32 + 8 = 40 and its level at 168.
            const wxString cell = wxString::Format("Out %d/%s", o + 1, kInputs[i]);
            w.Set<bool>(Sub(m_target, cell, "Route"), LoadU32(b + 32 * i + 4 * o) != 0);
            w.Set<float>(Sub(m_target, cell, "Level"), LoadF32(b + 128 + 32 * i + 4 * o));
        }
    }
}

void setpresetinfo::operator()()
{
    const uint8_t* b = m_block.data();
    Writes w(m_writer, true, Kind());
    // TextField counts UTF-16 units while the offsets count bytes: 32 units fill bytes 0 to 63,
    // 128 units bytes 64 to 319, 16 units bytes 320 to 351 and 8 units bytes 352 to 367, just
    // ahead of the timestamp.
    w.Set<wxString>(Prop(m_target, "Label"), TextField(b, 32));
    w.Set<wxString>(Prop(m_target, "Description"), TextField(b + 64, 128));
    w.Set<wxString>(Prop(m_target, "Owner"), TextField(b + 320, 16));
    w.Set<wxString>(Prop(m_target, "Password"), TextField(b + 352, 8));
    w.Set<int64_t>(Prop(m_target, "Timestamp"), static_cast<int64_t>(LoadU64(b + 368)));
    w.Set<bool>(Prop(m_target, "Empty"), false);
}

void setpresetinfo_pre15::operator()()
{
    const uint8_t* b = m_block.data();
    Writes w(m_writer, true, Kind());
    w.Set<wxString>(Prop(m_target, "Label"), TextField(b, 256));
    w.Set<wxString>(Prop(m_target, "Description"), TextField(b + 512, 256));
    // This layout supplies no owner, password or timestamp here, so they are blanked; otherwise
    // values from the slot's previous content would remain beside the new label.
    w.Set<wxString>(Prop(m_target, "Owner"), wxString());
    w.Set<wxString>(Prop(m_target, "Password"), wxString());
    w.Set<int64_t>(Prop(m_target, "Timestamp"), 0);
    w.Set<bool>(Prop(m_target, "Empty"), false);
}

void clearpresetinfo::operator()()
{
    Writes w(m_writer, true, Kind());
    // Translated when the functor runs, so the stored label is in the language active at that
    // moment.
    w.Set<wxString>(Prop(m_target, "Label"), wxGetTranslation("[empty]"));
    w.Set<wxString>(Prop(m_target, "Description"), wxString());
    w.Set<wxString>(Prop(m_target, "Owner"), wxString());
    w.Set<wxString>(Prop(m_target, "Password"), wxString());
    w.Set<int64_t>(Prop(m_target, "Timestamp"), 0);
}

void setgainprops::operator()()
{
    Writes w(m_writer, true, Kind());
    gum::Path gain = m_target;
    // The target's property name is cleared first, so that the element paths are appended to a
    // bare element path.
    gain.SetProperty(gum::EmptyName());
    w.Set<double>(gain + gum::Path("Gain", "Gain"), Db(m_factor));
    // The sign carries the polarity: a factor of -0.5 writes about -6.02 dB above and true here.
    w.Set<bool>(gain + gum::Path("Polarity", "Reverse"), m_factor < 0.0f);
}

void setganging::operator()()
{
    Writes w(m_writer, false, Kind());
    int32_t before = 0;
    // The old word must be read before the Set below overwrites it. If it can't be read, 0 stands
    // in, so a non-zero mask then counts as changed.
    if (!w.Get<int32_t>(m_target, before))
        before = 0;
    w.Set<int32_t>(m_target, static_cast<int32_t>(m_mask));
    // The word is stored in any case; copying needs a non-empty group that differs from the stored
    // one. Without that test, each repeat of the same word would copy the lowest channel over the
    // others again.
    if (m_mask == 0 || m_mask == static_cast<uint32_t>(before) || m_channels == nullptr ||
        w.Writer() == nullptr)
        return;
    // The group word lies in the device's Audio/Ganging element.
    const gum::Path device = model::DevicePath(m_target).NodePath();
    const size_t limit = std::min<size_t>(m_count, 8);
    // `limit` doubles as "none found". Only bits 0 to 6 are searched, since a lowest member at bit
    // 7 would have no later channel to copy to.
    size_t lowest = limit;
    for (size_t c = 0; c < std::min<size_t>(limit, 7); ++c) {
        if (m_mask & (1u << c)) {
            lowest = c;
            break;
        }
    }
    if (lowest >= limit)
        return;
    // Example: mask 0x0B with four channels has members 0, 1 and 3; channel 0 is the source and is
    // copied onto 1 and then 3.
    for (size_t i = lowest + 1; i < limit; ++i) {
        if (m_mask & (1u << i))
            w.Writer()->Copy(device + m_channels[lowest], device + m_channels[i]);
    }
}

}  // namespace Command

void FunctorSink::SetText(const gum::Path& target, const wxString& text)
{
    // Uses the force variant, as the other simple values below do, so that a queued reply is
    // neither dropped for a newer one nor displaces an older one.
    m_queue.PostFunctor(std::make_unique<Command::setsimpleprop_force<wxString>>(target, text));
}

void FunctorSink::SetBool(const gum::Path& target, bool value)
{
    m_queue.PostFunctor(std::make_unique<Command::setsimpleprop_force<bool>>(target, value));
}

void FunctorSink::SetFloat(const gum::Path& target, float value)
{
    m_queue.PostFunctor(std::make_unique<Command::setsimpleprop_force<float>>(target, value));
}

void FunctorSink::SetFloats(const gum::Path& target, const std::vector<float>& values)
{
    m_queue.PostFunctor(std::make_unique<Command::setsimpleprop_force<gum::FloatVector>>(target, values));
}

// The category number is not used; the target path alone decides where the name goes.
void FunctorSink::SetCategoryName(const gum::Path& target, uint32_t, const wxString& name)
{
    m_queue.PostFunctor(std::make_unique<Command::setcategoryname>(target, name));
}

void FunctorSink::SetPresetInfo(const gum::Path& target, uint32_t, const std::vector<uint8_t>& info,
                                bool pre15)
{
    // The caller's flag selects the layout, not the size of `info`; bytes of the wrong layout
    // would be accepted and padded or cut without complaint. The functor copies them, so `info`
    // need not outlive this call.
    if (pre15)
        m_queue.PostFunctor(std::make_unique<Command::setpresetinfo_pre15>(target, info));
    else
        m_queue.PostFunctor(std::make_unique<Command::setpresetinfo>(target, info));
}

void FunctorSink::ClearPresetInfo(const gum::Path& target, uint32_t)
{
    m_queue.PostFunctor(std::make_unique<Command::clearpresetinfo>(target));
}

}  // namespace IComm
