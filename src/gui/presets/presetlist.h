// The owner-drawn list of the presets page: a virtual report-view list
// that shows the rows it is handed, marks a current row by its background
// and draws its own items where the toolkit's list would draw them. The
// page (presetpanel.h) shows its categories and its presets in two of them.
// GUI thread only.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <wx/listctrl.h>

#include "widgets/paintcache.h"

// A double-click on an item of a PresetList: the item and the column under
// the pointer. Nothing in the program acts on it; the list sends it instead
// of starting its own activation.
class ListClickEvent : public wxCommandEvent {
public:
    ListClickEvent(wxEventType type = wxEVT_NULL, int id = 0) : wxCommandEvent(type, id) {}
    ListClickEvent(const ListClickEvent& other) = default;

    wxEvent* Clone() const override { return new ListClickEvent(*this); }

    int32_t m_item = 0;
    int32_t m_column = 0;

private:
    wxDECLARE_DYNAMIC_CLASS(ListClickEvent);
};

wxDECLARE_EVENT(EVT_LIST_CLICK, ListClickEvent);

// One row of a PresetList: the text of each column from 1 on, and the icon
// of each column from `iconColumn` on (-1: none).
struct PresetRow {
    std::vector<wxString> texts;  // columns 1 .. texts.size()
    std::vector<int> icons;       // columns iconColumn .. iconColumn + icons.size() - 1
    int iconColumn = 0;

    bool operator==(const PresetRow& other) const
    {
        return iconColumn == other.iconColumn && icons == other.icons && texts == other.texts;
    }
    bool operator!=(const PresetRow& other) const { return !(*this == other); }
};

// The report-view list of the page's two lists: single selection, rules in
// both directions; a double-click on an item becomes an EVT_LIST_CLICK.
//
// The list is virtual: it shows the rows it was last given (SetRows) and
// asks them for each cell as it draws, so a refill stores no text in the
// toolkit's items (whose every cell set was measured for column sizing the
// page never asks for) and repaints only the rows that differ. The current
// row is marked by its background (CurrentRowColour), independently of the
// list's own selection.
class PresetList : public wxListCtrl {
public:
    PresetList(wxWindow* parent, wxWindowID id, const wxSize& size, const wxString& name);
    // `style` always gets wxLC_VIRTUAL added.
    PresetList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
               const wxValidator& validator, const wxString& name);

    void OnDoubleClick(wxMouseEvent& event);

    // The window that receives the mouse over the items.
    wxWindow* ItemArea();

    // Shows these rows with row `current` marked (-1: none): rows that
    // differ from those shown, and the rows whose mark changes, are
    // repainted, nothing else; a change of the row count repaints the list.
    // Every row's own selection and focus are cleared.
    void SetRows(std::vector<PresetRow> rows, long current);
    // Marks another row as current (-1: none) and clears that row's own
    // selection and focus.
    void SetCurrentRow(long row);
    long CurrentRow() const { return m_current; }
    const std::vector<PresetRow>& Rows() const { return m_rows; }

    // The colour that marks the current row.
    static wxColour CurrentRowColour();
    // Draws the rows of the item area that `exposed` touches (all when it
    // is empty) onto `dc`, as the item area's paint does; its background is
    // the caller's.
    void DrawItems(wxDC& dc, const wxRegion& exposed);

protected:
    wxString OnGetItemText(long item, long column) const override;
    int OnGetItemImage(long item) const override;
    int OnGetItemColumnImage(long item, long column) const override;
    wxItemAttr* OnGetItemAttr(long item) const override;

private:
    void BindDoubleClick();
    void ClearOwnSelection(long row);
    // Draws the visible rows the paint exposes as the toolkit's own list
    // draws them (backgrounds, icons, texts cut with an ellipsis, rules and
    // the focus frame), with one clipping per column instead of two per
    // cell, and without measuring a left-aligned text that its characters'
    // widths show to fit (DrawItems).
    void OnItemAreaPaint(wxPaintEvent& event);
    void DrawCellText(wxDC& dc, const wxString& text, int align, int x, int yMid, int room);
    // An upper bound of the text's width from its characters' widths, each
    // measured once; -1 for a text with characters whose widths do not
    // simply add up (combining marks, other scripts).
    int TextWidthBound(wxDC& dc, const wxString& text);
    // Forgets the kept widths when the font changed.
    void MeasureWith(wxDC& dc);

    std::vector<PresetRow> m_rows;
    long m_current = -1;
    mutable wxItemAttr m_currentAttr;
    wxFont m_measuredFont;
    int m_textHeight = 0;
    std::unordered_map<wxUint32, int> m_charWidths;
    // The measured extents of the texts drawn (row numbers repeat).
    TextExtentCache m_extents;
};
