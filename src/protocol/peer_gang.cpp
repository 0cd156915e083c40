// Gang state of a device: channel groups and per-function gangs, as masks
// of channels (bit c is channel c; input A and output 1 are bit 0).
#include "protocol/peer.h"
#include "protocol/propmap.h"

#include <bitset>

namespace IComm {

namespace {

// These counts fix the word layout: input groups at 0 and 1, input gangs at 2 to 11 (5 x 2),
// output groups at 12 to 15, output gangs at 16 to 43 (7 x 4), which fills kGangWords.
constexpr int kInputFunctions = 5;
constexpr int kOutputFunctions = 7;

int PopCount(uint32_t v)
{
    return static_cast<int>(std::bitset<32>(v).count());
}
uint32_t LowestBit(uint32_t v)
{
    // Two's complement negation leaves only the lowest set bit in common: 0b1100 gives 0b0100, and
    // 0 gives 0.
    return v & (~v + 1);
}
int LowestIndex(uint32_t v)
{
    for (int i = 0; i < 32; ++i)
        if (v & (1u << i))
            return i;
    // An empty mask gives the same result as bit 0.
    return 0;
}

// Keeps the bits outside the new group plus the group's lowest member; a
// word left with one member among the channel bits is cleared.
uint32_t Reduce(uint32_t word, uint32_t group, uint32_t channelBits)
{
    // For group 0b0110, the word 0b0111 becomes 0b0011 and stays, while 0b0110 becomes 0b0010 and
    // is cleared, as one channel is no gang. An empty group masks nothing out.
    const uint32_t keep = LowestBit(group) | ~group;
    word &= keep;
    return PopCount(word & channelBits) == 1 ? 0 : word;
}

}  // namespace

void Peer::SetInputGangGroup(int group, uint32_t mask)
{
    if (group < 0 || group > 1)
        return;
    auto& word = m_gang[static_cast<size_t>(InputGroupWord(group))];
    // Setting the same mask again leaves the gang words as they are, even those changed since.
    if (word.load() == mask)
        return;
    word.store(mask);
    for (int f = 0; f < kInputFunctions; ++f)
        for (int i = 0; i < 2; ++i) {
            auto& w = m_gang[static_cast<size_t>(InputGangWord(f, i))];
            w.store(Reduce(w.load(), mask, 0xF));
        }
}

void Peer::SetOutputGangGroup(int group, uint32_t mask)
{
    if (group < 0 || group > 3)
        return;
    auto& word = m_gang[static_cast<size_t>(OutputGroupWord(group))];
    if (word.load() == mask)
        return;
    word.store(mask);
    // The mix (function 0) is never touched by groups.
    for (int f = 1; f < kOutputFunctions; ++f)
        for (int i = 0; i < 4; ++i) {
            auto& w = m_gang[static_cast<size_t>(OutputGangWord(f, i))];
            w.store(Reduce(w.load(), mask, 0xFF));
        }
}

uint32_t Peer::GetGangedInputs(int function, int channel) const
{
    if (channel < 0 || channel > 31)
        return 0;
    const int words = m_inputs / 2;
    uint32_t result = 1u << channel;
    // Repeats until no word adds a channel, since groups and gangs can chain. From channel 0,
    // group 0b0011 and gang 0b0110 give 0b0111, and a second pass confirms it. Bits are only
    // added, so the loop ends. A negative function asks for the groups alone and stops after one
    // pass.
    for (;;) {
        const uint32_t before = result;
        for (int g = 0; g < words; ++g) {
            const uint32_t w = GangWord(InputGroupWord(g));
            if (w & result)
                result |= w;
        }
        if (function < 0)
            break;
        if (function < kInputFunctions)
            for (int i = 0; i < words; ++i) {
                const uint32_t w = GangWord(InputGangWord(function, i));
                if (w & result)
                    result |= w;
            }
        if (result == before)
            break;
    }
    return result;
}

uint32_t Peer::GetGangedOutputs(int function, int channel) const
{
    if (channel < 0 || channel > 31)
        return 0;
    const int words = m_outputs / 2;
    uint32_t result = 1u << channel;
    for (;;) {
        const uint32_t before = result;
        // Function 0, the mix, follows only its own gang words, in line with SetOutputGangGroup.
        if (function != 0)
            for (int g = 0; g < words; ++g) {
                const uint32_t w = GangWord(OutputGroupWord(g));
                if (w & result)
                    result |= w;
            }
        if (function < 0)
            break;
        if (function < kOutputFunctions)
            for (int i = 0; i < words; ++i) {
                const uint32_t w = GangWord(OutputGangWord(function, i));
                if (w & result)
                    result |= w;
            }
        if (result == before)
            break;
    }
    return result;
}

bool Peer::IsGroupLeader(uint32_t propertyId) const
{
    PropertyGroup pg;
    // A property outside the channel groups has nobody to follow, so it leads itself.
    if (!GetPropertyGroup(propertyId, pg))
        return true;
    if (!pg.input && pg.function == 0)
        return true;
    const uint32_t bit = 1u << pg.channel;
    const int words = (pg.input ? m_inputs : m_outputs) / 2;
    for (int g = 0; g < words; ++g) {
        const uint32_t w = GangWord(pg.input ? InputGroupWord(g) : OutputGroupWord(g));
        // In group 0b0110 channel 1 leads and channel 2 does not. Only group words count here, not
        // gangs.
        if ((w & bit) && LowestBit(w) != bit)
            return false;
    }
    return true;
}

uint32_t Peer::GetGangTargets(uint32_t propertyId, uint32_t& firstId, uint32_t& ownMask, uint32_t& gangedMask,
                              uint32_t& targetMask) const
{
    PropertyGroup pg;
    if (!GetPropertyGroup(propertyId, pg)) {
        // The property stands alone: bit 0 of each mask means the property itself, relative to
        // firstId.
        firstId = propertyId;
        ownMask = gangedMask = targetMask = 1;
        return propertyId;
    }
    firstId = pg.firstId;
    ownMask = 1u << pg.channel;
    gangedMask =
        pg.input ? GetGangedInputs(pg.function, pg.channel) : GetGangedOutputs(pg.function, pg.channel);
    // Ids of one property run consecutively by channel, so adding a channel index to firstId gives
    // that channel's id.
    const uint32_t leader = pg.firstId + static_cast<uint32_t>(LowestIndex(gangedMask));
    const int channels = pg.input ? m_inputs : m_outputs;
    targetMask = gangedMask;
    const bool mix = leader >= kIdMixBase && leader <= kIdMixBase + 7;
    if (!mix && channels >= 2) {
        const int words = channels / 2;
        for (int g = 0; g < words; ++g) {
            const uint32_t w = GangWord(pg.input ? InputGroupWord(g) : OutputGroupWord(g));
            // Leaves each group represented by its lowest channel: ganged 0b1111 with group 0b0011
            // gives targets 0b1101. The mix skips this because groups do not apply to it.
            targetMask &= ~(w & ~LowestBit(w));
        }
    }
    return leader;
}

uint32_t Peer::GetGangPeers(uint32_t propertyId, uint32_t& firstId, uint32_t& targetMask,
                            uint32_t& peerMask) const
{
    uint32_t own = 0, ganged = 0;
    const uint32_t leader = GetGangTargets(propertyId, firstId, own, ganged, targetMask);
    // Taken from the full ganged set, so group members dropped from targetMask still count as
    // peers.
    peerMask = ganged & ~own;
    return leader;
}

void Peer::CopyGanging(const Peer& source)
{
    // Words are stored as they are, without Reduce. Each store is atomic, the whole copy is not.
    for (int i = 0; i < kGangWords; ++i)
        SetGangWord(i, source.GangWord(i));
}

void Peer::ClearGanging()
{
    // With all words 0, every channel is ganged only with itself.
    for (auto& w : m_gang)
        w.store(0);
}

}  // namespace IComm
