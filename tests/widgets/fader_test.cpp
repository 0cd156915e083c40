/*
 * Exercises VertFader and its scale marks by creating faders on a themed test panel, feeding them
 * synthetic wheel, key, mouse, text and focus input, and checking value, box text, layout and
 * painted pixels. The fixture ties the steps together: Make hooks the fader's change event to a
 * recorder, the input helpers pump the event loop, and Events hands over what was recorded and
 * empties the recorder. A test therefore drains one phase before it judges the next. The mark
 * tests at the end need no window and call DefaultFaderMarks directly.
 */
#include "widgets/fader.h"

#include "support/layoutcheck.h"
#include "widgets/button.h"
#include "widgets/valuebox.h"
#include "widgets_test_util.h"

namespace {

using guitest::Capture;
using guitest::PixelAt;

class Faders : public wtest::ThemedFrameTest {
protected:
    wxSize FrameSize() const override { return wxSize(500, 700); }
    // The defaults give a linear fader over 0..10 that starts at its default value 5, the
    // reference for most expectations below. Faders made in one test record into the same list,
    // and the panel owns them as their parent.
    VertFader* Make(wxSize size = wxSize(60, 350), double min = 0, double def = 5, double max = 10,
                    int law = Law::kLinear)
    {
        auto* f = new VertFader(panel, 91, min, def, max, law, "Gain", wxPoint(10, 10), size);
        f->Bind(EVT_FADER, [this](FaderEvent& e) {
            values.push_back(e.GetValue());
            // Recording must not consume the event: Skip lets it go on to further handlers.
            e.Skip();
        });
        wtest::HandDriveRepeatTimer();
        guitest::Pump();
        return f;
    }
    // Pumps first so that changes still queued are counted, then empties the list: a call returns
    // just the events since the previous one.
    std::vector<double> Events()
    {
        guitest::Pump();
        auto out = values;
        values.clear();
        return out;
    }
    // Sends the Enter notification straight to the box, without a key press. A hand-made event has
    // no source, so the event object is set here as the control itself would do.
    void Enter(wxWindow* box)
    {
        wxCommandEvent ev(wxEVT_TEXT_ENTER, box->GetId());
        ev.SetEventObject(box);
        box->ProcessWindowEvent(ev);
        guitest::Pump();
    }
    // Fires the repeat timer by direct calls, so that held-key tests count ticks instead of
    // waiting for real time.
    void Tick(int n)
    {
        for (int i = 0; i < n; ++i)
            RepeatActionTimer::Get()->Notify();
        guitest::Pump();
    }
    std::vector<double> values;
};

TEST_F(Faders, LayoutOfA60By350Fader)
{
    VertFader* f = Make();
    const VertFader::Geometry& g = f->GetGeometry();
    // The numbers hang together: a 40-pixel body leaves 20 for the labels, and the slot is centred
    // in it, 18 + 4 + 18 = 40. The track, from 99 to 290, keeps 22 rows from the up arrow, which
    // ends at 77, and 22 from the down arrow, which starts at 312.
    EXPECT_EQ(g.bodyWidth, 40);
    EXPECT_EQ(g.titleFont, 12);
    EXPECT_EQ(g.valueFont, 10);
    EXPECT_EQ(g.scaleFont, 8);
    EXPECT_EQ(g.box, wxRect(1, 16, 38, 18));
    EXPECT_EQ(g.up, wxRect(1, 39, 38, 38));
    EXPECT_EQ(g.down, wxRect(1, 312, 38, 38));
    EXPECT_EQ(g.thumb.x, 8);
    EXPECT_EQ(g.thumb.GetSize(), wxSize(23, 40));
    EXPECT_EQ(g.thumbHalf, 20);
    EXPECT_EQ(g.slotWidth, 4);
    EXPECT_EQ(g.track, wxRect(18, 99, 4, 191));
    EXPECT_EQ(g.tickX, 5);
    EXPECT_EQ(g.tickWidth, 29);
    EXPECT_EQ(g.travelTop, 102);
    EXPECT_EQ(g.travelLength, 183);
    EXPECT_EQ(g.labelX, 36);
    EXPECT_EQ(f->GetBestSize(), wxSize(60, 350));
    EXPECT_EQ(f->GetValueBox()->GetSize(), wxSize(38, 18));

    // With the scale on the left the body moves right by the 20-pixel label column, so the box
    // goes from x = 1 to 21.
    f->SetStyle(FADER_SCALE_LEFT);
    EXPECT_EQ(f->GetGeometry().box.x, 21);
    EXPECT_EQ(f->GetGeometry().labelX, 25 - 2);
    // Without labels the body takes over their column, 40 + 20 = 60, and wide ticks span it from
    // edge to edge.
    f->SetStyle(FADER_NO_LABELS | FADER_WIDE_TICKS);
    EXPECT_EQ(f->GetGeometry().bodyWidth, 60);
    EXPECT_EQ(f->GetGeometry().tickWidth, 60);
    EXPECT_EQ(f->GetGeometry().tickX, 0);
    auto* unsized = new VertFader(panel, wxID_ANY, "Unsized");
    EXPECT_EQ(unsized->GetBestSize(), wxSize(60, 350));
    unsized->SetStyle(FADER_NO_LABELS);
    EXPECT_EQ(unsized->GetBestSize(), wxSize(40, 350));

    // Body width 80 and height 600: the value font min(14, 21) becomes 13.
    EXPECT_EQ(Make(wxSize(100, 600))->GetGeometry().valueFont, 13);
}

// The value box is widened to the widest value of the range, with the text
// field's padding, up to the fader's whole width; the arrows keep their
// size. A gain fader's "-80.0" was cut at 50 and at 60 pixels.
TEST_F(Faders, ValueBoxShowsBothEndsOfTheRangeWhole)
{
    // The casts give the braced list a single element type, which the range-for needs to deduce
    // it.
    for (int style : {0, int(FADER_SCALE_LEFT), int(FADER_NO_LABELS)})
        for (int width : {50, 60, 80}) {
            SCOPED_TRACE(std::to_string(width) + " px, style " + std::to_string(style));
            VertFader* f = Make(wxSize(width, 350), -80, 0, 15, Law::kLog);
            f->SetStyle(style);
            guitest::Pump();
            const VertFader::Geometry& g = f->GetGeometry();
            const wxRect box = f->GetValueBox()->GetRect();
            EXPECT_EQ(box, g.box);
            EXPECT_TRUE(wxRect(0, 0, width, 350).Contains(box));
            EXPECT_EQ(layoutcheck::TextFault(f), "");
            // SetValue rewrites the box text, so both ends of the range and a value between them
            // are measured in the real control.
            for (double v : {-80.0, -17.5, 15.0}) {
                f->SetValue(v);
                EXPECT_EQ(layoutcheck::TextFault(f->GetValueBox()), "") << v;
            }
            // The arrows and the thumb keep the body's proportions.
            EXPECT_LE(g.up.width, g.bodyWidth);
            EXPECT_GE(g.up.x, g.offsetX);
            // The faders share one position, so each must go before the next is made, or they
            // would pile up on the panel.
            f->Destroy();
        }
    // A range whose ends fit keeps the box of the body: 38 pixels of a
    // 60-pixel fader's 40.
    EXPECT_EQ(Make(wxSize(60, 350), 0, 1, 9)->GetGeometry().box, wxRect(1, 16, 38, 18));
}

TEST_F(Faders, ScaleDetailFollowsTheHeight)
{
    // Detail appears in stages as the fader grows: first one-row major ticks, then a second row
    // for them together with the minor ticks, and the labels last.
    struct Case {
        int height;
        bool major, majorTwoRows, minor, labels;
    } cases[] = {
        {90, false, false, false, false},
        {100, true, false, false, false},
        {130, true, true, true, false},
        {220, true, true, true, true},
    };
    const wxColour ink(250, 0, 0);
    for (const Case& c : cases) {
        VertFader* f = Make(wxSize(60, c.height));
        // A colour of the test's own makes the scale recognisable in the picture. The two marks, a
        // labelled major one at 8 and a plain one at 2, lie on either side of the current value 5.
        f->SetForegroundColour(ink);
        f->m_marks.clear();
        f->m_marks.Add({8, ScaleMark::kMajor, "88"});
        f->m_marks.Add({2, 0, ""});
        const wxImage img = Capture(f);
        const VertFader::Geometry& g = f->GetGeometry();
        const int x = g.tickX;
        EXPECT_EQ(PixelAt(img, x, f->RowOfValue(8)) == ink, c.major) << c.height;
        EXPECT_EQ(PixelAt(img, x, f->RowOfValue(8) + 1) == ink, c.majorTwoRows) << c.height;
        EXPECT_EQ(PixelAt(img, x, f->RowOfValue(2)) == ink, c.minor) << c.height;
        // Counts label pixels in the 16 rows around the mark. Smoothed text blends with the
        // background, so a near match is enough here, while the ticks above must match exactly.
        int labelInk = 0;
        for (int y = f->RowOfValue(8) - 8; y < f->RowOfValue(8) + 8; ++y)
            for (int lx = g.labelX; lx < 60; ++lx)
                labelInk += guitest::Near(PixelAt(img, lx, y), ink, 120);
        EXPECT_EQ(labelInk > 0, c.labels) << c.height;
        f->Destroy();
    }
}

TEST_F(Faders, SettersClampAndOnlyUserChangesNotify)
{
    VertFader* f = Make();
    f->SetValue(-100);
    EXPECT_EQ(f->GetValue(), 0);
    f->SetValue(99);
    EXPECT_EQ(f->GetValue(), 10);
    EXPECT_TRUE(Events().empty());
    EXPECT_FALSE(f->SetValueAndNotify(12));  // clamps to the current 10
    // The clamped value is what counts: -3.5 becomes 0, which differs from the current 10, so the
    // call returns true and the event carries 0.
    EXPECT_TRUE(f->SetValueAndNotify(-3.5));
    EXPECT_EQ(f->GetValueBox()->GetValue(), "0.0");
    EXPECT_TRUE(f->SetValueAndNotify(2.25));
    EXPECT_EQ(f->GetValueBox()->GetValue(), "2.2");  // one decimal, rounded half to even
    EXPECT_EQ(Events(), (std::vector<double>{0, 2.25}));
    // A reset goes back to the default 5 and notifies, unlike SetValue.
    f->ResetValue();
    EXPECT_EQ(f->GetValue(), 5);
    EXPECT_EQ(Events(), std::vector<double>{5});
}

TEST_F(Faders, TypedValuesAreParsedStrictly)
{
    VertFader* f = Make();
    ColorTextCtrl* box = f->GetValueBox();
    box->SetValue("1e1");
    Enter(box);
    EXPECT_EQ(f->GetValue(), 10);
    EXPECT_EQ(box->GetValue(), "10.0");
    // Text that is no number leaves the value alone, and the box gets the current value back.
    box->SetValue("abc");
    Enter(box);
    EXPECT_EQ(f->GetValue(), 10);
    EXPECT_EQ(box->GetValue(), "10.0");
    box->SetValue("3,5");  // the decimal point is '.'
    Enter(box);
    EXPECT_EQ(f->GetValue(), 10);
    box->SetValue("-7");  // clamped
    guitest::FocusOut(box, panel);
    EXPECT_EQ(f->GetValue(), 0);
    // Only the two accepted entries were reported; the rejected ones sent nothing.
    EXPECT_EQ(Events(), (std::vector<double>{10, 0}));
}

TEST_F(Faders, CommitByClickingElsewhereKeepsTheFocusThere)
{
    VertFader* f = Make();
    auto* other = new Button(panel, wxID_ANY, "Other", wxPoint(200, 10), wxSize(80, 30));
    ColorTextCtrl* box = f->GetValueBox();
    box->SetFocus();
    guitest::Pump();
    // The box must really hold the focus, or moving it to the button would cause no loss of focus
    // and so no commit.
    ASSERT_EQ(wxWindow::FindFocus(), box);
    box->SetValue("7.5");
    other->SetFocus();
    guitest::Pump();
    EXPECT_EQ(f->GetValue(), 7.5);
    EXPECT_EQ(wxWindow::FindFocus(), other);
    // Enter, by contrast, hands the focus back to the fader.
    box->SetFocus();
    guitest::Pump();
    box->SetValue("2");
    Enter(box);
    EXPECT_EQ(f->GetValue(), 2);
    EXPECT_EQ(wxWindow::FindFocus(), f);
    // Enter also takes the focus away from the box, yet 2 is listed once: leaving after a commit
    // adds no second event.
    EXPECT_EQ(Events(), (std::vector<double>{7.5, 2}));
}

TEST_F(Faders, WheelStepsAndHeldKeys)
{
    VertFader* f = Make();
    for (int i = 0; i < 2; ++i)
        guitest::Wheel(f, {30, 200}, 40);
    EXPECT_EQ(f->GetValue(), 5);
    guitest::Wheel(f, {30, 200}, 40);  // the third 40 completes a notch: 1/50 of the travel
    EXPECT_DOUBLE_EQ(f->GetValue(), 5.2);
    // Two whole notches down: 2 x 0.2 = 0.4 off 5.2.
    guitest::Wheel(f, {30, 200}, -240);
    EXPECT_DOUBLE_EQ(f->GetValue(), 4.8);
    guitest::Wheel(f, {300, 200}, 120);  // outside the fader: ignored
    EXPECT_DOUBLE_EQ(f->GetValue(), 4.8);
    // Drops the wheel's events, so that the first one examined below is the key's.
    Events();

    // Up held: one fine step at once, the first coarse step on the tenth tick.
    guitest::KeyDown(f, WXK_UP);
    guitest::KeyDown(f, WXK_UP);  // auto-repeat of the key: ignored
    EXPECT_DOUBLE_EQ(f->GetValue(), 4.9);
    Tick(9);
    EXPECT_DOUBLE_EQ(f->GetValue(), 4.9);
    Tick(1);
    EXPECT_NEAR(f->GetValue(), 5.1, 1e-9);
    // From 5.1 there are 4.9 left, 24 steps of 0.2 and a clipped one, so 40 ticks at a step each
    // are more than enough.
    Tick(40);  // stops at the maximum
    EXPECT_EQ(f->GetValue(), 10);
    guitest::KeyUp(f, WXK_UP);
    Tick(5);
    EXPECT_EQ(f->GetValue(), 10);
    const auto events = Events();
    EXPECT_NEAR(events.front(), 4.9, 1e-9);
    EXPECT_EQ(events.back(), 10);
}

TEST_F(Faders, DragFollowsTheLawAndDoubleClickResets)
{
    VertFader* f = Make(wxSize(60, 350), -80, 0, 10, Law::kSpline);
    Capture(f);  // the painter places the thumb
    const VertFader::Geometry& g = f->GetGeometry();
    const wxPoint grab(g.thumb.x + g.thumb.width / 2, g.thumb.y + g.thumb.height / 2);
    EXPECT_EQ(grab.y, g.travelTop + g.travelLength / 2);  // 0 dB at mid travel
    // Pressing the thumb's centre makes the pointer's row the thumb's own row, so the moves below
    // can name travel rows directly.
    guitest::LeftDown(f, grab);
    EXPECT_TRUE(f->IsDragging());
    guitest::Move(f, {grab.x, g.travelTop}, true);  // to the top: the maximum
    EXPECT_EQ(f->GetValue(), 10);
    guitest::Move(f, {grab.x, g.travelTop - 30}, true);  // beyond: still the maximum, no new event
    guitest::Move(f, {grab.x, g.travelTop + g.travelLength}, true);
    EXPECT_EQ(f->GetValue(), -80);
    guitest::LeftUp(f, {grab.x, g.travelTop + g.travelLength});
    EXPECT_FALSE(f->IsDragging());
    // Three moves but two events, as the move beyond the top changed nothing.
    EXPECT_EQ(Events(), (std::vector<double>{10, -80}));

    // A press on the track is no paging.
    guitest::Click(f, {g.track.x + 1, g.travelTop + 10});
    EXPECT_EQ(f->GetValue(), -80);
    // The value is now -80, and the thumb gets its new place only when painted, so it is captured
    // again before its rectangle is read.
    Capture(f);
    const wxRect t = f->GetGeometry().thumb;
    guitest::LeftDClick(f, {t.x + 2, t.y + 2});
    EXPECT_EQ(f->GetValue(), 0);
    EXPECT_EQ(Events(), std::vector<double>{0});
}

TEST_F(Faders, LockedWithHiddenValueIgnoresInput)
{
    VertFader* f = Make();
    f->SetLocked(true);
    f->ShowValue(false);
    f->SetLocked(true);  // rewrites the text with the value hidden
    EXPECT_EQ(f->GetValueBox()->GetValue(), "");
    EXPECT_FALSE(f->GetValueBox()->IsEnabled());
    EXPECT_FALSE(f->AcceptsFocus());
    // Wheel, key and arrow button are each tried, since each reaches the value by its own path.
    guitest::Wheel(f, {30, 200}, 120);
    guitest::KeyDown(f, WXK_UP);
    const VertFader::Geometry& g = f->GetGeometry();
    guitest::Click(f, {g.up.x + 5, g.up.y + 5});
    guitest::Pump();
    EXPECT_EQ(f->GetValue(), 5);
    EXPECT_TRUE(Events().empty());
    Capture(f);  // paints the padlock at the default's row without a thumb

    f->SetLocked(false);
    EXPECT_EQ(f->GetValueBox()->GetValue(), "5.0");
    // One notch gives 5.2. Had the notch sent while locked been kept, this would give 5.4.
    guitest::Wheel(f, {30, 200}, 120);
    EXPECT_DOUBLE_EQ(f->GetValue(), 5.2);
}

TEST_F(Faders, NoTravelMeansNoChangeAndNoNaN)
{
    // The two arrows of a 60-pixel-wide fader take 76 rows, more than the 60 here, so no travel is
    // left. A row then has no fraction of the travel, and the fader answers with its current
    // value.
    VertFader* f = Make(wxSize(60, 60));
    EXPECT_EQ(f->GetGeometry().travelLength, 0);
    EXPECT_EQ(f->ValueOfRow(10, 0), 5);
    Capture(f);
    const wxRect t = f->GetGeometry().thumb;
    guitest::LeftDown(f, {t.x, t.y});
    guitest::Move(f, {t.x, t.y + 20}, true);
    guitest::LeftUp(f, {t.x, t.y + 20});
    EXPECT_EQ(f->GetValue(), 5);
    VertFader* tiny = Make(wxSize(3, 3));
    Capture(tiny);
    EXPECT_EQ(tiny->GetValue(), 5);
}

TEST_F(Faders, WideRangeDefaultScaleIsThinnedByPixels)
{
    // 0..100000 asks for 10001 marks: the ticks and labels drawn are those
    // that stand apart, the first and the last label among them.
    VertFader* f = Make(wxSize(60, 350), 0, 0, 100000);
    ASSERT_EQ(f->m_marks.size(), 10001u);
    const wxImage shot = Capture(f);
    EXPECT_TRUE(guitest::MatchesShot(shot, "fader-wide-default-marks"));
    const VertFader::Geometry& g = f->GetGeometry();
    auto row = [f](double v) { return double(f->RowOfValue(v)); };
    const std::vector<size_t> labels = SpacedMarks(f->m_marks, row, g.scaleFont + 1, true);
    // Two labels at least, so that the first and the last one read below exist and differ.
    ASSERT_GE(labels.size(), 2u);
    EXPECT_EQ(f->m_marks[labels.front()].label, "0.0");
    EXPECT_EQ(f->m_marks[labels.back()].label, "100000.0");
    // With 183 rows of travel and font size 8 the limit is 22 + 2 = 24 labels.
    EXPECT_LE(labels.size(), size_t(g.travelLength / g.scaleFont + 2));
}

TEST(FaderMarks, DefaultMarks)
{
    auto values = [](const ScaleMarkList& l) {
        std::vector<double> v;
        for (const ScaleMark& m : l)
            v.push_back(m.value);
        return v;
    };
    // The third argument counts intervals, not marks: 30 / 3 = 10 apart gives four marks. With 0
    // intervals only the minimum remains, and a reversed range gives none.
    EXPECT_EQ(values(DefaultFaderMarks(-15, 15, 3)), (std::vector<double>{-15, -5, 5, 15}));
    EXPECT_EQ(DefaultFaderMarks(-15, 15, 3)[0].label, "-15.0");
    EXPECT_EQ(values(DefaultFaderMarks(0, 10, 1)), (std::vector<double>{0, 10}));
    EXPECT_EQ(values(DefaultFaderMarks(0, 5, 0)), std::vector<double>{0});
    EXPECT_EQ(values(DefaultFaderMarks(3, 3, 0)), std::vector<double>{3});
    EXPECT_TRUE(DefaultFaderMarks(10, 0, 1).empty());

    // Wide ranges: every step up to 10000 steps, beyond that every k-th, and
    // always the whole range in ascending order (nothing cut off).
    struct Wide {
        double max;
        size_t count;
    };
    // The default step here is 10. A maximum of 2.5e5 has 25000 steps, so every third is kept: 0
    // to 24999 gives 8334 marks, and the end itself makes 8335.
    for (const Wide& w : {Wide{1e5, 10001}, Wide{1e6, 10001}, Wide{2.5e5, 8335}, Wide{1e12, 10001}}) {
        SCOPED_TRACE(w.max);
        const ScaleMarkList marks = DefaultFaderMarks(0, w.max);
        EXPECT_EQ(marks.size(), w.count);
        EXPECT_EQ(marks.front().value, 0);
        EXPECT_EQ(marks.back().value, w.max);
        // Strictly ascending also rules out a doubled end mark. The assertion stops at the first
        // bad pair instead of reporting thousands.
        for (size_t i = 1; i < marks.size(); ++i)
            ASSERT_LT(marks[i - 1].value, marks[i].value);
    }
}

}  // namespace
