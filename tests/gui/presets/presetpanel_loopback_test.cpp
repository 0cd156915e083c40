// The Presets page against simulated amplifiers on loopback: the timed
// refresh, what each button makes the amplifier receive by firmware, the
// preview as a virtual device, and preset files saved and loaded.
#include <algorithm>
#include <cmath>
#include <set>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/textctrl.h>

#include "protocol/accessflags.h"
#include "protocol/requests.h"
#include "gui/pane/filedialog.h"
#include "gui/presets/presetstoredlg.h"
#include "tests/gui/gui_test_util.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "gum/utils.h"
#include "tests/gui/logcapture.h"
#include "model/gui_paths.h"
#include "preset/presetconvert.h"
#include "preset/presetfile.h"
#include "preset/presetformat.h"
#include "tests/gui/presets/presetpanel_fixture.h"
#include "support/loopback.h"
#include "tools/ampsim/presets.h"

using namespace presettest;

namespace {

// Default device id. Tests that go through several amplifiers count upwards from it, so each
// amplifier gets an id of its own.
constexpr uint64_t kId = 0x5E1;
// Command codes as the simulator records them in ReceivedRequest::code. The tests compare them to
// tell what the page really sent.
constexpr uint32_t kCmdGetProperty = 0x02000003;
constexpr uint32_t kCmdSetProperty = 0x02000002;
constexpr uint32_t kCmdPresetInfo = 0x07000002;
constexpr uint32_t kCmdGetPresetChunk = 0x07000007;
constexpr uint32_t kCmdPutPresetChunk = 0x07000005;
// Property id of the first output's mute. The other outputs follow one by one, so output k,
// counted from 0, has 0x2068 + k.
constexpr uint32_t kIdFirstOutputMute = 0x2068;
// The category sits in the upper 16 bits and the preset in the lower 16: 3 << 16 | 4 is 0x30004.
constexpr uint32_t kSlot = 3u << 16 | 4u;  // category 3, preset 4

// Packs a firmware version with one byte per part, so versions compare as numbers: V(2, 4, 1) is
// 0x02040100. Each part must stay within 0 to 255 or it spills into its neighbour.
constexpr uint32_t V(int a, int b, int c, int d = 0)
{
    return uint32_t(a) << 24 | b << 16 | c << 8 | d;
}

// The leading blanks belong to the message and are compared too.
const wxString kRetrieveFailed = "  Unable to retrieve preset from the device.";
const wxString kHint =
    "\n\nPlease update the device's firmware using the [Firmware manager] in the [Tools] menu.";

template <std::size_t N>
void SetLabel(preset::Utf16Field<N>& field, const char16_t* text)
{
    // Clearing the whole field first leaves zeros behind a label shorter than the one before.
    field.fill(0);
    // The last unit stays zero whatever the length of the text: a field of N units takes at most N
    // - 1 characters, and a longer label is cut.
    for (size_t i = 0; text[i] != 0 && i + 1 < field.size(); ++i)
        field[i] = text[i];
}

// A format-9 preset of the model named "Main L+R" whose first output's gain
// is halved (about -6 dB).
std::vector<uint8_t> StoredPreset(int model)
{
    int inputs = 0, outputs = 0;
    PresetModelChannels(model, inputs, outputs);
    auto image = std::make_unique<PresetImage>();
    // The image is set up for the model's number of inputs; the number of outputs is not needed
    // here.
    InitPresetImage(*image, inputs);
    SetLabel(image->header.label, u"Main L+R");
    // The gain is a linear factor. The preview test reads it back in decibels: 20 * log10(0.5) is
    // about -6.02.
    image->outputs[0].gain = 0.5f;
    return BuildPresetFileData(*image, model).bytes;
}

// Puts the page in a frame with a timer the test fires by hand and connects it to a simulated
// amplifier. A test starts an amplifier, drops the traffic this caused with ReceivedSoFar, acts on
// the page, and calls ReceivedSoFar again to see what the action sent.
class PresetLoopbackTest : public guitest::LoopbackTest {
protected:
    wxSize FrameSize() const override { return wxSize(1120, 420); }

    void SetUp() override
    {
        LoopbackTest::SetUp();
        page = new PresetPanel(panel);
        auto timer = std::make_unique<ManualTimer>();
        // The plain pointer is taken before the page becomes the owner of the timer; it is good as
        // long as the page keeps that timer.
        clock = timer.get();
        page->SetRefreshTimer(std::move(timer));
        FillPanel(page);
        folder = wxFileName::CreateTempFileName("presets");
        // CreateTempFileName creates a file. It is removed so that its unique name can serve for a
        // folder.
        wxRemoveFile(folder);
        wxFileName::Mkdir(folder);
    }
    void TearDown() override
    {
        // The test's hold on the amplifier is dropped before the base class takes down what the
        // amplifier runs on.
        amp.reset();
        wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
        LoopbackTest::TearDown();
    }

    // An amplifier of the model and firmware with a stored preset in the
    // slot the page then makes current (category 3, preset 4).
    void Start(uint32_t firmware, int model = 1, bool storePreset = true, uint64_t deviceId = kId)
    {
        id = deviceId;
        ampsim::Config c = Amp(id, model);
        c.firmware[0] = firmware;
        // Without this the slot is empty, which the tests of failed downloads and of uploads rely
        // on.
        if (storePreset)
            c.presets[kSlot] = StoredPreset(model);
        StartWith(c);
    }
    // The amplifier of an earlier case stops first: cases that go through
    // several amplifiers would otherwise leave each beaconing every 20 ms,
    // and on a loaded machine the simulator's one thread then answers the
    // amplifier in use later than the device link waits (a preset chunk
    // given up after its four transmissions).
    void StartWith(const ampsim::Config& c)
    {
        for (const auto& earlier : sim->All())
            sim->Remove(earlier->DeviceId());
        amp.reset();
        id = c.deviceId;
        amp = AddAmplifier(c);
        // A failure here leaves StartWith but not the test that called it.
        ASSERT_NE(amp, nullptr);
        Select(id);
        // The preset list shows the chosen category, so the category row has to be chosen before
        // the preset row.
        ChooseRow(page->m_categoryList, 3);
        ChooseRow(page->m_presetList, 4);
    }
    wxString DeviceName() const { return IComm::Listener::DeviceName(id); }
    gum::Path Dev(const wxString& element, const char* property) const
    {
        return DevicePath(id) + gum::Path(element, property);
    }

    // Everything the amplifier received (since the last call) up to a date
    // request queued now: its queue is first in, first out.
    std::vector<ampsim::ReceivedRequest> ReceivedSoFar()
    {
        listener->SetDateTime(DeviceName(), IComm::DateTime{});
        auto before = ReceivedBeforeDate(*amp);
        // Forgets what has been handed out, so the next call begins after this marker. Tests also
        // call the function just to drop traffic they do not want to count, or to wait until
        // earlier requests have arrived.
        amp->ClearRequests();
        return before;
    }
    // The preset-information requests among them: the categories and the
    // slots asked for (a request sent again after a late reply counts once).
    struct InfoCount {
        int categories = 0, slots = 0;
    };
    // Collects ids in sets, so repeats do not count. A full refresh gives 10 categories and 10 x
    // 10 slots, 110 in all.
    static InfoCount CountInfo(const std::vector<ampsim::ReceivedRequest>& requests)
    {
        std::set<uint32_t> categories, slots;
        for (const auto& r : requests) {
            // The id takes the first four bytes; a shorter request has none to read.
            if (r.args.size() < 4)
                continue;
            const uint32_t arg = IComm::LoadU32(r.args.data());
            // A preset-information request carries the slot number. A category name is an ordinary
            // property read, recognised by its id lying among the ten category names.
            if (r.code == kCmdPresetInfo)
                slots.insert(arg);
            else if (r.code == kCmdGetProperty && arg >= IComm::kIdCategoryName &&
                     arg < IComm::kIdCategoryName + 10)
                categories.insert(arg);
        }
        return {static_cast<int>(categories.size()), static_cast<int>(slots.size())};
    }
    // Counts each request with the code, repeats included, unlike CountInfo.
    static int Count(const std::vector<ampsim::ReceivedRequest>& requests, uint32_t code)
    {
        return static_cast<int>(std::count_if(requests.begin(), requests.end(),
                                              [code](const auto& r) { return r.code == code; }));
    }
    // Gives the ids of the output mutes written, in the order received and with repeats. The value
    // written is not looked at, so an unmute would be listed as well.
    static std::vector<uint32_t> MutesSet(const std::vector<ampsim::ReceivedRequest>& requests)
    {
        std::vector<uint32_t> ids;
        for (const auto& r : requests)
            if (r.code == kCmdSetProperty && r.args.size() >= 4) {
                const uint32_t id = IComm::LoadU32(r.args.data());
                if (id >= kIdFirstOutputMute && id < kIdFirstOutputMute + 8)
                    ids.push_back(id);
            }
        return ids;
    }
    // k counts from 0 while the tree names outputs from 1: k = 0 reads "Out 1". A failed read also
    // gives false.
    bool OutputMuted(int k)
    {
        bool muted = false;
        return Get(Dev(wxString::Format("Audio/Outputs/Out %d/Mute", k + 1), "Mute"), muted) && muted;
    }

    // Answers the file dialog with a path (recording what it proposed).
    void AnswerFileDialog(guitest::ModalAnswers& answers, const wxString& path)
    {
        // The answer runs later, when a dialog opens, so it keeps its own copy of the path.
        answers.OnDialog([this, path](wxDialog* d) {
            if (auto* f = dynamic_cast<FileDialog*>(d)) {
                proposedFile = f->ProposedFile();
                // An empty path stands for the user cancelling the file dialog.
                if (path.empty())
                    return int(wxID_CANCEL);
                f->SetPath(path);
                return int(wxID_OK);
            }
            // Not a file dialog: wxID_NONE leaves the reply to the default the ModalAnswers object
            // was made with.
            return int(wxID_NONE);
        });
    }
    wxString InFolder(const wxString& name) const { return folder + wxFILE_SEP_PATH + name; }

    guitest::InSourceDir inSource;
    PresetPanel* page = nullptr;
    ManualTimer* clock = nullptr;
    std::shared_ptr<ampsim::Amplifier> amp;
    uint64_t id = kId;
    wxString folder;
    wxString proposedFile;
};

// ---- the timed refresh -------------------------------------------------------

TEST_F(PresetLoopbackTest, AsksForAllPresetInformationWhileShownAndNeverWhileHidden)
{
    // Hidden before the amplifier is selected, so that the later Show is what causes the first
    // requests.
    page->Hide();
    Start(V(2, 4, 1));
    ReceivedSoFar();

    page->Show();
    // Showing the page asks at once, without waiting for a tick: 10 category names and 10 x 10
    // slots.
    auto n = CountInfo(ReceivedSoFar());
    EXPECT_EQ(n.categories, 10);
    EXPECT_EQ(n.slots, 100);
    EXPECT_TRUE(clock->IsRunning());
    EXPECT_EQ(clock->lastPeriod, 5000);

    // Each tick asks for the whole list again, not just for what changed.
    page->RefreshTick();
    n = CountInfo(ReceivedSoFar());
    EXPECT_EQ(n.categories + n.slots, 110);

    page->Hide();
    EXPECT_FALSE(clock->IsRunning());
    // Stopping the timer cannot call back a tick already queued, so the tick itself has to ask for
    // nothing on a hidden page.
    page->RefreshTick();  // a tick already on its way
    n = CountInfo(ReceivedSoFar());
    EXPECT_EQ(n.categories + n.slots, 0);

    page->Show();
    // Drops the 110 requests of Show, so that the selection change is counted by itself.
    ReceivedSoFar();
    Select(kId);  // a selection change while shown
    n = CountInfo(ReceivedSoFar());
    EXPECT_EQ(n.categories + n.slots, 110);
}

TEST_F(PresetLoopbackTest, FirstFillShowsTheAmplifiersNamesOwnersDatesAndRights)
{
    ampsim::Config c = Amp(kId, 1);
    c.presets[kSlot] = StoredPreset(1);
    c.presets[3u << 16 | 0] = StoredPreset(1);
    // The first three texts come back in the list as name, description and owner in columns 2 to
    // 4, and the last value as the date in column 5.
    c.presetInfo[kSlot] = {u"Main L+R", u"Stadium", u"FOH", u"pw", 133795647090000000ull};
    c.presetInfo[3u << 16 | 0] = {u"Delays", u"", u"Sys", u"", 0};
    IComm::DeviceAccessFlags flags;
    flags.flags = IComm::kAccessAllowRecall | IComm::kAccessAllowMute;
    // Sets all 16 bits of category 0 for changing and for erasing. Category 3 gets a single bit
    // below, so the two masks differ.
    flags.modify[0] = flags.erase[0] = 0xFFFF;
    flags.erase[3] = 1u << 4;  // preset 4 of category 3 may not be erased
    c.deviceAccess = IComm::EncodeDeviceAccess(flags);
    amp = AddAmplifier(c);
    ASSERT_NE(amp, nullptr);
    const char16_t* names[] = {u"Factory Presets", u"Install", u"Theatre", u"Touring", u"Festival",
                               u"Monitors",        u"Delays",  u"Subs",    u"Spare",   u"Tests"};
    // The category names have to be on the amplifier before the page asks for them.
    for (uint32_t k = 0; k < 10; ++k)
        amp->SetText(ampsim::kPropCategoryName + k, names[k]);
    // Hidden while the device is selected, so that the fill starts with Show and its answers are
    // the ones waited for.
    page->Hide();
    Select(kId);
    page->Show();
    ChooseRow(page->m_categoryList, 3);
    // Slot texts, category names and access rights come in separate answers, so each is waited for
    // before the cells are read.
    ASSERT_TRUE(WaitFor([&] { return Cell(page->m_presetList, 4, 2) == "Main L+R"; }));
    ASSERT_TRUE(WaitFor([&] { return Cell(page->m_categoryList, 3, 2) == "Touring"; }));
    ASSERT_TRUE(WaitFor([&] { return CellImage(page->m_presetList, 4, 8) == 1; }));
    EXPECT_EQ(Cell(page->m_presetList, 4, 3), "Stadium");
    EXPECT_EQ(Cell(page->m_presetList, 4, 4), "FOH");
    EXPECT_EQ(Cell(page->m_presetList, 4, 5), "25/12/2024 01:45:09");
    // The flags set bit 4 of category 3 for erasing and not for changing, so column 8 carries
    // image 1 while columns 6 and 7 stay at 0.
    EXPECT_EQ(CellImage(page->m_presetList, 4, 6), 0);
    EXPECT_EQ(CellImage(page->m_presetList, 4, 7), 0);
    EXPECT_EQ(Cell(page->m_presetList, 0, 2), "Delays");
    // Slot 1 holds nothing on the amplifier and the list says so in words.
    EXPECT_EQ(Cell(page->m_presetList, 1, 2), "[empty]");
    ChooseRow(page->m_presetList, 4);
    EXPECT_EQ(MarkedRows(page->m_presetList), std::vector<long>{4});
    EXPECT_EQ(MarkedRows(page->m_categoryList), std::vector<long>{3});
    // The picture is taken last, when the lists are filled and the rows marked.
    EXPECT_TRUE(guitest::MatchesShot(guitest::Capture(page), "presets-page"));
}

// ---- store, recall, erase, rename ----------------------------------------------

TEST_F(PresetLoopbackTest, SaveSendsTheSlotNameAndDescriptionAndCancelSendsNothing)
{
    Start(V(2, 4, 1));
    ReceivedSoFar();
    {
        guitest::ModalAnswers answers(wxID_CANCEL);
        Press(page->m_saveButton);
        ASSERT_EQ(answers.Dialogs().size(), 1u);
        EXPECT_EQ(answers.Dialogs()[0].title, "Save a preset");
    }
    // Everything queued before the marker has arrived by now, so an empty list of saves means that
    // nothing was sent, not that it is still on its way.
    ReceivedSoFar();
    EXPECT_TRUE(amp->Catalogue().saves.empty());

    guitest::ModalAnswers answers;
    answers.OnDialog([](wxDialog* d) {
        // The save button opens no other dialog, so the cast needs no check.
        auto* store = static_cast<PresetStoreDlg*>(d);
        store->m_name->ChangeValue("Arena");
        store->m_description->ChangeValue("Long throw");
        return int(wxID_OK);
    });
    Press(page->m_saveButton);
    // The list shows the new name right after the press, before any answer has been waited for.
    EXPECT_EQ(Cell(page->m_presetList, 4, 2), "Arena");
    ReceivedSoFar();
    const auto saves = amp->Catalogue().saves;
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].slot, kSlot);
    EXPECT_EQ(saves[0].name, u"Arena");
    EXPECT_EQ(saves[0].description, u"Long throw");
}

// The dialog offers the slot's own name and description to save over; an
// empty slot's "[empty]" is no name, so the field starts blank.
TEST_F(PresetLoopbackTest, SaveOffersTheSlotsNameButNothingForAnEmptySlot)
{
    struct Case {
        bool stored;
        const char* shown;  // the list's name of the slot
        const char* name;   // offered in the dialog
        const char* description;
    };
    const Case cases[] = {{true, "Main L+R", "Main L+R", "Stadium"}, {false, "[empty]", "", ""}};
    uint64_t next = kId;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // A new id for each case, so nothing the tree holds of the earlier amplifier can show in
        // the list.
        ampsim::Config config = Amp(++next, 1);
        config.firmware[0] = V(2, 4, 1);
        if (c.stored) {
            config.presets[kSlot] = StoredPreset(1);
            config.presetInfo[kSlot] = {u"Main L+R", u"Stadium", u"FOH", u"", 0};
        }
        page->Hide();
        StartWith(config);
        page->Show();  // asks for the amplifier's preset information
        ASSERT_TRUE(WaitFor([&] { return Cell(page->m_presetList, 4, 2) == c.shown; }));
        // Every answer in (an empty slot's answer clears the slot's texts:
        // one still on its way would undo the name the page then writes).
        ReceivedSoFar();
        // The results are answers received but not yet taken in. Their number is read under the
        // queue's own mutex because the queue is shared.
        ASSERT_TRUE(WaitFor([&] {
            std::lock_guard<std::mutex> lock(listener->Results().Mutex());
            return listener->Results().Size() == 0;
        }));
        guitest::Pump();
        // Should the dialog not open, "unset" would remain and fail the comparison, even in the
        // case that expects an empty name.
        wxString name = "unset", description = "unset";
        guitest::ModalAnswers answers;
        answers.OnDialog([&](wxDialog* d) {
            auto* store = static_cast<PresetStoreDlg*>(d);
            name = store->m_name->GetValue();
            description = store->m_description->GetValue();
            // The name alone is replaced; the description stays as offered.
            store->m_name->ChangeValue("Arena");
            return int(wxID_OK);
        });
        Press(page->m_saveButton);
        ASSERT_EQ(answers.Dialogs().size(), 1u);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(description, c.description);
        EXPECT_EQ(Cell(page->m_presetList, 4, 2), "Arena");
        ReceivedSoFar();
        const auto saves = amp->Catalogue().saves;
        ASSERT_EQ(saves.size(), 1u);
        EXPECT_EQ(saves[0].name, u"Arena");
    }
}

// "Recall & Mute" by firmware: the device's own recall with mute, a recall
// followed by the mutes, the program's own recall, or nothing at all.
TEST_F(PresetLoopbackTest, RecallAndRecallWithMuteByFirmware)
{
    enum Kind { kDeviceMute, kRecallThenMutes, kLocal, kTooNew };
    struct Case {
        uint32_t firmware;
        int model;
        Kind kind;
    };
    const Case cases[] = {
        {V(2, 4, 1), 1, kDeviceMute}, {V(1, 3, 1, 2), 1, kDeviceMute}, {V(1, 3, 0, 3), 1, kRecallThenMutes},
        {V(1, 3, 0, 4), 0, kLocal},   {V(1, 3, 1, 1), 1, kLocal},      {V(1, 3, 0, 4), 4, kLocal},
        {V(2, 4, 2), 1, kTooNew},
    };
    uint64_t next = kId;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.firmware << " model " << c.model);
        ampsim::Config config = Amp(++next, c.model);
        config.firmware[0] = c.firmware;
        // A preset the amplifier can recall: in its firmware's own format,
        // zero bytes in format 4 (so that the program's own recall changes
        // values the page's device holds).
        const uint32_t format = ampsim::StoredPresetFormat(c.firmware);
        config.presets[kSlot] = format == 4 ? std::vector<uint8_t>(PresetFormatByteCount(4, c.model), 0)
                                            : ampsim::SamplePresets(c.model, c.firmware, 1).begin()->second;
        // StartWith also chooses category 3 and preset 4, so both recall buttons act on kSlot.
        StartWith(config);
        ReceivedSoFar();

        // A plain recall goes out unmuted whatever the firmware, even one that is too new. The
        // amplifier's list keeps it, so a second recall below makes two entries.
        Press(page->m_recallButton);
        ReceivedSoFar();
        auto recalls = amp->Catalogue().recalls;
        ASSERT_EQ(recalls.size(), 1u);
        EXPECT_EQ(recalls[0].slot, kSlot);
        EXPECT_FALSE(recalls[0].mute);

        guitest::ModalAnswers answers(wxID_OK);
        Press(page->m_recallMuteButton);
        const auto received = ReceivedSoFar();
        recalls = amp->Catalogue().recalls;
        // Outputs of the models in the table: 6 for model 0, 4 for model 4 and 8 for model 1.
        const int outputs = c.model == 0 ? 6 : c.model == 4 ? 4 : 8;
        switch (c.kind) {
        case kDeviceMute:
            ASSERT_EQ(recalls.size(), 2u);
            // One request does both, so the outputs are not open between the recall and the mute.
            EXPECT_TRUE(recalls[1].mute);
            EXPECT_TRUE(answers.Dialogs().empty());
            break;
        case kRecallThenMutes:
            ASSERT_EQ(recalls.size(), 2u);
            EXPECT_FALSE(recalls[1].mute);
            // The recall itself carries no mute, so the mutes of all eight outputs have to go out
            // one by one.
            EXPECT_EQ(MutesSet(received).size(), 8u);
            break;
        case kLocal: {
            EXPECT_EQ(recalls.size(), 1u);  // no recall sent
            // The program fetches the preset in chunks and applies it itself; at least one chunk
            // request shows that it did.
            EXPECT_GE(Count(received, kCmdGetPresetChunk), 1);
            // Every output ends muted on the amplifier, and the preset's
            // values went out as the tree took them.
            for (int k = 0; k < outputs; ++k) {
                uint32_t muted = 0;
                EXPECT_TRUE(amp->GetU32(kIdFirstOutputMute + k, muted) && muted == 1) << k;
            }
            // The amplifier's reports (every 20 ms here) end with the tree
            // showing what the program wrote. A beacon it sent before a
            // mute reached it may show the output open for a moment.
            EXPECT_TRUE(WaitFor([&] {
                for (int k = 0; k < outputs; ++k)
                    if (!OutputMuted(k))
                        return false;
                return true;
            }));
            // More writes than the mutes alone can explain: with 8 outputs, over 28. The values of
            // the preset must have been sent too.
            EXPECT_GT(Count(received, kCmdSetProperty), outputs + 20);
            EXPECT_TRUE(answers.Dialogs().empty());
            break;
        }
        case kTooNew:
            EXPECT_EQ(recalls.size(), 1u);
            ASSERT_EQ(answers.Dialogs().size(), 1u);
            EXPECT_EQ(answers.Dialogs()[0].title, "Warning, update");
            // The start and the end of the text are compared; the address in the middle is left
            // open.
            EXPECT_TRUE(answers.Dialogs()[0].message.StartsWith(
                "The firmware version of this device is higher than the version supported by this version of "
                "Sorvani-Desk.\n\nPlease download and install the latest version of Sorvani-Desk available "
                "at:\n"));
            EXPECT_TRUE(answers.Dialogs()[0].message.EndsWith(".example"));
            // A refusal must leave the outputs as they were and mute none of them.
            EXPECT_TRUE(MutesSet(received).empty());
            break;
        }
        amp.reset();
    }
}

TEST_F(PresetLoopbackTest, FailedDownloadInTheProgramsOwnRecallLeavesOutputsAndGangsAsTheyWere)
{
    // This firmware takes the way of the program's own recall, as kLocal in the table above, and
    // the empty slot makes its download fail.
    Start(V(1, 3, 0, 4), 1, false);  // nothing stored in the slot
    const auto device = listener->FindDevice(id);
    ASSERT_TRUE(device);
    // The gang of mask 0x3 is set beforehand so that the last check can tell whether the failed
    // recall left it alone.
    device->SetOutputGangGroup(0, 0x3);
    ReceivedSoFar();
    guitest::ModalAnswers answers(wxID_OK);
    Press(page->m_recallMuteButton);
    ASSERT_EQ(answers.Dialogs().size(), 1u);
    EXPECT_EQ(answers.Dialogs()[0].title, "Warning");
    EXPECT_EQ(answers.Dialogs()[0].message, kRetrieveFailed);
    const auto received = ReceivedSoFar();
    EXPECT_TRUE(MutesSet(received).empty());
    // No property write of any kind: the download comes before the first change, so a failure has
    // nothing to undo.
    EXPECT_EQ(Count(received, kCmdSetProperty), 0);
    for (int k = 0; k < 8; ++k)
        EXPECT_FALSE(OutputMuted(k)) << k;
    EXPECT_EQ(device->GetGangedOutputs(-1, 0), 0x3u);
}

TEST_F(PresetLoopbackTest, EraseAsksThenShowsTheEmptySlotAtOnceAndDeletesIt)
{
    Start(V(2, 4, 1));
    gum::Proxy writer;
    writer.SetLevel(7);
    const gum::Path slot = DevicePath(id) + gum::Path("Presets/Category 3/Preset 4");
    // The slot's texts are written straight into the tree, so the list has a name and a
    // description to lose without the amplifier holding a preset of that name.
    gum::GuardedSet<wxString>(gum::Tree::Get(), 7, &writer, slot.WithProperty(gum::Intern("Label")),
                              &gum::Property::SetValue, wxString("Old"));
    gum::GuardedSet<wxString>(gum::Tree::Get(), 7, &writer, slot.WithProperty(gum::Intern("Description")),
                              &gum::Property::SetValue, wxString("Gone soon"));
    gum::GuardedSet<bool>(gum::Tree::Get(), 7, &writer, slot.WithProperty(gum::Intern("Modify")),
                          &gum::Property::SetValue, false);
    // Lets the list take in the three values before the button reads them.
    guitest::Pump();
    ReceivedSoFar();
    {
        guitest::ModalAnswers answers(wxID_NO);
        Press(page->m_eraseButton);
        ASSERT_EQ(answers.Dialogs().size(), 1u);
        EXPECT_EQ(answers.Dialogs()[0].title, "Confirmation");
        EXPECT_EQ(answers.Dialogs()[0].message, "Erase preset \"Old\"?");
        // No icon named: the question icon of a Yes/No box, shown.
        EXPECT_EQ(answers.Dialogs()[0].style & wxICON_MASK, wxICON_QUESTION);
        EXPECT_TRUE(answers.Dialogs()[0].iconShown);
    }
    // Answering No leaves the row as it was, and the marker call below makes sure that no delete
    // is still under way.
    EXPECT_EQ(Cell(page->m_presetList, 4, 2), "Old");
    ReceivedSoFar();
    EXPECT_TRUE(amp->Catalogue().deletes.empty());

    guitest::ModalAnswers answers(wxID_YES);
    wxCommandEvent e(wxEVT_BUTTON, page->m_eraseButton->GetId());
    page->m_eraseButton->GetEventHandler()->ProcessEvent(e);  // no events run before the checks
    // The row empties before any answer can have been handled. The amplifier's own record is
    // checked afterwards.
    EXPECT_EQ(Cell(page->m_presetList, 4, 2), "[empty]");
    EXPECT_EQ(Cell(page->m_presetList, 4, 3), "");
    for (int col = 6; col <= 8; ++col)
        EXPECT_EQ(CellImage(page->m_presetList, 4, col), 0) << col;
    ReceivedSoFar();
    EXPECT_EQ(amp->Catalogue().deletes, std::vector<uint32_t>{kSlot});
}

// A store, erase or recall the amplifier refuses is told as a status record
// (the log pane's line and the main window's status bar), with its reason:
// the list already shows a store or erase as asked for until its next
// refresh.
TEST_F(PresetLoopbackTest, RefusedStoreEraseAndRecallAreToldWithTheReason)
{
    Start(V(2, 4, 1));
    struct Case {
        const char* what;
        uint32_t code;
        Button* button;
        const char* told;
    };
    // Each code is the command its button sends, and the simulator refuses by that code.
    const Case cases[] = {
        {"store", 0x07000003, page->m_saveButton, "Preset not stored: Access denied"},
        {"erase", 0x07000004, page->m_eraseButton, "Preset not erased: Access denied"},
        {"recall", 0x07000001, page->m_recallButton, "Preset not recalled: Access denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ampsim::Faults faults;
        // Refuses this one command; other requests are answered as usual, so the page keeps
        // working.
        faults.statusByCode[c.code] = IComm::kDeviceAccessDenied;
        amp->SetFaults(faults);
        guitest::LogCapture log;
        {
            // The store dialog's OK with a name; Yes to the erase; a recall
            // asks nothing.
            guitest::ModalAnswers answers(wxID_YES);
            // The same answer serves two dialogs: the store dialog is recognised by its type and
            // given a name, while the erase question falls back to Yes.
            answers.OnDialog([](wxDialog* d) {
                auto* store = dynamic_cast<PresetStoreDlg*>(d);
                if (store)
                    store->m_name->ChangeValue("Arena");
                return store ? int(wxID_OK) : int(wxID_NONE);
            });
            Press(c.button);
            ASSERT_EQ(answers.Dialogs().size(), c.code == 0x07000001 ? 0u : 1u);
        }
        // The refusal comes back some time after the press. Flushing inside the loop brings out
        // records the toolkit has held back until then.
        EXPECT_TRUE(WaitFor([&] {
            wxLog::FlushActive();
            return log.Has(wxLOG_Status, c.told);
        })) << testing::PrintToString(log.Texts());
        // Clears the refusal so the next case starts with an amplifier that accepts commands.
        amp->SetFaults(ampsim::Faults());
    }
    // Refused commands are not entered in the catalogue, so its three lists stay empty to the end.
    EXPECT_TRUE(amp->Catalogue().saves.empty());
    EXPECT_TRUE(amp->Catalogue().deletes.empty());
    EXPECT_TRUE(amp->Catalogue().recalls.empty());
}

TEST_F(PresetLoopbackTest, RenameSendsTheCategoryNameAndTheSameNameSendsNothing)
{
    Start(V(2, 4, 1));
    ReceivedSoFar();
    guitest::ModalAnswers answers;
    answers.OnDialog([](wxDialog* d) {
        static_cast<CategoryNameDlg*>(d)->m_name->ChangeValue("Monitors");
        return int(wxID_OK);
    });
    Press(page->m_renameButton);
    ReceivedSoFar();
    std::vector<uint8_t> stored;
    // Start chose category 3, so the name is expected under that category's property.
    ASSERT_TRUE(amp->GetProperty(ampsim::kPropCategoryName + 3, stored));
    std::u16string text;
    // The text is stored as 16-bit units with the low byte first: 4D 00 gives "M". Zero units of
    // the padding are skipped, and the bound keeps a lone last byte from being read as half a
    // unit.
    for (size_t i = 0; i + 1 < stored.size(); i += 2)
        if (char16_t u = char16_t(stored[i] | stored[i + 1] << 8))
            text += u;
    EXPECT_EQ(text, u"Monitors");

    // Capture begins here, so the records of the first, accepted rename are left out.
    guitest::LogCapture log;
    Press(page->m_renameButton);  // "Monitors" again
    const auto received = ReceivedSoFar();
    // The page compares the name before sending; an unchanged one ends in a log record and no
    // request.
    EXPECT_EQ(Count(received, kCmdSetProperty), 0);
    ASSERT_FALSE(log.records.empty());
    EXPECT_TRUE(log.records.back().text.StartsWith("Failed to rename the preset category: "));
}

// ---- preview and files ---------------------------------------------------------

TEST_F(PresetLoopbackTest, PreviewMakesANewVirtualDeviceOfTheSlotAtEveryPress)
{
    Start(V(2, 4, 1, 7));
    Press(page->m_previewButton);
    Press(page->m_previewButton);
    wxArrayString names;
    gum::Proxy reader;
    reader.SetLevel(7);
    gum::Path devices = gum::DevicesPath;
    // The wildcard lists all devices, the simulated amplifier among them; the name prefix below
    // picks out the virtual ones.
    devices.Append(gum::Intern("*"));
    ASSERT_TRUE(reader.GetElementNames(devices, names));
    std::vector<wxString> virtuals;
    for (const wxString& n : names)
        if (n.StartsWith("Virtual device #"))
            virtuals.push_back(n);
    ASSERT_EQ(virtuals.size(), 2u);
    long first = 0, second = 0;
    // "Virtual device #" has 16 characters, so what is left from position 16 is the number.
    virtuals[0].Mid(16).ToLong(&first);
    virtuals[1].Mid(16).ToLong(&second);
    // Just the step between the two is checked, since the count may have begun before this test.
    EXPECT_EQ(second, first + 1);
    for (const wxString& n : virtuals) {
        const gum::Path about("/Global/Project/Devices/" + n + "/About");
        wxString source, label;
        bool isVirtual = false;
        EXPECT_TRUE(Get(about.WithProperty(gum::Intern("Preset source")), source));
        // The source records where the preset came from: category 3, preset 4 and the name of the
        // device.
        EXPECT_EQ(source, "device:3:4:" + DeviceName());
        EXPECT_TRUE(Get(about.WithProperty(gum::Intern("Label")), label));
        EXPECT_EQ(label, "Main L+R");
        EXPECT_TRUE(Get(about.WithProperty(gum::Intern("Virtual device")), isVirtual) && isVirtual);
        // The first output was stored at half gain, so the virtual device must show about -6.02
        // dB. This proves that the stored values were taken over, not defaults.
        double gain = 0;
        EXPECT_TRUE(
            Get(gum::Path("/Global/Project/Devices/" + n + "/Audio/Outputs/Out 1/Gain", "Gain"), gain));
        EXPECT_NEAR(gain, 20 * std::log10(0.5), 0.01);
    }
}

TEST_F(PresetLoopbackTest, PreviewOnUnknownFirmwareShowsFormB)
{
    Start(V(1, 0, 0));
    guitest::ModalAnswers answers(wxID_OK);
    Press(page->m_previewButton);
    // One message and nothing else: the preview stops at the firmware check.
    ASSERT_EQ(answers.Dialogs().size(), 1u);
    EXPECT_EQ(answers.Dialogs()[0].title, "Error, unknown firmware");
    EXPECT_EQ(
        answers.Dialogs()[0].message,
        "The firmware version of this device is unknown.\n\nPlease try again after switching the device off "
        "and on\nand contact your distributor if it still fails.");
}

TEST_F(PresetLoopbackTest, SaveToFileAsksOnOlderFirmwareAndWritesTheDownloadedBytes)
{
    struct Case {
        uint32_t firmware;
        bool asks;
        uint32_t format;
    };
    const Case cases[] = {
        {V(2, 3, 5), true, 9},
        {V(2, 4, 0, 3), true, 9},
        {V(2, 4, 1, 9), false, 9},
        {0x80000000u | V(1, 6, 0), true, 6},  // bit 31 set on an old firmware
    };
    uint64_t next = kId;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.firmware);
        ampsim::Config config = Amp(++next, 3);
        config.firmware[0] = c.firmware;
        // An old firmware delivers its own format.
        std::vector<uint8_t> stored = StoredPreset(3);
        // One byte more than the format's own size, for the checksum that ends the data.
        if (c.format != 9)
            stored.assign(PresetFormatByteCount(c.format, 3) + 1, 0);
        config.presets[kSlot] = stored;
        StartWith(config);
        const wxString path =
            InFolder(wxString::Format("saved%llx.svp", static_cast<unsigned long long>(next)));
        guitest::ModalAnswers answers(wxID_YES);
        AnswerFileDialog(answers, path);
        Press(page->m_saveFileButton);
        // The proposed name is the preset's label. The zero bytes of the old format hold no label,
        // so a general name is offered instead.
        EXPECT_EQ(proposedFile, c.format == 9 ? "Main L+R.svp" : "Preset.svp");
        const auto& seen = answers.Dialogs();
        // The question comes before the file dialog, so it is the first of the two.
        ASSERT_EQ(seen.size(), c.asks ? 2u : 1u);
        if (c.asks) {
            EXPECT_EQ(seen[0].title, "Warning, saving old format preset");
            const uint32_t w = c.firmware;
            // The version is taken apart byte by byte: 0x02030500 reads as V2.3.5.0.
            EXPECT_EQ(seen[0].message,
                      wxString::Format(
                          "This device is not equipped with the latest firmware,\nit has V%u.%u.%u.%u but "
                          "V2.4.1.0 is available.\n\nAre you sure you want to save the preset in the "
                          "older\nformat ?",
                          w >> 24, (w >> 16) & 0xFF, (w >> 8) & 0xFF, w & 0xFF));
        }
        // Reading back with the program's own reader checks the checksum as well. The bytes must
        // equal those on the amplifier, since saving converts nothing.
        const PresetFileReadResult file = ReadPresetFile(path);
        ASSERT_EQ(file.status, PresetFileStatus::Ok);
        EXPECT_EQ(file.data.bytes, stored);
        EXPECT_EQ(file.data.model, 3);
        EXPECT_EQ(file.data.format, c.format);
        amp.reset();
    }
}

TEST_F(PresetLoopbackTest, SaveToFileReportsAnUnwritablePath)
{
    Start(V(2, 4, 1));
    // The folder in this path does not exist, so the download succeeds and the writing fails; the
    // error is therefore the second dialog.
    const wxString path = InFolder("missing-folder") + wxFILE_SEP_PATH + "x.svp";
    guitest::ModalAnswers answers(wxID_OK);
    AnswerFileDialog(answers, path);
    Press(page->m_saveFileButton);
    EXPECT_EQ(proposedFile, "Main L+R.svp");
    ASSERT_EQ(answers.Dialogs().size(), 2u);
    EXPECT_EQ(answers.Dialogs()[1].title, "Error");
    EXPECT_EQ(answers.Dialogs()[1].message, "  Error saving preset to file '" + path + "'.");
}

// Writes a preset file of the model and format; format 9 from the default
// image, older formats as zero bytes of their size.
wxString WriteFile(const wxString& path, int model, uint32_t format)
{
    PresetFileData data;
    if (format == 9) {
        int inputs = 0, outputs = 0;
        PresetModelChannels(model, inputs, outputs);
        auto image = std::make_unique<PresetImage>();
        InitPresetImage(*image, inputs);
        data = BuildPresetFileData(*image, model);
    } else {
        // Room for the format's bytes and one more for the checksum.
        data.bytes.assign(PresetFormatByteCount(format, model) + 1, 0);
        data.format = format;
        data.model = model;
        // The checksum covers all bytes but itself. The reader refuses a file whose last byte does
        // not match.
        data.bytes.back() = Crc8(data.bytes.data(), data.bytes.size() - 1);
    }
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(WritePresetFile(data, path));
    return path;
}

TEST_F(PresetLoopbackTest, LoadFromFileAsksAboutOtherModelsAndFormatsThenStoresWithAFreshChecksum)
{
    const wxString k48 =
        wxString::FromUTF8("This preset was created using an Sorvani-K\u00b2 48,\nan Sorvani-K\u00b3 "
                           "48 or an Sorvani-M\u00b2,\nthe extra channels will be ignored.\n\n");
    const wxString k26 = wxString::FromUTF8("This preset was created using an Sorvani-K\u00b2 26, the\nextra "
                                            "channels will be reset to default values.\n\n");
    const wxString older = "This preset file was created by a different version.\nIt will be automatically "
                           "converted.\n\n";
    const wxString ask = "Do you want to load this preset ?";
    // The default 4 x 8 routing feeds Out 3 and Out 4 from In C and In D,
    // which a K2 26 lacks; a K2 26 preset has no Out 7 and Out 8.
    const wxString no34 = "Out 3 and Out 4 will have no input on this device.\n\n";
    const wxString no78 = "Out 7 and Out 8 will have no input on this device.\n\n";
    // question is the exact text expected in the conversion dialog. withoutInput is found
    // independently from the stored bytes, so the words shown and the result are checked against
    // each other.
    struct Case {
        int deviceModel, fileModel;
        uint32_t format;
        wxString question;              // empty: none
        std::vector<int> withoutInput;  // outputs (1-based) the stored preset feeds from no input
    };
    // Same model and format needs no question. A model 1 file on a model 0 device loses In C and
    // In D, so outputs 3 and 4 are left unfed. A model 0 file on an eight-output device has
    // nothing for outputs 7 and 8.
    const Case cases[] = {
        {1, 1, 9, "", {}},
        {0, 1, 9, k48 + no34 + ask, {3, 4}},
        {0, 3, 9, k48 + no34 + ask, {3, 4}},
        {1, 0, 9, k26 + no78 + ask, {7, 8}},
        {2, 0, 9, k26 + no78 + ask, {7, 8}},
        {3, 0, 9, no78 + ask, {7, 8}},
        {1, 1, 5, older + ask, {1, 2, 3, 4, 5, 6, 7, 8}},  // zero bytes: routed nowhere in the file already
        {0, 2, 8, k48 + older + ask, {1, 2, 3, 4, 5, 6}},
        {5, 5, 9, "", {}},
        {4, 1, 9, ask, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "device " << c.deviceModel << " file " << c.fileModel << " format " << c.format);
        // Uses n before the next line raises it, so each case gets an id and a file name of its
        // own.
        Start(V(2, 4, 1), c.deviceModel, false, kId + 1 + n);
        const wxString path = WriteFile(InFolder(wxString::Format("load%d.svp", n++)), c.fileModel, c.format);
        std::vector<int> progress;
        // Records the progress values reported while the press below runs the upload.
        page->SetUploadProgressObserver([&](int v) { progress.push_back(v); });
        guitest::ModalAnswers answers(wxID_YES);
        AnswerFileDialog(answers, path);
        Press(page->m_loadFileButton);
        // The file dialog alone when nothing has to be converted, otherwise the question as well.
        // The lambda runs on a mismatch and lists the dialogs seen.
        ASSERT_EQ(answers.Dialogs().size(), c.question.empty() ? 1u : 2u) << [&] {
            wxString shown;  // which dialog was extra or missing
            for (const auto& d : answers.Dialogs())
                shown << "\n  \"" << d.title << "\": " << d.message;
            return std::string(shown.utf8_str());  // the texts hold "²": not the C locale's
        }();
        if (!c.question.empty()) {
            EXPECT_EQ(answers.Dialogs()[1].title, "Warning, Preset conversion");
            EXPECT_EQ(answers.Dialogs()[1].message, c.question);
        }
        const auto stored = amp->StoredPresets();
        ASSERT_EQ(stored.count(kSlot), 1u);
        const std::vector<uint8_t>& bytes = stored.at(kSlot);
        // The size is that of the device's model and not the file's: what is stored has been
        // converted before sending.
        EXPECT_EQ(bytes.size(), PresetImageSize(c.deviceModel));
        // Conversion changes the bytes, so the checksum has to be worked out anew over all but the
        // last byte.
        EXPECT_EQ(bytes.back(), Crc8(bytes.data(), bytes.size() - 1));
        // What the question said is what the slot holds.
        {
            int inputs = 0, outputs = 0;
            ASSERT_TRUE(PresetModelChannels(c.deviceModel, inputs, outputs));
            auto image = std::make_unique<PresetImage>();
            // Gives the image a known state before the stored bytes are read into it.
            ResetPresetImage(*image, 4);
            ASSERT_TRUE(ConvertDevicePreset(*image, bytes, c.deviceModel, 9));
            std::vector<int> unfed;
            // An output counts as fed when any input of the device has a route to it. The loops
            // stop at the device's own channels, so a model with 6 outputs can list no more than 1
            // to 6.
            for (int o = 0; o < outputs; ++o) {
                bool fed = false;
                for (int i = 0; i < inputs; ++i)
                    fed = fed || image->trailer.route[i][o] != 0;
                if (!fed)
                    unfed.push_back(o + 1);
            }
            EXPECT_EQ(unfed, c.withoutInput);
        }
        ASSERT_FALSE(progress.empty());
        // Progress runs up to 1000, and an upload that succeeds has to end there.
        EXPECT_EQ(progress.back(), 1000);
        EXPECT_FALSE(page->IsBusy());
        amp.reset();
    }
}

TEST_F(PresetLoopbackTest, LoadFromFileAnsweredNoOrRefusedSendsNothing)
{
    Start(V(2, 4, 1), 1, false);
    {
        // A model 0 file on a model 1 device brings up the conversion question, and No must end
        // the matter there.
        const wxString path = WriteFile(InFolder("other.svp"), 0, 9);
        guitest::ModalAnswers answers(wxID_NO);
        AnswerFileDialog(answers, path);
        Press(page->m_loadFileButton);
        EXPECT_EQ(answers.Dialogs().size(), 2u);
    }
    {
        // A file whose last byte was altered is refused by the reader.
        PresetFileData data = [] {
            auto image = std::make_unique<PresetImage>();
            InitPresetImage(*image, 4);
            return BuildPresetFileData(*image, 1);
        }();
        // Exclusive or with a value other than zero changes the byte whatever it was, so the
        // checksum is sure to be wrong.
        data.bytes.back() ^= 0x5A;
        const wxString path = InFolder("altered.svp");
        ASSERT_TRUE(WritePresetFile(data, path));
        guitest::ModalAnswers answers(wxID_OK);
        AnswerFileDialog(answers, path);
        Press(page->m_loadFileButton);
        ASSERT_EQ(answers.Dialogs().size(), 2u);
        EXPECT_EQ(answers.Dialogs()[1].message, MessageForPresetFileStatus(PresetFileStatus::Damaged).text);
    }
    {
        // Bytes no decoder can read are never sent in the slot's place.
        page->SetFileOpener([](PresetFileUi&, wxString& path) {
            path = "short.svp";
            PresetFileData data;
            data.bytes.assign(100, 0);
            data.format = 5;
            data.model = 1;
            return data;
        });
        guitest::ModalAnswers answers(wxID_YES);
        Press(page->m_loadFileButton);
        // With no file dialog, the first of the two is the question about the older format and the
        // second the failed conversion.
        ASSERT_EQ(answers.Dialogs().size(), 2u);
        EXPECT_EQ(answers.Dialogs()[1].title, "Error");
        EXPECT_EQ(answers.Dialogs()[1].message, "  Error converting the preset file.");
        page->SetFileOpener(nullptr);
    }
    // One look at the end covers the three attempts, as nothing has been dropped since the
    // amplifier was started.
    const auto received = ReceivedSoFar();
    EXPECT_EQ(Count(received, kCmdPutPresetChunk), 0);
    EXPECT_EQ(amp->StoredPresets().count(kSlot), 0u);
}

TEST_F(PresetLoopbackTest, LoadFromFileOnlyOnFirmwareThatTakesPresetFiles)
{
    struct Case {
        uint32_t firmware;
        wxString first;
    };
    // Two older versions with different reasons: 2.1.0 is called out of date, 2.2.0 unable to
    // handle preset files. The hint to update follows both.
    const Case cases[] = {
        {V(2, 1, 0), "This device is not up-to-date."},
        {V(2, 2, 0), "This device can't handle preset files."},
    };
    uint64_t next = kId;
    for (const Case& c : cases) {
        Start(c.firmware, 1, false, ++next);
        guitest::ModalAnswers answers(wxID_OK);
        Press(page->m_loadFileButton);
        // The message is the single dialog, so no file is asked for when the device could not take
        // one.
        ASSERT_EQ(answers.Dialogs().size(), 1u);
        EXPECT_EQ(answers.Dialogs()[0].title, "Info");
        EXPECT_EQ(answers.Dialogs()[0].message, c.first + kHint);
        amp.reset();
    }
}

TEST_F(PresetLoopbackTest, RefusedUploadIsReportedAndTheSlotAskedForAgainWithoutTimedRefresh)
{
    Start(V(2, 4, 0), 1, false);
    page->Hide();
    page->Show();
    // Drops the 110 requests of showing the page, so the few made after the upload can be counted.
    ReceivedSoFar();
    ampsim::Faults faults;
    // A count this high refuses repeated attempts as well, so the upload has to fail in the end.
    faults.presetUploadRefusals = 1000;
    amp->SetFaults(faults);
    const wxString path = WriteFile(InFolder("refused.svp"), 1, 9);
    int ticks = 0;
    page->SetUploadProgressObserver([&](int) {
        // Each report of progress fires a tick while the page is busy. Were the tick to act, the
        // counts below would be near 110 and not 1.
        page->RefreshTick();  // the timer fires while the upload runs
        ++ticks;
    });
    guitest::ModalAnswers answers(wxID_OK);
    AnswerFileDialog(answers, path);
    Press(page->m_loadFileButton);
    ASSERT_EQ(answers.Dialogs().size(), 2u);
    EXPECT_EQ(answers.Dialogs()[1].title, "Error");
    EXPECT_EQ(answers.Dialogs()[1].message, "  Error sending the preset file to the device.");
    // After the failure the page asks again for the one slot and its category name, because the
    // list may no longer match the device.
    const auto n = CountInfo(ReceivedSoFar());
    EXPECT_EQ(n.slots, 1);
    EXPECT_EQ(n.categories, 1);
    EXPECT_FALSE(page->IsBusy());

    // A good upload: the ticks from its progress ask for nothing either.
    amp->SetFaults(ampsim::Faults{});
    // The same answers object is still in force and gives the same file again.
    Press(page->m_loadFileButton);
    // Shows that ticks did fire during the uploads; without them the low counts would prove
    // nothing.
    EXPECT_GT(ticks, 0);
    const auto m = CountInfo(ReceivedSoFar());
    EXPECT_EQ(m.slots, 1);
    EXPECT_EQ(m.categories, 1);
}

// On a slow link the refresh the page asks for when shown takes seconds:
// a transfer the user waits for must not wait behind it, nor be given up
// while it does.
TEST_F(PresetLoopbackTest, TransfersGoAheadOfTheListRefreshOnASlowLink)
{
    Start(V(2, 4, 1));
    // Taken before the link is slowed, for comparison with the file saved later.
    const std::vector<uint8_t> stored = amp->StoredPresets().at(kSlot);
    ampsim::Faults slow;
    slow.delayedReplies = -1;
    slow.replyDelayMs = 70;  // the 110 reads of a refresh take about 8 s
    amp->SetFaults(slow);
    const wxString upload = WriteFile(InFolder("slow.svp"), 1, 9);
    // The file is read back to get the exact bytes that the upload should leave in the slot.
    const PresetFileReadResult sent = ReadPresetFile(upload);
    ASSERT_EQ(sent.status, PresetFileStatus::Ok);

    // Hiding and showing queues a full refresh right before the press, so the transfer meets a
    // queue of slow reads.
    page->Hide();
    page->Show();
    {
        guitest::ModalAnswers answers(wxID_OK);
        AnswerFileDialog(answers, InFolder("saved.svp"));
        Press(page->m_saveFileButton);
        // The file dialog only: no "Unable to retrieve preset".
        EXPECT_EQ(proposedFile, "Main L+R.svp");
        ASSERT_EQ(answers.Dialogs().size(), 1u) << answers.Dialogs().back().message;
        const PresetFileReadResult file = ReadPresetFile(InFolder("saved.svp"));
        ASSERT_EQ(file.status, PresetFileStatus::Ok);
        EXPECT_EQ(file.data.bytes, stored);
    }
    // A new refresh is queued for the upload, so both directions are tried behind a waiting list.
    page->Hide();
    page->Show();
    {
        guitest::ModalAnswers answers(wxID_OK);
        AnswerFileDialog(answers, upload);
        Press(page->m_loadFileButton);
        ASSERT_EQ(answers.Dialogs().size(), 1u) << answers.Dialogs().back().message;
        // File and device have the same model and format, so nothing is converted and the slot
        // must hold the bytes of the file.
        EXPECT_EQ(amp->StoredPresets().at(kSlot), sent.data.bytes);
    }
}

}  // namespace
