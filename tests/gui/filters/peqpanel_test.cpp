// The parametric equaliser pages, their band editors and the filter-type
// dialog on devices of the models: what every control reads, band
// selection, the filter system the graph draws, locks, the enable rule, the
// sash and the menu; and the input page together with the graphic
// equaliser page it draws.
#include "gui/filters/peqpanel.h"

#include <cmath>

#include <wx/gbsizer.h>
#include <wx/laywin.h>
#include <wx/scrolbar.h>

#include "dsp/conversions.h"
#include "dsp/geq_system.h"
#include "gui/dashboard.h"
#include "gui/bode/bodecanvas.h"
#include "gui/filters/filterdialog.h"
#include "gui/filters/geqpanel.h"
#include "gui/bode/grapheq.h"
#include "gui/filters/peqpages.h"
#include "gui/filters/xoverpanel.h"
#include "preset/virtualdevice.h"
#include "tests/gui/filters/peqcurve.h"
#include "gumctrl/boundcontrols.h"
#include "tests/gui/pane/pane_fixture.h"
#include "support/layoutcheck.h"
#include "support/menucatcher.h"
#include "widgets/bandselector.h"
#include "widgets/invisiblebook.h"
#include "widgets/valuebox.h"

namespace {

using panetest::Dev;

// Paths are relative to the device, since Dev puts the device in front. "In A" and "Out 1" must
// match the channels that SetUp selects, or the tests would write to one channel while the pages
// show another.
const wxString kInPeq = "Audio/Inputs/In A/PEQ";
const wxString kOutPeq = "Audio/Outputs/Out 1/PEQ";

// Takes the band number as the tree counts it, from 1, while the filter system and the page's
// field lists count from 0: BandOf(kInPeq, 3) ends in "PEQ/Band 3" and belongs to GetFilter(2).
wxString BandOf(const wxString& peq, int n)
{
    return wxString::Format("%s/Band %d", peq, n);
}

// Shared ground for the equaliser page tests. A test usually adds a device, makes a page for the
// input or output side, selects the device by name and then compares three views of the same band:
// the tree, the page's controls and the filter system behind the graph.
class PeqTest : public panetest::PaneTestBase<guitest::DeviceTreeTest> {
protected:
    wxSize FrameSize() const override { return wxSize(1180, 760); }

    // The selected channels and bands are variables of the one global tree, so they are set here
    // before a page is made. With the band variables empty a page opens on its overview, which the
    // tests take as their starting point.
    void SetUp() override
    {
        PaneTestBase::SetUp();
        gum::Tree* tree = gum::Tree::Get();
        tree->SetVariable(gum::Intern("$SELECTED_CHN_IN"), gum::Intern("In A"));
        tree->SetVariable(gum::Intern("$SELECTED_CHN_OUT"), gum::Intern("Out 1"));
        tree->SetVariable(gum::Intern("$SELECTED_PEQ_BAND_IN"), gum::EmptyName());
        tree->SetVariable(gum::Intern("$SELECTED_PEQ_BAND_OUT"), gum::EmptyName());
    }
    // Any non-zero `output` makes an output page without a sibling system. Zero makes an input
    // page that draws the fixture's `geq` beside its own bands. The size is given by hand, so
    // LayoutAreas has to follow it before the events are pumped.
    PEQpanel* Make(int output)
    {
        auto* pane = new PEQpanel(panel, output, output ? nullptr : &geq);
        pane->SetSize(panel->GetClientSize());
        pane->LayoutAreas();
        guitest::Pump();
        return pane;
    }
    // A device online with its rate at 96 kHz.
    void Device(int model, const wxString& name = "DEV")
    {
        ASSERT_TRUE(AddDevice(model, name).Size());
        // In mode 0 the controls are enabled only while the device is online, so without this
        // write tests that expect usable controls would fail.
        Set(Dev(name, "About", "Online"), true);
        // The property holds an index, not a rate in Hz. Tests that compare normalised frequencies
        // rely on this choice and divide by 96000, so 440 Hz is expected as 440 / 96000.
        Set<int32_t>(Dev(name, "Settings/Audio Sync", "Sample rate"), 3);
    }
    // Plays a user's action on the band selector by sending its event straight to the handler.
    // Entry 0 stands for the whole equaliser and entries 1 to 12 for the bands; `enabled` is the
    // switch state the page is asked to write. The pump lets the tree's notifications arrive
    // before the caller checks anything.
    void Choose(PEQEditPanel* editor, int entry, bool enabled)
    {
        BandSelectorEvent event(EVT_BANDSELECTOR, editor->Selector()->GetId(), entry, enabled);
        event.SetEventObject(editor->Selector());
        editor->Selector()->GetEventHandler()->ProcessEvent(event);
        guitest::Pump();
    }
    wxString BandVariable(int output)
    {
        return gum::LookupVariable(gum::Intern(output ? "$SELECTED_PEQ_BAND_OUT" : "$SELECTED_PEQ_BAND_IN"))
            .Text();
    }
    // An empty value is turned into the tree's empty name, which means that no band is selected
    // and brings the page back to the overview. Events are pumped here, so page and selector have
    // followed when the call returns.
    void SetBandVariable(int output, const wxString& value)
    {
        gum::Tree::Get()->SetVariable(
            gum::Intern(output ? "$SELECTED_PEQ_BAND_OUT" : "$SELECTED_PEQ_BAND_IN"),
            value.empty() ? gum::EmptyName() : gum::Intern(value));
        guitest::Pump();
    }

    // Input pages keep a pointer to this system as their canvas's sibling, so it has to outlive
    // the pages made with it.
    GEQSystem geq;
};

// The pages on each kind of device: the overview's fields, the band page's
// knobs and the system read the selected channel's bands.
TEST_F(PeqTest, EveryControlReadsItsProperty)
{
    // These are the models that have inputs, which the first half of the inner loop needs.
    for (int model : {0, 1, 5}) {
        SCOPED_TRACE(guitest::ModelName(model).utf8_string());
        const wxString dev = wxString::Format("DEV%d", model);
        Device(model, dev);
        for (int output : {0, 1}) {
            const wxString peq = output ? kOutPeq : kInPeq;
            for (int n = 1; n <= 12; ++n) {
                // The values grow with the band number, so a control bound to a neighbouring band
                // would show a wrong one. Band 4, for example, gets 400 Hz, -6 dB, Q 4.5 and is
                // on, and it alone is a notch (type 2).
                Set(Dev(dev, BandOf(peq, n), "Frequency"), 100.0 * n);
                Set(Dev(dev, BandOf(peq, n), "Gain"), -1.5 * n);
                Set(Dev(dev, BandOf(peq, n), "Q"), 0.5 + n);
                Set(Dev(dev, BandOf(peq, n), "Enable"), n % 2 == 0);
                Set<int32_t>(Dev(dev, BandOf(peq, n), "Type"), n == 4 ? 2 : 1);
            }
            PEQpanel* pane = Make(output);
            SelectName(dev);
            PEQEditPanel* ed = pane->Editor();
            PEQOvwPanel* ovw = ed->Overview();
            for (int n = 1; n <= 12; ++n) {
                SCOPED_TRACE(n);
                const std::size_t i = std::size_t(n - 1);
                EXPECT_NEAR(ovw->FrequencyFields()[i]->GetValue(), 100.0 * n, 1e-3);
                EXPECT_NEAR(ovw->QFields()[i]->GetValue(), 0.5 + n, 1e-9);
                // The test writes no bandwidth: the field shows one worked out from the Q, so it
                // is compared with the same conversion.
                EXPECT_NEAR(ovw->BandwidthFields()[i]->GetValue(), QToBandwidth(0.5 + n), 1e-3);
                EXPECT_EQ(ovw->EnableBoxes()[i]->GetValue(), n % 2 == 0);
                EXPECT_EQ(ovw->TypeBoxes()[i]->GetSelection(), n == 4 ? 2 : 1);
                // A read-only list: no text field to show a caret in.
                EXPECT_EQ(dynamic_cast<wxTextEntry*>(static_cast<wxWindow*>(ovw->TypeBoxes()[i])), nullptr);
                const Filter* f = pane->System().GetFilter(int(i));
                EXPECT_EQ(f->GetType(), n == 4 ? 2 : 1);
                // Filters hold their frequency as a fraction of the sample rate: band 12 at 1200
                // Hz must read 1200 / 96000 = 0.0125.
                EXPECT_NEAR(f->GetNormFrequency(), 100.0 * n / 96000.0, 1e-9);
                EXPECT_EQ(f->GetParams().enabled, n % 2 == 0);
                EXPECT_EQ(ed->Selector()->IsBandEnabled(n), n % 2 == 0);
                // The selector's picture number is 30 plus the filter type, which gives 32 for the
                // notch and 31 for the other bands.
                EXPECT_EQ(ed->Selector()->GetBandImage(n), 30 + (n == 4 ? 2 : 1));
            }
            EXPECT_NEAR(ovw->GainFields()[2]->GetValue(), -4.5, 1e-9);
            EXPECT_FALSE(ovw->GainFields()[3]->IsShown());  // a notch has no gain
            // The notch is the band to open here because it proves two things at once: the knobs
            // follow the selected band (400 Hz, Q 4.5), and the gain knob goes away for a type
            // without gain.
            SetBandVariable(output, "Band 4");
            EXPECT_NEAR(ed->BandEditor()->FrequencyKnob()->GetValue(), 400.0, 1e-3);
            EXPECT_NEAR(ed->BandEditor()->WidthKnob()->GetValue(), 4.5, 1e-9);
            EXPECT_EQ(ed->BandEditor()->TypeLabel()->GetLabel(), "Notch");
            EXPECT_FALSE(ed->BandEditor()->GainKnob()->IsShown());
            // Cleared before the page goes, so that the page of the next round starts on its
            // overview again.
            SetBandVariable(output, "");
            pane->Destroy();
            guitest::Pump();
        }
    }
}

TEST_F(PeqTest, InitialSystemAndLayout)
{
    // No device is added or selected here, so everything checked below is what the page sets up by
    // itself: twelve flat symmetric bells, all off, at an assumed rate of 96 kHz.
    PEQpanel* pane = Make(0);
    const double hz[12] = {31, 63, 125, 200, 315, 500, 800, 1250, 2000, 3150, 6300, 12500};
    ASSERT_EQ(pane->System().GetFilterCount(), 12);
    for (int i = 0; i < 12; ++i) {
        const Filter* f = pane->System().GetFilter(i);
        EXPECT_EQ(f->GetType(), 0);
        EXPECT_NEAR(f->GetNormFrequency(), hz[i] / 96000.0, 1e-12);
        EXPECT_EQ(f->GetGainDb(), 0.0);
        EXPECT_EQ(f->GetQ(), 2.5);
        EXPECT_FALSE(f->GetParams().enabled);
    }
    // The system as a whole is on although each band is off; these are separate switches, the
    // first one following the "Enable" of the PEQ element.
    EXPECT_TRUE(pane->System().IsSystemEnabled());
    EXPECT_EQ(pane->Graph()->canvas->siblingSystem, &geq);
    EXPECT_EQ(pane->SashWindow()->GetId(), 7699);
    EXPECT_EQ(pane->SashWindow()->GetSize().y, 260);
    EXPECT_EQ(pane->Editor()->Book()->GetSelection(), 0);
    EXPECT_FALSE(pane->Editor()->ControlsEnabled());

    // Overview grid: band 7 opens the second block's first row; band 6 ends
    // the first block.
    wxGridBagSizer* grid = pane->Editor()->Overview()->Grid();
    // Positions are row and column. Bands 1 to 6 take rows 1 to 6 with their enable boxes in
    // column 2, and bands 7 to 12 take the same rows from column 11. Band 7 is therefore at (1,
    // 11), its bandwidth field five columns further on at 16, and band 6 at (6, 2).
    EXPECT_EQ(grid->GetItemPosition(pane->Editor()->Overview()->EnableBoxes()[6]), wxGBPosition(1, 11));
    EXPECT_EQ(grid->GetItemPosition(pane->Editor()->Overview()->BandwidthFields()[6]), wxGBPosition(1, 16));
    EXPECT_EQ(grid->GetItemPosition(pane->Editor()->Overview()->EnableBoxes()[5]), wxGBPosition(6, 2));
}

// Windows of a type below `root`, in creation order.
template <typename T>
void Collect(wxWindow* root, std::vector<T*>& out)
{
    // Each window is taken before its own children, which gives the order promised above. `root`
    // itself is not included, hidden windows are, and the search goes on below a match.
    for (wxWindow* child : root->GetChildren()) {
        if (auto* w = dynamic_cast<T*>(child))
            out.push_back(w);
        Collect(child, out);
    }
}

// Pumps until the screen places of the windows below `root` stay the same
// for 150 ms (the toolkit moves child windows after their parent's
// layout, in its own time); false when they still move after the bound.
bool Settled(wxWindow* root)
{
    // The windows are collected once, before the wait, and their pointers are used on each pass.
    // None of them may be destroyed until the wait is over, and windows created meanwhile are not
    // watched.
    std::vector<wxWindow*> all;
    Collect(root, all);
    std::vector<wxRect> last;
    wxLongLong since = wxGetLocalTimeMillis();
    return guitest::WaitFor([&] {
        std::vector<wxRect> now;
        for (wxWindow* w : all)
            now.push_back(w->GetScreenRect());
        // `last` starts empty, so the first pass counts as a movement and starts the clock. Any
        // later change of a single rectangle starts the 150 ms again.
        if (now != last)
            since = wxGetLocalTimeMillis();
        last = now;
        return wxGetLocalTimeMillis() - since >= 150;
    });
}

// Turns the mouse wheel over a window by `notches` (up when positive).
void Wheel(wxWindow* w, int notches)
{
    // One notch is a rotation of one delta, 120, so -1 sends -120 and scrolls down, while 10 sends
    // 1200, meant to be far enough to reach the first row from anywhere. The event goes directly
    // to the window's handler, so the place of the mouse pointer does not matter.
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.m_wheelRotation = 120 * notches;
    wheel.m_wheelDelta = 120;
    wheel.m_linesPerAction = 3;
    wheel.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
    wheel.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(wheel);
}

// Searches depth first and returns the first window whose label is exactly `label`, shown or not,
// or null when there is none. Where a heading text occurs more than once, the first in child order
// wins, which the caller compares with the column of band 1.
wxWindow* FindLabel(wxWindow* root, const wxString& label)
{
    for (wxWindow* child : root->GetChildren()) {
        if (child->GetLabel() == label)
            return child;
        if (wxWindow* found = FindLabel(child, label))
            return found;
    }
    return nullptr;
}

// The band table in the editor area as the page lays it out at several
// heights of that area: the headings stay where they are while the rows
// scroll under them, a scroll bar shows from the start whenever the rows do
// not fit (and none when they do), every heading sits over its column and
// every number field is as tall as it needs for both arrows, rows apart.
TEST_F(PeqTest, OverviewHeadingsStayWhileTheRowsScroll)
{
    Device(1);
    PEQpanel* pane = Make(0);
    SelectName("DEV");
    PEQOvwPanel* ovw = pane->Editor()->Overview();
    for (const int editorHeight : {180, 260, 330, 600}) {
        SCOPED_TRACE(editorHeight);
        // The sash window takes this height at the next layout, so LayoutAreas must follow. The
        // width of -1 leaves that side unspecified.
        pane->SashWindow()->SetDefaultSize(wxSize(-1, editorHeight));
        pane->LayoutAreas();
        ASSERT_TRUE(guitest::WaitFor([&] { return ovw->IsShownOnScreen() && ovw->GetClientSize().y > 20; }));
        // Back to the first row (the last case left the rows at the end).
        Wheel(ovw, 10);
        // Screen positions are compared from here on, and measuring while the toolkit is still
        // moving windows would give results that change from run to run.
        ASSERT_TRUE(Settled(ovw));
        const wxRect table = ovw->GetScreenRect();

        std::vector<wxScrollBar*> bars;
        Collect(ovw, bars);
        wxScrollBar* bar = nullptr;
        for (wxScrollBar* b : bars)
            if (b->IsShown())
                bar = b;
        std::vector<SpinCtrlDouble*> fields;
        Collect(ovw, fields);
        // Twelve bands with four number fields each: frequency, gain, Q and bandwidth. The check
        // also guards the use of front() and back() as the first and last rows below.
        ASSERT_EQ(fields.size(), 48u);
        const wxRect lastRow = fields.back()->GetScreenRect();
        // Measured on the screen and not derived from the height asked for: the last field has to
        // end inside the table and the first one must not start above it. The result decides
        // whether a scroll bar is required or forbidden.
        const bool fits =
            lastRow.GetBottom() <= table.GetBottom() && fields.front()->GetScreenRect().y >= table.y;

        // The page may keep the editor area lower than asked for (the graph
        // keeps its least height): whether the rows fit is measured.
        if (editorHeight == 180) {
            EXPECT_FALSE(fits);
        }
        if (fits) {
            EXPECT_EQ(bar, nullptr) << "a scroll bar although every row shows";
        } else {
            ASSERT_NE(bar, nullptr) << "rows cut off and no scroll bar";
            EXPECT_TRUE(table.Contains(bar->GetScreenRect())) << "the scroll bar lies outside the table";
            EXPECT_GT(bar->GetScreenRect().height, 20);
        }

        // Every field as tall as it needs; the fields of one column do not
        // overlap.
        for (SpinCtrlDouble* f : fields)
            EXPECT_GE(f->GetSize().y, f->GetBestSize().y) << "a field too low for both arrows";
        // Only bands 1 to 6 are compared, because band 7 starts a new block beside them when the
        // page is wide and so is not below band 6.
        for (std::size_t k = 0; k + 1 < 6; ++k) {
            const auto& freq = ovw->FrequencyFields();
            EXPECT_LE(freq[k]->GetScreenRect().GetBottom(), freq[k + 1]->GetScreenRect().y);
        }

        // Each heading over its column.
        const struct {
            const char* heading;
            wxWindow* field;
        } columns[] = {{"Freq. (Hz)", ovw->FrequencyFields()[0]},
                       {"Gain (dB)", ovw->GainFields()[0]},
                       {"Q", ovw->QFields()[0]},
                       {"BW (oct.)", ovw->BandwidthFields()[0]},
                       {"Filter type", ovw->TypeBoxes()[0]}};
        std::vector<wxWindow*> headings;
        for (const auto& c : columns) {
            wxWindow* h = FindLabel(ovw, c.heading);
            ASSERT_NE(h, nullptr) << c.heading;
            headings.push_back(h);
            const wxRect hr = h->GetScreenRect(), fr = c.field->GetScreenRect();
            // A heading may be wider or narrower than its field, so it is enough that its centre
            // falls within the width of the field.
            const int centre = hr.x + hr.width / 2;
            EXPECT_TRUE(centre >= fr.x && centre <= fr.GetRight()) << c.heading;
            EXPECT_LE(hr.GetBottom(), fr.y) << c.heading << " overlaps its field";
            EXPECT_TRUE(table.Contains(hr)) << c.heading;
        }
        EXPECT_EQ(layoutcheck::Faults(ovw), std::vector<std::string>{});
        if (fits)
            continue;

        // Scroll with the wheel and by moving the focus to the last row.
        std::vector<wxPoint> before;
        for (wxWindow* h : headings)
            before.push_back(h->GetScreenPosition());
        // Taken before the wheel turns, so that one notch down can be shown to move the first row
        // upwards while the headings keep the positions in `before`.
        const int firstRowY = fields.front()->GetScreenPosition().y;
        Wheel(ovw, -1);
        ASSERT_TRUE(Settled(ovw));
        EXPECT_LT(fields.front()->GetScreenPosition().y, firstRowY) << "the wheel did not scroll the rows";
        // The inner text control takes the focus, as it would when a user tabs to the last band.
        // The table has to bring that field into view by itself, since no scrolling is requested
        // here.
        ovw->BandwidthFields()[11]->GetText()->SetFocus();
        ASSERT_TRUE(guitest::WaitFor([&] {
            return table.Contains(ovw->BandwidthFields()[11]->GetScreenRect());
        })) << "the focused field stays out of view";
        ASSERT_TRUE(Settled(ovw));
        for (std::size_t k = 0; k < headings.size(); ++k)
            EXPECT_EQ(headings[k]->GetScreenPosition(), before[k]) << "a heading moved with the rows";
        if (bar) {
            EXPECT_GT(bar->GetThumbPosition(), 0) << "the scroll bar does not show where the rows are";
        }
        // Moves the focus out of the table, so that focusing the last field is a real change of
        // focus again in the next round and no focused row interferes with the new height.
        pane->Editor()->Selector()->SetFocus();
    }

    // Too narrow for both groups of bands side by side (a 1024-pixel
    // window): bands 7-12 stand below bands 1-6 in the same columns, under
    // one set of headings, and no column is cut off at the right.
    const auto& freq = ovw->FrequencyFields();
    EXPECT_GT(freq[6]->GetScreenPosition().x, freq[0]->GetScreenRect().GetRight())
        << "side by side when wide";
    pane->SetSize(wxSize(780, panel->GetClientSize().y));
    pane->LayoutAreas();
    // The new width reaches the overview some time after the layout call. Waiting for Settled
    // alone could accept the old arrangement if nothing had begun to move yet.
    ASSERT_TRUE(guitest::WaitFor([&] { return ovw->GetSize().x < 780; }));
    ASSERT_TRUE(Settled(ovw));
    Wheel(ovw, 10);
    ASSERT_TRUE(Settled(ovw));
    const wxRect table = ovw->GetScreenRect();
    EXPECT_EQ(freq[6]->GetScreenPosition().x, freq[0]->GetScreenPosition().x);
    EXPECT_GT(freq[6]->GetScreenPosition().y, freq[5]->GetScreenRect().GetBottom());
    std::vector<SpinCtrlDouble*> fields;
    Collect(ovw, fields);
    for (SpinCtrlDouble* f : fields)
        EXPECT_LE(f->GetScreenRect().GetRight(), table.GetRight()) << "a field cut off at the right";
    int headingsShown = 0;
    // Headings() also holds headings that are hidden at this width, so they are filtered by
    // IsShown before they are counted. One set has seven; a larger number would mean that the
    // second group's headings were left standing.
    for (wxWindow* h : ovw->Headings())
        if (h->IsShown()) {
            ++headingsShown;
            EXPECT_TRUE(table.Contains(h->GetScreenRect()));
        }
    EXPECT_EQ(headingsShown, 7);
    EXPECT_EQ(layoutcheck::Faults(ovw), std::vector<std::string>{});
    // The last band is reached by moving the focus to it.
    ovw->BandwidthFields()[11]->GetText()->SetFocus();
    EXPECT_TRUE(
        guitest::WaitFor([&] { return table.Contains(ovw->BandwidthFields()[11]->GetScreenRect()); }));
}

// Selecting entries: the write comes first, the views follow the tree.
TEST_F(PeqTest, BandSelectionFollowsTheTree)
{
    Device(1);
    PEQpanel* pane = Make(0);
    SelectName("DEV");
    PEQEditPanel* ed = pane->Editor();
    ASSERT_TRUE(ed->ControlsEnabled());

    // Switching entry 3 on has to reach every place that depends on it: the stored "Enable", the
    // band page of the book, the band variable, and the system, where band 3 is index 2.
    Choose(ed, 3, true);
    EXPECT_TRUE(Read<bool>(Dev("DEV", BandOf(kInPeq, 3), "Enable")));
    EXPECT_EQ(ed->Book()->GetSelection(), 1);
    EXPECT_EQ(BandVariable(0), "Band 3");
    EXPECT_TRUE(pane->System().HasSelection());
    EXPECT_EQ(pane->System().GetSelected(), 2);
    EXPECT_TRUE(pane->System().GetFilter(2)->GetParams().enabled);

    // Entry 0 writes the "Enable" of the PEQ element and not that of a band. The page returns to
    // the overview, and the graph loses both its selected band and the equaliser's part of the
    // curve.
    Choose(ed, 0, false);
    EXPECT_FALSE(Read<bool>(Dev("DEV", kInPeq, "Enable")));
    EXPECT_EQ(ed->Book()->GetSelection(), 0);
    EXPECT_EQ(BandVariable(0), "Band 3");  // left as it was
    EXPECT_FALSE(pane->System().HasSelection());
    EXPECT_FALSE(pane->System().IsSystemEnabled());
    EXPECT_FALSE(pane->Graph()->canvas->functionEnabled);

    // The band variable set from elsewhere moves page and selector.
    SetBandVariable(0, "Band 5");
    EXPECT_EQ(ed->Book()->GetSelection(), 1);
    EXPECT_EQ(ed->Selector()->GetSelection(), 5);
    // There are twelve bands, so this name matches none. Page and selector stay on band 5 and do
    // not fall back to the overview, which the empty name below does.
    SetBandVariable(0, "Band 13");
    EXPECT_EQ(ed->Book()->GetSelection(), 1);
    EXPECT_EQ(ed->Selector()->GetSelection(), 5);
    SetBandVariable(0, "");
    EXPECT_EQ(ed->Book()->GetSelection(), 0);
    EXPECT_EQ(ed->Selector()->GetSelection(), 0);

    // A refused write leaves selector and system on what is stored.
    ASSERT_TRUE(writer->SetPropertyWriteLevel(Dev("DEV", BandOf(kInPeq, 4), "Enable"), 6));
    Choose(ed, 4, true);
    EXPECT_FALSE(Read<bool>(Dev("DEV", BandOf(kInPeq, 4), "Enable")));
    // The event asked for "on" while the stored value stayed "off". Selector and system are
    // checked separately, because either could have taken the requested value from the event
    // without looking at the tree.
    EXPECT_FALSE(ed->Selector()->IsBandEnabled(4));
    EXPECT_FALSE(pane->System().GetFilter(3)->GetParams().enabled);
}

TEST_F(PeqTest, TypeChangeReplacesTheFilter)
{
    Device(1);
    PEQpanel* pane = Make(1);
    SelectName("DEV");
    PEQEditPanel* ed = pane->Editor();
    // A frequency other than the band's default, so that the check after the type change can tell
    // a filter that took over the band's values from one made with defaults.
    Set(Dev("DEV", BandOf(kOutPeq, 5), "Frequency"), 440.0);
    Choose(ed, 5, true);
    ASSERT_EQ(ed->SelectedBand(), 5);
    const Filter* before = pane->System().GetFilter(4);
    ASSERT_EQ(before->GetType(), 0);
    EXPECT_TRUE(ed->BandEditor()->WidthKnob()->IsShown());

    Set<int32_t>(Dev("DEV", BandOf(kOutPeq, 5), "Type"), 3);
    // The filter is fetched again because a change of type puts another object in its place;
    // `before` must not be used from here on.
    const Filter* after = pane->System().GetFilter(4);
    EXPECT_EQ(after->GetType(), 3);
    EXPECT_NEAR(after->GetNormFrequency(), 440.0 / 96000.0, 1e-9);
    EXPECT_TRUE(after->GetParams().enabled);
    EXPECT_EQ(ed->Selector()->GetBandImage(5), 33);
    // Type 3 is a shelf without a Q, so the width knob goes together with the button that switches
    // its unit, while the gain stays. The picture number is again 30 plus the type.
    EXPECT_FALSE(ed->BandEditor()->WidthKnob()->IsShown());
    EXPECT_FALSE(ed->BandEditor()->WidthModeButton()->IsShown());
    EXPECT_TRUE(ed->BandEditor()->GainKnob()->IsShown());
    EXPECT_EQ(ed->BandEditor()->TypeButton()->GetImage(), 33);

    // The overview hides what a type has no use for and keeps the cell.
    PEQOvwPanel* ovw = ed->Overview();
    // Remembered so that the size can be compared after fields were hidden: if hidden fields gave
    // up their cells, the table would shrink or shift whenever a type changes.
    const wxSize gridSize = ovw->Grid()->CalcMin();
    Set<int32_t>(Dev("DEV", BandOf(kOutPeq, 2), "Type"), 7);
    EXPECT_FALSE(ovw->GainFields()[1]->IsShown());
    EXPECT_FALSE(ovw->QFields()[1]->IsShown());
    EXPECT_FALSE(ovw->BandwidthFields()[1]->IsShown());
    EXPECT_TRUE(ovw->FrequencyFields()[1]->IsShown());
    EXPECT_EQ(ovw->Grid()->CalcMin(), gridSize);
    // Types 7 and 8 are both all-passes without gain, but type 8 has a Q. Going from one to the
    // other shows that the Q and bandwidth fields come back while the gain field stays hidden.
    Set<int32_t>(Dev("DEV", BandOf(kOutPeq, 2), "Type"), 8);
    EXPECT_TRUE(ovw->QFields()[1]->IsShown());
    EXPECT_TRUE(ovw->BandwidthFields()[1]->IsShown());
    EXPECT_FALSE(ovw->GainFields()[1]->IsShown());
}

TEST_F(PeqTest, LocksAndHiddenBands)
{
    Device(1);
    Set(Dev("DEV", BandOf(kInPeq, 2), "Enable"), true);
    PEQpanel* pane = Make(0);
    SelectName("DEV");
    PEQEditPanel* ed = pane->Editor();
    // Both are filled in by the calls below. `locked` starts as true, so the first EXPECT_FALSE
    // can pass only if the call really wrote to it.
    bool locked = true, hidden = true;
    ASSERT_TRUE(ed->Selector()->IsBandLocked(0, locked));
    EXPECT_FALSE(locked);

    ASSERT_TRUE(writer->SetElementWriteLevel(Dev("DEV", BandOf(kInPeq, 3), ""), 3));
    guitest::Pump();
    ed->Selector()->IsBandLocked(3, locked);
    EXPECT_TRUE(locked);
    // Entry 0 acts for the whole equaliser, so one locked band is enough to lock it. The other
    // bands, such as 4, stay free.
    ed->Selector()->IsBandLocked(0, locked);
    EXPECT_TRUE(locked);
    ed->Selector()->IsBandLocked(4, locked);
    EXPECT_FALSE(locked);
    // A locked entry switched writes nothing.
    Choose(ed, 3, true);
    EXPECT_FALSE(Read<bool>(Dev("DEV", BandOf(kInPeq, 3), "Enable")));

    ASSERT_TRUE(writer->SetElementReadLevel(Dev("DEV", BandOf(kInPeq, 2), ""), 3));
    guitest::Pump();
    ed->Selector()->IsBandHidden(2, hidden);
    EXPECT_TRUE(hidden);
    // A hidden band must not show in the curve, so the system treats it as off. The next line
    // makes sure that this is a matter of display: the stored "Enable" is still true.
    EXPECT_FALSE(pane->System().GetFilter(1)->GetParams().enabled);
    EXPECT_TRUE(Read<bool>(Dev("DEV", BandOf(kInPeq, 2), "Enable")));
}

TEST_F(PeqTest, EnableRuleByRateAndMode)
{
    Device(1);
    PEQpanel* in = Make(0);
    PEQpanel* out = Make(1);
    SelectName("DEV");
    EXPECT_TRUE(in->Editor()->ControlsEnabled());
    // Index 4 is 176.4 kHz. At that rate the input page is disabled whatever the mode is, while
    // the output page stays usable; that is why both pages are made on the same device.
    Set<int32_t>(Dev("DEV", "Settings/Audio Sync", "Sample rate"), 4);
    for (int mode : {0, 1}) {
        SetMode(mode);
        EXPECT_FALSE(in->Editor()->ControlsEnabled()) << mode;
        EXPECT_FALSE(in->Editor()->Selector()->IsEnabled()) << mode;
        EXPECT_TRUE(out->Editor()->ControlsEnabled()) << mode;
    }
    SetMode(0);
    // In mode 0 an offline device disables the output page too, so its enable rule depends on the
    // connection but not on this rate.
    Set(Dev("DEV", "About", "Online"), false);
    EXPECT_FALSE(out->Editor()->ControlsEnabled());
}

TEST_F(PeqTest, SashAndMenu)
{
    Device(1);
    PEQpanel* pane = Make(1);
    SelectName("DEV");
    const int editorHeight = pane->SashWindow()->GetSize().y;
    wxSashEvent outOfRange(PEQpanel::kSashId, wxSASH_TOP);
    outOfRange.SetDragStatus(wxSASH_STATUS_OUT_OF_RANGE);
    // The rectangle is a usable one, 50 pixels high, so the status is the sole reason for the drag
    // to be ignored.
    outOfRange.SetDragRect(wxRect(0, 0, 100, 50));
    pane->OnSashDragged(outOfRange);
    EXPECT_EQ(pane->SashWindow()->GetSize().y, editorHeight);

    wxSashEvent drag(PEQpanel::kSashId, wxSASH_TOP);
    drag.SetDragStatus(wxSASH_STATUS_OK);
    drag.SetDragRect(wxRect(0, 0, 100, 100));
    pane->OnSashDragged(drag);
    EXPECT_EQ(pane->SashWindow()->GetSize().y, 100);
    // The dragged height has to survive a resize of the page: of 500 pixels the editor keeps its
    // 100 and the graph gets the other 400.
    pane->SetSize(wxSize(900, 500));
    pane->LayoutAreas();
    EXPECT_EQ(pane->SashWindow()->GetSize().y, 100);
    EXPECT_EQ(pane->Graph()->GetSize().y, 400);

    guitest::MenuCatcher menus;
    guitest::RightClick(pane->Editor()->Selector(), wxPoint(5, 5));
    ASSERT_EQ(menus.Count(), 1u);
    EXPECT_EQ(menus.Last().Labels(), (std::vector<wxString>{"Copy PEQ", "Paste"}));
}

// --- band editors ------------------------------------------------------------------

TEST_F(PeqTest, BandwidthFieldsAndModeButton)
{
    Device(1);
    PEQpanel* in = Make(0);
    PEQpanel* out = Make(1);
    SelectName("DEV");
    PEQOvwPanel* ovw = in->Editor()->Overview();
    // One octave corresponds to a Q of the square root of 2, about 1.4142. Typing a bandwidth must
    // therefore store that Q, and the next lines check the opposite way: a Q of 0.7071 shows as
    // 1.900 octaves.
    ovw->BandwidthFields()[0]->SetValue(1.0);
    EXPECT_NEAR(Read<double>(Dev("DEV", BandOf(kInPeq, 1), "Q")), std::sqrt(2.0), 1e-4);
    Set(Dev("DEV", BandOf(kInPeq, 2), "Q"), 1 / std::sqrt(2.0));
    EXPECT_EQ(ovw->BandwidthFields()[1]->GetTextValue(), "1.900");

    SetBandVariable(0, "Band 2");
    SetBandVariable(1, "Band 2");
    Set(Dev("DEV", BandOf(kOutPeq, 2), "Q"), 3.3);
    PEQBandPanel* inBand = in->Editor()->BandEditor();
    PEQBandPanel* outBand = out->Editor()->BandEditor();
    ASSERT_FALSE(inBand->BandwidthMode());
    EXPECT_NEAR(outBand->WidthKnob()->GetValue(), 3.3, 1e-9);
    wxCommandEvent press(wxEVT_BUTTON, 7727);
    // The press is made on the input page, but the mode is stored in the tree under
    // PathBodeBandwidthMode, so the output page has to change with it.
    inBand->OnWidthModeButton(press);
    guitest::Pump();
    bool mode = false;
    EXPECT_TRUE(
        gum::GuardedGet<bool>(gum::Tree::Get(), 7, PathBodeBandwidthMode, &gum::Property::GetValue, mode));
    EXPECT_TRUE(mode);
    EXPECT_TRUE(outBand->BandwidthMode());
    EXPECT_EQ(outBand->WidthModeButton()->GetLabel(), "Q");
    // The knob shows the bandwidth to three decimals: a Q of 3.3 is about 0.4355 octaves and reads
    // 0.436.
    EXPECT_NEAR(outBand->WidthKnob()->GetValue(), std::round(QToBandwidth(3.3) * 1000) / 1000, 1e-9);
    EXPECT_NEAR(inBand->WidthKnob()->GetValue(), 1.900, 1e-9);
    // Showing the rounded bandwidth must not write it back. 0.436 octaves would return as a Q of
    // about 3.296, well outside this tolerance.
    EXPECT_NEAR(Read<double>(Dev("DEV", BandOf(kOutPeq, 2), "Q")), 3.3, 1e-6);  // the Q stays
}

TEST_F(PeqTest, TypeButtonRunsTheDialogAndHonoursTheLock)
{
    Device(1);
    PEQpanel* pane = Make(0);
    SelectName("DEV");
    SetBandVariable(0, "Band 6");
    PEQBandPanel* band = pane->Editor()->BandEditor();
    EXPECT_EQ(band->TypeLabel()->GetLabel(), "Bell-Sym");
    wxCommandEvent press(wxEVT_BUTTON, 7725);
    {
        guitest::ModalAnswers answers;
        int openedWith = -1;
        // The callback runs while the dialog is open and its return value becomes the dialog's
        // answer. It also looks for the pressed button, whose id is 6699 plus the type, to learn
        // which type the dialog was opened on.
        answers.OnDialog([&](wxDialog* d) {
            for (int t = 0; t < 16; ++t)
                if (auto* b = dynamic_cast<ColourToggleButton*>(d->FindWindow(6699 + t)); b && b->GetValue())
                    openedWith = t;
            return 15;
        });
        band->OnTypeButton(press);
        ASSERT_EQ(answers.Dialogs().size(), 1u);
        EXPECT_EQ(answers.Dialogs()[0].title, "Filter type selection");
        EXPECT_EQ(openedWith, 0);
    }
    EXPECT_EQ(Read<int32_t>(Dev("DEV", BandOf(kInPeq, 6), "Type")), 15);
    EXPECT_EQ(band->TypeLabel()->GetLabel(), "Band-Pass");
    {
        guitest::ModalAnswers answers(-1);  // closed from the caption
        band->OnTypeButton(press);
    }
    // An answer outside 0 to 15 is no filter type, so the type chosen before remains.
    EXPECT_EQ(Read<int32_t>(Dev("DEV", BandOf(kInPeq, 6), "Type")), 15);

    ASSERT_TRUE(writer->SetPropertyWriteLevel(Dev("DEV", BandOf(kInPeq, 6), "Type"), 3));
    guitest::Pump();
    EXPECT_TRUE(band->IsLocked());
    EXPECT_EQ(band->TypeButton()->GetImage(), 64);
    EXPECT_EQ(band->TypeLabel()->GetLabel(), "");
    // An answer is prepared although no dialog is expected: if one did open it would pick type 2,
    // and the stored type would no longer be 15.
    guitest::ModalAnswers answers(2);
    band->OnTypeButton(press);
    EXPECT_TRUE(answers.Dialogs().empty());
    EXPECT_EQ(Read<int32_t>(Dev("DEV", BandOf(kInPeq, 6), "Type")), 15);
}

class FilterDialogTest : public panetest::PaneTestBase<guitest::DeviceTreeTest> {};

TEST_F(FilterDialogTest, OpensOnTheTypeAndEndsWithTheClickedOne)
{
    struct Row {
        const char* label;
        int type;
    };
    // Each dialog below opens on type 14. The last row clicks that same type, so a click on the
    // button that is already pressed must end the dialog as well.
    const Row rows[] = {{"All-Pass 180°", 8}, {"Band-Pass", 15}, {"Lo-Pass Vari-Q\n12dB/oct", 14}};
    for (const Row& r : rows) {
        FilterDialog dialog(frame, wxID_ANY, 14, "Filter type selection");
        dialog.Show();
        guitest::Pump();
        auto* current = dynamic_cast<ColourToggleButton*>(dialog.FindWindow(6699 + 14));
        ASSERT_TRUE(current);
        EXPECT_TRUE(current->GetValue());
        EXPECT_EQ(wxWindow::FindFocus(), current);
        // The grid cell of the label holds the button of its type.
        const auto& types = FilterDialog::GridTypes();
        // GridTypes lists the types in the order of the grid's cells, and Buttons follows the same
        // order, so the position of a type is also the index of its button. A type in `rows` has
        // to be in that list, or the index would be one past the end.
        const int cell = int(std::find(types.begin(), types.end(), r.type) - types.begin());
        ColourToggleButton* button = dialog.Buttons()[std::size_t(cell)];
        wxWindow* label = nullptr;
        for (wxWindow* w : button->GetParent()->GetChildren())
            if (w->GetLabel() == wxString::FromUTF8(r.label))
                label = w;
        ASSERT_TRUE(label) << r.label;
        // Label and button may differ by up to two pixels between their centres, which leaves room
        // for rounding when widths are odd.
        EXPECT_LT(std::abs(label->GetPosition().x + label->GetSize().x / 2 -
                           (button->GetPosition().x + button->GetSize().x / 2)),
                  3);
        guitest::Click(button, wxPoint(20, 20));
        EXPECT_EQ(dialog.GetReturnCode(), r.type) << r.label;
        EXPECT_FALSE(dialog.IsShown());
    }
    FilterDialog dialog(frame, wxID_ANY, 3, "Filter type selection");
    dialog.Show();
    guitest::Pump();
    dialog.Close();
    guitest::Pump();
    // The return code is the chosen type itself, so closing from the caption has to give a number
    // that cannot be taken for one of the types 0 to 15.
    EXPECT_TRUE(dialog.GetReturnCode() < 0 || dialog.GetReturnCode() > 15);
    // 99 is not a type, so no button may be shown as chosen.
    FilterDialog none(frame, wxID_ANY, 99, "Filter type selection");
    for (ColourToggleButton* b : none.Buttons())
        EXPECT_FALSE(b->GetValue());
}

// --- with the graphic equaliser page ----------------------------------------------------

TEST_F(PeqTest, InputPageDrawsTheGraphicEqualiserPage)
{
    Device(1);
    auto* geqPage = Place(new GeqPanel(panel, wxID_ANY));
    auto* pane = new PEQpanel(panel, 0, &geqPage->System());
    pane->SetSize(panel->GetClientSize());
    pane->LayoutAreas();
    geqPage->Hide();
    Set(Dev("DEV", BandOf(kInPeq, 3), "Frequency"), 250.0);
    Set(Dev("DEV", "Audio/Inputs/In A/GEQ", "Enable"), true);
    SelectName("DEV");

    // 96 kHz to 48 kHz: the centres move in the normalised scale, the bands
    // keep their Hz.
    Set<int32_t>(Dev("DEV", "Settings/Audio Sync", "Sample rate"), 1);
    // The band at 1000 Hz, for example, moves from 1000 / 96000 to 1000 / 48000. The graphic page
    // is hidden at this time and its system must follow the rate all the same, because the
    // parametric page draws it.
    for (int k = 0; k < 30; ++k)
        EXPECT_NEAR(geqPage->System().GetFilter(k)->GetNormFrequency(),
                    GEQSystem::CentreFrequencies()[k] / 48000.0, 1e-12);
    EXPECT_NEAR(pane->System().GetFilter(2)->GetNormFrequency() * 48000.0, 250.0, 1e-6);

    // A band moved on the graphic equaliser page shows in this page's curve.
    glCanvas* canvas = pane->Graph()->canvas;
    // Computes the curves directly, so the checks do not have to wait for a paint. LastFrame keeps
    // the old values until the next call, which is why it is called again after the fader moves.
    canvas->ComputeFrame();
    // Reads the sibling's curve at the drawn point closest to `hz`. A strip holds x and y in turn,
    // hence the steps of two.
    auto level = [&](double hz) {
        const auto& c = canvas->LastFrame().views[0].sibling;
        const double x = glCanvas::FrequencyToX(hz);
        double best = 1e9, y = 0;
        for (const auto& strip : c.strips)
            for (std::size_t i = 0; i + 1 < strip.xy.size(); i += 2)
                if (std::abs(strip.xy[i] - x) < best) {
                    best = std::abs(strip.xy[i] - x);
                    y = strip.xy[i + 1];
                }
        return y;
    };
    EXPECT_NEAR(level(1000), 0.0, 0.1);
    // Fader 16 is the 1000 Hz band. The value is set with its notification, so it takes the path
    // of a user's move through the tree to the graphic page's system and from there into this
    // canvas.
    geqPage->FaderPanel()->Faders()[16]->SetValueAndNotify(9.0);
    guitest::Pump();
    canvas->ComputeFrame();
    EXPECT_GT(level(1000), 8.0);
}

// The input page's curve on a virtual device at 48 kHz: every kind of
// band, set through the tree as the page's controls set it and in several
// orders, is drawn as the filter's own response at every grid point.
TEST_F(PeqTest, CurveIsTheBandsResponseInEveryOrder)
{
    ASSERT_TRUE(CreateVirtualDevice(1));
    gum::Proxy client;
    client.SetLevel(5);
    wxArrayString names;
    // The virtual device's name is not chosen here, so it is read back from the tree; there must
    // be exactly one, or the test could end up on the wrong device.
    gum::Tree::Get()->GetElementNames(7, gum::DevicesPath + gum::Path("*"), names);
    ASSERT_EQ(names.size(), 1u);
    const wxString dev = names[0];
    Set<int32_t>(Dev(dev, "Settings/Audio Sync", "Sample rate"), 1);
    // Keeps the graphic equaliser out of the total curve, since CurveMismatch compares that total
    // with the response of a single band.
    Set(PathBodeIn.WithProperty(gum::Intern("GEQ")), false);
    auto* geqPage = Place(new GeqPanel(panel, wxID_ANY));
    auto* pane = new PEQpanel(panel, 0, &geqPage->System());
    pane->SetSize(panel->GetClientSize());
    pane->LayoutAreas();
    geqPage->Hide();
    SelectName(dev);
    glCanvas* canvas = pane->Graph()->canvas;
    // CurveMismatch uses the scipy values at 48 kHz and leaves them out silently at other rates,
    // so the rate is made sure of first.
    ASSERT_EQ(canvas->sampleRate, 48000.0);
    const gum::Path band = gum::Path("/Global/Project/Devices/" + dev + "/" + BandOf(kInPeq, 2));
    // 29 cases in three orders make 87 rounds, all on band 2 while the other bands stay off.
    for (const peqcurve::BandCase& c : peqcurve::Cases())
        for (const auto order : {peqcurve::kQLast, peqcurve::kGainLast, peqcurve::kTypeLast}) {
            SCOPED_TRACE(wxString::Format("type %d, %g Hz, %g dB, Q %g, %s", c.type, c.hz, c.gainDb, c.q,
                                          peqcurve::OrderName(order))
                             .utf8_string());
            // From another band shape each time, so that every value changes.
            const peqcurve::BandCase other{nullptr, (c.type + 5) % 16, c.hz == 1000 ? 2000.0 : 1000.0,
                                           c.gainDb == 0 ? 3.0 : 0.0, c.q == 2.5 ? 1.0 : 2.5};
            // For the first case, type 0 at 1000 Hz with 6 dB and Q 2, the band is first made type
            // 5 at 2000 Hz with 0 dB and Q 2.5. A value left over from the earlier shape would
            // then show in the curve.
            peqcurve::SetBand(client, band, other, peqcurve::kQLast);
            peqcurve::SetBand(client, band, c, order);
            EXPECT_EQ(peqcurve::CurveMismatch(*canvas, c, 1e-3), "");
        }
}

TEST_F(PeqTest, DashboardWithADeviceGoesCleanly)
{
    Device(1);
    SetMode(1);
    auto* dashboard = new DashboardPanel(panel);
    dashboard->SetSize(panel->GetClientSize());
    SelectName("DEV");
    dashboard->m_book->SetSelection(11);
    guitest::Pump();
    dashboard->m_book->SetSelection(18);
    guitest::Pump();
    // Pages 10 and 17 were never selected, yet they must be there: the parametric pages at 11 and
    // 18 draw the systems of these two, as the check of `siblingSystem` shows for the output side.
    EXPECT_TRUE(dynamic_cast<GeqPanel*>(dashboard->m_book->GetPage(10)));
    EXPECT_TRUE(dynamic_cast<PEQpanel*>(dashboard->m_book->GetPage(11)));
    auto* xover = dynamic_cast<XOverPanel*>(dashboard->m_book->GetPage(17));
    auto* outPeq = dynamic_cast<PEQpanel*>(dashboard->m_book->GetPage(18));
    ASSERT_TRUE(xover && outPeq);
    EXPECT_EQ(outPeq->Graph()->canvas->siblingSystem, &xover->System());
    dashboard->Destroy();
    guitest::Pump();
    // The tree changes on after the pages went: nothing points into them.
    Set(Dev("DEV", "Audio/Inputs/In A/GEQ", "Band 1"), 3.0);
    // A page that was still subscribed would be notified by these writes after its window is gone.
    // The writes cover the graphic, the parametric and the crossover elements.
    Set(Dev("DEV", BandOf(kInPeq, 1), "Gain"), 3.0);
    Set(Dev("DEV", "Audio/Outputs/Out 1/X-over/High-pass", "Frequency"), 80.0);
}

}  // namespace

// --- pictures ------------------------------------------------------------------

namespace {

// Takes over the helpers of PeqTest and compares whole pages with stored pictures. Frame size and
// band values are fixed, because a change to either changes the pictures.
class EqShots : public PeqTest {
protected:
    wxSize FrameSize() const override { return wxSize(1240, 760); }
    void Shoot(wxWindow* w, const char* name)
    {
        wxGetTopLevelParent(w)->Raise();
        guitest::Pump();
        const wxImage shot = guitest::Capture(w);
        // Ends the helper when the capture failed, so that no invalid image reaches the
        // comparison.
        ASSERT_TRUE(shot.IsOk());
        EXPECT_TRUE(guitest::MatchesShot(shot, name));
    }
    void Bands(const wxString& peq)
    {
        const double hz[12] = {45, 90, 180, 350, 700, 1200, 2200, 3500, 5000, 8000, 11000, 15000};
        const int types[12] = {3, 0, 1, 2, 0, 0, 0, 0, 8, 0, 6, 13};
        for (int n = 1; n <= 12; ++n) {
            Set(Dev("DEV", BandOf(peq, n), "Frequency"), hz[n - 1]);
            Set<int32_t>(Dev("DEV", BandOf(peq, n), "Type"), types[n - 1]);
            // The remainder runs through 1, 2, 0, so the gains repeat as 0, +4.5 and -4.5 dB: band
            // 1 is flat, band 2 a boost and band 3 a cut.
            Set(Dev("DEV", BandOf(peq, n), "Gain"), (n % 3 - 1) * 4.5);
            Set(Dev("DEV", BandOf(peq, n), "Q"), 1.0 + 0.4 * n);
            // One band, number 8, is left off so that the picture also shows how a disabled band
            // looks.
            Set(Dev("DEV", BandOf(peq, n), "Enable"), n != 8);
        }
    }
};

TEST_F(EqShots, Pages)
{
    Device(1);
    SetMode(1);
    const double geqGains[30] = {4, 3, 2, 1.5, 1,  0,  0,  -1, -2, -3, -4, -3, -2, 0, 1,
                                 2, 3, 2, 0,   -1, -2, -2, -1, 0,  1,  2,  3,  4,  5, 6};
    for (int b = 1; b <= 30; ++b)
        Set(Dev("DEV", "Audio/Inputs/In A/GEQ", wxString::Format("Band %d", b)), geqGains[b - 1]);
    Set(Dev("DEV", "Audio/Inputs/In A/GEQ", "Enable"), true);
    Bands(kInPeq);
    Bands(kOutPeq);
    Set(Dev("DEV", "Audio/Outputs/Out 1/X-over/High-pass", "Enable"), true);
    Set(Dev("DEV", "Audio/Outputs/Out 1/X-over/High-pass", "Frequency"), 40.0);

    auto* geqPage = Place(new GeqPanel(panel, wxID_ANY));
    SelectName("DEV");
    Shoot(geqPage, "geq");

    // Hidden but not destroyed: the input page made next draws this page's system and needs it to
    // stay alive.
    geqPage->Hide();
    auto* in = new PEQpanel(panel, 0, &geqPage->System());
    in->SetSize(panel->GetClientSize());
    in->LayoutAreas();
    // Selected again after the new page was made, so that the page loads the device's values
    // before its picture is taken.
    SelectName("DEV");
    in->Graph()->canvas->Refresh();
    Shoot(in, "peq-input");
    in->Hide();

    auto* out = new PEQpanel(panel, 1, nullptr);
    out->SetSize(panel->GetClientSize());
    out->LayoutAreas();
    SelectName("DEV");
    Set(PathBodeBandwidthMode, true);
    // Opens band 6, a bell at 1200 Hz with -4.5 dB and a Q of 3.4. With the mode set just before,
    // the picture shows its width as a bandwidth.
    Choose(out->Editor(), 6, true);
    out->Graph()->canvas->Refresh();
    Shoot(out, "peq-output-edit");

    FilterDialog dialog(frame, wxID_ANY, 11, "Filter type selection");
    dialog.Show();
    // The picture is taken of the dialog's first child, so the window frame, which the desktop
    // draws, is not part of the comparison.
    Shoot(dialog.GetChildren().front(), "filter-dialog");
}

}  // namespace
