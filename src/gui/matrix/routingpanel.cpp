/*
 * Presents the mix matrix's routes as one row per loudspeaker, using a table that maps each layout
 * value to rows and outputs. The layout is read from the tree again whenever it is needed, so the
 * grid's row count can lag behind it until RefreshRouting runs, and code that takes a row index
 * checks it against both. Tree changes set m_pending and lead to one deferred RefreshRouting. A
 * choice in the grid goes through OnRoute, which writes the crosspoints and then reads them back.
 */
#include "gui/matrix/routingpanel.h"

#include <wx/menu.h>
#include <wx/sizer.h>

#include "gui/matrix/matrixmenu.h"
#include "gui/matrix/mixmtxpanel.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "korvel/matrixctrl.h"
#include "widgets/popupmenu.h"
#include "model/device_path.h"
#include "model/gui_paths.h"
#include "model/names.h"

namespace {

// Indexed by the layout value. Each entry holds the row count, then per row the first output,
// numbered from 1, and the number of outputs. The rows of an entry cover outputs 1 to 4 in order
// without gaps: in the fourth entry, rows start at 1, 2 and 3 with 1, 1 and 2 outputs, so the last
// row drives outputs 3 and 4. Array places beyond the row count are zero and must not be read.
const RoutingPanel::LoudspeakerLayout kLayouts[] = {
    {4, {1, 2, 3, 4}, {1, 1, 1, 1}},  // "4 x 1-way"
    {2, {1, 3}, {2, 2}},              // "2 x 2-way"
    {1, {1}, {4}},                    // "1 x 4-way"
    {3, {1, 2, 3}, {1, 1, 2}},        // "2 x 1-way + 1 x 2-way"
    {3, {1, 3, 4}, {2, 1, 1}},        // "1 x 2-way + 2 x 1-way"
};

const gum::Path& LayoutPath()
{
    static const gum::Path path = PathSelectedDevice + kPathAudioOutputsLayout;
    return path;
}

const gum::PathName& RouteName()
{
    static const gum::PathName name = gum::Intern("Route");
    return name;
}

}  // namespace

wxBEGIN_EVENT_TABLE(RoutingPanel, Pane)
    EVT_CONTEXT_MENU(RoutingPanel::OnContextMenu)
wxEND_EVENT_TABLE()

const RoutingPanel::LoudspeakerLayout& RoutingPanel::LayoutOf(int32_t value)
{
    // Both ends are checked because the value comes from the tree: -1 and 5 give the first entry,
    // 4 gives the last.
    return value >= 0 && value < int32_t(std::size(kLayouts)) ? kLayouts[value] : kLayouts[0];
}

RoutingPanel::RoutingPanel(wxWindow* parent, wxWindowID id) : Pane(parent, wxID_ANY)
{
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    auto* box = new wxBoxSizer(wxVERTICAL);
    AddDecoration(box, kCornersAll);
    top->Add(box, 1, wxEXPAND | wxALL, 5);
    m_grid = Interactive(new RouterCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(600, -1)));
    m_grid->Build(4, 4);
    box->Add(m_grid, 1, wxALIGN_CENTRE_HORIZONTAL | wxALL, 40);
    SetSizer(top);

    m_grid->Bind(EVT_MIXMTX, &RoutingPanel::OnRoute, this);

    Subscribe(MixMtxPanel::MatrixPath() + gum::Path("*", "*", true));
    // A layout change takes the same path as a route change, since RefreshRouting reads the layout
    // and sizes the grid itself.
    Subscribe(LayoutPath());
    Subscribe(PathSelectedDevice + kPathAudioLocalIo + gum::Path("*", "*"));
    FinishConstruction();
}

RoutingPanel::~RoutingPanel() = default;

// --- reactions -------------------------------------------------------------

void RoutingPanel::OnSelectedDevice()
{
    m_pending = false;
    UpdateEnable();
    // Routing comes before locks because it builds the rows that RefreshLocks walks through.
    RefreshRouting();
    RefreshLocks();
}

void RoutingPanel::OnWatchedProperty(const gum::Path&)
{
    // A refresh is already queued and will read this change too.
    if (m_pending)
        return;
    m_pending = true;
    CallAfter(&RoutingPanel::RunScheduled);
}

void RoutingPanel::RunScheduled()
{
    // OnSelectedDevice may have cleared the flag after this call was queued; everything has then
    // been read already.
    if (!m_pending)
        return;
    m_pending = false;
    RefreshRouting();
}

void RoutingPanel::OnElementChanged(const gum::Path&)
{
    RefreshLocks();
}

void RoutingPanel::OnLogin()
{
    RefreshLocks();
}

void RoutingPanel::OnLogout()
{
    RefreshLocks();
}

// --- the grid ----------------------------------------------------------------

const RoutingPanel::LoudspeakerLayout& RoutingPanel::CurrentLayout() const
{
    // The value stays 0, the first layout, when nothing can be read. The result refers to the
    // static table, so callers may hold the reference.
    int32_t value = 0;
    Read(LayoutPath(), value);
    return LayoutOf(value);
}

void RoutingPanel::RefreshRouting()
{
    const LoudspeakerLayout& layout = CurrentLayout();
    const bool rebuild = m_grid->GetOutputCount() != layout.rows;
    m_grid->Build(4, layout.rows);
    for (int r = 0; r < layout.rows; ++r) {
        // Turns the table's numbering from 1 into an index from 0. In the "2 x 2-way" layout, row
        // 1 starts at output 3, so index 2 supplies both the label and the routes shown; the row's
        // other output is not read here.
        const int output = layout.first[r] - 1;
        wxString label = OutputName(output);
        Read(model::DevicePath::MakeLocalIo(kNameSelectedDevice, false, "Label " + OutputName(output)),
             label);
        m_grid->SetOutputLabel(r, label);
        for (int i = 0; i < 4; ++i) {
            bool on = false;
            Read(MixMtxPanel::CrosspointPath(i, output).WithProperty(RouteName()), on);
            m_grid->SetRoute(i, r, on);
        }
    }
    for (int i = 0; i < 4; ++i) {
        wxString label = InputName(i);
        Read(PathSelectedDevice + kPathLocalIoInLabel[i], label);
        m_grid->SetInputLabel(i, label);
    }
    if (rebuild)
        RefreshLocks();
    m_grid->Refresh();
}

void RoutingPanel::RefreshLocks()
{
    const int level = GetLoginLevel();
    const LoudspeakerLayout& layout = CurrentLayout();
    // Bounded by the grid and by the layout, as the layout may have changed in the tree before the
    // grid was rebuilt.
    for (int r = 0; r < m_grid->GetOutputCount() && r < layout.rows; ++r) {
        bool locked = false, hidden = false;
        for (int k = 0; k < layout.count[r]; ++k) {
            const gum::Path element = model::DevicePath::MakeChannel(
                kNameSelectedDevice, kNameMixMtx, gum::Intern(OutputName(layout.first[r] - 1 + k)));
            uint32_t read = 0, write = 0;
            if (!GetElementReadLevel(element, read))
                read = 0;
            if (!GetElementWriteLevel(element, write))
                write = 0;
            // One output without read or write access is enough to lock the row, because a choice
            // writes to all of them.
            if (level < int(read) || level < int(write))
                locked = true;
            // Only the first output decides on hiding, as the row displays that output's label and
            // routes.
            if (k == 0 && level < int(read))
                hidden = true;
        }
        m_grid->SetOutputLocked(r, locked);
        m_grid->SetOutputHidden(r, hidden);
    }
    m_grid->Refresh();
}

// --- the user ----------------------------------------------------------------

void RoutingPanel::OnRoute(MixMtxEvent& event)
{
    const int input = event.GetInput(), row = event.GetOutput();
    if (input < 0 || row < 0)
        return;  // a focus move
    if (event.GetOn()) {
        const LoudspeakerLayout& layout = CurrentLayout();
        // The row was chosen on the grid as drawn; a layout that has since become shorter may no
        // longer have it.
        if (row < layout.rows) {
            for (int k = 0; k < layout.count[row]; ++k) {
                const int output = layout.first[row] - 1 + k;
                // Writes all four inputs, not just the chosen one, so that exactly one is asked to
                // be on. Choosing input 2 on row 1 of "2 x 2-way" sets "In C" on and A, B and D
                // off for outputs 3 and 4, eight writes in all.
                for (int j = 0; j < 4; ++j)
                    gum::GuardedSet<bool>(gum::Tree::Get(), GetLevel(), this,
                                          MixMtxPanel::CrosspointPath(j, output).WithProperty(RouteName()),
                                          &gum::Property::SetValue, j == input);
            }
        }
    }
    // After a switch-off nothing was written: this puts the active input
    // back on screen. After a choice it shows what the tree took.
    RefreshRouting();
}

void RoutingPanel::OnContextMenu(wxContextMenuEvent& event)
{
    int input = -1, row = -1;
    // The row is also checked against the current layout, since it is used below as an index into
    // the layout's first outputs.
    if (event.GetEventObject() != m_grid || !MatrixMenu::CellAt(*m_grid, event, input, row) ||
        row >= CurrentLayout().rows) {
        ShowBlockMenu(event, MixMtxPanel::MatrixPath());
        return;
    }
    wxMenu menu;
    // The cell's row stands for a loudspeaker, so the crosspoint offered is the one of its first
    // output.
    const MatrixMenu items(*this, MixMtxPanel::MatrixPath(),
                           MixMtxPanel::CrosspointPath(input, CurrentLayout().first[row] - 1));
    items.Append(menu, "Copy Routing Mtx");
    ShowPopupMenu(this, menu, MenuPosition(event, m_grid));
}
