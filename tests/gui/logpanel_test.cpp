/*
 * Checks the log pane as the program's active wxLog target: records logged through the ordinary
 * wxLog calls must come out as lines of its read-only text control. The fixture builds a pane
 * inside the test frame for each test, and the tests log, pump events where delivery needs it, and
 * read the text back. The log target and log level are global to the process, so the teardown has
 * to put both back. The last test destroys the pane early and follows a record to standard error.
 */
#include "gui/logpanel.h"

#include "support/guitest.h"

#include <cstdio>
#include <thread>

#include <unistd.h>

#include <wx/log.h>
#include <wx/textctrl.h>

namespace {

class LogPanelTest : public guitest::FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        pane = new LogPanel(panel);
        FillPanel(pane);
    }
    void TearDown() override
    {
        FrameTest::TearDown();
        // The harness logs to standard error between tests.
        delete wxLog::SetActiveTarget(new wxLogStderr);
        // The level is process-wide and stands at wxLOG_Max while the pane is up, so it would
        // otherwise carry over into later tests.
        wxLog::SetLogLevel(wxLOG_Info);
    }
    wxString Text() const { return pane->GetTextCtrl()->GetValue(); }

    LogPanel* pane = nullptr;
};

TEST_F(LogPanelTest, AnErrorIsALineAndOpensNoDialog)
{
    guitest::ModalAnswers answers(wxID_OK);
    wxLogError("Paste from clipboard failed: %s", "No message");
    wxLogWarning("Battery low");
    wxLogDebug("a debug record passes the level too");
    guitest::Pump();
    EXPECT_TRUE(answers.Dialogs().empty());
    // The text ends with a line break; cutting it off keeps the split from yielding a fourth,
    // empty line. The 0 turns off escape handling.
    wxArrayString lines = wxSplit(Text().BeforeLast('\n'), '\n', 0);
    ASSERT_EQ(lines.size(), 3u) << Text();
    EXPECT_TRUE(lines[0].EndsWith("Error: Paste from clipboard failed: No message")) << lines[0];
    EXPECT_TRUE(lines[1].EndsWith("Warning: Battery low")) << lines[1];
    EXPECT_TRUE(lines[2].EndsWith("a debug record passes the level too")) << lines[2];
    EXPECT_EQ(wxLog::GetLogLevel(), wxLOG_Max);
}

TEST_F(LogPanelTest, ReadOnlyButSelectable)
{
    wxTextCtrl* text = pane->GetTextCtrl();
    EXPECT_TRUE(text->IsMultiLine());
    EXPECT_FALSE(text->IsEditable());
    EXPECT_EQ(text->GetName(), "text");
    wxLogMessage("Application initialisation succeed");
    text->SetFocus();
    guitest::PressKey(text, 'x');
    // In wxWidgets, -1, -1 selects the whole text.
    text->SetSelection(-1, -1);
    EXPECT_TRUE(text->GetStringSelection().Contains("Application initialisation succeed"));
    EXPECT_TRUE(text->CanCopy());
    EXPECT_FALSE(text->CanPaste());
    EXPECT_FALSE(Text().Contains("x\n") || Text().StartsWith("x"));
}

TEST_F(LogPanelTest, RecordsWhileHiddenAreThereWhenShown)
{
    pane->Hide();
    wxLogMessage("logged while hidden");
    pane->Show();
    guitest::Pump();
    EXPECT_TRUE(Text().Contains("logged while hidden"));
}

TEST_F(LogPanelTest, RecordsOfOtherThreadsArriveInTheGuiThread)
{
    std::thread worker([] { wxLogError("from the listener thread"); });
    // After the join the record has certainly been made, so its absence below is a matter of
    // delivery, not of timing.
    worker.join();
    EXPECT_FALSE(Text().Contains("from the listener thread")) << "not before the GUI thread runs";
    guitest::Pump();
    EXPECT_TRUE(Text().Contains("Error: from the listener thread"));
    EXPECT_EQ(Text().Freq('\n'), 1u);
}

TEST_F(LogPanelTest, KeepsTheNewestLines)
{
    wxTextCtrl* text = pane->GetTextCtrl();
    for (int i = 0; i < LogPanel::kMaxLines + 5; ++i)
        wxLogMessage("line %d", i);
    EXPECT_EQ(text->GetValue().Freq('\n'), static_cast<size_t>(LogPanel::kMaxLines));
    EXPECT_TRUE(text->GetLineText(0).EndsWith(" line 5")) << text->GetLineText(0);
    EXPECT_TRUE(text->GetLineText(LogPanel::kMaxLines - 1).EndsWith(" line 10004"));
    // A record of two lines counts as two.
    wxLogMessage("two\nlines");
    EXPECT_EQ(text->GetValue().Freq('\n'), static_cast<size_t>(LogPanel::kMaxLines));
    EXPECT_TRUE(text->GetLineText(0).EndsWith(" line 7")) << text->GetLineText(0);
    EXPECT_EQ(text->GetLineText(LogPanel::kMaxLines - 1), "lines");
}

// After the pane is gone the records of the shut-down reach standard error.
TEST_F(LogPanelTest, LoggingAfterThePaneGoesReachesStandardError)
{
    pane->Destroy();
    // The fixture's pointer would dangle once the pane is destroyed.
    pane = nullptr;
    guitest::Pump();
    EXPECT_NE(dynamic_cast<wxLogStderr*>(wxLog::GetActiveTarget()), nullptr);

    // Flushed first, so that output already buffered does not land in the capture.
    std::fflush(stderr);
    FILE* capture = std::tmpfile();
    ASSERT_NE(capture, nullptr);
    const int saved = dup(fileno(stderr));
    // Redirecting the descriptor leaves the stderr stream itself in place, so a target writing to
    // it needs no change.
    dup2(fileno(capture), fileno(stderr));
    {
        guitest::ModalAnswers answers(wxID_OK);
        wxLogError("record of the shut-down");
        // Must come before the descriptor is restored, or buffered text would miss the capture
        // file.
        std::fflush(stderr);
        EXPECT_TRUE(answers.Dialogs().empty());
    }
    dup2(saved, fileno(stderr));
    close(saved);
    std::rewind(capture);
    char buffer[512] = {};
    // Reading at most 511 bytes into the zeroed buffer keeps it terminated for the failure
    // message.
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, capture);
    std::fclose(capture);
    EXPECT_NE(std::string(buffer, n).find("record of the shut-down"), std::string::npos) << buffer;
}

}  // namespace
