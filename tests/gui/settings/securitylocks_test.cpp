// The device locks set in the security editor on a link that loses
// datagrams or goes down for a moment: a lock the editor shows is a lock
// the amplifier holds, and a lock that could not be set is told.
#include "gumctrl/boundmeters.h"
#include "links/device.h"
#include "protocol/command.h"
#include "protocol/requests.h"
#include "tests/gui/logcapture.h"
#include "tests/gui/settings/security_fixture.h"
#include "widgets/padlock.h"

#include <set>

namespace {

using namespace securitytest;

constexpr uint64_t kLockBits = IComm::kAccessFrontLocked | IComm::kAccessNetworkRead |
                               IComm::kAccessNetworkWrite | IComm::kAccessSourcesRead |
                               IComm::kAccessSourcesWrite;

class SecurityLocksTest : public SecurityTest {
protected:
    void TearDown() override
    {
        CloseEditor();
        SecurityTest::TearDown();
    }

    DeviceSecurityEditor* OpenEditor()
    {
        editor = new DeviceSecurityEditor(frame, "Device security - Rack 1");
        editor->Show();
        guitest::Pump();
        return editor;
    }
    void CloseEditor()
    {
        if (editor)
            editor->Destroy();
        editor = nullptr;
        guitest::Pump();
    }

    static void SetLoss(const std::shared_ptr<ampsim::Amplifier>& amp, double share)
    {
        ampsim::Faults f = amp->GetFaults();
        f.requestLoss = share;
        f.replyLoss = share;
        amp->SetFaults(f);
    }
    // The link down both ways: nothing reaches the amplifier, nothing comes
    // from it.
    static void SetLinkDown(const std::shared_ptr<ampsim::Amplifier>& amp, bool down)
    {
        ampsim::Faults f = amp->GetFaults();
        f.silent = down;
        f.requestLoss = down ? 1.0 : 0.0;
        amp->SetFaults(f);
    }

    // The locks the amplifier holds, and those the tree (every padlock bound
    // to it) shows, as device flags.
    static uint64_t AmpLocks(const std::shared_ptr<ampsim::Amplifier>& amp)
    {
        const std::vector<uint8_t> block = amp->DeviceAccess();
        return IComm::DecodeDeviceAccess(block.data(), block.size()).flags & kLockBits;
    }
    uint64_t ShownLocks()
    {
        uint64_t flags = 0;
        auto element = [&](const gum::Path& path, uint64_t readBit, uint64_t writeBit) {
            uint32_t read = 0, write = 0;
            writer->GetElementReadLevel(path.Resolved(), read);
            writer->GetElementWriteLevel(path.Resolved(), write);
            flags |= (read > 0 ? readBit : 0) | (write > 0 || read > 0 ? writeBit : 0);
        };
        element(PathSettingsNetwork(), IComm::kAccessNetworkRead, IComm::kAccessNetworkWrite);
        element(PathSettingsSyncSources(), IComm::kAccessSourcesRead, IComm::kAccessSourcesWrite);
        bool front = false;
        if (Get(Sel("Security", "Front locked").Resolved(), front) && front)
            flags |= IComm::kAccessFrontLocked;
        return flags;
    }
    // The locks the editor's own padlocks show.
    uint64_t EditorShows() const
    {
        auto padlock = [](const Padlock* p, uint64_t readBit, uint64_t writeBit) {
            return (p->state == 2 ? readBit : 0) | (p->state != 0 ? writeBit : 0);
        };
        return padlock(editor->m_networkLock, IComm::kAccessNetworkRead, IComm::kAccessNetworkWrite) |
               padlock(editor->m_sourcesLock, IComm::kAccessSourcesRead, IComm::kAccessSourcesWrite) |
               (editor->m_frontLock->state != 0 ? uint64_t(IComm::kAccessFrontLocked) : uint64_t(0));
    }
    // What the amplifier reported after now is in the tree: it changes its
    // label and the tree shows the new one.
    bool ReportsTaken(const std::shared_ptr<ampsim::Amplifier>& amp)
    {
        static int n = 0;
        return AmpText(amp, 0x0002, u"Rack " + std::u16string(1, char16_t(u'a' + n++ % 26)),
                       Sel("About", "Label"));
    }
    bool LinkOnline(uint64_t id) const
    {
        const auto device = listener->FindDevice(IComm::Listener::DeviceName(id));
        return device && device->IsOnline();
    }
    // The status lines logged (what the status bar shows) that hold `text`.
    static int StatusLines(const guitest::LogCapture& log, const wxString& text)
    {
        int n = 0;
        for (const auto& r : log.records)
            if (r.level == wxLOG_Status && r.text.Contains(text))
                ++n;
        return n;
    }

    DeviceSecurityEditor* editor = nullptr;
};

// The editor asks for the whole preset library when it opens (110 reads);
// under 20 % loss those take many seconds, and one of them unanswered four
// times takes the link offline, which used to drop the locks waiting
// behind them.
TEST_F(SecurityLocksTest, LocksSetUnderLossAreHeldByTheAmplifier)
{
    enum Lock { kNetwork, kSources, kFront };
    const struct {
        const char* name;
        std::vector<Lock> clicks;
        uint64_t locks;
    } cases[] = {
        {"network", {kNetwork}, IComm::kAccessNetworkWrite},
        {"audio sync sources", {kSources}, IComm::kAccessSourcesWrite},
        {"network, then the sources at once",
         {kNetwork, kSources},
         IComm::kAccessNetworkWrite | IComm::kAccessSourcesWrite},
        {"sources hidden", {kSources, kSources}, IComm::kAccessSourcesRead | IComm::kAccessSourcesWrite},
        {"front panel", {kFront}, IComm::kAccessFrontLocked},
    };
    uint64_t id = 0x10C0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto amp = Start(++id, 1);
        ASSERT_TRUE(amp);
        ASSERT_EQ(AmpLocks(amp), 0u);
        SetLoss(amp, 0.2);
        OpenEditor();
        for (Lock lock : c.clicks) {
            wxWindow* padlock = lock == kNetwork   ? static_cast<wxWindow*>(editor->m_networkLock)
                                : lock == kSources ? static_cast<wxWindow*>(editor->m_sourcesLock)
                                                   : static_cast<wxWindow*>(editor->m_frontLock);
            guitest::Click(padlock, wxPoint(8, 8));
        }
        EXPECT_EQ(ShownLocks(), c.locks);
        // The amplifier gets the locks ahead of the library reads that
        // waited when they were set, and the editor keeps showing them.
        std::set<uint32_t> readBefore;
        EXPECT_TRUE(WaitFor([&] {
            if (AmpLocks(amp) != c.locks)
                return false;
            for (const auto& r : amp->Requests())
                if (r.code == IComm::kCmdPresetInfo && r.args.size() >= 4)
                    readBefore.insert(r.args[0] | r.args[1] << 8 | r.args[2] << 16 |
                                      uint32_t(r.args[3]) << 24);
            return true;
        })) << "the amplifier holds 0x"
            << std::hex << AmpLocks(amp) << ", the editor shows 0x" << ShownLocks();
        EXPECT_LT(readBefore.size(), 50u) << "the locks waited behind the preset library's reads";
        EXPECT_EQ(ShownLocks(), c.locks);
        // Its reports since then, taken into the tree, hold them too.
        EXPECT_TRUE(ReportsTaken(amp));
        EXPECT_EQ(ShownLocks(), c.locks);
        EXPECT_EQ(EditorShows(), c.locks);
        EXPECT_EQ(AmpLocks(amp), c.locks);
        CloseEditor();
        SetLoss(amp, 0.0);
    }
}

// Set while the link has taken the amplifier offline for a moment (a read
// went unanswered four times; its beacons are still to come), the lock is
// sent again once the amplifier is heard from, and the padlock stays shown
// locked meanwhile.
TEST_F(SecurityLocksTest, ALockSetWhileTheLinkIsDownIsSentOnceTheAmplifierIsHeardAgain)
{
    constexpr uint64_t kId = 0x10D1;
    auto amp = Start(kId, 1);
    ASSERT_TRUE(amp);
    guitest::LogCapture log;
    SetLinkDown(amp, true);
    OpenEditor();  // its library reads are what the link waits for
    ASSERT_TRUE(WaitFor([&] { return !LinkOnline(kId); }));
    guitest::Click(editor->m_networkLock, wxPoint(8, 8));
    EXPECT_EQ(ShownLocks(), IComm::kAccessNetworkWrite);
    guitest::Pump();
    SetLinkDown(amp, false);
    EXPECT_TRUE(WaitFor([&] { return AmpLocks(amp) == IComm::kAccessNetworkWrite; }))
        << "the amplifier holds 0x" << std::hex << AmpLocks(amp);
    EXPECT_TRUE(ReportsTaken(amp));
    EXPECT_EQ(ShownLocks(), IComm::kAccessNetworkWrite);
    EXPECT_EQ(EditorShows(), IComm::kAccessNetworkWrite);
    EXPECT_EQ(StatusLines(log, "not set"), 0);
}

// A lock the amplifier refuses, or one that cannot reach it before it is
// taken offline, is told in a status line (the status bar and the log), and
// the padlock shows what the amplifier holds.
TEST_F(SecurityLocksTest, ALockThatCouldNotBeSetIsTold)
{
    const struct {
        const char* name;
        bool refused;  // else the link stays down until the amplifier is offline
        const char* reason;
    } cases[] = {
        {"refused", true, "Access denied"},
        {"taken offline", false, "Device is offline"},
    };
    uint64_t id = 0x10E0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto amp = Start(++id, 1);
        ASSERT_TRUE(amp);
        ASSERT_TRUE(AmpText(amp, 0x0002, u"Rack 7", Sel("About", "Label")));
        guitest::LogCapture log;
        if (c.refused) {
            ampsim::Faults f = amp->GetFaults();
            f.statusesByCode[ampsim::kCmdSetProperty] = {IComm::kDeviceAccessDenied};
            amp->SetFaults(f);
        } else {
            SetLinkDown(amp, true);
        }
        OpenEditor();
        guitest::Click(editor->m_networkLock, wxPoint(8, 8));
        if (!c.refused) {
            // The link gives up (the read ahead of the lock goes unanswered),
            // then the supervision takes the amplifier offline.
            ASSERT_TRUE(WaitFor([&] { return !LinkOnline(id); }));
            ASSERT_TRUE(TakeOffline(amp));
            SetLinkDown(amp, false);
            amp->SendBeacon();
        }
        const wxString told = wxString("Security settings of Rack 7 not set: ") + c.reason;
        EXPECT_TRUE(WaitFor([&] { return StatusLines(log, told) > 0; }));
        EXPECT_TRUE(WaitFor([&] { return ShownLocks() == 0 && IsOnline(id); }))
            << "shown 0x" << std::hex << ShownLocks();
        EXPECT_TRUE(ReportsTaken(amp));
        EXPECT_EQ(ShownLocks(), 0u);
        EXPECT_EQ(EditorShows(), 0u);
        EXPECT_EQ(AmpLocks(amp), 0u);
        EXPECT_EQ(StatusLines(log, "not set"), 1);
        CloseEditor();
    }
}

}  // namespace
