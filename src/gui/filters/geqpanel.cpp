/*
 * Shows the selected input's graphic equaliser as a row of faders and mirrors the same tree
 * element into a filter system for drawing. The controls are bound to tree paths, and the page
 * subscribes to those properties, so changes come back through OnPropertyChanged, which updates
 * just the part of the system that changed. When the selection or the element as a whole changes,
 * RefreshAccess runs first and SyncFilterSystem then reloads everything, because the reload
 * depends on the hidden flag. "Flat" and the faders' context menu meet in OnFlat, which asks
 * before ResetAll writes the bands.
 */
#include "gui/filters/geqpanel.h"

#include <memory>

#include <wx/menu.h>
#include <wx/sizer.h>

#include "gui/pane/clipboard.h"
#include "gum/tree.h"
#include "gum/utils.h"
#include "gumctrl/boundcontrols.h"
#include "model/device_path.h"
#include "model/gui_paths.h"
#include "model/names.h"
#include "model/templates.h"
#include "widgets/messagebox.h"
#include "widgets/popupmenu.h"
#include "widgets/resprov.h"
#include "widgets/scale.h"

namespace {

constexpr int kIdEnable = 6799;
constexpr int kIdMode = 6800;
constexpr int kIdFlat = 6801;
// The faders take consecutive ids from here, one per band: 30 bands use 6802 to 6831.
constexpr int kIdFirstBand = 6802;
// The band whose fader shows the padlock while locked ("800").
constexpr int kPadlockBand = 16;

// Band numbers in property names start at 1, while the fader array and the filter system count
// from 0. OnPropertyChanged takes this name apart again, so the two must change together.
wxString BandProperty(int band)
{
    return wxString::Format("Band %u", unsigned(band));
}

}  // namespace

// --- the faders --------------------------------------------------------------

wxBEGIN_EVENT_TABLE(GeqFdrPanel, wxPanel)
    EVT_SIZE(GeqFdrPanel::OnSize)
    EVT_CONTEXT_MENU(GeqFdrPanel::OnContextMenu)
wxEND_EVENT_TABLE()

GeqFdrPanel::GeqFdrPanel(GeqPanel* pane, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxPanel(pane, id, pos, size, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      m_pane(pane)
{
    SetLevel(Pane::kLevel);
    SetBackgroundColour(ResProv::GetDarkColour(kRoleWidgetBackground));
    const wxColour text = ResProv::GetLightColour(kRoleText);
    for (int n = 1; n <= kBands; ++n) {
        auto* fader = new GumVertFader(this, kIdFirstBand + n - 1, -15.0, 0.0, 15.0, Law::kSpline,
                                       GeqBandLabel(unsigned(n)));
        fader->m_marks = ScaleTable(kScaleGeqBand);
        fader->SetForegroundColour(text);
        // Only the outer faders carry scale labels, the first on its left; the inner ones show
        // ticks alone.
        if (n == 1)
            fader->SetStyle(FADER_WIDE_TICKS | FADER_SCALE_LEFT);
        else if (n < kBands)
            fader->SetStyle(FADER_WIDE_TICKS | FADER_NO_LABELS);
        else
            fader->SetStyle(FADER_WIDE_TICKS);
        fader->ShowLockIcon(n == kPadlockBand);
        fader->SetPath(gum::Path(GeqPanel::ElementPath()).WithProperty(gum::Intern(BandProperty(n))));
        m_faders[std::size_t(n - 1)] = fader;
    }
    PlaceFaders(size);
}

GeqFdrPanel::~GeqFdrPanel() = default;

bool GeqFdrPanel::Enable(bool enable)
{
    for (GumVertFader* fader : m_faders)
        fader->Enable(enable);
    return enable;
}

void GeqFdrPanel::PlaceFaders(const wxSize& size)
{
    // The bands share the width less the two outer bands' 20 extra pixels;
    // what is left over is split on both sides. Under 40 pixels there is no
    // room: every fader is 0 wide.
    const int f = size.GetWidth() - 40;
    // At the initial width of 1000, f is 960 and q is 32: 28 inner bands of 32 and two outer ones
    // of 52 fill the panel exactly. At 1010 the remainder is 10, so the row starts at x = 5.
    const int q = f > 0 ? f / kBands : 0;
    int x = f > 0 ? (f % kBands) / 2 : 0;
    for (int i = 0; i < kBands; ++i) {
        int width = q;
        if (f >= 0 && (i == 0 || i == kBands - 1))
            width += 20;
        m_faders[std::size_t(i)]->SetSize(x, 0, width, size.GetHeight());
        x += width;
    }
    // The outer faders are wider (their scales) and would give their value
    // boxes a larger font than the other bands'.
    const int font = m_faders[1]->GetGeometry().valueFont;
    for (std::size_t i : {std::size_t{0}, std::size_t{kBands - 1}})
        m_faders[i]->SetValueFontLimit(font);
}

void GeqFdrPanel::OnSize(wxSizeEvent& event)
{
    PlaceFaders(event.GetSize());
    // Skipped so that the default size handling still runs.
    event.Skip();
}

void GeqFdrPanel::ResetAll()
{
    gum::Tree* tree = gum::Tree::Get();
    // Every path from here must reach EndUpdate, so an early return in between would leave the
    // batch open.
    tree->BeginUpdate();
    for (GumVertFader* fader : m_faders)
        fader->SetValue(0.0);
    tree->EndUpdate(this);
}

void GeqFdrPanel::OnContextMenu(wxContextMenuEvent& event)
{
    GumVertFader* fader = nullptr;
    // Context menu events travel up from the child windows, so the event object tells which fader
    // was clicked.
    for (GumVertFader* f : m_faders)
        if (event.GetEventObject() == f)
            fader = f;
    if (!fader)
        return;  // between the faders: no menu

    wxMenu menu;
    if (Clipboard* clipboard = Clipboard::Get())
        clipboard->AppendMenuItems(GeqPanel::ElementPath(), &menu);
    menu.AppendSeparator();

    // As the panes' "Reset": offered only where the user could move the fader.
    const SecuredGumCtrl::Access access = fader->ComputeAccess();
    // Worked out once as the menu opens; the handler captures the result, so the entry's state and
    // its action agree.
    const bool canReset = fader->IsEnabled() && !access.locked && !access.hidden;
    // The handler shares ownership of the id object, which therefore lives as long as the menu
    // holds the binding.
    const auto resetBand = std::make_shared<MenuItemId>();
    menu.Bind(
        wxEVT_MENU,
        [resetBand, fader, canReset](wxCommandEvent&) {
            if (canReset)
                fader->ResetValue();
        },
        resetBand->id);
    menu.Append(resetBand->id, "Reset band")->Enable(canReset);

    const auto resetAll = std::make_shared<MenuItemId>();
    GeqPanel* pane = m_pane;
    // Goes through the page's OnFlat rather than ResetAll, so the lock test and the question apply
    // here too.
    menu.Bind(
        wxEVT_MENU, [resetAll, pane](wxCommandEvent& e) { pane->OnFlat(e); }, resetAll->id);
    menu.Append(resetAll->id, "Reset GEQ");

    wxPoint position;
    // A menu opened from the keyboard has no mouse position and appears at the fader's centre.
    // GetRect is relative to this panel, as is the result of ScreenToClient, so both branches give
    // the same kind of coordinates.
    if (event.GetPosition() == wxDefaultPosition) {
        const wxRect r = fader->GetRect();
        position = wxPoint(r.x + r.width / 2, r.y + r.height / 2);
    } else {
        position = ScreenToClient(event.GetPosition());
    }
    ShowPopupMenu(this, menu, position);
}

// --- the pane ------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(GeqPanel, Pane)
    EVT_BUTTON(kIdFlat, GeqPanel::OnFlat)
wxEND_EVENT_TABLE()

const gum::Path& GeqPanel::ElementPath()
{
    static const gum::Path path = model::DevicePath::SelectedInput(kNameGeq);
    return path;
}

GeqPanel::GeqPanel(wxWindow* parent, wxWindowID id) : Pane(parent, id)
{
    const wxColour text = ResProv::GetLightColour(kRoleText);

    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* column = new wxBoxSizer(wxVERTICAL);
    top->Add(column, 1, wxALIGN_CENTRE_HORIZONTAL | wxLEFT | wxRIGHT, 5);

    auto* header = new wxBoxSizer(wxHORIZONTAL);
    AddDecoration(header, kCornersAll);
    column->Add(header, 0, wxEXPAND | wxTOP, 5);

    m_enable = Interactive(new GumColourToggleButton(this, kIdEnable, "Enable"));
    m_enable->SetOnColourRole(kRoleHighlightEnabled);
    m_enable->SetPath(gum::Path(ElementPath()).WithProperty(gum::Intern("Enable")));
    header->Add(m_enable, 0, wxALIGN_CENTRE_VERTICAL | wxALL, 5);
    header->AddSpacer(10);

    auto* modeLabel =
        new StaticText(this, wxID_STATIC, "Mode:", wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
    modeLabel->SetForegroundColour(text);
    header->Add(modeLabel, 0, wxALIGN_CENTRE_VERTICAL | wxLEFT | wxTOP | wxBOTTOM, 5);

    static const wxString kModes[] = {"Constant-Q", "Proportional-Q"};
    m_mode = Interactive(new GumSegmentedButtons(this, kIdMode, kModes, 2));
    m_mode->SetPath(gum::Path(ElementPath()).WithProperty(gum::Intern("Mode")));
    header->Add(m_mode, 0, wxALIGN_CENTRE_VERTICAL | wxALL, 5);
    header->AddStretchSpacer(1);

    m_flat = Interactive(new Button(this, kIdFlat, "Flat"));
    header->Add(m_flat, 0, wxALIGN_CENTRE_VERTICAL | wxALL, 5);

    auto* faderBox = new wxBoxSizer(wxVERTICAL);
    AddDecoration(faderBox, kCornersAll);
    column->Add(faderBox, 0, wxEXPAND | wxTOP | wxBOTTOM, 30);
    // At least 32 pixels a band: the value boxes then show "-15.0" whole in
    // a font that can still be read (narrower faders shrink it further).
    m_faders = Interactive(
        new GeqFdrPanel(this, wxID_ANY, wxDefaultPosition, wxSize(GeqFdrPanel::kBands * 32 + 40, 400)));
    faderBox->Add(m_faders, 0, wxEXPAND | wxTOP | wxBOTTOM, 5);

    SetSizer(top);

    // The wildcard covers "Enable", "Mode" and the bands with one subscription; OnPropertyChanged
    // also uses it to tell these from other paths.
    m_elementPath = gum::Path(ElementPath()).WithProperty(gum::Intern("*"));
    FinishConstruction();
    Subscribe(PathDeviceSampleRate);
    Subscribe(m_elementPath);
}

GeqPanel::~GeqPanel()
{
    // The faders and buttons go before the filter system and the paths.
    DestroyChildren();
}

bool GeqPanel::AllowsEnable()
{
    // Indices 0 to 3 are the rates up to 96 kHz. The starting value 0 passes, so only a rate
    // actually read as higher blocks the page.
    int32_t index = 0;
    Read(PathDeviceSampleRate, index);
    return index <= 3;
}

double GeqPanel::SampleRate() const
{
    // Starts from 96 kHz, the highest rate at which the page can be used.
    int32_t index = 3;
    Read(PathDeviceSampleRate, index);
    return SampleRateFromIndex(index);
}

void GeqPanel::RefreshAccess()
{
    const int level = GetLoginLevel();
    uint32_t read = 0, write = 0;
    GetElementReadLevel(ElementPath(), read);
    GetElementWriteLevel(ElementPath(), write);
    // A hidden element is also locked. With login level 2, read level 1 and write level 3 the
    // element is visible but locked; with read level 3 it is both hidden and locked.
    m_hidden = level < int(read);
    m_locked = m_hidden || level < int(write);
    // "Flat" is bound to no path, so its lock has to be set here.
    m_flat->SetLocked(m_locked);
    m_flat->Refresh();
}

void GeqPanel::SyncFilterSystem()
{
    const gum::Path& element = ElementPath();
    int32_t mode = 0;
    Read(element.WithProperty(gum::Intern("Mode")), mode);
    bool enable = false;
    // Needs m_hidden up to date, so callers run RefreshAccess first.
    if (!m_hidden)
        Read(element.WithProperty(gum::Intern("Enable")), enable);
    // Zero-filled, so each band starts from 0 dB before its read.
    std::array<double, GEQSystem::kBandCount> gains{};
    for (int i = 0; i < m_system.GetBandCount(); ++i) {
        double gain = 0.0;
        Read(element.WithProperty(gum::Intern(BandProperty(i + 1))), gain);
        gains[std::size_t(i)] = gain;
    }
    m_system.SetAll(SampleRate(), enable, mode, gains);
}

void GeqPanel::OnVariableChanged(gum::PathName variable)
{
    // Another device can bring another sample rate, so the page's usability is judged again;
    // another input of the same device leaves that unchanged.
    if (variable == SelectedDeviceVariable()) {
        RefreshAccess();
        SyncFilterSystem();
        UpdateEnable();
    } else if (variable == SelectedInputVariable()) {
        RefreshAccess();
        SyncFilterSystem();
    }
}

void GeqPanel::OnPropertyChanged(const gum::Path& path)
{
    if (!path.Matches(m_elementPath)) {
        // "Online", "Sample rate" or the GUI mode.
        m_system.SetSampleRate(SampleRate());
        UpdateEnable();
        return;
    }
    const wxString name = path.GetProperty().Text();
    if (name == "Enable") {
        bool enable = false;
        if (!m_hidden)
            Read(path, enable);
        m_system.EnableAll(enable);
    } else if (name == "Mode") {
        int32_t mode = 0;
        Read(path, mode);
        m_system.SetQMode(mode);
    } else {
        long n = 0;
        // Mid(5) drops "Band ": "Band 16" gives 16 and index 15. "Band 31" gives index 30, which
        // the range test below rejects.
        const int index = name.Mid(5).ToLong(&n) ? int(n) - 1 : 0;
        if (index < 0 || index >= m_system.GetBandCount())
            return;
        double gain = 0.0;
        Read(path, gain);
        m_system.SetGain(index, gain);
    }
}

void GeqPanel::OnElementChanged(const gum::Path&)
{
    RefreshAccess();
    SyncFilterSystem();
}

void GeqPanel::OnFlat(wxCommandEvent&)
{
    // Tested here as well as on the button, because the "Reset GEQ" menu entry stays enabled and
    // comes here directly.
    if (m_locked)
        return;
    if (ShowMessageBox("Are you sure you want to reset\nthe graphic EQ to flat ?", "Confirmation",
                       wxYES_NO | wxICON_QUESTION, nullptr) != wxYES)
        return;
    m_faders->ResetAll();
}
