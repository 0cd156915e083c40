/*
 * Gives the docking panes the theme's font and colours and draws their borders. ApplyTheme hands
 * the theme values to the base art, which keeps the border colour in m_borderPen; DrawBorder
 * paints with that pen, so ApplyTheme has to run before the first paint for the theme's border to
 * show.
 */
#include "gui/dockart.h"

#include "widgets/resprov.h"

#include <wx/aui/framemanager.h>
#include <wx/dc.h>

void DockArt::ApplyTheme()
{
    SetFont(wxAUI_DOCKART_CAPTION_FONT, ResProv::GetFont(2));
    SetColour(wxAUI_DOCKART_BACKGROUND_COLOUR, ResProv::GetLightColour(kRoleWindowBackground));
    SetColour(wxAUI_DOCKART_BORDER_COLOUR, ResProv::GetLightColour(kRoleWindowBackground));
    SetColour(wxAUI_DOCKART_SASH_COLOUR, ResProv::GetDarkColour(kRoleWidgetBackground));
    SetColour(wxAUI_DOCKART_GRIPPER_COLOUR, ResProv::GetDarkColour(kRoleWidgetBody));
    SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_TEXT_COLOUR, ResProv::GetLightColour(kRoleText));
    SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_TEXT_COLOUR, ResProv::GetLightColour(kRoleText));
    SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_COLOUR, ResProv::GetMediumColour(kRoleWidgetBackground));
    SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_GRADIENT_COLOUR, ResProv::GetDarkColour(kRoleWidgetBackground));
    SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_COLOUR, ResProv::GetMediumColour(kRoleWidgetBackground));
    SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_GRADIENT_COLOUR, ResProv::GetDarkColour(kRoleWidgetBackground));
}

void DockArt::DrawBorder(wxDC& dc, wxWindow*, const wxRect& rect, wxAuiPaneInfo& pane)
{
    dc.SetPen(m_borderPen);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    wxRect r = rect;
    const int n = GetMetric(wxAUI_DOCKART_PANE_BORDER_SIZE);
    if (!pane.IsToolbar()) {
        for (int i = 0; i < n; ++i) {
            dc.DrawRectangle(r.x, r.y, r.width, r.height);
            // Each pass draws one ring a pixel further in: a border size of 2 on a 100 by 50 pane
            // outlines 100 by 50, then 98 by 48.
            r.Deflate(1);
        }
        return;
    }
    const wxPen light(ResProv::GetMediumColour(kRoleWidgetBody), 1, wxPENSTYLE_SOLID);
    for (int i = 0; i < n; ++i) {
        dc.SetPen(light);
        dc.DrawLine(r.x, r.y, r.x + r.width, r.y);
        dc.DrawLine(r.x, r.y, r.x, r.y + r.height);
        dc.SetPen(m_borderPen);
        // Drawn after the light lines, so the border pen wins the corners they share. The end
        // points lie one past the edge because DrawLine leaves out its last point.
        dc.DrawLine(r.x, r.y + r.height - 1, r.x + r.width, r.y + r.height - 1);
        dc.DrawLine(r.x + r.width - 1, r.y, r.x + r.width - 1, r.y + r.height);
        r.Deflate(1);
    }
}
