// The security editors and the password dialogs against simulated
// amplifiers on loopback: the field rules, the preset library, the device
// locks, the bulk preset locks and the change-password flow, with what the
// amplifier receives; and that no password reaches a log, a title or a
// message.
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include "gumctrl/boundcontrols.h"
#include "gumctrl/boundmeters.h"
#include "gumctrl/securitymatrix.h"
#include "tests/gui/logcapture.h"
#include "tests/gui/settings/security_fixture.h"
#include "widgets/button.h"
#include "widgets/resprov.h"

namespace {

using namespace securitytest;

constexpr uint64_t kId = 0x5EC;

class SecurityEditorTest : public SecurityTest {
protected:
    wxSize FrameSize() const override { return wxSize(1000, 720); }

    void TearDown() override
    {
        for (wxDialog* d : dialogs)
            d->Destroy();
        guitest::Pump();
        SecurityTest::TearDown();
    }

    template <class D>
    D* Open(D* dialog)
    {
        dialogs.push_back(dialog);
        dialog->Show();
        guitest::Pump();
        return dialog;
    }
    DeviceSecurityEditor* OpenDevice()
    {
        return Open(new DeviceSecurityEditor(frame, "Device security - Rack 1"));
    }
    PresetSecurityEditor* OpenPreset()
    {
        return Open(new PresetSecurityEditor(frame, "Preset security - Show"));
    }

    // Whether a typed character gets past the field's validator.
    static bool Accepts(wxTextCtrl* field, wxChar ch)
    {
        wxKeyEvent key(wxEVT_CHAR);
        key.m_keyCode = ch;
        key.m_uniChar = ch;
        key.SetEventObject(field);
        field->GetEventHandler()->ProcessEvent(key);
        return key.GetSkipped();
    }
    // Types one character after another; what the field holds then.
    static wxString TypeAll(wxTextCtrl* field, const std::string& text)
    {
        field->ChangeValue(wxString());
        field->SetFocus();
        for (char ch : text)
            field->WriteText(wxString(ch));
        return field->GetValue();
    }

    // Everything queued for the amplifier before now has reached it: the
    // device owner is set to a fresh text and its arrival awaited (the
    // device's queue keeps its order).
    void Barrier(const std::shared_ptr<ampsim::Amplifier>& amp)
    {
        static int n = 0;
        const std::u16string mark = u"Mark " + std::u16string(1, char16_t(u'A' + n++ % 26));
        Set<wxString>(Sel("Security", "Owner"), W(mark));
        ASSERT_TRUE(WaitFor([&] { return AmpHolds(amp, kPropOwner) == mark; }));
    }

    // Barrier both ways: what was queued has reached the amplifier, and
    // what the amplifier reported before a fresh report of its own has been
    // written into the tree. Lock clicks wait for it, since a report of the
    // amplifier's locks that crosses a newer click is written back for a
    // moment.
    void Settle(const std::shared_ptr<ampsim::Amplifier>& amp)
    {
        static int n = 0;
        Barrier(amp);
        ASSERT_TRUE(AmpText(amp, 0x0002, u"Rack " + std::u16string(1, char16_t(u'a' + n++ % 26)),
                            Sel("About", "Label")));
    }

    IComm::DeviceAccessFlags AmpDeviceAccess(const std::shared_ptr<ampsim::Amplifier>& amp)
    {
        const std::vector<uint8_t> block = amp->DeviceAccess();
        return IComm::DecodeDeviceAccess(block.data(), block.size());
    }
    IComm::PresetAccessWords AmpPresetAccess(const std::shared_ptr<ampsim::Amplifier>& amp)
    {
        const std::vector<uint8_t> block = amp->PresetAccess();
        return IComm::DecodePresetAccess(block.data(), block.size());
    }
    std::pair<uint32_t, uint32_t> ElementLevels(const gum::Path& element)
    {
        uint32_t read = 99, write = 99;
        EXPECT_TRUE(writer->GetElementReadLevel(element.Resolved(), read));
        EXPECT_TRUE(writer->GetElementWriteLevel(element.Resolved(), write));
        return {read, write};
    }
    std::pair<uint32_t, uint32_t> Levels(const gum::Path& path)
    {
        if (path.GetProperty().Text().empty())
            return ElementLevels(path);
        uint32_t read = 99, write = 99;
        EXPECT_TRUE(writer->GetPropertyReadLevel(path.Resolved(), read));
        EXPECT_TRUE(writer->GetPropertyWriteLevel(path.Resolved(), write));
        return {read, write};
    }

    // Runs "Change password" of an editor with the three texts typed (OK
    // or Cancel); returns the dialogs seen.
    // `then` answers the boxes that follow the password dialog, in order.
    std::vector<guitest::ModalAnswers::Seen> ChangeWith(Button* button, const wxString& current,
                                                        const wxString& typed, const wxString& again,
                                                        bool ok = true, std::vector<int> then = {})
    {
        guitest::ModalAnswers answers(wxID_OK);
        for (int answer : then)
            answers.Push(answer);
        answers.OnDialog([&](wxDialog* d) -> int {
            auto* editor = dynamic_cast<PasswordEditor*>(d);
            if (!editor)
                return wxID_NONE;
            editor->m_current->ChangeValue(current);
            editor->m_new->SetValue(typed);
            editor->m_retype->SetValue(again);
            return ok ? wxID_OK : wxID_CANCEL;
        });
        Press(button);
        return answers.Dialogs();
    }

    // Pastes `text` into a field through the clipboard; true once the
    // field took it or refused it (the bell rang).
    bool PasteInto(wxTextCtrl* field, const wxString& text)
    {
        const wxString before = field->GetValue();
        const int rung = bells;
        return guitest::PasteText(field, text, [&] { return field->GetValue() != before || bells != rung; });
    }
    // Enter in a bound text field: it writes its text.
    static void Commit(wxTextCtrl* field)
    {
        wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
        enter.SetEventObject(field);
        field->ProcessWindowEvent(enter);
        guitest::Pump();
    }
    // Clicks a dialog's own button.
    static void ClickButton(wxDialog* dialog, int id)
    {
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(dialog->FindWindow(id));
        dialog->GetEventHandler()->ProcessEvent(click);
        guitest::Pump();
    }

    std::vector<wxDialog*> dialogs;
};

// --- field rules ------------------------------------------------------------------

TEST_F(SecurityEditorTest, PasswordFieldsAreMaskedAndTakeEightPasswordCharacters)
{
    auto amp = Start(kId, 1);
    ASSERT_TRUE(amp);
    PasswordEntry entry(frame, "Device security - Rack 1", "Enter device's owner password:");
    PasswordEditor editor(frame);
    for (wxTextCtrl* field : {entry.m_password, editor.m_current, editor.m_new, editor.m_retype}) {
        EXPECT_TRUE(field->GetWindowStyle() & wxTE_PASSWORD);
        EXPECT_EQ(TypeAll(field, "Abc 1234X"), "Abc 1234") << "a ninth character is refused";
        field->ChangeValue("Abc");
        for (wxChar refused : {'_', '-', '.', '+', '/'})
            EXPECT_FALSE(Accepts(field, refused)) << char(refused);
        for (wxChar accepted : {'a', 'Z', '7', ' '})
            EXPECT_TRUE(Accepts(field, accepted)) << char(accepted);
    }
    // The owner fields take the label characters, up to sixteen.
    for (GumTextCtrl* owner : {OpenDevice()->m_owner, OpenPreset()->m_owner}) {
        EXPECT_FALSE(owner->GetWindowStyle() & wxTE_PASSWORD);
        for (wxChar accepted : {'_', '-', '.', '(', 'q'})
            EXPECT_TRUE(Accepts(owner, accepted)) << char(accepted);
        for (wxChar refused : {'/', ':', '?'})
            EXPECT_FALSE(Accepts(owner, refused)) << char(refused);
        EXPECT_EQ(TypeAll(owner, "ABCDEFGHIJKLMNOPQ"), "ABCDEFGHIJKLMNOP") << "a 17th character is refused";
    }
}

// A paste into a password field (the owner password entry and the three
// fields of "Change password"): a text with a character outside the
// password set, or longer than eight, is refused whole in the field with
// the bell; OK then shows no box, so the pasted text appears nowhere. A
// paste that is a password is taken.
TEST_F(SecurityEditorTest, APastedPasswordThatBreaksTheRuleIsRefusedInTheField)
{
    auto amp = Start(kId, 1);
    ASSERT_TRUE(amp);
    ASSERT_TRUE(AmpPasswords(amp, u"Secret9", u"Secret9"));
    MakePage();
    const wxString refused[] = {"Se_cret9", "Secret9!", "Secret999"};
    std::vector<guitest::ModalAnswers::Seen> seen;
    std::vector<wxString> held;  // what each field held after a refused paste

    // The owner password entry behind the page's "Edit".
    for (const bool valid : {false, true}) {
        bool editorOpened = false;
        guitest::ModalAnswers answers(wxID_OK);
        answers.OnDialog([&](wxDialog* d) -> int {
            if (dynamic_cast<DeviceSecurityEditor*>(d)) {
                editorOpened = true;
                return wxID_OK;
            }
            auto* entry = dynamic_cast<PasswordEntry*>(d);
            if (!entry)
                return wxID_NONE;
            entry->Show();
            guitest::Pump();
            if (valid) {
                EXPECT_TRUE(PasteInto(entry->m_password, "Secret9"));
                EXPECT_EQ(entry->m_password->GetValue(), "Secret9");
            } else {
                for (const wxString& text : refused) {
                    EXPECT_TRUE(PasteInto(entry->m_password, text)) << text;
                    held.push_back(entry->m_password->GetValue());
                }
            }
            ClickButton(entry, wxID_OK);
            return entry->IsShown() ? int(wxID_CANCEL) : int(wxID_OK);
        });
        Press(page->m_deviceEdit);
        EXPECT_EQ(editorOpened, valid);
        seen.insert(seen.end(), answers.Dialogs().begin(), answers.Dialogs().end());
    }

    // The three fields of "Change password".
    {
        guitest::ModalAnswers answers(wxID_OK);
        answers.OnDialog([&](wxDialog* d) -> int {
            auto* editor = dynamic_cast<PasswordEditor*>(d);
            if (!editor)
                return wxID_NONE;
            editor->Show();
            guitest::Pump();
            for (wxTextCtrl* field : {editor->m_current, editor->m_new, editor->m_retype})
                for (const wxString& text : refused) {
                    EXPECT_TRUE(PasteInto(field, text)) << text;
                    held.push_back(field->GetValue());
                }
            ClickButton(editor, wxID_OK);
            return editor->IsShown() ? int(wxID_CANCEL) : int(wxID_OK);
        });
        Press(OpenDevice()->m_changePassword);
        seen.insert(seen.end(), answers.Dialogs().begin(), answers.Dialogs().end());
    }
    EXPECT_EQ(held, std::vector<wxString>(12, wxString())) << "every refused paste left its field empty";
    for (const auto& d : seen)
        for (const wxString& text : refused) {
            EXPECT_FALSE(d.title.Contains(text)) << d.title;
            EXPECT_FALSE(d.message.Contains(text)) << d.message;
        }
    // No password reached the amplifier.
    EXPECT_EQ(AmpHolds(amp, kPropPassword), u"Secret9");
}

// The owner fields of both editors refuse a pasted text that is no label
// (a character outside the label set, or more than sixteen): nothing
// reaches the amplifier. A paste that is a label is taken and sent.
TEST_F(SecurityEditorTest, APastedOwnerThatIsNoLabelIsRefusedInTheField)
{
    auto amp = Start(kId, 1);
    ASSERT_TRUE(amp);
    for (const bool device : {true, false}) {
        SCOPED_TRACE(device ? "device" : "preset");
        const uint32_t id = device ? kPropOwner : kPropPresetOwner;
        GumTextCtrl* owner = device ? OpenDevice()->m_owner : OpenPreset()->m_owner;
        ASSERT_TRUE(
            AmpText(amp, id, u"Ann", device ? Sel("Security", "Owner") : Sel("Presets/Current", "Owner")));
        amp->ClearRequests();
        for (const wxString& text : {wxString("Bad#Na!me%"), wxString("ABCDEFGHIJKLMNOPQ")}) {
            const int rung = bells;
            ASSERT_TRUE(PasteInto(owner, text)) << text;
            EXPECT_EQ(owner->GetValue(), "Ann") << text;
            EXPECT_EQ(bells, rung + 1);
            Commit(owner);
        }
        ASSERT_TRUE(PasteInto(owner, " (FOH)"));
        EXPECT_EQ(owner->GetValue(), "Ann (FOH)");
        Commit(owner);
        EXPECT_TRUE(WaitFor([&] { return AmpHolds(amp, id) == u"Ann (FOH)"; }));
        // The device's queue keeps its order: a refused text sent before
        // would have arrived first.
        EXPECT_EQ(SetsReceived(amp, id), 1);
    }
}

TEST_F(SecurityEditorTest, RetypeFieldShowsWhetherTheNewPasswordsAgree)
{
    PasswordEditor editor(frame);
    const wxColour red = ResProv::GetColour(14), green = ResProv::GetColour(30);
    EXPECT_TRUE(editor.m_ok->IsEnabled()) << "both empty at the start";
    editor.m_new->SetValue("Front 1");
    EXPECT_EQ(editor.m_retype->GetBackgroundColour(), red);
    EXPECT_FALSE(editor.m_ok->IsEnabled());
    editor.m_retype->SetValue("Front 1");
    EXPECT_EQ(editor.m_retype->GetBackgroundColour(), green);
    EXPECT_TRUE(editor.m_ok->IsEnabled());
    editor.m_retype->SetValue("front 1");
    EXPECT_EQ(editor.m_retype->GetBackgroundColour(), red) << "letter case counts";
    EXPECT_FALSE(editor.m_ok->IsEnabled());
    editor.m_current->ChangeValue("Old 1");
    editor.Show();
    guitest::Pump();
    EXPECT_TRUE(guitest::MatchesShot(guitest::Capture(&editor), "security-password-editor",
                                     guitest::kFocusDependentShot));
    editor.Hide();
}

// --- change password ----------------------------------------------------------------

TEST_F(SecurityEditorTest, ChangePasswordChecksTheCurrentOneAndSendsTheNewOne)
{
    auto amp = Start(kId, 1);
    ASSERT_TRUE(amp);
    const wxString wrongText = "The current password do not match.\nThe password has not been modified !";
    const wxString refusedText = "The password could not be written.\nThe password has not been modified !";
    struct Case {
        const char* name;
        wxString current, typed, again;
        bool refuse;       // the tree refuses the write
        wxString message;  // the box shown, if any
        wxString caption;
        bool sent;
    };
    const Case cases[] = {
        {"wrong current", "Other 1", "New 1", "New 1", false, wrongText, "Wrong password", false},
        {"current differs in case", "old pass", "New 1", "New 1", false, wrongText, "Wrong password", false},
        {"new and retype differ", "Old Pass", "New 1", "New 2", false, "", "", false},
        {"refused by the tree", "Old Pass", "New 1", "New 1", true, refusedText, "Error", false},
        {"changed", "Old Pass", "New 1", "New 1", false, "", "", true},
    };
    for (bool device : {true, false}) {
        const uint32_t id = device ? kPropPassword : kPropPresetPassword;
        const gum::Path stored = device ? Sel("Security", "Password") : Sel("Presets/Current", "Password");
        Button* button = device ? OpenDevice()->m_changePassword : OpenPreset()->m_changePassword;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(device ? "device: " : "preset: ") + c.name);
            ASSERT_TRUE(AmpText(amp, id, u"Old Pass", stored));
            PropertyLevel(stored, true, c.refuse ? 6 : 0);
            Barrier(amp);
            amp->ClearRequests();
            const auto seen = ChangeWith(button, c.current, c.typed, c.again);
            ASSERT_GE(seen.size(), 1u);
            EXPECT_EQ(seen[0].title, "Change password");
            if (c.message.empty()) {
                EXPECT_EQ(seen.size(), 1u);
            } else {
                ASSERT_EQ(seen.size(), 2u);
                EXPECT_EQ(seen[1].message, c.message);
                EXPECT_EQ(seen[1].title, c.caption);
                EXPECT_EQ(seen[1].style & (wxOK | wxICON_ERROR), wxOK | wxICON_ERROR);
                EXPECT_TRUE(seen[1].iconShown) << "the error icon is asked for and must be seen";
            }
            Barrier(amp);
            EXPECT_EQ(SetsReceived(amp, id), c.sent ? 1 : 0);
            EXPECT_EQ(AmpHolds(amp, id), c.sent ? u"New 1" : u"Old Pass");
            PropertyLevel(stored, true, 0);
        }
        // Cancel writes nothing.
        amp->ClearRequests();
        ChangeWith(button, "New 1", "Third 3", "Third 3", false);
        Barrier(amp);
        EXPECT_EQ(SetsReceived(amp, id), 0);
    }
}

TEST_F(SecurityEditorTest, AnEmptyNewPasswordOpensTheEditorToAnEmptyEntry)
{
    auto amp = Start(kId, 1);
    ASSERT_TRUE(amp);
    ASSERT_TRUE(AmpPasswords(amp, u"Old Pass", u"Old Pass"));
    Settle(amp);
    MakePage();
    // Removing a password is asked first; No (and Enter, on No) keeps it.
    const wxString question = "Both new password fields are empty: the password will be removed\n"
                              "and these settings will no longer be protected.\n\n"
                              "Do you want to remove the password ?";
    for (bool device : {true, false}) {
        SCOPED_TRACE(device ? "device" : "preset");
        const uint32_t id = device ? kPropPassword : kPropPresetPassword;
        Button* button = device ? OpenDevice()->m_changePassword : OpenPreset()->m_changePassword;
        amp->ClearRequests();
        const auto kept = ChangeWith(button, "Old Pass", "", "", true, {wxID_NO});
        ASSERT_EQ(kept.size(), 2u);
        EXPECT_EQ(kept[1].title, "Remove password");
        EXPECT_EQ(kept[1].message, question);
        EXPECT_EQ(kept[1].style & (wxYES_NO | wxNO_DEFAULT | wxICON_WARNING),
                  wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
        EXPECT_TRUE(kept[1].iconShown);
        Barrier(amp);
        EXPECT_EQ(SetsReceived(amp, id), 0);
        EXPECT_EQ(AmpHolds(amp, id), u"Old Pass");
    }
    // No password to remove, no question.
    {
        ASSERT_TRUE(AmpText(amp, kPropPresetPassword, u"", Sel("Presets/Current", "Password")));
        const auto none = ChangeWith(OpenPreset()->m_changePassword, "", "", "");
        EXPECT_EQ(none.size(), 1u);
    }
    const auto seen = ChangeWith(OpenDevice()->m_changePassword, "Old Pass", "", "", true, {wxID_YES});
    EXPECT_EQ(seen.size(), 2u);
    wxString stored = "x";
    ASSERT_TRUE(WaitFor([&] {
        return AmpHolds(amp, kPropPassword).empty() && Get(Sel("Security", "Password"), stored) &&
               stored.empty();
    })) << stored;

    bool opened = false;
    guitest::ModalAnswers answers(wxID_OK);
    answers.OnDialog([&](wxDialog* d) -> int {
        opened = opened || dynamic_cast<DeviceSecurityEditor*>(d) != nullptr;
        return wxID_OK;  // the entry stays empty
    });
    Press(page->m_deviceEdit);
    EXPECT_TRUE(opened);
    EXPECT_EQ(bells, 0);
}

// --- device editor -----------------------------------------------------------------

TEST_F(SecurityEditorTest, PresetLibraryListsCategoriesOneToNine)
{
    auto amp = Start(kId, 1);
    ASSERT_TRUE(amp);
    amp->ClearRequests();
    DeviceSecurityEditor* editor = OpenDevice();
    PresetModel* model = editor->m_model;

    wxDataViewItemArray categories;
    ASSERT_EQ(model->GetChildren(wxDataViewItem(), categories), 9u);
    EXPECT_TRUE(model->IsContainer(wxDataViewItem()));
    EXPECT_FALSE(model->HasContainerColumns(categories[0])) << "category rows show their name only";
    for (unsigned c = 0; c < 9; ++c) {
        EXPECT_TRUE(model->IsContainer(categories[c]));
        EXPECT_FALSE(model->GetParent(categories[c]).IsOk());
        wxDataViewItemArray presets;
        ASSERT_EQ(model->GetChildren(categories[c], presets), 10u);
        EXPECT_FALSE(model->IsContainer(presets[9]));
        EXPECT_EQ(model->GetParent(presets[9]), categories[c]);
    }
    EXPECT_EQ(model->CategoryItem(1), categories[0]);
    EXPECT_FALSE(model->CategoryItem(0).IsOk()) << "the factory presets are not listed";
    EXPECT_EQ(model->GetColumnType(1), "string");
    EXPECT_EQ(model->GetColumnType(4), "bool");

    // Opening asks for every slot's information; the rows show it once it
    // arrives.
    EXPECT_TRUE(WaitFor([&] {
        int infos = 0;
        for (const auto& r : amp->Requests())
            infos += r.code == 0x07000002;
        return infos == 100;
    }));
    // Their answers are taken in before the test writes a slot's owner: the
    // answer for an empty slot clears its owner in the tree.
    Settle(amp);
    wxVariant v;
    EXPECT_TRUE(WaitFor([&] {
        model->GetValue(v, model->CategoryItem(9), 0);
        return v.GetString() == "Category 9" && model->GetRefreshCount() > 0;
    })) << v.GetString();

    // The last row; the right columns are the inverted rights.
    const wxDataViewItem last = model->PresetItem(9, 9);
    ASSERT_TRUE(last.IsOk());
    EXPECT_FALSE(model->PresetItem(9, 10).IsOk());
    Set<bool>(Sel("Presets/Category 9/Preset 9", "Modify"), false);
    Set<wxString>(Sel("Presets/Category 9/Preset 9", "Owner"), "Ann");
    // Sending the block makes the next one the amplifier reports be written
    // even when unchanged; a beacon it sent before it took the new block
    // puts the old right back for a moment. Read once it holds the right and
    // what it reported since is in the tree.
    ASSERT_TRUE(WaitFor([&] { return (AmpDeviceAccess(amp).modify[9] & (1u << 9)) != 0; }));
    Settle(amp);
    const struct {
        unsigned column;
        bool string;
        wxString text;
        bool withdrawn;
    } cells[] = {{1, true, "Ann", false}, {2, false, "", false}, {3, false, "", true}, {4, false, "", false}};
    for (const auto& cell : cells) {
        model->GetValue(v, last, cell.column);
        if (cell.string)
            EXPECT_EQ(v.GetString(), cell.text);
        else
            EXPECT_EQ(v.GetBool(), cell.withdrawn) << cell.column;
    }
    EXPECT_FALSE(model->SetValue(wxVariant(wxString("x")), last, 1))
        << "names and owners are not edited here";

    // A category expanded, some rights withdrawn: each once the one before
    // is back from the amplifier, since the block of the next is made from
    // the tree, where the old right can stand for a moment (see above).
    const struct {
        int preset;
        const char* right;
    } withdrawn[] = {{1, "Recall"}, {2, "Erase"}, {3, "Modify"}};
    for (const auto& w : withdrawn) {
        Set<bool>(Sel(wxString::Format("Presets/Category 1/Preset %d", w.preset), w.right), false);
        ASSERT_TRUE(WaitFor([&] {
            const IComm::DeviceAccessFlags f = AmpDeviceAccess(amp);
            const uint16_t word = w.preset == 1 ? f.recall[1] : w.preset == 2 ? f.erase[1] : f.modify[1];
            return (word & (1u << w.preset)) != 0;
        })) << w.right;
        Settle(amp);
    }
    // The owner the settling set gives way to the tree's first one again.
    ASSERT_TRUE(AmpText(amp, kPropOwner, u"Tolm", Sel("Security", "Owner")));
    Set<wxString>(Sel("Presets/Category 1/Preset 0", "Label"), "Main show");
    Set<wxString>(Sel("Presets/Category 1/Preset 0", "Owner"), "FOH");
    editor->m_view->Expand(model->CategoryItem(1));
    guitest::Pump();
    EXPECT_TRUE(editor->m_view->IsExpanded(model->CategoryItem(1)));
    EXPECT_TRUE(guitest::MatchesShot(guitest::Capture(editor), "security-device-editor",
                                     guitest::kFocusDependentShot));
}

TEST_F(SecurityEditorTest, PadlockCellTogglesOnePresetRight)
{
    auto amp = Start(kId, 1);
    ASSERT_TRUE(amp);
    DeviceSecurityEditor* editor = OpenDevice();
    PresetModel* model = editor->m_model;
    wxDataViewColumn* recall = editor->m_view->GetColumn(2);
    wxDataViewColumn* overwrite = editor->m_view->GetColumn(3);
    ASSERT_EQ(recall->GetTitle(), "Recall");
    ASSERT_EQ(overwrite->GetTitle(), "Overwrite");
    EXPECT_EQ(overwrite->GetModelColumn(), 3u);
    auto* renderer = dynamic_cast<PadlockRenderer*>(recall->GetRenderer());
    ASSERT_TRUE(renderer);
    EXPECT_EQ(renderer->GetSize(), wxSize(20, 20));
    const wxDataViewItem item = model->PresetItem(2, 3);
    const gum::Path path = Sel("Presets/Category 2/Preset 3", "Recall");
    ASSERT_TRUE(Read<bool>(path)) << "granted: green";

    for (bool granted : {false, true}) {
        SCOPED_TRACE(granted ? "grant" : "withdraw");
        Settle(amp);
        EXPECT_TRUE(renderer->ActivateCell(wxRect(0, 0, 65, 20), model, item, 2, nullptr));
        EXPECT_EQ(renderer->m_value, !granted) << "red when withdrawn";
        EXPECT_EQ(Read<bool>(path), granted);
        EXPECT_TRUE(WaitFor([&] { return bool(AmpDeviceAccess(amp).recall[2] & (1u << 3)) == !granted; }));
    }

    // "Overwrite" writes "Modify".
    auto* modify = dynamic_cast<PadlockRenderer*>(overwrite->GetRenderer());
    ASSERT_TRUE(modify);
    Settle(amp);
    EXPECT_TRUE(modify->ActivateCell(wxRect(0, 0, 65, 20), model, item, 3, nullptr));
    EXPECT_FALSE(Read<bool>(Sel("Presets/Category 2/Preset 3", "Modify")));
    EXPECT_TRUE(WaitFor([&] { return (AmpDeviceAccess(amp).modify[2] & (1u << 3)) != 0; }));

    // A write the tree refuses leaves the padlock as it was.
    PropertyLevel(path, true, 6);
    EXPECT_FALSE(renderer->ActivateCell(wxRect(0, 0, 65, 20), model, item, 2, nullptr));
    EXPECT_FALSE(renderer->m_value);
    EXPECT_TRUE(Read<bool>(path));
}

TEST_F(SecurityEditorTest, SettingsPadlocksCycleTheirLocks)
{
    auto amp = Start(kId, 1);
    ASSERT_TRUE(amp);
    DeviceSecurityEditor* editor = OpenDevice();
    using Levels = std::pair<uint32_t, uint32_t>;  // read, write
    struct Step {
        Levels levels;
        bool read, write;  // the amplifier's lock bits
    };
    const struct {
        const char* name;
        GumPadlock* lock;
        gum::Path element;
        uint64_t readBit, writeBit;
        std::vector<Step> steps;
    } padlocks[] = {
        {"Network",
         editor->m_networkLock,
         PathSettingsNetwork(),
         IComm::kAccessNetworkRead,
         IComm::kAccessNetworkWrite,
         {{{0, 3}, false, true}, {{0, 0}, false, false}}},
        {"Audio sync sources",
         editor->m_sourcesLock,
         PathSettingsSyncSources(),
         IComm::kAccessSourcesRead,
         IComm::kAccessSourcesWrite,
         {{{0, 3}, false, true}, {{3, 3}, true, true}, {{0, 0}, false, false}}},
    };
    for (const auto& p : padlocks) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(ElementLevels(p.element), Levels(0, 0));
        for (const Step& step : p.steps) {
            Settle(amp);
            amp->ClearRequests();
            guitest::Click(p.lock, wxPoint(8, 8));
            // The amplifier's report of a block sent half-way through a
            // click (write level first, read level second) may show for a
            // moment; the tree and the amplifier end in the new state.
            EXPECT_TRUE(WaitFor([&] {
                const uint64_t flags = AmpDeviceAccess(amp).flags;
                return ElementLevels(p.element) == step.levels && bool(flags & p.readBit) == step.read &&
                       bool(flags & p.writeBit) == step.write;
            })) << ElementLevels(p.element).first
                << "/" << ElementLevels(p.element).second;
            Settle(amp);
            EXPECT_EQ(ElementLevels(p.element), step.levels);
            EXPECT_GE(SetsReceived(amp, ampsim::kPropDeviceAccess), 1);
        }
    }
}

TEST_F(SecurityEditorTest, DeviceEditorFollowsModelAndOnline)
{
    auto amp = Start(kId, 2);  // "Sorvani-M²"
    ASSERT_TRUE(amp);
    DeviceSecurityEditor* editor = OpenDevice();
    EXPECT_FALSE(editor->m_frontLock->IsShown());
    EXPECT_FALSE(editor->m_allowMute->IsShown());
    EXPECT_FALSE(editor->m_allowRecall->IsShown());
    EXPECT_TRUE(editor->m_networkLock->IsShown());
    EXPECT_TRUE(editor->m_sourcesLock->IsShown());

    auto k2 = Start(kId + 1, 1);
    ASSERT_TRUE(k2);
    EXPECT_TRUE(editor->m_frontLock->IsShown());
    EXPECT_TRUE(editor->m_allowMute->IsShown());
    wxWindow* online[] = {editor->m_owner,       editor->m_frontLock,   editor->m_allowMute,
                          editor->m_allowRecall, editor->m_sourcesLock, editor->m_changePassword,
                          editor->m_view};
    for (wxWindow* w : online)
        EXPECT_TRUE(w->IsEnabled()) << w->GetName();
    ASSERT_TRUE(TakeOffline(k2));
    for (wxWindow* w : online)
        EXPECT_FALSE(w->IsEnabled()) << w->GetName();
    EXPECT_TRUE(editor->m_networkLock->IsEnabled()) << "the network lock stays usable";
}

// --- preset editor -----------------------------------------------------------------

TEST_F(SecurityEditorTest, BulkButtonsLockEveryProtectedItem)
{
    for (int model : {1, 0}) {
        const bool full = model == 1;
        SCOPED_TRACE(full ? "4 x 8" : "2 x 6");
        auto amp = Start(kId + uint64_t(model), model);
        ASSERT_TRUE(amp);
        PresetSecurityEditor* editor = OpenPreset();
        EXPECT_EQ(editor->GetSize(), wxSize(950, 700));
        EXPECT_EQ(editor->m_matrix->GetInputCount(), full ? 4 : 2);
        EXPECT_EQ(editor->m_matrix->GetOutputCount(), full ? 8 : 6);
        const struct {
            Button* button;
            uint32_t read, write;
        } presses[] = {
            {editor->m_allHidden, 4, 4}, {editor->m_allReadOnly, 0, 4}, {editor->m_resetAll, 0, 0}};
        for (const auto& press : presses) {
            SCOPED_TRACE(press.button->GetLabel().ToStdString());
            Settle(amp);
            Press(press.button);
            gum::Proxy reader;
            reader.SetLevel(7);
            const gum::Path device = DevicePath(amp->DeviceId());
            const auto expected = std::make_pair(press.read, press.write);
            auto allCells = [&](int* count) {
                int cells = 0;
                bool all = true;
                for (const auto& [cell, info] : editor->m_matrix->GetCells()) {
                    if (!info.IsPathCell())
                        continue;
                    ++cells;
                    all = all && Levels(info.path) == expected;
                }
                if (count)
                    *count = cells;
                return all;
            };
            // Blocks sent while the levels were being written may be
            // reported back for a moment; both sides end in the new state.
            EXPECT_TRUE(WaitFor([&] {
                return allCells(nullptr) &&
                       AmpPresetAccess(amp) == IComm::ReadPresetAccessFlags(reader, device);
            }));
            Settle(amp);
            int cells = 0;
            EXPECT_TRUE(allCells(&cells));
            EXPECT_GT(cells, full ? 100 : 60);
            // Only the protected items: the device's own locks and the
            // audio tree's other parts keep their levels.
            EXPECT_EQ(ElementLevels(PathSettingsNetwork()), std::make_pair(0u, 0u));
            EXPECT_EQ(ElementLevels(Sel("Audio/Ganging")), std::make_pair(0u, 0u));
            const IComm::PresetAccessWords want = IComm::ReadPresetAccessFlags(reader, device);
            EXPECT_EQ(AmpPresetAccess(amp), want);
            bool anyLock = false;
            for (uint64_t w : want)
                anyLock = anyLock || w != 0;
            EXPECT_EQ(anyLock, press.write != 0);
            if (press.read == 0 && press.write == 4) {
                EXPECT_TRUE(
                    guitest::MatchesShot(guitest::Capture(editor),
                                         full ? "security-preset-editor-4x8" : "security-preset-editor-2x6"));
            }
        }
        if (full) {
            ASSERT_TRUE(TakeOffline(amp));
            for (wxWindow* w : std::initializer_list<wxWindow*>{editor->m_owner, editor->m_changePassword,
                                                                editor->m_resetAll, editor->m_allReadOnly,
                                                                editor->m_allHidden, editor->m_matrix})
                EXPECT_FALSE(w->IsEnabled()) << w->GetName();
        }
    }
}

// --- secrets -----------------------------------------------------------------------

TEST_F(SecurityEditorTest, PasswordsAppearInNoLogTitleOrMessage)
{
    auto amp = Start(kId, 1);
    ASSERT_TRUE(amp);
    guitest::LogCapture log;
    wxLog::SetVerbose(true);
    const wxLogLevel previousLevel = wxLog::GetLogLevel();
    wxLog::SetLogLevel(wxLOG_Max);
    ASSERT_TRUE(AmpPasswords(amp, u"Devpw 1", u"Prepw 2"));
    MakePage();
    std::vector<guitest::ModalAnswers::Seen> seen;
    auto record = [&](const std::vector<guitest::ModalAnswers::Seen>& s) {
        seen.insert(seen.end(), s.begin(), s.end());
    };
    for (const char* typed : {"Wrong 3", "Devpw 1"}) {
        guitest::ModalAnswers answers(wxID_OK);
        answers.OnDialog([&](wxDialog* d) -> int {
            Type(d, typed);
            return wxID_NONE;
        });
        Press(page->m_deviceEdit);
        Press(page->m_presetEdit);
        record(answers.Dialogs());
    }
    record(ChangeWith(OpenDevice()->m_changePassword, "Badpw 4", "Newpw 5", "Newpw 5"));
    record(ChangeWith(OpenDevice()->m_changePassword, "Devpw 1", "Newpw 6", "Newpw 6"));
    record(ChangeWith(OpenPreset()->m_changePassword, "Prepw 2", "Newpw 7", "Newpw 7"));
    ASSERT_TRUE(WaitFor([&] { return AmpHolds(amp, kPropPresetPassword) == u"Newpw 7"; }));
    EXPECT_EQ(AmpHolds(amp, kPropPassword), u"Newpw 6");
    wxLog::SetLogLevel(previousLevel);
    wxLog::SetVerbose(false);

    EXPECT_GE(seen.size(), 8u);
    const char* secrets[] = {"Devpw", "Prepw", "Wrong 3", "Badpw", "Newpw"};
    for (const char* secret : secrets) {
        for (const auto& r : log.records)
            EXPECT_FALSE(r.text.Contains(secret)) << r.text;
        for (const auto& d : seen) {
            EXPECT_FALSE(d.title.Contains(secret)) << d.title;
            EXPECT_FALSE(d.message.Contains(secret)) << d.message;
        }
    }
}

}  // namespace
