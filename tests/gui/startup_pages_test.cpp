// The main window as the start-up builds it shows its first view at once:
// the dashboard holds only its two input gain pages and the overview its
// 4 x 8 page when the start-up returns; the other pages follow by
// themselves once the window is up, with the first page still shown.
#include <gtest/gtest.h>

#include "gui/dashboard.h"
#include "gui/mainframe.h"
#include "gui/overview/overviewpanel.h"
#include "support/guitest.h"
#include "support/program.h"
#include "widgets/invisiblebook.h"

namespace {

template <typename T>
T* ChildOf(wxWindow* parent)
{
    for (wxWindow* child : parent->GetChildren())
        if (auto* found = dynamic_cast<T*>(child))
            return found;
    return nullptr;
}

class StartupPagesTest : public guitest::ProgramTest {};

TEST_F(StartupPagesTest, FirstViewAtOnceOtherPagesByThemselves)
{
    MainFrame* main = Start();
    ASSERT_NE(main, nullptr);
    InvisibleBook* dashboard = main->GetDashboard()->m_book;
    auto* overviewPane = ChildOf<OverviewPanel>(main);
    ASSERT_NE(overviewPane, nullptr);
    InvisibleBook* overview = ChildOf<InvisibleBook>(overviewPane);
    ASSERT_NE(overview, nullptr);
    EXPECT_EQ(dashboard->GetChildren().size(), 2u) << "dashboard pages made by the start-up";
    EXPECT_EQ(overview->GetChildren().size(), 1u) << "overview pages made by the start-up";

    auto allMade = [](InvisibleBook* book) { return book->GetChildren().size() == book->GetPageCount(); };
    EXPECT_TRUE(guitest::WaitFor([&] { return allMade(dashboard) && allMade(overview); }))
        << dashboard->GetChildren().size() << " dashboard and " << overview->GetChildren().size()
        << " overview pages made";
    EXPECT_EQ(dashboard->GetPageCount(), size_t(DashboardPanel::kPageCount));
    EXPECT_EQ(overview->GetPageCount(), 4u);
    EXPECT_EQ(dashboard->GetSelection(), DashboardPanel::kFirstPage);
    EXPECT_EQ(overviewPane->GetSelection(), OverviewPanel::kPageK2_48);
    EXPECT_TRUE(dashboard->GetPage(DashboardPanel::kFirstPage)->IsShown());
}

}  // namespace
