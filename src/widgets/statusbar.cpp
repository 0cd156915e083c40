/*
 * Paints a status bar with a gradient, then for each field its picture, its text and a dividing
 * line at its right. `fieldEntries` holds the picture and alignment of the fields, while the texts
 * and rectangles come from wxStatusBar. The paint handler only supplies a buffered DC to Render,
 * which reads all of this afresh each time.
 */
#include "widgets/statusbar.h"

#include <algorithm>

#include <wx/control.h>
#include <wx/dcbuffer.h>

#include "widgets/resprov.h"

StatusBar::StatusBar(wxWindow* parent, wxWindowID id)
    : wxStatusBar(parent, id, wxSTB_DEFAULT_STYLE, "statusBar")
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetFont(ResProv::GetFont(2));
    SetSize(GetBestSize());
    Bind(wxEVT_PAINT, &StatusBar::OnPaint, this);
}

void StatusBar::SetFieldsCount(int count, const int* widths)
{
    // A count of zero or less drops all entries. They are resized before the base class changes
    // its fields, so entries exist by the time it lays them out.
    fieldEntries.resize(count > 0 ? size_t(count) : 0);
    wxStatusBar::SetFieldsCount(count, widths);
}

void StatusBar::SetFieldImage(int field, int imageId)
{
    // A field that does not exist is ignored and not remembered, so the field count has to be set
    // first.
    if (field < 0 || size_t(field) >= fieldEntries.size() || fieldEntries[field].imageId == imageId)
        return;
    fieldEntries[field].imageId = imageId;
    Refresh();
}

void StatusBar::SetFieldAlignment(int field, int flags)
{
    if (field < 0 || size_t(field) >= fieldEntries.size() || fieldEntries[field].alignment == flags)
        return;
    fieldEntries[field].alignment = flags;
    Refresh();
}

wxRect StatusBar::PictureRect(const wxRect& field, int h, const wxSize& picture)
{
    if (picture.x <= 0 || picture.y <= 0)
        return {};
    // The smaller factor keeps the proportions with a margin of 2 pixels on each side, and small
    // pictures are enlarged. A 40 by 40 picture in a field 104 wide at x 10, height 24, gets 0.5
    // and becomes 20 by 20 at (52, 2).
    const double f = std::min(double(field.width - 4) / picture.x, double(h - 4) / picture.y);
    const int nw = int(f * picture.x), nh = int(f * picture.y);
    // Also catches fields narrower than the margins, where the factor is negative.
    if (nw <= 2 || nh <= 2)
        return {};
    return wxRect(field.x + (field.width - nw) / 2, (h - nh) / 2, nw, nh);
}

void StatusBar::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    Render(dc);
}

void StatusBar::Render(wxDC& dc)
{
    const wxSize sz = GetClientSize();
    const int w = sz.x, h = sz.y;
    if (w <= 0 || h <= 0)
        return;
    dc.GradientFillLinear(wxRect(0, 0, w, h), ResProv::GetMediumColour(kRoleWidgetBackground),
                          ResProv::GetDarkColour(kRoleWidgetBackground), wxSOUTH);
    dc.SetFont(GetFont());
    const int count = GetFieldsCount();
    for (int i = 0; i < count; ++i) {
        wxRect r;
        if (!GetFieldRect(i, r))
            continue;
        // A field without an entry (before the owner set the count) has no
        // picture and is left aligned.
        const FieldEntry entry = size_t(i) < fieldEntries.size() ? fieldEntries[i] : FieldEntry{};
        if (entry.imageId != -1) {
            const wxImage img = ResProv::GetImage(entry.imageId);
            const wxRect pr = PictureRect(r, h, img.GetSize());
            if (!pr.IsEmpty())
                dc.DrawBitmap(ResProv::GetScaledBitmap(entry.imageId, pr.width, pr.height, true), pr.x, pr.y,
                              true);
        }
        const wxString text = GetStatusText(i);
        if (!text.empty()) {
            // The 10 pixels are the margins of 5 that left and right aligned texts keep at either
            // side.
            const wxString shown = wxControl::Ellipsize(text, dc, wxELLIPSIZE_END, r.width - 10);
            wxCoord tw = 0, th = 0;
            dc.GetTextExtent(shown, &tw, &th);
            int x;
            // Either centre flag centres the text across the field, and it is tested first:
            // wxALIGN_RIGHT together with wxALIGN_CENTRE_VERTICAL comes out centred.
            if (entry.alignment & (wxALIGN_CENTRE_HORIZONTAL | wxALIGN_CENTRE_VERTICAL))
                x = r.x + (r.width - tw) / 2;
            else if (entry.alignment & wxALIGN_RIGHT)
                x = r.x + r.width - 5 - tw;
            else
                x = r.x + 5;
            const int y = (h - th) / 2;
            dc.SetTextForeground(ResProv::GetDarkColour(kRoleText));
            // The dark copy one pixel lower is the shadow; the light text must be drawn after it.
            dc.DrawText(shown, x, y + 1);
            dc.SetTextForeground(ResProv::GetLightColour(kRoleText));
            dc.DrawText(shown, x, y);
        }
        dc.SetPen(wxPen(ResProv::GetLightColour(kRoleWindowBackground), 1));
        // The two lines lie just right of the field's rectangle, side by side.
        dc.DrawLine(r.x + r.width, 0, r.x + r.width, h);
        dc.SetPen(wxPen(ResProv::GetMediumColour(kRoleWidgetBody), 1));
        dc.DrawLine(r.x + r.width + 1, 0, r.x + r.width + 1, h);
    }
}
