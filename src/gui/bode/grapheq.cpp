#include "gui/bode/grapheq.h"

#include <algorithm>

#include <wx/bitmap.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/wrapsizer.h>

#include "analyser/analyser.h"
#include "gui/bode/bodeaxes.h"
#include "gui/bode/bodecanvas.h"
#include "gui/bode/tracepanels.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "gum/utils.h"
#include "gumctrl/boundcontrols.h"
#include "model/gui_paths.h"
#include "model/names.h"
#include "widgets/button.h"
#include "widgets/checkbox.h"
#include "widgets/resprov.h"
#include "widgets/statictext.h"

namespace {

// Theme colour roles.
constexpr int kRoleBackground = 2;
constexpr int kRoleBody = 3;
constexpr int kRoleWarning = 8;
constexpr int kRoleEnabled = 9;
constexpr int kRoleSelection = 10;

// Theme pictures.
constexpr int kImageLockMag = 4, kImageLockFreq = 5, kImageLockQ = 6;
constexpr int kImageView = 7, kImageViewGroups = 8, kImageRta = 9;
constexpr int kImagePlay = 15, kImageFreeze = 16;

// The model without the third and fourth input and the seventh and eighth
// output.
const wxString& SmallModelName()
{
    static const wxString name = wxString::FromUTF8("Sorvani-K\u00b2 26");
    return name;
}

gum::Path Under(const gum::Path& element, const char* property)
{
    return element.WithProperty(gum::Intern(wxString::FromUTF8(property)));
}

wxStaticBitmap* Separator(wxWindow* parent, int width)
{
    wxBitmap bitmap(width, 1);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(wxColour(75, 75, 75)));
        dc.Clear();
    }
    return new wxStaticBitmap(parent, wxID_ANY, bitmap, wxDefaultPosition, wxSize(width, 1));
}

wxArrayString Texts(std::initializer_list<const char*> texts)
{
    wxArrayString out;
    for (const char* t : texts)
        out.Add(wxString::FromUTF8(t));
    return out;
}

} // namespace

GraphEq::GraphEq(wxWindow* parent, int id, int mode_, double sampleRate, FilterSystem* ownSystem,
                 FilterSystem* siblingSystem)
    : DecoratedPanel(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, kPaneStyle, "DecoratedPanel"),
      mode(mode_)
{
    m_groupColour = ResProv::GetLightColour(kRoleBackground);
    SetBackgroundColour(m_groupColour);
    optionsPath = mode == 0 ? PathBodeIn : mode == 1 ? PathBodeOut : PathBodeXover;

    auto* mainSizer = new wxBoxSizer(wxVERTICAL);
    rowSizer = new wxBoxSizer(wxHORIZONTAL);
    mainSizer->Add(rowSizer, 1, wxEXPAND | wxALL, 5);
    AddDecoration(rowSizer, kCornersAll);

    auto* wrap = new wxWrapSizer(wxVERTICAL);
    groupSizer = wrap;
    rowSizer->Add(wrap, 0, wxEXPAND | wxRIGHT, 5);
    if (mode != 2)
        BuildLockGroup(wrap);
    BuildOptionsGroup(wrap);
    BuildViewGroup();
    BuildViewGroupsGroup();
    BuildAnalyserGroup();

    canvas = new glCanvas(this, mode, sampleRate, ownSystem, siblingSystem);
    canvas->SetBackgroundColour(ResProv::GetLightColour(0));
    ApplyMagnitudeEntry(mode == 2 ? 5 : 2);
    ApplyGroupDelayEntry(0);
    rowSizer->Add(canvas, 1, wxEXPAND | wxALL, 5);
    SetSizer(mainSizer);
    rowSizer->Show(viewSizer, false);
    rowSizer->Show(viewGroupsSizer, false);
    rowSizer->Show(analyserSizer, false);

    SubscribeAll();

    if (mode != 2) {
        lockMagnitudeButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ToggleMagnitudeLock(); });
        lockFrequencyButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ToggleFrequencyLock(); });
        lockQButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ToggleQLock(); });
    }
    viewButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ToggleViewPanel(); });
    viewGroupsButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ToggleViewGroupsPanel(); });
    analyserButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ToggleAnalyserPanel(); });
    clearButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnClearViewGroups(); });
    if (asMixMtxButton)
        asMixMtxButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnViewGroupsAsMixMtx(); });
    canvas->Bind(wxEVT_KEY_DOWN, &GraphEq::OnCanvasKeyDown, this);
    canvas->Bind(wxEVT_KEY_UP, &GraphEq::OnCanvasKeyUp, this);
    // A click gives the canvas the keyboard, so that the modifier keys held
    // while dragging reach the lock handlers.
    canvas->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
        if (canvas->IsEnabled() && wxWindow::FindFocus() != canvas)
            canvas->SetFocus();
        event.Skip();
    });
}

GraphEq::~GraphEq()
{
    UnsubscribeAll();
    delete canvas;
    canvas = nullptr;
}

int GraphEq::LeastHeight() const
{
    int tallest = 0;
    for (wxSizerItem* item : groupSizer->GetChildren())
        if (item->IsShown())
            tallest = std::max(tallest, item->GetMinSizeWithBorder().y);
    // The row's border inside the panel, above and below.
    return tallest + 10;
}

bool GraphEq::FitScrollWidth(wxScrolled<wxPanel>* area)
{
    if (!area || !area->IsShown() || !area->GetSizer())
        return false;
    const wxSize rows = area->GetSizer()->GetMinSize();
    const bool scrolls = area->GetSize().y < rows.y;
    const int width = rows.x + (scrolls ? wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, area) : 0);
    if (area->GetMinSize().x == width)
        return false;
    // Only the width changes: the height the group gets stays, and so does
    // whether it scrolls.
    area->SetMinSize(wxSize(width, area->GetMinSize().y));
    return true;
}

bool GraphEq::Layout()
{
    DecoratedPanel::Layout();
    const bool options = FitScrollWidth(viewOptions);
    const bool groups = FitScrollWidth(viewGroupRows);
    if (options || groups)
        DecoratedPanel::Layout();
    return true;
}

// --- construction --------------------------------------------------------------

wxBoxSizer* GraphEq::AddGroup(wxSizer* parent, const wxString& title, int flags)
{
    auto* group = new wxBoxSizer(wxVERTICAL);
    parent->Add(group, 0, wxEXPAND | flags, 5);
    AddDecoration(group, kCornersAll);
    SetDecorationColour(group, m_groupColour);
    if (!title.empty()) {
        auto* text = new StaticText(this, wxID_ANY, title);
        text->SetFont(ResProv::GetFont(2));
        text->SetBackgroundColour(m_groupColour);
        group->Add(text, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 3);
    }
    return group;
}

Button* GraphEq::MakePictureButton(wxWindow* parent, int image)
{
    auto* button = new Button(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(40, 40));
    button->SetImage(image);
    button->SetImageSize(wxSize(28, 28));
    button->SetBackgroundColour(m_groupColour);
    return button;
}

void GraphEq::BuildLockGroup(wxSizer* wrap)
{
    wxBoxSizer* group = AddGroup(wrap, "Drag", wxLEFT | wxTOP);
    auto* second = new StaticText(this, wxID_ANY, "Locking");
    second->SetFont(ResProv::GetFont(2));
    second->SetBackgroundColour(m_groupColour);
    group->Add(second, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 3);
    lockMagnitudeButton = MakePictureButton(this, kImageLockMag);
    lockFrequencyButton = MakePictureButton(this, kImageLockFreq);
    lockQButton = MakePictureButton(this, kImageLockQ);
    lockMagnitudeButton->SetToolTip("Magnitude lock (Shift)");
    lockFrequencyButton->SetToolTip("Frequency lock (Ctrl)");
    lockQButton->SetToolTip("Q lock (Alt)");
    for (Button* b : {lockMagnitudeButton, lockFrequencyButton, lockQButton})
        group->Add(b, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 3);
}

void GraphEq::BuildOptionsGroup(wxSizer* wrap)
{
    wxBoxSizer* group = AddGroup(wrap, "Options", wxLEFT | wxTOP);
    if (mode != 2) {
        // Lines the buttons up with those of the lock group, whose title has
        // two lines.
        const int titleHeight = group->GetItem(size_t{0})->GetWindow()->GetBestSize().GetHeight();
        group->AddSpacer(titleHeight);
    }
    viewButton = MakePictureButton(this, kImageView);
    viewGroupsButton = MakePictureButton(this, kImageViewGroups);
    analyserButton = MakePictureButton(this, kImageRta);
    viewButton->SetToolTip("View options");
    viewGroupsButton->SetToolTip("View groups");
    analyserButton->SetToolTip("Analyser");
    for (Button* b : {viewButton, viewGroupsButton, analyserButton})
        group->Add(b, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 3);
    analyserButton->Hide();
}

void GraphEq::BuildViewGroup()
{
    viewSizer = AddGroup(rowSizer, "View", wxLEFT | wxRIGHT | wxTOP);
    // The rows scroll where the graph area is lower than they are (a
    // 700-pixel window leaves it about 190 pixels); with room they lie as
    // they would without the scrolled window, whose background is the
    // group's.
    viewOptions = new wxScrolled<wxPanel>(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                          wxVSCROLL | wxTAB_TRAVERSAL);
    viewOptions->SetBackgroundColour(m_groupColour);
    viewOptions->ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_DEFAULT);
    viewSizer->Add(viewOptions, 1, wxEXPAND | wxALL, 3);
    auto* grid = new wxFlexGridSizer(2, 3, 0);
    viewOptions->SetSizer(grid);
    wxWindow* const parent = viewOptions;

    auto label = [&](const char* text, int align) {
        auto* t = new StaticText(parent, wxID_ANY, text);
        t->SetBackgroundColour(m_groupColour);
        grid->Add(t, 0, align);
    };
    auto separators = [&] {
        grid->Add(Separator(parent, 80), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(Separator(parent, 105), 0, wxALIGN_CENTER_VERTICAL);
    };
    auto leftCheck = [&](const char* text, const char* property) {
        auto* c = new GumCheckBox(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
        c->SetBackgroundColour(m_groupColour);
        c->SetPath(Under(optionsPath, property));
        grid->Add(c, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    };
    auto rightCheck = [&](const char* text, const char* property) {
        auto* c = new GumCheckBox(parent, wxID_ANY, text);
        c->SetBackgroundColour(m_groupColour);
        c->SetPath(Under(optionsPath, property));
        grid->Add(c, 0, wxALIGN_CENTER_VERTICAL);
    };
    auto combo = [&](const wxArrayString& choices, const wxString& initial, const gum::Path& path) {
        auto* c = new GumComboBox(parent, wxID_ANY, initial, wxDefaultPosition, wxDefaultSize, choices, wxCB_READONLY);
        // 100 px wide, or wider where the toolkit's drop-down button leaves
        // too little room for the longest range text.
        c->SetMinSize(wxSize(std::max(100, c->GetBestSize().GetWidth()), -1));
        c->SetPath(path);
        grid->Add(c, 0, wxALIGN_CENTER_VERTICAL);
        return c;
    };

    magnitudeRangePath = Under(optionsPath, "Magnitude range");
    groupDelayRangePath = Under(optionsPath, "Group delay range");

    label("View", wxALIGN_RIGHT);
    label("Options", wxALIGN_CENTER_HORIZONTAL);
    separators();
    leftCheck("Magnitude", "Magnitude");
    wxArrayString magnitudeChoices;
    const wxArrayString& all = MagnitudeRangeChoices();
    for (std::size_t i = mode == 2 ? 3 : 0; i < (mode == 2 ? 7u : 3u); ++i)
        magnitudeChoices.Add(all[i]);
    GumComboBox* magnitudeCombo =
        combo(magnitudeChoices, mode == 2 ? "-48 to +6dB" : "-36 to +18dB", magnitudeRangePath);
    grid->Add(0, magnitudeCombo->GetBestSize().GetHeight());
    rightCheck(mode == 0 ? "Input gain" : "Output gain", "Gain");
    separators();
    leftCheck("Phase", "Phase");
    rightCheck("Unwrap", "Phase unwrapped");
    separators();
    leftCheck("Group delay", "Group delay");
    combo(Texts({"-5 to 30ms", "0 to 100ms", "0 to 500ms"}), "-5 to 30ms", groupDelayRangePath);
    grid->AddSpacer(0);
    rightCheck("Expand", "Group delay expand");
    if (mode != 2) {
        separators();
        leftCheck(mode == 0 ? "GEQ" : "X-over", mode == 0 ? "GEQ" : "X-over");
        grid->AddSpacer(0);
    }
    // The group is never lower than one row of options.
    viewOptions->SetScrollRate(0, magnitudeCombo->GetBestSize().GetHeight() / 3);
    viewOptions->SetMinSize(wxSize(grid->GetMinSize().x, magnitudeCombo->GetBestSize().GetHeight()));
    viewOptions->FitInside();
}

void GraphEq::BuildViewGroupsGroup()
{
    viewGroupsSizer = AddGroup(rowSizer, "View groups", wxLEFT | wxRIGHT | wxTOP);
    // As the View options: the rows scroll where the graph area is lower
    // than they are; with room they lie as they would without the scrolled
    // window, whose background is the group's.
    viewGroupRows = new wxScrolled<wxPanel>(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                            wxVSCROLL | wxTAB_TRAVERSAL);
    viewGroupRows->SetBackgroundColour(m_groupColour);
    viewGroupRows->ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_DEFAULT);
    viewGroupsSizer->Add(viewGroupRows, 1, wxEXPAND);
    BuildGroupGrid(Rows(), Columns());
    viewGroupsSizer->AddSpacer(3);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    viewGroupsSizer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 3);
    clearButton = new Button(this, wxID_ANY, "Clear");
    clearButton->SetBackgroundColour(m_groupColour);
    buttons->Add(clearButton, 0, wxALL, 2);
    if (mode != 0) {
        asMixMtxButton = new Button(this, wxID_ANY, "As Mix Mtx");
        asMixMtxButton->SetBackgroundColour(m_groupColour);
        buttons->Add(asMixMtxButton, 0, wxALL, 2);
    }
}

void GraphEq::BuildGroupGrid(int rows, int columns)
{
    if (rows == m_gridRows && columns == m_gridColumns)
        return;
    m_gridRows = rows;
    m_gridColumns = columns;
    // The cells of another model go: a hidden window inside a scrolled one
    // is still moved by every scroll, which the toolkit refuses for hidden
    // widgets.
    viewGroupRows->DestroyChildren();
    for (auto& row : groupChecks)
        for (CheckBox*& check : row)
            check = nullptr;
    for (StaticText*& label : channelLabels)
        label = nullptr;
    for (StaticText*& header : groupHeaders)
        header = nullptr;

    wxWindow* const parent = viewGroupRows;
    const int border = mode == 0 ? 5 : 3;
    auto* grid = new wxFlexGridSizer(1 + columns, 0, 0);
    grid->Add(1, 1);
    for (int c = 0; c < columns; ++c) {
        groupHeaders[c] = new StaticText(parent, wxID_ANY, wxString::Format("%d", c + 1));
        groupHeaders[c]->SetBackgroundColour(m_groupColour);
        grid->Add(groupHeaders[c], 0, wxALIGN_CENTER_HORIZONTAL);
    }
    int rowHeight = 0;
    for (int r = 0; r < rows; ++r) {
        const wxString name = mode == 0 ? wxString::Format("In %c", char('A' + r)) : wxString::Format("Out %u", r + 1);
        channelLabels[r] = new StaticText(parent, wxID_ANY, name, wxDefaultPosition, wxSize(65, -1));
        channelLabels[r]->SetBackgroundColour(ResProv::GetLightColour(r == 0 ? kRoleSelection : kRoleBackground));
        grid->Add(channelLabels[r], 0, wxEXPAND | wxLEFT | wxTOP | wxBOTTOM, 3);
        for (int c = 0; c < columns; ++c) {
            // The program's own check box: the toolkit's hides its empty
            // label, which a scroll then moves as a hidden widget.
            auto* check = new CheckBox(parent, wxID_ANY, wxEmptyString);
            check->SetBackgroundColour(m_groupColour);
            check->Enable(m_enabled);
            check->Bind(wxEVT_CHECKBOX, [this, r, c](wxCommandEvent&) {
                OnViewGroupCheck(static_cast<unsigned>(r), static_cast<int8_t>(c));
            });
            grid->Add(check, 0, wxLEFT | wxTOP | wxBOTTOM, 3);
            groupChecks[r][c] = check;
            rowHeight = std::max(rowHeight, check->GetBestSize().y + 6);
        }
    }
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(grid, 0, wxALL, border);
    viewGroupRows->SetSizer(outer, true);
    // The group is never lower than the headers and one row.
    viewGroupRows->SetScrollRate(0, std::max(rowHeight / 3, 1));
    viewGroupRows->SetMinSize(wxSize(outer->GetMinSize().x, 2 * border + 2 * rowHeight));
    viewGroupRows->FitInside();
    RefreshViewGroupChecks();
    if (!gum::LookupVariable(mode == 0 ? kNameSelectedChnIn : kNameSelectedChnOut).Text().empty())
        HighlightSelectedChannel();
}

void GraphEq::BuildAnalyserGroup()
{
    analyserSizer = AddGroup(rowSizer, "Analyser", wxLEFT | wxRIGHT | wxTOP);
    analyserStatus = new StaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(-1, 15),
                                    wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    analyserStatus->SetBackgroundColour(ResProv::GetMediumColour(kRoleBody));
    analyserSizer->Add(analyserStatus, 0, wxEXPAND | wxLEFT | wxRIGHT, 3);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    analyserSizer->Add(row, 0, wxEXPAND | wxALL, 3);
    auto* modeLabel = new StaticText(this, wxID_ANY, "Mode:");
    modeLabel->SetBackgroundColour(m_groupColour);
    row->Add(modeLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 3);
    auto* modeCombo = new GumComboBox(this, wxID_ANY, "Spectrum", wxDefaultPosition, wxDefaultSize,
                                      Texts({"Spectrum", "Transfer"}), wxCB_READONLY);
    modeCombo->SetPath(PathAnalyserMode);
    row->Add(modeCombo, 0, wxALIGN_CENTER_VERTICAL);
    row->AddStretchSpacer(1);

    runButton = new GumColourToggleButton(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(48, 30));
    runButton->SetImage(kImagePlay);
    runButton->SetImageSize(wxSize(18, 18));
    runButton->SetOnColourRole(kRoleEnabled);
    runButton->SetBackgroundColour(m_groupColour);
    runButton->SetToolTip("Run");
    runButton->SetPath(PathAnalyserRun);
    runButton->Enable(false);
    row->Add(runButton, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 3);

    freezeButton = new GumColourToggleButton(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(48, 30));
    freezeButton->SetImage(kImageFreeze);
    freezeButton->SetImageSize(wxSize(20, 20));
    freezeButton->SetOnColourRole(kRoleWarning);
    freezeButton->SetBackgroundColour(m_groupColour);
    freezeButton->SetToolTip("Freeze");
    freezeButton->SetPath(PathAnalyserFreeze);
    row->Add(freezeButton, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 3);
}

void GraphEq::SubscribeAll()
{
    gum::Path devicePath = gum::DevicesPath;
    devicePath.Append(kNameSelectedDevice);
    guiSettingsPath = devicePath;
    guiSettingsPath.Append(kNameAudio);
    guiSettingsPath.Append(gum::Intern("GUI"));
    guiSettingsPath.Append(gum::Intern(mode == 0 ? "In Bode" : "Out Bode"));
    guiSettingsPath.SetProperty(gum::Intern("*"));

    const Callbacks guard{[this](const gum::Path&) { GuardCurves(); }, {}};
    for (const char* curve : {"Magnitude", "Phase", "Group delay"})
        Proxy::Subscribe(Under(optionsPath, curve), guard);
    Proxy::Subscribe(guiSettingsPath, {[this](const gum::Path&) { RefreshViewGroupChecks(); }, {}});
    if (mode != 2) {
        const Callbacks locks{[this](const gum::Path&) { OnLockChanged(); }, {}};
        for (const gum::Path* p : {&PathBodeMagnitudeLock, &PathBodeFrequencyLock, &PathBodeQLock})
            Proxy::Subscribe(*p, locks);
    }
    const Callbacks panels{[this](const gum::Path&) { RefreshPanels(); }, {}};
    for (const gum::Path* p : {&PathBodeViewPanel, &PathBodeViewGroupsPanel, &PathBodeAnalyserPanel})
        Proxy::Subscribe(*p, panels);
    const Callbacks status{[this](const gum::Path&) { RefreshAnalyserStatus(); }, {}};
    Proxy::Subscribe(PathAnalyserStatus, status);
    Proxy::Subscribe(PathAnalyserIpAddress, status);
    Proxy::Subscribe(PathAnalyserType);
    Proxy::Subscribe(PathAnalyserMode);
    Proxy::Subscribe(magnitudeRangePath);
    Proxy::Subscribe(groupDelayRangePath);
    const Callbacks enable{[this](const gum::Path&) { RefreshEnable(); }, {}};
    if (mode == 0)
        Proxy::Subscribe(PathDeviceSampleRate, enable);
    Proxy::Subscribe(PathDeviceOnline, enable);
    Proxy::Subscribe(PathGuiMode, enable);
}

// --- tree access -----------------------------------------------------------------

bool GraphEq::ReadBool(const gum::Path& path) const
{
    bool value = false;
    gum::GuardedGet(gum::Tree::Get(), GetLevel(), path, &gum::Property::GetValue, value);
    return value;
}

int32_t GraphEq::ReadInt(const gum::Path& path, int32_t fallback) const
{
    int32_t value = fallback;
    if (!gum::GuardedGet(gum::Tree::Get(), GetLevel(), path, &gum::Property::GetValue, value))
        return fallback;
    return value;
}

template <typename T>
bool GraphEq::Write(const gum::Path& path, const T& value)
{
    return gum::GuardedSet<T>(gum::Tree::Get(), GetLevel(), this, path, &gum::Property::SetValue, value);
}

// --- window and proxy handlers -----------------------------------------------------

bool GraphEq::Enable(bool enable)
{
    clearButton->Enable(enable);
    if (asMixMtxButton)
        asMixMtxButton->Enable(enable);
    m_enabled = enable;
    for (int r = 0; r < Rows(); ++r)
        for (int c = 0; c < Columns(); ++c)
            if (groupChecks[r][c])
                groupChecks[r][c]->Enable(enable);
    canvas->Enable(enable);
    return true;
}

void GraphEq::OnVariableChanged(gum::PathName variable)
{
    if (variable == kNameSelectedDevice) {
        RefreshEnable();
        RefreshViewGroupChecks();
    } else if (variable == (mode == 0 ? kNameSelectedChnIn : kNameSelectedChnOut)) {
        HighlightSelectedChannel();
    }
}

void GraphEq::OnPropertyChanged(const gum::Path& path)
{
    if (path == PathAnalyserType || path == PathAnalyserMode) {
        // A bridge may change these from inside a handler of the trace panel
        // ("Find" refreshes its state): the panel is replaced once that
        // handler has returned.
        if (!m_rebuildQueued) {
            m_rebuildQueued = true;
            CallAfter([this] {
                m_rebuildQueued = false;
                RebuildTracePanel();
            });
        }
        RefreshAnalyserStatus();
    } else if (path == magnitudeRangePath) {
        ApplyMagnitudeRange();
    } else if (path == groupDelayRangePath) {
        ApplyGroupDelayRange();
    }
}

// --- view options --------------------------------------------------------------------

void GraphEq::GuardCurves()
{
    if (!ReadBool(Under(optionsPath, "Magnitude")) && !ReadBool(Under(optionsPath, "Phase")) &&
        !ReadBool(Under(optionsPath, "Group delay")))
        Write<bool>(Under(optionsPath, "Magnitude"), true);
}

void GraphEq::ApplyMagnitudeRange()
{
    const int32_t d = ReadInt(magnitudeRangePath);
    std::size_t entry = 0;
    if (mode == 2)
        entry = d >= 0 && d <= 3 ? std::size_t(d) + 3 : 3;
    else
        entry = d >= 0 && d <= 2 ? std::size_t(d) : 0;
    ApplyMagnitudeEntry(entry);
}

void GraphEq::ApplyGroupDelayRange()
{
    const int32_t d = ReadInt(groupDelayRangePath);
    ApplyGroupDelayEntry(d >= 0 && d <= 2 ? std::size_t(d) : 0);
}

void GraphEq::ApplyMagnitudeEntry(std::size_t entry)
{
    const AxisRange& range = MagnitudeRanges[entry];
    canvas->magMin = range.minimum;
    canvas->magMax = range.maximum;
    canvas->UpdateAnalyserScales();
    canvas->Refresh(false);
    canvas->magTickValues = range.tickValues;
    canvas->magTickLabels.clear();
    for (const wxString& label : range.tickLabels)
        canvas->magTickLabels.push_back(label.utf8_string());
    canvas->magDivisions = range.divisions;
    canvas->labelsDirty = true;
    canvas->layoutDirty = true;
    canvas->Refresh(false);
}

void GraphEq::ApplyGroupDelayEntry(std::size_t entry)
{
    const AxisRange& range = GroupDelayRanges[entry];
    canvas->gdMin = range.minimum;
    canvas->gdMax = range.maximum;
    canvas->UpdateAnalyserScales();
    canvas->Refresh(false);
    canvas->gdTickValues = range.tickValues;
    canvas->gdTickLabels.clear();
    for (const wxString& label : range.tickLabels)
        canvas->gdTickLabels.push_back(label.utf8_string());
    canvas->gdDivisions = range.divisions;
    canvas->labelsDirty = true;
    canvas->layoutDirty = true;
    canvas->Refresh(false);
}

// --- analyser --------------------------------------------------------------------------

void GraphEq::RefreshAnalyserStatus()
{
    const int32_t status = ReadInt(PathAnalyserStatus);
    wxString text = "Disconnected";
    if (status != 0) {
        wxString name, address;
        gum::GuardedGet(gum::Tree::Get(), GetLevel(), PathAnalyserName, &gum::Property::GetValue, name);
        gum::GuardedGet(gum::Tree::Get(), GetLevel(), PathAnalyserIpAddress, &gum::Property::GetValue, address);
        text = "Connected to " + name + " (" + address + ")";
    }
    analyserStatus->SetLabel(text);
    analyserStatus->Refresh();
    runButton->Enable(status == analyser::kStatusReady);
}

void GraphEq::RebuildTracePanel()
{
    Freeze();
    if (tracePanel) {
        // Retired, not deleted: a control of the old panel may still be on
        // the call stack. It goes from the event loop.
        analyserSizer->Detach(tracePanel);
        tracePanel->Hide();
        m_retiredPanels.push_back(tracePanel);
        tracePanel = nullptr;
        CallAfter([this] {
            for (wxWindow* panel : m_retiredPanels)
                panel->Destroy();
            m_retiredPanels.clear();
        });
    }
    int32_t type = 0, analyserMode = 0;
    gum::Tree* tree = gum::Tree::Get();
    if (gum::GuardedGet(tree, GetLevel(), PathAnalyserType, &gum::Property::GetValue, type) &&
        gum::GuardedGet(tree, GetLevel(), PathAnalyserMode, &gum::Property::GetValue, analyserMode)) {
        wxWindow* panel = nullptr;
        if (type == analyser::kTypeLiveCapture) {
            analyserButton->Show();
            panel = analyserMode != 0 ? static_cast<wxWindow*>(new LiveCaptTFnPanel(this))
                                      : static_cast<wxWindow*>(new LiveCaptSpectPanel(this));
        } else if (type == analyser::kTypeSmaart) {
            analyserButton->Show();
            panel = analyserMode != 0 ? static_cast<wxWindow*>(new SmaartTFnPanel(this))
                                      : static_cast<wxWindow*>(new SmaartSpectPanel(this));
        } else {
            analyserButton->Hide();
        }
        if (panel) {
            tracePanel = panel;
            analyserSizer->Add(panel, 1, wxEXPAND | wxTOP | wxBOTTOM, 5);
            panel->Show(ReadBool(PathBodeAnalyserPanel));
        }
    }
    Layout();
    Refresh();
    Thaw();
}

// --- drag locks ------------------------------------------------------------------------

void GraphEq::SwitchLock(const gum::Path& lock, bool toggle, bool value)
{
    const gum::Path* all[] = {&PathBodeMagnitudeLock, &PathBodeFrequencyLock, &PathBodeQLock};
    const bool current = ReadBool(lock);
    int othersOn = 0;
    for (const gum::Path* p : all)
        if (!(*p == lock) && ReadBool(*p))
            ++othersOn;
    // At most two locks: a third one cannot be switched on.
    if (!current && othersOn == 2)
        return;
    Write<bool>(lock, toggle ? !current : value);
    if (mode != 2)
        RefreshLockButtons();
}

void GraphEq::ToggleMagnitudeLock() { SwitchLock(PathBodeMagnitudeLock, true, false); }
void GraphEq::ToggleFrequencyLock() { SwitchLock(PathBodeFrequencyLock, true, false); }
void GraphEq::ToggleQLock() { SwitchLock(PathBodeQLock, true, false); }
void GraphEq::SetMagnitudeLock(bool value) { SwitchLock(PathBodeMagnitudeLock, false, value); }
void GraphEq::SetFrequencyLock(bool value) { SwitchLock(PathBodeFrequencyLock, false, value); }
void GraphEq::SetQLock(bool value) { SwitchLock(PathBodeQLock, false, value); }

void GraphEq::RefreshLockButtons()
{
    if (mode == 2)
        return;
    lockMagnitudeButton->SetColourRole(ReadBool(PathBodeMagnitudeLock) ? kRoleWarning : kRoleBody);
    lockFrequencyButton->SetColourRole(ReadBool(PathBodeFrequencyLock) ? kRoleWarning : kRoleBody);
    lockQButton->SetColourRole(ReadBool(PathBodeQLock) ? kRoleWarning : kRoleBody);
}

void GraphEq::OnLockChanged()
{
    if (mode != 2)
        RefreshLockButtons();
}

void GraphEq::OnCanvasKeyDown(wxKeyEvent& event)
{
    switch (event.GetKeyCode()) {
    case WXK_SHIFT: SetMagnitudeLock(true); break;
    case WXK_ALT: SetQLock(true); break;
    case WXK_CONTROL: SetFrequencyLock(true); break;
    default: event.Skip(); break;
    }
}

void GraphEq::OnCanvasKeyUp(wxKeyEvent& event)
{
    switch (event.GetKeyCode()) {
    case WXK_SHIFT: SetMagnitudeLock(false); break;
    case WXK_ALT: SetQLock(false); break;
    case WXK_CONTROL: SetFrequencyLock(false); break;
    default: event.Skip(); break;
    }
}

// --- side panels -----------------------------------------------------------------------

void GraphEq::TogglePanel(const gum::Path& panel)
{
    const bool open = ReadBool(panel);
    if (!open) {
        // Opening one closes the others.
        for (const gum::Path* p : {&PathBodeViewPanel, &PathBodeViewGroupsPanel, &PathBodeAnalyserPanel})
            if (!(*p == panel))
                Write<bool>(*p, false);
    }
    Write<bool>(panel, !open);
    RefreshPanels();
}

void GraphEq::ToggleViewPanel() { TogglePanel(PathBodeViewPanel); }
void GraphEq::ToggleViewGroupsPanel() { TogglePanel(PathBodeViewGroupsPanel); }
void GraphEq::ToggleAnalyserPanel() { TogglePanel(PathBodeAnalyserPanel); }

void GraphEq::RefreshPanels()
{
    Freeze();
    const bool view = ReadBool(PathBodeViewPanel);
    viewButton->SetColourRole(view ? kRoleSelection : kRoleBody);
    rowSizer->Show(viewSizer, view, true);

    const bool groups = ReadBool(PathBodeViewGroupsPanel);
    viewGroupsButton->SetColourRole(groups ? kRoleSelection : kRoleBody);
    rowSizer->Show(viewGroupsSizer, groups, true);
    if (groups)
        ShowModelRows(true);

    const bool analyserOpen = ReadBool(PathBodeAnalyserPanel);
    analyserButton->SetColourRole(analyserOpen ? kRoleSelection : kRoleBody);
    analyserButton->Refresh();
    analyserButton->Update();
    rowSizer->Show(analyserSizer, analyserOpen, true);

    Layout();
    Refresh();
    Thaw();
}

void GraphEq::ShowModelRows(bool)
{
    // The two-input, six-output model has two inputs in one group and six
    // outputs in three; the others the whole grid (a model with four
    // outputs keeps the rows "Out 5" to "Out 8").
    wxString model;
    gum::Path device = gum::DevicesPath;
    device.Append(kNameSelectedDevice);
    const bool small = GetElementExType(device, model) && model == SmallModelName();
    if (mode != 0)
        BuildGroupGrid(small ? 6 : 8, small ? 3 : 4);
    else
        BuildGroupGrid(small ? 2 : 4, small ? 1 : 2);
}

void GraphEq::RefreshEnable()
{
    Freeze();
    bool enabled = false;
    if (ElementExists(PathSelectedDevice)) {
        const int32_t guiMode = ReadInt(PathGuiMode);
        const int32_t rate = ReadInt(PathDeviceSampleRate);
        if (guiMode == 0) {
            enabled = ReadBool(PathDeviceOnline);
            if (mode == 0)
                enabled = enabled && rate <= 3;
        } else {
            enabled = mode == 0 && rate <= 3;
        }
        ShowModelRows(ReadBool(PathBodeViewGroupsPanel));
    }
    Enable(enabled);
    Layout();
    Refresh();
    Thaw();
}

// --- view groups -----------------------------------------------------------------------

gum::Path GraphEq::ChannelGroupPath(int row) const
{
    return guiSettingsPath.WithProperty(mode == 0 ? kNameIn[row] : kNameOut[row]);
}

void GraphEq::RefreshViewGroupChecks()
{
    for (int r = 0; r < Rows(); ++r) {
        for (int c = 0; c < Columns(); ++c)
            if (groupChecks[r][c])
                groupChecks[r][c]->SetValue(false);
        int32_t group = -1;
        if (gum::GuardedGet(gum::Tree::Get(), GetLevel(), ChannelGroupPath(r), &gum::Property::GetValue, group) &&
            group >= 0 && group < Columns() && groupChecks[r][group])
            groupChecks[r][group]->SetValue(true);
    }
}

void GraphEq::OnViewGroupCheck(unsigned row, int8_t column)
{
    if (row >= static_cast<unsigned>(Rows()))
        return;
    const gum::Path path = ChannelGroupPath(static_cast<int>(row));
    const int32_t current = ReadInt(path, -1);
    Write<int32_t>(path, current == column ? -1 : int32_t{column});
    RefreshViewGroupChecks();
}

void GraphEq::OnClearViewGroups()
{
    for (int r = 0; r < Rows(); ++r)
        Write<int32_t>(ChannelGroupPath(r), -1);
    RefreshViewGroupChecks();
}

void GraphEq::OnViewGroupsAsMixMtx()
{
    if (mode == 0)
        return;
    int counters[4] = {};
    for (int n = 0; n < 8; ++n) {
        const gum::Path group = ChannelGroupPath(n);
        Write<int32_t>(group, -1);
        for (int j = 0; j < 4; ++j) {
            gum::Path crosspoint = gum::DevicesPath;
            crosspoint.Append(kNameSelectedDevice);
            crosspoint.Append(kNameAudio);
            crosspoint.Append(kNameMixMtx);
            crosspoint.Append(kNameOut[n]);
            crosspoint.Append(kNameIn[j]);
            crosspoint.SetProperty(kNameRoute);
            if (ReadBool(crosspoint)) {
                ++counters[j];
                Write<int32_t>(group, j);
                break;
            }
        }
    }
    // A group never holds a single output.
    for (int j = 0; j < 4; ++j) {
        if (counters[j] != 1)
            continue;
        for (int n = 0; n < 8; ++n) {
            if (ReadInt(ChannelGroupPath(n), -1) == j) {
                Write<int32_t>(ChannelGroupPath(n), -1);
                break;
            }
        }
    }
    RefreshViewGroupChecks();
}

void GraphEq::HighlightSelectedChannel()
{
    for (int r = 0; r < Rows(); ++r)
        if (channelLabels[r])
            channelLabels[r]->SetBackgroundColour(ResProv::GetLightColour(kRoleBackground));
    const wxString value = gum::LookupVariable(mode == 0 ? kNameSelectedChnIn : kNameSelectedChnOut).Text();
    if (!value.empty()) {
        const wxUniChar last = value.Last();
        int row = -1;
        if (mode == 0) {
            const int index = int(last.GetValue()) - 'A';
            if (index >= 0 && index < 4)
                row = index;
        } else {
            const int n = int(last.GetValue()) - '0';
            if (n >= 1 && n <= 8)
                row = n - 1;
        }
        if (row >= 0 && channelLabels[row])
            channelLabels[row]->SetBackgroundColour(ResProv::GetLightColour(kRoleSelection));
    }
    Refresh();
}
