/*
 * Builds the Bode graph panel: a canvas beside columns of buttons and three side groups, steered
 * by values in the gum tree. Buttons and keys mostly write a tree value; handlers subscribed in
 * SubscribeAll then read the tree again and bring controls and canvas into line. The mode given at
 * construction picks paths, ranges and groups: 0 for PathBodeIn, 1 for PathBodeOut, 2 for
 * PathBodeXover, which has no lock buttons. optionsPath has to be set before the groups are built,
 * and the canvas has to exist before anything is subscribed.
 */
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
#include "platform/scrollbars.h"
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

gum::Path Under(const gum::Path& element, const char* property)
{
    return element.WithProperty(gum::Intern(wxString::FromUTF8(property)));
}

wxStaticBitmap* Separator(wxWindow* parent, int width)
{
    wxBitmap bitmap(width, 1);
    {
        // The inner scope destroys the DC before the bitmap is used: a bitmap still selected into
        // a memory DC must not be handed to another control.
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

}  // namespace

GraphEq::GraphEq(wxWindow* parent, int id, int mode_, double sampleRate, FilterSystem* ownSystem,
                 FilterSystem* siblingSystem)
    : DecoratedPanel(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, kPaneStyle,
                     "DecoratedPanel"),
      mode(mode_)
{
    m_groupColour = ResProv::GetLightColour(kRoleBackground);
    SetBackgroundColour(m_groupColour);
    // The option groups built below derive the paths of their controls from this one, so it is set
    // first.
    optionsPath = mode == 0 ? PathBodeIn : mode == 1 ? PathBodeOut : PathBodeXover;

    auto* mainSizer = new wxBoxSizer(wxVERTICAL);
    rowSizer = new wxBoxSizer(wxHORIZONTAL);
    mainSizer->Add(rowSizer, 1, wxEXPAND | wxALL, 5);
    AddDecoration(rowSizer, kCornersAll);

    auto* wrap = new wxWrapSizer(wxVERTICAL);
    groupSizer = wrap;
    rowSizer->Add(wrap, 0, wxEXPAND | wxRIGHT, 5);
    // In mode 2 the three lock buttons are never created, so code that touches them has to check
    // the mode first.
    if (mode != 2)
        BuildLockGroup(wrap);
    BuildOptionsGroup(wrap);
    BuildViewGroup();
    BuildViewGroupsGroup();
    BuildAnalyserGroup();

    canvas = new glCanvas(this, mode, sampleRate, ownSystem, siblingSystem);
    canvas->SetBackgroundColour(ResProv::GetLightColour(0));
    // Gives the canvas limits and ticks to start with, before any stored range is applied. Mode 2
    // uses the entries from 3 on, so 5 is the third of its choices, just as 2 is for the other
    // modes.
    ApplyMagnitudeEntry(mode == 2 ? 5 : 2);
    ApplyGroupDelayEntry(0);
    rowSizer->Add(canvas, 1, wxEXPAND | wxALL, 5);
    SetSizer(mainSizer);
    // The side groups start closed; RefreshPanels opens them according to the tree.
    rowSizer->Show(viewSizer, false);
    rowSizer->Show(viewGroupsSizer, false);
    rowSizer->Show(analyserSizer, false);

    // The handlers use the canvas and the buttons, so this comes after both have been created.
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
    // This button can be null, so each use of it is checked, here and in Enable.
    if (asMixMtxButton)
        asMixMtxButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnViewGroupsAsMixMtx(); });
    canvas->Bind(wxEVT_KEY_DOWN, &GraphEq::OnCanvasKeyDown, this);
    canvas->Bind(wxEVT_KEY_UP, &GraphEq::OnCanvasKeyUp, this);
    // A click gives the canvas the keyboard, so that the modifier keys held
    // while dragging reach the lock handlers.
    canvas->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
        if (canvas->IsEnabled() && wxWindow::FindFocus() != canvas)
            canvas->SetFocus();
        // Passes the click on, so that other handlers of the canvas still receive it.
        event.Skip();
    });
}

// Unsubscribing comes first so that no tree change calls into a half-destroyed object. The canvas
// is deleted here, while the members still exist, and not left to the base window's destructor,
// which runs after they are gone.
GraphEq::~GraphEq()
{
    UnsubscribeAll();
    delete canvas;
    canvas = nullptr;
}

// The groups sit in a vertical wrap sizer, which can give each a column of its own. The tallest
// shown group therefore sets the limit, not their sum: groups of 180 and 160 pixels give 190.
int GraphEq::LeastHeight() const
{
    int tallest = 0;
    for (wxSizerItem* item : groupSizer->GetChildren())
        if (item->IsShown())
            tallest = std::max(tallest, item->GetMinSizeWithBorder().y);
    // The row's border inside the panel, above and below.
    return tallest + 10;
}

// Sets the area's minimum width to that of its rows, plus the scroll bar where the rows do not
// fit. Returns true only when that width changed, which tells Layout to run once more. A null or
// hidden area, or one without a sizer, is left alone.
bool GraphEq::FitScrollWidth(wxScrolled<wxPanel>* area)
{
    if (!area || !area->IsShown() || !area->GetSizer())
        return false;
    const wxSize rows = area->GetSizer()->GetMinSize();
    // Compares with the height from the last layout, so the sizers must have run before this. Rows
    // 300 pixels tall in an area of 190 scroll and get the bar's width added.
    const bool scrolls = area->GetSize().y < rows.y;
    const int width = rows.x + (scrolls ? wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, area) : 0);
    if (area->GetMinSize().x == width)
        return false;
    // Only the width changes: the height the group gets stays, and so does
    // whether it scrolls.
    area->SetMinSize(wxSize(width, area->GetMinSize().y));
    return true;
}

// The first pass settles the heights, from which FitScrollWidth works out the widths; a changed
// width needs a second pass. No third is needed, because the widths do not alter the heights.
bool GraphEq::Layout()
{
    DecoratedPanel::Layout();
    // Both results are stored before they are combined: a direct || would skip the second area
    // whenever the first one changed.
    const bool options = FitScrollWidth(viewOptions);
    const bool groups = FitScrollWidth(viewGroupRows);
    if (options || groups)
        DecoratedPanel::Layout();
    return true;
}

// --- construction --------------------------------------------------------------

wxBoxSizer* GraphEq::AddGroup(wxSizer* parent, const wxString& title, int flags)
{
    // The sizer belongs to the parent sizer once added. A title becomes the group's first item,
    // which BuildOptionsGroup relies on when it measures the title's height; an empty title adds
    // no item.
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

// The button is not placed in a sizer here; that is left to the caller.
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
    // The keys named in these tips are the ones that OnCanvasKeyDown and OnCanvasKeyUp map to the
    // same locks.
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
        // The first item is the title that AddGroup put there, so its window exists. The second
        // title line of the lock group is taken to be as tall as this one.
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
    // Stays hidden until RebuildTracePanel finds an analyser type that it has a panel for.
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
    // Cut short, its bar shows that more rows follow without the pointer
    // having to find them first.
    platform::KeepScrollBarsShown(viewOptions->GetHandle());
    viewSizer->Add(viewOptions, 1, wxEXPAND | wxALL, 3);
    // Two columns, filled from left to right in the order of the Add calls. Each row below must
    // add exactly two cells, if need be an empty one, or everything after it changes sides.
    auto* grid = new wxFlexGridSizer(2, 3, 0);
    viewOptions->SetSizer(grid);
    wxWindow* const parent = viewOptions;

    auto label = [&](const char* text, int align) {
        auto* t = new StaticText(parent, wxID_ANY, text);
        t->SetBackgroundColour(m_groupColour);
        grid->Add(t, 0, align);
    };
    // One line for each column, so that a call fills a whole row.
    auto separators = [&] {
        grid->Add(Separator(parent, 80), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(Separator(parent, 105), 0, wxALIGN_CENTER_VERTICAL);
    };
    // The property name ties the box to a value in the tree. "Magnitude", "Phase" and "Group
    // delay" are read again under the same names by GuardCurves, so they have to be changed
    // together.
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
        auto* c = new GumComboBox(parent, wxID_ANY, initial, wxDefaultPosition, wxDefaultSize, choices,
                                  wxCB_READONLY);
        // 100 px wide, or wider where the toolkit's drop-down button leaves
        // too little room for the longest range text.
        c->SetMinSize(wxSize(std::max(100, c->GetBestSize().GetWidth()), -1));
        c->SetPath(path);
        grid->Add(c, 0, wxALIGN_CENTER_VERTICAL);
        return c;
    };

    // Kept as members because SubscribeAll subscribes to these paths and OnPropertyChanged
    // compares incoming ones with them.
    magnitudeRangePath = Under(optionsPath, "Magnitude range");
    groupDelayRangePath = Under(optionsPath, "Group delay range");

    label("View", wxALIGN_RIGHT);
    label("Options", wxALIGN_CENTER_HORIZONTAL);
    separators();
    leftCheck("Magnitude", "Magnitude");
    wxArrayString magnitudeChoices;
    const wxArrayString& all = MagnitudeRangeChoices();
    // Mode 2 offers entries 3 to 6 of the shared list, the others 0 to 2. ApplyMagnitudeRange adds
    // the same offset of 3 to the stored number, so the two must stay in step.
    for (std::size_t i = mode == 2 ? 3 : 0; i < (mode == 2 ? 7u : 3u); ++i)
        magnitudeChoices.Add(all[i]);
    GumComboBox* magnitudeCombo =
        combo(magnitudeChoices, mode == 2 ? "-48 to +6dB" : "-36 to +18dB", magnitudeRangePath);
    // An empty left cell beside the gain box, as tall as a combo box, so that this row gets at
    // least the height of the one above.
    grid->Add(0, magnitudeCombo->GetBestSize().GetHeight());
    rightCheck(mode == 0 ? "Input gain" : "Output gain", "Gain");
    separators();
    leftCheck("Phase", "Phase");
    rightCheck("Unwrap", "Phase unwrapped");
    separators();
    leftCheck("Group delay", "Group delay");
    // Three texts for the three numbers, 0 to 2, that ApplyGroupDelayRange accepts as indices.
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
    // The minimum width comes from the grid alone; FitScrollWidth adds room for the scroll bar
    // once the real height is known.
    viewOptions->SetMinSize(wxSize(grid->GetMinSize().x, magnitudeCombo->GetBestSize().GetHeight()));
    // Takes the scrollable extent from the grid, so it has to follow the last row added.
    viewOptions->FitInside();
}

// Builds the fixed part of the group only. The panel for the current analyser type and mode is
// added below it by RebuildTracePanel.
void GraphEq::BuildAnalyserGroup()
{
    analyserSizer = AddGroup(rowSizer, "Analyser", wxLEFT | wxRIGHT | wxTOP);
    // Without automatic resizing the field keeps its size when RefreshAnalyserStatus puts in a
    // longer or shorter text.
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
    // This path is also watched by OnPropertyChanged, so choosing another mode leads to a new
    // trace panel.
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
    // Disabled until RefreshAnalyserStatus reads the ready status.
    runButton->Enable(false);
    row->Add(runButton, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 3);

    freezeButton =
        new GumColourToggleButton(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(48, 30));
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
    // Mode 2 shares the "Out Bode" settings with mode 1.
    guiSettingsPath.Append(gum::Intern(mode == 0 ? "In Bode" : "Out Bode"));
    guiSettingsPath.SetProperty(gum::Intern("*"));

    const Callbacks guard{[this](const gum::Path&) { GuardCurves(); }, {}};
    for (const char* curve : {"Magnitude", "Phase", "Group delay"})
        Proxy::Subscribe(Under(optionsPath, curve), guard);
    Proxy::Subscribe(guiSettingsPath, {[this](const gum::Path&) { RefreshViewGroupChecks(); }, {}});
    // These callbacks only recolour the lock buttons, which mode 2 does not have.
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
    // The next four get no callback here; OnPropertyChanged recognises them by their path.
    Proxy::Subscribe(PathAnalyserType);
    Proxy::Subscribe(PathAnalyserMode);
    Proxy::Subscribe(magnitudeRangePath);
    Proxy::Subscribe(groupDelayRangePath);
    const Callbacks enable{[this](const gum::Path&) { RefreshEnable(); }, {}};
    // The sample rate affects the result of RefreshEnable in mode 0 only, so the other modes do
    // not listen for it.
    if (mode == 0)
        Proxy::Subscribe(PathDeviceSampleRate, enable);
    Proxy::Subscribe(PathDeviceOnline, enable);
    Proxy::Subscribe(PathGuiMode, enable);
}

// --- tree access -----------------------------------------------------------------

bool GraphEq::ReadBool(const gum::Path& path) const
{
    // The success of the read is not examined; false is the starting value, so callers cannot tell
    // a missing property from one that is off.
    bool value = false;
    gum::GuardedGet(gum::Tree::Get(), GetLevel(), path, &gum::Property::GetValue, value);
    return value;
}

// A failed read gives the fallback even if value was touched on the way. The number is not
// range-checked, which is why callers that use it as an index do that themselves.
int32_t GraphEq::ReadInt(const gum::Path& path, int32_t fallback) const
{
    int32_t value = fallback;
    if (!gum::GuardedGet(gum::Tree::Get(), GetLevel(), path, &gum::Property::GetValue, value))
        return fallback;
    return value;
}

// The template is defined in a source file, so a type that another source file writes needs an
// explicit instantiation like the one below. For bool the calls in this file are enough.
template <typename T>
bool GraphEq::Write(const gum::Path& path, const T& value)
{
    return gum::GuardedSet<T>(gum::Tree::Get(), GetLevel(), this, path, &gum::Property::SetValue, value);
}

// The view groups (grapheq_groups.cpp) write the channels' groups.
template bool GraphEq::Write<int32_t>(const gum::Path& path, const int32_t& value);

// --- window and proxy handlers -----------------------------------------------------

bool GraphEq::Enable(bool enable)
{
    // Does not call the base class, so the panel itself stays enabled as a window: only the view
    // group controls and the canvas change, while the lock and side panel buttons keep working.
    // The result is true even when nothing changed.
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
    // Another device can change both whether the graph is usable and which view groups are ticked;
    // another channel only moves the highlight. Mode 2 follows the selected output channel.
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
            // Type and mode often matter together: if both change before the event loop runs, the
            // flag turns the two reports into one rebuild.
            m_rebuildQueued = true;
            CallAfter([this] {
                // Cleared before the rebuild, so that a change reported during it queues another
                // one and is not lost.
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
    // Keeps at least one curve on: switching the last one off brings the magnitude back. Should
    // that write call this method again, it finds a curve on and stops.
    if (!ReadBool(Under(optionsPath, "Magnitude")) && !ReadBool(Under(optionsPath, "Phase")) &&
        !ReadBool(Under(optionsPath, "Group delay")))
        Write<bool>(Under(optionsPath, "Magnitude"), true);
}

void GraphEq::ApplyMagnitudeRange()
{
    // A number outside the choices falls back to the first one. In mode 2 a stored 2 becomes entry
    // 5 and a stored 4 becomes entry 3; in the other modes 2 stays 2 and 5 becomes 0. The sign is
    // tested before the cast to an unsigned type.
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

// The entry is not checked here; callers pass a valid index. The limits are stored before
// UpdateAnalyserScales is called, so that it finds the new range.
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
    // Refresh only marks the canvas for a later repaint, so by the time it is drawn the limits,
    // ticks and labels belong to the same range.
    canvas->Refresh(false);
}

// Follows the same order as ApplyMagnitudeEntry, for the group delay axis. Callers keep the entry
// within 0 to 2.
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
    // Any status but 0 shows as connected, while the run button asks for exactly kStatusReady, so
    // the text alone does not tell whether a run can be started.
    const int32_t status = ReadInt(PathAnalyserStatus);
    wxString text = "Disconnected";
    if (status != 0) {
        wxString name, address;
        gum::GuardedGet(gum::Tree::Get(), GetLevel(), PathAnalyserName, &gum::Property::GetValue, name);
        gum::GuardedGet(gum::Tree::Get(), GetLevel(), PathAnalyserIpAddress, &gum::Property::GetValue,
                        address);
        text = "Connected to " + name + " (" + address + ")";
    }
    analyserStatus->SetLabel(text);
    analyserStatus->Refresh();
    runButton->Enable(status == analyser::kStatusReady);
}

void GraphEq::RebuildTracePanel()
{
    // Held until Thaw at the end, so the swap is not seen in steps. The two calls must stay
    // paired: an early return in between would leave the panel frozen.
    Freeze();
    if (tracePanel) {
        // Retired, not deleted: a control of the old panel may still be on
        // the call stack. It goes from the event loop.
        analyserSizer->Detach(tracePanel);
        // Once out of the sizer and hidden, the old panel takes no space and is not shown again
        // when RefreshPanels shows the group.
        tracePanel->Hide();
        m_retiredPanels.push_back(tracePanel);
        tracePanel = nullptr;
        // The first of these calls to run destroys every panel retired so far and empties the
        // list; later ones then find nothing to do.
        CallAfter([this] {
            for (wxWindow* panel : m_retiredPanels)
                panel->Destroy();
            m_retiredPanels.clear();
        });
    }
    int32_t type = 0, analyserMode = 0;
    gum::Tree* tree = gum::Tree::Get();
    // If either value cannot be read, no new panel is made and the analyser button stays as it
    // was.
    if (gum::GuardedGet(tree, GetLevel(), PathAnalyserType, &gum::Property::GetValue, type) &&
        gum::GuardedGet(tree, GetLevel(), PathAnalyserMode, &gum::Property::GetValue, analyserMode)) {
        wxWindow* panel = nullptr;
        if (type == analyser::kTypeLiveCapture) {
            analyserButton->Show();
            // Mode 0 gives the spectrum panel and any other value the transfer function panel, in
            // line with the order of the mode box's texts.
            panel = analyserMode != 0 ? static_cast<wxWindow*>(new LiveCaptTFnPanel(this))
                                      : static_cast<wxWindow*>(new LiveCaptSpectPanel(this));
        } else if (type == analyser::kTypeSmaart) {
            analyserButton->Show();
            panel = analyserMode != 0 ? static_cast<wxWindow*>(new SmaartTFnPanel(this))
                                      : static_cast<wxWindow*>(new SmaartSpectPanel(this));
        } else {
            // For an unknown type the button goes, and panel stays null, so the group keeps only
            // its fixed controls.
            analyserButton->Hide();
        }
        if (panel) {
            tracePanel = panel;
            analyserSizer->Add(panel, 1, wxEXPAND | wxTOP | wxBOTTOM, 5);
            // A new window starts out shown, so it is set to match the group, which may be closed
            // at this moment.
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
    // With toggle set, the lock is reversed and value is ignored; otherwise value is written as it
    // is. With magnitude and Q locked, a request for the frequency lock returns without writing,
    // and so does the later release of its key, because that lock is still off.
    const gum::Path* all[] = {&PathBodeMagnitudeLock, &PathBodeFrequencyLock, &PathBodeQLock};
    const bool current = ReadBool(lock);
    int othersOn = 0;
    for (const gum::Path* p : all)
        if (!(*p == lock) && ReadBool(*p))
            ++othersOn;
    // At most two locks: a third one cannot be switched on.
    if (!current && othersOn == 2)
        return;
    // A held key may repeat its key-down event; that writes true again and does not flip the lock,
    // since the key handlers do not toggle.
    Write<bool>(lock, toggle ? !current : value);
    if (mode != 2)
        RefreshLockButtons();
}

void GraphEq::ToggleMagnitudeLock()
{
    SwitchLock(PathBodeMagnitudeLock, true, false);
}
void GraphEq::ToggleFrequencyLock()
{
    SwitchLock(PathBodeFrequencyLock, true, false);
}
void GraphEq::ToggleQLock()
{
    SwitchLock(PathBodeQLock, true, false);
}
void GraphEq::SetMagnitudeLock(bool value)
{
    SwitchLock(PathBodeMagnitudeLock, false, value);
}
void GraphEq::SetFrequencyLock(bool value)
{
    SwitchLock(PathBodeFrequencyLock, false, value);
}
void GraphEq::SetQLock(bool value)
{
    SwitchLock(PathBodeQLock, false, value);
}

// Reads all three locks from the tree, so the colours are right whether a button, a key or
// something else changed them.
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
    // The three modifier keys end here, while all others are skipped on to further handlers. The
    // handlers are bound in mode 2 as well, where the locks work without buttons.
    switch (event.GetKeyCode()) {
    case WXK_SHIFT: SetMagnitudeLock(true); break;
    case WXK_ALT: SetQLock(true); break;
    case WXK_CONTROL: SetFrequencyLock(true); break;
    default: event.Skip(); break;
    }
}

void GraphEq::OnCanvasKeyUp(wxKeyEvent& event)
{
    // Releasing a key writes false; a lock that is already off stays off.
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
    // The state comes from the tree and not from the sizers, so a panel closed elsewhere is opened
    // by the next click.
    const bool open = ReadBool(panel);
    if (!open) {
        // Opening one closes the others.
        for (const gum::Path* p : {&PathBodeViewPanel, &PathBodeViewGroupsPanel, &PathBodeAnalyserPanel})
            if (!(*p == panel))
                Write<bool>(*p, false);
    }
    // Written after the others have been closed, so that two panels are not marked open in
    // between. Closing a panel leaves the others untouched.
    Write<bool>(panel, !open);
    // The subscriptions may already have led here after the writes; since the method only applies
    // what the tree says, running it again gives the same result.
    RefreshPanels();
}

void GraphEq::ToggleViewPanel()
{
    TogglePanel(PathBodeViewPanel);
}
void GraphEq::ToggleViewGroupsPanel()
{
    TogglePanel(PathBodeViewGroupsPanel);
}
void GraphEq::ToggleAnalyserPanel()
{
    TogglePanel(PathBodeAnalyserPanel);
}

void GraphEq::RefreshPanels()
{
    // Several groups may appear and vanish below; freezing turns that into one visible change.
    Freeze();
    const bool view = ReadBool(PathBodeViewPanel);
    viewButton->SetColourRole(view ? kRoleSelection : kRoleBody);
    rowSizer->Show(viewSizer, view, true);

    const bool groups = ReadBool(PathBodeViewGroupsPanel);
    viewGroupsButton->SetColourRole(groups ? kRoleSelection : kRoleBody);
    rowSizer->Show(viewGroupsSizer, groups, true);
    // Showing a sizer shows everything inside it, so the rows have to be set after that, not
    // before.
    if (groups)
        ShowModelRows(true);

    const bool analyserOpen = ReadBool(PathBodeAnalyserPanel);
    analyserButton->SetColourRole(analyserOpen ? kRoleSelection : kRoleBody);
    analyserButton->Refresh();
    analyserButton->Update();
    rowSizer->Show(analyserSizer, analyserOpen, true);

    // Comes after all groups have been shown or hidden, because FitScrollWidth skips areas that
    // are not visible.
    Layout();
    Refresh();
    Thaw();
}

void GraphEq::RefreshEnable()
{
    Freeze();
    // Without a selected device this stays false and the graph is disabled.
    bool enabled = false;
    if (ElementExists(PathSelectedDevice)) {
        const int32_t guiMode = ReadInt(PathGuiMode);
        const int32_t rate = ReadInt(PathDeviceSampleRate);
        // With GUI mode 0 the device must be online, and mode 0 of this panel also needs a rate
        // value of at most 3: online with rate 4 disables mode 0 but leaves modes 1 and 2 enabled.
        // In any other GUI mode only mode 0 can be enabled, under the same rate limit and without
        // asking whether the device is online.
        if (guiMode == 0) {
            enabled = ReadBool(PathDeviceOnline);
            if (mode == 0)
                enabled = enabled && rate <= 3;
        } else {
            enabled = mode == 0 && rate <= 3;
        }
        // Passes on whether the group is open, so that a change of device does not bring up rows
        // in a closed group.
        ShowModelRows(ReadBool(PathBodeViewGroupsPanel));
    }
    // This is the class's own Enable, so even with the graph disabled the side panels can still be
    // opened and closed.
    Enable(enabled);
    Layout();
    Refresh();
    Thaw();
}
