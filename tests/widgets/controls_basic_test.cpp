// Static texts, StaticBitmap, StatusBar, Indicator and InvisibleBook in a
// real frame.
#include <wx/bookctrl.h>
#include <wx/filename.h>
#include <wx/panel.h>

#include "widgets/indicator.h"
#include "widgets/invisiblebook.h"
#include "widgets/statictext.h"
#include "widgets/statusbar.h"
#include "widgets_test_util.h"

namespace {

using guitest::Capture;
using guitest::Near;
using guitest::PixelAt;
using guitest::Str;

using Controls = wtest::ThemedFrameTest;

TEST_F(Controls, TextColourFollowsTheParentsBrightness)
{
    // The first two backgrounds differ by one step of red and so pin the switch to between 383 and
    // 384; the third lies far on the dark side.
    struct Case {
        wxColour back;
        wxColour text;
    } cases[] = {{{128, 128, 128}, {0, 0, 0}},        // sum 384: dark text
                 {{127, 128, 128}, {235, 237, 237}},  // sum 383: light text
                 {{2, 2, 14}, {235, 237, 237}}};
    for (const Case& c : cases) {
        // This panel hides the fixture's own. Its background is set before the text is created, so
        // the text finds the colour in place, and Destroy takes the text along with its parent.
        auto* panel = new wxPanel(frame);
        panel->SetBackgroundColour(c.back);
        auto* text = new StaticText(panel, wxID_ANY, "Gain");
        EXPECT_EQ(text->GetForegroundColour(), c.text) << Str(c.back);
        EXPECT_EQ(text->GetName(), "StaticText");
        panel->Destroy();
    }
}

TEST_F(Controls, TitleAndIconTextFonts)
{
    // The toolkit turns pixel heights into point sizes on GTK, so sizes are
    // compared with the theme's own fonts rather than as pixel counts.
    const wxFont theme2 = ResProv::GetFont(2);
    auto* title = new TitleStaticText(panel, wxID_ANY, "Limiter");
    EXPECT_EQ(title->GetFont(), ResProv::GetFont(4));
    EXPECT_EQ(title->GetName(), "TitleStaticText");
    auto* icon = new IconStaticText(panel, wxID_ANY, "PEQ");
    EXPECT_EQ(icon->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(icon->GetFont().GetFaceName(), "Tahoma");
    EXPECT_LE(icon->GetFont().GetFractionalPointSize(), theme2.GetFractionalPointSize());
    EXPECT_GT(icon->GetFont().GetFractionalPointSize(), ResProv::GetFont(0).GetFractionalPointSize());
    // The theme's own font 2 is not changed by it.
    EXPECT_EQ(ResProv::GetFont(2), theme2);
}

TEST_F(Controls, StaticBitmapStretchesItsPicture)
{
    // The picture is 30 x 10 and the control 120 x 40, a factor of 4 each way. Drawn at its own
    // size, the picture would miss the points (60, 20) and (118, 38) below.
    SolidPicture(46, wxColour(20, 160, 60), 30, 10);
    panel->SetBackgroundColour(wxColour(50, 0, 0));
    auto* bmp = new StaticBitmap(panel, 46, wxPoint(10, 10), wxSize(120, 40));
    EXPECT_FALSE(bmp->AcceptsFocus());
    EXPECT_EQ(bmp->GetSize(), wxSize(120, 40));
    wxImage img = Capture(bmp);
    for (wxPoint p : {wxPoint(1, 1), wxPoint(60, 20), wxPoint(118, 38)})
        EXPECT_EQ(PixelAt(img, p.x, p.y), wxColour(20, 160, 60)) << p.x << "," << p.y;

    // With -1 there is no picture, and the panel's background shows through, which is why the
    // panel got a colour unlike the picture's.
    bmp->imageId = -1;
    img = Capture(bmp);
    EXPECT_EQ(PixelAt(img, 60, 20), wxColour(50, 0, 0));
}

TEST_F(Controls, StatusBarEntriesFollowTheFieldCount)
{
    auto* bar = new StatusBar(frame);
    frame->SetStatusBar(bar);
    bar->SetFieldsCount(3);
    bar->SetFieldImage(2, kImageBatteryGood);
    bar->SetFieldAlignment(2, wxALIGN_CENTRE);
    ASSERT_EQ(bar->Entries().size(), 3u);
    EXPECT_EQ(bar->Entries()[2].imageId, kImageBatteryGood);
    bar->SetFieldImage(7, kImageBatteryLow);  // no such field: ignored
    bar->SetFieldsCount(2);
    EXPECT_EQ(bar->Entries().size(), 2u);
    // Growing back to three fields must give a fresh entry: the picture and alignment set on field
    // 2 went away when the count dropped to 2.
    bar->SetFieldsCount(3);
    ASSERT_EQ(bar->Entries().size(), 3u);
    EXPECT_EQ(bar->Entries()[2].imageId, -1);
    EXPECT_EQ(bar->Entries()[2].alignment, 0);
    EXPECT_EQ(bar->GetFieldsCount(), 3);
}

TEST(StatusBarLayout, PictureScalesIntoTheField)
{
    // 48 x 48 in a field 60 wide on a bar 22 high: f = min(56/48, 18/48).
    const wxRect r = StatusBar::PictureRect(wxRect(100, 0, 60, 22), 22, wxSize(48, 48));
    // 56 and 18 are the field's width and the bar's height less 4. The smaller factor, 18/48,
    // makes the picture 18 x 18; centred, it starts (60 - 18) / 2 = 21 from the field's left and
    // (22 - 18) / 2 = 2 from the top.
    EXPECT_EQ(r, wxRect(100 + 21, 2, 18, 18));
    // Less the same 4, a field 6 wide has 2 pixels left, and the result is an empty rectangle
    // instead of a tiny picture.
    EXPECT_TRUE(StatusBar::PictureRect(wxRect(0, 0, 6, 22), 22, wxSize(48, 48)).IsEmpty());
    // A picture without a size would put a zero under the fraction, so it has to give an empty
    // rectangle too.
    EXPECT_TRUE(StatusBar::PictureRect(wxRect(0, 0, 60, 22), 22, wxSize(0, 0)).IsEmpty());
}

TEST_F(Controls, StatusBarPaintsThePictureField)
{
    SolidPicture(kImageBatteryMains, wxColour(0, 220, 0));
    auto* bar = new StatusBar(frame);
    frame->SetStatusBar(bar);
    // A negative width is a share of the space left over, so field 0 takes what the fixed 150 and
    // 120 leave.
    const int widths[] = {-1, 150, 120};
    bar->SetFieldsCount(3, widths);
    bar->SetStatusText("Welcome", 0);
    bar->SetFieldImage(2, kImageBatteryMains);
    // The field rectangles depend on the bar's width, so the frame is laid out and the events
    // handled before anything is captured or measured.
    frame->SendSizeEvent();
    guitest::Pump();
    const wxImage img = Capture(bar);
    EXPECT_TRUE(guitest::MatchesShot(img, "statusbar"));
    wxRect field;
    ASSERT_TRUE(bar->GetFieldRect(2, field));
    const int h = bar->GetClientSize().y;
    const wxRect pr = StatusBar::PictureRect(field, h, wxSize(48, 48));
    // Stops here if the picture did not fit, as the middle of an empty rectangle would say nothing
    // about the painting.
    ASSERT_FALSE(pr.IsEmpty());
    EXPECT_EQ(PixelAt(img, pr.x + pr.width / 2, pr.y + pr.height / 2), wxColour(0, 220, 0));
    // Field 1 has no picture: its middle shows the background gradient.
    wxRect f1;
    bar->GetFieldRect(1, f1);
    const wxColour mid = PixelAt(img, f1.x + f1.width / 2, 1);
    EXPECT_TRUE(Near(mid, ResProv::GetMediumColour(kRoleWidgetBackground), 12)) << Str(mid);
    // Separators after each field.
    EXPECT_EQ(PixelAt(img, f1.x + f1.width, h / 2), ResProv::GetLightColour(kRoleWindowBackground));
    // The separator is two pixels wide and lies just outside the field: a wxRect's last column is
    // x + width - 1, so x + width is the first one after it.
    EXPECT_EQ(PixelAt(img, f1.x + f1.width + 1, h / 2), ResProv::GetMediumColour(kRoleWidgetBody));
}

TEST_F(Controls, IndicatorStatesAndPixels)
{
    auto* lamp = new Indicator(panel, wxID_ANY, wxPoint(5, 5), wxSize(-1, -1));
    EXPECT_EQ(lamp->GetSize(), wxSize(10, 10));
    EXPECT_FALSE(lamp->GetState());
    EXPECT_FALSE(lamp->AcceptsFocus());
    // An odd width makes the two halves unequal, which the lit state below relies on.
    lamp->SetSize(11, 8);
    wxImage img = Capture(lamp);
    EXPECT_EQ(PixelAt(img, 0, 0), ResProv::GetMediumColour(kRoleWindowBackground));  // outline
    EXPECT_EQ(PixelAt(img, 5, 4), ResProv::GetLightColour(kRoleWindowBackground));

    lamp->SetState(true);
    EXPECT_TRUE(lamp->GetState());
    img = Capture(lamp);
    EXPECT_TRUE(guitest::MatchesShot(img, "indicator-lit"));
    // Odd width 11: gradients of 5 and 6 pixels; x = 5 starts the second.
    // (gradients are sampled at pixel centres, hence the tolerances)
    EXPECT_TRUE(Near(PixelAt(img, 1, 4), ResProv::GetLightColour(kRoleMeterOver), 30))
        << Str(PixelAt(img, 1, 4));
    EXPECT_TRUE(Near(PixelAt(img, 4, 4), ResProv::GetMediumColour(kRoleMeterOver), 30))
        << Str(PixelAt(img, 4, 4));
    // Column 5 is where the second gradient begins, so it is held to a tolerance of 8, while
    // columns further along a gradient get 30.
    EXPECT_TRUE(Near(PixelAt(img, 5, 4), ResProv::GetMediumColour(kRoleMeterOver), 8))
        << Str(PixelAt(img, 5, 4));
    EXPECT_TRUE(Near(PixelAt(img, 9, 4), ResProv::GetDarkColour(kRoleMeterOver), 30))
        << Str(PixelAt(img, 9, 4));
    // The outline stays in its unlit colour when the lamp is lit; it covers columns 0 and 10,
    // which leaves 1 to 9 for the gradients.
    EXPECT_EQ(PixelAt(img, 10, 4), ResProv::GetMediumColour(kRoleWindowBackground));
}

// Records the selection of every page-changed event that reaches the frame. The events are posted,
// not sent at once, so tests read them through Posted(), which first lets them arrive.
class Book : public Controls {
protected:
    void SetUp() override
    {
        Controls::SetUp();
        // The book does not exist yet; the handler reads the member when an event comes, by which
        // time it is set. The event travels up from the book to its parent frame.
        frame->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& e) {
            events.push_back(e.GetSelection());
            EXPECT_EQ(e.GetOldSelection(), -1);
            EXPECT_EQ(e.GetEventObject(), book);
        });
        book = new InvisibleBook(frame);
        book->SetSize(300, 200);
    }
    wxWindow* Page() { return new wxPanel(book); }
    // Swapping empties the record, so a call returns just what came since the call before it. An
    // unread event would turn up in a later check.
    std::vector<int> Posted()
    {
        guitest::Pump();
        std::vector<int> out;
        out.swap(events);
        return out;
    }
    InvisibleBook* book = nullptr;
    std::vector<int> events;
};

TEST_F(Book, SelectionBookkeeping)
{
    wxWindow* a = Page();
    EXPECT_EQ(book->GetSelection(), -1);
    // Even the first page is not selected unless asked for: it is hidden and the selection stays
    // -1.
    EXPECT_TRUE(book->AddPage(a, "A", false));
    EXPECT_FALSE(a->IsShown());
    EXPECT_EQ(book->GetSelection(), -1);
    EXPECT_EQ(book->GetCurrentPageText(), "");
    EXPECT_FALSE(book->AddPage(a, "A again"));  // the same window twice
    EXPECT_FALSE(book->AddPage(nullptr, "none"));
    EXPECT_TRUE(Posted().empty());

    // The return value is the selection before the call, here none, and not the new one.
    EXPECT_EQ(book->SetSelection(0), -1);
    EXPECT_EQ(Posted(), std::vector<int>{0});
    EXPECT_TRUE(a->IsShown());
    EXPECT_EQ(a->GetSize(), book->GetClientSize());
    EXPECT_EQ(book->GetCurrentPageText(), "A");

    EXPECT_EQ(book->SetSelection(0), 0);  // already selected: nothing posted
    EXPECT_TRUE(Posted().empty());

    // Out of range: nothing changes and nothing is reported.
    EXPECT_EQ(book->SetSelection(5), 0);
    EXPECT_EQ(book->GetSelection(), 0);
    EXPECT_TRUE(Posted().empty());

    // Inserting before the selection keeps the same page shown.
    wxWindow* b = Page();
    // A was at 0 and moves to 1, so the selection has to move with it.
    EXPECT_TRUE(book->InsertPage(0, b, "B", false));
    EXPECT_EQ(book->GetSelection(), 1);
    EXPECT_EQ(book->GetCurrentPageText(), "A");
    EXPECT_FALSE(b->IsShown());
    // With two pages the valid places are 0 to 2, 2 being the end; 3 is refused.
    EXPECT_FALSE(book->InsertPage(3, Page(), "too far", false));

    // ChangeSelection switches without an event.
    EXPECT_EQ(book->ChangeSelection(0), 1);
    EXPECT_TRUE(b->IsShown());
    EXPECT_FALSE(a->IsShown());
    EXPECT_TRUE(Posted().empty());

    // The shown page follows the book's size.
    book->SetSize(260, 150);
    // Lets pending size events be handled before the page is measured.
    guitest::Pump();
    EXPECT_EQ(b->GetSize(), book->GetClientSize());
}

TEST_F(Book, RemovingPagesKeepsTheSelectionOnTheSamePage)
{
    wxWindow* a = Page();
    wxWindow* b = Page();
    wxWindow* c = Page();
    book->AddPage(a, "A", false);
    book->AddPage(b, "B", false);
    book->AddPage(c, "C", true);
    EXPECT_EQ(Posted(), std::vector<int>{2});

    // Removing a page before the selection shifts the index.
    EXPECT_TRUE(book->RemovePage(0));
    EXPECT_EQ(book->GetSelection(), 1);
    EXPECT_EQ(book->GetCurrentPageText(), "C");
    EXPECT_FALSE(a->IsBeingDeleted());
    // RemovePage hands the window back alive, unlike DeletePage, so the caller has to destroy it.
    a->Destroy();

    // Deleting the selected page moves to the previous one, with its event.
    EXPECT_TRUE(book->DeletePage(1));
    EXPECT_EQ(Posted(), std::vector<int>{0});
    EXPECT_EQ(book->GetSelection(), 0);
    EXPECT_EQ(book->GetCurrentPageText(), "B");
    EXPECT_TRUE(b->IsShown());

    // One page is left, so index 1 is out of range and the call fails without touching it.
    EXPECT_FALSE(book->DeletePage(1));
    EXPECT_TRUE(book->DeletePage(0));
    EXPECT_EQ(book->GetSelection(), -1);
    EXPECT_EQ(book->GetPageCount(), 0u);

    // Deleting the first selected page of several moves to the last one.
    book->AddPage(Page(), "X", true);
    book->AddPage(Page(), "Y", false);
    book->AddPage(Page(), "Z", false);
    // Discards the events of the steps above, so that the next check sees the deletion's alone.
    Posted();
    EXPECT_TRUE(book->DeletePage(0));
    // The event carries Z's index while X is still in the book, 2. Once X is gone Z is at 1, which
    // GetSelection returns below, so a handler cannot take the event's index for the final one.
    EXPECT_EQ(Posted(), std::vector<int>{2});
    EXPECT_EQ(book->GetCurrentPageText(), "Z");
    EXPECT_EQ(book->GetSelection(), 1);

    book->DeleteAllPages();
    EXPECT_EQ(book->GetSelection(), -1);
    EXPECT_EQ(book->GetPageCount(), 0u);
}

}  // namespace
