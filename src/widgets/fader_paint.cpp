// The fader's painting: the body (title, arrows, scale and slot), drawn
// once for each look and painted from its picture, and the thumb over it.
#include "widgets/fader.h"

#include <algorithm>
#include <iterator>

#include <wx/dcbuffer.h>

#include "widgets/drawing.h"
#include "widgets/resprov.h"

namespace {
// Ticks closer than this many pixels are thinned out.
constexpr double kTickSpacing = 3;
}  // namespace

void VertFader::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    // The body (title, arrows, scale, slot) changes with the fader's states,
    // not with its value: each look of it is drawn once and painted from its
    // picture, and the thumb is drawn over it.
    m_pictures.Paint(dc, wxSize(m_clientWidth, m_clientHeight), CurrentLook(),
                     [this](wxDC& target) { PaintBody(target); });
    PaintThumb(dc);
}

// An immediate repaint after input. Drawing through a client DC outside a
// paint event is unreliable on some toolkit ports, so this asks for a
// synchronous repaint instead.
void VertFader::Redraw()
{
    Refresh(false);
    Update();
}

void VertFader::Paint(wxDC& dc)
{
    PaintBody(dc);
    PaintThumb(dc);
}

bool VertFader::Look::operator==(const Look& o) const
{
    auto same = [](const Geometry& a, const Geometry& b) {
        // The thumb's row follows the value: the body does not show it.
        return a.bodyWidth == b.bodyWidth && a.offsetX == b.offsetX && a.titleFont == b.titleFont &&
               a.valueFont == b.valueFont && a.scaleFont == b.scaleFont && a.title == b.title &&
               a.box == b.box && a.up == b.up && a.down == b.down && a.thumb.x == b.thumb.x &&
               a.thumb.width == b.thumb.width && a.thumb.height == b.thumb.height && a.track == b.track &&
               a.tickX == b.tickX && a.tickWidth == b.tickWidth && a.travelTop == b.travelTop &&
               a.travelLength == b.travelLength && a.thumbHalf == b.thumbHalf && a.slotWidth == b.slotWidth &&
               a.labelX == b.labelX;
    };
    if (arrows != o.arrows || enabled != o.enabled || focused != o.focused || style != o.style ||
        theme != o.theme || !same(geometry, o.geometry) || label != o.label || foreground != o.foreground ||
        background != o.background || marks != o.marks)
        return false;
    return std::equal(std::begin(colours), std::end(colours), std::begin(o.colours)) &&
           titleFont == o.titleFont && scaleFont == o.scaleFont;
}

VertFader::Look VertFader::CurrentLook() const
{
    Look look;
    look.geometry = m_geo;
    look.marks.reserve(m_marks.size());
    for (const ScaleMark& m : m_marks)
        look.marks.push_back({RowOfValue(m.value), m.flags, m.label});
    look.label = GetLabel();
    look.titleFont = m_titleFont;
    look.scaleFont = m_scaleFont;
    look.foreground = GetForegroundColour();
    look.background = GetBackgroundColour();
    look.colours[0] = ResProv::GetLightColour(kRoleWidgetBody);
    look.colours[1] = ResProv::GetMediumColour(kRoleWidgetBody);
    look.colours[2] = ResProv::GetMediumColour(kRoleWidgetFocus);
    look.colours[3] = ResProv::GetDarkColour(kRoleWidgetOutline);
    look.colours[4] = ResProv::GetLightColour(kRoleWindowBackground);
    look.colours[5] = ResProv::GetMediumColour(kRoleWindowBackground);
    look.theme = ResProv::Generation();
    look.arrows = uint8_t(m_hoverUp | m_upPressed << 1 | m_hoverDown << 2 | m_downPressed << 3);
    look.style = m_style;
    look.enabled = IsThisEnabled();
    look.focused = HasFocus();
    return look;
}

void VertFader::PaintBody(wxDC& dc)
{
    const Geometry& g = m_geo;
    const int W = m_clientWidth, H = m_clientHeight;
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    if (W <= 0 || H <= 0)
        return;
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(GetForegroundColour());
    const bool focused = HasFocus();
    const wxColour frame =
        focused ? ResProv::GetMediumColour(kRoleWidgetFocus) : ResProv::GetDarkColour(kRoleWidgetOutline);

    if (!GetLabel().empty()) {
        dc.SetFont(m_titleFont);
        DrawLabelText(dc, GetLabel(), g.title.x, g.title.y);
    }

    const bool enabled = IsThisEnabled();
    DrawArrowButton(dc, g.up, kImageUp, enabled, m_upPressed, m_hoverUp, frame, focused);
    DrawArrowButton(dc, g.down, kImageDown, enabled, m_downPressed, m_hoverDown, frame, focused);

    // Ticks are filled rows of pixels: an outline one pixel high is drawn
    // with a shade less ink by some renderers.
    dc.SetBrush(wxBrush(GetForegroundColour()));
    dc.SetPen(*wxTRANSPARENT_PEN);
    if (!(m_style & FADER_NO_LABELS))
        dc.SetFont(m_scaleFont);
    if (H >= 91) {
        // Marks closer than the ticks or labels can show apart are thinned
        // out (the ends stay); a table's marks are normally far enough apart
        // to be drawn whole.
        const auto row = [this](double v) { return double(RowOfValue(v)); };
        if (!(m_style & FADER_NO_TICKS) && g.tickWidth > 0) {
            for (size_t i : SpacedMarks(m_marks, row, kTickSpacing)) {
                const ScaleMark& m = m_marks[i];
                const int y = RowOfValue(m.value);
                if (m.flags & ScaleMark::kMajor)
                    dc.DrawRectangle(g.tickX, y, g.tickWidth, H < 121 ? 1 : 2);
                else if (H >= 121)
                    dc.DrawRectangle(g.tickX, y, g.tickWidth, 1);
            }
        }
        if (!(m_style & FADER_NO_LABELS) && H >= 211 && W > 30) {
            for (size_t i : SpacedMarks(m_marks, row, g.scaleFont + 1, true)) {
                const ScaleMark& m = m_marks[i];
                const int ty = RowOfValue(m.value) - g.scaleFont / 2 - 1;
                if (m_style & FADER_SCALE_LEFT)
                    DrawLabelText(dc, m.label, g.labelX - m_extents.Get(dc, m.label).x, ty);
                else
                    DrawLabelText(dc, m.label, g.labelX, ty);
            }
        }
    }

    if (g.track.height > 0)
        DrawFaderSlot(dc, g.track.x, g.track.y, g.track.width, g.track.height);
}

void VertFader::PaintThumb(wxDC& dc)
{
    const Geometry& g = m_geo;
    if (m_clientWidth <= 0 || m_clientHeight <= 0)
        return;
    const bool focused = HasFocus();
    const wxColour frame =
        focused ? ResProv::GetMediumColour(kRoleWidgetFocus) : ResProv::GetDarkColour(kRoleWidgetOutline);
    const bool enabled = IsThisEnabled();
    const bool valueVisible = ValueVisible();
    if (valueVisible && g.thumb.width > 0 && g.thumb.height > 0) {
        m_geo.thumb.y = RowOfValue(m_value) - g.thumb.height / 2;
        wxColour light = ResProv::GetLightColour(kRoleWidgetBody),
                 medium = ResProv::GetMediumColour(kRoleWidgetBody),
                 dark = ResProv::GetDarkColour(kRoleWidgetBody);
        for (wxColour* c : {&light, &medium, &dark}) {
            if (!enabled)
                *c = c->ChangeLightness(80);
            if (m_hoverThumb)
                *c = c->ChangeLightness(85);
        }
        DrawFaderKnob(dc, g.thumb.x, g.thumb.y, g.thumb.width, g.thumb.height, light, medium, dark,
                      ResProv::GetMediumColour(kRoleWidgetIndicator), frame, focused);
    }
    if (IsLocked() && IsLockIconShown()) {
        const int side = g.thumb.width * 9 / 10;
        const int cy = RowOfValue(valueVisible ? m_value : m_default);
        ResProv::DrawImage(kImagePadlockRed, dc, g.thumb.x + (g.thumb.width - side) / 2, cy - side / 2, side,
                           side);
    }
}
