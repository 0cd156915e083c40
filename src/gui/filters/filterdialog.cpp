/*
 * Builds a grid of toggle buttons, one per filter type, and turns a click into the dialog's
 * result. A type number t runs through the whole code: it picks the label, the picture kFirstImage
 * + t and the window id kFirstId + t, so a click needs no lookup to find its type. The controls
 * are built first, and only then is the current type's button switched on. Click and close both
 * set the result themselves, with EndModal in a modal dialog and with the return code in a
 * modeless one.
 */
#include "gui/filters/filterdialog.h"

#include <wx/sizer.h>
#include <wx/tglbtn.h>

#include "gumctrl/decoratedpanel.h"
#include "widgets/button.h"
#include "widgets/resprov.h"
#include "widgets/statictext.h"

namespace {

constexpr int kFirstImage = 30;

// The short labels of the dialog, by type.
const char* const kLabels[FilterDialog::kTypes] = {
    "Bell-Sym",          "Bell-Asym",         "Notch",
    "Lo-Shelv 6dB/oct",  "Lo-Shelv 12dB/oct", "Hi-Shelv 6dB/oct",
    "Hi-Shelv 12dB/oct", "All-Pass 90°",      "All-Pass 180°",
    "Hi-Pass 6dB/oct",   "Hi-Pass 12dB/oct",  "Hi-Pass Vari-Q\n12dB/oct",
    "Lo-Pass 6dB/oct",   "Lo-Pass 12dB/oct",  "Lo-Pass Vari-Q\n12dB/oct",
    "Band-Pass",
};

}  // namespace

wxBEGIN_EVENT_TABLE(FilterDialog, wxDialog)
    EVT_TOGGLEBUTTON(wxID_ANY, FilterDialog::OnButton)
    EVT_CLOSE(FilterDialog::OnClose)
wxEND_EVENT_TABLE()

const std::array<int, FilterDialog::kTypes>& FilterDialog::GridTypes()
{
    // Cell 5, the second of row two, holds type 15: label Band-Pass, picture 30 + 15 = 45, window
    // id 6699 + 15 = 6714. Each type 0..15 must appear exactly once, or two buttons would share an
    // id.
    static const std::array<int, kTypes> types = {0, 1, 3, 5, 2, 15, 4, 6, 12, 13, 14, 7, 9, 10, 11, 8};
    return types;
}

FilterDialog::FilterDialog(wxWindow* parent, wxWindowID id, int type, const wxString& title,
                           const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, type, title, pos, size, style);
}

bool FilterDialog::Create(wxWindow* parent, wxWindowID id, int type, const wxString& title,
                          const wxPoint& pos, const wxSize& size, long style)
{
    m_type = type;
    if (!wxDialog::Create(parent, id, title, pos, size, style, "dialog"))
        return false;
    CreateControls();
    // A type outside 0..15, such as -1, opens the dialog with no button switched on.
    if (m_type >= 0 && m_type < kTypes) {
        if (auto* button = dynamic_cast<ColourToggleButton*>(FindWindow(kFirstId + m_type))) {
            if (!button->GetValue()) {
                button->SetValue(true);
                button->Refresh();
            }
            button->SetFocus();
        }
    }
    return true;
}

void FilterDialog::CreateControls()
{
    auto* panel = new DecoratedPanel(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0x90000,
                                     "DecoratedPanel");
    panel->SetBackgroundColour(ResProv::GetDarkColour(kRoleWidgetBackground));
    const wxColour text = ResProv::GetLightColour(kRoleText);

    auto* box = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxGridSizer(4, 0, 0);
    box->Add(grid, 1, wxEXPAND | wxALL, 10);
    panel->AddDecoration(grid, DecoratedPanel::kCornersAll);

    std::array<IconStaticText*, kTypes> labels{};
    for (int cell = 0; cell < kTypes; ++cell) {
        const int t = GridTypes()[std::size_t(cell)];
        auto* button =
            new ColourToggleButton(panel, kFirstId + t, wxString(), wxDefaultPosition, wxSize(40, 40));
        button->SetImage(kFirstImage + t);
        m_buttons[std::size_t(cell)] = button;
    }
    for (int cell = 0; cell < kTypes; ++cell) {
        const int t = GridTypes()[std::size_t(cell)];
        labels[std::size_t(cell)] =
            new IconStaticText(panel, wxID_STATIC, wxString::FromUTF8(kLabels[t]), wxDefaultPosition,
                               wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
    }
    for (int cell = 0; cell < kTypes; ++cell) {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        grid->Add(sizer, 1, wxEXPAND | wxALL, 8);
        ColourToggleButton* button = m_buttons[std::size_t(cell)];
        sizer->Add(button, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 1);
        button->SetImageSize(wxSize(28, 28));
        button->SetOnColourRole(kRoleHighlightSelection);
        IconStaticText* label = labels[std::size_t(cell)];
        sizer->Add(label, 1, wxALIGN_CENTRE_HORIZONTAL | wxTOP, 2);
        label->SetForegroundColour(text);
    }
    panel->SetSizer(box);
    box->SetSizeHints(panel);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(outer);
}

void FilterDialog::OnButton(wxCommandEvent& event)
{
    // The id alone gives the type, not the button's on or off state, so a click on the button that
    // was already on still picks its type.
    const int result = event.GetId() - kFirstId;
    if (IsModal()) {
        EndModal(result);
    } else {
        SetReturnCode(result);
        // Close() runs OnClose before it returns, so the flag must be set first; otherwise OnClose
        // would replace the result with -1.
        m_chosen = true;
        Close();
    }
}

void FilterDialog::OnClose(wxCloseEvent& event)
{
    // A close without a choice never ends with a type.
    if (IsModal()) {
        EndModal(-1);
        return;
    }
    if (!m_chosen)
        SetReturnCode(-1);
    // A modeless dialog is only hidden, not destroyed, so its return code can still be read and
    // its owner has to destroy it.
    Hide();
    (void)event;
}
