/*
 * Builds the settings panels for the analyser traces: spectrum and transfer function, in two
 * variants each. Helper functions create controls bound to tree paths and hand them to a GridBag,
 * a sizer with a write cursor that places cells left to right, row by row. The bound controls need
 * no further code here; the Smaart group and measurement lists do, as their items also come from
 * the tree, so SmaartLists subscribes to names and selections, refills the boxes and writes the
 * user's choice back. Each panel creates its window first, then its controls, and subscribes and
 * refreshes last.
 */
#include "gui/bode/tracepanels.h"

#include <algorithm>

#include <vector>

#include <wx/tokenzr.h>

#include "analyser/analyser.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "gumctrl/boundcontrols.h"
#include "model/gui_paths.h"
#include "widgets/button.h"
#include "widgets/resprov.h"
#include "widgets/statictext.h"

namespace {

constexpr long kPanelStyle = wxTAB_TRAVERSAL | wxBORDER_NONE;
const int kValueFlags = wxEXPAND | wxALIGN_CENTER_VERTICAL;
const int kCheckFlags = wxALIGN_CENTER_VERTICAL | wxLEFT;

// The order given is the order in the drop-down, and AddCombo takes the first entry as the initial
// text.
wxArrayString Choices(std::initializer_list<const char*> texts)
{
    wxArrayString out;
    for (const char* t : texts)
        out.Add(wxString::FromUTF8(t));
    return out;
}

// Built on the first call and then shared by the spectrum and transfer panels of Smaart, so both
// offer the same choices.
const wxArrayString& SmaartAveraging()
{
    static const wxArrayString choices =
        Choices({"None", "2", "4", "8", "16", "1 sec", "2 sec", "3 sec", "4 sec", "5 sec", "6 sec", "7 sec",
                 "8 sec", "9 sec", "10 sec", "Fast", "Slow", "Infinite"});
    return choices;
}

// Second half of two-step creation: the panel's constructor leaves it without a window until
// Create runs. It therefore has to come before any child control is made, since each child takes
// the panel as its parent.
void PreparePanel(wxPanel* panel, wxWindow* parent)
{
    panel->Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, kPanelStyle, "panel");
    panel->SetBackgroundColour(ResProv::GetLightColour(2));
}

// Fills one cell. The range and initial value belong to the control, not to the path, so two
// panels can show one property with different limits.
GumSpinCtrlDouble* AddSpin(wxWindow* owner, GridBag& grid, const gum::Path& path, double min, double max,
                           double initial, double inc, unsigned digits)
{
    auto* spin = new GumSpinCtrlDouble(owner, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(60, -1),
                                       wxSP_ARROW_KEYS, min, max, initial, inc);
    spin->SetPath(path);
    spin->SetDigits(digits);
    grid.AddCell(spin, kValueFlags);
    return spin;
}

GumComboBox* AddCombo(wxWindow* owner, GridBag& grid, const gum::Path& path, const wxArrayString& choices)
{
    // The guard keeps an empty choice list from being indexed.
    auto* combo = new GumComboBox(owner, wxID_ANY, choices.empty() ? wxString() : choices[0],
                                  wxDefaultPosition, wxDefaultSize, choices, wxCB_READONLY);
    combo->SetPath(path);
    grid.AddCell(combo, kValueFlags);
    return combo;
}

GumCheckBox* AddCheck(wxWindow* owner, GridBag& grid, const gum::Path& path, const wxString& label)
{
    auto* check = new GumCheckBox(owner, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0);
    check->SetPath(path);
    // The border of 5 applies on the left only, as kCheckFlags names just that side; it sets the
    // box apart from the unit before it.
    grid.AddCell(check, kCheckFlags, 5);
    return check;
}

Button* AddFind(wxWindow* owner, GridBag& grid)
{
    auto* find = new Button(owner, wxID_ANY, "Find", wxDefaultPosition, wxDefaultSize);
    // The span of 4 matches the full rows above it: label in column 0, field in 1, unit in 2,
    // check box in 3. The button is thus centred under the whole row.
    grid.AddCell(find, wxALIGN_CENTER_VERTICAL | wxALIGN_CENTER_HORIZONTAL | wxTOP, 5, wxGBSpan(1, 4));
    return find;
}

// The delay finder of the current bridge; nothing without one. The result
// shows through the tree ("Delay"), so it is not used here.
void FindDelay()
{
    if (analyser::AnalyserManager* manager = analyser::AnalyserManager::Get())
        manager->FindDelay();
}

// A failed read leaves the result false, so the delay field stays open for manual entry.
bool ReadAutoDelay(const gum::Proxy& proxy)
{
    bool on = false;
    gum::GuardedGet(gum::Tree::Get(), proxy.GetLevel(), PathTransferAutoDelay, &gum::Property::GetValue, on);
    return on;
}

// The first row of both transfer-function panels: the scale reference and
// "Invert".
void AddScaleRefRow(wxWindow* owner, GridBag& grid)
{
    grid.AddLabel("Scale ref.");
    AddSpin(owner, grid, PathTransferScaleRef, -30, 30, 0, 0.1, 1);
    grid.AddUnit("dB");
    AddCheck(owner, grid, PathTransferInvert, "Invert");
    grid.NewRow();
}

// The last rows of both transfer-function panels: the delay, shown with
// `decimals` decimals, beside "Track", and under them "Find", which starts
// the delay finder. Returns the delay field.
GumSpinCtrlDouble* AddDelayRows(wxWindow* owner, GridBag& grid, int decimals)
{
    grid.AddLabel("Delay");
    // The arrows step by 0.1 whatever the number of decimals shown; finer values have to be typed.
    GumSpinCtrlDouble* delay = AddSpin(owner, grid, PathTransferDelay, 0, 999, 0, 0.1, decimals);
    grid.AddUnit("ms");
    AddCheck(owner, grid, PathTransferAutoDelay, "Track");
    grid.NewRow();
    // The handler captures nothing, so it doesn't depend on the panel or on the controls made
    // here.
    AddFind(owner, grid)->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { FindDelay(); });
    return delay;
}

}  // namespace

// --- GridBag -----------------------------------------------------------------

GridBag::GridBag(wxWindow* owner_) : wxGridBagSizer(3, 5), owner(owner_) {}

// Writes at the cursor and moves it one column on. The alignment arrives in two parts that are
// simply combined.
void GridBag::AddLabel(const wxString& text, int flag, int extraFlag, int border)
{
    auto* label =
        new StaticText(owner, wxID_STATIC, text, wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
    Add(label, wxGBPosition(row, column), wxGBSpan(1, 1), flag | extraFlag, border);
    ++column;
}

void GridBag::AddUnit(const wxString& text)
{
    AddLabel(text, wxALIGN_CENTER_VERTICAL | wxLEFT, 0, 3);
}

// The cursor moves by the column span: a list placed at column 1 with a span of 2 leaves it at
// column 3. The row span is not tracked, so a cell more than one row high would collide with cells
// added later below it.
void GridBag::AddCell(wxWindow* window, int flag, int border, wxGBSpan span)
{
    Add(window, wxGBPosition(row, column), span, flag, border);
    column += span.GetColspan();
}

void GridBag::NewRow()
{
    ++row;
    column = 0;
}

// --- LiveCaptSpectPanel --------------------------------------------------------

LiveCaptSpectPanel::LiveCaptSpectPanel(wxWindow* parent)
{
    PreparePanel(this, parent);
    auto* grid = new GridBag(this);
    grid->AddLabel("Scale top");
    // The Smaart spectrum panel binds the same property with the range -100 to 0 dBFS; here it
    // runs from 50 to 150 dB.
    AddSpin(this, *grid, PathSpectrumScaleTop, 50, 150, 120, 1, 0);
    grid->AddUnit("dB");
    grid->NewRow();
    grid->AddLabel("Points per octave");
    AddCombo(this, *grid, PathSpectrumPointsPerOctave,
             Choices({"1", "2", "3", "6", "9", "12", "18", "24", "36", "48"}));
    grid->NewRow();
    grid->AddLabel("Averaging");
    AddCombo(this, *grid, PathSpectrumAveraging,
             Choices({"None", "2", "4", "8", "16", "32", "64", "128", "256", "Fast", "Slow", "Infinite"}));
    grid->NewRow();
    grid->AddLabel("Weighting filter");
    AddCombo(this, *grid, PathSpectrumWeighting,
             Choices({"A", "B", "C", "D", "U", "AU", "Z (Flat)", "ITU-R 468"}));
    // The panel owns the sizer from here on and deletes it with itself, so the grid is never freed
    // by hand.
    SetSizer(grid, true);
}

// --- Smaart lists --------------------------------------------------------------

namespace {

// The least width of the group and measurement lists.
constexpr int kListWidth = 120;

}  // namespace

// Runs as a base constructor, before PreparePanel has created the panel's window, so it may only
// store the pointer and pick paths. Any folder other than PathSpectrum selects the transfer paths.
SmaartLists::SmaartLists(wxWindow* panel, const gum::Path& folder) : m_panel(panel)
{
    const bool spectrum = folder == PathSpectrum;
    m_groupNames = spectrum ? PathSpectrumGroupNames : PathTransferGroupNames;
    m_measurementNames = spectrum ? PathSpectrumMeasurementNames : PathTransferMeasurementNames;
    m_selectedGroup = spectrum ? PathSpectrumSelectedGroup : PathTransferSelectedGroup;
    m_selectedMeasurement = spectrum ? PathSpectrumSelectedMeasurement : PathTransferSelectedMeasurement;
}

// Has to run before Subscribe and RefreshAll, whose handlers use both combo boxes without a null
// check. Each list spans the field and unit columns, so a long name widens two columns together.
void SmaartLists::AddLists(GridBag& grid)
{
    grid.AddLabel("Group");
    groupCombo = new wxComboBox(m_panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(kListWidth, -1),
                                0, nullptr, wxCB_READONLY);
    grid.AddCell(groupCombo, wxALIGN_CENTER_VERTICAL, 0, wxGBSpan(1, 2));
    grid.NewRow();
    grid.AddLabel("Meas.");
    measurementCombo = new wxComboBox(m_panel, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                      wxSize(kListWidth, -1), 0, nullptr, wxCB_READONLY);
    grid.AddCell(measurementCombo, wxALIGN_CENTER_VERTICAL, 0, wxGBSpan(1, 2));
    grid.NewRow();
    groupCombo->Bind(wxEVT_COMBOBOX, &SmaartLists::OnGroupSelected, this);
    measurementCombo->Bind(wxEVT_COMBOBOX, &SmaartLists::OnMeasurementSelected, this);
}

// The calls name gum::Proxy explicitly because this method, having the same name, hides the
// inherited one. A change of names refills a list, while a change of selection only moves the mark
// in it.
void SmaartLists::Subscribe()
{
    gum::Proxy::Subscribe(m_groupNames, {[this](const gum::Path&) { RefreshGroupNames(); }, {}});
    gum::Proxy::Subscribe(m_measurementNames, {[this](const gum::Path&) { RefreshMeasurementNames(); }, {}});
    gum::Proxy::Subscribe(m_selectedGroup, {[this](const gum::Path&) { ShowSelectedGroup(); }, {}});
    gum::Proxy::Subscribe(m_selectedMeasurement,
                          {[this](const gum::Path&) { ShowSelectedMeasurement(); }, {}});
}

// Gives both lists their first contents at the end of the panel constructors; each refresh also
// shows its selection.
void SmaartLists::RefreshAll()
{
    RefreshGroupNames();
    RefreshMeasurementNames();
}

// The box is emptied before the read, so a failed read leaves an empty list, and its width stays
// as it was.
void SmaartLists::FillList(const gum::Path& names, wxComboBox* combo)
{
    combo->Clear();
    wxString text;
    if (!gum::GuardedGet(gum::Tree::Get(), GetLevel(), names, &gum::Property::GetValue, text))
        return;
    // One name a line; empty lines are no names.
    int widest = 0;
    for (const wxString& name : wxStringTokenize(text, "\n", wxTOKEN_STRTOK)) {
        combo->Append(name);
        widest = std::max(widest, combo->GetTextExtent(name).x);
    }
    // 120 pixels, or as wide as the longest name and the drop-down button
    // need, so that no name is cut.
    const int width = std::max(kListWidth, combo->GetSizeFromTextSize(widest).x);
    // Skips the layout pass when the width is unchanged. The width can also shrink again: if the
    // longest name needs 180 pixels the box gets 180, and once only short names remain it returns
    // to 120.
    if (combo->GetMinSize().x != width) {
        combo->SetMinSize(wxSize(width, -1));
        m_panel->InvalidateBestSize();
        // A new minimum width matters to every sizer around the panel, so the layout runs from the
        // panel outwards, up to and including the top-level window.
        for (wxWindow* w = m_panel; w; w = w->GetParent()) {
            w->Layout();
            if (w->IsTopLevel())
                break;
        }
    }
}

// The match is case-sensitive. A text that isn't in the list leaves the box untouched: blank
// straight after a refill, otherwise on the item it showed before.
void SmaartLists::ShowSelected(const gum::Path& selected, wxComboBox* combo)
{
    wxString text;
    gum::GuardedGet(gum::Tree::Get(), GetLevel(), selected, &gum::Property::GetValue, text);
    // A read-only combo box selects the item with that text, or none.
    const int index = combo->FindString(text, true);
    if (index != wxNOT_FOUND)
        combo->SetSelection(index);
}

// Stores the name itself, not its index, so the choice stays meaningful when the list is refilled
// in another order.
void SmaartLists::WriteSelected(const gum::Path& selected, wxComboBox* combo)
{
    gum::GuardedSet<wxString>(gum::Tree::Get(), GetLevel(), this, selected, &gum::Property::SetValue,
                              combo->GetValue());
}

// A refill empties the box; the selection, which need not change with the
// list (the same measurement still running), is shown again.
void SmaartLists::RefreshGroupNames()
{
    FillList(m_groupNames, groupCombo);
    ShowSelectedGroup();
}

void SmaartLists::RefreshMeasurementNames()
{
    FillList(m_measurementNames, measurementCombo);
    ShowSelectedMeasurement();
}
void SmaartLists::ShowSelectedGroup()
{
    ShowSelected(m_selectedGroup, groupCombo);
}
void SmaartLists::ShowSelectedMeasurement()
{
    ShowSelected(m_selectedMeasurement, measurementCombo);
}
// Runs for a choice by the user only: SetSelection, used to show the tree's value, sends no such
// event, so showing a selection doesn't write it back.
void SmaartLists::OnGroupSelected(wxCommandEvent&)
{
    WriteSelected(m_selectedGroup, groupCombo);
}
void SmaartLists::OnMeasurementSelected(wxCommandEvent&)
{
    WriteSelected(m_selectedMeasurement, measurementCombo);
}

// --- SmaartSpectPanel ----------------------------------------------------------

SmaartSpectPanel::SmaartSpectPanel(wxWindow* parent) : SmaartLists(this, PathSpectrum)
{
    PreparePanel(this, parent);
    auto* grid = new GridBag(this);
    AddLists(*grid);
    grid->AddLabel("Scale top");
    AddSpin(this, *grid, PathSpectrumScaleTop, -100, 0, 0, 1, 0);
    grid->AddUnit("dBFS");
    grid->NewRow();
    grid->AddLabel("Points per octave");
    AddCombo(this, *grid, PathSpectrumPointsPerOctave, Choices({"1", "3", "6", "12", "24", "48"}));
    grid->NewRow();
    grid->AddLabel("Averaging");
    AddCombo(this, *grid, PathSpectrumAveraging, SmaartAveraging());
    SetSizer(grid, true);
    // Only now do both combo boxes exist, which the subscribed handlers and the first refresh rely
    // on.
    Subscribe();
    RefreshAll();
}

// --- SmaartTFnPanel ------------------------------------------------------------

SmaartTFnPanel::SmaartTFnPanel(wxWindow* parent) : SmaartLists(this, PathTransfer)
{
    PreparePanel(this, parent);
    auto* grid = new GridBag(this);
    AddLists(*grid);
    AddScaleRefRow(this, *grid);
    grid->AddLabel("Averaging");
    AddCombo(this, *grid, PathTransferAveraging, SmaartAveraging());
    grid->NewRow();
    grid->AddLabel("Smoothing");
    // The choices are stored as texts here, whereas the other transfer panel edits the same
    // property as a number from 0 to 96.
    AddCombo(this, *grid, PathTransferSmoothing,
             Choices({"None", "1/48 oct", "1/24 oct", "1/12 oct", "1/6 oct", "1/3 oct"}));
    grid->NewRow();
    delaySpin = AddDelayRows(this, *grid, 2);
    SetSizer(grid, true);

    // delaySpin is set by AddDelayRows above, so the handler can use it from its first call.
    gum::Proxy::Subscribe(PathTransferAutoDelay, {[this](const gum::Path&) { RefreshDelayEnable(); }, {}});
    Subscribe();
    RefreshDelayEnable();
    RefreshAll();
}

// The delay can be typed only while "Track" is off; with tracking on, the field just displays the
// value.
void SmaartTFnPanel::RefreshDelayEnable()
{
    delaySpin->Enable(!ReadAutoDelay(*this));
}

// --- LiveCaptTFnPanel ----------------------------------------------------------

LiveCaptTFnPanel::LiveCaptTFnPanel(wxWindow* parent)
{
    PreparePanel(this, parent);
    auto* grid = new GridBag(this);
    AddScaleRefRow(this, *grid);
    grid->AddLabel("Averaging");
    AddCombo(this, *grid, PathTransferAveraging,
             Choices({"None", "2", "4", "8", "16", "32", "64", "128", "256"}));
    grid->NewRow();
    grid->AddLabel("Smoothing");
    AddSpin(this, *grid, PathTransferSmoothing, 0, 96, 0, 1, 0);
    grid->AddUnit("1/ppo");
    grid->NewRow();
    delaySpin = AddDelayRows(this, *grid, 3);
    SetSizer(grid, true);

    // This panel uses the plain subscription, whose changes arrive in OnPropertyChanged, instead
    // of a callback per path. The refresh after it sets the initial state of the delay field.
    Subscribe(PathTransferAutoDelay);
    RefreshDelayEnable();
}

void LiveCaptTFnPanel::RefreshDelayEnable()
{
    delaySpin->Enable(!ReadAutoDelay(*this));
}
// The path can be ignored because "Track" is the one property this panel subscribes to itself; a
// second subscription would need a check here.
void LiveCaptTFnPanel::OnPropertyChanged(const gum::Path&)
{
    RefreshDelayEnable();
}
