// The simulated amplifier's preset memory over loopback: a store keeps the
// image of the settings in the firmware's preset format, a recall puts a
// stored image back and reports what changed, and the current preset
// follows both.
#include "preset/presetconvert.h"
#include "preset/presetformat.h"
#include "protocol/command.h"
#include "protocol/packet.h"
#include "protocol/loopback_receive.h"
#include "tools/ampsim/presets.h"
#include "tools/ampsim/sim.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <thread>

using namespace IComm;
namespace asio = boost::asio;
using asio::ip::udp;

namespace {

// Packs 2 into the upper and 5 into the lower 16 bits, which gives 0x00020005. The slots in the
// recall tests are built the same way.
constexpr uint32_t kSlot = 2u << 16 | 5u;

// What Client::Send returns. A timeout gives the defaults: received false, status 0 and no data.
struct Answer {
    bool received = false;
    uint32_t status = 0;
    std::vector<uint8_t> data;
};

// Requests from a plain socket, each waited for; and the data changes the
// amplifier reports to the same socket, by id (the last value of each).
class Client {
public:
    // Port 0 lets the system choose a free port, which Port() then reads back for the simulator.
    Client() : m_socket(m_io, udp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0)) {}
    uint16_t Port() const { return m_socket.local_endpoint().port(); }

    // Waits at most about 3 seconds, in receives of 300 ms. Packets other than the matching reply
    // are dropped, data changes among them, so nothing that arrives here reaches reported; Drain
    // does that collecting.
    Answer Send(uint16_t port, uint8_t group, uint32_t id, const std::vector<uint8_t>& args)
    {
        PacketPtr p = NewRequest(kMagicTolm, group, id, 255, static_cast<uint32_t>(args.size()));
        // The arguments begin at byte 60. NewRequest was given their size, so the copy fits.
        std::copy(args.begin(), args.end(), p->data() + 60);
        WriteSequence(p->data(), ++m_sequence);
        m_socket.send_to(asio::buffer(*p), udp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < until) {
            Packet buf = Receive();
            // An empty buffer means that one receive timed out and the loop goes on. Comparing the
            // sequence number keeps a late reply to an earlier request from being taken for this
            // one.
            Reply r;
            if (!buf.empty() && ParseReply(buf.data(), buf.size(), r) == ParseResult::Ok &&
                r.Sequence() == m_sequence)
                return {true, r.DeviceStatus(), std::vector<uint8_t>(r.Data(), r.Data() + r.DataLength())};
        }
        return {};
    }
    // Keeps what data-change packets report until none came for a while.
    void Drain()
    {
        // Every packet starts a new wait of 200 ms, so the loop ends at the first pause of that
        // length, and a steady stream of packets would keep it running.
        for (Packet buf = Receive(200); !buf.empty(); buf = Receive(200)) {
            DataChange dc;
            if (ParseDataChange(buf.data(), buf.size(), dc) != ParseResult::Ok || !dc.Decodable())
                continue;
            // A record is a 12-byte head, with the id at 0 and the value's length at 8, followed
            // by the value. With a 4-byte value the next record starts 16 bytes further on.
            for (uint32_t at = 0; at + 12 <= dc.recordsLength;) {
                const uint8_t* rec = dc.records + at;
                const uint32_t id = LoadU32(rec), n = LoadU32(rec + 8);
                // A length that runs past the records ends the walk before any of that value is
                // read.
                if (at + 12 + n > dc.recordsLength)
                    break;
                reported[id].assign(rec + 12, rec + 12 + n);
                at += 12 + n;
            }
        }
    }

    std::map<uint32_t, std::vector<uint8_t>> reported;

private:
    // The short default wait lets Send look at its own deadline several times.
    Packet Receive(int ms = 300) { return testsupport::ReceiveWithin(m_io, m_socket, ms); }

    // Must stay declared before m_socket, which is constructed from it.
    asio::io_context m_io;
    udp::socket m_socket;
    uint32_t m_sequence = 0;
};

// Writes each word with its lowest byte first, whatever the host's order: 0x2075 becomes 75 20 00
// 00.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> b;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(w >> (8 * i)));
    return b;
}

std::vector<uint8_t> Float(float f)
{
    std::vector<uint8_t> b(4);
    StoreF32(b.data(), f);
    return b;
}

// A set-property request's arguments.
std::vector<uint8_t> Set(uint32_t id, uint32_t type, const std::vector<uint8_t>& value)
{
    // Id and type take 8 bytes and the value follows directly, so setting a float takes 12. The
    // type is not derived from the value; the caller has to pass a matching one, as the tests do
    // with 4 for Float() and 6 for text.
    std::vector<uint8_t> a = Words({id, type});
    a.insert(a.end(), value.begin(), value.end());
    return a;
}

// The save request of firmware 1.5 on: slot, 4 bytes, name, description.
std::vector<uint8_t> Save(uint32_t slot, const std::u16string& name, const std::u16string& description)
{
    // That is 392 bytes, zeroed so that shorter texts end in zeros. The name starts at byte 8 and
    // the description at 72, which leaves 32 UTF-16 units for the name and 160 for the
    // description. Nothing is checked here, so callers must stay within that.
    std::vector<uint8_t> a(452 - 60, 0);
    StoreU32(a.data(), slot);
    for (size_t i = 0; i < name.size(); ++i)
        StoreU16(&a[8 + 2 * i], name[i]);
    for (size_t i = 0; i < description.size(); ++i)
        StoreU16(&a[72 + 2 * i], description[i]);
    return a;
}

// Converts into a freshly reset image with the model's number of inputs. A failed conversion is
// recorded as a test failure, but the image is returned all the same, so callers never get a null
// pointer.
std::unique_ptr<PresetImage> Decode(const std::vector<uint8_t>& bytes, int model, uint32_t format)
{
    int inputs = 0, outputs = 0;
    PresetModelChannels(model, inputs, outputs);
    auto image = std::make_unique<PresetImage>();
    ResetPresetImage(*image, inputs);
    EXPECT_TRUE(ConvertDevicePreset(*image, bytes, model, format));
    return image;
}

// Stops at the first zero unit, or at the end of the field when the text fills it without one.
std::u16string Label(const preset::Utf16Field<25>& field)
{
    std::u16string s;
    for (char16_t u : field)
        if (u == 0)
            break;
        else
            s.push_back(u);
    return s;
}

// Every preset format the amplifiers store in, for models of each shape:
// what the program's decoder of that format reads back is what was packed.
TEST(AmpSimPresets, EachFormatDecodesToThePackedSettings)
{
    for (uint32_t format = 1; format <= 9; ++format)
        for (int model : {0, 1, 4, 5}) {
            SCOPED_TRACE(testing::Message() << "format " << format << " model " << model);
            int inputs = 0, outputs = 0;
            PresetModelChannels(model, inputs, outputs);
            auto image = std::make_unique<PresetImage>();
            // The values set below lie in the header, the inputs, the outputs and the trailer. The
            // gain on the last output depends on the model's channel count, so a layout made for
            // another count would misplace it.
            InitPresetImage(*image, inputs);
            image->header.label = {u'H', u'a', u'l', u'l'};
            image->inputs[1].gain = -0.25f;
            image->inputs[0].peq.bands[3].gain = 4.5f;
            image->outputs[outputs - 1].gain = 0.5f;
            image->outputs[0].delay.bypass = 0;
            image->outputs[0].delay.distance = 3.5f;
            image->outputs[1].xover.hpFrequency = 120.0f;
            image->trailer.outputGroups[0] = 0x3;  // outputs 1 and 2 ganged
            const std::vector<uint8_t> bytes = ampsim::PackStoredPreset(*image, model, format);
            // A wrong size ends the whole test, while the EXPECT checks after it let the remaining
            // formats and models run.
            ASSERT_EQ(bytes.size(),
                      format == 9 ? PresetImageSize(model) : PresetFormatByteCount(format, model));
            // Decoded into an image of its own, so nothing is carried over from the one that was
            // packed.
            const auto back = Decode(bytes, model, format);
            EXPECT_EQ(Label(back->header.label), u"Hall");
            EXPECT_FLOAT_EQ(back->inputs[1].gain, -0.25f);
            EXPECT_FLOAT_EQ(back->inputs[0].peq.bands[3].gain, 4.5f);
            EXPECT_FLOAT_EQ(back->outputs[outputs - 1].gain, 0.5f);
            EXPECT_EQ(back->outputs[0].delay.bypass, 0u);
            EXPECT_FLOAT_EQ(back->outputs[0].delay.distance, 3.5f);
            EXPECT_FLOAT_EQ(back->outputs[1].xover.hpFrequency, 120.0f);
            // Formats 1 and 2 keep no channel groups.
            EXPECT_EQ(back->trailer.outputGroups[0], format >= 3 ? 0x3u : 0u);
        }
}

class PresetMemory : public ::testing::Test {
protected:
    void Start(uint32_t firmware, int model = 1, int presets = 0,
               std::map<uint32_t, std::vector<uint8_t>> more = {})
    {
        // The simulator is given the client's port as the place for its reports, so replies and
        // data changes reach the same socket.
        sim = std::make_unique<ampsim::Simulator>("127.0.0.1", client.Port());
        ampsim::Config c;
        c.model = model;
        c.firmware[0] = firmware;
        c.presets = ampsim::SamplePresets(model, firmware, presets);
        // Inserting into a map keeps existing entries, so a slot in more that a sample preset
        // already holds is ignored.
        c.presets.insert(more.begin(), more.end());
        amp = sim->Add(c);
        // Everything is reported, as after the program's registration.
        ASSERT_TRUE(Request(8, 1, Words({ampsim::kRegisterAll})).received);
    }
    Answer Request(uint8_t group, uint32_t id, const std::vector<uint8_t>& args)
    {
        return client.Send(amp->CommandPort(), group, id, args);
    }
    // Sends the changes waiting and collects them.
    void Reports()
    {
        amp->SendDataChanges();
        client.Drain();
    }
    // Without a current preset the property reads 0xFFFFFFFF, which the cast turns into the -1 the
    // tests compare with.
    int32_t Current()
    {
        uint32_t v = 0;
        EXPECT_TRUE(amp->GetU32(ampsim::kPropCurrentPreset, v));
        return static_cast<int32_t>(v);
    }

    // Declared first because Start needs its port, and destroyed last, after the amplifier and the
    // simulator.
    Client client;
    std::unique_ptr<ampsim::Simulator> sim;
    std::shared_ptr<ampsim::Amplifier> amp;
};

TEST_F(PresetMemory, StoreKeepsTheSettingsImageInTheFirmwaresFormat)
{
    struct Case {
        uint32_t firmware;
        uint32_t format;
    };
    // The last case is older than firmware 1.5 and stores format 4, for which the description and
    // timestamp checks below are skipped.
    for (const Case c :
         {Case{0x02040100, 9}, Case{0x02010000, 8}, Case{0x01050200, 5}, Case{0x01030000, 4}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.firmware);
        Start(c.firmware);
        EXPECT_EQ(Current(), -1);
        // The gain is a linear factor: 20 * log10(0.5) is about -6 dB.
        ASSERT_EQ(Request(2, 2, Set(0x2075, 4, Float(0.5f))).status, 0u);  // Out 2 at -6 dB
        std::vector<uint8_t> delay(24, 0);
        StoreU16(&delay[4], 5);
        // The distance lies at byte 8 of the block, where the recall test reads it as well.
        StoreF32(&delay[8], 2.25f);  // Out 1 delayed, switched on
        ASSERT_EQ(Request(2, 2, Set(0x20AA, 32780, delay)).status, 0u);
        // "Vox" as UTF-16 with the low byte first, and a zero unit to end it: 8 bytes.
        std::vector<uint8_t> label = {'V', 0, 'o', 0, 'x', 0, 0, 0};
        ASSERT_EQ(Request(2, 2, Set(0x207F, 6, label)).status, 0u);
        ASSERT_EQ(Request(7, 3, Save(kSlot, u"Evening show", u"Main hang")).status, 0u);

        const auto stored = amp->StoredPresets();
        ASSERT_EQ(stored.count(kSlot), 1u);
        // Refers into the map held by stored, which therefore has to outlive it.
        const std::vector<uint8_t>& bytes = stored.at(kSlot);
        EXPECT_EQ(bytes.size(), c.format == 9 ? PresetImageSize(1) : PresetFormatByteCount(c.format, 1));
        const auto image = Decode(bytes, 1, c.format);
        EXPECT_EQ(Label(image->header.label), u"Evening show");
        EXPECT_FLOAT_EQ(image->outputs[1].gain, 0.5f);
        // Out 1 was not touched, so its gain shows that the change stayed on Out 2.
        EXPECT_FLOAT_EQ(image->outputs[0].gain, 1.0f);
        EXPECT_EQ(image->outputs[0].delay.bypass, 0u);
        EXPECT_FLOAT_EQ(image->outputs[0].delay.distance, 2.25f);
        EXPECT_EQ(image->inputs[0].label[0], u'V');
        if (c.format >= 5) {
            EXPECT_EQ(Label(image->header.description), u"Main hang");
            EXPECT_NE(image->header.timestamp, 0u);
        }
        // The slot is the current preset now, and is reported as such.
        EXPECT_EQ(Current(), static_cast<int32_t>(kSlot));
        Reports();
        ASSERT_EQ(client.reported.count(ampsim::kPropCurrentPreset), 1u);
        EXPECT_EQ(LoadU32(client.reported[ampsim::kPropCurrentPreset].data()), kSlot);
        // Its information is the stored name and description.
        const Answer info = Request(7, 2, Words({kSlot}));
        ASSERT_EQ(info.status, 0u);
        ASSERT_GE(info.data.size(), 384u);
        EXPECT_EQ(LoadU16(&info.data[0]), u'E');
        EXPECT_EQ(LoadU16(&info.data[(c.format >= 5 ? 64 : 512)]), u'M');
        amp.reset();
        sim.reset();
        // The client lives on through all cases. Without this, the current preset reported in one
        // case would satisfy the check in the next.
        client.reported.clear();
    }
}

TEST_F(PresetMemory, RecallPutsTheStoredSettingsBackAndReportsWhatChanged)
{
    Start(0x02040100, 1, 3);
    const uint32_t second = 1u << 16 | 1u;
    // Decoded before any recall, as the reference for the values the amplifier must return to.
    auto image = Decode(amp->StoredPresets().at(second), 1, 9);
    ASSERT_EQ(Label(image->header.label), u"Stored 2");
    // Sends and discards what was waiting since the start, so it cannot pass for a change made by
    // a recall.
    Reports();
    client.reported.clear();

    // The outputs are switched off only by the recall with mute; the
    // inputs keep their own mutes.
    for (bool mute : {false, true}) {
        SCOPED_TRACE(mute);
        // Moves one setting away from the stored preset, so that both recalls have something to
        // put back. The report of this change is then cleared, and what arrives later comes from
        // the recall.
        ASSERT_EQ(Request(2, 2, Set(0x2076, 4, Float(2.0f))).status, 0u);  // Out 3 changed
        Reports();
        client.reported.clear();
        ASSERT_EQ(Request(7, mute ? 9 : 1, Words({second})).status, 0u);
        Reports();
        EXPECT_EQ(Current(), static_cast<int32_t>(second));
        auto& r = client.reported;
        ASSERT_EQ(r.count(0x2076), 1u);  // back to the stored gain
        EXPECT_FLOAT_EQ(LoadF32(r[0x2076].data()), image->outputs[2].gain);
        // The plain recall runs first and brings the delay to its stored value. The recall with
        // mute finds it there already, and an unchanged value is not reported.
        ASSERT_EQ(r.count(0x20AA), mute ? 0u : 1u);  // the stored delay, reported once
        if (!mute) {
            EXPECT_FLOAT_EQ(LoadF32(&r[0x20AA][8]), image->outputs[0].delay.distance);
        }
        for (uint32_t o = 0; o < 8; ++o) {
            // Starts at a value the amplifier should not return, so a read that leaves it alone
            // fails the comparison.
            uint32_t muted = 9;
            EXPECT_TRUE(amp->GetU32(0x2068 + o, muted));
            EXPECT_EQ(muted, mute ? 1u : 0u) << o;
        }
        // The four input mutes are 0x2064 to 0x2067, directly below the eight output mutes that
        // start at 0x2068.
        for (uint32_t i = 0; i < 4; ++i) {
            uint32_t muted = 9;
            EXPECT_TRUE(amp->GetU32(0x2064 + i, muted));
            EXPECT_EQ(muted, 0u) << i;
        }
        std::vector<uint8_t> name;
        ASSERT_TRUE(amp->GetProperty(ampsim::kPropPresetName, name));
        // Eight characters of two bytes each, without a terminating zero.
        EXPECT_EQ(name.size(), 16u);                                     // "Stored 2"
        ASSERT_EQ(r.count(ampsim::kPropCurrentPreset), mute ? 0u : 1u);  // already current the second time
        client.reported.clear();
    }
}

TEST_F(PresetMemory, EmptySlotsAndUndecodableBytesCannotBeRecalled)
{
    const uint32_t stored = 1u << 16;
    const uint32_t empty = 1u << 16 | 7u;
    const uint32_t cut = 1u << 16 | 8u;  // the first 19 bytes of a preset
    // One sample preset fills the slot in stored, the cut bytes are added beside it, and the slot
    // in empty gets nothing.
    Start(0x02040100, 1, 1, {{cut, std::vector<uint8_t>(19, 0)}});
    EXPECT_EQ(Request(7, 1, Words({empty})).status, uint32_t(kDeviceSetupError));
    EXPECT_EQ(Request(7, 9, Words({cut})).status, uint32_t(kDeviceSetupError));
    EXPECT_EQ(Request(7, 2, Words({empty})).status, uint32_t(kDeviceSetupError));
    EXPECT_EQ(Current(), -1);
    uint32_t muted = 9;
    EXPECT_TRUE(amp->GetU32(0x2068, muted));
    EXPECT_EQ(muted, 0u);  // a refused recall mutes nothing

    // Delete: the slot is empty again, and no longer the current preset.
    ASSERT_EQ(Request(7, 1, Words({stored})).status, 0u);
    // The preset has to be current before it is deleted, or the -1 expected afterwards would prove
    // nothing.
    EXPECT_EQ(Current(), static_cast<int32_t>(stored));
    ASSERT_EQ(Request(7, 4, Words({stored})).status, 0u);
    EXPECT_EQ(Current(), -1);
    EXPECT_EQ(Request(7, 2, Words({stored})).status, uint32_t(kDeviceSetupError));
    EXPECT_EQ(amp->StoredPresets().count(stored), 0u);
}

}  // namespace
