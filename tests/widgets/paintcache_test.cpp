// What the controls keep between paints: text extents per text and font,
// the toolkit's default attributes and the buttons' bodies. A kept value
// must never outlive what it was measured from: a new label or font is
// measured again, another size, colour or focus draws another body.
#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include <cstring>
#include <functional>
#include <vector>
#include <iterator>

#include "widgets/button.h"
#include "widgets/drawing.h"
#include "widgets/fader.h"
#include "widgets/paintcache.h"
#include "widgets/rotary.h"
#include "widgets/segmented.h"
#include "widgets_test_util.h"

namespace {

class PaintCache : public wtest::ThemedFrameTest {};

using wtest::SamePixels;

TEST_F(PaintCache, TextsAreMeasuredOncePerTextAndFontAndAgainForANewFont)
{
    wxClientDC dc(panel);
    wxFont font = ResProv::GetFont(2);
    dc.SetFont(font);
    TextExtentCache cache;
    EXPECT_EQ(cache.Get(dc, "Polarity"), dc.GetTextExtent("Polarity"));
    EXPECT_EQ(cache.Get(dc, "Mute"), dc.GetTextExtent("Mute"));
    EXPECT_EQ(cache.Get(dc, "Polarity"), dc.GetTextExtent("Polarity"));
    EXPECT_EQ(cache.Measured(), 2u);
    // Another font object describing the same font: nothing to measure.
    dc.SetFont(wxFont(font));
    cache.Get(dc, "Mute");
    EXPECT_EQ(cache.Measured(), 2u);
    // A larger font: measured again, and the extent grows with it.
    const wxSize small = cache.Get(dc, "Polarity");
    wxFont large = font;
    large.SetPointSize(font.GetPointSize() * 2);
    dc.SetFont(large);
    const wxSize big = cache.Get(dc, "Polarity");
    EXPECT_EQ(big, dc.GetTextExtent("Polarity"));
    EXPECT_GT(big.x, small.x);
    EXPECT_EQ(cache.Measured(), 3u);
    // A label changed again and again keeps only a bounded list.
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(cache.Get(dc, wxString::Format("%d", i)), dc.GetTextExtent(wxString::Format("%d", i)));
}

// A label drawn straight through the paint DC's graphics context looks
// exactly as the DC's own DrawText draws it: same font, colour and place,
// with a transparent background and with a filled one (drawn by the DC).
TEST_F(PaintCache, LabelTextDrawsTheSamePixelsAsTheDcsOwnDrawText)
{
    auto draw = [](bool own, wxBrushStyle background) {
        wxBitmap bmp(120, 40, 24);
        wxMemoryDC dc(bmp);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetFont(ResProv::GetFont(2));
        dc.SetTextForeground(wxColour(200, 30, 40));
        dc.SetTextBackground(wxColour(20, 200, 40));
        dc.SetBackgroundMode(background);
        for (int i = 0; i < 3; ++i) {
            const wxString text = wxString::Format("Out %d", i + 1);
            if (own)
                dc.DrawText(text, 3 + 38 * i, 5 + 9 * i);
            else
                DrawLabelText(dc, text, 3 + 38 * i, 5 + 9 * i);
        }
        dc.SelectObject(wxNullBitmap);
        return bmp.ConvertToImage();
    };
    {
        wxBitmap probe(4, 4, 24);
        wxMemoryDC dc(probe);
        // Drawn through a graphics context here, as paint DCs are on GTK 3.
        ASSERT_NE(dc.GetGraphicsContext(), nullptr);
    }
    for (wxBrushStyle background : {wxBRUSHSTYLE_TRANSPARENT, wxBRUSHSTYLE_SOLID}) {
        const wxImage own = draw(true, background), label = draw(false, background);
        ASSERT_TRUE(own.IsOk() && label.IsOk());
        EXPECT_EQ(0,
                  std::memcmp(own.GetData(), label.GetData(), size_t(own.GetWidth()) * own.GetHeight() * 3))
            << "background style " << int(background);
        // Something was drawn at all.
        const wxImage blank = [] {
            wxBitmap bmp(120, 40, 24);
            wxMemoryDC dc(bmp);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            dc.SelectObject(wxNullBitmap);
            return bmp.ConvertToImage();
        }();
        EXPECT_NE(0,
                  std::memcmp(own.GetData(), blank.GetData(), size_t(own.GetWidth()) * own.GetHeight() * 3));
    }
}

// A button measures its label once, yet a new label or a new font still
// changes which label fits its width (the extents are measured again).
TEST_F(PaintCache, AButtonsFittingLabelFollowsItsLabelAndFont)
{
    auto* b = new Button(panel, wxID_ANY, "Mute");
    b->shortLabel = "M";
    wxClientDC dc(b);
    dc.SetFont(b->GetFont());
    const int width = dc.GetTextExtent("Mute").x + 6;  // "Mute" fits
    EXPECT_EQ(b->FittingLabel(dc, width), "Mute");
    b->SetLabel("Mutes all");
    EXPECT_EQ(b->FittingLabel(dc, width), "M");
    b->SetLabel("Mute");
    EXPECT_EQ(b->FittingLabel(dc, width), "Mute");
    wxFont large = b->GetFont();
    large.SetPointSize(large.GetPointSize() * 2);
    b->SetFont(large);
    dc.SetFont(b->GetFont());
    EXPECT_EQ(b->FittingLabel(dc, width), "M");
}

// Segments, buttons and faders paint each look they show from a picture
// drawn once: the screen shows exactly what their Draw draws, for the look
// they have now (a device change moving a selection, flipping a toggle or
// moving a fader's thumb shows), a look seen before is not drawn again, and
// one never seen (another colour role, another title) is drawn. A fader's
// picture is of its body only: its thumb is drawn over it at every value.
TEST_F(PaintCache, SegmentsButtonsAndFadersShowEachLookFromAPictureDrawnOnce)
{
    const wxString labels[] = {"18 dBu", "21 dBu", "24 dBu"};
    auto* s = new SegmentedButtons(panel, wxID_ANY, labels, 3);
    s->SetSize(0, 0, 130, 24);
    auto* t = new ColourToggleButton(panel, wxID_ANY, "Mute", wxPoint(0, 40), wxSize(80, 28));
    auto* f =
        new VertFader(panel, wxID_ANY, -80, 0, 15, Law::kLinear, "Gain", wxPoint(150, 0), wxSize(60, 240));
    struct Row {
        const char* name;
        wxWindow* window;
        std::function<void(int)> show;  // looks 0 and 1, then 2: another colour role or title
        std::function<void(wxDC&)> draw;
        std::function<size_t()> drawn;
        size_t picturesOfTwoLooks;
        std::function<wxRect()> child;  // a window of its own inside it (not drawn by Draw)
    };
    const Row rows[] = {
        {"segments", s,
         [s](int look) {
             s->selection = look == 1 ? 2 : 0;
             if (look == 2)
                 s->selectionRole = kRoleHighlightEnabled;
         },
         [s](wxDC& dc) { s->Draw(dc); }, [s] { return s->PicturesDrawn(); }, 2, [] { return wxRect(); }},
        {"colour toggle", t,
         [t](int look) {
             t->SetValue(look != 0);
             if (look == 2)
                 t->SetOnColourRole(kRoleHighlightEnabled);
         },
         [t](wxDC& dc) { t->Draw(dc); }, [t] { return t->PicturesDrawn(); }, 2, [] { return wxRect(); }},
        {"fader", f,
         [f](int look) {
             f->SetValue(look == 1 ? -30.0 : -6.0);
             if (look == 2)
                 f->SetLabel("Trim");
         },
         [f](wxDC& dc) { f->Paint(dc); }, [f] { return f->PicturesDrawn(); }, 1,
         [f] { return f->GetValueBox()->GetRect(); }},
    };
    for (const Row& row : rows) {
        auto drawn = [&] {
            const wxSize size = row.window->GetClientSize();
            wtest::Canvas canvas(size.x, size.y);
            row.draw(canvas.dc);
            return canvas.Image();
        };
        auto same = [&](wxImage a, wxImage b) {
            if (a.GetSize() != b.GetSize())
                return false;
            const wxRect child = row.child().Intersect(wxRect(a.GetSize()));
            if (!child.IsEmpty()) {
                a.SetRGB(child, 0, 0, 0);
                b.SetRGB(child, 0, 0, 0);
            }
            return SamePixels(a, b);
        };
        std::vector<wxImage> shown;
        const size_t before = row.drawn();
        for (int look : {0, 1}) {
            row.show(look);
            shown.push_back(guitest::Capture(row.window));
            EXPECT_TRUE(same(shown.back(), drawn())) << row.name << " look " << look;
        }
        EXPECT_FALSE(same(shown[0], shown[1])) << row.name << ": the change shows";
        const size_t pictures = row.drawn();
        EXPECT_LE(pictures - before, row.picturesOfTwoLooks) << row.name;
        row.show(0);
        EXPECT_TRUE(same(guitest::Capture(row.window), shown[0])) << row.name;
        row.show(1);
        EXPECT_TRUE(same(guitest::Capture(row.window), shown[1])) << row.name;
        EXPECT_EQ(row.drawn(), pictures) << row.name << ": both looks were kept";
        row.show(2);
        const wxImage recoloured = guitest::Capture(row.window);
        EXPECT_TRUE(same(recoloured, drawn())) << row.name;
        EXPECT_FALSE(same(recoloured, shown[1])) << row.name << ": the new colour shows";
        EXPECT_EQ(row.drawn(), pictures + 1) << row.name;
    }
}

// A kept picture of a look never outlives the theme it was drawn from: a
// button's picture replaced in the theme store shows at its next paint.
TEST_F(PaintCache, AKeptLookIsDrawnAgainAfterTheThemeChanged)
{
    SolidPicture(19, wxColour(0, 200, 0));
    auto* b = new Button(panel, wxID_ANY, "", wxPoint(10, 10), wxSize(40, 30));
    b->SetImage(19);
    EXPECT_EQ(guitest::PixelAt(guitest::Capture(b), 20, 15), wxColour(0, 200, 0));
    const size_t pictures = b->PicturesDrawn();
    SolidPicture(19, wxColour(0, 0, 200));
    EXPECT_EQ(guitest::PixelAt(guitest::Capture(b), 20, 15), wxColour(0, 0, 200));
    EXPECT_EQ(b->PicturesDrawn(), pictures + 1);
}

// The knob, fader and button keep the toolkit's default attributes: the
// same font and colours as the toolkit's own look-up, which the cache makes
// once (and again once cleared, as a change of the system's colours does).
TEST_F(PaintCache, DefaultAttributesAreTheToolkitsAndLookedUpOnce)
{
    auto* b = new Button(panel, wxID_ANY, "Mute");
    auto* f =
        new VertFader(panel, wxID_ANY, -80, 0, 15, Law::kLinear, "Gain", wxPoint(60, 0), wxSize(60, 140));
    auto* r =
        new Rotary(panel, wxID_ANY, -80, 0, 15, Law::kLinear, "Gain", wxPoint(120, 0), wxSize(120, 100));
    for (wxControl* c : std::initializer_list<wxControl*>{b, f, r}) {
        const wxVisualAttributes own = c->wxControl::GetDefaultAttributes();
        const wxVisualAttributes kept = c->GetDefaultAttributes();
        EXPECT_EQ(kept.font, own.font) << c->GetClassInfo()->GetClassName();
        EXPECT_EQ(kept.colFg, own.colFg);
        EXPECT_EQ(kept.colBg, own.colBg);
        // As the paint DC takes them.
        EXPECT_EQ(c->GetForegroundColour(), own.colFg);
    }
    DefaultAttributesCache cache;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(cache.Get(*b).colFg, b->wxControl::GetDefaultAttributes().colFg);
    EXPECT_EQ(cache.LookUps(), 1u);
    cache.Clear();
    cache.Get(*b);
    EXPECT_EQ(cache.LookUps(), 2u);
}

// A body copied from the cache shows exactly the pixels of the background
// and body drawn straight onto the DC, for every kind (size, each colour,
// focus) and whichever kind was drawn before it; each kind is drawn once,
// and the least recently used goes once the cache is full.
TEST_F(PaintCache, WidgetBodiesCopiedShowTheBodyDrawnForTheirKind)
{
    struct Kind {
        int w, h;
        wxColour background, top, bottom, frame;
        bool focused;
    };
    const wxColour bg(30, 30, 40), top(200, 200, 210), bottom(120, 120, 130), frame(10, 10, 10);
    const Kind kinds[] = {
        {40, 40, bg, top, bottom, frame, false},
        {40, 40, bg, top, bottom, frame, true},
        {40, 24, bg, top, bottom, frame, false},
        {24, 40, bg, top, bottom, frame, false},
        {40, 40, wxColour(90, 30, 40), top, bottom, frame, false},
        {40, 40, bg, wxColour(250, 120, 20), bottom, frame, false},
        {40, 40, bg, top, wxColour(20, 160, 240), frame, false},
        {40, 40, bg, top, bottom, wxColour(240, 240, 0), false},
        {40, 40, bg, top, bottom, wxColour(240, 240, 0), true},
    };
    auto direct = [](const Kind& k) {
        wtest::Canvas c(k.w, k.h);
        c.dc.SetBackground(wxBrush(k.background));
        c.dc.Clear();
        DrawWidgetBody(c.dc, 0, 0, k.w, k.h, k.top, k.bottom, k.frame, k.focused);
        return c.Image();
    };
    auto cached = [](const Kind& k) {
        wtest::Canvas c(k.w, k.h);
        WidgetBodyCache::Draw(c.dc, k.w, k.h, k.background, k.top, k.bottom, k.frame, k.focused);
        return c.Image();
    };
    const auto same = SamePixels;
    WidgetBodyCache::Clear();
    const size_t drawn = WidgetBodyCache::Drawn();
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < std::size(kinds); ++i)
            EXPECT_TRUE(same(cached(kinds[i]), direct(kinds[i]))) << "kind " << i << ", round " << round;
    EXPECT_EQ(WidgetBodyCache::Drawn() - drawn, std::size(kinds)) << "each kind drawn once";
    EXPECT_FALSE(same(direct(kinds[0]), direct(kinds[1]))) << "the kinds look different";

    // Full: the kind used longest ago is drawn again, the others are kept.
    for (int k = 0; k < int(WidgetBodyCache::kMaxBodies); ++k)
        cached({10 + k, 20, bg, top, bottom, frame, false});
    EXPECT_EQ(WidgetBodyCache::Kept(), WidgetBodyCache::kMaxBodies);
    const size_t full = WidgetBodyCache::Drawn();
    cached({10 + int(WidgetBodyCache::kMaxBodies) - 1, 20, bg, top, bottom, frame, false});
    EXPECT_EQ(WidgetBodyCache::Drawn(), full);
    EXPECT_TRUE(same(cached(kinds[0]), direct(kinds[0])));
    EXPECT_EQ(WidgetBodyCache::Drawn(), full + 1);
    // Nothing for an empty size.
    wtest::Canvas c(4, 4, wxColour(255, 0, 255));
    WidgetBodyCache::Draw(c.dc, 0, 4, bg, top, bottom, frame, false);
    EXPECT_EQ(c.Image().GetRed(1, 1), 255);
}

// A button follows every change of what its body shows (colour role,
// value, enabling, hover, size) although its bodies come from the cache:
// each state looks as that state drawn with an empty cache.
TEST_F(PaintCache, AButtonsBodyFollowsItsState)
{
    auto* b = new ColourToggleButton(panel, wxID_ANY, "Mute", wxDefaultPosition, wxSize(40, 20));
    auto render = [b] {
        wtest::Canvas c(b->GetClientSize().x, b->GetClientSize().y);
        b->Draw(c.dc);
        return c.Image();
    };
    auto fresh = [&] {
        WidgetBodyCache::Clear();
        return render();
    };
    const auto same = SamePixels;
    const std::function<void()> steps[] = {
        [b] { b->SetColourRole(kRoleHighlightSelection); },
        [b] { b->SetValue(true); },
        [b] { b->Enable(false); },
        [b] {
            b->Enable(true);
            b->state |= Button::kHover;
        },
        [b] {
            b->state &= ~Button::kHover;
            b->SetSize(wxSize(44, 22));
        },
        [b] {
            b->SetColourRole(kRoleWidgetBody);
            b->SetValue(false);
        },
    };
    wxImage before = fresh();
    for (size_t i = 0; i < std::size(steps); ++i) {
        steps[i]();
        const wxImage shown = render();
        EXPECT_TRUE(same(shown, fresh())) << "step " << i;
        EXPECT_FALSE(same(shown, before)) << "step " << i << " changes the look";
        before = shown;
    }
}

// A store of bitmaps the caller makes itself (the knobs' masked arcs):
// each key is made once and the same bitmap handed out again; once full,
// the key used longest ago is made again while the others stay kept.
TEST_F(PaintCache, SharedBitmapsAreMadeOncePerKeyAndTheOldestGoesFirst)
{
    SharedPictures<int> store(3);
    std::vector<int> made;
    auto get = [&](int key) -> const wxBitmap& {
        return store.Get(key, [&] {
            made.push_back(key);
            wxBitmap b(4 + key, 4);
            b.SetMask(new wxMask(b, *wxBLACK));
            return b;
        });
    };
    EXPECT_EQ(get(1).GetWidth(), 5);
    EXPECT_EQ(get(2).GetWidth(), 6);
    EXPECT_EQ(get(3).GetWidth(), 7);
    const wxBitmap& one = get(1);  // 1 is now the most recently used
    EXPECT_EQ(one.GetWidth(), 5);
    EXPECT_NE(one.GetMask(), nullptr) << "the bitmap as made, mask and all";
    EXPECT_EQ(made, (std::vector<int>{1, 2, 3}));
    get(4);  // full: 2, used longest ago, goes
    EXPECT_EQ(store.Kept(), 3u);
    get(1);
    get(3);
    EXPECT_EQ(made, (std::vector<int>{1, 2, 3, 4}));
    get(2);
    EXPECT_EQ(made, (std::vector<int>{1, 2, 3, 4, 2}));
    EXPECT_EQ(store.Drawn(), 5u);
    store.Clear();
    get(1);
    EXPECT_EQ(made.back(), 1);
    EXPECT_EQ(store.Drawn(), 6u);
}

}  // namespace
