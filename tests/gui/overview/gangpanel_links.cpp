// The ganging page against simulated amplifiers found on loopback: the
// function gangs that live in the device links' gang state, the gang state
// copied between the links of an inter-device gang, and the Function-mode
// screenshot.
#include <wx/filefn.h>

#include "links/device.h"
#include "gui/overview/gangpanel.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "model/names.h"
#include "support/loopback.h"
#include "tests/gui/logcapture.h"
#include "widgets/resprov.h"

namespace {

using namespace gang;
using IComm::Device;

// Drives the ganging page by simulated clicks and checks what comes of them in three places: the
// gang words of the device links, the tree, and the page's own rows. Each test first calls Open,
// which connects the amplifiers, fills the links in row order and builds the page; before that
// there is no page to click. Function then picks the function that the next clicks act on. Gangs
// put straight into a link show on the page after a Rebuild, while clicks on the page write the
// link words themselves.
class GangLinks : public guitest::LoopbackTest {
protected:
    wxSize FrameSize() const override { return wxSize(1000, 480); }

    void SetUp() override
    {
        LoopbackTest::SetUp();
        guitest::LoadTheme();
        admin = std::make_unique<gum::Proxy>();
        admin->SetLevel(8);
    }
    void TearDown() override
    {
        // Deleting a wxWidgets child window also takes it off its parent, so the panel does not
        // delete the page a second time in the base class's teardown. If Open never ran, this
        // deletes a null pointer, which does nothing.
        delete gp;
        gp = nullptr;
        admin.reset();
        LoopbackTest::TearDown();
    }
    // Amplifiers in row order, then the page.
    void Open(const std::vector<std::pair<uint64_t, int>>& amps, uint64_t oldFirmware = 0)
    {
        // Adding and finding the amplifiers one by one makes an index into links the same as the
        // page's row number. With the default oldFirmware of 0, none of the ids used here matches
        // and no amplifier gets the older version.
        for (const auto& [id, model] : amps) {
            ampsim::Config c = Amp(id, model);
            if (id == oldFirmware)
                c.firmware[0] = 0x01030102;  // lacks full ganging
            ASSERT_TRUE(AddAmplifier(c));
            links.push_back(listener->FindDevice(id));
            ASSERT_TRUE(links.back());
        }
        // Full ganging is known once the firmware version has come back.
        ASSERT_TRUE(WaitFor([&] {
            // The amplifier with old firmware is held only to a reported version, because waiting
            // for its full ganging flag would never end. The page is built after this wait, so its
            // first Rebuild already knows which rows have full ganging.
            for (const auto& [id, model] : amps) {
                bool full = false;
                Get(DevicePath(id) + kPathAboutAdvancedGanging, full);
                if (listener->FindDevice(id)->FirmwareVersion() == 0 || (id != oldFirmware && !full))
                    return false;
            }
            return true;
        }));
        gp = new GangPanel(panel);
        gp->SetSize(panel->GetClientSize());
        gp->Rebuild();
        ASSERT_EQ(gp->rowCount, static_cast<int>(amps.size()));
    }
    template <class T>
    void Set(const gum::Path& p, const T& v)
    {
        // T selects the SetValue overload, so callers name it when the literal has another type,
        // as in Set<wxString> with a quoted label.
        gum::GuardedSet<T>(gum::Tree::Get(), 8, admin.get(), p, &gum::Property::SetValue, v);
    }
    template <class T>
    T Read(const gum::Path& p)
    {
        T v{};
        EXPECT_TRUE(gum::GuardedGet<T>(gum::Tree::Get(), 8, p, &gum::Property::GetValue, v)) << p.ToString();
        return v;
    }
    // The channel groups are among these words too, since InputGroupWord also yields an index for
    // GangWord. Comparing two lists therefore covers the whole gang state of two links.
    std::vector<uint32_t> Words(const Device& d)
    {
        std::vector<uint32_t> w;
        for (int i = 0; i < Device::kGangWords; ++i)
            w.push_back(d.GangWord(i));
        return w;
    }
    // Tests call this repeatedly, so it counts on a further click on the mode item leaving the
    // page in Function mode.
    void Function(bool input, int f)
    {
        gp->Click(kPickFunctionMode);
        gp->Click(input ? kPickInputFunction + f : kPickOutputFunction + f);
    }

    std::unique_ptr<gum::Proxy> admin;
    std::vector<std::shared_ptr<Device>> links;
    GangPanel* gp = nullptr;
};

TEST_F(GangLinks, FunctionGangsShowOnlyInFunctionModeForRowsWithFullGanging)
{
    Open({{0x48, 1}, {0x10, 4}}, 0x10);
    EXPECT_TRUE(gp->items[0].fullGanging);
    EXPECT_FALSE(gp->items[1].fullGanging);
    EXPECT_EQ(gp->items[0].link, links[0]);
    // Both links get the same words, so a difference between the rows can only come from full
    // ganging.
    for (const auto& l : links) {
        l->SetGangWord(Device::InputGangWord(0, 1), 0b1100);   // input gain {C,D}
        l->SetGangWord(Device::OutputGangWord(5, 0), 0b0011);  // output gain {1,2}
    }
    gp->Rebuild();
    for (uint32_t m : gp->functionGangs)
        EXPECT_EQ(m, 0u);  // Channel mode
    // No function is picked here: the expectations rely on the page starting with input function 0
    // and output function 5, the ones written above.
    gp->Click(kPickFunctionMode);
    gp->Rebuild();
    EXPECT_EQ(gp->functionGangs[0], 0b1100u);  // moved to the first slot
    EXPECT_EQ(gp->functionGangs[2], 0b0011u);
    for (size_t i = 6; i < 12; ++i)
        EXPECT_EQ(gp->functionGangs[i], 0u);  // the old firmware's row shows none
    // Overlapping gangs are all cleared (and logged).
    links[0]->SetGangWord(Device::InputGangWord(0, 0), 0b0110);
    guitest::LogCapture log;
    // Slot 0 now holds {B,C} and slot 1 {C,D}: 0b0110 & 0b1100 = 0b0100, so C is in both. Neither
    // gang can be preferred, and both slots come back as 0.
    gp->Rebuild();
    EXPECT_EQ(gp->functionGangs[0], 0u);
    EXPECT_EQ(gp->functionGangs[1], 0u);
    EXPECT_FALSE(log.records.empty());
}

TEST_F(GangLinks, FunctionOperations)
{
    Open({{0x48, 1}, {0x49, 1}});
    const gum::Path dev = DevicePath(0x48);
    Device& link = *links[0];
    guitest::ModalAnswers answers(wxID_YES);

    // One channel group ({A,B}) blocks a function gang of its channels.
    Set<int32_t>(dev + kPathGangingInGroup[0], 0b0011);
    // The group is set in the tree and in the link, so that both agree before the clicks.
    link.SetInputGangGroup(0, 0b0011);
    Function(true, 0);
    gp->Click(InputPick(0, 0));
    gp->Click(InputPick(0, 1));
    EXPECT_TRUE(answers.Dialogs().empty());
    EXPECT_EQ(link.GangWord(Device::InputGangWord(0, 0)), 0u);

    // ... except for the mix matrix.
    Set<int32_t>(dev + kPathGangingOutGroup[0], 0b0011);
    link.SetOutputGangGroup(0, 0b0011);
    // A level on output 1 only, so finding it on output 2 afterwards proves the copy ran from the
    // first clicked channel to the second.
    Set<float>(dev + gum::Path("Audio/Mix Mtx/Out 1/In B", "Level"), -12.0f);
    Function(false, 0);
    gp->Click(OutputPick(0, 0));
    gp->Click(OutputPick(0, 1));
    ASSERT_EQ(answers.Dialogs().size(), 1u);
    EXPECT_EQ(answers.Dialogs()[0].title, "Overwrite mix matrix settings?");
    EXPECT_TRUE(answers.Dialogs()[0].message.StartsWith("Copy mix matrix settings of\n\n  "));
    EXPECT_EQ(link.GangWord(Device::OutputGangWord(0, 0)), 0b0011u);
    EXPECT_FLOAT_EQ(Read<float>(dev + gum::Path("Audio/Mix Mtx/Out 2/In B", "Level")), -12.0f);

    // Two ungrouped channels: gain ganged, and delay ganged the same way.
    Set<float>(dev + kPathIn[2] + kPathGainGain, -4.0f);
    Function(true, 0);
    gp->Click(InputPick(0, 2));
    gp->Click(InputPick(0, 3));
    ASSERT_EQ(answers.Dialogs().size(), 2u);
    EXPECT_EQ(answers.Dialogs()[1].title, "Overwrite gain settings?");
    EXPECT_EQ(link.GangWord(Device::InputGangWord(0, 0)), 0b1100u);
    EXPECT_FLOAT_EQ(Read<float>(dev + kPathIn[3] + kPathGainGain), -4.0f);
    Function(true, 1);
    gp->Click(InputPick(0, 2));
    gp->Click(InputPick(0, 3));
    EXPECT_EQ(link.GangWord(Device::InputGangWord(1, 0)), 0b1100u);

    // A second click on a member removes it from that function only.
    Function(true, 0);
    // The first click selects D and the second takes it out. C alone would be no gang, so the word
    // drops from 0b1100 to 0, not to 0b0100.
    gp->Click(InputPick(0, 3));
    gp->Click(InputPick(0, 3));
    // The count runs over the whole test: mix matrix, gain and delay asked once each.
    EXPECT_EQ(answers.Dialogs().size(), 3u);  // no question
    EXPECT_EQ(link.GangWord(Device::InputGangWord(0, 0)), 0u);
    EXPECT_EQ(link.GangWord(Device::InputGangWord(1, 0)), 0b1100u);
    EXPECT_EQ(link.GangWord(Device::InputGroupWord(0)), 0b0011u);

    // No changes nothing.
    answers.Push(wxID_NO);
    gp->Click(InputPick(0, 2));
    gp->Click(InputPick(0, 3));
    EXPECT_EQ(link.GangWord(Device::InputGangWord(0, 0)), 0u);
}

TEST_F(GangLinks, GangStateFollowsTheInterDeviceGang)
{
    Open({{0x48, 1}, {0x49, 1}, {0x26, 0}});
    guitest::ModalAnswers answers(wxID_YES);
    // Set before the devices are ganged, and in the second slot, so the copy has something to
    // carry over that no click on the page made.
    links[0]->SetGangWord(Device::OutputGangWord(3, 1), 0b110000);
    // Ganging two devices copies the first one's gang state to the second.
    gp->Click(DevicePick(0));
    gp->Click(DevicePick(1));
    ASSERT_EQ(answers.Dialogs().size(), 1u);
    EXPECT_EQ(Words(*links[1]), Words(*links[0]));
    // A function gang made on one member reaches the other's link.
    Function(false, 4);
    // Picks count outputs from 0, so 6 and 7 are bits 6 and 7 of the word, 0b11000000.
    gp->Click(OutputPick(0, 6));
    gp->Click(OutputPick(0, 7));
    EXPECT_EQ(links[0]->GangWord(Device::OutputGangWord(4, 0)), 0b11000000u);
    EXPECT_EQ(Words(*links[1]), Words(*links[0]));
    // The third amplifier is outside the gang; its words must stay different, or the copy would be
    // going to every link.
    EXPECT_NE(Words(*links[2]), Words(*links[0]));
}

TEST_F(GangLinks, ScreenshotFunctionMode)
{
    Open({{0x48, 1}, {0x49, 1}, {0x26, 0}, {0x10, 4}}, 0x10);
    Set<wxString>(DevicePath(0x48) + kPathAboutLabel, "Main left");
    Set<wxString>(DevicePath(0x49) + kPathAboutLabel, "Main right");
    Set<wxString>(DevicePath(0x26) + kPathAboutLabel, "Centre K26");
    Set<wxString>(DevicePath(0x10) + kPathAboutLabel, "Fill T10");
    // Rows 0 to 2 are the ones with full ganging. The ids of the first two follow from the row,
    // 0x48 + r, and the third is named apart.
    for (int r : {0, 1, 2}) {
        Device& l = *links[static_cast<size_t>(r)];
        l.SetInputGangGroup(0, 0b0011);
        Set<int32_t>(DevicePath(r == 2 ? 0x26 : 0x48 + r) + kPathGangingInGroup[0], 0b0011);
    }
    Set<int32_t>(DevicePath(0x48) + kPathGangingOutGroup[0], 0b1111);
    links[0]->SetOutputGangGroup(0, 0b1111);
    links[0]->SetGangWord(Device::InputGangWord(3, 0), 0b1100);  // input PEQ {C,D}
    links[1]->SetGangWord(Device::InputGangWord(3, 0), 0b0110);  // {B,C}
    links[0]->SetGangWord(Device::OutputGangWord(4, 0), 0b110000);
    // An inter-device function gang is one string of full element paths separated by commas, here
    // the PEQ of input D on both devices.
    Set<wxString>(kPathLocalGangingInterDeviceFunction,
                  wxString("/") + IComm::Listener::DeviceName(0x48) + "/Audio/Inputs/In D/PEQ,/" +
                      IComm::Listener::DeviceName(0x49) + "/Audio/Inputs/In D/PEQ");
    gum::Tree::Get()->SetVariable(kNameSelectedDevice, gum::Intern(IComm::Listener::DeviceName(0x49)));
    // The input and output functions are remembered separately: choosing output function 4 next
    // leaves input function 3 selected, as checked at the end.
    Function(true, 3);
    Function(false, 4);
    gp->Refresh();
    // The image is dropped; the capture is there to have the page drawn before HasGL is asked.
    guitest::Capture(gp);
    if (!gp->HasGL())
        GTEST_SKIP() << "no OpenGL on this display";
    // The pointer is placed before the second capture, so the compared picture includes the
    // hovered item.
    guitest::Move(gp, gp->WindowPointOf(InputPick(1, 0)));
    EXPECT_EQ(gp->hoveredName, InputPick(1, 0));
    const wxImage shot = guitest::Capture(gp);
    EXPECT_TRUE(guitest::MatchesShot(shot, "ganging-function"));
    EXPECT_EQ(gp->selectedInputFunction, 3);
    EXPECT_EQ(gp->functionGangs[0], 0b1100u);
}

}  // namespace
