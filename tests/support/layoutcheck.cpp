#include "support/layoutcheck.h"

#include <algorithm>
#include <typeinfo>

#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#ifdef __GNUG__
#include <cxxabi.h>
#include <cstdlib>
#endif

#include "widgets/button.h"
#include "widgets/showntext.h"

namespace layoutcheck {
namespace {

// What a single-line text field needs beside its text: the toolkit's padding
// and frame on both sides (GTK's own theme: 8 + 1 pixels a side across, the
// 1-pixel frame above and below).
#ifdef __WXGTK__
constexpr int kTextFieldChrome = 18;
#else
constexpr int kTextFieldChrome = 8;
#endif
constexpr int kTextFieldChromeHeight = 2;

std::string ClassName(const wxWindow* w)
{
    const char* raw = typeid(*w).name();
#ifdef __GNUG__
    int status = 0;
    char* readable = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    if (status == 0 && readable) {
        std::string out(readable);
        std::free(readable);
        return out;
    }
#endif
    return raw;
}

wxString ShownText(const wxWindow* w)
{
    if (auto* t = dynamic_cast<const wxTextCtrl*>(w))
        return t->GetValue();
    if (auto* s = dynamic_cast<const wxStaticText*>(w))
        return s->GetLabelText();
    return w->GetLabel();
}

std::string Describe(const wxWindow* w)
{
    std::string out = ClassName(w);
    wxString text = ShownText(w);
    text.Replace("\n", "\\n");
    if (!text.empty())
        out += " \"" + (text.length() > 30 ? text.Left(30) + "..." : text).utf8_string() + "\"";
    const wxRect r = w->GetRect();
    out += " at (" + std::to_string(r.x) + "," + std::to_string(r.y) + ") " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
    return out;
}

std::string Text(const wxRect& r)
{
    return "(" + std::to_string(r.x) + "," + std::to_string(r.y) + ") " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

wxSize Extent(wxWindow* w, const wxString& text)
{
    wxClientDC dc(w);
    dc.SetFont(w->GetFont());
    return dc.GetMultiLineTextExtent(text);
}

// The area in which a window shows its children, and where a child lies in
// it: a scrolled window shows its whole virtual area, one part at a time.
// A window named "viewport" scrolls up and down by moving its children:
// it shows them from the top of the highest to the bottom of the lowest,
// across its own width only.
bool IsViewport(wxWindow* w)
{
    return w->GetName() == "viewport";
}

int ViewportScroll(wxWindow* w)
{
    int top = 0;
    for (wxWindow* child : w->GetChildren())
        if (!child->IsTopLevel() && child->IsShown())
            top = std::min(top, child->GetPosition().y);
    return -top;
}

wxRect ChildArea(wxWindow* w)
{
    if (dynamic_cast<wxScrollHelperBase*>(w))
        return wxRect(wxPoint(0, 0), w->GetVirtualSize());
    if (IsViewport(w)) {
        wxRect area(wxPoint(0, 0), w->GetClientSize());
        const int scroll = ViewportScroll(w);
        for (wxWindow* child : w->GetChildren())
            if (!child->IsTopLevel() && child->IsShown())
                area.height = std::max(area.height, child->GetRect().GetBottom() + 1 + scroll);
        return area;
    }
    return wxRect(wxPoint(0, 0), w->GetClientSize());
}

wxRect ChildRect(wxWindow* parent, wxWindow* child)
{
    wxRect r = child->GetRect();
    if (auto* scrolled = dynamic_cast<wxScrollHelperBase*>(parent))
        r.SetPosition(scrolled->CalcUnscrolledPosition(r.GetPosition()));
    else if (IsViewport(parent))
        r.y += ViewportScroll(parent);
    return r;
}

void Walk(wxWindow* w, std::vector<std::string>& out)
{
    std::vector<std::pair<wxWindow*, wxRect>> shown;
    for (wxWindow* child : w->GetChildren())
        if (!child->IsTopLevel() && child->IsShown())
            shown.emplace_back(child, ChildRect(w, child));

    const wxRect area = ChildArea(w);
    for (const auto& [child, rect] : shown) {
        const wxSize least = child->GetMinSize();
        // A rule drawn one pixel thin (a line or a picture that asks for
        // no more) is not squeezed.
        const bool rule = dynamic_cast<wxStaticLine*>(child) ||
                          (least.x > 0 && least.y > 0 && rect.width >= least.x && rect.height >= least.y);
        if (!rule && (rect.width < 2 || rect.height < 2))
            out.push_back(Describe(child) + " is squeezed to nothing in " + Describe(w));
        else if (child->GetContainingSizer() && (2 * rect.width < least.x || 2 * rect.height < least.y))
            out.push_back(Describe(child) + " is squeezed below half its least size " +
                          std::to_string(least.x) + "x" + std::to_string(least.y) + " in " + Describe(w));
        else if (!area.Contains(rect))
            out.push_back(Describe(child) + " lies outside the area " + Text(area) + " of " + Describe(w));
        const std::string text = TextFault(child);
        if (!text.empty())
            out.push_back(text);
    }
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            const auto& [a, ra] = shown[i];
            const auto& [b, rb] = shown[j];
            // A static box frames its siblings.
            if ((dynamic_cast<wxStaticBox*>(a) && ra.Contains(rb)) ||
                (dynamic_cast<wxStaticBox*>(b) && rb.Contains(ra)))
                continue;
            if (ra.Intersects(rb))
                out.push_back(Describe(a) + " overlaps " + Describe(b) + " in " + Describe(w));
        }
    for (const auto& [child, rect] : shown)
        Walk(child, out);
}

}  // namespace

std::string TextFault(wxWindow* w)
{
    const wxSize size = w->GetSize();
    auto fault = [&](const wxSize& need) {
        return Describe(w) + " cannot show its text, which needs " + std::to_string(need.x) + "x" +
               std::to_string(need.y);
    };
    // Texts a control shows in boxes of its own: each (for a value box, the
    // value of either end of its range) fits its box.
    if (auto* shows = dynamic_cast<ShowsTexts*>(w)) {
        wxClientDC dc(w);
        for (const ::ShownText& t : shows->ShownTexts()) {
            if (t.text.empty())
                continue;
            dc.SetFont(t.font);
            wxSize need = dc.GetMultiLineTextExtent(t.text);
            if (t.kind == ::ShownText::kField)
                need += wxSize(kTextFieldChrome, kTextFieldChromeHeight);
            if (need.x > t.box.width || need.y > t.box.height)
                return Describe(w) + " cannot show \"" + t.text.utf8_string() + "\" in its " +
                       (t.kind == ::ShownText::kField ? "field " : "box ") + Text(t.box) + ", which needs " +
                       std::to_string(need.x) + "x" + std::to_string(need.y);
        }
    }
    if (auto* s = dynamic_cast<wxStaticText*>(w)) {
        // A text that ellipsizes is cut where it does not fit, as any other.
        const wxString text = s->GetLabelText();
        if (text.empty())
            return {};
        const wxSize need = Extent(w, text);
        const wxSize client = w->GetClientSize();
        if (need.x > client.x || need.y > client.y)
            return fault(need);
        return {};
    }
    if (auto* b = dynamic_cast<Button*>(w)) {
        const wxSize client = w->GetClientSize();
        wxClientDC dc(w);
        dc.SetFont(w->GetFont());
        const wxString text = b->FittingLabel(dc, client.x);
        if (text.empty())
            return {};
        // A shorter alternative ("Sel" for "Select") is a cut label too.
        if (text != b->GetLabel())
            return Describe(w) + " shows \"" + text.utf8_string() + "\" for its label";
        // Inside the button's frame.
        const wxSize need = dc.GetMultiLineTextExtent(text) + wxSize(4, 2);
        if (need.x > client.x || need.y > client.y)
            return fault(need);
        return {};
    }
    if (auto* t = dynamic_cast<wxTextCtrl*>(w)) {
        if (t->IsMultiLine() || t->HasFlag(wxTE_PASSWORD) || t->GetValue().empty())
            return {};
        // The field's padding and frame beside the text, its frame above
        // and below: a line of the field's font fits whole.
        const wxSize need = Extent(w, t->GetValue()) + wxSize(kTextFieldChrome, kTextFieldChromeHeight);
        if (need.x > size.x || need.y > size.y)
            return fault(need);
        return {};
    }
    if (dynamic_cast<wxCheckBoxBase*>(w) || dynamic_cast<wxRadioButton*>(w)) {
        if (ShownText(w).empty())
            return {};
        // The box and its text, and a whole line of the text.
        const wxSize need(w->GetBestSize().x, Extent(w, ShownText(w)).y);
        if (need.x > size.x || need.y > size.y)
            return fault(need);
    }
    return {};
}

std::vector<std::string> Faults(wxWindow* root)
{
    std::vector<std::string> out;
    if (root && root->IsShown())
        Walk(root, out);
    return out;
}

}  // namespace layoutcheck
