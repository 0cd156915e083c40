// The view groups of the Bode pane: the grid of channels and groups, made
// for the selected model, and what its boxes and buttons do.
#include "gui/bode/grapheq.h"

#include <algorithm>

#include <wx/sizer.h>

#include "gum/guarded.h"
#include "gum/tree.h"
#include "gum/utils.h"
#include "model/names.h"
#include "platform/scrollbars.h"
#include "widgets/button.h"
#include "widgets/checkbox.h"
#include "widgets/resprov.h"
#include "widgets/statictext.h"

namespace {

// Theme colour roles.
constexpr int kRoleBackground = 2;
constexpr int kRoleSelection = 10;

// The model without the third and fourth input and the seventh and eighth
// output.
const wxString& SmallModelName()
{
    static const wxString name = wxString::FromUTF8("Sorvani-K\u00b2 26");
    return name;
}

}  // namespace

// --- grid ----------------------------------------------------------------------------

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
    platform::KeepScrollBarsShown(viewGroupRows->GetHandle());  // as the view options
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
        const wxString name =
            mode == 0 ? wxString::Format("In %c", char('A' + r)) : wxString::Format("Out %u", r + 1);
        channelLabels[r] = new StaticText(parent, wxID_ANY, name, wxDefaultPosition, wxSize(65, -1));
        channelLabels[r]->SetBackgroundColour(
            ResProv::GetLightColour(r == 0 ? kRoleSelection : kRoleBackground));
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
        if (gum::GuardedGet(gum::Tree::Get(), GetLevel(), ChannelGroupPath(r), &gum::Property::GetValue,
                            group) &&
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
