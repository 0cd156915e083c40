// The program's file dialog answered without being shown, as every test
// answers it: the path set in the answer is the one read back, and the
// native chooser, destroyed at once, logs no toolkit assertion afterwards
// (a chooser given a large folder to read and destroyed while it read it
// logged gtk_tree_view_* assertions when the reading finished).
#include "gui/pane/filedialog.h"

#include "support/guitest.h"

#include <chrono>
#include <thread>

#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filename.h>

namespace {

class FileDialogTest : public guitest::FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        m_dir = wxFileName::CreateTempFileName("sd-filedialog");
        wxRemoveFile(m_dir);
        ASSERT_TRUE(wxFileName::Mkdir(m_dir, wxS_DIR_DEFAULT));
        for (int i = 0; i < 50; ++i)
            wxFFile(wxString::Format("%s/preset%04d.svp", m_dir, i), "w").Close();
    }
    void TearDown() override
    {
        wxFileName::Rmdir(m_dir, wxPATH_RMDIR_RECURSIVE);
        FrameTest::TearDown();
    }
    wxString m_dir;
};

TEST_F(FileDialogTest, AnsweredWithoutBeingShownItReportsThePathAndLeavesNoToolkitAssertion)
{
    // The chooser's reading of a folder races with its destruction: many
    // rounds make a late result likely.
    for (int round = 0; round < 5; ++round)
        for (const long style :
             {long(wxFD_OPEN | wxFD_FILE_MUST_EXIST), long(wxFD_SAVE | wxFD_OVERWRITE_PROMPT)}) {
            // Loading names a file that is there, saving one that is not yet.
            const wxString chosen = m_dir + (style & wxFD_SAVE ? "/new.svp" : "/preset0042.svp");
            {
                guitest::ModalAnswers answers(wxID_CANCEL);
                answers.OnDialog([&](wxDialog* d) {
                    if (auto* files = dynamic_cast<FileDialog*>(d)) {
                        files->SetPath(chosen);
                        return int(wxID_OK);
                    }
                    return int(wxID_NONE);
                });
                FileDialog dialog(frame, "Choose a file", m_dir, "preset0001.svp",
                                  "Preset files (*.svp)|*.svp", style);
                ASSERT_EQ(dialog.ShowModal(), wxID_OK);
                EXPECT_EQ(dialog.GetPath(), chosen);
                EXPECT_EQ(dialog.ProposedFolder(), m_dir);
                EXPECT_EQ(dialog.ProposedFile(), "preset0001.svp");
                ASSERT_EQ(answers.Dialogs().size(), 1u);
            }
            // Whatever the chooser still had to do arrives now: a toolkit
            // assertion fails the test.
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
            while (std::chrono::steady_clock::now() < end) {
                guitest::Pump();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
}

}  // namespace
