#include "gui/presets/presetlist.h"

#include <algorithm>
#include <vector>

#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/imaglist.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include "widgets/resprov.h"

wxIMPLEMENT_DYNAMIC_CLASS(ListClickEvent, wxCommandEvent);
wxDEFINE_EVENT(EVT_LIST_CLICK, ListClickEvent);

namespace {

constexpr long kListStyle = wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES;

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

wxColour PresetList::CurrentRowColour()
{
    return ResProv::GetLightColour(kRoleHighlightSelection);
}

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
            const bool differs =
                r < want && (rows[static_cast<size_t>(r)] != m_rows[static_cast<size_t>(r)] ||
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

int PresetList::OnGetItemImage(long item) const
{
    return OnGetItemColumnImage(item, 0);
}

int PresetList::OnGetItemColumnImage(long item, long column) const
{
    if (item < 0 || item >= static_cast<long>(m_rows.size()))
        return -1;
    const PresetRow& row = m_rows[static_cast<size_t>(item)];
    const long index = column - row.iconColumn;
    return index >= 0 && index < static_cast<long>(row.icons.size()) ? row.icons[static_cast<size_t>(index)]
                                                                     : -1;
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
        DrawLabelText(dc, wxControl::Ellipsize(text, dc, wxELLIPSIZE_END, room, wxELLIPSIZE_FLAGS_NONE), x,
                      y);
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
    auto rowRect = [&](long r) {
        return wxRect(devX, devY + static_cast<int>(r) * lineHeight, total, lineHeight);
    };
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
            wxRendererNative::Get().DrawFocusRect(area, dc, rowRect(current),
                                                  isSelected ? static_cast<int>(wxCONTROL_SELECTED) : 0);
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
