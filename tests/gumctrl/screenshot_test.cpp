// One of each bound control on a decorated pane, free, locked and hidden side
// by side (three devices whose properties carry those levels), written to
// gui-shots/bound-controls.png.
#include <wx/sizer.h>

#include "bound_fixture.h"
#include "gumctrl/decoratedpanel.h"
#include "widgets/statictext.h"

namespace {

using gctest::Dev;
using gctest::kGainEl;
using gctest::kLocalIn;
using gctest::kMuteEl;

// The fixture adds only a frame size to the bound-control fixture, because three devices side by
// side in two blocks need more room than a single control does.
class BoundControlsShot : public gctest::BoundTest {
protected:
    // The pane below is created with this same size, so a change here resizes the screenshot and
    // its reference image no longer fits.
    wxSize FrameSize() const override { return wxSize(960, 880); }
};

TEST_F(BoundControlsShot, FreeLockedHidden)
{
    // Only the third device is created here; DEV1 and DEV2 are used without being added. An empty
    // path counts as failure and ends the test before the loops below address a missing device.
    ASSERT_TRUE(AddDevice(1, "DEV3").Size());
    const wxString devices[] = {"DEV1", "DEV2", "DEV3"};
    const char* titles[] = {"Free", "Locked", "Hidden"};
    // Read and write levels pair up by device index with the titles: (0, 0) is Free, (0, 3) is
    // Locked and (3, 3) is Hidden.
    const uint32_t read[] = {0, 0, 3}, write[] = {0, 3, 3};
    const wxString levels[] = {"18 dBu", "21 dBu", "24 dBu", "27 dBu"};
    const wxString meterEl = "Audio/Outputs/Out 1/Meter";
    for (int d = 0; d < 3; ++d) {
        // The values differ by column so that a control bound to the wrong device shows. Gain runs
        // -12, -6, 0; Mute is off only for the middle device; peak runs -18, -12, -6, with RMS 6
        // dB below it and the hold value above it.
        Set(Dev(devices[d], kGainEl, "Gain"), -12.0 + 6 * d);
        Set(Dev(devices[d], kMuteEl, "Mute"), d != 1);
        Set(Dev(devices[d], kLocalIn, "Max level"), 2);
        Set(Dev(devices[d], kLocalIn, "Label In A"), wxString::Format("Kick %d", d + 1));
        Set(Dev(devices[d], meterEl, "Peak"), -18.0 + 6 * d);
        Set(Dev(devices[d], meterEl, "Peak hold"), -9.0 + 3 * d);
        Set(Dev(devices[d], meterEl, "RMS"), -24.0 + 6 * d);
        // The levels follow once the device's values are in place. The three meter properties are
        // not in this list, so the meters get no lock or hide levels from here.
        for (const gum::Path& p :
             {Dev(devices[d], kGainEl, "Gain"), Dev(devices[d], kMuteEl, "Mute"),
              Dev(devices[d], kLocalIn, "Max level"), Dev(devices[d], kLocalIn, "Label In A")})
            Levels(p, read[d], write[d]);
    }

    auto* pane = new DecoratedPanel(panel, wxID_ANY, "Bound controls", wxPoint(0, 0), FrameSize());
    auto* top = new wxBoxSizer(wxVERTICAL);
    // Four columns hold the caption and one control per device, with gaps of 8 vertically and 10
    // horizontally.
    auto* fields = new wxFlexGridSizer(4, 8, 10);
    auto* drawn = new wxFlexGridSizer(4, 8, 10);
    // An empty text fills the top left cell. Without it the titles would shift one column and
    // stand over the wrong devices.
    fields->Add(new StaticText(pane, wxID_ANY, ""));
    drawn->Add(new StaticText(pane, wxID_ANY, ""));
    for (const char* t : titles) {
        fields->Add(new StaticText(pane, wxID_ANY, t));
        drawn->Add(new StaticText(pane, wxID_ANY, t));
    }
    // The maker is a generic parameter because most rows return a window but the fader row returns
    // a sizer, and Add has an overload for both. One call adds exactly four items, which keeps the
    // grid's row breaks in step.
    auto row = [&](wxFlexGridSizer* grid, const char* caption, auto make) {
        grid->Add(new StaticText(pane, wxID_ANY, caption), 0, wxALIGN_CENTER_VERTICAL);
        for (int d = 0; d < 3; ++d)
            grid->Add(make(d), 0, wxALIGN_CENTER_VERTICAL);
    };
    row(fields, "GumCheckBox", [&](int d) {
        auto* c = new GumCheckBox(pane, wxID_ANY, "Mute");
        // The path names the device outright instead of going through the selected device, so
        // three devices can be shown at the same time.
        c->SetPath(Dev(devices[d], kMuteEl, "Mute"));
        return c;
    });
    row(fields, "GumComboBox", [&](int d) {
        auto* c = new GumComboBox(pane, wxID_ANY, "", wxDefaultPosition, wxSize(110, -1), 4, levels);
        c->SetPath(Dev(devices[d], kLocalIn, "Max level"));
        return c;
    });
    row(fields, "GumTextCtrl", [&](int d) {
        auto* c = new GumTextCtrl(pane, wxID_ANY, "", wxDefaultPosition, wxSize(110, -1));
        c->SetPath(Dev(devices[d], kLocalIn, "Label In A"));
        return c;
    });
    row(fields, "GumSpinCtrlDouble", [&](int d) {
        auto* c = new GumSpinCtrlDouble(pane, wxID_ANY, "", wxDefaultPosition, wxSize(110, -1),
                                        wxSP_ARROW_KEYS, -80, 15, 0, 0.5);
        c->SetPath(Dev(devices[d], kGainEl, "Gain"));
        return c;
    });
    row(fields, "GumSegmentedButtons", [&](int d) {
        auto* c = new GumSegmentedButtons(pane, wxID_ANY, levels, 4);
        // This constructor call passes no size, so the minimum size is what reserves the space in
        // the grid.
        c->SetMinSize(wxSize(200, 24));
        c->SetPath(Dev(devices[d], kLocalIn, "Max level"));
        return c;
    });
    row(fields, "GumColourToggleButton", [&](int d) {
        auto* c = new GumColourToggleButton(pane, wxID_ANY, "Mute", wxDefaultPosition, wxSize(80, 28));
        c->SetPath(Dev(devices[d], kMuteEl, "Mute"));
        return c;
    });
    row(fields, "GumStaticText", [&](int d) {
        auto* c = new GumStaticText(pane, wxID_ANY, "", wxDefaultPosition, wxSize(110, -1));
        c->SetPath(Dev(devices[d], kLocalIn, "Label In A"));
        return c;
    });
    row(fields, "GumIndicator, GumPadlock", [&](int d) {
        // The three small controls share one grid cell through a panel with fixed positions. The
        // last one ends at 56 + 24 = 80, within the minimum width of 90 set below, and the lamp's
        // offset of 6 centres its 12 pixels in the height of 24.
        auto* s = new wxPanel(pane);
        s->SetBackgroundColour(ResProv::GetDarkColour(kRoleWidgetBackground));
        auto* lamp = new GumIndicator(s, wxID_ANY, wxPoint(0, 6), wxSize(12, 12));
        lamp->SetPath(Dev(devices[d], kMuteEl, "Mute"));
        auto* lock = new GumPadlock(s, "", 3, wxID_ANY, wxPoint(24, 0), wxSize(24, 24));
        lock->SetPath(Dev(devices[d], kGainEl, "Gain"));
        auto* flag = new GumPadlockBool(s, "", 0, wxID_ANY, wxPoint(56, 0), wxSize(24, 24));
        flag->SetPath(Dev(devices[d], kMuteEl, "Mute"));
        s->SetMinSize(wxSize(90, 24));
        return s;
    });
    row(drawn, "GumRotary", [&](int d) {
        auto* c = new GumRotary(pane, wxID_ANY, -80, 0, 15, Law::kLinear, "Gain", wxDefaultPosition,
                                wxSize(160, 120));
        c->SetPath(Dev(devices[d], kGainEl, "Gain"));
        return c;
    });
    row(drawn, "GumHorizFader", [&](int d) {
        auto* c = new GumHorizFader(pane, wxID_ANY, -80, 0, 15, Law::kLinear, "Gain", wxDefaultPosition,
                                    wxSize(230, 60));
        c->SetPath(Dev(devices[d], kGainEl, "Gain"));
        return c;
    });
    row(drawn, "GumVertFader, GumMeter", [&](int d) {
        // The fader and the meter are children of the pane itself; the sizer only places them.
        // Both are 220 high, so they line up.
        auto* s = new wxBoxSizer(wxHORIZONTAL);
        auto* f = new GumVertFader(pane, wxID_ANY, -80, 0, 15, Law::kLinear, "Gain", wxDefaultPosition,
                                   wxSize(60, 220));
        f->SetPath(Dev(devices[d], kGainEl, "Gain"));
        auto* m = new GumMeter(pane, wxID_ANY, wxDefaultPosition, wxSize(44, 220));
        m->SetPath(Dev(devices[d], meterEl, "Peak"));
        m->SetPeakHoldPath(Dev(devices[d], meterEl, "Peak hold"));
        m->SetRmsPath(Dev(devices[d], meterEl, "RMS"));
        s->Add(f);
        s->Add(m, 0, wxLEFT, 6);
        return s;
    });
    // Each group sits in a framed box with a margin inside.
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(fields, 0, wxALL, 10);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(drawn, 0, wxALL, 10);
    // The upper group leaves out its bottom border because the lower group's border of 8 already
    // makes the gap between the two.
    top->Add(left, 0, wxLEFT | wxRIGHT | wxTOP, 8);
    top->Add(right, 0, wxALL, 8);
    pane->SetSizer(top);
    pane->AddDecoration(left, DecoratedPanel::kCornersAll);
    pane->AddDecoration(right, DecoratedPanel::kCornersAll);
    // The sizers position the controls only when the layout runs, so this has to come before the
    // capture.
    pane->Layout();

    const wxImage img = guitest::Capture(pane);
    ASSERT_TRUE(img.IsOk());
    EXPECT_TRUE(guitest::MatchesShot(img, "bound-controls"));
}

}  // namespace
