#include "widgets/messagebox.h"

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <cctype>
#include <sstream>

#include <wx/button.h>
#include <wx/defs.h>

#include "support/guitest.h"

namespace {

// The source text without comments and without the insides of string and
// character literals, so that only code is looked at.
std::string CodeOnly(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s.compare(i, 2, "//") == 0) {
            while (i < s.size() && s[i] != '\n')
                ++i;
            out += '\n';
        } else if (s.compare(i, 2, "/*") == 0) {
            const size_t end = s.find("*/", i + 2);
            i = end == std::string::npos ? s.size() : end + 1;
            out += ' ';
        } else if (s[i] == '"' || s[i] == '\'') {
            const char quote = s[i];
            out += quote;
            for (++i; i < s.size() && s[i] != quote && s[i] != '\n'; ++i)
                if (s[i] == '\\')
                    ++i;
            out += quote;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool IdentifierChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Where the code first names the toolkit's message box as a call
// ("wxMessageBox(") or its message dialog class (not wxMessageDialogBase).
size_t FirstUse(const std::string& code)
{
    size_t first = std::string::npos;
    for (const std::string word : {"wxMessageBox", "wxMessageDialog"}) {
        for (size_t at = code.find(word); at != std::string::npos; at = code.find(word, at + 1)) {
            if (at > 0 && IdentifierChar(code[at - 1]))
                continue;
            size_t end = at + word.size();
            if (end < code.size() && IdentifierChar(code[end]))
                continue;
            if (word == "wxMessageBox") {
                while (end < code.size() && std::isspace(static_cast<unsigned char>(code[end])))
                    ++end;
                if (end >= code.size() || code[end] != '(')
                    continue;
            }
            first = std::min(first, at);
            break;
        }
    }
    return first;
}

// Files below src/ whose code names the toolkit's own message box or
// message dialog, with the first line that does.
std::vector<std::string> NativeMessageBoxUses(size_t& scanned)
{
    namespace fs = std::filesystem;
    std::vector<std::string> found;
    scanned = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(guitest::SourceDir()) / "src")) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
            continue;
        ++scanned;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string code = CodeOnly(text.str());
        if (const size_t at = FirstUse(code); at != std::string::npos) {
            const auto line = 1 + std::count(code.begin(), code.begin() + static_cast<long>(at), '\n');
            found.push_back(fs::relative(entry.path(), guitest::SourceDir()).generic_string() + ":" +
                            std::to_string(line));
        }
    }
    return found;
}

// The toolkit's native message dialog shows no icon on GTK: every message
// box of the program goes through ShowMessageBox / ShowMessageDialog, and the
// helper's own file is the only one that names the toolkit's dialog.
TEST(MessageBoxSources, OnlyTheHelperUsesTheNativeMessageBox)
{
    EXPECT_EQ(CodeOnly("a // wxMessageBox(\nb /* wxMessageDialog */ \"wxMessageBox(\" 'x'"),
              "a \nb   \"\" ''");
    size_t scanned = 0;
    const std::vector<std::string> found = NativeMessageBoxUses(scanned);
    EXPECT_GT(scanned, 200u) << "the source tree was not found at " << guitest::SourceDir();
    ASSERT_EQ(found.size(), 1u) << ::testing::PrintToString(found);
    EXPECT_EQ(found[0].substr(0, found[0].find(':')), "src/widgets/messagebox.cpp");
}

class MessageBoxes : public guitest::FrameTest {};

// Through the real dialog: the icon the style asks for (or the one the
// toolkit's message box picks when it names none) is shown, the buttons and
// the default button are the style's, and the answer comes back in the
// message box's or the dialog's convention.
TEST_F(MessageBoxes, ShowTheIconButtonsAndDefaultOfTheStyle)
{
    struct Case {
        bool box;  // ShowMessageBox, else ShowMessageDialog
        long style;
        int pressed;  // the button id the user presses
        int result;
        long icon;          // the icon shown
        int defaultButton;  // the button Enter presses
        std::vector<int> buttons;
    } cases[] = {
        {true, wxOK | wxICON_ERROR, wxID_OK, wxOK, wxICON_ERROR, wxID_OK, {wxID_OK}},
        {true, wxOK | wxICON_WARNING, wxID_OK, wxOK, wxICON_WARNING, wxID_OK, {wxID_OK}},
        {true, wxYES_NO | wxICON_QUESTION, wxID_YES, wxYES, wxICON_QUESTION, wxID_YES, {wxID_YES, wxID_NO}},
        {true,
         wxYES_NO | wxNO_DEFAULT | wxICON_WARNING,
         wxID_NO,
         wxNO,
         wxICON_WARNING,
         wxID_NO,
         {wxID_YES, wxID_NO}},
        {true,
         wxYES_NO | wxCANCEL,
         wxID_CANCEL,
         wxCANCEL,
         wxICON_QUESTION,
         wxID_YES,
         {wxID_YES, wxID_NO, wxID_CANCEL}},
        {true, wxOK | wxCENTRE, wxID_OK, wxOK, wxICON_INFORMATION, wxID_OK, {wxID_OK}},
        {true, 0, wxID_OK, wxOK, wxICON_INFORMATION, wxID_OK, {wxID_OK}},
        {false, wxYES_NO, wxID_NO, wxID_NO, wxICON_QUESTION, wxID_YES, {wxID_YES, wxID_NO}},
        {false, wxOK | wxICON_INFORMATION, wxID_OK, wxID_OK, wxICON_INFORMATION, wxID_OK, {wxID_OK}},
        {false,
         wxOK | wxCANCEL | wxICON_EXCLAMATION,
         wxID_CANCEL,
         wxID_CANCEL,
         wxICON_WARNING,
         wxID_OK,
         {wxID_OK, wxID_CANCEL}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << (c.box ? "box" : "dialog") << " style 0x" << std::hex << c.style);
        guitest::ModalAnswers answers;
        int defaultButton = wxID_NONE;
        std::vector<int> buttons;
        answers.OnDialog([&](wxDialog* dialog) {
            if (auto* button = dynamic_cast<wxButton*>(dialog->GetDefaultItem()))
                defaultButton = button->GetId();
            std::function<void(wxWindow*)> collect = [&](wxWindow* w) {
                for (wxWindow* child : w->GetChildren()) {
                    if (dynamic_cast<wxButton*>(child) && child->IsShown())
                        buttons.push_back(child->GetId());
                    collect(child);
                }
            };
            collect(dialog);
            return c.pressed;
        });
        const int result = c.box ? ShowMessageBox("Text", "Caption", c.style, frame)
                                 : ShowMessageDialog(frame, "Text", "Caption", c.style);
        EXPECT_EQ(result, c.result);
        ASSERT_EQ(answers.Dialogs().size(), 1u);
        const auto& seen = answers.Dialogs()[0];
        EXPECT_EQ(seen.title, "Caption");
        EXPECT_EQ(seen.message, "Text");
        EXPECT_TRUE(seen.iconShown);
        EXPECT_EQ(seen.style & wxICON_MASK, c.icon);
        EXPECT_EQ(defaultButton, c.defaultButton);
        std::sort(buttons.begin(), buttons.end());
        std::vector<int> want = c.buttons;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(buttons, want);
    }
}

}  // namespace
