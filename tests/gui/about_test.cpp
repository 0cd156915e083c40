/*
 * Checks the about box and the look of the main window's docks on real windows. The parts of the
 * box are found by window name, id or label and compared with fixed places, texts and colours, and
 * its closing is tried in a real modal loop that is ended by force if need be. One test swaps the
 * folders that resources are looked for in, a setting shared by the whole process, so it is set
 * back at the end. The dock test builds a docking manager round two panes and has to take down the
 * manager and the log target itself before the frame goes.
 */
#include "gui/about.h"
#include "gui/dashboard.h"
#include "gui/dockart.h"
#include "gui/logpanel.h"

#include "tests/gui/gui_test_util.h"
#include "support/devicetree.h"
#include "tests/gui/logcapture.h"

#include "widgets/button.h"
#include "widgets/resprov.h"

#include <memory>

#include <cmath>

#include <wx/aui/framemanager.h>
#include <wx/filename.h>
#include <wx/hyperlink.h>
#include <wx/generic/hyperlink.h>
#include <wx/html/htmlwin.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace {

using guitest::InSourceDir;

class AboutTest : public guitest::FrameTest {
protected:
    // As a member it is in force from before SetUp until after TearDown.
    InSourceDir inSource;

    // Looks at direct children only and wants the exact label, so a changed text gives null and
    // stops the test at its ASSERT.
    wxStaticText* FindText(wxWindow* dlg, const wxString& label)
    {
        for (wxWindow* child : dlg->GetChildren())
            if (auto* t = dynamic_cast<wxStaticText*>(child); t && t->GetLabel() == label)
                return t;
        return nullptr;
    }
    // Shows the box modally and, once its loop runs, lets `close` close it;
    // a box that did not close is ended with -1 so the test cannot hang.
    int RunModal(AboutDialog& dlg, std::function<void(AboutDialog&)> close)
    {
        // Shared with the inner callback, which may still be queued when this method returns; a
        // plain local would be gone by then.
        auto done = std::make_shared<bool>(false);
        // Only queued here: it runs once ShowModal below has started its event loop.
        dlg.CallAfter([&dlg, close, done] {
            close(dlg);
            // Queued after `close` has run, so the box gets its chance first. If it ended the
            // loop, IsModal is false or `done` is set, and the real result stands; EndModal must
            // not be called on a box that is not modal.
            dlg.CallAfter([&dlg, done] {
                if (!*done && dlg.IsModal())
                    dlg.EndModal(-1);
            });
        });
        const int result = dlg.ShowModal();
        *done = true;
        return result;
    }
};

TEST_F(AboutTest, Content)
{
    AboutDialog dlg(frame);
    EXPECT_EQ(dlg.GetTitle(), "About...");
    EXPECT_EQ(dlg.GetName(), "dialog");
    EXPECT_EQ(dlg.GetSize(), wxSize(410, 550));
    EXPECT_EQ(dlg.GetBackgroundColour(), ResProv::GetLightColour(kRoleWindowBackground));

    // The cast turns both a missing window and one of another type into null, so a single ASSERT
    // covers both.
    auto* picture = dynamic_cast<wxStaticBitmap*>(wxWindow::FindWindowByName("staticBitmap", &dlg));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetPosition(), wxPoint(0, 0));
    EXPECT_EQ(picture->GetBitmap().GetWidth(), 410);
    EXPECT_LE(picture->GetBitmap().GetHeight(), 140) << "the picture stays above the link";

    // The generic control is asked for because the test reads its normal, visited and hover
    // colours below.
    auto* link = dynamic_cast<wxGenericHyperlinkCtrl*>(wxWindow::FindWindowByName("hyperlink", &dlg));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetURL(), AboutDialog::kWebAddress);
    EXPECT_EQ(link->GetLabel(), AboutDialog::kWebAddress);
    EXPECT_TRUE(wxString(AboutDialog::kWebAddress).StartsWith("https://"));
    EXPECT_TRUE(wxString(AboutDialog::kWebAddress).EndsWith(".example"));
    EXPECT_EQ(link->GetPosition(), wxPoint(0, 140));
    // As wide as the box, so that the centring flag puts the text in the middle of the box and not
    // just of the control.
    EXPECT_EQ(link->GetSize().x, 410);
    EXPECT_TRUE(link->HasFlag(wxHL_ALIGN_CENTRE));
    // Every text reads well on the dark background: a contrast of at least
    // 4.5 to 1 between the text's and the background's luminance.
    auto luminance = [](const wxColour& c) {
        // Turns a stored channel value into linear light. Very dark values take the straight part
        // of the curve: 10 gives 0.0392 and is divided by 12.92, while 11 gives 0.0431 and takes
        // the power.
        auto channel = [](unsigned char v) {
            const double x = v / 255.0;
            return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        };
        // The weights add up to 1, so black gives 0 and white gives 1; green counts most because
        // the eye is most sensitive to it.
        return 0.2126 * channel(c.Red()) + 0.7152 * channel(c.Green()) + 0.0722 * channel(c.Blue());
    };
    // The lighter one goes on top, so it does not matter which of the two is the text. White on
    // black gives 1.05 / 0.05 = 21, equal colours give 1.
    auto contrast = [&](const wxColour& text) {
        const double a = luminance(text), b = luminance(dlg.GetBackgroundColour());
        return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
    };
    EXPECT_GE(contrast(link->GetNormalColour()), 4.5);
    EXPECT_GE(contrast(link->GetVisitedColour()), 4.5);
    EXPECT_GE(contrast(link->GetHoverColour()), 4.5);

    wxStaticText* name = FindText(&dlg, "Sorvani-Desk");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetPosition(), wxPoint(15, 157));
    EXPECT_EQ(name->GetFont().GetPointSize(), 18);
    EXPECT_EQ(name->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_GE(name->GetSize().y, 24) << "sized for its own font";
    wxStaticText* version = FindText(&dlg, "version 2.4.4.0");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->GetPosition(), wxPoint(15, 185));
    EXPECT_GE(contrast(version->GetForegroundColour()), 4.5);
    // Stays false when no label matches, so a missing notice fails as well as a misplaced one.
    bool notice = false;
    for (wxWindow* child : dlg.GetChildren())
        if (auto* t = dynamic_cast<wxStaticText*>(child); t && t->GetLabel().Contains("Morvek Acoustics")) {
            notice = t->GetPosition() == wxPoint(15, 478);
            EXPECT_GE(contrast(t->GetForegroundColour()), 4.5);
        }
    EXPECT_TRUE(notice);

    auto* notes = dynamic_cast<wxHtmlWindow*>(wxWindow::FindWindowByName("htmlWindow", &dlg));
    ASSERT_NE(notes, nullptr);
    // Position and size: the notes end at 216 + 230 = 446, which leaves 22 pixels to the Close
    // button at 468.
    EXPECT_EQ(notes->GetRect(), wxRect(15, 216, 375, 230));
    EXPECT_TRUE(notes->ToText().Contains("Sorvani-Desk 2.4.4.0")) << notes->ToText();

    auto* close = dynamic_cast<Button*>(dlg.FindWindow(AboutDialog::kIdClose));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->GetLabel(), "Close");
    EXPECT_EQ(close->GetRect(), wxRect(323, 468, 70, 32));
    // The default item is the one the Enter key presses.
    EXPECT_EQ(dlg.GetDefaultItem(), close);
}

TEST_F(AboutTest, CloseButtonAndCloseBoxEndTheModalLoop)
{
    {
        AboutDialog dlg(frame);
        // SendClickEvent goes through the button's own event, so the handler behind it is tested
        // without moving a mouse.
        const int result = RunModal(dlg, [](AboutDialog& d) {
            static_cast<Button*>(d.FindWindow(AboutDialog::kIdClose))->SendClickEvent();
        });
        // RunModal returns -1 only from its forced ending, so any other value means the box closed
        // by itself.
        EXPECT_NE(result, -1) << "Close did not end the loop";
    }
    {
        AboutDialog dlg(frame);
        const int result = RunModal(dlg, [](AboutDialog& d) {
            // What the window manager's close box sends.
            wxCloseEvent event(wxEVT_CLOSE_WINDOW, d.GetId());
            event.SetEventObject(&d);
            // A close event that may be vetoed lets the box refuse; the check on the result shows
            // that it does not.
            event.SetCanVeto(true);
            d.GetEventHandler()->ProcessEvent(event);
        });
        EXPECT_NE(result, -1) << "the close box did not end the loop";
    }
}

TEST_F(AboutTest, OpensWithoutItsFiles)
{
    // CreateTempFileName reserves a unique name by making a file, which has to go before a folder
    // can take that name.
    const wxString empty = wxFileName::CreateTempFileName("sd-about");
    wxRemoveFile(empty);
    ASSERT_TRUE(wxFileName::Mkdir(empty));
    // The only folder looked in holds nothing.
    ResProv::SetResourceFolderCandidates({empty});
    {
        // The inner block ends the box and the log capture before the folder setting is changed
        // back and the folder is removed.
        guitest::LogCapture log;
        AboutDialog dlg(frame);
        // Without its file the picture control is not made at all, whereas the notes window is
        // there but empty.
        EXPECT_EQ(wxWindow::FindWindowByName("staticBitmap", &dlg), nullptr);
        auto* notes = dynamic_cast<wxHtmlWindow*>(wxWindow::FindWindowByName("htmlWindow", &dlg));
        ASSERT_NE(notes, nullptr);
        EXPECT_TRUE(notes->ToText().Trim().empty());
        const int result = RunModal(dlg, [](AboutDialog& d) {
            static_cast<Button*>(d.FindWindow(AboutDialog::kIdClose))->SendClickEvent();
        });
        EXPECT_NE(result, -1);
        // The message after the check is built only when the check fails, so front() is not called
        // on an empty list.
        EXPECT_TRUE(log.records.empty()) << log.records.front().text;
    }
    // The candidates are static in ResProv and would otherwise send later tests to the removed
    // folder.
    ResProv::SetResourceFolderCandidates({});
    wxFileName::Rmdir(empty);
}

TEST_F(AboutTest, Screenshot)
{
    AboutDialog dlg(frame);
    // Shown without a modal loop, so the test goes on and Pump can let the first paint happen
    // before the capture.
    dlg.Show();
    guitest::Pump();
    const wxImage shot = guitest::Capture(&dlg);
    ASSERT_TRUE(shot.IsOk());
    EXPECT_TRUE(guitest::MatchesShot(shot, "about"));
    // The picture's frame and the background below it.
    EXPECT_TRUE(
        guitest::Near(guitest::PixelAt(shot, 5, 530), ResProv::GetLightColour(kRoleWindowBackground), 2));
    dlg.Hide();
}

// The main window's docks: the dashboard and a log pane with records in a
// docking manager using the dock art and its theme settings.
class DockArtTest : public guitest::DeviceTreeTest {
protected:
    wxSize FrameSize() const override { return wxSize(720, 520); }
    InSourceDir inSource;
};

TEST_F(DockArtTest, SettingsAndScreenshot)
{
    // The docks are laid out over the whole frame, and the fixture's own panel would lie among
    // them.
    panel->Destroy();
    wxAuiManager manager(frame);
    auto* art = new DockArt;
    // The manager takes ownership of the art, so the test keeps using the pointer but does not
    // delete it.
    manager.SetArtProvider(art);
    art->ApplyTheme();
    EXPECT_EQ(art->GetColour(wxAUI_DOCKART_BACKGROUND_COLOUR),
              ResProv::GetLightColour(kRoleWindowBackground));
    EXPECT_EQ(art->GetColour(wxAUI_DOCKART_BORDER_COLOUR), ResProv::GetLightColour(kRoleWindowBackground));
    EXPECT_EQ(art->GetColour(wxAUI_DOCKART_SASH_COLOUR), ResProv::GetDarkColour(kRoleWidgetBackground));
    EXPECT_EQ(art->GetColour(wxAUI_DOCKART_GRIPPER_COLOUR), ResProv::GetDarkColour(kRoleWidgetBody));
    EXPECT_EQ(art->GetColour(wxAUI_DOCKART_ACTIVE_CAPTION_TEXT_COLOUR), ResProv::GetLightColour(kRoleText));
    EXPECT_EQ(art->GetColour(wxAUI_DOCKART_INACTIVE_CAPTION_TEXT_COLOUR), ResProv::GetLightColour(kRoleText));
    // Active and inactive captions are expected to have the same colours, so a pane's caption does
    // not change with the focus.
    EXPECT_EQ(art->GetColour(wxAUI_DOCKART_ACTIVE_CAPTION_COLOUR),
              ResProv::GetMediumColour(kRoleWidgetBackground));
    EXPECT_EQ(art->GetColour(wxAUI_DOCKART_ACTIVE_CAPTION_GRADIENT_COLOUR),
              ResProv::GetDarkColour(kRoleWidgetBackground));
    EXPECT_EQ(art->GetColour(wxAUI_DOCKART_INACTIVE_CAPTION_COLOUR),
              ResProv::GetMediumColour(kRoleWidgetBackground));
    EXPECT_EQ(art->GetColour(wxAUI_DOCKART_INACTIVE_CAPTION_GRADIENT_COLOUR),
              ResProv::GetDarkColour(kRoleWidgetBackground));
    EXPECT_EQ(art->GetFont(wxAUI_DOCKART_CAPTION_FONT), ResProv::GetFont(2));

    auto* dashboard = new DashboardPanel(frame);
    auto* log = new LogPanel(frame);
    manager.AddPane(dashboard, wxAuiPaneInfo()
                                   .Name("Dashboard")
                                   .Caption("Input Gain")
                                   .Center()
                                   .CaptionVisible(true)
                                   .CloseButton(false));
    // The dashboard in the centre gets what this pane leaves. The -1 leaves the width open, and
    // 150 is both the wanted and the least height.
    manager.AddPane(log,
                    wxAuiPaneInfo().Name("Log").Caption("Log").Bottom().BestSize(-1, 150).MinSize(-1, 150));
    // AddPane only records the settings; the panes are placed and shown here.
    manager.Update();
    wxLogMessage("Application initialisation succeed");
    // Handing the text over as an argument keeps it from being read as a format, and FromUTF8
    // keeps the degree sign right in any locale.
    wxLogWarning("%s", wxString::FromUTF8("Device 1A2B3C4D: temperature 78 \u00b0C"));
    wxLogError("Paste from clipboard failed: elements are not of the same type");
    guitest::Pump();

    const wxImage shot = guitest::Capture(frame);
    ASSERT_TRUE(shot.IsOk());
    EXPECT_TRUE(guitest::MatchesShot(shot, "dock-art"));
    // The log caption bar is drawn in the caption colours, not the system's.
    const wxRect logRect = log->GetRect();
    // The pane's rectangle does not include its caption, so 6 pixels above its top is inside the
    // bar, and the middle is clear of the short title at the left. The bar is a gradient, hence
    // the wide tolerance to either end colour.
    const wxColour caption = guitest::PixelAt(shot, logRect.x + logRect.width / 2, logRect.y - 6);
    EXPECT_TRUE(guitest::Near(caption, ResProv::GetMediumColour(kRoleWidgetBackground), 40) ||
                guitest::Near(caption, ResProv::GetDarkColour(kRoleWidgetBackground), 40))
        << guitest::Str(caption);

    // The manager hooks into the frame's events and has to let go while the frame still exists.
    manager.UnInit();
    // SetActiveTarget returns the target it replaces without deleting it, so the caller does. It
    // is replaced here, while the log pane still exists, so that later messages go to stderr.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    // The log level is also global to the process and would carry over to later tests.
    wxLog::SetLogLevel(wxLOG_Info);
}

}  // namespace
