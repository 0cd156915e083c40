// The results the network threads hand to the GUI thread, one class per
// kind of result: simple values, the parameter blocks of the signal
// processing functions, preset slot information, category names and gang
// groups. Each call operator writes through the functor's writer proxy at
// that proxy's level; a property that is missing or above the level is
// skipped silently and the rest is written all the same. A functor that
// writes several values does so in one notification batch.
#pragma once

#include "protocol/functor.h"
#include "protocol/requests.h"
#include "protocol/setproperty.h"
#include "gum/tree.h"

#include <wx/string.h>

#include <cstdint>
#include <typeinfo>
#include <vector>

namespace IComm {
namespace Command {

// One value of type T written into the target property. A metering result
// is reused for the next readings of its meter (see SetValue): it remembers
// where the tree keeps its property's handle and so finds it again without
// a look-up.
template <class T>
class setsimpleprop : public ProxyFunctor {
public:
    setsimpleprop(const gum::Path& target, const T& value, int kind = kFunctorOrdinary)
        : ProxyFunctor(target, kind),
          m_value(value)
    {}
    void operator()() override;
    // A result reused for a newer value of its target (not while queued).
    void SetValue(const T& value) { m_value = value; }
    bool SameResult(const ProxyFunctor& newer) const override
    {
        if (typeid(newer) != typeid(*this))
            return false;
        const auto* o = static_cast<const setsimpleprop*>(&newer);
        return o->Kind() == Kind() && o->Target() == Target() && o->m_value == m_value;
    }
    const T& Value() const { return m_value; }

private:
    T m_value;
    gum::Tree::ResolvedRef m_kept;  // GUI thread only
};

// The same, never replacing or replaced in the queue (replies of reads).
template <class T>
class setsimpleprop_force : public ProxyFunctorExecAlways {
public:
    setsimpleprop_force(const gum::Path& target, const T& value, int kind = kFunctorOrdinary)
        : ProxyFunctorExecAlways(target, kind),
          m_value(value)
    {}
    void operator()() override;
    const T& Value() const { return m_value; }

private:
    T m_value;
};

// The target property back to its default.
template <class T>
class resetsimpleprop : public ProxyFunctor {
public:
    explicit resetsimpleprop(const gum::Path& target, int kind = kFunctorOrdinary)
        : ProxyFunctor(target, kind)
    {}
    void operator()() override;
};

// "Label" of a preset category element.
class setcategoryname : public ProxyFunctor {
public:
    setcategoryname(const gum::Path& target, const wxString& name, int kind = kFunctorOrdinary)
        : ProxyFunctor(target, kind),
          m_name(name)
    {}
    void operator()() override;

private:
    wxString m_name;
};

// A block copied from the record bytes; shorter input is zero-padded.
class BlockFunctor : public ProxyFunctor {
public:
    BlockFunctor(const gum::Path& target, const uint8_t* data, size_t size, size_t blockSize, int kind);
    const Block& Bytes() const { return m_block; }
    bool SameResult(const ProxyFunctor& newer) const override
    {
        if (typeid(newer) != typeid(*this))
            return false;
        const auto* o = static_cast<const BlockFunctor*>(&newer);
        return o->Kind() == Kind() && o->Target() == Target() && o->m_block == m_block;
    }

protected:
    Block m_block;
};

#define SD_BLOCK_FUNCTOR(name, bytes)                                                                        \
    class name : public BlockFunctor {                                                                       \
    public:                                                                                                  \
        name(const gum::Path& target, const uint8_t* data, size_t n, int kind = kFunctorOrdinary)            \
            : BlockFunctor(target, data, n, bytes, kind)                                                     \
        {}                                                                                                   \
        explicit name(const gum::Path& target, const Block& b, int kind = kFunctorOrdinary)                  \
            : BlockFunctor(target, b.data(), b.size(), bytes, kind)                                          \
        {}                                                                                                   \
        void operator()() override;                                                                          \
    };

SD_BLOCK_FUNCTOR(setgeqprops, kGeqBlockSize)
SD_BLOCK_FUNCTOR(setpeqprops, kPeqBlockSize)
SD_BLOCK_FUNCTOR(setxoverprops, kXoverBlockSize)
SD_BLOCK_FUNCTOR(setcompprops, kCompressorBlockSize)
SD_BLOCK_FUNCTOR(setlimitprops, kShortLimiterBlockSize)
SD_BLOCK_FUNCTOR(setlimitprops_v18, kLongLimiterBlockSize)
SD_BLOCK_FUNCTOR(setdelayprops, kLongDelayBlockSize)
SD_BLOCK_FUNCTOR(setdrvalignprops, kLongDelayBlockSize)
SD_BLOCK_FUNCTOR(setdelayprops_v17, kShortDelayBlockSize)
SD_BLOCK_FUNCTOR(setdrvalignprops_v17, kShortDelayBlockSize)
SD_BLOCK_FUNCTOR(setmeterprops, kMetersBlockSize)
SD_BLOCK_FUNCTOR(setmixmtx, kMixBlockSize)
SD_BLOCK_FUNCTOR(setpresetinfo, kPresetInfoSize)
SD_BLOCK_FUNCTOR(setpresetinfo_pre15, kPresetInfoSizePre15)

// Metering records of older firmware (protocol word 0x106 or below), 28
// bytes each: compressor metering (input mean square at 8, gain-reduction
// factor at 20) and output metering (peak level at 0, peak-reduction flag
// at 12, limiter gain-reduction factor at 20).
constexpr size_t kLegacyMeteringSize = 28;
SD_BLOCK_FUNCTOR(setcompmetering, kLegacyMeteringSize)
SD_BLOCK_FUNCTOR(setoutmeterprops, kLegacyMeteringSize)

#undef SD_BLOCK_FUNCTOR

// A channel gain as the amplifier sends it: a linear factor, negative for
// reversed polarity. Writes "Gain" in dB and Polarity "Reverse".
class setgainprops : public ProxyFunctor {
public:
    setgainprops(const gum::Path& target, float factor, int kind = kFunctorOrdinary)
        : ProxyFunctor(target, kind),
          m_factor(factor)
    {}
    void operator()() override;
    bool SameResult(const ProxyFunctor& newer) const override
    {
        if (typeid(newer) != typeid(*this))
            return false;
        const auto* o = static_cast<const setgainprops*>(&newer);
        return o->Kind() == Kind() && o->Target() == Target() && o->m_factor == m_factor;
    }

private:
    float m_factor;
};

// A preset slot the amplifier reports empty.
class clearpresetinfo : public ProxyFunctor {
public:
    explicit clearpresetinfo(const gum::Path& target, int kind = kFunctorOrdinary)
        : ProxyFunctor(target, kind)
    {}
    void operator()() override;
};

// A gang group word: stored into the group property; when it changed, the
// lowest member channel's whole element is copied onto every other member.
// `channels` is a constant table of channel element paths of the group's
// direction, `count` entries; mask bits beyond it are ignored.
class setganging : public ProxyFunctorExecAlways {
public:
    setganging(const gum::Path& target, uint32_t mask, const gum::Path* channels, size_t count,
               int kind = kFunctorOrdinary)
        : ProxyFunctorExecAlways(target, kind),
          m_mask(mask),
          m_channels(channels),
          m_count(count)
    {}
    void operator()() override;

private:
    uint32_t m_mask;
    const gum::Path* m_channels;
    size_t m_count;
};

}  // namespace Command

// Turns the results of the reading commands into functors on a queue.
class FunctorSink : public ResultSink {
public:
    explicit FunctorSink(FunctorQueue& queue) : m_queue(queue) {}
    void SetText(const gum::Path& target, const wxString& text) override;
    void SetBool(const gum::Path& target, bool value) override;
    void SetFloat(const gum::Path& target, float value) override;
    void SetFloats(const gum::Path& target, const std::vector<float>& values) override;
    void SetCategoryName(const gum::Path& target, uint32_t category, const wxString& name) override;
    void SetPresetInfo(const gum::Path& target, uint32_t slot, const std::vector<uint8_t>& info,
                       bool pre15) override;
    void ClearPresetInfo(const gum::Path& target, uint32_t slot) override;

private:
    FunctorQueue& m_queue;
};

}  // namespace IComm
