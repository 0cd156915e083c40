// Dialogs fit the screen they open on, in the program as start-up builds it
// (its modal-dialog hook fits each dialog as it shows): the preset security
// editor, the largest of them, on the screens of small laptops.
#include "gui/mainframe.h"
#include "gui/startup.h"

#include "tests/gui/gui_test_util.h"
#include "support/program.h"

#include "gui/settings/securityeditors.h"
#include "widgets/dialogfit.h"

#include <wx/scrolwin.h>

namespace {

class DialogFitTest : public guitest::ProgramTest {
protected:
    void TearDown() override
    {
        SetDisplayClientAreaForTest(wxRect());
        Close();
        ProgramTest::TearDown();
    }
};

// The window with id `id` below `root`.
wxWindow* Find(wxWindow* root, int id)
{
    for (wxWindow* child : root->GetChildren()) {
        if (child->GetId() == id)
            return child;
        if (wxWindow* found = Find(child, id))
            return found;
    }
    return nullptr;
}

TEST_F(DialogFitTest, PresetSecurityEditorFitsSmallScreensWithItsOkReachable)
{
    // Registered before the program's hook, so called after it: it sees
    // each dialog as it would show.
    guitest::ModalAnswers answers(wxID_OK);
    MainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    for (const wxRect area :
         {wxRect(0, 0, 1024, 700), wxRect(0, 0, 1366, 768), wxRect(1920, 24, 1024, 676)}) {
        SCOPED_TRACE(std::to_string(area.x) + "," + std::to_string(area.y) + " " +
                     std::to_string(area.width) + "x" + std::to_string(area.height));
        SetDisplayClientAreaForTest(area);
        wxRect shown;
        bool okReachable = false;
        answers.OnDialog([&](wxDialog* d) {
            shown = d->GetRect();
            // OK lies inside the dialog's client area, or inside a
            // scrolled window that scrolls to it.
            wxWindow* ok = Find(d, wxID_OK);
            wxWindow* scrolled = ok;
            while (scrolled && scrolled != d && !dynamic_cast<wxScrolledWindow*>(scrolled))
                scrolled = scrolled->GetParent();
            if (ok && scrolled && scrolled != d) {
                okReachable = true;
            } else if (ok) {
                const wxRect client(d->ClientToScreen(wxPoint(0, 0)), d->GetClientSize());
                okReachable = client.Contains(ok->GetScreenRect());
            }
            return wxID_OK;
        });
        PresetSecurityEditor editor(frame, "Preset security - Current");
        editor.CentreOnScreen(wxBOTH);
        editor.ShowModal();
        EXPECT_TRUE(area.Contains(shown))
            << shown.x << "," << shown.y << " " << shown.width << "x" << shown.height;
        EXPECT_TRUE(okReachable);
    }
}

}  // namespace
