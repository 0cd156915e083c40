// The "Local I/O" pages: which page serves each model and what it shows,
// the SRC bypass boxes, the limiter rescale when the outputs' maximum level
// changes, the label fields' character set and length, the padlocks, the
// enable rule and the amplifiers' "Layout" box.
#include "gui/matrix/localiopanel.h"

#include <map>

#include "gui/chain/limiterpanel.h"
#include "gumctrl/boundcontrols.h"
#include "gumctrl/boundmeters.h"
#include "tests/gui/pane/pane_fixture.h"

namespace {

using panetest::Dev;

// Drives the three local I/O pages (processor, K3 and amplifier) on a simulated device tree,
// without any amplifier attached. A test places the pages on the shared panel, adds devices,
// writes their properties with Set, selects one by name and then compares the controls with the
// tree. User actions go the other way: a click or a hand-made event on a control, then a Read of
// the property it should have written. Pages placed together follow the same selection, so
// SelectName decides which device a pick reaches and must come before it.
class LocalIOTest : public panetest::PaneTestBase<guitest::DeviceTreeTest> {
protected:
    wxSize FrameSize() const override { return wxSize(1240, 640); }

    static gum::Path In(const wxString& device, const wxString& property)
    {
        return Dev(device, "Audio/Local IO/Inputs", property);
    }
    static gum::Path Out(const wxString& device, const wxString& property)
    {
        return Dev(device, "Audio/Local IO/Outputs", property);
    }
    // Outputs count from 1 here, as in the tree: output 5 gives "Audio/Outputs/Out 5/Limiter".
    // Control arrays such as OutputLabels() count from 0.
    static gum::Path Lim(const wxString& device, int output, const char* property)
    {
        return Dev(device, wxString::Format("Audio/Outputs/Out %d/Limiter", output), property);
    }
    // Copies the labels into a plain vector so that they compare with, and print like, the
    // expected lists.
    static std::vector<wxString> Labels(const GumSegmentedButtons* b)
    {
        return std::vector<wxString>(b->labels.begin(), b->labels.end());
    }
    // The user picks segment `index`, as a click does.
    static void Pick(GumSegmentedButtons* b, int index)
    {
        // Aims at the middle of the segment, taking all segments as equally wide: with a width of
        // 60, index 2 is clicked at x = 150.
        const int w = b->SegmentWidth();
        guitest::Click(b, wxPoint(w * index + w / 2, b->GetClientSize().y / 2));
    }
    // The selection event a pick sends, even where a click would not reach
    // the buttons (locked for the user).
    static void SelectionEvent(GumSegmentedButtons* b, int index)
    {
        // The selection is set before the event goes out, so a handler finds the same index in the
        // control and in the event.
        b->selection = index;
        wxCommandEvent e(wxEVT_COMBOBOX, b->GetId());
        e.SetEventObject(b);
        e.SetInt(index);
        b->ProcessWindowEvent(e);
        guitest::Pump();
    }
    // Text typed or pasted into a field: the field's text event, as the
    // toolkit sends it after an insertion.
    static void Insert(LabelField* f, const wxString& text)
    {
        f->SetInsertionPointEnd();
        f->WriteText(text);
        guitest::Pump();
    }
    // A character key on the field: true when the field let it through.
    static bool KeyPasses(LabelField* f, wxChar c)
    {
        wxKeyEvent key(wxEVT_CHAR);
        key.m_uniChar = c;
        // Beyond ASCII only the Unicode value is filled in: 0xE9 is sent with WXK_NONE, so a
        // filter that looked at the key code alone would not see the letter.
        key.m_keyCode = c < 128 ? int(c) : WXK_NONE;
        key.SetEventObject(f);
        f->ProcessWindowEvent(key);
        // A handler that calls Skip() hands the key on to the native control, which then inserts
        // it; a handler that does not has swallowed it.
        return key.GetSkipped();
    }
    void Thresholds(const wxString& device, int outputs, double rms, double peak)
    {
        // Writes outputs 1 to `outputs` inclusive, so the caller passes the model's own output
        // count, 6 or 8 in these tests.
        for (int o = 1; o <= outputs; ++o) {
            Set(Lim(device, o, "RMS Threshold"), rms);
            Set(Lim(device, o, "Peak Threshold"), peak);
        }
    }
};

// One table over the six models: each page shows its model's groups, level
// lists and input formats, and every control reads its property.
TEST_F(LocalIOTest, EveryModelOnItsPage)
{
    auto* processor = Place(new LocalIO(panel));
    auto* k3 = Place(new K3LocalIO(panel));
    auto* amp = Place(new AmpIO(panel));
    // Mode 1 is "Design", where controls are enabled offline too, so the ControlsEnabled() checks
    // below need no "Online" property.
    SetMode(1);

    using Strings = std::vector<wxString>;
    const Strings twoModes{"Analog", "AES-3"}, threeModes{"Analog", "AES-3", "Dante"};
    // A stored level is an index into the page's own list: output index 1 means 18 dBu on the
    // processor page but 21 dBu on the K3 page.
    EXPECT_EQ(Labels(processor->InputLevelButtons()), (Strings{"18 dBu", "21 dBu", "24 dBu", "27 dBu"}));
    EXPECT_EQ(Labels(processor->OutputLevelButtons()), (Strings{"15 dBu", "18 dBu", "21 dBu", "24 dBu"}));
    EXPECT_EQ(Labels(k3->InputLevelButtons()), (Strings{"21 dBu", "24 dBu"}));
    EXPECT_EQ(Labels(k3->OutputLevelButtons()), (Strings{"15 dBu", "21 dBu"}));
    // Input modes are per pair, A/B and C/D; the third choice, "Dante", is missing on the
    // processor page.
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(Labels(processor->InputModeButtons()[p]), twoModes);
        EXPECT_EQ(Labels(k3->InputModeButtons()[p]), threeModes);
        EXPECT_EQ(Labels(amp->InputModeButtons()[p]), threeModes);
    }
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(Labels(processor->OutputModeButtons()[p]), twoModes);
        EXPECT_EQ(Labels(k3->OutputModeButtons()[p]), twoModes);
    }
    EXPECT_EQ(amp->OutputLabels().size(), 4u);
    EXPECT_EQ(amp->LayoutBox()->GetCount(), 5u);

    struct Model {
        int index;
        LocalIO* page;  // null: the amplifier page
        int inputs, outputs;
    };
    // Models 0 to 2 share one page. The one with 2 inputs and 6 outputs comes first, so the page
    // has to bring its hidden groups back for the next.
    const Model models[] = {{0, processor, 2, 6}, {1, processor, 4, 8}, {2, processor, 4, 8},
                            {3, k3, 4, 8},        {4, nullptr, 4, 4},   {5, nullptr, 4, 4}};
    // Filled at a page's first model. On the processor page that is the one with C and D hidden,
    // so the later models compare a shown group with the hidden one's place.
    std::map<LocalIO*, wxRect> cdPlace;
    for (const Model& m : models) {
        SCOPED_TRACE(guitest::ModelName(m.index).utf8_string());
        const wxString dev = wxString::Format("DEV%d", m.index);
        ASSERT_TRUE(AddDevice(m.index, dev).Size());
        for (int i = 0; i < m.inputs; ++i)
            Set(In(dev, "Label " + Pane::InputName(i)), wxString::Format("in%d", i));
        for (int o = 0; o < m.outputs; ++o)
            Set(Out(dev, "Label " + Pane::OutputName(o)), wxString::Format("out%d", o));
        // Everything is written before the device is selected, so the page must fetch the values
        // on selection and not only react to later changes.
        Set(In(dev, "In AB mode"), int32_t(1));
        Set(In(dev, "AES AB SRC"), false);
        if (m.page) {
            // Input and output levels get different indices, 1 and 0, so that a control bound to
            // the wrong side shows up.
            Set(In(dev, "Max level"), int32_t(1));
            Set(Out(dev, "Max level"), int32_t(0));
            Set(In(dev, "Gnd Lift"), true);
            Set(Out(dev, "Out 34 mode"), int32_t(1));
        } else {
            Set(Dev(dev, "Audio/Outputs", "Layout"), int32_t(3));
        }
        SelectName(dev);
        if (m.page) {
            LocalIO* p = m.page;
            EXPECT_TRUE(p->ControlsEnabled());
            const bool four = m.inputs == 4;
            // "&&" is how a wxWidgets label spells one ampersand; the group is looked up by that
            // spelling.
            EXPECT_EQ(p->GroupShown("C && D"), four);
            EXPECT_EQ(p->GroupShown("7 && 8"), four);
            EXPECT_TRUE(p->GroupShown("5 && 6"));
            // Hidden or shown, the groups keep their place.
            if (!cdPlace.count(p))
                cdPlace[p] = p->InputLabels()[2]->GetRect();
            EXPECT_EQ(p->InputLabels()[2]->GetRect(), cdPlace[p]);
            for (int i = 0; i < m.inputs; ++i)
                EXPECT_EQ(p->InputLabels()[i]->GetValue(), wxString::Format("in%d", i));
            for (int o = 0; o < m.outputs; ++o)
                EXPECT_EQ(p->OutputLabels()[o]->GetValue(), wxString::Format("out%d", o));
            EXPECT_EQ(p->InputLevelButtons()->selection, 1);
            EXPECT_EQ(p->OutputLevelButtons()->selection, 0);
            EXPECT_TRUE(p->GroundLiftBox()->GetValue());
            EXPECT_EQ(p->InputModeButtons()[0]->selection, 1);
            // A model without inputs C and D has no mode to show, so no segment is selected (-1).
            // With four inputs the untouched mode reads 0, "Analog".
            EXPECT_EQ(p->InputModeButtons()[1]->selection, four ? 0 : -1);
            // Pair 3/4 is the second output pair, hence index 1; pair 1/2 beside it was not
            // written and stays analog.
            EXPECT_EQ(p->OutputModeButtons()[1]->selection, 1);
            EXPECT_EQ(p->OutputModeButtons()[0]->selection, 0);
            // The box shows because pair A/B was set to mode 1, AES-3, and is unticked because
            // "AES AB SRC" was set to false.
            EXPECT_TRUE(p->SrcBoxes()[0]->IsShown());
            EXPECT_FALSE(p->SrcBoxes()[0]->GetValue());
        } else {
            EXPECT_TRUE(amp->ControlsEnabled());
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(amp->InputLabels()[i]->GetValue(), wxString::Format("in%d", i));
            for (int o = 0; o < 4; ++o)
                EXPECT_EQ(amp->OutputLabels()[o]->GetValue(), wxString::Format("out%d", o));
            EXPECT_EQ(amp->InputModeButtons()[0]->selection, 1);
            EXPECT_EQ(amp->LayoutBox()->GetSelection(), 3);
            EXPECT_TRUE(amp->SrcBoxes()[0]->IsShown());
            EXPECT_FALSE(amp->SrcBoxes()[0]->GetValue());
        }
    }
}

TEST_F(LocalIOTest, SrcBoxesFollowThePairFormat)
{
    auto* processor = Place(new LocalIO(panel));
    auto* k3 = Place(new K3LocalIO(panel));
    auto* amp = Place(new AmpIO(panel));
    // No device: all hidden.
    SelectName("none");
    for (int p = 0; p < 2; ++p) {
        EXPECT_FALSE(processor->SrcBoxes()[p]->IsShown());
        EXPECT_FALSE(k3->SrcBoxes()[p]->IsShown());
        EXPECT_FALSE(amp->SrcBoxes()[p]->IsShown());
    }
    ASSERT_TRUE(AddDevice(1, "K2").Size());
    ASSERT_TRUE(AddDevice(3, "K3").Size());
    ASSERT_TRUE(AddDevice(5, "W44").Size());
    struct Case {
        const char* device;
        int mode;
        bool shown;
    };
    // Only mode 1, AES-3, shows the box; analog and Dante hide it. K2 has no row for mode 2
    // because its page offers no Dante.
    const Case cases[] = {{"K2", 1, true},  {"K2", 0, false}, {"K3", 1, true},   {"K3", 2, false},
                          {"K3", 0, false}, {"W44", 1, true}, {"W44", 2, false}, {"W44", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.device << " " << c.mode);
        SelectName(c.device);
        // The mode changes after the device is selected, so the page must follow the property
        // while it is on show.
        Set(In(c.device, "In CD mode"), int32_t(c.mode));
        // Index 1 is pair C/D, the pair whose mode is written. Comparing with a wxString compares
        // the text; two plain char pointers would compare addresses.
        wxWindow* box = c.device == wxString("K2")   ? processor->SrcBoxes()[1]
                        : c.device == wxString("K3") ? k3->SrcBoxes()[1]
                                                     : amp->SrcBoxes()[1];
        EXPECT_EQ(box->IsShown(), c.shown);
    }
}

TEST_F(LocalIOTest, OutputLevelRescalesAnalogThresholds)
{
    auto* processor = Place(new LocalIO(panel));
    auto* k3 = Place(new K3LocalIO(panel));
    SetMode(1);
    ASSERT_TRUE(AddDevice(1, "K48").Size());
    ASSERT_TRUE(AddDevice(0, "K26").Size());
    ASSERT_TRUE(AddDevice(3, "K3").Size());

    // "Sorvani-K² 48": pair 3/4 and 7/8 AES-3, the others analog.
    Set(Out("K48", "Out 34 mode"), int32_t(1));
    Set(Out("K48", "Out 78 mode"), int32_t(1));
    Set(Out("K48", "Max level"), int32_t(3));  // 24 dBu
    Thresholds("K48", 8, -20.0, -5.0);
    SelectName("K48");
    Pick(processor->OutputLevelButtons(), 0);  // 15 dBu: +9 dB
    EXPECT_EQ(Read<int32_t>(Out("K48", "Max level")), 0);
    for (int o = 1; o <= 8; ++o) {
        SCOPED_TRACE(o);
        // Thresholds are stored in dBFS, so they move against the maximum level to keep the same
        // analog level. An AES-3 output has no analog level to keep.
        const bool analog = o != 3 && o != 4 && o != 7 && o != 8;
        // From 24 to 15 dBu is 9 dB less, so -20 becomes -11 on the analog outputs.
        EXPECT_DOUBLE_EQ(Read<double>(Lim("K48", o, "RMS Threshold")), analog ? -11.0 : -20.0);
        // -5 + 9 would be 4, above full scale, so the threshold stops at 0.
        EXPECT_DOUBLE_EQ(Read<double>(Lim("K48", o, "Peak Threshold")), analog ? 0.0 : -5.0);
    }
    // Back up from "15 dBu" to "24 dBu": -9 dB.
    Set(Lim("K48", 1, "RMS Threshold"), -20.0);
    Pick(processor->OutputLevelButtons(), 3);
    EXPECT_DOUBLE_EQ(Read<double>(Lim("K48", 1, "RMS Threshold")), -29.0);
    // The peak starts from the capped 0, not from 4, so going back gives -9 and not the first -5:
    // the cap makes the round trip lossy.
    EXPECT_DOUBLE_EQ(Read<double>(Lim("K48", 1, "Peak Threshold")), -9.0);
    // The stored index chosen again: nothing written.
    Thresholds("K48", 8, -20.0, -5.0);
    // Index 3 is already stored, so the difference is 0 dB and the thresholds just reset to -20
    // have to stay.
    Pick(processor->OutputLevelButtons(), 3);
    EXPECT_DOUBLE_EQ(Read<double>(Lim("K48", 1, "RMS Threshold")), -20.0);

    // "Sorvani-K² 26": outputs 1 to 6 only (it has no more).
    Set(Out("K26", "Max level"), int32_t(2));
    Thresholds("K26", 6, -20.0, -10.0);
    SelectName("K26");
    // From index 2 to 1 is 21 to 18 dBu, so -20 becomes -17.
    Pick(processor->OutputLevelButtons(), 1);  // +3 dB
    for (int o = 1; o <= 6; ++o)
        EXPECT_DOUBLE_EQ(Read<double>(Lim("K26", o, "RMS Threshold")), -17.0) << o;

    // "Sorvani-K³ 48": 6 dB a step.
    Set(Out("K3", "Max level"), int32_t(1));  // 21 dBu
    Thresholds("K3", 8, -10.0, -3.0);
    SelectName("K3");
    Pick(k3->OutputLevelButtons(), 0);  // 15 dBu
    // From 21 to 15 dBu is 6 dB: -10 becomes -4, while the peak, -3 + 6 = 3, is capped at 0.
    EXPECT_DOUBLE_EQ(Read<double>(Lim("K3", 5, "RMS Threshold")), -4.0);
    EXPECT_DOUBLE_EQ(Read<double>(Lim("K3", 5, "Peak Threshold")), 0.0);
    Pick(k3->OutputLevelButtons(), 1);
    // The RMS threshold never met the cap, so this round trip ends exactly where it began.
    EXPECT_DOUBLE_EQ(Read<double>(Lim("K3", 5, "RMS Threshold")), -10.0);

    // The max-level write refused: no threshold written.
    Thresholds("K3", 8, -10.0, -3.0);
    ASSERT_TRUE(writer->SetPropertyWriteLevel(Out("K3", "Max level"), 7));
    // The event is sent directly because the locked buttons may not take a click; the handler
    // still has to cope with the refused write.
    SelectionEvent(k3->OutputLevelButtons(), 0);
    EXPECT_EQ(Read<int32_t>(Out("K3", "Max level")), 1);
    // The level is written first and the thresholds depend on its success. Shifting them under an
    // unchanged level would move the limiters' real analog level.
    EXPECT_DOUBLE_EQ(Read<double>(Lim("K3", 5, "RMS Threshold")), -10.0);
    // Unlocks the level again; otherwise the next pick would be refused as a whole and say nothing
    // about a single locked threshold.
    ASSERT_TRUE(writer->SetPropertyWriteLevel(Out("K3", "Max level"), 0));
    // One threshold write-locked: only that one kept.
    ASSERT_TRUE(writer->SetPropertyWriteLevel(Lim("K3", 2, "RMS Threshold"), 7));
    Pick(k3->OutputLevelButtons(), 0);
    // Each threshold is written on its own: the locked one keeps -10, while the peak of the same
    // output and the RMS of output 1 still move.
    EXPECT_DOUBLE_EQ(Read<double>(Lim("K3", 2, "RMS Threshold")), -10.0);
    EXPECT_DOUBLE_EQ(Read<double>(Lim("K3", 2, "Peak Threshold")), 0.0);
    EXPECT_DOUBLE_EQ(Read<double>(Lim("K3", 1, "RMS Threshold")), -4.0);
}

TEST_F(LocalIOTest, LimiterPageKeepsTheLevelInDbu)
{
    auto* processor = Place(new LocalIO(panel));
    auto* limiter = Place(new LimiterPanel(panel));
    SetMode(1);
    ASSERT_TRUE(AddDevice(1, "K48").Size());
    Set(Out("K48", "Max level"), int32_t(2));  // 21 dBu: 0 dBFS = 24 dBu
    Set(Lim("K48", 1, "RMS Threshold"), -20.0);
    SelectName("K48");
    // The limiter page shows the output named by this variable, so it must be set, and the events
    // pumped, before the knob is read.
    gum::Tree::Get()->SetVariable(gum::Intern("$SELECTED_CHN_OUT"), gum::Intern("Out 1"));
    guitest::Pump();
    // The knob works in dBu: 24 dBu at full scale and a threshold of -20 dBFS give 4 dBu.
    ASSERT_DOUBLE_EQ(limiter->RmsThresholdKnob()->GetValue(), 4.0);
    Pick(processor->OutputLevelButtons(), 0);  // 15 dBu
    EXPECT_EQ(limiter->DbuAtFullScale(), 18.0);
    // Full scale fell by 6 dB to 18 dBu and the threshold rose by 6 dB to -14 dBFS: 18 - 14 is
    // still 4, so the user sees no change.
    EXPECT_DOUBLE_EQ(limiter->RmsThresholdKnob()->GetValue(), 4.0);
    EXPECT_DOUBLE_EQ(Read<double>(Lim("K48", 1, "RMS Threshold")), -14.0);
}

TEST_F(LocalIOTest, LabelFieldsRefuseWhatIsNoLabel)
{
    auto* processor = Place(new LocalIO(panel));
    SetMode(1);
    ASSERT_TRUE(AddDevice(1, "K48").Size());
    Set(In("K48", "Label In A"), wxString("Kick"));
    SelectName("K48");
    LabelField* f = processor->InputLabels()[0];
    ASSERT_EQ(f->GetValue(), "Kick");

    // Typed: "&" refused, a letter and the allowed punctuation pass.
    EXPECT_FALSE(KeyPasses(f, '&'));
    EXPECT_FALSE(KeyPasses(f, wxChar(0xE9)));  // e acute
    for (wxChar c : wxString("aZ9 _-+.[]()"))
        EXPECT_TRUE(KeyPasses(f, c)) << char(c);
    // Backspace arrives as a character event too; a filter that refused it would leave the user
    // unable to delete.
    EXPECT_TRUE(KeyPasses(f, WXK_BACK));
    // Pasted: refused whole when it holds a refused character.
    Insert(f, " & snare");
    EXPECT_EQ(f->GetValue(), "Kick");
    Insert(f, " in [1]");
    // The field now holds 11 characters: 4 of "Kick" and 7 inserted.
    EXPECT_EQ(f->GetValue(), "Kick in [1]");
    // 16 characters and no more, typed or pasted.
    Insert(f, "23456");
    EXPECT_EQ(f->GetValue(), "Kick in [1]23456");
    // "x" is an allowed character, so only the full length of 16 can refuse it.
    EXPECT_FALSE(KeyPasses(f, 'x'));
    Insert(f, "x");
    EXPECT_EQ(f->GetValue(), "Kick in [1]23456");
    // Escape shows the stored label again; Enter writes.
    guitest::KeyDown(f, WXK_ESCAPE);
    EXPECT_EQ(f->GetValue(), "Kick");
    // None of the insertions reached the tree: editing stays in the field until Enter.
    EXPECT_EQ(Read<wxString>(In("K48", "Label In A")), "Kick");
    Insert(f, " 2");
    // Sent by hand, as the native control would on Enter; this is the event that stores the text.
    wxCommandEvent enter(wxEVT_TEXT_ENTER, f->GetId());
    enter.SetEventObject(f);
    f->ProcessWindowEvent(enter);
    guitest::Pump();
    EXPECT_EQ(Read<wxString>(In("K48", "Label In A")), "Kick 2");

    // A stored label too long (from elsewhere) can still be cut down.
    Set(In("K48", "Label In A"), wxString("A label that is too long"));
    // The stored label has 24 characters; cutting the first 8 leaves exactly 16. Without this
    // allowance the length check would undo the cut and the field could not be edited.
    f->Remove(0, 8);
    guitest::Pump();
    EXPECT_EQ(f->GetValue(), "that is too long");
}

TEST_F(LocalIOTest, EnableRulePadlocksAndLayout)
{
    auto* processor = Place(new LocalIO(panel));
    auto* amp = Place(new AmpIO(panel));
    ASSERT_TRUE(AddDevice(5, "W44").Size());
    ASSERT_TRUE(AddDevice(1, "K48").Size());

    // "Live": only while online, the "Layout" box included.
    SetMode(0);
    Set(Dev("W44", "About", "Online"), false);
    SelectName("W44");
    EXPECT_FALSE(amp->ControlsEnabled());
    EXPECT_FALSE(amp->LayoutBox()->IsEnabled());
    EXPECT_FALSE(amp->InputLabels()[0]->IsEnabled());
    // The padlock stays usable while the controls around it are disabled, so it does not follow
    // the enable rule.
    EXPECT_TRUE(amp->InputsPadlock()->IsEnabled());
    // The device stays selected, so the page has to react to "Online" itself and not only to a new
    // selection.
    Set(Dev("W44", "About", "Online"), true);
    EXPECT_TRUE(amp->LayoutBox()->IsEnabled());
    EXPECT_TRUE(amp->SrcBoxes()[0]->IsEnabled());
    // "Design": enabled offline.
    Set(Dev("W44", "About", "Online"), false);
    // The device is put offline before the mode changes, so the mode alone accounts for the
    // controls being enabled.
    SetMode(1);
    EXPECT_TRUE(amp->LayoutBox()->IsEnabled());
    SelectName("K48");
    EXPECT_TRUE(processor->ControlsEnabled());
    EXPECT_TRUE(processor->OutputLevelButtons()->IsEnabled());

    // "1 x 4-way" stores 2.
    SelectName("W44");
    // SetSelection() sends no event in wxWidgets, so the pick is completed with a hand-made one;
    // without it nothing would be stored.
    amp->LayoutBox()->SetSelection(2);
    wxCommandEvent pick(wxEVT_COMBOBOX, amp->LayoutBox()->GetId());
    pick.SetEventObject(amp->LayoutBox());
    pick.SetInt(2);
    amp->LayoutBox()->ProcessWindowEvent(pick);
    guitest::Pump();
    EXPECT_EQ(Read<int32_t>(Dev("W44", "Audio/Outputs", "Layout")), 2);

    // Clicking a padlock changes no level.
    SelectName("K48");
    uint32_t before = 0, after = 0;
    ASSERT_TRUE(gum::Tree::Get()->GetElementWriteLevel(Dev("K48", "Audio/Local IO/Outputs", ""), before));
    for (GumPadlock* p : {processor->InputsPadlock(), processor->OutputsPadlock()})
        guitest::Click(p, {4, 4});
    // The level is compared with the one read before the clicks, so the check does not depend on
    // the level a new device starts with.
    ASSERT_TRUE(gum::Tree::Get()->GetElementWriteLevel(Dev("K48", "Audio/Local IO/Outputs", ""), after));
    EXPECT_EQ(after, before);
}

// --- screenshots -------------------------------------------------------------

TEST_F(LocalIOTest, Screenshots)
{
    SetMode(1);
    struct Shot {
        int model;
        const char* name;
    };
    const Shot shots[] = {
        {0, "local-io-k2-26"}, {1, "local-io-k2-48"}, {3, "local-io-k3-48"}, {5, "amp-io-w44"}};
    for (const Shot& s : shots) {
        SCOPED_TRACE(s.name);
        // The shot's name also names the device, which keeps the four devices apart in the tree.
        const wxString dev = s.name;
        ASSERT_TRUE(AddDevice(s.model, dev).Size());
        Set(In(dev, "Label In A"), wxString("Kick"));
        Set(In(dev, "Label In B"), wxString("Snare [top]"));
        Set(Out(dev, "Label Out 1"), wxString("Main L"));
        Set(Out(dev, "Label Out 2"), wxString("Main R"));
        if (s.model == 1) {
            Set(In(dev, "In AB mode"), int32_t(1));
            Set(In(dev, "Gnd Lift"), true);
        }
        if (s.model == 3) {
            // Dante on A/B and AES-3 on C/D put both states in one picture: no SRC box for the
            // first pair, one for the second.
            Set(In(dev, "In AB mode"), int32_t(2));
            Set(In(dev, "In CD mode"), int32_t(1));
        }
        if (s.model == 5)
            Set(Dev(dev, "Audio/Outputs", "Layout"), int32_t(1));
        // The casts give the three branches a common type; the conditional operator cannot find
        // one between unrelated page pointers.
        wxWindow* pane = s.model == 5   ? static_cast<wxWindow*>(new AmpIO(panel))
                         : s.model == 3 ? static_cast<wxWindow*>(new K3LocalIO(panel))
                                        : static_cast<wxWindow*>(new LocalIO(panel));
        Place(pane);
        SelectName(dev);
        // The capture must wait until the layout has come to rest, or the picture could show
        // controls still on the move.
        ASSERT_TRUE(guitest::SettleLayout(pane));
        const wxImage shot = guitest::Capture(pane);
        ASSERT_TRUE(shot.IsOk());
        EXPECT_TRUE(guitest::MatchesShot(shot, s.name));
        // The pane goes before the next one is placed, so each picture shows a single page and no
        // old page follows the next selection.
        pane->Destroy();
        guitest::Pump();
    }
}

}  // namespace
