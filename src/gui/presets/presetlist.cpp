#include "gui/presets/presetpanel.h"

#include <algorithm>
#include <vector>

#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/gbsizer.h>
#include <wx/graphics.h>
#include <wx/imaglist.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "gui/pane/pane.h"
#include "links/listener.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "gum/utils.h"
#include "model/gui_paths.h"
#include "widgets/button.h"
#include "widgets/resprov.h"
#include "widgets/sidebysidesizer.h"
#include "widgets/statictext.h"

wxIMPLEMENT_DYNAMIC_CLASS(ListClickEvent, wxCommandEvent);
wxDEFINE_EVENT(EVT_LIST_CLICK, ListClickEvent);

namespace {

const wxString kSelectedDevice = "$SELECTED_DEVICE";

constexpr long kListStyle = wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES;

// Image list entries.
constexpr int kIconGreen = 0;
constexpr int kIconRed = 1;

// Columns whose width the user may not change.
bool FixedColumn(int listId, int column)
{
    if (listId == PresetPanel::kIdCategoryList)
        return column == 0 || column == 1;
    return column == 0 || column == 1 || column == 6 || column == 7 || column == 8;
}

// The default toolkit timer, its ticks going to the page.
class WxRefreshTimer : public PresetRefreshTimer {
public:
    explicit WxRefreshTimer(wxEvtHandler* owner) : m_timer(owner) {}
    void StartOnce(int milliseconds) override { m_timer.StartOnce(milliseconds); }
    void Stop() override { m_timer.Stop(); }
    bool IsRunning() const override { return m_timer.IsRunning(); }

private:
    wxTimer m_timer;
};

}  // namespace

// ---- PresetList -------------------------------------------------------------

PresetList::PresetList(wxWindow* parent, wxWindowID id, const wxSize& size, const wxString& name)
    : wxListCtrl(parent, id, wxDefaultPosition, size, kListStyle, wxDefaultValidator, name)
{
    BindDoubleClick();
}

PresetList::PresetList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                       const wxValidator& validator, const wxString& name)
    : wxListCtrl(parent, id, pos, size, style | wxLC_VIRTUAL, validator, name)
{
    BindDoubleClick();
}

wxColour PresetList::CurrentRowColour() { return ResProv::GetLightColour(kRoleHighlightSelection); }

void PresetList::ClearOwnSelection(long row)
{
    if (GetItemState(row, wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED) != 0)
        SetItemState(row, 0, wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED);
}

void PresetList::SetRows(std::vector<PresetRow> rows, long current)
{
    const long want = static_cast<long>(rows.size());
    if (current >= want)
        current = -1;
    const long before = m_current;
    m_current = current;
    if (want != GetItemCount()) {
        // A new count repaints the whole list (and drops its own selection).
        m_rows = std::move(rows);
        SetItemCount(want);
        Refresh();
    } else {
        // The same rows: repaint the runs of rows that differ (or whose
        // mark moved), nothing when nothing changed.
        long first = -1;
        for (long r = 0; r <= want; ++r) {
            const bool differs = r < want && (rows[static_cast<size_t>(r)] != m_rows[static_cast<size_t>(r)] ||
                                              ((r == before) != (r == current)));
            if (differs && first < 0)
                first = r;
            if (!differs && first >= 0) {
                RefreshItems(first, r - 1);
                first = -1;
            }
        }
        m_rows = std::move(rows);
    }
    for (long r = 0; r < want; ++r)
        ClearOwnSelection(r);
}

void PresetList::SetCurrentRow(long row)
{
    if (row >= GetItemCount())
        row = -1;
    if (row >= 0)
        ClearOwnSelection(row);
    if (row == m_current)
        return;
    if (m_current >= 0)
        RefreshItem(m_current);
    m_current = row;
    if (row >= 0)
        RefreshItem(row);
}

wxString PresetList::OnGetItemText(long item, long column) const
{
    if (item < 0 || item >= static_cast<long>(m_rows.size()) || column < 1)
        return wxString();
    const std::vector<wxString>& texts = m_rows[static_cast<size_t>(item)].texts;
    const auto index = static_cast<size_t>(column - 1);
    return index < texts.size() ? texts[index] : wxString();
}

int PresetList::OnGetItemImage(long item) const { return OnGetItemColumnImage(item, 0); }

int PresetList::OnGetItemColumnImage(long item, long column) const
{
    if (item < 0 || item >= static_cast<long>(m_rows.size()))
        return -1;
    const PresetRow& row = m_rows[static_cast<size_t>(item)];
    const long index = column - row.iconColumn;
    return index >= 0 && index < static_cast<long>(row.icons.size()) ? row.icons[static_cast<size_t>(index)] : -1;
}

wxItemAttr* PresetList::OnGetItemAttr(long item) const
{
    if (item != m_current || item < 0)
        return nullptr;
    // Read at each paint: a theme change shows at the next one.
    m_currentAttr.SetBackgroundColour(CurrentRowColour());
    return &m_currentAttr;
}

wxWindow* PresetList::ItemArea()
{
#if defined(__WXMSW__) && !defined(__WXUNIVERSAL__)
    return this;
#else
    // The toolkit's own list: the items live in an inner window, the child
    // that the list keeps as its main window (a type the toolkit does not
    // publish, hence the comparison by address).
    for (wxWindow* child : GetChildren())
        if (static_cast<const void*>(child) == static_cast<const void*>(m_mainWin))
            return child;
    return this;
#endif
}

void PresetList::BindDoubleClick()
{
    wxWindow* area = ItemArea();
    area->Bind(wxEVT_LEFT_DCLICK, &PresetList::OnDoubleClick, this);
    // The toolkit's own list draws the items; a native one is left to draw
    // them itself.
    if (area != this)
        area->Bind(wxEVT_PAINT, &PresetList::OnItemAreaPaint, this);
}

// ---- PresetList: drawing ----------------------------------------------------
//
// The rows are drawn where and as the toolkit's own list (report view) draws
// them: rows of the first row's height from the top of the item area, cells
// a column wide from 2 pixels in, icons at the cell's left, texts vertically
// centred and cut 8 pixels before the column's end, rules in the grey-text
// colour (the toolkit's rules on GTK). What differs is the cost: the
// toolkit's list clips each cell twice and measures every text before
// drawing it; here each column is clipped once and a left-aligned text is
// measured only when its characters' widths do not show it to fit.

namespace {

// The toolkit's own list's insets (report view): cells start this far right
// of the row, texts end this far before the column's end, and a text after
// an icon starts this far right of it.
constexpr int kCellInset = 2;
constexpr int kTextEndInset = 8;
constexpr int kIconTextGap = 5;

}  // namespace

void PresetList::MeasureWith(wxDC& dc)
{
    const wxFont font = GetFont();
    if (m_textHeight > 0 && font == m_measuredFont)
        return;
    m_measuredFont = font;
    m_charWidths.clear();
    dc.SetFont(font);
    wxCoord w = 0, h = 0;
    dc.GetTextExtent("0", &w, &h);
    m_textHeight = h;
}

int PresetList::TextWidthBound(wxDC& dc, const wxString& text)
{
    int bound = 0;
    for (const wxUniChar c : text) {
        const wxUint32 code = c.GetValue();
        // Latin scripts without combining marks: a character's width does not
        // depend on its neighbours but for kerning, which only narrows.
        if (code < 0x20 || code >= 0x300)
            return -1;
        auto found = m_charWidths.find(code);
        if (found == m_charWidths.end()) {
            wxCoord w = 0, h = 0;
            dc.GetTextExtent(wxString(c), &w, &h);
            found = m_charWidths.emplace(code, w).first;
        }
        bound += found->second;
    }
    return bound;
}

void PresetList::DrawCellText(wxDC& dc, const wxString& original, int align, int x, int yMid, int room)
{
    // One line: line breaks show as spaces, as the toolkit's list shows them.
    wxString text = original;
    if (text.find('\n') != wxString::npos)
        text.Replace("\n", " ");
    const int y = yMid - (m_textHeight + 1) / 2;
    if (align == wxLIST_FORMAT_LEFT) {
        const int bound = TextWidthBound(dc, text);
        if (bound >= 0 && bound <= room) {
            DrawLabelText(dc, text, x, y);
            return;
        }
    }
    const int width = m_extents.Get(dc, text).x;
    if (width > room) {
        DrawLabelText(dc, wxControl::Ellipsize(text, dc, wxELLIPSIZE_END, room, wxELLIPSIZE_FLAGS_NONE), x, y);
        return;
    }
    if (align == wxLIST_FORMAT_RIGHT)
        x += room - width;
    else if (align == wxLIST_FORMAT_CENTRE)
        x += (room - width) / 2;
    DrawLabelText(dc, text, x, y);
}

void PresetList::OnItemAreaPaint(wxPaintEvent&)
{
    wxWindow* area = ItemArea();
    wxPaintDC dc(area);
    DrawItems(dc, area->GetUpdateRegion());
}

void PresetList::DrawItems(wxDC& dc, const wxRegion& exposed)
{
    wxWindow* area = ItemArea();
    const long count = GetItemCount();
    wxRect first;
    if (count == 0 || !GetItemRect(0, first) || first.height <= 0)
        return;
    const int lineHeight = first.height;
    int devX = 0, devY = 0;
    CalcScrolledPosition(0, 0, &devX, &devY);
    const wxSize client = area->GetClientSize();
    const long top = std::max(0L, static_cast<long>(-devY / lineHeight));
    const long bottom = std::min(count - 1, static_cast<long>((client.y - 1 - devY) / lineHeight));
    if (top > bottom)
        return;

    const int columns = GetColumnCount();
    std::vector<int> widths(static_cast<size_t>(columns));
    std::vector<int> aligns(static_cast<size_t>(columns));
    int total = 0;
    for (int c = 0; c < columns; ++c) {
        wxListItem column;
        column.SetMask(wxLIST_MASK_WIDTH | wxLIST_MASK_FORMAT);
        GetColumn(c, column);
        widths[static_cast<size_t>(c)] = column.GetWidth();
        aligns[static_cast<size_t>(c)] = column.GetAlign();
        total += column.GetWidth();
    }
    MeasureWith(dc);
    dc.SetFont(m_measuredFont);

    // The rows the paint exposes, and their backgrounds: the selection as
    // the platform draws it, the current row's mark.
    const bool focused = HasFocus();
    auto rowRect = [&](long r) { return wxRect(devX, devY + static_cast<int>(r) * lineHeight, total, lineHeight); };
    std::vector<long> rows;
    std::vector<bool> selected;
    for (long r = top; r <= bottom; ++r) {
        const wxRect rect = rowRect(r);
        if (!exposed.IsEmpty() && exposed.Contains(rect) == wxOutRegion)
            continue;
        rows.push_back(r);
        const long state = GetItemState(r, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        selected.push_back((state & wxLIST_STATE_SELECTED) != 0);
        if (selected.back()) {
            int flags = wxCONTROL_SELECTED;
            if (focused)
                flags |= wxCONTROL_FOCUSED;
            if ((state & wxLIST_STATE_FOCUSED) != 0)
                flags |= wxCONTROL_CURRENT;
            wxRendererNative::Get().DrawItemSelectionRect(area, dc, rect, flags);
        } else if (r == m_current) {
            dc.SetBrush(wxBrush(CurrentRowColour()));
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.DrawRectangle(rect);
        }
    }

    // The cells, a column at a time within that column's clipping.
    if (!rows.empty()) {
        const wxColour text = GetForegroundColour();
        const wxColour selectedText = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
        wxImageList* icons = GetImageList(wxIMAGE_LIST_SMALL);
        const int rowsTop = devY + static_cast<int>(rows.front()) * lineHeight;
        const int rowsHeight = static_cast<int>(rows.back() - rows.front() + 1) * lineHeight;
        int x = devX + kCellInset;
        for (int c = 0; c < columns; ++c) {
            const int cellX = x;
            x += widths[static_cast<size_t>(c)];
            const int room = widths[static_cast<size_t>(c)] - kTextEndInset;
            if (room <= 0 || cellX >= client.x)
                continue;
            wxDCClipper clip(dc, cellX, rowsTop, room, rowsHeight);
            for (size_t k = 0; k < rows.size(); ++k) {
                const long r = rows[k];
                const int yMid = devY + static_cast<int>(r) * lineHeight + lineHeight / 2;
                int textX = cellX, textRoom = room;
                const int icon = OnGetItemColumnImage(r, c);
                if (icon >= 0 && icons) {
                    int iw = 0, ih = 0;
                    icons->GetSize(icon, iw, ih);
                    icons->Draw(icon, dc, cellX, yMid - ih / 2, wxIMAGELIST_DRAW_TRANSPARENT);
                    textX += iw + kIconTextGap;
                    textRoom -= iw + kIconTextGap;
                }
                const wxString cell = OnGetItemText(r, c);
                if (cell.empty())
                    continue;
                dc.SetTextForeground(selected[k] ? selectedText : text);
                DrawCellText(dc, cell, aligns[static_cast<size_t>(c)], textX, yMid, textRoom);
            }
        }
    }

    // Rules: below every row but the first's top, across the area; between
    // the columns, over the visible rows.
    const wxPen rule(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT), 1, wxPENSTYLE_SOLID);
    dc.SetPen(rule);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    std::vector<wxPoint> from, to;
    if (HasFlag(wxLC_HRULES)) {
        for (long i = std::max(top, 1L); i <= bottom + (bottom == count - 1 ? 1 : 0); ++i) {
            const int y = devY + static_cast<int>(i) * lineHeight;
            from.emplace_back(0, y);
            to.emplace_back(client.x, y);
        }
    }
    if (HasFlag(wxLC_VRULES)) {
        const int y0 = devY + static_cast<int>(top) * lineHeight - 1;
        const int y1 = devY + static_cast<int>(bottom + 1) * lineHeight;
        int x = devX;
        for (int c = 0; c < columns; ++c) {
            x += widths[static_cast<size_t>(c)];
            const int at = c < columns - 1 ? x - 2 : x;
            from.emplace_back(at, y0);
            to.emplace_back(at, y1);
        }
    }
    // One stroke of all the rules where the DC has a graphics context (each
    // line drawn alone builds a path of its own), the same pixels.
    if (wxGraphicsContext* gc = dc.GetGraphicsContext()) {
        std::vector<wxPoint2DDouble> begins, ends;
        for (size_t k = 0; k < from.size(); ++k) {
            begins.emplace_back(from[k].x, from[k].y);
            ends.emplace_back(to[k].x, to[k].y);
        }
        if (!begins.empty())
            gc->StrokeLines(begins.size(), begins.data(), ends.data());
    } else {
        for (size_t k = 0; k < from.size(); ++k)
            dc.DrawLine(from[k], to[k]);
    }

    // The focus frame of the list's own current row.
    if (focused) {
        const long current = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
        if (current >= top && current <= bottom) {
            const bool isSelected = GetItemState(current, wxLIST_STATE_SELECTED) != 0;
            wxRendererNative::Get().DrawFocusRect(area, dc, rowRect(current), isSelected ? static_cast<int>(wxCONTROL_SELECTED) : 0);
        }
    }
}

void PresetList::OnDoubleClick(wxMouseEvent& event)
{
    int flags = 0;
    const long item = HitTest(event.GetPosition(), flags);
    if (item == wxNOT_FOUND || (flags & wxLIST_HITTEST_ONITEM) == 0) {
        event.Skip();
        return;
    }
    // The column under the pointer, from the cells' rectangles (in the
    // list's own coordinates).
    const wxPoint at = ScreenToClient(ItemArea()->ClientToScreen(event.GetPosition()));
    int column = 0;
    for (int c = 0; c < GetColumnCount(); ++c) {
        wxRect cell;
        if (GetSubItemRect(item, c, cell) && cell.width > 0 && at.x >= cell.x && at.x < cell.x + cell.width) {
            column = c;
            break;
        }
    }
    ListClickEvent click(EVT_LIST_CLICK, GetId());
    click.SetEventObject(this);
    click.m_item = static_cast<int32_t>(item);
    click.m_column = column;
    GetEventHandler()->ProcessEvent(click);
    // Not skipped: the list's own activation does not start.
}

// ---- PresetPanel: construction ----------------------------------------------

PresetPanel::PresetPanel(wxWindow* parent)
    : DecoratedPanel(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, kPaneStyle, "DecoratedPanel"),
      m_presetsPath("/Global/Project/Devices/$SELECTED_DEVICE/Presets"),
      m_timer(std::make_unique<WxRefreshTimer>(this))
{
    SetLevel(kLevel);
    SetBackgroundColour(ResProv::GetDarkColour(kRoleWidgetBackground));

    m_imageList = new wxImageList(16, 16, true, 1);
    m_imageList->Add(ResProv::GetScaledBitmap(kImagePadlockGreen, 16, 16, true));
    m_imageList->Add(ResProv::GetScaledBitmap(kImagePadlockRed, 16, 16, true));

    auto title = [this](const wxString& text) {
        auto* t = new TitleStaticText(this, wxID_ANY, text);
        t->SetForegroundColour(ResProv::GetLightColour(kRoleText));
        return t;
    };

    m_sizer = new wxBoxSizer(wxVERTICAL);
    // The presets beside the categories, or below them when the page is too
    // narrow for both; the preset list takes the width the page has.
    auto* row = new SideBySideSizer;

    auto* left = new wxBoxSizer(wxVERTICAL);
    AddDecoration(left, kCornersAll);
    left->Add(title("Categories"), 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 5);
    m_categoryList = new PresetList(this, kIdCategoryList, wxSize(170, 250), "listCtrl");
    left->Add(m_categoryList, 1, wxEXPAND | wxALL, 5);
    m_renameButton = new Button(this, kIdRename, "Rename");
    left->Add(m_renameButton, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 5);
    left->AddSpacer(42);
    row->Add(left, 0, wxEXPAND | wxALL, 5);

    auto* right = new wxBoxSizer(wxVERTICAL);
    AddDecoration(right, kCornersAll);
    right->Add(title("Presets"), 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 5);
    m_presetList = new PresetList(this, kIdPresetList, wxSize(785, 250), "listCtrl");
    right->Add(m_presetList, 1, wxEXPAND | wxALL, 5);
    auto* buttons = new wxGridBagSizer(5, 5);
    m_previewButton = new Button(this, kIdPreview, "Preview/Edit");
    m_loadFileButton = new Button(this, kIdLoadFile, "Load from file");
    m_saveFileButton = new Button(this, kIdSaveFile, "Save to file");
    m_eraseButton = new Button(this, kIdErase, "Erase");
    m_saveButton = new Button(this, kIdSave, "Save");
    m_recallButton = new Button(this, kIdRecall, "Recall");
    m_recallMuteButton = new Button(this, kIdRecallMute, "Recall & Mute");
    buttons->Add(m_previewButton, wxGBPosition(0, 0), wxGBSpan(1, 2), wxEXPAND | wxALL, 5);
    buttons->Add(m_loadFileButton, wxGBPosition(1, 0), wxDefaultSpan, wxALL, 5);
    buttons->Add(m_saveFileButton, wxGBPosition(1, 1), wxDefaultSpan, wxALL, 5);
    buttons->Add(m_eraseButton, wxGBPosition(0, 2), wxDefaultSpan, wxALL, 5);
    buttons->Add(m_saveButton, wxGBPosition(1, 2), wxDefaultSpan, wxALL, 5);
    buttons->Add(m_recallButton, wxGBPosition(0, 3), wxDefaultSpan, wxALL, 5);
    buttons->Add(m_recallMuteButton, wxGBPosition(1, 3), wxDefaultSpan, wxALL, 5);
    right->Add(buttons, 0, wxALIGN_CENTRE_HORIZONTAL);
    right->AddSpacer(5);
    row->Add(right, 1, wxEXPAND | wxTOP | wxBOTTOM | wxRIGHT, 5);

    m_saveButton->SetColourRole(kRoleHighlightImportant);
    m_recallButton->SetColourRole(kRoleHighlightWarning);
    m_recallMuteButton->SetColourRole(kRoleHighlightWarning);

    m_sizer->Add(row, 0, wxEXPAND | wxALL | wxRESERVE_SPACE_EVEN_IF_HIDDEN, 5);

    struct Column {
        const char* heading;
        int align;
        int width;
    };
    auto columns = [this](PresetList* list, std::initializer_list<Column> cols) {
        list->InsertColumn(0, wxString(), wxLIST_FORMAT_RIGHT, 0);
        long index = 1;
        for (const Column& c : cols) {
            // The widths suit the program's own font; with a wider system
            // font a time stamp or a rights heading still fits whole (the
            // rights columns cannot be resized by the user).
            int width = c.width;
            const wxString sample = index == 5 && list == m_presetList ? wxString("00/00/0000 00:00:00")
                                                                        : wxString(c.heading);
            if (list == m_presetList && index >= 5)
                width = std::max(width, list->GetTextExtent(sample).x + 16);
            list->InsertColumn(index++, c.heading, c.align, width);
        }
        list->SetImageList(m_imageList, wxIMAGE_LIST_SMALL);
        list->Bind(wxEVT_KILL_FOCUS, &PresetPanel::OnListKillFocus, this);
        list->Bind(wxEVT_LIST_COL_BEGIN_DRAG, &PresetPanel::OnColumnBeginDrag, this);
    };
    columns(m_categoryList, {{"Nb", wxLIST_FORMAT_RIGHT, 30}, {"Category", wxLIST_FORMAT_LEFT, 140}});
    columns(m_presetList, {{"Nb", wxLIST_FORMAT_RIGHT, 30},
                           {"Preset", wxLIST_FORMAT_LEFT, 180},
                           {"Description", wxLIST_FORMAT_LEFT, 180},
                           {"Owner", wxLIST_FORMAT_LEFT, 80},
                           {"Timestamp", wxLIST_FORMAT_LEFT, 120},
                           {"Recall", wxLIST_FORMAT_LEFT, 65},
                           {"Overwrite", wxLIST_FORMAT_LEFT, 65},
                           {"Erase", wxLIST_FORMAT_LEFT, 65}});

    // Room for every column without a horizontal scroll bar, the preset
    // name and description at least kNameLeastWidth wide; they share what
    // the list has beyond the other columns (FitNameColumns).
    int fixed = 0;
    for (int c = 0; c < m_presetList->GetColumnCount(); ++c)
        if (c != kColumnPreset && c != kColumnDescription)
            fixed += m_presetList->GetColumnWidth(c);
    m_fixedColumnsWidth = fixed + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_presetList) + 6;
    m_presetList->SetMinSize(wxSize(m_fixedColumnsWidth + 2 * kNameLeastWidth, 250));
    m_presetList->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        FitNameColumns();
        FitListHeightLater(m_presetList);
        event.Skip();
    });
    // The category column fills a category list wider than its columns
    // (the categories stand above the presets across the page).
    m_categoryList->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        const int room = m_categoryList->GetSize().x - m_categoryList->GetColumnWidth(1) -
                         wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_categoryList) - 6;
        const int width = std::max(140, room);
        if (m_categoryList->GetColumnWidth(2) != width)
            m_categoryList->SetColumnWidth(2, width);
        FitListHeightLater(m_categoryList);
        event.Skip();
    });

    m_categoryList->Bind(wxEVT_LIST_ITEM_SELECTED, &PresetPanel::OnCategorySelected, this);
    m_presetList->Bind(wxEVT_LIST_ITEM_SELECTED, &PresetPanel::OnPresetSelected, this);
    Bind(wxEVT_BUTTON, &PresetPanel::OnCategoryRename, this, kIdRename);
    Bind(wxEVT_BUTTON, &PresetPanel::OnLoadFromFile, this, kIdLoadFile);
    Bind(wxEVT_BUTTON, &PresetPanel::OnSaveToFile, this, kIdSaveFile);
    Bind(wxEVT_BUTTON, &PresetPanel::OnErase, this, kIdErase);
    Bind(wxEVT_BUTTON, &PresetPanel::OnStore, this, kIdSave);
    Bind(wxEVT_BUTTON, &PresetPanel::OnRecall, this, kIdRecall);
    Bind(wxEVT_BUTTON, &PresetPanel::OnRecallMute, this, kIdRecallMute);
    Bind(wxEVT_BUTTON, &PresetPanel::OnPreviewEdit, this, kIdPreview);
    Bind(wxEVT_SHOW, &PresetPanel::OnShow, this);
    Bind(wxEVT_TIMER, &PresetPanel::OnTimer, this);

    SetSizer(m_sizer);
    Enable(false);

    Subscribe(m_presetsPath.WithProperty(gum::Intern("*")));
    gum::Path subtree = m_presetsPath;
    subtree.Append(gum::Intern("*"));
    subtree.SetProperty(gum::Intern("*"));
    subtree.SetRecursive(true);
    Subscribe(subtree);
    Subscribe(PathDeviceOnline);
    Subscribe(PathDeviceVirtual);
    Subscribe(PathGuiMode);
}

PresetPanel::~PresetPanel()
{
    // The lists go with the window after this; they must not draw with the
    // image list any more.
    m_categoryList->SetImageList(nullptr, wxIMAGE_LIST_SMALL);
    m_presetList->SetImageList(nullptr, wxIMAGE_LIST_SMALL);
    delete m_imageList;
    if (m_timer)
        m_timer->Stop();
}

void PresetPanel::SetRefreshTimer(std::unique_ptr<PresetRefreshTimer> timer)
{
    if (m_timer)
        m_timer->Stop();
    m_timer = std::move(timer);
}

// ---- tree access ------------------------------------------------------------

gum::Path PresetPanel::CategoryPath() const
{
    gum::Path path = m_presetsPath;
    path.AppendFormat("Category %i", static_cast<int>(m_category));
    return path;
}

gum::Path PresetPanel::SlotPath() const
{
    gum::Path path = CategoryPath();
    path.AppendFormat("Preset %i", static_cast<int>(m_preset));
    return path;
}

bool PresetPanel::IsContentShown() const
{
    return m_categoryList->IsShown();
}

// ---- enabling ---------------------------------------------------------------

bool PresetPanel::Enable(bool enable)
{
    m_categoryList->Enable(enable);
    m_presetList->Enable(enable);
    if (!enable) {
        for (Button* b : {m_renameButton, m_saveButton, m_recallButton, m_recallMuteButton, m_loadFileButton,
                          m_saveFileButton, m_previewButton, m_eraseButton})
            b->Enable(false);
        return enable;
    }
    m_renameButton->Enable(m_category != 0);
    ApplyRights();
    return enable;
}

void PresetPanel::ApplyRights()
{
    m_loadFileButton->Enable(m_canModify);
    m_saveButton->Enable(m_canModify);
    m_saveFileButton->Enable(!m_empty);
    m_eraseButton->Enable(m_canErase && !m_empty);
    const bool recall = m_canRecall && !m_empty;
    m_recallButton->Enable(recall);
    m_recallMuteButton->Enable(recall);
    m_previewButton->Enable(recall);
}

void PresetPanel::RefreshState()
{
    m_enabled = false;
    bool isVirtual = false;
    if (ElementExists(PathSelectedDevice)) {
        if (!Read<bool>(PathDeviceVirtual, isVirtual))
            isVirtual = false;
        int32_t mode = 0;
        if (!Read<int32_t>(PathGuiMode, mode))
            mode = 0;
        bool online = false;
        if (mode != 0)
            m_enabled = true;
        else if (Read<bool>(PathDeviceOnline, online))
            m_enabled = online;
    }
    // The page is laid out and redrawn whole only when its look changes
    // (content shown or hidden, enabled or not): a selection of another
    // device of the same kind leaves it as it is, and the lists' refill
    // repaints only the lists.
    const bool contentShown = !isVirtual;
    const bool changed = !m_stateShown || m_contentShown != contentShown || m_enabledShown != m_enabled;
    if (!m_stateShown || m_contentShown != contentShown) {
        m_sizer->ShowItems(contentShown);
        Layout();
    }
    Enable(m_enabled);
    m_stateShown = true;
    m_contentShown = contentShown;
    m_enabledShown = m_enabled;
    if (changed)
        Refresh(true);
}

void PresetPanel::UpdateButtons()
{
    m_canRecall = m_canModify = m_canErase = false;
    m_empty = true;
    const gum::Path slot = SlotPath();
    if (m_category >= 0 && m_preset >= 0 && ElementExists(slot)) {
        bool v = false;
        if (Read<bool>(slot.WithProperty(gum::Intern("Recall")), v))
            m_canRecall = v;
        if (Read<bool>(slot.WithProperty(gum::Intern("Modify")), v))
            m_canModify = v;
        if (Read<bool>(slot.WithProperty(gum::Intern("Erase")), v))
            m_canErase = v;
        if (Read<bool>(slot.WithProperty(gum::Intern("Empty")), v))
            m_empty = v;
    }
    if (m_enabled)
        ApplyRights();
}

// ---- the lists --------------------------------------------------------------

void PresetPanel::FillCategoryList()
{
    std::vector<PresetRow> rows(10);
    for (unsigned c = 0; c < 10; ++c) {
        wxString name = wxString::Format("Category %u", c);
        gum::Path category = m_presetsPath;
        category.Append(gum::Intern(name));
        wxString label;
        if (Read<wxString>(category.WithProperty(gum::Intern("Label")), label))
            name = label;
        rows[c].texts = {wxString::Format("%u", c), name};
    }
    const int count = static_cast<int>(rows.size());
    if (m_category < 0)
        m_category = 0;
    if (m_category >= count)
        m_category = count - 1;
    m_categoryList->SetRows(std::move(rows), m_category);
    FitListHeight(m_categoryList);
    m_renameButton->Enable(m_enabled && m_category != 0);
}

void PresetPanel::FillPresetList()
{
    const gum::Path category = CategoryPath();
    gum::Path children = category;
    children.Append(gum::Intern("*"));
    std::vector<PresetRow> rows;
    wxArrayString names;
    if (m_category >= 0 && GetElementNames(children, names)) {
        static const gum::PathName label = gum::Intern("Label"), description = gum::Intern("Description"),
                                   owner = gum::Intern("Owner"), timestamp = gum::Intern("Timestamp"),
                                   recall = gum::Intern("Recall"), modify = gum::Intern("Modify"),
                                   erase = gum::Intern("Erase");
        rows.resize(names.size());
        for (size_t k = 0; k < names.size(); ++k) {
            gum::Path slot = category;
            slot.Append(gum::Intern(names[k]));
            wxString labelText, descriptionText, ownerText;
            int64_t stamp = 0;
            bool rights[3] = {false, false, false};
            Read<wxString>(slot.WithProperty(label), labelText);
            Read<wxString>(slot.WithProperty(description), descriptionText);
            Read<wxString>(slot.WithProperty(owner), ownerText);
            Read<int64_t>(slot.WithProperty(timestamp), stamp);
            Read<bool>(slot.WithProperty(recall), rights[0]);
            Read<bool>(slot.WithProperty(modify), rights[1]);
            Read<bool>(slot.WithProperty(erase), rights[2]);
            const auto raw = static_cast<uint64_t>(stamp);
            PresetRow& row = rows[k];
            row.texts = {wxString::Format("%u", static_cast<unsigned>(k + 1)), labelText, descriptionText, ownerText,
                         FormatFileTime(static_cast<uint32_t>(raw), static_cast<uint32_t>(raw >> 32))};
            row.iconColumn = 6;
            for (bool right : rights)
                row.icons.push_back(right ? kIconGreen : kIconRed);
        }
    }
    const int count = static_cast<int>(rows.size());
    if (count > 0) {
        if (m_preset < 0)
            m_preset = 0;
        if (m_preset >= count)
            m_preset = count - 1;
    }
    m_presetList->SetRows(std::move(rows), count > 0 ? m_preset : -1);
    FitListHeight(m_presetList);
    UpdateButtons();
}

void PresetPanel::OnCategorySelected(wxListEvent& event)
{
    m_category = static_cast<int32_t>(event.GetIndex());
    m_categoryList->SetCurrentRow(m_category);
    m_renameButton->Enable(m_enabled && m_category != 0);
    FillPresetList();
}

void PresetPanel::OnPresetSelected(wxListEvent& event)
{
    m_preset = static_cast<int32_t>(event.GetIndex());
    m_presetList->SetCurrentRow(m_preset);
    UpdateButtons();
}

void PresetPanel::FitNameColumns()
{
    // Name up to its usual width, the description the rest.
    const int room = std::max(2 * kNameLeastWidth, m_presetList->GetSize().x - m_fixedColumnsWidth);
    const int name = std::clamp(room / 2, kNameLeastWidth, kNameWidth);
    if (m_presetList->GetColumnWidth(kColumnPreset) != name)
        m_presetList->SetColumnWidth(kColumnPreset, name);
    if (m_presetList->GetColumnWidth(kColumnDescription) != room - name)
        m_presetList->SetColumnWidth(kColumnDescription, room - name);
}

void PresetPanel::FitListHeight(PresetList* list)
{
    wxRect row;
    if (list->GetItemCount() == 0 || list->GetScrollPos(wxVERTICAL) != 0 || !list->GetItemRect(0, row) ||
        row.height <= 0)
        return;
    // The first row's top is below the headings, in the list's own
    // coordinates; the list's frame is what its size has beyond its client.
    const int want = row.y + kRowsShown * row.height + list->GetSize().y - list->GetClientSize().y;
    const wxSize least = list->GetMinSize();
    if (least.y >= want)
        return;
    list->SetMinSize(wxSize(least.x, want));
    Layout();
}

void PresetPanel::FitListHeightLater(PresetList* list)
{
    // A list filled while the page was hidden had no headings' height yet;
    // once it has a size it has them. The page is laid out again after the
    // size event, not inside it.
    if (list->GetItemCount() > 0 && list->GetSize().y > 0)
        CallAfter([this, list] { FitListHeight(list); });
}

void PresetPanel::OnColumnBeginDrag(wxListEvent& event)
{
    const auto* list = dynamic_cast<wxWindow*>(event.GetEventObject());
    const int id = list != nullptr ? list->GetId() : event.GetId();
    if (FixedColumn(id, event.GetColumn()))
        event.Veto();
    else
        event.Allow();
}

void PresetPanel::OnListKillFocus(wxFocusEvent&)
{
    // Consumed: the list's own handling of the focus loss does not run.
}

// ---- reactions to the tree --------------------------------------------------

void PresetPanel::OnVariableChanged(gum::PathName variable)
{
    if (variable != SelectedDeviceVariable())
        return;
    if (m_shown)
        RequestAndRestart();
    RefreshState();
    FillCategoryList();
    FillPresetList();
}

void PresetPanel::OnPropertyChanged(const gum::Path& path)
{
    if (path.Matches(PathGuiMode) || path.Matches(PathDeviceOnline) || path.Matches(PathDeviceVirtual)) {
        RefreshState();
        return;
    }
    MarkStale();
}

void PresetPanel::MarkStale()
{
    if (m_refillPending)
        return;
    m_refillPending = true;
    CallAfter([this] { Refill(); });
}

void PresetPanel::Refill()
{
    m_refillPending = false;
    FillCategoryList();
    FillPresetList();
}

// ---- timed refresh ----------------------------------------------------------

void PresetPanel::RequestAndRestart()
{
    if (!m_busy) {
        m_timer->Stop();
        if (IComm::Listener* listener = IComm::Listener::Instance())
            listener->RequestAllPresetInfo(kSelectedDevice);
    }
    m_timer->StartOnce(kRefreshMs);
}

void PresetPanel::OnShow(wxShowEvent& event)
{
    event.Skip();
    m_shown = event.IsShown();
    if (!m_shown) {
        m_timer->Stop();
        return;
    }
    RequestAndRestart();
}

void PresetPanel::OnTimer(wxTimerEvent&) { RefreshTick(); }

void PresetPanel::RefreshTick()
{
    // A tick that was already on its way when the page was hidden asks for
    // nothing.
    if (!m_shown)
        return;
    RequestAndRestart();
}
