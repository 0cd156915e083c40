// The program's check box: it shows what the toolkit's renderer draws for
// each look, from pictures drawn once for all check boxes, is laid out as
// the toolkit's check box is, and behaves as it does (a click or Space
// toggles and tells, SetValue does not, a disabled box ignores input).
#include <wx/checkbox.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include <functional>
#include <iterator>
#include <utility>
#include <vector>

#include "widgets/checkbox.h"
#include "widgets_test_util.h"

namespace {

class CheckBoxTest : public wtest::ThemedFrameTest {
protected:
    wxSize FrameSize() const override { return wxSize(640, 400); }
};

// The control as the renderer and the DC draw it, without the control's
// paint: its background, the box at `box` with `flags`, the label at
// `label` in `colour`, and the toolkit's focus frame around it all.
wxImage Expected(CheckBox* c, const wxRect& box, int flags, const wxPoint& label, const wxColour& colour,
                 bool focus)
{
    const wxSize size = c->GetClientSize();
    wtest::Canvas canvas(size.x, size.y, c->BackgroundShown());
    wxRendererNative::Get().DrawCheckBox(c, canvas.dc, box, flags);
    if (!c->GetLabelText().empty()) {
        canvas.dc.SetFont(c->GetFont());
        canvas.dc.SetTextForeground(colour);
        canvas.dc.DrawText(c->GetLabelText(), label);
    }
    if (focus)
        wxRendererNative::Get().DrawFocusRect(c, canvas.dc, wxRect(size));
    return canvas.Image();
}

// Every look a box shows is what the renderer draws with the flags of that
// state (hover, focus, disabled, checked, the label on the left), with the
// label in the window's colours (grey when disabled, unless it has its own
// colour); each look is drawn into a picture once and later boxes in that
// look copy it; a change of the theme draws the box again.
TEST_F(CheckBoxTest, EachLookIsTheRenderersDrawnOnceForAllBoxes)
{
    auto* a = new CheckBox(panel, wxID_ANY, "&Mute", wxPoint(10, 10));
    auto* b =
        new CheckBox(panel, wxID_ANY, "AES-3 SRC Bypass", wxPoint(10, 50), wxDefaultSize, wxALIGN_RIGHT);
    auto* lone = new CheckBox(panel, wxID_ANY, "", wxPoint(10, 90));
    auto* own = new CheckBox(panel, wxID_ANY, "Gnd Lift", wxPoint(10, 130));
    own->SetForegroundColour(wxColour(200, 30, 40));
    const wxColour text = a->GetForegroundColour(), grey = wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
    const wxSize box = wxRendererNative::Get().GetCheckBoxSize(a);
    struct Look {
        const char* name;
        CheckBox* box;
        std::function<void()> show;
        int flags;
        wxColour colour;
        bool focus;
    };
    const Look looks[] = {
        {"unchecked", a, [a] { a->SetValue(false); }, 0, text, false},
        {"checked", a, [a] { a->SetValue(true); }, wxCONTROL_CHECKED, text, false},
        {"hover", a, [a] { guitest::Enter(a, wxPoint(5, 5)); }, wxCONTROL_CHECKED | wxCONTROL_CURRENT, text,
         false},
        {"focused", a,
         [a] {
             guitest::Leave(a);
             a->SetFocus();
             ASSERT_TRUE(guitest::WaitFor([a] { return a->HasFocus(); }));
         },
         wxCONTROL_CHECKED | wxCONTROL_FOCUSED, text, true},
        {"disabled", a, [a] { a->Enable(false); }, wxCONTROL_CHECKED | wxCONTROL_DISABLED, grey, false},
        {"disabled unchecked", a, [a] { a->SetValue(false); }, wxCONTROL_DISABLED, grey, false},
        {"label on the left", b, [b] { b->SetValue(true); }, wxCONTROL_CHECKED, text, false},
        {"no label", lone, [lone] { lone->SetValue(true); }, wxCONTROL_CHECKED, text, false},
        {"own colour, disabled", own, [own] { own->Enable(false); }, wxCONTROL_DISABLED,
         wxColour(200, 30, 40), false},
    };
    for (const Look& look : looks) {
        look.show();
        wxClientDC dc(look.box);
        const CheckBox::Places places = look.box->Layout(dc);
        EXPECT_EQ(places.box.GetSize(), box) << look.name;
        const wxImage shown = guitest::Capture(look.box);
        EXPECT_TRUE(wtest::SamePixels(
            shown, Expected(look.box, places.box, look.flags, places.label, look.colour, look.focus)))
            << look.name;
    }
    // Back to looks seen before, now on other boxes too: no box is drawn;
    // and each box keeps the pictures of both its values.
    a->Enable(true);
    own->Enable(true);
    const size_t drawn = CheckBox::BoxesDrawn();
    CheckBox* const boxes[] = {a, b, lone, own};
    size_t pictures[std::size(boxes)] = {};
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < std::size(boxes); ++i) {
            boxes[i]->SetValue(true);
            guitest::Capture(boxes[i]);
            boxes[i]->SetValue(false);
            guitest::Capture(boxes[i]);
            if (round == 0)
                pictures[i] = boxes[i]->PicturesDrawn();
            else
                EXPECT_EQ(boxes[i]->PicturesDrawn(), pictures[i]) << "box " << i;
        }
    }
    EXPECT_EQ(CheckBox::BoxesDrawn(), drawn);
    // Another theme: drawn again, once for all boxes of that look.
    SolidPicture(19, wxColour(0, 200, 0));
    guitest::Capture(a);
    guitest::Capture(lone);
    EXPECT_EQ(CheckBox::BoxesDrawn(), drawn + 1);
    EXPECT_LE(CheckBox::BoxesKept(), CheckBox::kMaxBoxes);
    // Another system theme (the toolkit's): the box's own picture and the
    // shared one are drawn again.
    const size_t before = a->PicturesDrawn();
    wxSysColourChangedEvent changed;
    a->ProcessWindowEvent(changed);
    guitest::Capture(a);
    EXPECT_EQ(a->PicturesDrawn(), before + 1);
    EXPECT_EQ(CheckBox::BoxesDrawn(), drawn + 2);
}

// Where the toolkit's check box puts its box and label, and how large it
// is: the best size of the toolkit's check box of the same label and
// alignment (so a page laid out for it keeps its layout), the box and the
// label's letters at the same places, also when the control is taller.
TEST_F(CheckBoxTest, IsLaidOutAsTheToolkitsCheckBox)
{
    struct Case {
        const char* label;
        long style;
        wxSize size;
    };
    const Case cases[] = {
        {"Mute", 0, wxDefaultSize},  {"Allow preset recall (with front locked)", 0, wxDefaultSize},
        {"", 0, wxDefaultSize},      {"AES-3 SRC Bypass", wxALIGN_RIGHT, wxDefaultSize},
        {"Mute", 0, wxSize(90, 31)}, {"Mute", wxALIGN_RIGHT, wxSize(90, 31)},
    };
    // The sum of the channels' differences over a part of two images.
    auto difference = [](const wxImage& a, const wxImage& b, const wxRect& r) {
        int sum = 0;
        for (int y = r.y; y <= r.GetBottom(); ++y)
            for (int x = r.x; x <= r.GetRight(); ++x)
                sum += std::abs(a.GetRed(x, y) - b.GetRed(x, y)) +
                       std::abs(a.GetGreen(x, y) - b.GetGreen(x, y)) +
                       std::abs(a.GetBlue(x, y) - b.GetBlue(x, y));
        return sum;
    };
    // Side by side on one panel, taken in one capture (a toolkit control
    // gives no sign of having painted: each capture of one waits a while).
    std::vector<std::pair<wxCheckBox*, CheckBox*>> shown;
    for (const Case& c : cases) {
        const int y = 60 * int(shown.size());
        auto* native = new wxCheckBox(panel, wxID_ANY, c.label, wxPoint(0, y), c.size, c.style);
        auto* own = new CheckBox(panel, wxID_ANY, c.label, wxPoint(320, y), c.size, c.style);
        native->SetValue(true);
        own->SetValue(true);
        shown.emplace_back(native, own);
    }
    const wxImage screen = guitest::Capture(panel);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        auto [native, own] = shown[i];
        EXPECT_EQ(own->GetBestSize(), native->GetBestSize()) << c.label;
        ASSERT_EQ(own->GetSize(), native->GetSize()) << c.label;
        const wxImage theirs = screen.GetSubImage(native->GetRect()),
                      ours = screen.GetSubImage(own->GetRect());
        wxClientDC dc(own);
        const wxRect box = own->Layout(dc).box.Inflate(2).Intersect(wxRect(own->GetClientSize()));
        // The same picture within the shades of anti-aliasing.
        EXPECT_LT(difference(theirs, ours, box), 3 * box.width * box.height / 10) << c.label;
        // The letters (the toolkit's label is hinted otherwise: its shades
        // differ) span the same pixels.
        auto letters = [&](const wxImage& img) {
            const wxColour bg = own->BackgroundShown();
            wxRect r;
            for (int y = 0; y < img.GetHeight(); ++y)
                for (int x = 0; x < img.GetWidth(); ++x)
                    if (!box.Contains(x, y) && !guitest::Near(guitest::PixelAt(img, x, y), bg, 120))
                        r = r.IsEmpty() ? wxRect(x, y, 1, 1) : r.Union(wxRect(x, y, 1, 1));
            return r;
        };
        const wxRect theirLetters = letters(theirs), ourLetters = letters(ours);
        EXPECT_EQ(theirLetters.IsEmpty(), wxString(c.label).empty()) << c.label;
        EXPECT_LE(std::abs(ourLetters.x - theirLetters.x), 1) << c.label;
        EXPECT_LE(std::abs(ourLetters.y - theirLetters.y), 1) << c.label;
        EXPECT_LE(std::abs(ourLetters.GetRight() - theirLetters.GetRight()), 1) << c.label;
        EXPECT_LE(std::abs(ourLetters.GetBottom() - theirLetters.GetBottom()), 1) << c.label;
    }
}

// A click (press and release inside) toggles and sends one wxEVT_CHECKBOX
// holding the new value, as Space does; a release outside, SetValue, and
// any input while disabled change or send nothing.
TEST_F(CheckBoxTest, AClickOrSpaceTogglesAndTells)
{
    auto* c = new CheckBox(panel, wxID_ANY, "Mute", wxPoint(10, 10));
    wtest::EventLog<> log(c, wxEVT_CHECKBOX);
    const bool clicked = guitest::ServerClick(c, wxPoint(10, 10), [&] { return log.events.size() == 1; });
    guitest::ParkPointer();
    ASSERT_TRUE(clicked);
    EXPECT_TRUE(c->GetValue());
    EXPECT_TRUE(log.events[0].IsChecked());
    EXPECT_EQ(log.events[0].GetInt(), 1);
    EXPECT_EQ(log.events[0].GetEventObject(), c);
    EXPECT_EQ(wxWindow::FindFocus(), c);
    guitest::PressKey(c, WXK_SPACE);
    EXPECT_FALSE(c->GetValue());
    ASSERT_EQ(log.Count(), 2u);
    EXPECT_FALSE(log.events[1].IsChecked());
    EXPECT_EQ(log.events[1].GetInt(), 0);
    // Pressed, then released away from it.
    guitest::LeftDown(c, wxPoint(10, 10));
    guitest::LeftUp(c, wxPoint(10, 200));
    EXPECT_FALSE(c->GetValue());
    c->SetValue(true);
    EXPECT_TRUE(c->GetValue());
    c->Enable(false);
    EXPECT_FALSE(c->CanAcceptFocus());
    guitest::Click(c, wxPoint(10, 10));
    guitest::PressKey(c, WXK_SPACE);
    EXPECT_TRUE(c->GetValue());
    EXPECT_EQ(log.Count(), 2u);
    c->Enable(true);
    EXPECT_TRUE(c->CanAcceptFocus());
}

// Tab moves the focus on from a check box, as from the toolkit's.
TEST_F(CheckBoxTest, TabMovesTheFocusOn)
{
    auto* a = new CheckBox(panel, wxID_ANY, "Mute", wxPoint(10, 10));
    auto* b = new CheckBox(panel, wxID_ANY, "Polarity", wxPoint(10, 40));
    a->SetFocus();
    ASSERT_TRUE(guitest::WaitFor([&] { return a->HasFocus(); }));
    guitest::PressKey(a, WXK_TAB);
    EXPECT_TRUE(guitest::WaitFor([&] { return b->HasFocus(); }));
    guitest::PressKey(b, WXK_TAB, wxMOD_SHIFT);
    EXPECT_TRUE(guitest::WaitFor([&] { return a->HasFocus(); }));
}

// A new label shows and sizes the box anew; the mnemonic's '&' stays in the
// label and is not drawn.
TEST_F(CheckBoxTest, ANewLabelShowsAndSizesTheBox)
{
    auto* c = new CheckBox(panel, wxID_ANY, "Mute", wxPoint(10, 10));
    const wxSize before = c->GetBestSize();
    const wxImage mute = guitest::Capture(c);
    c->SetLabel("&Mute all");
    EXPECT_EQ(c->GetLabel(), "&Mute all");
    EXPECT_EQ(c->GetLabelText(), "Mute all");
    EXPECT_EQ(c->GetBestSize().x - before.x, c->GetTextExtent("Mute all").x - c->GetTextExtent("Mute").x);
    c->SetSize(c->GetBestSize());
    const wxImage all = guitest::Capture(c);
    ASSERT_EQ(all.GetWidth(), c->GetBestSize().x);
    // The old label's part is the same; the new letters show beside it.
    EXPECT_TRUE(wtest::SamePixels(all.GetSubImage(wxRect(0, 0, before.x - 8, before.y)),
                                  mute.GetSubImage(wxRect(0, 0, before.x - 8, before.y))));
    EXPECT_FALSE(wtest::SamePixels(all.GetSubImage(wxRect(before.x, 0, all.GetWidth() - before.x, before.y)),
                                   wxImage(all.GetWidth() - before.x, before.y)));
    c->SetLabel("&Mute");
    EXPECT_EQ(c->GetBestSize(), before);
    c->SetSize(c->GetBestSize());
    EXPECT_TRUE(wtest::SamePixels(guitest::Capture(c), mute));
}

}  // namespace
