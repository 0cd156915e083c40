#include "gui/chain/gainpanel.h"

#include <algorithm>

#include <wx/sizer.h>

#include "gumctrl/boundcontrols.h"
#include "gumctrl/boundmeters.h"
#include "widgets/resprov.h"
#include "widgets/scale.h"
#include "widgets/statictext.h"
#include "model/device_path.h"
#include "model/gui_paths.h"
#include "model/names.h"

namespace {

constexpr int kImagePolarity = 14;
// The least widths of a fader (its scale and arrows; its value box takes
// the fader's whole width for "-80.0") and of a meter (bar, ticks and
// labels in a smaller font).
constexpr int kFaderLeastWidth = 50;
constexpr int kMeterLeastWidth = 38;
constexpr int kFaderLeastHeight = 250;

}  // namespace

wxBEGIN_EVENT_TABLE(GainPanel, Pane)
    EVT_CONTEXT_MENU(GainPanel::OnContextMenu)
wxEND_EVENT_TABLE()

GainPanel::GainPanel(wxWindow* parent, wxWindowID id, int channels, bool outputs, const Ids& ids)
    : Pane(parent, id)
{
    m_labels.resize(channels);
    m_mutes.resize(channels);
    m_polarities.resize(channels);
    m_faders.resize(channels);
    m_meters.resize(channels);

    const wxColour text = ResProv::GetLightColour(kRoleText);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* columns = new wxGridSizer(1, channels, 0, 0);
    top->Add(columns, 1, wxALIGN_CENTRE_HORIZONTAL, 0);

    for (int c = 0; c < channels; ++c) {
        const wxString channel = outputs ? OutputName(c) : InputName(c);
        const gum::Path audio = model::DevicePath::MakeChannel(
            kNameSelectedDevice, outputs ? kNameOutputs : kNameInputs, gum::Intern(channel));
        const wxString caption =
            outputs ? wxString::Format("%u", unsigned(1 + c)) : wxString::Format("%c", char('A' + c));

        // Created in this order: title, label, mute, then the body's
        // controls in their order on screen.
        auto* title = new TitleStaticText(this, wxID_STATIC, caption, wxDefaultPosition, wxDefaultSize,
                                          wxALIGN_CENTRE_HORIZONTAL);
        title->SetForegroundColour(text);

        auto* label = new GumStaticText(this, wxID_STATIC, "-", wxDefaultPosition, wxDefaultSize,
                                        wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
        label->SetFont(ResProv::GetFont(2));
        label->SetForegroundColour(text);
        m_labels[c] = label;
        label->SetPath(model::DevicePath::MakeLocalIo(kNameSelectedDevice, !outputs, "Label " + channel));

        auto* mute = Interactive(
            new GumColourToggleButton(this, ids.mute + c, "Mute", wxDefaultPosition, wxSize(70, -1)));
        m_mutes[c] = mute;
        mute->SetPath(audio + kPathMuteMute);

        auto makeMeter = [&] {
            GumMeter* meter = nullptr;
            if (outputs) {
                meter = new GumOutputMeter(this, ids.meter + c);
            } else {
                meter = new GumMeter(this, ids.meter + c);
                meter->style |= Meter::MeterScaleLeft;  // mirrored: the bar stands next to the fader
            }
            m_meters[c] = meter;
            meter->SetPath(audio + gum::Path("Meter", "Peak"));
            meter->SetPeakHoldPath(audio + gum::Path("Meter", "Peak hold"));
            meter->SetRmsPath(audio + gum::Path("Meter", "RMS"));
            if (outputs)
                static_cast<GumOutputMeter*>(meter)->SetReferencePath(audio +
                                                                      gum::Path("Limiter", "Peak Threshold"));
            return meter;
        };
        auto makePolarity = [&] {
            auto* polarity = Interactive(new GumColourToggleButton(this, ids.polarity + c, wxString(),
                                                                   wxDefaultPosition, wxSize(32, 32)));
            polarity->SetImage(kImagePolarity);
            polarity->SetOnColourRole(kRoleHighlightWarning);
            m_polarities[c] = polarity;
            polarity->SetPath(audio + kPathPolarityReverse);
            return polarity;
        };
        auto makeFader = [&] {
            auto* fader =
                Interactive(new GumVertFader(this, ids.fader + c, -80.0, 0.0, 15.0, Law::kLog, "dB"));
            fader->m_marks = ScaleTable(kScaleGain);
            fader->SetForegroundColour(text);
            if (outputs)
                fader->SetStyle(FADER_SCALE_LEFT);
            m_faders[c] = fader;
            fader->SetPath(audio + kPathGainGain);
            return fader;
        };
        GumMeter* meter = nullptr;
        GumColourToggleButton* polarity = nullptr;
        GumVertFader* fader = nullptr;
        if (outputs) {
            fader = makeFader();
            meter = makeMeter();
            polarity = makePolarity();
        } else {
            meter = makeMeter();
            polarity = makePolarity();
            fader = makeFader();
        }

        // The column: header, mute, and the body of meter and fader.
        auto* column = new wxBoxSizer(wxVERTICAL);
        AddDecoration(column, kCornersAll);
        columns->Add(column, 1, wxEXPAND | wxLEFT | wxTOP | wxBOTTOM, 5);

        auto* header = new wxBoxSizer(wxHORIZONTAL);
        header->Add(title, 0, wxALIGN_CENTRE_VERTICAL | wxLEFT | wxRIGHT, 5);
        header->Add(label, 1, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 5);
        column->Add(header, 0, wxEXPAND | wxTOP, 3);
        column->Add(mute, 0, wxALIGN_CENTRE_HORIZONTAL | wxLEFT | wxRIGHT, 5);

        auto* meterColumn = new wxBoxSizer(wxVERTICAL);
        meterColumn->AddSpacer(11);
        meterColumn->Add(meter, 20, wxALIGN_CENTRE_HORIZONTAL | wxBOTTOM, 10);
        // The button keeps its 32 pixels: with a share of the column's
        // height (one part to the meter's twenty) the column could be no
        // lower than 21 times the button, 800 pixels, and the page would
        // scroll in every window.
        meterColumn->Add(polarity, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 3);

        // Fader and meter may be narrower than they would like (scale, value
        // box and labels still whole), so that eight columns fit the
        // dashboard of a 1024-pixel window.
        // The fader's length follows the room the page has, down to a
        // length whose scale is still readable.
        fader->SetMinSize(wxSize(kFaderLeastWidth, kFaderLeastHeight));
        meter->SetMinSize(wxSize(kMeterLeastWidth, -1));
        // Narrow side borders, the heights as they were.
        auto* faderBox = new wxBoxSizer(wxHORIZONTAL);
        faderBox->Add(fader, 1, wxEXPAND | wxTOP | wxBOTTOM, 3);
        auto* meterBox = new wxBoxSizer(wxHORIZONTAL);
        meterBox->Add(meterColumn, 1, wxEXPAND | wxTOP | wxBOTTOM, 5);
        auto* body = new wxBoxSizer(wxHORIZONTAL);
        if (outputs) {
            body->Add(faderBox, 0, wxEXPAND | wxLEFT, 1);
            body->Add(meterBox, 1, wxEXPAND | wxLEFT | wxRIGHT, 2);
        } else {
            body->Add(meterBox, 1, wxEXPAND | wxLEFT | wxRIGHT, 2);
            body->Add(faderBox, 0, wxEXPAND | wxRIGHT, 1);
        }
        column->Add(body, 1, wxEXPAND, 0);
    }
    SetSizer(top);

    // Keyboard focus: every "Mute", then every fader, then every polarity
    // button, each in channel order.
    std::vector<wxWindow*> order(m_mutes.begin(), m_mutes.end());
    order.insert(order.end(), m_faders.begin(), m_faders.end());
    order.insert(order.end(), m_polarities.begin(), m_polarities.end());
    for (std::size_t i = 1; i < order.size(); ++i)
        order[i]->MoveAfterInTabOrder(order[i - 1]);

    FinishConstruction();
}

void GainPanel::OnContextMenu(wxContextMenuEvent& event)
{
    ShowFaderMenu(event);
}

GainInPanel::GainInPanel(wxWindow* parent, wxWindowID id, int inputs)
    : GainPanel(parent, id, std::clamp(inputs, 1, 4), false, Ids{6903, 6907, 6911, 6915})
{}

GainOutPanel::GainOutPanel(wxWindow* parent, wxWindowID id, int outputs)
    : GainPanel(parent, id, std::clamp(outputs, 1, 8), true, Ids{7007, 7015, 7023, 7031})
{}
