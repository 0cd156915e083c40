/*
 * Shows the selected device's mix matrix as a grid, with a strip of faders and route buttons for
 * the selected output. Tree changes arrive in OnWatchedProperty, are collected as bits in
 * m_pending and are handled by one deferred RunScheduled; a change of device, login or access
 * level is handled at once. User actions in the grid come back through OnMixMtx, which writes the
 * output variable or a crosspoint's route to the tree. The grid's current size bounds the
 * crosspoint and lock loops, so it has to be set before those refreshes run.
 */
#include "gui/matrix/mixmtxpanel.h"

#include <memory>

#include <wx/menu.h>
#include <wx/sizer.h>

#include "gui/pane/clipboard.h"
#include "gui/matrix/matrixmenu.h"
#include "gum/guarded.h"
#include "gum/name.h"
#include "gum/tree.h"
#include "gumctrl/boundcontrols.h"
#include "korvel/matrixctrl.h"
#include "model/device_model.h"
#include "model/gui_paths.h"
#include "widgets/popupmenu.h"
#include "widgets/resprov.h"
#include "widgets/scale.h"
#include "widgets/statictext.h"
#include "model/device_path.h"
#include "model/names.h"

namespace {

// The text of a crosspoint's level in its cell.
wxString LevelText(double level)
{
    // One decimal is kept: -12.34 becomes "-12.3 dB".
    return wxString::Format("%.1f dB", level);
}

}  // namespace

// Context-menu events propagate up from child windows, so this one entry also receives those of
// the grid and the faders.
wxBEGIN_EVENT_TABLE(MixMtxPanel, Pane)
    EVT_CONTEXT_MENU(MixMtxPanel::OnContextMenu)
wxEND_EVENT_TABLE()

const gum::Path& MixMtxPanel::MatrixPath()
{
    // Built on the first call rather than at program start, so it doesn't depend on the order in
    // which the path constants of other files are initialised.
    static const gum::Path path = PathSelectedDevice + kPathAudioMixMtx;
    return path;
}

gum::Path MixMtxPanel::CrosspointPath(int input, int output)
{
    // The tree nests inputs below outputs, the reverse of the parameter order: input 2, output 0
    // gives "Out 1/In C".
    return model::DevicePath::MakeElement(kNameSelectedDevice, kNameMixMtx, gum::Intern(OutputName(output)),
                                          gum::Intern(InputName(input)));
}

MixMtxPanel::MixMtxPanel(wxWindow* parent, wxWindowID id) : Pane(parent, wxID_ANY)
{
    const wxColour body = ResProv::GetMediumColour(kRoleWidgetBody);
    const wxColour text = ResProv::GetLightColour(kRoleText);

    auto* top = new wxBoxSizer(wxHORIZONTAL);

    // The whole matrix.
    auto* left = new wxBoxSizer(wxVERTICAL);
    AddDecoration(left, kCornersAll);
    top->Add(left, 1, wxEXPAND | wxALL, 5);
    auto* overview = new TitleStaticText(this, wxID_STATIC, "Overview", wxDefaultPosition, wxDefaultSize,
                                         wxALIGN_CENTRE_HORIZONTAL);
    overview->SetForegroundColour(text);
    left->Add(overview, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 5);
    m_grid = Interactive(new MixMtxCtrl(this, wxID_ANY));
    // Starting size until UpdatePaneState knows the device's type and builds the grid to match.
    m_grid->Build(4, 8);
    left->Add(m_grid, 1, wxEXPAND | wxALL, 40);

    // The strip of the selected output.
    m_strip = new wxBoxSizer(wxVERTICAL);
    AddDecoration(m_strip, kCornersAll);
    top->Add(m_strip, 0, wxEXPAND | wxTOP | wxBOTTOM | wxRIGHT, 5);
    m_stripTitle = new TitleStaticText(this, wxID_STATIC, "Out 1", wxDefaultPosition, wxDefaultSize,
                                       wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    m_stripTitle->SetForegroundColour(text);
    m_strip->Add(m_stripTitle, 0, wxEXPAND | wxALL, 5);

    // A flexible grid, so that the hidden columns of a two-input model
    // leave no gap.
    auto* columns = new wxFlexGridSizer(1, 4, 0, 5);
    columns->AddGrowableRow(0, 1);
    m_strip->Add(columns, 1, wxEXPAND | wxALL, 5);
    for (int i = 0; i < 4; ++i) {
        // The output part of the path is the selected-output name, not a fixed "Out n". The fader
        // and button paths are therefore set once here and need no change when another output is
        // selected.
        const gum::Path crosspoint = model::DevicePath::MakeElement(
            kNameSelectedDevice, kNameMixMtx, kNameSelectedChnOut, gum::Intern(InputName(i)));

        auto* column = new wxBoxSizer(wxVERTICAL);
        AddDecoration(column, kCornersAll);
        SetDecorationColour(column, body);
        columns->Add(column, 1, wxEXPAND);
        // Kept so that UpdatePaneState can show or hide the column as a whole.
        m_columns[i] = column;

        auto* title = new TitleStaticText(this, wxID_STATIC, InputName(i), wxDefaultPosition, wxDefaultSize,
                                          wxALIGN_CENTRE_HORIZONTAL);
        title->SetBackgroundColour(body);
        title->SetForegroundColour(ResProv::GetDarkColour(kRoleText));
        column->Add(title, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 5);

        auto* fader = Interactive(new GumVertFader(this, kFaderId, -80.0, 0.0, 15.0, Law::kLog, "dB"));
        fader->m_marks = ScaleTable(kScaleGain);
        fader->SetBackgroundColour(body);
        fader->SetForegroundColour(ResProv::GetDarkColour(kRoleText));
        fader->SetPath(crosspoint.WithProperty(gum::Intern("Level")));
        column->Add(fader, 1, wxEXPAND | wxLEFT, 20);
        m_faders[i] = fader;

        auto* route = Interactive(
            new GumColourToggleButton(this, kRouteButtonId, "Enable", wxDefaultPosition, wxSize(60, -1)));
        route->SetOnColourRole(kRoleHighlightEnabled);
        route->SetBackgroundColour(body);
        route->SetPath(crosspoint.WithProperty(gum::Intern("Route")));
        column->Add(route, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 10);
        m_routes[i] = route;
    }
    // Tab order follows creation order, which alternates fader and button. Moving each fader
    // behind the previous one puts the four faders first, followed by the four route buttons, so
    // Tab walks across the levels before the switches.
    for (int i = 1; i < 4; ++i)
        m_faders[i]->MoveAfterInTabOrder(m_faders[i - 1]);
    SetSizer(top);

    m_grid->Bind(EVT_MIXMTX, &MixMtxPanel::OnMixMtx, this);

    m_matrixWatch = MatrixPath() + gum::Path("*", "*", true);
    // Kept as a member because OnWatchedProperty matches incoming paths against it to tell label
    // changes from crosspoint changes.
    m_labelsWatch = PathSelectedDevice + kPathAudioLocalIo + gum::Path("*", "*");
    Subscribe(m_matrixWatch);
    Subscribe(m_labelsWatch);
    FinishConstruction();
}

MixMtxPanel::~MixMtxPanel() = default;

bool MixMtxPanel::StripColumnShown(int input) const
{
    if (input < 0 || input >= 4)
        return false;
    // The search must be recursive, since the columns sit in a nested grid sizer and not directly
    // in m_strip.
    wxSizerItem* item = m_strip->GetItem(m_columns[input], true);
    return item && item->IsShown();
}

// --- reactions -------------------------------------------------------------

void MixMtxPanel::OnVariableChanged(gum::PathName variable)
{
    if (variable == SelectedOutputVariable())
        UpdateSelectedOutput();
    else
        Pane::OnVariableChanged(variable);
}

void MixMtxPanel::OnSelectedDevice()
{
    // Everything is read now: what waits would read the same.
    m_pending = 0;
    // The size comes first: RefreshLocks, UpdateSelectedOutput and RefreshCrosspoints all work
    // with the grid's row or column count. A RunScheduled that is still queued finds m_pending at
    // 0 and does nothing.
    UpdateDevice();
    RefreshLocks();
    RefreshLabels();
    UpdateSelectedOutput();
    RefreshCrosspoints();
}

void MixMtxPanel::OnWatchedProperty(const gum::Path& path)
{
    // There are just two subscriptions, so a path that doesn't match the labels is taken as a
    // change below the matrix.
    Schedule(path.Matches(m_labelsWatch) ? kPendingLabels : kPendingCrosspoints);
}

void MixMtxPanel::OnElementChanged(const gum::Path&)
{
    // The path is ignored, as the flags of all rows are worked out again together.
    RefreshLocks();
}

void MixMtxPanel::OnLogin()
{
    RefreshLocks();
}

void MixMtxPanel::OnLogout()
{
    RefreshLocks();
}

void MixMtxPanel::Schedule(unsigned what)
{
    // Only the change that finds m_pending empty queues a call; later ones just add their bit. A
    // label change followed by ten crosspoint changes leaves 2 | 1 = 3 and a single RunScheduled.
    const bool idle = m_pending == 0;
    m_pending |= what;
    if (idle)
        CallAfter(&MixMtxPanel::RunScheduled);
}

void MixMtxPanel::RunScheduled()
{
    // Taken and cleared before the work, so that a change reported during the refresh finds
    // m_pending at 0 and queues a new run instead of being lost.
    const unsigned what = m_pending;
    m_pending = 0;
    if (what & kPendingLabels) {
        RefreshLabels();
        // The strip title shows the selected output's label, so it has to be read again with the
        // others.
        UpdateSelectedOutput();
    }
    if (what & kPendingCrosspoints)
        RefreshCrosspoints();
}

// --- the grid's state ----------------------------------------------------------

void MixMtxPanel::UpdatePaneState()
{
    wxString type;
    if (!ElementExists(PathSelectedDevice) || !GetElementExType(PathSelectedDevice, type))
        return;  // the grid keeps its size
    // A type without model information is shown at 4 x 8, with all four strip columns.
    int inputs = 4, outputs = 8;
    if (const model::DeviceModelInfo* info = model::FindModelByExType(type)) {
        inputs = int(info->inputs);
        outputs = int(info->outputs);
    }
    // The last argument makes Show search nested sizers, where the columns are. With two inputs,
    // columns 0 and 1 stay and 2 and 3 are hidden.
    for (int i = 0; i < 4; ++i)
        m_strip->Show(m_columns[i], i < inputs, true);

    // Compared before Build, which changes the counts; afterwards the difference could no longer
    // be seen.
    const bool rebuild = inputs != m_grid->GetInputCount() || outputs != m_grid->GetOutputCount();
    m_grid->Build(inputs, outputs);
    if (rebuild) {
        // A new grid starts from scratch: everything it shows is fed again.
        RefreshLabels();
        RefreshCrosspoints();
        RefreshLocks();
        UpdateSelectedOutput();
    }
    // Showing or hiding sizer items doesn't move anything by itself; the new arrangement takes
    // effect here.
    Layout();
}

void MixMtxPanel::RefreshLabels()
{
    for (int i = 0; i < 4; ++i) {
        // The default name is set first and stays in place when the device has no label to read.
        wxString label = InputName(i);
        Read(PathSelectedDevice + kPathLocalIoInLabel[i], label);
        m_grid->SetInputLabel(i, label);
    }
    for (int o = 0; o < 8; ++o) {
        wxString label = OutputName(o);
        Read(PathSelectedDevice + kPathLocalIoOutLabel[o], label);
        m_grid->SetOutputLabel(o, label);
    }
    m_grid->Refresh();
}

void MixMtxPanel::RefreshCrosspoints()
{
    static const gum::PathName level = gum::Intern("Level");
    static const gum::PathName route = gum::Intern("Route");
    // Counts whole passes over the matrix, not single cells, so that gathered changes show up as
    // one.
    ++m_crosspointRefreshes;
    const int outputs = m_grid->GetOutputCount(), inputs = m_grid->GetInputCount();
    for (int o = 0; o < outputs; ++o) {
        for (int i = 0; i < inputs; ++i) {
            const gum::Path crosspoint = CrosspointPath(i, o);
            double value = 0;
            Read(crosspoint.WithProperty(level), value);
            // Text and route are set cell by cell, while the repaint waits until after both loops.
            // A 4 x 8 grid thus takes 64 reads but asks for one refresh.
            m_grid->SetCrosspointText(i, o, LevelText(value));
            bool on = false;
            Read(crosspoint.WithProperty(route), on);
            m_grid->SetCrosspoint(i, o, on);
        }
    }
    m_grid->Refresh();
}

void MixMtxPanel::UpdateSelectedOutput()
{
    // The variable holds a name such as "Out 3", not an index. Its last character gives the
    // number, so '3' becomes n = 3 and selects row 2. An empty value, a name that doesn't end in 1
    // to 9, or a number beyond the grid's rows leaves the selection as it was.
    const wxString value = gum::ResolveName(gum::LookupVariable(SelectedOutputVariable())).Text();
    if (!value.empty()) {
        const wxUniChar last = value.Last();
        if (last >= '1' && last <= '9') {
            const int n = int(last.GetValue() - '0');
            if (n <= m_grid->GetOutputCount()) {
                // The keyboard focus, when the grid has it, goes along.
                int fi = -1, fo = -1;
                m_grid->GetFocusCell(&fi, &fo);
                // Only the row of the focus changes; its column fi is kept. A negative fi means
                // there is no focus cell to move.
                if (fi >= 0 && fo != n - 1)
                    m_grid->SetFocusCell(fi, n - 1);
                m_grid->SelectOutput(n - 1);
            }
        }
    }
    // The name itself is the title unless a label can be read: for "Out 3" the property read is
    // "Label Out 3".
    wxString title = value;
    if (!value.empty())
        Read(model::DevicePath::MakeLocalIo(kNameSelectedDevice, false, "Label " + value), title);
    m_stripTitle->SetLabel(title);
}

void MixMtxPanel::RefreshLocks()
{
    const int level = GetLoginLevel();
    for (int o = 0; o < m_grid->GetOutputCount(); ++o) {
        const gum::Path row =
            model::DevicePath::MakeChannel(kNameSelectedDevice, kNameMixMtx, gum::Intern(OutputName(o)));
        uint32_t read = 0, write = 0;
        if (!GetElementReadLevel(row, read))
            read = 0;
        if (!GetElementWriteLevel(row, write))
            write = 0;
        // Hidden implies locked, even if the write level alone would allow a change. At login
        // level 2, a row with read level 1 and write level 3 is visible but locked; with read
        // level 3 it is both hidden and locked.
        const bool hidden = level < int(read);
        m_grid->SetOutputLocked(o, hidden || level < int(write));
        m_grid->SetOutputHidden(o, hidden);
    }
    m_grid->Refresh();
}

// --- the user --------------------------------------------------------------------

void MixMtxPanel::OnMixMtx(MixMtxEvent& event)
{
    // One event can carry a row selection, a crosspoint switch or both, so the two parts are
    // checked separately, with negative numbers marking an absent part.
    const int selected = event.GetSelectedOutput();
    if (selected >= 0) {
        const gum::PathName output = gum::Intern(OutputName(selected));
        // The variable is shared by the whole program, so it is written only when the output
        // really differs.
        if (gum::ResolveName(gum::LookupVariable(SelectedOutputVariable())) != output)
            gum::Tree::Get()->SetVariable(SelectedOutputVariable(), output);
    }
    const int i = event.GetInput(), o = event.GetOutput();
    if (i < 0 || o < 0)
        return;
    const gum::Path route = CrosspointPath(i, o).WithProperty(gum::Intern("Route"));
    if (!gum::GuardedSet<bool>(gum::Tree::Get(), GetLevel(), this, route, &gum::Property::SetValue,
                               event.GetOn())) {
        // Refused: the cell shows what the amplifier has, not the flip.
        bool stored = false;
        Read(route, stored);
        m_grid->SetCrosspoint(i, o, stored);
        m_grid->Refresh();
    }
}

void MixMtxPanel::OnContextMenu(wxContextMenuEvent& event)
{
    wxObject* source = event.GetEventObject();
    // Tried from the most specific to the most general: the grid's own menu, then a fader's, then
    // the menu of the whole matrix block.
    if (source == m_grid) {
        ShowGridMenu(event);
        return;
    }
    if (ShowFaderMenu(event))
        return;
    ShowBlockMenu(event, MatrixPath());
}

void MixMtxPanel::ShowGridMenu(wxContextMenuEvent& event)
{
    int input = -1, output = -1;
    // Outside a usable cell the user still gets the menu for the matrix as a whole.
    if (!MatrixMenu::CellAt(*m_grid, event, input, output)) {
        ShowBlockMenu(event, MatrixPath());
        return;
    }
    wxMenu menu;
    // MatrixMenu keeps a reference to the reader, here this panel, which has to outlive it.
    MatrixMenu items(*this, MatrixPath(), CrosspointPath(input, output));
    items.Append(menu, "Copy Mix Mtx");
    ShowPopupMenu(this, menu, MenuPosition(event, m_grid));
}
