#include "widgets/checkbox.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/module.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include "widgets/focus.h"
#include "widgets/resprov.h"

namespace {

// The toolkit check box's spacing (GTK 3): with the label on the right, the
// box has 4 pixels on each side, the label 4 on its right, and the row is
// 5 pixels taller than the label's line (2 of them above it); a box with no
// label stands alone, 2 pixels above and below it. With the label on the
// left (wxALIGN_RIGHT) label and box sit side by side, 3 pixels on each side
// of each, no taller than the taller of them, from the left edge whatever
// the width.
constexpr int kBoxMargin = 4;
constexpr int kRowExtra = 5;
constexpr int kLoneBoxExtra = 4;
constexpr int kLeftLabelPad = 3;

// The renderer draws a shade just outside the box (GTK draws its shadow one
// pixel below it): a kept picture holds this much of the background around
// the box.
constexpr int kPictureMargin = 2;

// What a box's picture is drawn from (the renderer reads the system's
// colours and the theme too: a change of either clears the pictures).
struct BoxLook {
    wxSize size;  // of the box
    int flags = 0;
    uint64_t theme = 0;
    wxColour background;
    bool operator==(const BoxLook&) const = default;
};

SharedPictures<BoxLook>& Boxes()
{
    static SharedPictures<BoxLook> boxes(CheckBox::kMaxBoxes);
    return boxes;
}

// The toolkit check box's font and colours, looked up once.
struct DefaultLook {
    wxVisualAttributes attributes;
    bool valid = false;
};

DefaultLook& Defaults()
{
    static DefaultLook defaults;
    return defaults;
}

// Paints the box in `box` as the renderer draws it with `flags` over
// `background`, from the picture of that look shared by all check boxes.
void PaintBox(wxWindow* window, wxDC& dc, const wxRect& box, int flags, const wxColour& background)
{
    if (box.width <= 0 || box.height <= 0)
        return;
    const wxSize whole = box.GetSize() + wxSize(2 * kPictureMargin, 2 * kPictureMargin);
    Boxes().Paint(dc, box.x - kPictureMargin, box.y - kPictureMargin,
                  BoxLook{box.GetSize(), flags, ResProv::Generation(), background}, whole, background,
                  [&](wxDC& memory) {
                      wxRendererNative::Get().DrawCheckBox(
                          window, memory, wxRect(wxPoint(kPictureMargin, kPictureMargin), box.GetSize()),
                          flags);
                  });
}

}  // namespace

bool CheckBox::Create(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                      const wxSize& size, long style, const wxString& name)
{
    wxASSERT_MSG(!(style & wxCHK_3STATE), "CheckBox has two states only");
    style &= ~(wxCHK_3STATE | wxCHK_ALLOW_3RD_STATE_FOR_USER);
    WXValidateStyle(&style);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxControl::Create(parent, id, pos, size, style | wxBORDER_NONE | wxWANTS_CHARS, wxDefaultValidator,
                           name))
        return false;
    InheritAttributes();
    wxControl::SetLabel(label);
    SetInitialSize(size);
    Bind(wxEVT_PAINT, &CheckBox::OnPaint, this);
    for (const wxEventTypeTag<wxMouseEvent>& t : {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_DCLICK,
                                                  wxEVT_LEFT_UP, wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW})
        Bind(t, &CheckBox::OnMouse, this);
    Bind(wxEVT_KEY_DOWN, &CheckBox::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &CheckBox::OnKeyUp, this);
    Bind(wxEVT_SET_FOCUS, &CheckBox::OnFocus, this);
    Bind(wxEVT_KILL_FOCUS, &CheckBox::OnFocus, this);
    Bind(wxEVT_DPI_CHANGED, [this](wxDPIChangedEvent& event) {
        m_boxSize = wxSize();
        m_pictures.Clear();
        event.Skip();
    });
    Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& event) {
        // Another system theme: the boxes and the default colours change.
        ClearBoxes();
        Defaults().valid = false;
        m_boxSize = wxSize();
        m_pictures.Clear();
        InvalidateBestSize();
        Refresh();
        event.Skip();
    });
    return true;
}

wxVisualAttributes CheckBox::GetDefaultAttributes() const
{
    DefaultLook& defaults = Defaults();
    if (!defaults.valid) {
        defaults.attributes = wxCheckBox::GetClassDefaultAttributes();
        defaults.valid = true;
    }
    return defaults.attributes;
}

void CheckBox::SetValue(bool value)
{
    if (value == m_value)
        return;
    m_value = value;
    Refresh(false);
}

void CheckBox::SetLabel(const wxString& label)
{
    if (label == GetLabel())
        return;
    wxControl::SetLabel(label);
    InvalidateBestSize();
    Refresh();
}

void CheckBox::DoEnable(bool enable)
{
    wxCheckBoxBase::DoEnable(enable);
    if (!enable)
        m_mouseDown = m_keyDown = false;
    Refresh();
}

wxSize CheckBox::BoxSize() const
{
    if (m_boxSize.x <= 0)
        m_boxSize = wxRendererNative::Get().GetCheckBoxSize(const_cast<CheckBox*>(this));
    return m_boxSize;
}

wxSize CheckBox::SizeFor(const wxSize& text) const
{
    const wxSize box = BoxSize();
    if (HasFlag(wxALIGN_RIGHT)) {
        if (text.x == 0)
            return wxSize(box.x + 2 * kLeftLabelPad, box.y);
        return wxSize(text.x + box.x + 4 * kLeftLabelPad, std::max(text.y, box.y));
    }
    if (text.x == 0)
        return wxSize(box.x, box.y + kLoneBoxExtra);
    return wxSize(box.x + text.x + 3 * kBoxMargin, std::max(text.y + kRowExtra, box.y + kLoneBoxExtra));
}

wxSize CheckBox::DoGetBestSize() const
{
    const wxString text = GetLabelText();
    return SizeFor(text.empty() ? wxSize() : GetTextExtent(text));
}

CheckBox::Places CheckBox::Layout(wxDC& dc) const
{
    const wxString text = GetLabelText();
    wxSize extent;
    if (!text.empty()) {
        dc.SetFont(GetFont());
        extent = m_extents.Get(dc, text);
    }
    const wxSize box = BoxSize();
    const wxSize client = GetClientSize();
    Places places;
    // The toolkit puts the label's line half a pixel lower than centred.
    places.label.y = (client.y - extent.y + 2) / 2;
    places.box = wxRect(wxPoint(0, (client.y - box.y) / 2), box);
    if (HasFlag(wxALIGN_RIGHT)) {
        places.label.x = kLeftLabelPad;
        places.box.x = text.empty() ? kLeftLabelPad : extent.x + 3 * kLeftLabelPad;
    } else {
        places.label.x = box.x + 2 * kBoxMargin;
        places.box.x = text.empty() ? 0 : kBoxMargin;
    }
    return places;
}

int CheckBox::BoxFlags() const
{
    int flags = m_value ? int(wxCONTROL_CHECKED) : 0;
    if (!IsEnabled())
        return flags | wxCONTROL_DISABLED;
    if (m_hover)
        flags |= wxCONTROL_CURRENT;
    if ((m_mouseDown && m_hover) || m_keyDown)
        flags |= wxCONTROL_PRESSED;
    if (FocusShown())
        flags |= wxCONTROL_FOCUSED;
    return flags;
}

wxColour CheckBox::BackgroundShown() const
{
    if (UseBgCol())
        return GetBackgroundColour();
    // The toolkit's windows without a colour of their own show the one
    // below them: the nearest with a colour, or the top-level window's.
    for (const wxWindow* w = GetParent(); w; w = w->GetParent())
        if (w->UseBgCol() || w->IsTopLevel())
            return w->GetBackgroundColour();
    return GetBackgroundColour();
}

CheckBox::Look CheckBox::CurrentLook() const
{
    Look look;
    look.label = GetLabelText();
    look.font = GetFont();
    // A colour of its own stays when disabled, as on the toolkit's.
    look.text = !IsEnabled() && !UseForegroundColour() ? wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT)
                                                       : GetForegroundColour();
    look.background = BackgroundShown();
    look.flags = BoxFlags();
    look.focus = FocusShown();
    look.theme = ResProv::Generation();
    return look;
}

void CheckBox::Draw(wxDC& dc)
{
    Draw(dc, CurrentLook());
}

void CheckBox::Draw(wxDC& dc, const Look& look)
{
    dc.SetBackground(wxBrush(look.background));
    dc.Clear();
    const Places places = Layout(dc);
    PaintBox(this, dc, places.box, look.flags, look.background);
    if (!look.label.empty()) {
        dc.SetFont(look.font);
        dc.SetTextForeground(look.text);
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        DrawLabelText(dc, look.label, places.label.x, places.label.y);
    }
    // The toolkit frames the whole control.
    if (look.focus)
        wxRendererNative::Get().DrawFocusRect(this, dc, wxRect(GetClientSize()));
}

void CheckBox::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    // A device change flips a box between two looks: each is drawn once,
    // its box from the pictures all boxes share, and copied after that.
    const Look look = CurrentLook();
    m_pictures.Paint(dc, GetClientSize(), look, [this, &look](wxDC& target) { Draw(target, look); });
}

void CheckBox::Toggle()
{
    m_value = !m_value;
    Refresh(false);
    wxCommandEvent event(wxEVT_CHECKBOX, GetId());
    event.SetEventObject(this);
    event.SetInt(m_value ? int(wxCHK_CHECKED) : int(wxCHK_UNCHECKED));
    HandleWindowEvent(event);
}

void CheckBox::OnMouse(wxMouseEvent& event)
{
    event.Skip();
    const wxEventType t = event.GetEventType();
    const bool inside = GetClientRect().Contains(event.GetPosition());
    const bool hover = t == wxEVT_LEAVE_WINDOW ? false : t == wxEVT_ENTER_WINDOW ? true : inside;
    if (hover != m_hover) {
        m_hover = hover;
        Refresh(false);
    }
    if (!IsEnabled())
        return;
    if (t == wxEVT_LEFT_DOWN || t == wxEVT_LEFT_DCLICK) {
        m_mouseDown = true;
        if (!HasFocus()) {
            // The toolkit shows no focus frame for a click.
            m_focusShown = false;
            SetFocus();
        }
        Refresh(false);
    } else if (t == wxEVT_LEFT_UP && m_mouseDown) {
        // A click toggles when the button goes up inside, as the toolkit's.
        m_mouseDown = false;
        if (inside)
            Toggle();
        else
            Refresh(false);
    }
}

void CheckBox::OnKeyDown(wxKeyEvent& event)
{
    if (!m_focusShown) {
        m_focusShown = true;
        Refresh(false);
    }
    if (NavigateByKey(*this, event, kNavigateByUpDown | kNavigateByLeftRight))
        return;
    if (event.GetKeyCode() == WXK_SPACE) {
        if (IsEnabled() && !m_keyDown) {
            m_keyDown = true;
            Refresh(false);
        }
        return;
    }
    event.Skip();
}

void CheckBox::OnKeyUp(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_SPACE && m_keyDown) {
        m_keyDown = false;
        if (IsEnabled())
            Toggle();
        return;
    }
    event.Skip();
}

void CheckBox::OnFocus(wxFocusEvent& event)
{
    if (event.GetEventType() == wxEVT_KILL_FOCUS) {
        m_keyDown = false;
        m_focusShown = true;
    }
    Refresh(false);
    event.Skip();
}

size_t CheckBox::BoxesDrawn()
{
    return Boxes().Drawn();
}

size_t CheckBox::BoxesKept()
{
    return Boxes().Kept();
}

void CheckBox::ClearBoxes()
{
    Boxes().Clear();
}

// The kept colours and font must go before the toolkit does (the box
// pictures go with every other shared picture).
class CheckBoxModule : public wxModule {
public:
    bool OnInit() override { return true; }
    void OnExit() override
    {
        Defaults().attributes = wxVisualAttributes();
        Defaults().valid = false;
    }

private:
    wxDECLARE_DYNAMIC_CLASS(CheckBoxModule);
};
wxIMPLEMENT_DYNAMIC_CLASS(CheckBoxModule, wxModule);
