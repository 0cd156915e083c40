// Binding, access and the per-class behaviour of the bound controls.
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "bound_fixture.h"
#include "gumctrl/decoratedpanel.h"

namespace {

using gctest::BoundTest;
using gctest::Dev;
using gctest::kGainEl;
using gctest::kLocalIn;
using gctest::kMuteEl;
using gctest::Sel;

// A rotary that counts its refreshes.
class CountingRotary : public GumRotary {
public:
    using GumRotary::GumRotary;
    // Counts the call before handing on to GumRotary, so a refresh that leaves the value as it was
    // is counted too. The first test below compares this number with a baseline to tell which
    // changes cause a refresh.
    void RefreshValue() override
    {
        ++refreshes;
        GumRotary::RefreshValue();
    }
    int refreshes = 0;
};

// Two knobs share one property. The counting one is watched while a value arrives from the writer,
// a variable changes, it writes itself, and the other knob writes. From the baseline of 1 the
// count goes to 2, 3, stays at 3, then goes to 4.
TEST_F(BoundTest, RefreshesOnChangesAndVariablesNeverFromItsOwnWrite)
{
    auto* knob = new CountingRotary(panel, wxID_ANY, -80, 0, 15, Law::kLinear, "Gain", wxPoint(0, 0),
                                    wxSize(120, 100));
    auto* other =
        new GumRotary(panel, wxID_ANY, -80, 0, 15, Law::kLinear, "Gain", wxPoint(130, 0), wxSize(120, 100));
    // SetPath refreshes the control itself, which is where the single refresh in the baseline
    // comes from. Binding the second knob to the same property adds none to the first.
    knob->SetPath(Sel(kGainEl, "Gain"));
    other->SetPath(Sel(kGainEl, "Gain"));
    const int bound = knob->refreshes;
    EXPECT_EQ(bound, 1);

    ASSERT_TRUE(Set(Sel(kGainEl, "Gain"), -6.0));
    EXPECT_EQ(knob->refreshes, bound + 1);
    EXPECT_EQ(knob->GetValue(), -6.0);

    // Any variable, even one the path does not use.
    gum::Tree::Get()->SetVariable(gum::Intern("$SELECTED_CHN_IN"), gum::Intern("In B"));
    EXPECT_EQ(knob->refreshes, bound + 2);

    // Its own write does not come back to it, but reaches the other control.
    knob->SetValue(-3.0, false);
    EXPECT_EQ(knob->refreshes, bound + 2);
    // Read through a path that names DEV1 outright, so this also shows that $SELECTED_DEVICE led
    // the write to the selected device.
    EXPECT_EQ(Get<double>(Dev("DEV1", kGainEl, "Gain")), -3.0);
    EXPECT_EQ(other->GetValue(), -3.0);
    // The roles are swapped: the counting knob is now the one that did not write, so it is
    // notified and takes the new value.
    other->SetValue(-1.0, false);
    EXPECT_EQ(knob->refreshes, bound + 3);
    EXPECT_EQ(knob->GetValue(), -1.0);
}

// Binds one control of each class through $SELECTED_DEVICE paths, then changes just that variable.
// Nothing is rebound, so a control that kept the device it was first resolved to would go on
// showing DEV1's values.
TEST_F(BoundTest, SelectingAnotherDeviceMovesEveryControl)
{
    // DEV1 and DEV2 hold different values everywhere.
    Set(Dev("DEV1", kGainEl, "Gain"), -10.0);
    Set(Dev("DEV2", kGainEl, "Gain"), 5.0);
    Set(Dev("DEV1", kMuteEl, "Mute"), true);
    Set(Dev("DEV2", kMuteEl, "Mute"), false);
    // Max level holds an index into the levels array below: 0 stands for "18 dBu" and 3 for "27
    // dBu". The combo box and the segments are therefore checked by selection, not by text.
    Set(Dev("DEV1", kLocalIn, "Max level"), 0);
    Set(Dev("DEV2", kLocalIn, "Max level"), 3);
    Set(Dev("DEV1", kLocalIn, "Label In A"), wxString("Kick"));
    Set(Dev("DEV2", kLocalIn, "Label In A"), wxString("Snare"));

    const wxString levels[] = {"18 dBu", "21 dBu", "24 dBu", "27 dBu"};
    auto* check = new GumCheckBox(panel, wxID_ANY, "Mute", wxPoint(0, 0));
    auto* combo = new GumComboBox(panel, wxID_ANY, "", wxPoint(0, 30), wxDefaultSize, 4, levels);
    auto* text = new GumTextCtrl(panel, wxID_ANY, "", wxPoint(0, 70));
    auto* spin = new GumSpinCtrlDouble(panel, wxID_ANY, "", wxPoint(0, 110), wxSize(120, -1), wxSP_ARROW_KEYS,
                                       -80, 15, 0, 0.5);
    auto* segments = new GumSegmentedButtons(panel, wxID_ANY, levels, 4);
    segments->SetSize(0, 150, 240, 24);
    auto* toggle = new GumColourToggleButton(panel, wxID_ANY, "Mute", wxPoint(0, 180), wxSize(80, 30));
    auto* rotary =
        new GumRotary(panel, wxID_ANY, -80, 0, 15, Law::kLinear, "Gain", wxPoint(250, 0), wxSize(120, 100));
    auto* vfader =
        new GumVertFader(panel, wxID_ANY, -80, 0, 15, Law::kLinear, "Gain", wxPoint(380, 0), wxSize(60, 300));
    auto* hfader = new GumHorizFader(panel, wxID_ANY, -80, 0, 15, Law::kLinear, "Gain", wxPoint(450, 0),
                                     wxSize(300, 60));
    auto* label = new GumStaticText(panel, wxID_ANY, "", wxPoint(0, 220));
    check->SetPath(Sel(kMuteEl, "Mute"));
    combo->SetPath(Sel(kLocalIn, "Max level"));
    text->SetPath(Sel(kLocalIn, "Label In A"));
    spin->SetPath(Sel(kGainEl, "Gain"));
    segments->SetPath(Sel(kLocalIn, "Max level"));
    toggle->SetPath(Sel(kMuteEl, "Mute"));
    rotary->SetPath(Sel(kGainEl, "Gain"));
    vfader->SetPath(Sel(kGainEl, "Gain"));
    hfader->SetPath(Sel(kGainEl, "Gain"));
    label->SetPath(Sel(kLocalIn, "Label In A"));

    // The third row repeats the first. A refresh that wrote the shown value into the newly
    // selected device would spoil the stored values, and the way back to DEV1 would then show 5.0
    // and "Snare" instead of -10.0 and "Kick".
    struct Expect {
        bool mute;
        int level;
        const char* label;
        double gain;
    } expect[] = {{true, 0, "Kick", -10.0}, {false, 3, "Snare", 5.0}, {true, 0, "Kick", -10.0}};
    const char* devices[] = {"DEV1", "DEV2", "DEV1"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(devices[i]);
        // SetUp has already selected DEV1, so the first pass checks what SetPath alone put into
        // the controls. On the later passes no events are pumped before the checks: visible
        // controls must have changed by the time Select returns.
        if (i > 0)
            Select(devices[i]);
        const Expect& e = expect[i];
        EXPECT_EQ(check->GetValue(), e.mute);
        EXPECT_EQ(toggle->GetValue(), e.mute);
        EXPECT_EQ(combo->GetSelection(), e.level);
        EXPECT_EQ(segments->selection, e.level);
        EXPECT_EQ(text->GetValue(), e.label);
        EXPECT_EQ(label->GetLabel(), e.label);
        EXPECT_EQ(spin->GetValue(), e.gain);
        EXPECT_EQ(rotary->GetValue(), e.gain);
        EXPECT_EQ(vfader->GetValue(), e.gain);
        EXPECT_EQ(hfader->GetValue(), e.gain);
    }
}

// Another device holding the same values (the usual case: amplifiers of one
// model set alike) leaves the drawn controls and fields as they were: nothing
// is drawn again. One that differs, or a lock, repaints each of them, and
// the values shown are the selected device's right after the change.
TEST_F(BoundTest, ADeviceChangeRepaintsOnlyWhatChanged)
{
    // The fixture creates just DEV1 and DEV2. This test needs a pair with equal values and a third
    // device that differs from them in each of the four properties.
    ASSERT_TRUE(AddDevice(1, "DEV3").Size());
    for (const char* dev : {"DEV1", "DEV2"}) {
        Set(Dev(dev, kGainEl, "Gain"), -10.0);
        Set(Dev(dev, kMuteEl, "Mute"), true);
        Set(Dev(dev, kLocalIn, "Max level"), 2);
        Set(Dev(dev, kLocalIn, "Label In A"), wxString("Kick"));
    }
    Set(Dev("DEV3", kGainEl, "Gain"), 4.0);
    Set(Dev("DEV3", kMuteEl, "Mute"), false);
    Set(Dev("DEV3", kLocalIn, "Max level"), 1);
    Set(Dev("DEV3", kLocalIn, "Label In A"), wxString("Snare"));

    const wxString levels[] = {"18 dBu", "21 dBu", "24 dBu", "27 dBu"};
    auto* segments = new GumSegmentedButtons(panel, wxID_ANY, levels, 4);
    segments->SetSize(0, 0, 240, 24);
    auto* toggle = new GumColourToggleButton(panel, wxID_ANY, "Mute", wxPoint(0, 30), wxSize(80, 30));
    auto* rotary =
        new GumRotary(panel, wxID_ANY, -80, 0, 15, Law::kLinear, "Gain", wxPoint(250, 0), wxSize(120, 100));
    auto* vfader =
        new GumVertFader(panel, wxID_ANY, -80, 0, 15, Law::kLinear, "Gain", wxPoint(380, 0), wxSize(60, 300));
    auto* hfader = new GumHorizFader(panel, wxID_ANY, -80, 0, 15, Law::kLinear, "Gain", wxPoint(450, 0),
                                     wxSize(300, 60));
    auto* spin = new GumSpinCtrlDouble(panel, wxID_ANY, "", wxPoint(0, 70), wxSize(120, -1), wxSP_ARROW_KEYS,
                                       -80, 15, 0, 0.5);
    auto* label = new GumStaticText(panel, wxID_ANY, "", wxPoint(0, 110));
    segments->SetPath(Sel(kLocalIn, "Max level"));
    toggle->SetPath(Sel(kMuteEl, "Mute"));
    // The element type is spelled out because the pointers are of different classes and share the
    // GumCtrl base; a plain braced list would have no common type to deduce.
    for (GumCtrl* c : std::initializer_list<GumCtrl*>{rotary, vfader, hfader, spin})
        c->SetPath(Sel(kGainEl, "Gain"));
    label->SetPath(Sel(kLocalIn, "Label In A"));

    // Paints counted (the counter lives as long as the window's handler).
    struct Drawn {
        const char* name;
        wxWindow* window;
        // The default initializer gives each row its own counter although the rows below list just
        // a name and a window. The paint handler holds a copy of the pointer, so a late paint
        // still has a live counter to add to.
        std::shared_ptr<int> paints = std::make_shared<int>(0);
    };
    std::vector<Drawn> drawn = {{"segments", segments},       {"toggle", toggle},
                                {"rotary", rotary},           {"vertical fader", vfader},
                                {"horizontal fader", hfader}, {"spin field", spin}};
    for (Drawn& d : drawn)
        d.window->Bind(wxEVT_PAINT, [paints = d.paints](wxPaintEvent& e) {
            ++*paints;
            // Skipping passes the event on to the control's own paint handler. Without it the
            // counter would swallow the paint and the control would not be drawn.
            e.Skip();
        });
    // Each window must have painted once before counting starts. Otherwise a count of 0 could
    // simply mean that the window had not come up on screen yet.
    for (Drawn& d : drawn)
        ASSERT_TRUE(guitest::WaitFor([&] { return *d.paints > 0; })) << d.name;
    // Whatever a change marked is painted now, before the counts are read.
    auto paintsAfter = [&](const std::function<void()>& change) {
        // The order matters: paints still due from earlier steps are carried out first, then the
        // counters are cleared, then the change is made. Clearing first would charge the old
        // paints to the new change.
        frame->Update();
        for (Drawn& d : drawn)
            *d.paints = 0;
        change();
        // Update paints what is already marked as needing it and marks nothing itself, so a
        // control that found its value unchanged stays at 0.
        for (Drawn& d : drawn)
            d.window->Update();
        frame->Update();
    };
    // Checks the values by themselves, apart from the paint counts, so that a control which
    // skipped both the repaint and the new value cannot pass. The label is checked here although
    // its paints are not counted.
    auto shows = [&](int level, bool mute, double gain, const char* text) {
        EXPECT_EQ(segments->selection, level);
        EXPECT_EQ(toggle->GetValue(), mute);
        for (double v : {rotary->GetValue(), vfader->GetValue(), hfader->GetValue(), spin->GetValue()})
            EXPECT_EQ(v, gain);
        EXPECT_EQ(label->GetLabel(), text);
    };

    paintsAfter([&] { Select("DEV2"); });
    shows(2, true, -10.0, "Kick");
    for (const Drawn& d : drawn)
        EXPECT_EQ(*d.paints, 0) << d.name << " drawn again for the same values";

    // Going from DEV2 to DEV3 changes each property: level 2 to 1, mute true to false, gain -10 to
    // 4 and the label. Each counted window therefore has a reason to repaint.
    paintsAfter([&] { Select("DEV3"); });
    shows(1, false, 4.0, "Snare");
    for (const Drawn& d : drawn)
        EXPECT_GT(*d.paints, 0) << d.name << " not drawn for other values";

    // A lock with the values unchanged is drawn (the padlock), and so is its end.
    for (bool locked : {true, false}) {
        SCOPED_TRACE(locked ? "locked" : "unlocked");
        paintsAfter([&] {
            // Nobody is logged in, so the level is 0. Write level 3 is above that and locks the
            // controls, while read level 0 keeps their values visible. The three properties cover
            // the six counted windows, as four of them share Gain.
            Levels(Sel(kLocalIn, "Max level"), 0, locked ? 3 : 0);
            Levels(Sel(kMuteEl, "Mute"), 0, locked ? 3 : 0);
            Levels(Sel(kGainEl, "Gain"), 0, locked ? 3 : 0);
        });
        EXPECT_EQ(segments->IsLocked(), locked);
        EXPECT_EQ(toggle->IsLocked(), locked);
        EXPECT_EQ(rotary->IsLocked(), locked);
        EXPECT_EQ(vfader->IsLocked(), locked);
        EXPECT_EQ(hfader->IsLocked(), locked);
        for (const Drawn& d : drawn) {
            if (d.window != spin) {  // a native field shows the lock by being disabled
                EXPECT_GT(*d.paints, 0) << d.name;
            }
        }
    }
    shows(1, false, 4.0, "Snare");
}

// Controls on hidden pages note a device change and catch up when shown:
// a decorated page at once, any other container at the next idle time; so
// does a control hidden itself on a page that is shown.
TEST_F(BoundTest, HiddenPagesCatchUpWhenShown)
{
    Set(Dev("DEV1", kGainEl, "Gain"), -10.0);
    Set(Dev("DEV2", kGainEl, "Gain"), 5.0);
    // DEV2's Mute is not set here. The later checks that the boxes are unticked rely on a new
    // device starting with it false.
    Set(Dev("DEV1", kMuteEl, "Mute"), true);
    Levels(Dev("DEV2", kMuteEl, "Mute"), 0, 3);  // locked on DEV2 only
    auto* page = new DecoratedPanel(panel, wxID_ANY, "", wxPoint(0, 0), wxSize(300, 200));
    auto* plain = new wxPanel(panel, wxID_ANY, wxPoint(300, 0), wxSize(300, 200));
    auto* knob =
        new GumRotary(page, wxID_ANY, -80, 0, 15, Law::kLinear, "Gain", wxPoint(0, 0), wxSize(120, 100));
    auto* check = new GumCheckBox(page, wxID_ANY, "Mute", wxPoint(0, 120));
    auto* other = new GumCheckBox(plain, wxID_ANY, "Mute", wxPoint(0, 0));
    auto* doomed =
        new GumVertFader(plain, wxID_ANY, -80, 0, 15, Law::kLinear, "Gain", wxPoint(0, 30), wxSize(60, 160));
    auto* visible =
        new GumRotary(panel, wxID_ANY, -80, 0, 15, Law::kLinear, "Gain", wxPoint(0, 220), wxSize(120, 100));
    auto* hidden =
        new GumRotary(panel, wxID_ANY, -80, 0, 15, Law::kLinear, "Gain", wxPoint(130, 220), wxSize(120, 100));
    // These four show the same property but differ in how they are off screen: on a decorated
    // page, on a plain panel, not at all, or hidden themselves.
    for (GumCtrl* c : std::initializer_list<GumCtrl*>{knob, doomed, visible, hidden})
        c->SetPath(Sel(kGainEl, "Gain"));
    check->SetPath(Sel(kMuteEl, "Mute"));
    other->SetPath(Sel(kMuteEl, "Mute"));
    // Hidden after binding, so the controls go off screen holding DEV1's values. A knob that reads
    // -10 after the switch to DEV2 has thus really put off its refresh.
    page->Hide();
    plain->Hide();
    hidden->Hide();

    Select("DEV2");
    EXPECT_EQ(visible->GetValue(), 5.0);  // on screen: at once
    EXPECT_TRUE(hidden->IsStale());
    EXPECT_EQ(hidden->GetValue(), -10.0);
    EXPECT_TRUE(knob->IsStale());
    EXPECT_EQ(knob->GetValue(), -10.0);
    // Access waits along with the value: on DEV2 the box is locked, yet until it is shown it stays
    // ticked and enabled as it was for DEV1.
    EXPECT_TRUE(check->GetValue());
    EXPECT_TRUE(check->IsEnabled());
    // This fader is on the waiting list when it goes. The idle pass run by the pump must no longer
    // find it there.
    doomed->Destroy();  // a waiting control may go away
    guitest::Pump();
    EXPECT_TRUE(knob->IsStale());  // idle time leaves hidden ones waiting

    // No events are pumped between Show and the checks, so the decorated page has to refresh its
    // children within the call. The box on the plain panel stays stale, since showing one page
    // does not concern another.
    page->Show();  // value and access, before the page paints
    EXPECT_FALSE(knob->IsStale());
    EXPECT_EQ(knob->GetValue(), 5.0);
    EXPECT_FALSE(check->GetValue());
    EXPECT_FALSE(check->IsEnabled());
    EXPECT_TRUE(other->IsStale());

    // For the plain panel and the knob hidden by itself the catching up happens at idle time, so
    // the checks come after the pump.
    plain->Show();
    hidden->Show();
    guitest::Pump();
    EXPECT_FALSE(other->IsStale());
    EXPECT_FALSE(other->GetValue());
    EXPECT_FALSE(other->IsEnabled());
    EXPECT_FALSE(hidden->IsStale());
    EXPECT_EQ(hidden->GetValue(), 5.0);

    // A change of the property itself reaches hidden controls at once.
    page->Hide();
    // The putting off applies to a change of the variable, not to a write of the bound property.
    // The page is hidden again and the knob still has 7.0 without a pump or a Show.
    Set(Dev("DEV2", kGainEl, "Gain"), 7.0);
    EXPECT_EQ(knob->GetValue(), 7.0);
}

// Hundreds of waiting controls, most destroyed while they wait (their places
// in the waiting list are given back and the list is packed): the rest all
// catch up when their page comes on screen, and none is left waiting.
TEST_F(BoundTest, ManyWaitingControlsSurviveDestructionAndCatchUp)
{
    Set(Dev("DEV1", kGainEl, "Gain"), -10.0);
    Set(Dev("DEV2", kGainEl, "Gain"), 5.0);
    auto* plain = new wxPanel(panel, wxID_ANY, wxPoint(0, 0), wxSize(300, 200));
    std::vector<GumRotary*> knobs;
    for (int i = 0; i < 300; ++i) {
        knobs.push_back(
            new GumRotary(plain, wxID_ANY, -80, 0, 15, Law::kLinear, "Gain", wxPoint(0, 0), wxSize(20, 20)));
        knobs.back()->SetPath(Sel(kGainEl, "Gain"));
    }
    plain->Hide();
    Select("DEV2");
    // The count is kept for the class as a whole, not per page, so exactly 300 also tells that
    // nothing was left waiting from elsewhere.
    EXPECT_EQ(GumCtrl::StaleCount(), 300u);
    // Keeps the indices 1, 4, 7 up to 298, which are 100 knobs, and deletes the other 200. A plain
    // delete runs the destructor at once, so the count read next must already be down to 100.
    for (int i = 0; i < 300; ++i)
        if (i % 3 != 1)
            delete knobs[i];
    EXPECT_EQ(GumCtrl::StaleCount(), 100u);
    guitest::Pump();
    // This is the device the knobs were bound with, so they show -10 both before and after
    // catching up. At the end it is IsStale and the count that tell that they did catch up.
    Select("DEV1");  // already waiting: still one place each
    EXPECT_EQ(GumCtrl::StaleCount(), 100u);
    plain->Show();
    guitest::Pump();
    EXPECT_EQ(GumCtrl::StaleCount(), 0u);
    // Starts at 1 and steps by 3 to visit just the survivors. The other entries of the vector
    // still hold pointers to deleted knobs and must not be followed.
    for (int i = 1; i < 300; i += 3) {
        EXPECT_FALSE(knobs[i]->IsStale());
        EXPECT_EQ(knobs[i]->GetValue(), -10.0);
    }
}

// Access at login level 0 over three kinds of control.
TEST_F(BoundTest, AccessTableAtGuestLevel)
{
    const wxString levels[] = {"18 dBu", "21 dBu", "24 dBu", "27 dBu"};
    auto* check = new GumCheckBox(panel, wxID_ANY, "Mute", wxPoint(0, 0));
    auto* combo = new GumComboBox(panel, wxID_ANY, "", wxPoint(0, 30), wxDefaultSize, 4, levels);
    auto* rotary =
        new GumRotary(panel, wxID_ANY, -80, 0, 15, Law::kLinear, "Gain", wxPoint(250, 0), wxSize(120, 100));
    Set(Sel(kMuteEl, "Mute"), true);
    Set(Sel(kLocalIn, "Max level"), 2);
    Set(Sel(kGainEl, "Gain"), -12.0);
    check->SetPath(Sel(kMuteEl, "Mute"));
    combo->SetPath(Sel(kLocalIn, "Max level"));
    rotary->SetPath(Sel(kGainEl, "Gain"));

    // The rows run in order on the same controls, so each is also a change from the one before.
    // With level 0, write level 3 locks; read level 3 hides the value as well. The last row
    // repeats the first to show that regaining access undoes both.
    struct Row {
        uint32_t read, write;
        bool locked, hidden;
    } rows[] = {{0, 0, false, false}, {0, 3, true, false}, {3, 3, true, true}, {0, 0, false, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "R=" << r.read << " W=" << r.write);
        for (const gum::Path& p : {Sel(kMuteEl, "Mute"), Sel(kLocalIn, "Max level"), Sel(kGainEl, "Gain")})
            Levels(p, r.read, r.write);
        // Toolkit controls: disabled while locked; drawn ones: locked.
        EXPECT_EQ(check->IsEnabled(), !r.locked);
        EXPECT_EQ(combo->IsEnabled(), !r.locked);
        EXPECT_EQ(rotary->IsLocked(), r.locked);
        EXPECT_EQ(check->IsHiddenByAccess(), r.hidden);
        EXPECT_EQ(combo->IsHiddenByAccess(), r.hidden);
        EXPECT_EQ(rotary->IsValueShown(), !r.hidden);
        // The value shows unless hidden; the hidden combo shows its empty
        // first item.
        EXPECT_EQ(check->GetValue(), !r.hidden);
        // While hidden, the combo box has an extra empty item in front, which makes 5 entries with
        // item 0 selected. Once that item is gone the selection is the stored index again, 2 for
        // "24 dBu".
        EXPECT_EQ(combo->GetCount(), r.hidden ? 5u : 4u);
        EXPECT_EQ(combo->GetSelection(), r.hidden ? 0 : 2);
        EXPECT_EQ(combo->GetValue(), r.hidden ? wxString() : levels[2]);
        // The knob keeps its number in each row, hidden or not. Hiding shows in IsValueShown, so
        // code that reads GetValue cannot tell from it whether the user sees the value.
        EXPECT_EQ(rotary->GetValue(), -12.0);
    }

    // Hidden again; a user of level 3 logs in: the placeholder goes and the
    // choice comes back.
    Levels(Sel(kLocalIn, "Max level"), 3, 3);
    ASSERT_EQ(combo->GetCount(), 5u);
    // Level 3 equals the read and write levels, and equal is enough for both. The login alone
    // makes the combo box refresh; its property is not written in between.
    LoginAt(3);
    EXPECT_EQ(combo->GetCount(), 4u);
    EXPECT_EQ(combo->GetSelection(), 2);
    EXPECT_TRUE(combo->IsEnabled());
    LoginAt(0);
    EXPECT_EQ(combo->GetCount(), 5u);
    EXPECT_EQ(combo->GetSelection(), 0);
}

// A control is enabled when two things agree: the pane's last call to Enable and the access level.
// Each is changed here while the other says no, and neither may overrule the other.
TEST_F(BoundTest, PaneEnablingAndLockingDoNotUndoEachOther)
{
    auto* check = new GumCheckBox(panel, wxID_ANY, "Mute", wxPoint(0, 0));
    auto* spin =
        new GumSpinCtrlDouble(panel, wxID_ANY, "", wxPoint(0, 40), wxSize(120, -1), wxSP_ARROW_KEYS, -80, 15);
    check->SetPath(Sel(kMuteEl, "Mute"));
    spin->SetPath(Sel(kGainEl, "Gain"));
    // Disabled by the pane: an unlocking refresh does not enable it.
    check->Enable(false);
    spin->Enable(false);
    // The box goes through a lock and an unlock, the moment at which a refresh might enable it.
    // The spin field is just refreshed, and both must stay disabled as the pane asked.
    Levels(Sel(kMuteEl, "Mute"), 0, 3);
    Levels(Sel(kMuteEl, "Mute"), 0, 0);
    check->RefreshAll();
    spin->RefreshAll();
    EXPECT_FALSE(check->IsEnabled());
    EXPECT_FALSE(spin->IsEnabled());
    // Locked: the pane's enabling does not unlock it.
    Levels(Sel(kMuteEl, "Mute"), 0, 3);
    Levels(Sel(kGainEl, "Gain"), 0, 3);
    // Enable(true) on a locked control has no visible effect but is remembered. Once the write
    // level is back at 0 the controls become enabled without another call from the pane.
    check->Enable(true);
    spin->Enable(true);
    EXPECT_FALSE(check->IsEnabled());
    EXPECT_FALSE(spin->IsEnabled());
    // Unlocked again: the pane's last wish (enabled) holds.
    Levels(Sel(kMuteEl, "Mute"), 0, 0);
    Levels(Sel(kGainEl, "Gain"), 0, 0);
    EXPECT_TRUE(check->IsEnabled());
    EXPECT_TRUE(spin->IsEnabled());
}

// The user's click on a bound check box (through the display server) writes
// the property, a change of the property shows, and a locked box takes no
// click.
TEST_F(BoundTest, AClickOnACheckBoxWritesItsProperty)
{
    auto* check = new GumCheckBox(panel, wxID_ANY, "Mute", wxPoint(10, 10));
    const gum::Path mute = Sel(kMuteEl, "Mute");
    Set(mute, false);
    check->SetPath(mute);
    // The condition looks at the property and not at the box, because a box that ticks itself
    // without writing would look the same on screen.
    const bool clicked = guitest::ServerClick(check, wxPoint(8, 10), [&] { return Get<bool>(mute); });
    // Called before the assertion, which leaves the test when it fails, so the pointer is moved
    // out of the way in either case.
    guitest::ParkPointer();
    ASSERT_TRUE(clicked);
    EXPECT_TRUE(check->GetValue());
    Set(mute, false);
    EXPECT_FALSE(check->GetValue());
    Levels(mute, 0, 3);
    ASSERT_FALSE(check->IsEnabled());
    guitest::Click(check, wxPoint(8, 10));
    // Both sides are checked: the click must neither reach the property nor leave the box ticked
    // over an unchanged property.
    EXPECT_FALSE(Get<bool>(mute));
    EXPECT_FALSE(check->GetValue());
}

// One row per class: what a failed read shows, the parent events of a
// refresh, and what a refused write leaves.
TEST_F(BoundTest, PerClassTable)
{
    const wxString levels[] = {"18 dBu", "21 dBu", "24 dBu", "27 dBu"};
    const gum::Path gain = Sel(kGainEl, "Gain"), mute = Sel(kMuteEl, "Mute");
    const gum::Path level = Sel(kLocalIn, "Max level"), text = Sel(kLocalIn, "Label In A");
    const gum::Path missing = Sel(kGainEl, "Missing");

    // Each row describes a class through closures, so one loop can put different controls through
    // the same steps. A and B are two stored values, shown as text; the user's edit aims at
    // another value than B, and that one is refused.
    struct Row {
        const char* name;
        gum::Path path;
        std::function<void()> setA, setB;  // two stored values
        std::function<wxWindow*()> make;
        std::function<wxString()> shown;
        const char* a;                   // shown for A
        const char* b;                   // shown for B
        int refreshEvents;               // parent events of a refresh that changes the value
        // The classes differ here. The combo box, spin field, segments and toggle button send an
        // event on each refresh, while the knob and the faders send one just when the value
        // changes. The check box, text field and label send none of the counted kinds.
        int sameRefreshEvents;           // ... and of one that does not
        std::function<void()> userEdit;  // a user edit to a third value
        // After a refused edit the check box, combo box, text field, spin field and segments keep
        // what the user entered until the next refresh. The knob, the faders and the toggle button
        // show the stored value straight away.
        const char* afterRefused;        // shown after the refused edit
        int refusedEvents;               // change events after the refused edit
        const char* failedRead;          // shown after binding a missing property
    };
    // The closures capture these two by reference, so the rows can be built before any control
    // exists. Both point to the same object, seen as a window and as a bound control, and must be
    // set before a row's other closures run.
    wxWindow* w = nullptr;
    GumCtrl* bound = nullptr;
    // The event object has to be set because the fixture counts events by it. Processing starts at
    // the control, so its own binding sees the event first and the parent after it.
    auto fire = [&](wxEvent& e) {
        e.SetEventObject(w);
        w->GetEventHandler()->ProcessEvent(e);
    };
    auto fmt = [](double v) { return wxString::Format("%g", v); };

    std::vector<Row> rows;
    rows.push_back({"GumCheckBox", mute, [&] { Set(mute, false); }, [&] { Set(mute, true); },
                    [&] {
                        auto* c = new GumCheckBox(panel, wxID_ANY, "x");
                        bound = c;
                        return c;
                    },
                    [&] { return wxString(static_cast<CheckBox*>(w)->GetValue() ? "1" : "0"); }, "0", "1", 0,
                    0,
                    [&] {
                        static_cast<CheckBox*>(w)->SetValue(false);
                        wxCommandEvent e(wxEVT_CHECKBOX, w->GetId());
                        e.SetInt(0);
                        fire(e);
                    },
                    "0", 1, "0"});
    rows.push_back(
        {"GumComboBox", level, [&] { Set(level, 1); }, [&] { Set(level, 3); },
         [&] {
             auto* c = new GumComboBox(panel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 4, levels);
             bound = c;
             return c;
         },
         [&] { return wxString::Format("%d", static_cast<wxComboBox*>(w)->GetSelection()); }, "1", "3", 1, 1,
         [&] {
             static_cast<wxComboBox*>(w)->SetSelection(0);
             wxCommandEvent e(wxEVT_COMBOBOX, w->GetId());
             e.SetInt(0);
             fire(e);
         },
         "0", 1, "3"});
    rows.push_back({"GumTextCtrl", text, [&] { Set(text, wxString("Kick")); },
                    [&] { Set(text, wxString("Snare")); },
                    [&] {
                        auto* c = new GumTextCtrl(panel, wxID_ANY);
                        bound = c;
                        return c;
                    },
                    [&] { return static_cast<wxTextCtrl*>(w)->GetValue(); }, "Kick", "Snare", 0, 0,
                    [&] {
                        // ChangeValue alters the text without sending a text event, so the commit
                        // is called directly. That is the step which tries the write.
                        static_cast<GumTextCtrl*>(w)->ChangeValue("Tom");
                        static_cast<GumTextCtrl*>(w)->OnValueCommitted();
                    },
                    "Tom", 0, ""});
    rows.push_back({"GumSpinCtrlDouble", gain, [&] { Set(gain, -6.0); }, [&] { Set(gain, 3.0); },
                    [&] {
                        auto* c = new GumSpinCtrlDouble(panel, wxID_ANY, "", wxDefaultPosition,
                                                        wxSize(120, -1), wxSP_ARROW_KEYS, -80, 15, 0, 0.5);
                        bound = c;
                        return c;
                    },
                    [&] { return fmt(static_cast<SpinCtrlDouble*>(w)->GetValue()); }, "-6", "3", 1, 1,
                    [&] {
                        // The qualified call sets the number through the base class, past any
                        // version in the bound class. The event sent next stands for the user's
                        // change.
                        static_cast<SpinCtrlDouble*>(w)->SpinCtrlDouble::SetValue(7.0);
                        wxSpinDoubleEvent e(wxEVT_SPINCTRLDOUBLE, w->GetId(), 7.0);
                        fire(e);
                    },
                    "7", 1, "3"});
    rows.push_back({"GumRotary", gain, [&] { Set(gain, -6.0); }, [&] { Set(gain, 3.0); },
                    [&] {
                        // The second number is 1 here, where the other tests pass 0, to make it
                        // recognisable: binding a missing property shows exactly this 1, not the
                        // last value 3. The two fader rows do the same.
                        auto* c = new GumRotary(panel, wxID_ANY, -80, 1, 15, Law::kLinear, "g",
                                                wxDefaultPosition, wxSize(120, 100));
                        bound = c;
                        return c;
                    },
                    [&] { return fmt(static_cast<Rotary*>(w)->GetValue()); }, "-6", "3", 1, 0,
                    [&] {
                        // Two ways in are tried, a commit that reports its failure and a SetValue
                        // with notification. After both the knob is still at 3 and the parent has
                        // heard nothing.
                        EXPECT_FALSE(static_cast<Rotary*>(w)->CommitValue(7.0));
                        static_cast<Rotary*>(w)->SetValue(7.0, true);
                    },
                    "3", 0, "1"});
    rows.push_back({"GumVertFader", gain, [&] { Set(gain, -6.0); }, [&] { Set(gain, 3.0); },
                    [&] {
                        auto* c = new GumVertFader(panel, wxID_ANY, -80, 1, 15, Law::kLinear, "g",
                                                   wxDefaultPosition, wxSize(60, 300));
                        bound = c;
                        return c;
                    },
                    [&] { return fmt(static_cast<VertFader*>(w)->GetValue()); }, "-6", "3", 1, 0,
                    [&] { EXPECT_FALSE(static_cast<VertFader*>(w)->SetValueAndNotify(7.0)); }, "3", 0, "1"});
    rows.push_back({"GumHorizFader", gain, [&] { Set(gain, -6.0); }, [&] { Set(gain, 3.0); },
                    [&] {
                        auto* c = new GumHorizFader(panel, wxID_ANY, -80, 1, 15, Law::kLinear, "g",
                                                    wxDefaultPosition, wxSize(300, 60));
                        bound = c;
                        return c;
                    },
                    [&] { return fmt(static_cast<HorizFader*>(w)->GetValue()); }, "-6", "3", 1, 0,
                    [&] { EXPECT_FALSE(static_cast<HorizFader*>(w)->SetValueAndNotify(7.0)); }, "3", 0, "1"});
    rows.push_back({"GumSegmentedButtons", level, [&] { Set(level, 1); }, [&] { Set(level, 3); },
                    [&] {
                        auto* c = new GumSegmentedButtons(panel, wxID_ANY, levels, 4);
                        c->SetSize(240, 24);
                        bound = c;
                        return c;
                    },
                    [&] { return wxString::Format("%d", static_cast<SegmentedButtons*>(w)->selection); }, "1",
                    "3", 1, 1,
                    [&] {
                        // The selection is a plain field, so assigning it sends nothing and the
                        // event is made by hand. Segments use the combo box's event type, which is
                        // also the one the fixture counts for them.
                        static_cast<SegmentedButtons*>(w)->selection = 0;
                        wxCommandEvent e(wxEVT_COMBOBOX, w->GetId());
                        e.SetInt(0);
                        fire(e);
                    },
                    "0", 1, "3"});
    rows.push_back({"GumColourToggleButton", mute, [&] { Set(mute, false); }, [&] { Set(mute, true); },
                    [&] {
                        auto* c = new GumColourToggleButton(panel, wxID_ANY, "t", wxDefaultPosition,
                                                            wxSize(80, 30));
                        bound = c;
                        return c;
                    },
                    [&] { return wxString(static_cast<ColourToggleButton*>(w)->GetValue() ? "1" : "0"); },
                    "0", "1", 1, 1,
                    [&] {
                        // A press: the button asks for the new state, then
                        // sends its click event with the state it has.
                        auto* b = static_cast<ColourToggleButton*>(w);
                        // The button is down (B is true), so this asks for up. With the write
                        // refused it stays down, and the click event still reaches the parent,
                        // carrying the state the button has.
                        b->SetValue(!b->GetValue());
                        b->SendClickEvent();
                    },
                    "1", 1, "1"});
    rows.push_back({"GumStaticText", text, [&] { Set(text, wxString("Kick")); },
                    [&] { Set(text, wxString("Snare")); },
                    [&] {
                        auto* c = new GumStaticText(panel, wxID_ANY, "", wxDefaultPosition, wxSize(100, 20));
                        bound = c;
                        return c;
                    },
                    [&] { return static_cast<wxStaticText*>(w)->GetLabel(); }, "Kick", "Snare", 0, 0, [&] {},
                    "Snare", 0, ""});

    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Levels(r.path, 0, 0);
        // Stored before the control is made, so that SetPath has to bring A in. Rows that share a
        // property find B there from the row before.
        r.setA();
        w = r.make();
        bound->SetPath(r.path);
        EXPECT_EQ(r.shown(), r.a);
        // Binding may itself send events. They are delivered and then dropped, so that the counts
        // below start from the change to B.
        guitest::Pump();
        events.clear();

        r.setB();  // a change from elsewhere
        guitest::Pump();
        EXPECT_EQ(r.shown(), r.b);
        EXPECT_EQ(EventsOf(w), r.refreshEvents);
        bound->RefreshValue();  // nothing changed
        guitest::Pump();
        // The count is not cleared in between, so it is a sum: 1 + 1 = 2 for the combo box, 1 + 0
        // = 1 for the knob.
        EXPECT_EQ(EventsOf(w), r.refreshEvents + r.sameRefreshEvents);

        // Refused: the property is above the control's own level.
        Levels(r.path, 0, 6);
        // Write level 6 is out of reach for the controls. The change of level can refresh them, so
        // events from that are cleared away before the user's edit is counted.
        guitest::Pump();
        events.clear();
        r.userEdit();
        guitest::Pump();
        EXPECT_EQ(r.shown(), r.afterRefused);
        EXPECT_EQ(EventsOf(w), r.refusedEvents);
        // Brings back B, which shows that the refused edit did not get into the property even
        // where the control went on displaying it.
        bound->RefreshValue();
        EXPECT_EQ(r.shown(), r.b) << "after the next refresh";

        bound->SetPath(missing);
        EXPECT_EQ(r.shown(), r.failedRead) << "missing property";
        // Later rows may use the same property, so its level is put back. After Destroy, w and
        // bound point to nothing usable until the next row sets them again.
        Levels(r.path, 0, 0);
        w->Destroy();
        guitest::Pump();
    }
}

TEST_F(BoundTest, NotificationsDoNotMoveAFaderTheUserDrags)
{
    auto* f =
        new GumVertFader(panel, wxID_ANY, -80, 0, 15, Law::kLinear, "Gain", wxPoint(10, 10), wxSize(60, 300));
    f->SetPath(Sel(kGainEl, "Gain"));
    Set(Sel(kGainEl, "Gain"), -20.0);
    // The thumb's place follows from the value, so the geometry is read only once the fader is
    // known to stand at -20.
    ASSERT_EQ(f->GetValue(), -20.0);
    const wxRect thumb = f->GetGeometry().thumb;
    const wxPoint grab(thumb.x + thumb.width / 2, thumb.y + thumb.height / 2);
    guitest::LeftDown(f, grab);
    // Vertical coordinates grow downwards, so ten pixels less moves the thumb up and raises the
    // value. That is why the dragged value must be above -20.
    guitest::Move(f, wxPoint(grab.x, grab.y - 10), true);
    ASSERT_TRUE(f->IsDragging());
    const double dragged = f->GetValue();
    EXPECT_GT(dragged, -20.0);
    EXPECT_FLOAT_EQ(Get<double>(Sel(kGainEl, "Gain")), dragged);  // written while dragging
    // The property does become -40; it is the fader that ignores the notification so that the
    // thumb stays under the pointer.
    Set(Sel(kGainEl, "Gain"), -40.0);
    EXPECT_EQ(f->GetValue(), dragged);
    // Released at the spot of the last move, so letting go adds no movement of its own. The next
    // write from outside then moves the fader again.
    guitest::LeftUp(f, wxPoint(grab.x, grab.y - 10));
    ASSERT_FALSE(f->IsDragging());
    Set(Sel(kGainEl, "Gain"), -30.0);
    EXPECT_EQ(f->GetValue(), -30.0);
}

TEST_F(BoundTest, SegmentsEscapeAndTransforms)
{
    const wxString three[] = {"A", "B", "C"};
    auto* seg = new GumSegmentedButtons(panel, wxID_ANY, three, 3);
    const gum::Path groupPath = Dev("DEV1", "Audio/Ganging", "In group 0");
    ASSERT_TRUE(Set(groupPath, 1));
    seg->SetPath(groupPath);
    EXPECT_EQ(seg->selection, 1);
    events.clear();
    // Three segments have the indices 0 to 2, so 5 matches none of them. The selection becomes -1,
    // and the parent gets that -1 in the event instead of the stored 5.
    Set(groupPath, 5);
    EXPECT_EQ(seg->selection, -1);
    EXPECT_EQ(EventsOf(seg), 1);
    EXPECT_EQ(lastInt[seg], -1);

    // Escape gives the stored text back; in a hidden field, nothing.
    auto* text = new GumTextCtrl(panel, wxID_ANY, "", wxPoint(0, 40), wxSize(120, -1));
    text->SetPath(Sel(kLocalIn, "Label In A"));
    Set(Sel(kLocalIn, "Label In A"), wxString("Kick"));
    text->SetFocus();
    // An edit that has not been committed: the property still holds "Kick", and Escape takes the
    // text from there. The caret ends up behind the fourth letter.
    text->ChangeValue("Kic");
    guitest::PressKey(text, WXK_ESCAPE);
    EXPECT_EQ(text->GetValue(), "Kick");
    EXPECT_EQ(text->GetInsertionPoint(), 4);
    auto* spin = new GumSpinCtrlDouble(panel, wxID_ANY, "", wxPoint(0, 80), wxSize(120, -1), wxSP_ARROW_KEYS,
                                       -80, 15, 0, 0.5);
    spin->SetPath(Sel(kGainEl, "Gain"));
    Set(Sel(kGainEl, "Gain"), -4.5);
    spin->GetText()->ChangeValue("12");
    guitest::PressKey(spin->GetText(), WXK_ESCAPE);
    // Compared with the field's own formatting of -4.5, so the check does not depend on how many
    // decimals or what unit the field shows.
    EXPECT_EQ(spin->GetTextValue(), spin->Format(-4.5));
    // With read level 3 the stored text is hidden from level 0. Escape must then empty the field,
    // as bringing back "Kick" would reveal it.
    Levels(Sel(kLocalIn, "Label In A"), 3, 3);
    text->ChangeValue("x");
    guitest::PressKey(text, WXK_ESCAPE);
    EXPECT_EQ(text->GetValue(), "");

    // A knob whose transformed value equals the stored one does not move.
    auto* knob =
        new GumRotary(panel, wxID_ANY, 0, 0, 20, Law::kLinear, "Whole", wxPoint(200, 0), wxSize(120, 100));
    // With floor, a step smaller than 1 up from 10 comes out as 10 again, for example 10.5 becomes
    // 10. The knob must treat that as no change: no movement and no event to the parent.
    knob->SetTransforms([](double v) { return std::floor(v); }, nullptr);
    const gum::Path distance = Sel("Audio/Inputs/In A/Delay", "Distance");
    Set(distance, 10.0);
    knob->SetPath(distance);
    ASSERT_EQ(knob->GetValue(), 10.0);
    guitest::Pump();
    events.clear();
    knob->SetFocus();
    guitest::PressKey(knob, WXK_RIGHT);  // one step up: floor gives the stored 10
    guitest::Pump();
    EXPECT_EQ(knob->GetValue(), 10.0);
    EXPECT_EQ(EventsOf(knob), 0);
    // Without the transform the same step is taken.
    knob->SetTransforms(nullptr, nullptr);
    guitest::PressKey(knob, WXK_RIGHT);
    guitest::Pump();
    EXPECT_GT(knob->GetValue(), 10.0);
    EXPECT_FLOAT_EQ(Get<double>(distance), knob->GetValue());
    // The count stood at 0 after the step that was held back, so this 1 belongs to the step taken
    // without the transform.
    EXPECT_EQ(EventsOf(knob), 1);
}

// A write the property clamps shows the stored value on the writer too.
TEST_F(BoundTest, ClampedWriteShowsTheStoredValue)
{
    const gum::Path gain = Sel(kGainEl, "Gain");
    gum::PropertyPtr p = gum::Tree::Get()->GetProperty(gain);
    ASSERT_TRUE(p);
    // The property's limit is set below the controls' own upper end of 15. Values from 12 to 14
    // are therefore valid for the controls and are cut to 10 by the property.
    ASSERT_TRUE(p->SetMax(10.0));
    auto* fader =
        new GumVertFader(panel, wxID_ANY, -80, 0, 15, Law::kLinear, "Gain", wxPoint(0, 0), wxSize(60, 300));
    auto* hfader =
        new GumHorizFader(panel, wxID_ANY, -80, 0, 15, Law::kLinear, "Gain", wxPoint(70, 0), wxSize(300, 60));
    auto* knob =
        new GumRotary(panel, wxID_ANY, -80, 0, 15, Law::kLinear, "Gain", wxPoint(70, 70), wxSize(120, 100));
    auto* spin = new GumSpinCtrlDouble(panel, wxID_ANY, "", wxPoint(200, 70), wxSize(120, -1),
                                       wxSP_ARROW_KEYS, -80, 15, 0, 0.5);
    for (GumCtrl* c : std::initializer_list<GumCtrl*>{fader, hfader, knob, spin})
        c->SetPath(gain);
    guitest::Pump();
    events.clear();

    // True means that the write was accepted, even though a smaller value was stored; a refused
    // write gives false. As a control's own write does not come back to it as a notification, the
    // fader has to fetch the 10 itself.
    EXPECT_TRUE(fader->SetValueAndNotify(12.0));  // the user's move
    EXPECT_EQ(Get<double>(gain), 10.0);
    EXPECT_EQ(fader->GetValue(), 10.0);
    EXPECT_EQ(hfader->GetValue(), 10.0);
    EXPECT_EQ(knob->GetValue(), 10.0);
    EXPECT_EQ(spin->GetValue(), 10.0);
    guitest::Pump();
    // One event for the user's move. Going from 12 back to the stored 10 must not count as a
    // second change.
    EXPECT_EQ(EventsOf(fader), 1);

    // The same from the other writers.
    Set(gain, 0.0);
    // The property was put back to 0 first, so that this write is a real change and the 10 seen
    // afterwards cannot be left over from the previous writer.
    EXPECT_TRUE(hfader->SetValueAndNotify(13.0));
    EXPECT_EQ(hfader->GetValue(), 10.0);
    Set(gain, 0.0);
    EXPECT_FALSE(knob->CommitValue(14.0));  // the knob takes the stored value itself
    EXPECT_EQ(knob->GetValue(), 10.0);
    Set(gain, 0.0);
    // Moves the number through the base class; the event below is what carries the change to the
    // bound control. The fader, which did not write this time, follows by notification from 0 to
    // 10.
    spin->SpinCtrlDouble::SetValue(14.0);
    wxSpinDoubleEvent e(wxEVT_SPINCTRLDOUBLE, spin->GetId(), 14.0);
    e.SetEventObject(spin);
    spin->GetEventHandler()->ProcessEvent(e);
    EXPECT_EQ(spin->GetValue(), 10.0);
    EXPECT_EQ(fader->GetValue(), 10.0);
}

}  // namespace
