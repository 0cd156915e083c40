/*
 * Draws a lamp from one flag: a change of state asks for a repaint, and the paint handler fills
 * the client size last cached by creation or a size event.
 */
#include "widgets/indicator.h"

#include <wx/dcbuffer.h>

#include "widgets/resprov.h"

bool Indicator::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
{
    if (!wxWindow::Create(parent, id, pos, size, wxBORDER_NONE, "Indicator"))
        return false;
    // wxAutoBufferedPaintDC needs this style set before the first paint.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetInitialSize(size);
    // Taken here because the size handler is not bound yet.
    const wxSize client = GetClientSize();
    width = client.x;
    height = client.y;
    Bind(wxEVT_SIZE, &Indicator::OnSize, this);
    Bind(wxEVT_PAINT, &Indicator::OnPaint, this);
    return true;
}

void Indicator::SetState(bool lit)
{
    state = lit;
    Refresh(true);
}

void Indicator::OnSize(wxSizeEvent& event)
{
    const wxSize client = GetClientSize();
    width = client.x;
    height = client.y;
    event.Skip();
}

void Indicator::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    Render(dc);
}

void Indicator::Render(wxDC& dc)
{
    const int w = width, h = height;
    if (w <= 0 || h <= 0)
        return;
    if (state) {
        // The right part takes the odd pixel: width 5 gives 2 and 3; width 1 gives 0 and 1, so the
        // left fill is skipped.
        const int half = w / 2;
        if (half > 0)
            dc.GradientFillLinear(wxRect(0, 0, half, h), ResProv::GetLightColour(kRoleMeterOver),
                                  ResProv::GetMediumColour(kRoleMeterOver), wxEAST);
        dc.GradientFillLinear(wxRect(half, 0, w - half, h), ResProv::GetMediumColour(kRoleMeterOver),
                              ResProv::GetDarkColour(kRoleMeterOver), wxEAST);
    } else {
        dc.SetBackground(wxBrush(ResProv::GetLightColour(kRoleWindowBackground)));
        dc.Clear();
    }
    // With a filled brush the outline's rectangle would cover the lamp's colour.
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(ResProv::GetMediumColour(kRoleWindowBackground), 1));
    dc.DrawRectangle(0, 0, w, h);
}
