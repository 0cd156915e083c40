// The texts a control shows in boxes of its own, for checking that they fit:
// texts it draws itself (a knob's caption, the labels of segments) and the
// texts its value field can be given (a fader's or knob's value box), the
// latter as the widest of the values it can show, whichever is shown now.
// A window that knows only its present text cannot say whether "-17.5"
// will fit where "0.0" does.
#pragma once

#include <vector>

#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>
#include <wx/window.h>

struct ShownText {
    enum Kind {
        kDrawn,  // drawn by the control into `box`
        kField,  // shown in a single-line text field over `box`: the field's
                 // own frame and padding come beside the text
    };
    Kind kind = kDrawn;
    wxString text;  // the text, or the widest of those the box can show
    wxRect box;     // in the control's client coordinates
    wxFont font;    // the text is drawn (or the field shows it) in
};

// Adds the texts of both ends of a value range, as `field` shows them
// (`precision` decimals), when the field is shown.
inline void AddRangeEnds(std::vector<ShownText>& out, const wxWindow* field, double min, double max,
                         int precision)
{
    if (field && field->IsShown())
        for (double v : {min, max})
            out.push_back(
                {ShownText::kField, wxString::FromCDouble(v, precision), field->GetRect(), field->GetFont()});
}

class ShowsTexts {
public:
    // The boxes shown now (none of a part that is hidden or too small to
    // draw anything), each with its text.
    virtual std::vector<ShownText> ShownTexts() const = 0;

protected:
    ~ShowsTexts() = default;
};
