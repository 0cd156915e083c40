// Preset file chunks over loopback: a stored preset fetched chunk by chunk,
// a preset sent chunk by chunk, and the results the waiter sees.
#include "links/device.h"
#include "protocol/presetrequests.h"
#include "tools/ampsim/sim.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

using namespace IComm;
namespace asio = boost::asio;

namespace {

// Runs a real Device against a simulated amplifier on loopback. The commands go through the
// device's queue, and each test then checks both the waiter's result and the requests the
// amplifier recorded.
class PresetChunks : public ::testing::Test {
protected:
    // Port 0 lets the system pick a free port, which is then handed to the simulator. The socket
    // stays open but nothing here reads it.
    PresetChunks() : m_sink(m_io, asio::ip::udp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0))
    {
        m_sim = std::make_unique<ampsim::Simulator>("127.0.0.1", m_sink.local_endpoint().port());
        ampsim::Config c;
        // 2500 bytes in chunks of 1024 make three chunks, 1024 + 1024 + 452, so the last one is
        // partly filled.
        m_preset.resize(2500);
        for (size_t i = 0; i < m_preset.size(); ++i)
            m_preset[i] = static_cast<uint8_t>(i * 7);
        c.presets[kSlot] = m_preset;
        c.presetChunkBytes = 1024;
        m_amp = m_sim->Add(c);
        m_dev = Device::Create(0x7F000001, m_amp->CommandPort(), 1, gum::Intern("0x1"), kMagicTolm);
        m_dev->SetOnline(true);
    }
    // The body runs before any member is destroyed, so the device stops while the simulator and
    // m_preset still exist; the put commands are given raw pointers into m_preset.
    ~PresetChunks() override { m_dev->Stop(); }

    // Builds command C with the waiter as its last argument, queues it and blocks for up to 3
    // seconds. A timeout marks the test as failed but still returns the waiter, so callers check
    // the result themselves.
    template <class C, class... A>
    TransferWaiterPtr Run(A&&... a)
    {
        auto w = std::make_shared<PresetTransferWaiter>();
        EXPECT_TRUE(m_dev->Queue(std::make_unique<C>(std::forward<A>(a)..., w)));
        EXPECT_TRUE(w->WaitFor(3000));
        return w;
    }

    // The shift binds tighter than the or, giving 0x30004.
    static constexpr uint32_t kSlot = 3 << 16 | 4;
    asio::io_context m_io;
    asio::ip::udp::socket m_sink;
    std::unique_ptr<ampsim::Simulator> m_sim;
    std::shared_ptr<ampsim::Amplifier> m_amp;
    std::shared_ptr<Device> m_dev;
    std::vector<uint8_t> m_preset;
};

TEST_F(PresetChunks, StoredPresetComesBackWhole)
{
    std::vector<uint8_t> got;
    for (uint32_t seq = 0; seq < 3; ++seq) {
        auto w = Run<get_preset_file>(kSlot, seq);
        ASSERT_TRUE(w->completed);
        // Protects the two header reads and the insert below, which skips the header.
        ASSERT_GE(w->chunk.size(), kPresetChunkHeaderSize);
        EXPECT_EQ(LoadU32(w->chunk.data()), m_preset.size());
        // The second header word is the next chunk number, and it counts on after the last chunk
        // too: 1, 2, 3.
        EXPECT_EQ(LoadU32(w->chunk.data() + 4), seq + 1);
        got.insert(got.end(), w->chunk.begin() + kPresetChunkHeaderSize, w->chunk.end());
    }
    EXPECT_EQ(got, m_preset);
    auto end = Run<stop_get_preset_file>(0u, false);
    EXPECT_TRUE(end->completed);
    EXPECT_EQ(end->commStatus, kCommSuccess);
    // Chunk 0 names the slot in a 68-byte request, later ones only their number.
    const auto reqs = m_amp->Requests();
    // Three chunks and the stop command, each sent once.
    ASSERT_EQ(reqs.size(), 4u);
    EXPECT_EQ(reqs[0].raw.size(), 68u);
    EXPECT_EQ(LoadU32(reqs[0].args.data() + 4), kSlot);
    EXPECT_EQ(reqs[1].raw.size(), 64u);
    EXPECT_EQ(reqs[3].raw.size(), 68u);
}

TEST_F(PresetChunks, FailuresLeaveTheChunkEmpty)
{
    // A slot without a preset: device status 6, nothing but the cleared header.
    auto w = Run<get_preset_file>(kSlot + 1, 0u);
    EXPECT_EQ(w->deviceStatus, kDeviceSetupError);
    EXPECT_EQ(w->chunk, std::vector<uint8_t>(kPresetChunkHeaderSize, 0));
    // A silent amplifier: the communication status in the third word.
    m_amp->SetSilent(true);
    auto t = std::make_shared<PresetTransferWaiter>();
    // Built by hand instead of through Run(), because the reply timeout must be set before the
    // queue takes ownership. 40 ms is far below the 3 seconds waited, so the command's own timeout
    // ends it.
    auto cmd = std::make_unique<get_preset_file>(kSlot, 0u, t);
    cmd->SetReplyTimeoutMs(40);
    ASSERT_TRUE(m_dev->Queue(std::move(cmd)));
    ASSERT_TRUE(t->WaitFor(3000));
    EXPECT_EQ(t->commStatus, kCommReplyTimeout);
    ASSERT_EQ(t->chunk.size(), kPresetChunkHeaderSize);
    EXPECT_EQ(LoadU32(t->chunk.data() + 8), static_cast<uint32_t>(kCommReplyTimeout));
}

TEST_F(PresetChunks, PresetIsSentInChunksWithEchoedSums)
{
    const uint32_t total = static_cast<uint32_t>(m_preset.size());
    // Plain sum of all bytes of the preset; 2500 bytes cannot overflow 32 bits.
    uint32_t sum = 0;
    for (uint8_t b : m_preset)
        sum += b;
    auto first = Run<put_preset_file>(kSlot, 0u, total, m_preset.data(), 2000u);
    EXPECT_EQ(first->record[0], 0u);
    EXPECT_EQ(first->record[1], 0u);
    EXPECT_EQ(first->record[2], 1u);  // next chunk number
    auto second = Run<put_preset_file>(kSlot, 1u, total, m_preset.data() + 2000, total - 2000);
    EXPECT_EQ(second->record[2], 2u);
    // The echoed sum covers the whole preset, not just the 500 bytes of this chunk, so it
    // accumulates from chunk to chunk.
    EXPECT_EQ(second->record[3], sum);
    auto end = Run<stop_put_preset_file>(sum, false);
    EXPECT_EQ(end->record[0], 0u);
    EXPECT_EQ(end->record[1], 0u);
    EXPECT_EQ(m_amp->Firmware().factoryPresets.at(kSlot), m_preset);
    EXPECT_EQ(m_amp->Requests()[0].raw.size(), 72u + 2000u);

    // A wrong checksum is refused by the amplifier and reported.
    Run<put_preset_file>(kSlot, 0u, 4u, m_preset.data(), 4u);
    auto bad = Run<stop_put_preset_file>(sum + 1, false);
    // The refusal appears only in word 1; word 0 stays 0 as after a successful transfer.
    EXPECT_EQ(bad->record[0], 0u);
    EXPECT_EQ(bad->record[1], kDeviceHandlerError);
}

}  // namespace
