// Pictures of the gain and delay pages as a user sees them on a device with
// live meters, a mute, a reversed polarity and a label too long for its
// column, written to gui-shots/.
#include "gui/chain/delaypanel.h"
#include "gui/chain/gainpanel.h"
#include "tests/gui/pane/pane_fixture.h"

namespace {

using panetest::Dev;

// Each pass of a test fills a device named DEV, builds one pane for it, takes the picture and then
// removes both, so no picture depends on the one before it.
class PaneShots : public panetest::PaneTestBase<guitest::DeviceTreeTest> {
protected:
    // The dashboard's page area on a 1280-pixel-wide screen.
    wxSize FrameSize() const override { return wxSize(1240, 640); }

    // Values step with the channel index, so that columns swapped or shifted by one would show:
    // index 3 gets gain -7.5, peak -27, peak hold -24 and RMS -35.
    void Device(int model)
    {
        // A failed ASSERT returns from the function it stands in, so this helper and Shoot have to
        // return void.
        ASSERT_TRUE(AddDevice(model, "DEV").Size());
        SetMode(1);
        for (int c = 0; c < 8; ++c) {
            for (bool outputs : {false, true}) {
                // Inputs end at index 3; indexes 4 to 7 fill outputs alone.
                if (!outputs && c >= 4)
                    continue;
                const wxString ch = outputs ? Pane::OutputName(c) : Pane::InputName(c);
                const wxString audio = (outputs ? "Audio/Outputs/" : "Audio/Inputs/") + ch;
                Set(Dev("DEV", audio + "/Gain", "Gain"), -2.5 * c);
                Set(Dev("DEV", audio + "/Meter", "Peak"), -6.0 - 7 * c);
                Set(Dev("DEV", audio + "/Meter", "Peak hold"), -3.0 - 7 * c);
                Set(Dev("DEV", audio + "/Meter", "RMS"), -14.0 - 7 * c);
                Set(Dev("DEV", audio + "/Delay", "Distance"), 0.5 + 1.5 * c);
                // Driver alignment is written for outputs only, from 0 on the first to 0.14 on the
                // eighth.
                if (outputs)
                    Set(Dev("DEV", audio + "/Drv Align", "Distance"), 0.02 * c);
            }
        }
        // Each state sits on one or two channels only, so the same picture also shows its
        // neighbours in the normal state.
        Set(Dev("DEV", "Audio/Inputs/In B/Mute", "Mute"), true);
        Set(Dev("DEV", "Audio/Outputs/Out 2/Mute", "Mute"), true);
        Set(Dev("DEV", "Audio/Inputs/In A/Polarity", "Reverse"), true);
        Set(Dev("DEV", "Audio/Outputs/Out 3/Polarity", "Reverse"), true);
        Set(Dev("DEV", "Audio/Outputs/Out 1/Delay", "Enable"), true);
        Set(Dev("DEV", "Audio/Local IO/Inputs", "Label In A"), wxString("Main left front fill and lip"));
        Set(Dev("DEV", "Audio/Local IO/Outputs", "Label Out 1"), wxString("Main left front fill and lip"));
        // Selected last, when the values above are already in the tree.
        SelectName("DEV");
    }
    void Shoot(wxWindow* pane, const char* name)
    {
        guitest::Pump();
        const wxImage shot = guitest::Capture(pane);
        // Without an image there is nothing to compare, so this ends the shot; a mismatch below is
        // only recorded and the next picture is still taken.
        ASSERT_TRUE(shot.IsOk());
        EXPECT_TRUE(guitest::MatchesShot(shot, name));
    }
};

TEST_F(PaneShots, GainPages)
{
    struct Shot {
        int model, channels;
        bool outputs;
        const char* name;
    };
    const Shot shots[] = {{0, 2, false, "gain-in-2"},
                          {1, 4, false, "gain-in-4"},
                          {4, 4, true, "gain-out-4"},
                          {0, 6, true, "gain-out-6"},
                          {1, 8, true, "gain-out-8"}};
    for (const Shot& s : shots) {
        SCOPED_TRACE(s.name);
        Device(s.model);
        // The two panel classes are siblings, so the conditional needs both pointers cast to a
        // common base.
        wxWindow* pane = s.outputs ? static_cast<wxWindow*>(new GainOutPanel(panel, wxID_ANY, s.channels))
                                   : static_cast<wxWindow*>(new GainInPanel(panel, wxID_ANY, s.channels));
        Place(pane);
        Shoot(pane, s.name);
        pane->Destroy();
        SelectName("none");
        // The next pass adds DEV again with another model, so the old element has to go, after its
        // pane and the selection.
        gum::Tree::RemoveElement(*gum::Tree::Get()->GetElement(gum::DevicesPath), "DEV");
        guitest::Pump();
    }
}

TEST_F(PaneShots, DelayPages)
{
    struct Shot {
        int model;
        DelayPanelConfig config;
        const char* name;
    };
    const Shot shots[] = {{1, DelayPanelConfig::InputDelay(), "delay-input"},
                          {0, DelayPanelConfig::OutputDelay(), "delay-output-k2-26"},
                          {4, DelayPanelConfig::OutputDelay(), "delay-output-t3-10"},
                          {1, DelayPanelConfig::DriverAlignment(), "driver-alignment"}};
    for (const Shot& s : shots) {
        SCOPED_TRACE(s.name);
        Device(s.model);
        auto* pane = Place(new DelayPanel(panel, s.config));
        // The pane was built with DEV already selected; leaving and selecting it again gives the
        // finished pane a selection change to follow.
        SelectName("none");
        SelectName("DEV");
        Shoot(pane, s.name);
        pane->Destroy();
        SelectName("none");
        gum::Tree::RemoveElement(*gum::Tree::Get()->GetElement(gum::DevicesPath), "DEV");
        guitest::Pump();
    }
}

}  // namespace
