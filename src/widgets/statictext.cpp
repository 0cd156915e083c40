/*
 * Creates static texts coloured to suit their background, and a window that shows one stretched
 * theme picture. The three text classes share CreateText and differ only in font and window name.
 * The text colour is chosen once, at creation, so a background changed later needs the colour set
 * again.
 */
#include "widgets/statictext.h"

#include <wx/dcbuffer.h>

#include "widgets/resprov.h"

wxColour TextColourFor(const wxColour& background)
{
    const int sum = int(background.Red()) + int(background.Green()) + int(background.Blue());
    // The limit is about half of 765: a grey of 127 sums to 381 and gets the light text, one of
    // 128 sums to 384 and gets the dark.
    return sum > 383 ? ResProv::GetDarkColour(kRoleText) : ResProv::GetLightColour(kRoleText);
}

wxString WidestText(const wxWindow* window, const wxString& chars, int count)
{
    if (chars.empty() || count <= 0)
        return wxString();
    wxUniChar widest = chars[0];
    // Starts below any real width, so the first character is always taken; of equally wide ones
    // the first stays.
    int best = -1;
    for (wxUniChar c : chars) {
        const int x = window->GetTextExtent(wxString(c)).x;
        if (x > best) {
            best = x;
            widest = c;
        }
    }
    return wxString(widest, std::size_t(count));
}

namespace {
bool CreateText(wxStaticText* text, const wxFont* font, wxWindow* parent, wxWindowID id,
                const wxString& label, const wxPoint& pos, const wxSize& size, long style, const char* name)
{
    if (!text->wxStaticText::Create(parent, id, label, pos, size, style, name))
        return false;
    text->SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (font)
        text->SetFont(*font);
    // Must follow Create, since only then does the text have a parent to take its background from.
    text->SetForegroundColour(TextColourFor(text->GetBackgroundColour()));
    return true;
}
}  // namespace

bool StaticText::Create(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                        const wxSize& size, long style)
{
    return CreateText(this, nullptr, parent, id, label, pos, size, style, "StaticText");
}

bool TitleStaticText::Create(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                             const wxSize& size, long style)
{
    const wxFont font = ResProv::GetFont(4);
    return CreateText(this, &font, parent, id, label, pos, size, style, "TitleStaticText");
}

bool IconStaticText::Create(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                            const wxSize& size, long style)
{
    wxFont font = ResProv::GetFont(2);
    // A width of 0 leaves the character width to the font system, so only the height is fixed.
    font.SetPixelSize(wxSize(0, 10));
    return CreateText(this, &font, parent, id, label, pos, size, style, "IconStaticText");
}

StaticBitmap::StaticBitmap(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size) : imageId(id)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    wxWindow::Create(parent, wxID_STATIC, pos, size, 0, "panel");
    InheritAttributes();
    if (parent)
        SetBackgroundColour(parent->GetBackgroundColour());
    Bind(wxEVT_PAINT, &StaticBitmap::OnPaint, this);
}

void StaticBitmap::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    // Clearing first gives a background to whatever the picture leaves uncovered, and to the whole
    // window when `imageId` is -1.
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    const wxSize sz = GetClientSize();
    ResProv::DrawImage(imageId, dc, 0, 0, sz.x, sz.y);
}
