// The side bar's context menu and its commands: which items a click on each
// kind of device offers, adding and removing devices, locate, and loading
// and saving preset files of virtual devices, with the open, save and
// message dialogs answered through the modal hook.
#include "tests/gui/sidebar_fixture.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>

#include "gui/pane/clipboard.h"
#include "gui/pane/filedialog.h"
#include "gui/presets/presetstoredlg.h"
#include "model/device_model.h"
#include "preset/presetconvert.h"
#include "preset/presetfile.h"
#include "preset/virtualdevice.h"
#include "support/menucatcher.h"
#include "widgets/textrule.h"

using namespace sidebartest;

namespace {

// Each test gets its own scratch folder, a running clipboard and a menu catcher on top of the side
// bar fixture. The m_dir here is the folder's path and hides the private member of the same name
// in SideBarTest.
class CommandTest : public SideBarTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it creates the tree and the side bar; TearDown
        // undoes the steps in reverse, so the clipboard is shut down while the tree still exists.
        SideBarTest::SetUp();
        Clipboard::Init();
        m_dir = wxFileName::CreateTempFileName("sidebar");
        // CreateTempFileName reserves its unique name by creating an empty file. That file has to
        // go before Mkdir can make a folder of the same name.
        wxRemoveFile(m_dir);
        wxFileName::Mkdir(m_dir);
    }
    void TearDown() override
    {
        Clipboard::Shutdown();
        // Recursive, because tests leave preset files in the folder and a plain Rmdir fails on a
        // folder that is not empty.
        wxFileName::Rmdir(m_dir, wxPATH_RMDIR_RECURSIVE);
        SideBarTest::TearDown();
    }
    // Right click at a window point; the menu seam records and chooses.
    void RightClick(wxPoint pt) { guitest::Mouse(bar, wxEVT_RIGHT_DOWN, pt); }
    // A point 20 canvas units under the last thumbnail, scaled to window pixels. With four devices
    // that is 5 + 75 * 4 + 20 = 325 units; with none it is 25. It holds for a bar scrolled to the
    // top.
    wxPoint Below() const
    {
        return wxPoint(100, static_cast<int>((5 + 75 * Count() + 20) * bar->GetMatrix().sy));
    }
    // The device is put online first and then flagged virtual, so tests using it also cover a
    // virtual device whose Online property is true. Device has pumped by then, so the thumbnail
    // exists when the flag arrives.
    gum::Path Virtual(int model, const wxString& name)
    {
        const gum::Path d = Device(model, name, true);
        Put(About(d, "Virtual device"), true);
        return d;
    }
    wxString File(const wxString& name) const { return m_dir + wxFileName::GetPathSeparator() + name; }

    guitest::MenuCatcher menus;
    wxString m_dir;
};

// In menu order, which is not the model index order: the third entry is model 3 and the fourth is
// model 2. The superscripts are UTF-8 bytes, so comparisons go through wxString::FromUTF8.
const char* const kModelLabels[] = {"Sorvani-K\u00b2 26", "Sorvani-K\u00b2 48", "Sorvani-K\u00b3 48",
                                    "Sorvani-M\u00b2",    "Sorvani-T\u00b3 10", "Pellan W44"};

}  // namespace

TEST_F(CommandTest, MenuItemsFollowTheDeviceClicked)
{
    // The order in which the devices are added fixes their thumbnail indices 0 to 3, which the
    // table below refers to.
    const gum::Path amp = Device(1, "AMP", true);
    Put(About(amp, "Locate"), true);
    Device(2, "M2", true);
    Device(0, "OFF");
    Virtual(4, "VIRT");

    struct Case {
        const char* name;
        int thumb;  // -1: below the last thumbnail
        std::vector<wxString> top;
        bool removeEnabled, locateEnabled, locateChecked;
    };
    // A "-" stands for a separator. A virtual device has the same items plus a group of two preset
    // file commands between Remove and Locate.
    const std::vector<wxString> device = {"Add virtual device", "Remove Device", "-", "Locate", "-",
                                          "Copy Audio",         "Paste Audio"};
    const std::vector<wxString> virt = {"Add virtual device",
                                        "Remove Device",
                                        "-",
                                        "Load preset file",
                                        "Save as preset file",
                                        "-",
                                        "Locate",
                                        "-",
                                        "Copy Audio",
                                        "Paste Audio"};
    // Remove is enabled for the offline and the virtual device, Locate for the online amplifier
    // alone. The virtual device is also online in the tree, so its row shows that being virtual
    // outweighs Online for both items.
    const Case cases[] = {
        {"beside the thumbnails", -1, {"Add virtual device"}, false, false, false},
        {"online amplifier", 0, device, false, true, true},
        {"online Sorvani-M2", 1, device, false, false, false},
        {"offline amplifier", 2, device, true, false, false},
        {"virtual device", 3, virt, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RightClick(c.thumb < 0 ? Below() : Centre(c.thumb));
        const guitest::MenuSeen& m = menus.Last();
        // A copy, since the clipboard labels are rewritten below to a fixed wording and the
        // recorded menu should stay as it was seen.
        std::vector<wxString> top = m.Labels(0);
        // The clipboard names the element's type in its items.
        for (wxString& label : top)
            if (label.StartsWith("Copy "))
                label = "Copy Audio";
            else if (label.StartsWith("Paste"))
                label = "Paste Audio";
        EXPECT_EQ(top, c.top);
        // Level 1 is the submenu with the models. It is checked in each case, as adding a virtual
        // device is offered wherever the click lands.
        std::vector<wxString> sub = m.Labels(1);
        // Fatal on a wrong size, because the loop indexes six entries.
        ASSERT_EQ(sub.size(), 6u);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(sub[i], wxString::FromUTF8(kModelLabels[i]));
        // A click beside the thumbnails has no device, so there is no context index and there are
        // no device items to look up.
        if (c.thumb < 0)
            continue;
        EXPECT_EQ(bar->GetContextIndex(), c.thumb);
        const auto* remove = m.Find("Remove Device");
        const auto* locate = m.Find("Locate");
        ASSERT_TRUE(remove && locate);
        EXPECT_EQ(remove->id, 6208);
        EXPECT_EQ(remove->enabled, c.removeEnabled);
        EXPECT_EQ(locate->id, 6209);
        EXPECT_TRUE(locate->checkable);
        EXPECT_EQ(locate->enabled, c.locateEnabled);
        EXPECT_EQ(locate->checked, c.locateChecked);
        // Present for the virtual device only. The comparison of the top level labels has already
        // caught a missing or surplus item, so skipping the block hides nothing.
        if (const auto* load = m.Find("Load preset file")) {
            EXPECT_EQ(load->id, 6205);
            EXPECT_EQ(load->help, "Load a preset file into the virtual device.");
            const auto* save = m.Find("Save as preset file");
            ASSERT_TRUE(save);
            EXPECT_EQ(save->id, 6206);
            EXPECT_EQ(save->help, "Save current configuration of virtual device as a preset.");
        }
    }
}

TEST_F(CommandTest, AddingVirtualDevicesUsesTheModelIndexOfTheItem)
{
    struct Case {
        int id;
        const char* label;
        int model;
    };
    // The items have consecutive ids from 6199, in menu order. The first two cases are the pair
    // where menu order and model index differ: 6201 is the third item but model 3, and 6202 is the
    // fourth but model 2.
    for (const Case c : {Case{6201, "Sorvani-K\u00b3 48", 3}, Case{6202, "Sorvani-M\u00b2", 2},
                         Case{6199, "Sorvani-K\u00b2 26", 0}, Case{6204, "Pellan W44", 5}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(ElementSelector::ModelIndexForMenuId(c.id), c.model);
        // The count before the command is also the index of the new thumbnail, since a new device
        // goes to the end.
        const int before = Count();
        menus.Choose(wxString::FromUTF8(c.label));
        RightClick(Below());
        // Fatal, because Thumb(before) below would be out of range if no device had been added.
        ASSERT_EQ(Count(), before + 1);
        ThumbSorvaniK& t = *Thumb(before);
        wxString exType;
        ASSERT_TRUE(gum::Tree::Get()->GetElementExType(8, t.GetPath(), exType));
        // The element's type proves that the command used the model index; the position of the
        // item in the menu would give the wrong type for the first two cases.
        EXPECT_EQ(exType, wxString::FromUTF8(model::kDeviceModels[c.model].model));
        EXPECT_TRUE(t.IsVirtual());
        EXPECT_TRUE(t.VirtualShown());
    }
    // The ids just outside the range 6199 to 6204 map to no model. 6205 is already the command
    // that loads a preset file.
    EXPECT_EQ(ElementSelector::ModelIndexForMenuId(6205), -1);
    EXPECT_EQ(ElementSelector::ModelIndexForMenuId(6198), -1);
}

TEST_F(CommandTest, RemovingADeviceKeepsTheSelectedOne)
{
    for (const char* name : {"A", "B", "C"})
        Device(1, name);
    // C is selected and B is removed, so the index of the selection has to drop from 2 to 1 while
    // the published name stays C. Keeping the old index would point past the end of the list.
    bar->SelectDevice(2);
    menus.Choose("Remove Device");
    RightClick(Centre(1));
    EXPECT_EQ(ThumbOrder(), (std::vector<wxString>{"A", "C"}));
    EXPECT_EQ(Order(), (std::vector<wxString>{"A", "C"}));
    EXPECT_EQ(bar->GetSelectedIndex(), 1);
    EXPECT_EQ(SelectedVariable(), "C");
}

TEST_F(CommandTest, RemovingTheSelectedLastOfFourSelectsTheNewLast)
{
    for (const char* name : {"A", "B", "C", "D"})
        Device(1, name);
    // Here the selected device itself goes. Index 3 no longer exists afterwards, so the selection
    // falls back to index 2 and the published variable has to follow to C.
    bar->SelectDevice(3);
    menus.Choose("Remove Device");
    RightClick(Centre(3));
    EXPECT_EQ(ThumbOrder(), (std::vector<wxString>{"A", "B", "C"}));
    EXPECT_EQ(bar->GetSelectedIndex(), 2);
    EXPECT_EQ(SelectedVariable(), "C");
}

TEST_F(CommandTest, OnlineAmplifierCannotBeRemoved)
{
    // Online is the one difference from the two tests above, whose devices are left offline and
    // can be removed.
    Device(1, "A", true);
    menus.Choose("Remove Device");
    RightClick(Centre(0));
    EXPECT_EQ(Count(), 1) << "the item is disabled";
}

TEST_F(CommandTest, LocateToggles)
{
    const gum::Path a = Device(1, "A", true);
    const gum::Path locate = About(a, "Locate");
    // Value returns its fallback, false, for a property it cannot read, so this line alone would
    // not show that the path is right. The true reading after the first command does.
    ASSERT_FALSE(Value<bool>(locate));
    menus.Choose("Locate");
    RightClick(Centre(0));
    EXPECT_TRUE(Value<bool>(locate));
    EXPECT_TRUE(Thumb(0)->IsLocating());
    // The same command a second time has to write the opposite value, so it depends on the current
    // state of the property and does not just switch locating on.
    menus.Choose("Locate");
    RightClick(Centre(0));
    EXPECT_FALSE(Value<bool>(locate));
}

TEST_F(CommandTest, LoadAndSavePresetFiles)
{
    // A preset file made from another virtual device of the same model.
    const gum::Path source = Virtual(1, "SRC");
    Put(About(source, "Label"), wxString("Front fill"));
    const wxString a = File("a.svp");
    ASSERT_TRUE(WritePresetFile(ReadPresetImageFromDevice(source, true), a));
    const gum::Path target = Virtual(1, "TGT");

    // Load: the open dialog is answered with the file.
    {
        // The scope ends this hook and its list of dialogs before the save step installs its own,
        // so each step counts its dialogs from zero.
        guitest::ModalAnswers answers(wxID_CANCEL);
        answers.OnDialog([&](wxDialog* d) {
            if (auto* files = dynamic_cast<FileDialog*>(d)) {
                EXPECT_EQ(files->GetMessage(), "Choose a file open");
                files->SetPath(a);
                return int(wxID_OK);
            }
            return int(wxID_NONE);
        });
        menus.Choose("Load preset file");
        RightClick(Centre(1));
        // Exactly one dialog: the open dialog was shown and no error message followed it.
        ASSERT_EQ(answers.Dialogs().size(), 1u);
    }
    // Loading records where the preset came from as "file:" plus the path. The save step below
    // depends on this value for the folder and file it proposes.
    EXPECT_EQ(Value<wxString>(About(target, "Preset source")), "file:" + a);
    EXPECT_EQ(Value<wxString>(About(target, "Label")), "Front fill");

    // Save: the dialog proposes the name and description, the save dialog
    // the folder and file the device came from.
    ASSERT_TRUE(Put(At(target, "Audio/Outputs/Out 3/Limiter", "Peak Threshold"), -6.0));
    // A name other than a.svp, so that the proposed file and the chosen one can be told apart in
    // the checks.
    const wxString b = File("b.svp");
    {
        guitest::ModalAnswers answers(wxID_CANCEL);
        answers.OnDialog([&](wxDialog* d) {
            if (auto* store = dynamic_cast<PresetStoreDlg*>(d)) {
                EXPECT_EQ(store->GetTitle(), "Save a preset");
                // The proposed name is the device's label, which the load has just set to that of
                // SRC.
                EXPECT_EQ(store->m_name->GetValue(), "Front fill");
                store->m_name->ChangeValue("Main hang");
                store->m_description->ChangeValue("Show 2");
                return int(wxID_OK);
            }
            if (auto* files = dynamic_cast<FileDialog*>(d)) {
                EXPECT_EQ(files->GetMessage(), "Save Preset to file");
                // Folder and file are the two parts of the path stored in "Preset source" by the
                // load.
                EXPECT_EQ(files->ProposedFolder(), m_dir);
                EXPECT_EQ(files->ProposedFile(), "a.svp");
                EXPECT_EQ(files->GetWildcard(), "Sorvani-K Preset files (*.svp)|*.svp");
                files->SetPath(b);
                return int(wxID_OK);
            }
            return int(wxID_NONE);
        });
        menus.Choose("Save as preset file");
        RightClick(Centre(1));
        ASSERT_EQ(answers.Dialogs().size(), 2u);
    }
    // After a successful save the device itself takes over the typed name and description, and its
    // source now points at the new file.
    EXPECT_EQ(Value<wxString>(About(target, "Label")), "Main hang");
    EXPECT_EQ(Value<wxString>(About(target, "Preset description")), "Show 2");
    EXPECT_EQ(Value<wxString>(About(target, "Preset source")), "file:" + b);
    const PresetFileReadResult saved = ReadPresetFile(b);
    ASSERT_EQ(saved.status, PresetFileStatus::Ok);
    EXPECT_EQ(saved.data.model, 1);
    // The file holds the new name and description: loaded into another
    // device, it names that device so.
    const gum::Path check = Virtual(1, "CHK");
    ASSERT_TRUE(ApplyPresetImage(check, saved.data, "file:" + b, false));
    EXPECT_EQ(Value<wxString>(About(check, "Label")), "Main hang");
    EXPECT_EQ(Value<wxString>(About(check, "Preset description")), "Show 2");

    // The tree has no limiter switch: every limiter is stored with the
    // preset's default for a missing switch, bypassed (not on, as before);
    // the limiters' settings are the device's.
    auto image = std::make_unique<PresetImage>();
    ResetPresetImage(*image, 4);
    // The stored bytes are converted according to the model and format read from the file, which
    // gives an image whose fields can be checked directly.
    ASSERT_TRUE(ConvertDevicePreset(*image, saved.data.bytes, saved.data.model, saved.data.format));
    for (int o = 0; o < 8; ++o)
        EXPECT_EQ(image->outputs[o].limiter.bypass, 0xFFFFFFFFu) << "Out " << o + 1;
    // Out 3 is index 2. The value -6 has an exact float representation, so a plain comparison is
    // enough.
    EXPECT_EQ(image->outputs[2].limiter.peakThreshold, -6.0f);
}

TEST_F(CommandTest, SaveIntoAFolderThatCannotBeWrittenChangesNothing)
{
    const gum::Path v = Virtual(1, "V");
    // Label, description and source each get a recognisable value, so that a partial update of any
    // one of them shows up below.
    Put(About(v, "Label"), wxString("Keep"));
    Put(About(v, "Preset description"), wxString("Kept too"));
    Put(About(v, "Preset source"), wxString("file:/somewhere/old.svp"));
    // The folder "missing" is not created, so the file cannot be opened for writing.
    const wxString bad = File("missing") + wxFileName::GetPathSeparator() + "b.svp";
    guitest::ModalAnswers answers(wxID_OK);
    answers.OnDialog([&](wxDialog* d) {
        if (auto* store = dynamic_cast<PresetStoreDlg*>(d)) {
            store->m_name->ChangeValue("Changed");
            store->m_description->ChangeValue("Changed too");
            return int(wxID_OK);
        }
        if (auto* files = dynamic_cast<FileDialog*>(d)) {
            files->SetPath(bad);
            return int(wxID_OK);
        }
        return int(wxID_NONE);
    });
    menus.Choose("Save as preset file");
    RightClick(Centre(0));
    // The name dialog, the file dialog and then the error message. The typed values may reach the
    // device only once the file has been written, so all three properties still hold their old
    // values.
    ASSERT_EQ(answers.Dialogs().size(), 3u);
    EXPECT_EQ(answers.Dialogs()[2].title, "Error");
    EXPECT_EQ(answers.Dialogs()[2].message, "Could not save the preset file: " + bad);
    EXPECT_EQ(Value<wxString>(About(v, "Label")), "Keep");
    EXPECT_EQ(Value<wxString>(About(v, "Preset description")), "Kept too");
    EXPECT_EQ(Value<wxString>(About(v, "Preset source")), "file:/somewhere/old.svp");
    EXPECT_FALSE(wxFileExists(bad));
}

TEST_F(CommandTest, CancelledDialogsChangeNothing)
{
    const gum::Path v = Virtual(1, "V");
    Put(About(v, "Label"), wxString("Keep"));
    guitest::ModalAnswers answers(wxID_CANCEL);
    menus.Choose("Save as preset file");
    RightClick(Centre(0));
    menus.Choose("Load preset file");
    RightClick(Centre(0));
    // One dialog for each command. Had saving gone on to the file dialog after the name dialog was
    // cancelled, the count would be three.
    EXPECT_EQ(answers.Dialogs().size(), 2u);
    EXPECT_EQ(Value<wxString>(About(v, "Label")), "Keep");
}

// A preset the device refuses (here: the element stopped being of a device
// model while the open dialog was up) is reported, and nothing changes.
TEST_F(CommandTest, RefusedPresetShowsAMessage)
{
    const gum::Path v = Virtual(1, "V");
    const wxString a = File("a.svp");
    // The file is written from the same device, so its content and model fit; what makes the load
    // fail is the type change made in the callback.
    ASSERT_TRUE(WritePresetFile(ReadPresetImageFromDevice(v, true), a));
    Put(About(v, "Preset source"), wxString("none"));
    guitest::ModalAnswers answers(wxID_OK);
    answers.OnDialog([&](wxDialog* d) {
        if (auto* files = dynamic_cast<FileDialog*>(d)) {
            // Runs while the open dialog is up, after the command has started and before it
            // applies the file, so a check made only when the menu opened would not notice it.
            EXPECT_TRUE(gum::Tree::Get()->SetElementExType(8, nullptr, v, "Toaster"));
            files->SetPath(a);
            return int(wxID_OK);
        }
        return int(wxID_NONE);
    });
    menus.Choose("Load preset file");
    RightClick(Centre(0));
    ASSERT_EQ(answers.Dialogs().size(), 2u);
    EXPECT_EQ(answers.Dialogs()[1].title, "Error");
    EXPECT_EQ(answers.Dialogs()[1].message, "Could not load the preset file: " + a);
    EXPECT_EQ(answers.Dialogs()[1].style & wxICON_MASK, wxICON_ERROR);
    EXPECT_TRUE(answers.Dialogs()[1].iconShown);
    EXPECT_EQ(Value<wxString>(About(v, "Preset source")), "none");
}

TEST_F(CommandTest, CommandsWithoutAContextDeviceDoNothing)
{
    // An offline device, which Remove would accept if it had been right-clicked. The unchanged
    // count therefore comes from the missing context and not from a disabled command.
    Device(1, "A");
    wxCommandEvent remove(wxEVT_MENU, 6208);
    bar->GetEventHandler()->ProcessEvent(remove);  // no right click yet: no context
    EXPECT_EQ(Count(), 1);
}

TEST_F(SideBarTest, PresetStoreDialogTakesOnlyLabelCharacters)
{
    PresetStoreDlg dlg(frame, "Preset 1", "Old");
    EXPECT_EQ(dlg.GetTitle(), "Save a preset");
    EXPECT_EQ(dlg.m_name->GetValue(), "Preset 1");
    EXPECT_EQ(dlg.m_description->GetValue(), "Old");
    // Name and description share one rule, so both fields go through the same checks.
    for (wxTextCtrl* field : {dlg.m_name, dlg.m_description}) {
        auto* v = dynamic_cast<TextRuleValidator*>(field->GetValidator());
        ASSERT_TRUE(v);
        // Letters, digits, spaces, brackets, parentheses, plus, dot, underscore and hyphen pass;
        // each string in the next loop contains one character that does not.
        EXPECT_TRUE(v->Obeys("[Main] (L+R) v1.2_a-b"));
        for (const char* bad : {"a/b", "x:y", "caf\u00e9", "tab\there", "q?"})
            EXPECT_FALSE(v->Obeys(wxString::FromUTF8(bad))) << bad;
        // Typing stops at 24 characters.
        field->ChangeValue("");
        field->SetFocus();
        // WriteText enters one character at a time, as typing does. Thirty are offered to the
        // emptied field and the first 24, A to X, remain.
        for (char ch : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"))
            field->WriteText(wxString(ch));
        EXPECT_EQ(field->GetValue(), "ABCDEFGHIJKLMNOPQRSTUVWX");
    }
    dlg.m_name->ChangeValue("Main hang");
    dlg.m_description->ChangeValue("Show 2 (L+R)");
    dlg.Show();
    // Lets the dialog lay itself out and paint before it is captured.
    guitest::Pump();
    const wxImage shot = guitest::Capture(&dlg);
    EXPECT_TRUE(guitest::MatchesShot(shot, "preset-store-dialog", guitest::kFocusDependentShot));
}
