// The Presets page against the object tree alone: enabling, the two lists,
// the current-row marks, column sizes, double-clicks, refills after tree
// changes and the category-name dialog.
#include <algorithm>
#include <iterator>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/log.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include "gui/presets/presetstoredlg.h"
#include "tests/gui/gui_test_util.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "tests/gui/logcapture.h"
#include "model/gui_paths.h"
#include "model/gui_settings.h"
#include "tests/gui/presets/presetpanel_fixture.h"
#include "support/devicetree.h"
#include "widgets/textrule.h"

using namespace presettest;

namespace {

const wxString kDevice = "/Global/Project/Devices/DEV1";

gum::Path Slot(int category, int preset, const char* property)
{
    return gum::Path(wxString::Format("%s/Presets/Category %d/Preset %d", kDevice, category, preset),
                     property);
}
gum::Path CategoryLabel(int category)
{
    return gum::Path(wxString::Format("%s/Presets/Category %d", kDevice, category), "Label");
}

class PresetPanelTest : public guitest::DeviceTreeTest {
protected:
    wxSize FrameSize() const override { return wxSize(1120, 420); }

    void SetUp() override
    {
        DeviceTreeTest::SetUp();
        writer = std::make_unique<gum::Proxy>();
        writer->SetLevel(7);
        model::BuildGuiSettings(*writer);
        page = new PresetPanel(panel);
        auto timer = std::make_unique<ManualTimer>();
        clock = timer.get();
        page->SetRefreshTimer(std::move(timer));
        FillPanel(page);
        guitest::Pump();
    }
    void TearDown() override
    {
        FrameTest::TearDown();  // the page goes first
        writer.reset();
        gum::Shutdown();
    }

    // A K² 48 named DEV1, online, selected.
    void AddAndSelect(bool online = true)
    {
        ASSERT_TRUE(AddDevice(1, "DEV1").Size());
        Set(gum::Path(kDevice + "/About", "Online"), online);
        Select("DEV1");
    }
    void Select(const wxString& name)
    {
        gum::Tree::Get()->SetVariable(gum::Intern("$SELECTED_DEVICE"), gum::Intern(name));
        guitest::Pump();
    }
    template <typename T>
    bool Set(const gum::Path& path, const T& value)
    {
        return guitest::LinkWrite(writer.get(), path, value);
    }
    // The window, and the page filling it, made `size` large as a user
    // makes it: waits (bounded) until the page has that size from the
    // toolkit and its layout has settled. The page's own size is not set:
    // the toolkit's first sizing of the frame can come late on a loaded
    // machine, and it would lay the page out at the frame's old size again.
    void ResizeWindow(wxSize size)
    {
        frame->SetClientSize(size);
        ASSERT_TRUE(guitest::WaitFor([&] {
            return page->GetSize() == size && page->m_presetList->GetSize().x > 0;
        })) << "the page is "
            << page->GetSize().x << " x " << page->GetSize().y;
        ASSERT_TRUE(guitest::SettleLayout(page));
    }
    void SetRights(int category, int preset, bool recall, bool modify, bool erase, bool empty)
    {
        gum::Tree::Get()->BeginUpdate();
        Set(Slot(category, preset, "Recall"), recall);
        Set(Slot(category, preset, "Modify"), modify);
        Set(Slot(category, preset, "Erase"), erase);
        Set(Slot(category, preset, "Empty"), empty);
        gum::Tree::Get()->EndUpdate(writer.get());
        guitest::Pump();
    }

    guitest::InSourceDir inSource;
    std::unique_ptr<gum::Proxy> writer;
    PresetPanel* page = nullptr;
    ManualTimer* clock = nullptr;
};

TEST_F(PresetPanelTest, StartsDisabledWithEmptyListsAndTheColumnsItShows)
{
    EXPECT_EQ(page->CurrentCategory(), -1);
    EXPECT_EQ(page->CurrentPreset(), -1);
    EXPECT_FALSE(page->IsPageEnabled());
    EXPECT_FALSE(page->m_categoryList->IsEnabled());
    EXPECT_EQ(StatesOf(*page), (ButtonStates{}));
    EXPECT_EQ(page->m_categoryList->GetItemCount(), 0);

    struct Col {
        wxListCtrl* list;
        int column;
        const char* heading;
        int width;
        wxListColumnFormat align;
    };
    const Col cols[] = {
        {page->m_categoryList, 0, "", 0, wxLIST_FORMAT_RIGHT},
        {page->m_categoryList, 1, "Nb", 30, wxLIST_FORMAT_RIGHT},
        {page->m_categoryList, 2, "Category", 140, wxLIST_FORMAT_LEFT},
        {page->m_presetList, 0, "", 0, wxLIST_FORMAT_RIGHT},
        {page->m_presetList, 1, "Nb", 30, wxLIST_FORMAT_RIGHT},
        {page->m_presetList, 2, "Preset", 180, wxLIST_FORMAT_LEFT},
        {page->m_presetList, 3, "Description", 180, wxLIST_FORMAT_LEFT},
        {page->m_presetList, 4, "Owner", 80, wxLIST_FORMAT_LEFT},
        {page->m_presetList, 5, "Timestamp", 120, wxLIST_FORMAT_LEFT},
        {page->m_presetList, 6, "Recall", 65, wxLIST_FORMAT_LEFT},
        {page->m_presetList, 7, "Overwrite", 65, wxLIST_FORMAT_LEFT},
        {page->m_presetList, 8, "Erase", 65, wxLIST_FORMAT_LEFT},
    };
    EXPECT_EQ(page->m_categoryList->GetColumnCount(), 3);
    EXPECT_EQ(page->m_presetList->GetColumnCount(), 9);
    for (const Col& c : cols) {
        wxListItem item;
        item.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_WIDTH | wxLIST_MASK_FORMAT);
        ASSERT_TRUE(c.list->GetColumn(c.column, item));
        EXPECT_EQ(item.GetText(), c.heading) << c.column;
        // Time stamps and rights headings get the room their font needs;
        // the description and the category take what the list has beyond
        // its other columns.
        const bool fills = (c.list == page->m_presetList && c.column == 3) ||
                           (c.list == page->m_categoryList && c.column == 2);
        if ((c.list == page->m_presetList && c.column >= 5) || fills)
            EXPECT_GE(c.list->GetColumnWidth(c.column), c.width) << c.heading;
        else
            EXPECT_EQ(c.list->GetColumnWidth(c.column), c.width) << c.heading;
        EXPECT_EQ(item.GetAlign(), c.align) << c.heading;
    }
}

// In a window too narrow for both lists side by side (a 1024-pixel window's
// dashboard) the presets stand below the categories, and the preset name
// and description give up width so that every column shows without the
// list scrolling sideways; wide again, they stand side by side.
TEST_F(PresetPanelTest, NarrowPageStacksTheListsAndKeepsEveryColumnInView)
{
    auto columnsWidth = [](wxListCtrl* list) {
        int total = 0;
        for (int c = 0; c < list->GetColumnCount(); ++c)
            total += list->GetColumnWidth(c);
        return total;
    };
    for (const int width : {780, 1300}) {
        SCOPED_TRACE(width);
        ASSERT_NO_FATAL_FAILURE(ResizeWindow(wxSize(width, 760)));
        const wxRect categories = page->m_categoryList->GetRect(), presets = page->m_presetList->GetRect();
        if (width == 780)
            EXPECT_GT(presets.y, categories.GetBottom()) << "the presets stand below the categories";
        else
            EXPECT_GT(presets.x, categories.GetRight()) << "the presets stand beside the categories";
        EXPECT_LE(presets.GetRight(), page->GetClientSize().x);
        EXPECT_LE(columnsWidth(page->m_presetList), page->m_presetList->GetClientSize().x)
            << "the list scrolls sideways";
        EXPECT_GE(page->m_presetList->GetColumnWidth(2), 120);
        EXPECT_GE(page->m_presetList->GetColumnWidth(3), 120);
    }
}

// Enabling by the current preset's rights: category 0 never renames, an
// empty slot can only be stored into, a disabled page enables nothing.
TEST_F(PresetPanelTest, ButtonsFollowTheRightsOfTheCurrentPreset)
{
    AddAndSelect();
    // The first fill makes category 0 and preset row 0 current.
    EXPECT_EQ(page->CurrentCategory(), 0);
    EXPECT_EQ(page->CurrentPreset(), 0);
    EXPECT_TRUE(page->IsPageEnabled());
    EXPECT_FALSE(page->m_renameButton->IsEnabled());

    struct Case {
        bool recall, modify, erase, empty, online;
        int category;
        ButtonStates expected;
    };
    // rename, save, load, saveFile, erase, recall, recallMute, preview
    const Case cases[] = {
        {true, true, true, false, true, 3, {true, true, true, true, true, true, true, true}},
        {false, true, true, false, true, 3, {true, true, true, true, true, false, false, false}},
        {true, false, false, false, true, 3, {true, false, false, true, false, true, true, true}},
        {true, true, true, true, true, 3, {true, true, true, false, false, false, false, false}},
        {false, false, false, true, true, 3, {true, false, false, false, false, false, false, false}},
        {true, true, true, false, true, 0, {false, true, true, true, true, true, true, true}},
        {true, false, false, false, true, 0, {false, false, false, true, false, true, true, true}},
        {true, true, true, false, false, 3, {false, false, false, false, false, false, false, false}},
        {true, true, true, true, false, 0, {false, false, false, false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "category " << c.category << " recall " << c.recall << " modify " << c.modify
                     << " erase " << c.erase << " empty " << c.empty << " online " << c.online);
        Set(gum::Path(kDevice + "/About", "Online"), c.online);
        SetRights(c.category, 4, c.recall, c.modify, c.erase, c.empty);
        ChooseRow(page->m_categoryList, c.category);
        ChooseRow(page->m_presetList, 4);
        EXPECT_EQ(page->IsPageEnabled(), c.online);
        EXPECT_EQ(page->m_presetList->IsEnabled(), c.online);
        EXPECT_EQ(StatesOf(*page), c.expected);
    }
}

// The body of a button as drawn, between its outline and its label: the
// mean colour of a band across its upper quarter.
wxColour BodyColour(Button* button)
{
    const wxImage shot = guitest::Capture(button);
    const int y = shot.GetHeight() / 4, x0 = shot.GetWidth() / 8, x1 = shot.GetWidth() - x0;
    long r = 0, g = 0, b = 0, n = 0;
    for (int x = x0; x < x1; ++x, ++n) {
        r += shot.GetRed(x, y);
        g += shot.GetGreen(x, y);
        b += shot.GetBlue(x, y);
    }
    return n ? wxColour(r / n, g / n, b / n) : wxColour();
}

// How far a colour is from grey (0 for any grey).
int Chroma(const wxColour& c)
{
    return std::max({c.Red(), c.Green(), c.Blue()}) - std::min({c.Red(), c.Green(), c.Blue()});
}

// A slot that may be neither recalled nor overwritten disables Save,
// Recall and Recall & Mute: their bodies go grey like any disabled button's
// instead of keeping their bright highlight colours.
TEST_F(PresetPanelTest, DisabledColouredButtonsLoseTheirColour)
{
    AddAndSelect();
    SetRights(3, 4, true, true, true, false);
    ChooseRow(page->m_categoryList, 3);
    ChooseRow(page->m_presetList, 4);
    Button* coloured[] = {page->m_saveButton, page->m_recallButton, page->m_recallMuteButton};
    std::vector<wxColour> active;
    for (Button* b : coloured) {
        ASSERT_TRUE(b->IsEnabled()) << b->GetLabel();
        active.push_back(BodyColour(b));
    }
    SetRights(3, 4, false, false, false, false);
    ChooseRow(page->m_presetList, 4);
    ASSERT_FALSE(page->m_eraseButton->IsEnabled());
    const wxColour plain = BodyColour(page->m_eraseButton);  // a disabled button of the plain body role
    for (size_t i = 0; i < std::size(coloured); ++i) {
        Button* b = coloured[i];
        SCOPED_TRACE(b->GetLabel().ToStdString());
        ASSERT_FALSE(b->IsEnabled());
        const wxColour disabled = BodyColour(b);
        EXPECT_GT(Chroma(active[i]), 150) << guitest::Str(active[i]);
        EXPECT_LT(Chroma(disabled) * 3, Chroma(active[i])) << guitest::Str(disabled);
        EXPECT_TRUE(guitest::Near(disabled, plain, 40))
            << guitest::Str(disabled) << " beside " << guitest::Str(plain);
    }
    EXPECT_TRUE(guitest::MatchesShot(guitest::Capture(page), "presets-page-read-only"));
}

TEST_F(PresetPanelTest, OfflineInLiveDisablesAtOnceDesignEnablesAndAVirtualDeviceBlanksThePage)
{
    AddAndSelect();
    SetRights(2, 0, true, true, true, false);
    ChooseRow(page->m_categoryList, 2);
    const ButtonStates all{true, true, true, true, true, true, true, true};
    ASSERT_EQ(StatesOf(*page), all);

    Set(gum::Path(kDevice + "/About", "Online"), false);
    guitest::Pump();
    EXPECT_FALSE(page->IsPageEnabled());
    EXPECT_EQ(StatesOf(*page), ButtonStates{});
    EXPECT_FALSE(page->m_categoryList->IsEnabled());
    EXPECT_TRUE(page->IsEnabled());  // the page window itself stays enabled
    EXPECT_TRUE(page->IsContentShown());

    Set(PathGuiMode, int32_t{1});  // "Design"
    guitest::Pump();
    EXPECT_TRUE(page->IsPageEnabled());
    EXPECT_EQ(StatesOf(*page), all);

    Set(PathGuiMode, int32_t{0});
    Set(gum::Path(kDevice + "/About", "Online"), true);
    guitest::Pump();
    EXPECT_EQ(StatesOf(*page), all);  // the rights come back with the device

    Set(gum::Path(kDevice + "/About", "Virtual device"), true);
    guitest::Pump();
    EXPECT_FALSE(page->IsContentShown());
    EXPECT_FALSE(page->m_presetList->IsShown());
    EXPECT_FALSE(page->m_saveButton->IsShown());

    // No device selected: empty of rights, disabled.
    Select("NOPE");
    EXPECT_FALSE(page->IsPageEnabled());
    EXPECT_EQ(StatesOf(*page), ButtonStates{});
    EXPECT_EQ(page->m_presetList->GetItemCount(), 0);
}

TEST_F(PresetPanelTest, ListsShowNumbersNamesTimestampsPadlocksAndFallbacks)
{
    AddAndSelect();
    Set(CategoryLabel(3), wxString("Touring"));
    Set(Slot(3, 0, "Label"), wxString("Main L+R"));
    Set(Slot(3, 0, "Description"), wxString("Stadium"));
    Set(Slot(3, 0, "Owner"), wxString("FOH"));
    Set(Slot(3, 0, "Password"), wxString("secret1"));
    // 25/12/2024 01:45:09 as a file time.
    Set(Slot(3, 0, "Timestamp"), int64_t{133795647090000000});
    Set(Slot(3, 0, "Recall"), true);
    Set(Slot(3, 0, "Modify"), false);
    Set(Slot(3, 0, "Erase"), true);
    // A category name the page may not read shows its element's name.
    gum::Tree::Get()->SetPropertyReadLevel(7, writer.get(), CategoryLabel(5), 6);
    guitest::Pump();
    ChooseRow(page->m_categoryList, 3);

    wxListCtrl* categories = page->m_categoryList;
    ASSERT_EQ(categories->GetItemCount(), 10);
    for (int c = 0; c < 10; ++c) {
        EXPECT_EQ(Cell(categories, c, 0), "");
        EXPECT_EQ(Cell(categories, c, 1), wxString::Format("%d", c));
    }
    EXPECT_EQ(Cell(categories, 0, 2), "Factory Presets");
    EXPECT_EQ(Cell(categories, 1, 2), "User Presets 1");
    EXPECT_EQ(Cell(categories, 3, 2), "Touring");
    EXPECT_EQ(Cell(categories, 5, 2), "Category 5");

    wxListCtrl* presets = page->m_presetList;
    ASSERT_EQ(presets->GetItemCount(), 10);
    for (int p = 0; p < 10; ++p)
        EXPECT_EQ(Cell(presets, p, 1), wxString::Format("%d", p + 1));
    EXPECT_EQ(Cell(presets, 0, 2), "Main L+R");
    EXPECT_EQ(Cell(presets, 0, 3), "Stadium");
    EXPECT_EQ(Cell(presets, 0, 4), "FOH");
    EXPECT_EQ(Cell(presets, 0, 5), "25/12/2024 01:45:09");
    EXPECT_EQ(Cell(presets, 1, 5), "");  // a zero time stamp
    EXPECT_EQ(CellImage(presets, 0, 0), -1);
    EXPECT_EQ(CellImage(presets, 0, 6), 0);  // green
    EXPECT_EQ(CellImage(presets, 0, 7), 1);  // red
    EXPECT_EQ(CellImage(presets, 0, 8), 0);
    // The password is in no cell.
    for (int col = 0; col < 9; ++col)
        EXPECT_NE(Cell(presets, 0, col), "secret1");

    // A slot the page may not read shows empty cells and red padlocks.
    gum::Path slot(kDevice + "/Presets/Category 3/Preset 0");
    for (const char* property : {"Label", "Owner", "Recall"})
        gum::Tree::Get()->SetPropertyReadLevel(7, writer.get(), gum::Path(slot.ToResolvedString(), property),
                                               6);
    page->FillPresetList();
    EXPECT_EQ(Cell(presets, 0, 2), "");
    EXPECT_EQ(Cell(presets, 0, 3), "Stadium");
    EXPECT_EQ(Cell(presets, 0, 4), "");
    EXPECT_EQ(CellImage(presets, 0, 6), 1);
}

TEST_F(PresetPanelTest, CurrentRowsAreMarkedAndKeepTheirMarkAcrossRefills)
{
    AddAndSelect();
    EXPECT_EQ(MarkedRows(page->m_categoryList), std::vector<long>{0});
    EXPECT_EQ(MarkedRows(page->m_presetList), std::vector<long>{0});

    ChooseRow(page->m_categoryList, 4);
    ChooseRow(page->m_presetList, 7);
    EXPECT_EQ(page->CurrentCategory(), 4);
    EXPECT_EQ(page->CurrentPreset(), 7);
    EXPECT_EQ(MarkedRows(page->m_categoryList), std::vector<long>{4});
    EXPECT_EQ(MarkedRows(page->m_presetList), std::vector<long>{7});

    // Changes below "Presets" refill both lists once the batch is done.
    Set(Slot(4, 7, "Label"), wxString("Renamed"));
    Set(CategoryLabel(4), wxString("Mine"));
    EXPECT_NE(Cell(page->m_presetList, 7, 2), "Renamed");  // not before the batch is over
    guitest::Pump();
    EXPECT_EQ(Cell(page->m_presetList, 7, 2), "Renamed");
    EXPECT_EQ(Cell(page->m_categoryList, 4, 2), "Mine");
    EXPECT_EQ(MarkedRows(page->m_categoryList), std::vector<long>{4});
    EXPECT_EQ(MarkedRows(page->m_presetList), std::vector<long>{7});
    EXPECT_EQ(page->m_presetList->GetSelectedItemCount(), 0);
}

// Paints of a list's item area from now on.
struct ItemPaints {
    explicit ItemPaints(PresetList* list) : area(list->ItemArea())
    {
        area->Bind(wxEVT_PAINT, &ItemPaints::OnPaint, this);
    }
    ~ItemPaints() { area->Unbind(wxEVT_PAINT, &ItemPaints::OnPaint, this); }
    void OnPaint(wxPaintEvent& event)
    {
        ++count;
        event.Skip();
    }
    // Pumps until no paint came for a while (bounded).
    void Settle()
    {
        int quiet = 0, last = -1;
        for (int i = 0; i < 200 && quiet < 6; ++i) {
            guitest::Pump();
            wxMilliSleep(5);
            quiet = count == last ? quiet + 1 : 0;
            last = count;
        }
    }
    wxWindow* area;
    int count = 0;
};

TEST_F(PresetPanelTest, RefillsChangeOnlyTheCellsThatDifferAndRepaintNothingWhenNothingChanged)
{
    AddAndSelect();
    auto* presets = static_cast<PresetList*>(page->m_presetList);
    ChooseRow(presets, 2);
    ItemPaints paints(presets);
    paints.Settle();

    // The same data again: no cell is set, nothing is repainted.
    paints.count = 0;
    page->FillCategoryList();
    page->FillPresetList();
    paints.Settle();
    EXPECT_EQ(paints.count, 0);

    // One changed label: that cell shows it, the rest and the mark stay.
    Set(Slot(0, 5, "Label"), wxString("Changed"));
    paints.Settle();
    EXPECT_GT(paints.count, 0);
    EXPECT_EQ(Cell(presets, 5, 2), "Changed");
    EXPECT_EQ(Cell(presets, 5, 1), "6");
    EXPECT_EQ(CellImage(presets, 5, 6), CellImage(presets, 4, 6));
    EXPECT_EQ(presets->GetItemCount(), 10);
    EXPECT_EQ(MarkedRows(presets), std::vector<long>{2});
    EXPECT_EQ(presets->GetSelectedItemCount(), 0);

    // A selection without a device empties the list; selecting the device
    // again builds every row anew, with no mark left from before.
    Select("NONE");
    EXPECT_EQ(presets->GetItemCount(), 0);
    Select("DEV1");
    ASSERT_EQ(presets->GetItemCount(), 10);
    EXPECT_EQ(Cell(presets, 9, 1), "10");
    EXPECT_EQ(MarkedRows(presets), std::vector<long>{2});
    EXPECT_EQ(Cell(presets, 5, 2), "Changed");
}

// A category's ten presets and the ten categories show whole, with no
// scroll bar (whose overlay indicator would repaint the list after every
// refill), at the page's least height as at a larger one.
TEST_F(PresetPanelTest, BothListsShowTheirTenRowsWithoutScrolling)
{
    AddAndSelect();
    for (const int height : {0, 760}) {
        SCOPED_TRACE(height);
        if (height > 0) {
            ASSERT_NO_FATAL_FAILURE(ResizeWindow(wxSize(1120, height)));
        }
        guitest::Pump();
        for (PresetList* list : {page->m_categoryList, page->m_presetList}) {
            ASSERT_EQ(list->GetItemCount(), 10);
            EXPECT_GE(list->GetCountPerPage(), 10) << list->GetId();
            wxRect last;
            ASSERT_TRUE(list->GetItemRect(9, last));
            EXPECT_LE(last.GetBottom(), list->GetClientSize().y) << list->GetId();
        }
    }
}

// The dashboard fills a page that was never shown (its lists have no size
// and no headings yet); once shown, its lists still fit their ten rows.
TEST_F(PresetPanelTest, APageFilledBeforeItWasLaidOutFitsItsRowsOnceShown)
{
    page->Hide();
    page->SetSize(wxSize(0, 0));
    page->Layout();
    guitest::Pump();
    AddAndSelect();
    page->Show();
    panel->Layout();
    for (PresetList* list : {page->m_categoryList, page->m_presetList})
        EXPECT_TRUE(guitest::WaitFor([&] { return list->GetCountPerPage() >= 10; }))
            << list->GetCountPerPage();
}

// The item area as its paint draws it, onto a picture of its size filled
// with the list's background.
wxImage DrawnItems(PresetList* list)
{
    wxBitmap bitmap(list->ItemArea()->GetClientSize());
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(list->ItemArea()->GetBackgroundColour()));
        dc.Clear();
        list->DrawItems(dc, wxRegion());
    }
    return bitmap.ConvertToImage();
}

int PixelsWhere(const wxImage& image, const wxRect& rect, bool (*test)(const unsigned char* rgb))
{
    int count = 0;
    for (int y = rect.y; y < rect.GetBottom() + 1; ++y)
        for (int x = rect.x; x < rect.GetRight() + 1; ++x)
            if (test(image.GetData() + 3 * (static_cast<size_t>(y) * image.GetWidth() + x)))
                ++count;
    return count;
}
bool Ink(const unsigned char* rgb)
{
    return rgb[0] < 128 && rgb[1] < 128 && rgb[2] < 128;
}
bool Greenish(const unsigned char* rgb)
{
    return rgb[1] > rgb[0] + 40;
}
wxColour PixelAt(const wxImage& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// The rows are drawn as the toolkit's list draws them: the current row's
// mark, texts inside their cells, a text too long for its column cut before
// the column's end, padlocks and the rules between rows and columns.
TEST_F(PresetPanelTest, ItemAreaDrawsTheMarkTextsPadlocksAndRulesAndCutsLongTexts)
{
    AddAndSelect();
    Set(Slot(0, 1, "Description"), wxString(60, 'W'));
    Set(Slot(0, 2, "Label"), wxString("Main"));
    Set(Slot(0, 2, "Recall"), true);
    guitest::Pump();
    PresetList* list = page->m_presetList;
    ChooseRow(list, 2);
    const wxImage image = DrawnItems(list);

    wxRect first;
    ASSERT_TRUE(list->GetItemRect(0, first));
    const int line = first.height;
    std::vector<int> left{0};
    for (int c = 0; c < list->GetColumnCount(); ++c)
        left.push_back(left.back() + list->GetColumnWidth(c));
    // A cell's inside, clear of the rules.
    auto cell = [&](int row, int column) {
        return wxRect(left[column] + 1, row * line + 2, left[column + 1] - left[column] - 4, line - 3);
    };
    const wxColour background = list->ItemArea()->GetBackgroundColour();

    EXPECT_EQ(PixelAt(image, cell(2, 3).x + 4, cell(2, 3).y + 4), PresetPanel::CurrentRowColour());
    EXPECT_EQ(PixelAt(image, cell(3, 3).x + 4, cell(3, 3).y + 4), background);
    EXPECT_GT(PixelsWhere(image, cell(2, 2), Ink), 0) << "the label";
    EXPECT_EQ(PixelsWhere(image, cell(3, 3), Ink), 0) << "an empty description";
    EXPECT_GT(PixelsWhere(image, cell(2, 1), Ink), 0) << "the row number";
    // The long description reaches the last pixels before its column's end
    // less 8 (its ellipsis), and nothing is drawn past them.
    const int end = left[4];
    EXPECT_GT(PixelsWhere(image, wxRect(end - 30, line + 2, 24, line - 3), Ink), 0);
    EXPECT_EQ(PixelsWhere(image, wxRect(end - 6, line + 2, 4, line - 3), Ink), 0);
    EXPECT_EQ(PixelsWhere(image, cell(1, 4), Ink), 0) << "the next column";
    EXPECT_GT(PixelsWhere(image, cell(2, 6), Greenish), 0) << "the green padlock";
    // Rules below the rows and between the columns.
    const wxColour rule = wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
    EXPECT_EQ(PixelAt(image, left[3] + 10, line), rule);
    EXPECT_EQ(PixelAt(image, left[3] + 10, 10 * line), rule);
    EXPECT_EQ(PixelAt(image, left[3] - 2, line / 2), rule);
}

TEST_F(PresetPanelTest, OnlyTheTextColumnsMayBeResized)
{
    AddAndSelect();
    struct Case {
        wxListCtrl* list;
        int column;
        bool allowed;
    };
    const Case cases[] = {
        {page->m_categoryList, 0, false}, {page->m_categoryList, 1, false}, {page->m_categoryList, 2, true},
        {page->m_presetList, 0, false},   {page->m_presetList, 1, false},   {page->m_presetList, 2, true},
        {page->m_presetList, 3, true},    {page->m_presetList, 4, true},    {page->m_presetList, 5, true},
        {page->m_presetList, 6, false},   {page->m_presetList, 7, false},   {page->m_presetList, 8, false},
    };
    for (const Case& c : cases) {
        wxListEvent e(wxEVT_LIST_COL_BEGIN_DRAG, c.list->GetId());
        e.SetEventObject(c.list);
        e.SetColumn(c.column);
        c.list->GetEventHandler()->ProcessEvent(e);
        EXPECT_EQ(e.IsAllowed(), c.allowed) << c.list->GetId() << " column " << c.column;
    }
}

TEST_F(PresetPanelTest, DoubleClickOnAnItemSendsAListClickAndStartsNoActivation)
{
    AddAndSelect();
    PresetList* list = page->m_presetList;
    std::vector<ListClickEvent> clicks;
    int activations = 0;
    list->Bind(EVT_LIST_CLICK, [&](ListClickEvent& e) { clicks.push_back(e); });
    list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [&](wxListEvent&) { ++activations; });

    wxRect cell;
    ASSERT_TRUE(list->GetSubItemRect(2, 3, cell));
    // The rectangle is in the list's coordinates, the mouse in the item area's.
    const wxPoint centre = list->ItemArea()->ScreenToClient(
        list->ClientToScreen(wxPoint(cell.x + cell.width / 2, cell.y + cell.height / 2)));
    guitest::LeftDClick(list->ItemArea(), centre);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].m_item, 2);
    EXPECT_EQ(clicks[0].m_column, 3);
    EXPECT_EQ(clicks[0].GetId(), PresetPanel::kIdPresetList);
    EXPECT_EQ(activations, 0);
    EXPECT_EQ(page->CurrentPreset(), 0);  // nothing else changed

    const std::unique_ptr<wxEvent> copy(clicks[0].Clone());
    EXPECT_EQ(static_cast<ListClickEvent*>(copy.get())->m_column, 3);
    EXPECT_STREQ(copy->GetClassInfo()->GetClassName(), L"ListClickEvent");
    EXPECT_EQ(ListClickEvent().m_item, 0);

    // An empty list has no item to click.
    Select("NOPE");
    ASSERT_EQ(list->GetItemCount(), 0);
    guitest::LeftDClick(list->ItemArea(), wxPoint(20, 10));
    EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(PresetPanelTest, RenamingToTheSameNameLogsTheTreesMessageAndKeepsTheLabel)
{
    AddAndSelect();
    ChooseRow(page->m_categoryList, 2);
    guitest::LogCapture log;
    guitest::ModalAnswers answers(wxID_OK);
    Press(page->m_renameButton);
    ASSERT_EQ(answers.Dialogs().size(), 1u);
    EXPECT_EQ(answers.Dialogs()[0].title, "Rename a category");
    bool logged = false;
    for (const auto& r : log.records)
        logged |= r.level == wxLOG_Error && r.text.StartsWith("Failed to rename the preset category: ") &&
                  r.text.length() > 40;
    EXPECT_TRUE(logged);
    EXPECT_EQ(Cell(page->m_categoryList, 2, 2), "User Presets 2");

    answers.OnDialog([](wxDialog* d) {
        static_cast<CategoryNameDlg*>(d)->m_name->ChangeValue("Monitors");
        return wxID_OK;
    });
    Press(page->m_renameButton);
    EXPECT_EQ(Cell(page->m_categoryList, 2, 2), "Monitors");
}

TEST_F(PresetPanelTest, CategoryNameDialogTakesSixteenLabelCharacters)
{
    CategoryNameDlg dialog(frame, "Old");
    EXPECT_EQ(dialog.GetTitle(), "Rename a category");
    EXPECT_EQ(dialog.m_name->GetValue(), "Old");
    dialog.Show();
    guitest::Pump();
    auto* rule = dynamic_cast<TextRuleValidator*>(dialog.m_name->GetValidator());
    ASSERT_NE(rule, nullptr);
    EXPECT_TRUE(rule->Obeys("L+R [2] (b)_x-y."));
    for (const char* bad : {"a/b", "a\\b", "a?", "a*", "a$", "a:b", "\xc3\xa9"})
        EXPECT_FALSE(rule->Obeys(wxString::FromUTF8(bad))) << bad;
    dialog.m_name->ChangeValue("");
    dialog.m_name->WriteText("0123456789ABCDEF");
    EXPECT_EQ(dialog.m_name->GetValue(), "0123456789ABCDEF");
    dialog.m_name->WriteText("G");  // a 17th character is refused
    EXPECT_EQ(dialog.m_name->GetValue(), "0123456789ABCDEF");
    dialog.m_name->ChangeValue("Monitors");
    EXPECT_TRUE(
        guitest::MatchesShot(guitest::Capture(&dialog), "presets-rename", guitest::kFocusDependentShot));
    dialog.Hide();
}

// The file name "Save to file" proposes, from the downloaded bytes.
TEST(ProposedPresetFileName, TakesTheLabelCharactersFromByteEightUpToTheFirstZero)
{
    auto bytes = [](std::initializer_list<int> units, bool terminated, bool oddTail = false) {
        std::vector<uint8_t> b(8, 0xEE);
        for (int u : units) {
            b.push_back(static_cast<uint8_t>(u & 0xFF));
            b.push_back(static_cast<uint8_t>(u >> 8));
        }
        if (terminated)
            b.insert(b.end(), {0, 0, 'X', 0});
        if (oddTail)
            b.push_back('Y');
        return b;
    };
    struct Case {
        std::vector<uint8_t> bytes;
        const char* name;
    };
    const Case cases[] = {
        {bytes({'M', 'a', 'i', 'n', ' ', 'L', '+', 'R'}, true), "Main L+R.svp"},
        {bytes({'.', '.', '/', 'e', 't', 'c', '\\', ':', 'x'}, true), "..etcx.svp"},
        {bytes({'A', 'B'}, false, true), "AB.svp"},  // no zero: cut at the end, the odd byte left out
        {bytes({0xE9, '?', '*'}, true), "Preset.svp"},
        {bytes({}, true), "Preset.svp"},
        {std::vector<uint8_t>(8, 'A'), "Preset.svp"},
        {std::vector<uint8_t>(3, 'A'), "Preset.svp"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProposedPresetFileName(c.bytes), c.name);
}

}  // namespace
