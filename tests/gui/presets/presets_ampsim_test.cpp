// The Presets page of the program as its start-up builds it, against
// simulated amplifiers that keep presets as amplifiers do: a stored preset
// holds the amplifier's settings, a recall puts them back on the pages and
// names the preset on the Overview, and what travels between amplifiers
// and files is the stored image itself.
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include <wx/filename.h>
#include <wx/textctrl.h>

#include "gui/chain/delaypanel.h"
#include "gui/chain/gainpanel.h"
#include "gui/dashboard.h"
#include "gui/mainframe.h"
#include "gui/overview/overviewpage.h"
#include "gui/overview/overviewpanel.h"
#include "gui/pane/filedialog.h"
#include "gui/presets/presetstoredlg.h"
#include "gumctrl/boundcontrols.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "links/listener.h"
#include "model/gui_paths.h"
#include "preset/presetconvert.h"
#include "preset/presetfile.h"
#include "preset/presetformat.h"
#include "support/program.h"
#include "tests/gui/presets/presetpanel_fixture.h"
#include "tools/ampsim/presets.h"
#include "tools/ampsim/sim.h"
#include "widgets/invisiblebook.h"

using namespace presettest;

namespace {

constexpr uint64_t kFirst = 0x7A1, kSecond = 0x7A2;
constexpr uint32_t kOutGain = 0x2074, kOutMute = 0x2068, kInMute = 0x2064;
constexpr int kPresetsPage = 0, kOutputDelayPage = 15, kOutputGainPage = 21;

constexpr uint32_t V(int a, int b, int c, int d = 0)
{
    return uint32_t(a) << 24 | b << 16 | c << 8 | d;
}

class PresetsOnAmplifiers : public guitest::ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        main = Start();
        ASSERT_NE(main, nullptr);
        listener = IComm::Listener::Instance();
        sim = std::make_unique<ampsim::Simulator>("127.0.0.1", listener->BoundPort());
        InvisibleBook* book = main->GetDashboard()->m_book;
        page = dynamic_cast<PresetPanel*>(book->GetPage(kPresetsPage));
        gains = dynamic_cast<GainOutPanel*>(book->GetPage(kOutputGainPage));
        delays = dynamic_cast<DelayPanel*>(book->GetPage(kOutputDelayPage));
        ASSERT_TRUE(page && gains && delays);
        page->SetRefreshTimer(std::make_unique<ManualTimer>());
        overview = dynamic_cast<OverviewPanel*>(main->GetDockManager().GetPane("Overview").window);
        ASSERT_NE(overview, nullptr);
        folder = wxFileName::CreateTempFileName("presets");
        wxRemoveFile(folder);
        wxFileName::Mkdir(folder);
    }
    void TearDown() override
    {
        Close([this] {
            amps.clear();
            sim.reset();
        });
        wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
        ProgramTest::TearDown();
    }

    // A K² 48 (unless said) with `presets` stored presets, beaconing and
    // reporting every 20 ms; waits until the program has it online.
    std::shared_ptr<ampsim::Amplifier> Add(uint64_t id, uint32_t firmware = V(2, 4, 1), int presets = 0,
                                           int model = 1)
    {
        ampsim::Config c;
        c.deviceId = id;
        c.model = model;
        c.firmware[0] = firmware;
        c.beaconPeriodMs = 20;
        c.dataChangePeriodMs = 20;
        c.presets = ampsim::SamplePresets(model, firmware, presets);
        return Add(c);
    }
    std::shared_ptr<ampsim::Amplifier> Add(const ampsim::Config& c)
    {
        auto amp = sim->Add(c);
        amps.push_back(amp);
        amp->SendBeacon();
        EXPECT_TRUE(guitest::WaitFor([&] {
            bool on = false;
            return Get(Dev(c.deviceId, "About", "Online"), on) && on;
        })) << "amplifier "
            << c.deviceId << " not online";
        // Its registration taken on (the configuration counter has stood
        // still for ten beacons) and every report of it applied: a change
        // the test makes is then not met by a resynchronisation from a
        // beacon sent before it.
        uint32_t counter = 0;
        auto since = std::chrono::steady_clock::now();
        EXPECT_TRUE(guitest::WaitFor([&] {
            const auto now = std::chrono::steady_clock::now();
            if (amp->Registered().empty() || amp->ConfigCounter() != counter) {
                counter = amp->ConfigCounter();
                since = now;
                return false;
            }
            std::lock_guard<std::mutex> lock(listener->Results().Mutex());
            return now - since > std::chrono::milliseconds(10 * c.beaconPeriodMs) &&
                   listener->Results().Size() == 0;
        })) << "amplifier "
            << c.deviceId << " not settled";
        guitest::Pump();
        return amp;
    }
    // The amplifier selected and its Presets page shown, at the slot.
    void Open(uint64_t id, int category, int preset)
    {
        gum::Tree::Get()->SetVariable(gum::Intern("$SELECTED_DEVICE"),
                                      gum::Intern(IComm::Listener::DeviceName(id)));
        gum::GuardedSet<int8_t>(gum::Tree::Get(), 7, nullptr, PathGuiCurrentFunction,
                                &gum::Property::SetValue,
                                int8_t(kPresetsPage));  // false when the page is already shown
        guitest::Pump();
        ChooseRow(page->m_categoryList, category);
        ChooseRow(page->m_presetList, preset);
    }

    static gum::Path Dev(uint64_t id, const wxString& element, const char* property)
    {
        return IComm::Listener::DevicePath(id) + gum::Path(element, property);
    }
    template <class T>
    static bool Get(const gum::Path& path, T& value)
    {
        return gum::GuardedGet<T>(gum::Tree::Get(), 7, path, &gum::Property::GetValue, value);
    }
    template <class T>
    static bool Set(const gum::Path& path, const T& value)
    {
        static gum::Proxy writer;  // a page's level: the change goes to the amplifier
        writer.SetLevel(5);
        return gum::GuardedSet<T>(gum::Tree::Get(), 5, &writer, path, &gum::Property::SetValue, value);
    }
    static double OutGainDb(uint64_t id, int k)
    {
        double db = 0;
        Get(Dev(id, wxString::Format("Audio/Outputs/Out %d/Gain", k + 1), "Gain"), db);
        return db;
    }
    static double PeqGain(uint64_t id, int k)
    {
        double db = 0;
        Get(Dev(id, wxString::Format("Audio/Outputs/Out %d/PEQ/Band 1", k + 1), "Gain"), db);
        return db;
    }
    bool AmpGain(const ampsim::Amplifier& amp, int k, float factor)
    {
        float f = 0;
        return amp.GetFloat(kOutGain + k, f) && std::fabs(f - factor) < 1e-4f;
    }
    static bool AmpFlag(const ampsim::Amplifier& amp, uint32_t id)
    {
        uint32_t v = 0;
        return amp.GetU32(id, v) && v != 0;
    }
    wxString OverviewCategory() const { return overview->GetCurrentPage()->CategoryField()->GetLabel(); }
    wxString OverviewPreset() const { return overview->GetCurrentPage()->PresetField()->GetLabel(); }
    std::vector<wxString> VirtualDevices() const
    {
        wxArrayString names;
        gum::Tree::Get()->GetElementNames(7, gum::DevicesPath + gum::Path("*"), names);
        std::vector<wxString> out;
        for (const wxString& n : names)
            if (n.StartsWith("Virtual device #"))
                out.push_back(n);
        return out;
    }
    // The stored preset of a slot, decoded.
    static std::unique_ptr<PresetImage> Stored(const ampsim::Amplifier& amp, uint32_t slot)
    {
        auto image = std::make_unique<PresetImage>();
        ResetPresetImage(*image, 4);
        const auto presets = amp.StoredPresets();
        const auto it = presets.find(slot);
        if (it == presets.end() ||
            !ConvertDevicePreset(*image, it->second, amp.GetConfig().model,
                                 ampsim::StoredPresetFormat(amp.GetConfig().firmware[0])))
            return nullptr;
        return image;
    }
    static double Db(float factor) { return 20 * std::log10(std::fabs(factor)); }
    static double Distance(uint64_t id, int k)
    {
        double metres = 0;
        Get(Dev(id, wxString::Format("Audio/Outputs/Out %d/Delay", k + 1), "Distance"), metres);
        return metres;
    }
    // Whether the device's outputs hold the image's gains, delays and
    // first PEQ bands (the amplifier reports them in several packets).
    static bool Holds(uint64_t id, const PresetImage& image, int outputs = 8)
    {
        for (int k = 0; k < outputs; ++k)
            if (std::fabs(OutGainDb(id, k) - Db(image.outputs[k].gain)) > 0.05 ||
                std::fabs(Distance(id, k) - image.outputs[k].delay.distance) > 1e-4 ||
                std::fabs(PeqGain(id, k) - image.outputs[k].peq.bands[0].gain) > 1e-3)
                return false;
        return true;
    }
    // The delay page's milliseconds for a distance.
    double Ms(double metres) const
    {
        return DelayPanel::MetresToMilliseconds(metres, delays->SpeedOfSound());
    }

    MainFrame* main = nullptr;
    IComm::Listener* listener = nullptr;
    PresetPanel* page = nullptr;
    GainOutPanel* gains = nullptr;
    DelayPanel* delays = nullptr;
    OverviewPanel* overview = nullptr;
    wxString folder;
    std::unique_ptr<ampsim::Simulator> sim;
    std::vector<std::shared_ptr<ampsim::Amplifier>> amps;
};

// "Save" in category 1, slot 4: the amplifier stores its own settings there
// and makes the slot its current preset, which the Overview names; changed
// settings and a "Recall" bring the stored ones back onto the pages.
TEST_F(PresetsOnAmplifiers, StoreThenRecallShowsTheStoredValuesAndNamesThePreset)
{
    auto amp = Add(kFirst);
    Open(kFirst, 1, 3);
    ASSERT_TRUE(gains->GainFaders()[1]->SetValueAndNotify(-6.0));  // Out 2 on the gain page
    const gum::Path delay = Dev(kFirst, "Audio/Outputs/Out 1/Delay", "Distance");
    ASSERT_TRUE(Set(Dev(kFirst, "Audio/Outputs/Out 1/Delay", "Enable"), true));
    ASSERT_TRUE(Set(delay, 2.5));
    ASSERT_TRUE(Set(Dev(kFirst, "Audio/Outputs/Out 1/PEQ/Band 1", "Gain"), 4.0));
    ASSERT_TRUE(guitest::WaitFor([&] { return AmpGain(*amp, 1, float(std::pow(10.0, -6.0 / 20))); }));

    guitest::ModalAnswers answers;
    answers.OnDialog([](wxDialog* d) {
        auto* store = dynamic_cast<PresetStoreDlg*>(d);
        if (!store)
            return int(wxID_OK);
        store->m_name->ChangeValue("Stored2");
        store->m_description->ChangeValue("Front fill");
        return int(wxID_OK);
    });
    Press(page->m_saveButton);
    ASSERT_TRUE(guitest::WaitFor([&] { return OverviewPreset() == "4/ Stored2"; })) << OverviewPreset();
    EXPECT_EQ(OverviewCategory(), "1/ Category 1");
    const uint32_t slot = 1u << 16 | 3u;
    auto image = Stored(*amp, slot);
    ASSERT_TRUE(image);
    EXPECT_NEAR(Db(image->outputs[1].gain), -6.0, 0.01);
    EXPECT_NEAR(image->outputs[0].delay.distance, 2.5, 1e-4);
    EXPECT_EQ(image->outputs[0].delay.bypass, 0u);
    EXPECT_NEAR(image->outputs[0].peq.bands[0].gain, 4.0, 1e-4);

    // Other settings, then the stored ones back.
    ASSERT_TRUE(gains->GainFaders()[1]->SetValueAndNotify(-12.0));
    ASSERT_TRUE(Set(delay, 7.0));
    ASSERT_TRUE(Set(Dev(kFirst, "Audio/Outputs/Out 1/PEQ/Band 1", "Gain"), -3.0));
    ASSERT_TRUE(guitest::WaitFor([&] { return AmpGain(*amp, 1, float(std::pow(10.0, -12.0 / 20))); }));
    Press(page->m_recallButton);
    EXPECT_TRUE(guitest::WaitFor([&] { return std::fabs(gains->GainFaders()[1]->GetValue() + 6.0) < 0.05; }))
        << gains->GainFaders()[1]->GetValue();
    EXPECT_TRUE(guitest::WaitFor([&] {
        return std::fabs(delays->TimeFields()[0]->GetValue() - Ms(2.5)) < 0.01;
    })) << delays->TimeFields()[0]->GetValue();
    EXPECT_TRUE(guitest::WaitFor([&] { return std::fabs(PeqGain(kFirst, 0) - 4.0) < 1e-3; }));
    EXPECT_EQ(OverviewPreset(), "4/ Stored2");
}

// A stored preset recalled: every value it holds, the mutes of the outputs
// too, and its name; the same after the program quits and starts again.
TEST_F(PresetsOnAmplifiers, RecallOfAStoredPresetAndTheCurrentPresetAfterARestart)
{
    auto amp = Add(kFirst, V(2, 4, 1), 4);
    const uint32_t slot = 1u << 16 | 2u;  // "Stored 3"
    const auto image = Stored(*amp, slot);
    ASSERT_TRUE(image);
    EXPECT_TRUE(guitest::WaitFor([&] { return OverviewPreset() == "(Default)"; }));  // no stored preset yet
    Open(kFirst, 1, 2);
    Press(page->m_recallButton);
    EXPECT_TRUE(guitest::WaitFor([&] { return Holds(kFirst, *image); }));
    // The gain and delay pages show them.
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(gains->GainFaders()[k]->GetValue(), Db(image->outputs[k].gain), 0.05);
        EXPECT_NEAR(delays->TimeFields()[k]->GetValue(), Ms(image->outputs[k].delay.distance), 0.01);
    }
    EXPECT_TRUE(guitest::WaitFor([&] { return OverviewPreset() == "3/ Stored 3"; })) << OverviewPreset();
    EXPECT_EQ(OverviewCategory(), "1/ Category 1");

    // Quit and start again: the amplifiers, still running, report to the
    // new program, which shows the current preset at once.
    Close();
    main = Start();
    ASSERT_NE(main, nullptr);
    sim->SetListener("127.0.0.1", IComm::Listener::Instance()->BoundPort());
    amp->SendBeacon();
    overview = dynamic_cast<OverviewPanel*>(main->GetDockManager().GetPane("Overview").window);
    ASSERT_NE(overview, nullptr);
    gum::Tree::Get()->SetVariable(gum::Intern("$SELECTED_DEVICE"),
                                  gum::Intern(IComm::Listener::DeviceName(kFirst)));
    EXPECT_TRUE(guitest::WaitFor([&] { return OverviewPreset() == "3/ Stored 3"; })) << OverviewPreset();
}

// "Recall & Mute" by firmware: the amplifier's own recall with mute, a
// recall followed by the program's mutes, or the program's own recall.
// Every output ends muted and no input, and the preset's values are in place.
TEST_F(PresetsOnAmplifiers, RecallAndMuteMutesEveryOutputAndNoInput)
{
    struct Case {
        uint32_t firmware;
        int model;
    };
    const Case cases[] = {{V(2, 4, 1), 1}, {V(1, 3, 0, 3), 1}, {V(1, 3, 1, 1), 1}, {V(2, 4, 1), 0}};
    uint64_t id = kFirst;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.firmware << " model " << c.model);
        auto amp = Add(++id, c.firmware, 1, c.model);
        const int outputs = c.model == 0 ? 6 : 8;
        const auto image = Stored(*amp, 1u << 16);
        ASSERT_TRUE(image);
        Open(id, 1, 0);
        guitest::ModalAnswers answers(wxID_OK);
        Press(page->m_recallMuteButton);
        EXPECT_TRUE(answers.Dialogs().empty());
        EXPECT_TRUE(guitest::WaitFor([&] {
            for (int k = 0; k < outputs; ++k) {
                bool muted = false;
                if (!AmpFlag(*amp, kOutMute + k) ||
                    !Get(Dev(id, wxString::Format("Audio/Outputs/Out %d/Mute", k + 1), "Mute"), muted) ||
                    !muted)
                    return false;
            }
            return std::fabs(OutGainDb(id, 0) - Db(image->outputs[0].gain)) < 0.05;
        }));
        for (int i = 0; i < (c.model == 0 ? 2 : 4); ++i) {
            bool muted = true;
            EXPECT_TRUE(Get(Dev(id, wxString::Format("Audio/Inputs/In %c/Mute", 'A' + i), "Mute"), muted));
            EXPECT_FALSE(muted) << i;
            EXPECT_FALSE(AmpFlag(*amp, kInMute + i)) << i;
        }
    }
}

// "Erase" of the current preset: the slot is empty on the amplifier, the
// page shows it so after the next refresh, and the Overview names no preset.
TEST_F(PresetsOnAmplifiers, EraseEmptiesTheSlotAndEndsTheCurrentPreset)
{
    auto amp = Add(kFirst, V(2, 4, 1), 2);
    Open(kFirst, 1, 1);
    Press(page->m_recallButton);
    ASSERT_TRUE(guitest::WaitFor([&] { return OverviewPreset() == "2/ Stored 2"; })) << OverviewPreset();
    guitest::ModalAnswers answers(wxID_YES);
    Press(page->m_eraseButton);
    EXPECT_TRUE(guitest::WaitFor([&] { return amp->StoredPresets().count(1u << 16 | 1u) == 0; }));
    EXPECT_TRUE(guitest::WaitFor([&] { return !OverviewPreset().StartsWith("2/"); })) << OverviewPreset();
    EXPECT_EQ(OverviewCategory(), "");
    page->RefreshTick();
    EXPECT_TRUE(guitest::WaitFor([&] { return Cell(page->m_presetList, 1, 2) == "[empty]"; }));
    EXPECT_EQ(Cell(page->m_presetList, 0, 2), "Stored 1");
    EXPECT_EQ(amp->StoredPresets().size(), 1u);
}

// "Preview/Edit" of a slot stored from changed settings: a virtual device
// with those settings and the preset's name; the amplifier is not changed.
TEST_F(PresetsOnAmplifiers, PreviewOfAStoredSlotHoldsItsValuesAndName)
{
    auto amp = Add(kFirst);
    Open(kFirst, 2, 0);
    ASSERT_TRUE(gains->GainFaders()[2]->SetValueAndNotify(-9.0));
    ASSERT_TRUE(guitest::WaitFor([&] { return AmpGain(*amp, 2, float(std::pow(10.0, -9.0 / 20))); }));
    guitest::ModalAnswers answers;
    answers.OnDialog([](wxDialog* d) {
        if (auto* store = dynamic_cast<PresetStoreDlg*>(d))
            store->m_name->ChangeValue("Side fill");
        return int(wxID_OK);
    });
    Press(page->m_saveButton);
    ASSERT_TRUE(guitest::WaitFor([&] { return amp->StoredPresets().count(2u << 16) == 1; }));
    ASSERT_TRUE(gains->GainFaders()[2]->SetValueAndNotify(0.0));
    ASSERT_TRUE(guitest::WaitFor([&] { return AmpGain(*amp, 2, 1.0f); }));

    Press(page->m_previewButton);
    const auto made = VirtualDevices();
    ASSERT_EQ(made.size(), 1u);
    const gum::Path device("/Global/Project/Devices/" + made[0]);
    wxString label;
    EXPECT_TRUE(Get(device + gum::Path("About", "Label"), label));
    EXPECT_EQ(label, "Side fill");
    double db = 0;
    EXPECT_TRUE(Get(device + gum::Path("Audio/Outputs/Out 3/Gain", "Gain"), db));
    EXPECT_NEAR(db, -9.0, 0.05);
    EXPECT_TRUE(AmpGain(*amp, 2, 1.0f));
}

// "Save to file" of a stored slot, "Load from file" of that file into a
// slot of another amplifier of the model, "Recall" there: the same values.
TEST_F(PresetsOnAmplifiers, FileOfOneAmplifiersPresetRecalledOnAnother)
{
    auto from = Add(kFirst, V(2, 4, 1), 3);
    auto to = Add(kSecond);
    const auto image = Stored(*from, 1u << 16 | 1u);
    ASSERT_TRUE(image);
    const wxString path = folder + wxFILE_SEP_PATH + "moved.svp";
    auto answerFile = [&](guitest::ModalAnswers& answers) {
        answers.OnDialog([&](wxDialog* d) {
            auto* f = dynamic_cast<FileDialog*>(d);
            if (!f)
                return int(wxID_NONE);
            f->SetPath(path);
            return int(wxID_OK);
        });
    };
    Open(kFirst, 1, 1);
    {
        guitest::ModalAnswers answers;
        answerFile(answers);
        Press(page->m_saveFileButton);
    }
    const PresetFileReadResult file = ReadPresetFile(path);
    ASSERT_EQ(file.status, PresetFileStatus::Ok);
    EXPECT_EQ(file.data.bytes, from->StoredPresets().at(1u << 16 | 1u));

    Open(kSecond, 3, 6);
    {
        guitest::ModalAnswers answers;
        answerFile(answers);
        Press(page->m_loadFileButton);
        EXPECT_EQ(answers.Dialogs().size(), 1u);  // the file dialog alone: same model and format
    }
    ASSERT_EQ(to->StoredPresets().count(3u << 16 | 6u), 1u);
    Press(page->m_recallButton);
    EXPECT_TRUE(guitest::WaitFor([&] { return Holds(kSecond, *image); }));
    // The first amplifier, recalled the same, holds the same values.
    Open(kFirst, 1, 1);
    Press(page->m_recallButton);
    EXPECT_TRUE(guitest::WaitFor([&] { return Holds(kFirst, *image); }));
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(OutGainDb(kSecond, k), OutGainDb(kFirst, k)) << k;
        EXPECT_EQ(Distance(kSecond, k), Distance(kFirst, k)) << k;
    }
    Open(kSecond, 3, 6);
    EXPECT_TRUE(guitest::WaitFor([&] { return OverviewPreset() == "7/ Stored 2"; })) << OverviewPreset();
}

// A preset whose bytes are shorter than their format: "Preview/Edit",
// "Save to file" and the program's own "Recall & Mute" say so and make
// nothing of it.
TEST_F(PresetsOnAmplifiers, UnreadablePresetFromTheAmplifierIsReportedAndUsedForNothing)
{
    enum Action { kPreview, kSaveToFile, kRecallMute };
    struct Case {
        uint32_t firmware;
        Action action;
    };
    const Case cases[] = {{V(2, 4, 1), kPreview},
                          {V(1, 3, 1, 1), kPreview},
                          {V(2, 4, 1), kSaveToFile},
                          {V(1, 3, 1, 1), kRecallMute}};
    uint64_t id = kFirst;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.firmware << " action " << c.action);
        ampsim::Config config;
        config.deviceId = ++id;
        config.model = 1;
        config.firmware[0] = c.firmware;
        config.beaconPeriodMs = 20;
        config.dataChangePeriodMs = 20;
        config.presets[1u << 16] = std::vector<uint8_t>(19, 0);
        auto amp = Add(config);
        Open(id, 1, 0);
        amp->SetFloat(kOutGain, float(std::pow(10.0, -3.0 / 20)));  // Out 1 at -3 dB
        ASSERT_TRUE(guitest::WaitFor([&] { return std::fabs(OutGainDb(id, 0) + 3.0) < 0.05; }));
        guitest::ModalAnswers answers(wxID_OK);
        Button* const buttons[] = {page->m_previewButton, page->m_saveFileButton, page->m_recallMuteButton};
        Press(buttons[c.action]);
        ASSERT_EQ(answers.Dialogs().size(), 1u);  // no file dialog either
        EXPECT_EQ(answers.Dialogs()[0].title, "Error");
        EXPECT_EQ(answers.Dialogs()[0].message, kUnreadablePresetMessage);
        EXPECT_TRUE(VirtualDevices().empty());
        guitest::Pump();
        EXPECT_FALSE(AmpFlag(*amp, kOutMute));
        EXPECT_NEAR(OutGainDb(id, 0), -3.0, 0.05);
        EXPECT_TRUE(AmpGain(*amp, 0, float(std::pow(10.0, -3.0 / 20))));
    }
}

}  // namespace
