// The firmware manager: which amplifiers it offers, its buttons and boxes,
// a whole update against simulated amplifiers on loopback, the dialog that
// cannot be closed while an update runs, and the Tools menu's opener.
#include <wx/button.h>
#include <wx/dataview.h>
#include <wx/html/htmlwin.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "links/firmwareupdater.h"
#include "gui/fwupdatedialog.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "gum/utils.h"
#include "tests/gui/logcapture.h"
#include "preset/presetformat.h"
#include "preset/firmwaretesting.h"
#include "preset/presettesting.h"
#include "support/loopback.h"

namespace {

namespace fs = std::filesystem;
using guitest::ModalAnswers;

// A package of `version` (as the info word) whose models `models` carry
// their executable and two files each.
void WritePackage(
    const fs::path& path, const char* version, std::vector<int> models,
    const std::string& procedure = "<h3>Update procedure</h3><p>Keep the amplifiers powered.</p>")
{
    // Both tables are indexed by the model number that the tests also hand to Device and Amp, so
    // the two must keep the same order and length. Model 0 gives sk26 with SorvaniK26.exe, model 4
    // gives sn10 with SorvaniT10.exe. Nothing checks the index, so `models` may hold only 0 to 5.
    static const char* folders[] = {"sk26", "sk48", "sm48", "sk348", "sn10", "w44"};
    static const char* executables[] = {"SorvaniK26.exe",   "SorvaniK48.exe", "SorvaniM48.exe",
                                        "SorvaniK3_48.exe", "SorvaniT10.exe", "PellanW44.exe"};
    // The info entry is the only place the version is written: for "0x02040100" it reads "2
    // 0x02040100" and a line feed. The boot file sits outside the model folders, so it is present
    // whichever models are chosen.
    std::vector<fwtest::ZipEntry> entries = {{"info", std::string("2 ") + version + "\n"},
                                             {"common/boot.bin", fwtest::Bytes(1500, 3)}};
    // An empty procedure leaves the entry out altogether instead of storing an empty page, which
    // is how a test gets a package without one.
    if (!procedure.empty())
        entries.push_back({"procedure.html", procedure});
    for (int m : models) {
        // The arguments depend on the model, 2100 for model 0 and 2140 for model 4, so one model's
        // file cannot pass for another's when the received bytes are compared.
        entries.push_back({std::string(folders[m]) + "/app.bin", fwtest::Bytes(2100 + 10 * m, char(m))});
        entries.push_back({std::string(folders[m]) + "/" + executables[m], fwtest::Bytes(700, char(9 + m))});
    }
    fwtest::WriteZip(path, entries);
}

// Device writes this text to the tree and the tests look rows up by it, so both sides must build
// it here for RowOf to find a match.
wxString Model(int index)
{
    return "Tolm " + guitest::ModelName(index);
}

// Holds one dialog for the length of a test and reads it as a user would: buttons by id, cells by
// row and column. The dialog is created on the heap and taken down through Destroy, as wxWidgets
// requires for windows, never by delete.
class Dialog {
public:
    explicit Dialog(wxWindow* parent, const fs::path& package)
        : d(new FwUpdateDialog(parent, package.string()))
    {}
    ~Dialog() { Destroy(); }
    // May be called more than once: the pointer is cleared, so the destructor does nothing further
    // to a dialog that a test has already destroyed. wxWidgets puts off deleting a top-level
    // window until the event loop gets to it, hence the pump. After this call the accessors must
    // not be used, as they go through a null pointer.
    void Destroy()
    {
        if (d)
            d->Destroy();
        d = nullptr;
        guitest::Pump();
    }
    FwUpdateDialog* operator->() const { return d; }
    FwUpdateDialog* get() const { return d; }

    // Gives null when no button has this id; Press and the tests use the result directly, so the
    // id must be one the dialog creates.
    wxButton* Button(int id) const { return wxDynamicCast(d->FindWindow(id), wxButton); }
    // Sends the click straight to the button's handlers and returns once they have run. A disabled
    // button does not stop it, which one test relies on. With `pump` false, no pending event is
    // handled afterwards, so the caller sees exactly the state the handler left.
    void Press(int id, bool pump = true)
    {
        wxCommandEvent e(wxEVT_BUTTON, id);
        e.SetEventObject(Button(id));
        Button(id)->ProcessWindowEvent(e);
        if (pump)
            guitest::Pump();
    }
    int Rows() const { return d->DeviceList()->GetItemCount(); }
    wxString Text(int row, int col) const { return d->DeviceList()->GetTextValue(row, col); }
    bool Selected(int row) const { return d->DeviceList()->GetToggleValue(row, FwUpdateDialog::kColSelect); }
    long Progress(int row) const
    {
        // The progress cell holds a number and not text, so it is read as a variant instead of
        // through GetTextValue.
        wxVariant v;
        d->DeviceList()->GetValue(v, row, FwUpdateDialog::kColProgress);
        return v.GetLong();
    }
    // Whether the row's model column names `model`.
    int RowOf(const wxString& model) const
    {
        // The first match wins, so the answer is only clear when each model appears on one row.
        // The result is -1 when the model is not offered, and callers check that before using it
        // as a row.
        for (int r = 0; r < Rows(); ++r)
            if (Text(r, FwUpdateDialog::kColModel) == model)
                return r;
        return -1;
    }

    // Not owned in the C++ sense: wxWidgets deletes the window after Destroy. Null from then on.
    FwUpdateDialog* d;
};

// ------------------------------------------------------------ on a tree only

class FwDialogTreeTest : public guitest::DeviceTreeTest {
protected:
    // Writes at level 9 and reads the value back. The result of the write is ignored on purpose,
    // as writing a value that is already there does not count as a write; the comparison at the
    // end decides. A failed ASSERT here leaves only this helper, and the calling test goes on.
    template <typename T>
    void Set(const gum::Path& path, const T& value)
    {
        // An equal value is no write; what counts is the value afterwards.
        gum::GuardedSet<T>(gum::Tree::Get(), 9, nullptr, path, &gum::Property::SetValue, value);
        // Value-initialised so that the comparison never reads an indeterminate value.
        T now{};
        ASSERT_TRUE(gum::GuardedGet<T>(gum::Tree::Get(), 9, path, &gum::Property::GetValue, now))
            << path.ToString();
        ASSERT_EQ(now, value) << path.ToString();
    }
    // A device as the link leaves it: model text, label, version, flags.
    void Device(const wxString& name, int model, const wxString& version, bool online = true,
                bool isVirtual = false)
    {
        // A root path is taken as the sign that the device was not added. The properties below are
        // then not written, as they would have no device to belong to.
        ASSERT_FALSE(AddDevice(model, name).IsRoot());
        // Builds the path of one property: for "A1", at("/About", "Model") is the property Model
        // of the element A1/About under the devices path.
        auto at = [&](const char* element, const char* property) {
            return gum::DevicesPath + gum::Path(name + element, property);
        };
        Set(at("/About", "Model"), Model(model));
        Set(at("/About", "Label"), wxString("Amp ") + name);
        Set(at("/About", "Online"), online);
        Set(at("/About", "Virtual device"), isVirtual);
        Set(at("/About/Version", "ARM"), version);
    }
    fwtest::TempDir dir;
    // The file is named after the version only. A second call with the same version writes to the
    // same path, even when the list of models differs, so the latest call decides what the file
    // holds.
    fs::path Package(const char* version, std::vector<int> models = {0, 1, 2, 3, 4, 5})
    {
        const fs::path p = dir.path() / (std::string("pkg-") + version + ".svf");
        WritePackage(p, version, models);
        return p;
    }
};

TEST_F(FwDialogTreeTest, OffersOnlyOnlineRealSupportedDevicesBelowThePackageVersion)
{
    // One device against one package. `models` lists what the package carries and `model` is what
    // the device is, so a model missing from the list tests the lack of firmware apart from the
    // version.
    struct Case {
        const char* what;
        const char* packageVersion;
        std::vector<int> models;
        int model;
        const char* deviceVersion;
        bool online, isVirtual, offered;
    };
    const Case cases[] = {
        {"same version", "0x02040100", {0, 1}, 1, "2.4.1.0", true, false, false},
        {"newer package", "0x02040101", {0, 1}, 1, "2.4.1.0", true, false, true},
        {"older device", "0x02040100", {0, 1}, 0, "2.4.0.9", true, false, true},
        {"newer device", "0x02040100", {0, 1}, 0, "2.5.0.0", true, false, false},
        {"unknown version", "0x02040100", {0, 1}, 1, "-", true, false, true},
        {"unknown version offline", "0x02040100", {0, 1}, 1, "-", false, false, false},
        {"offline", "0x02040100", {0, 1}, 0, "2.4.0.0", false, false, false},
        {"virtual", "0x02040100", {0, 1}, 0, "2.4.0.0", true, true, false},
        {"model not in package", "0x02040100", {0}, 1, "2.4.0.0", true, false, false},
        {"model in package", "0x02040100", {0}, 0, "2.4.0.0", true, false, true},
        {"T3 10 supported", "0x02040100", {4}, 4, "2.4.0.0", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Device("A1", c.model, c.deviceVersion, c.online, c.isVirtual);
        Dialog d(frame, Package(c.packageVersion, c.models));
        // Checked before the rows: a package that could not be read might also give an empty list,
        // and the cases that expect no row would then pass for the wrong reason.
        ASSERT_NE(d->Package().version, kNoFirmwareVersion);
        ASSERT_EQ(d.Rows(), c.offered ? 1 : 0);
        if (c.offered) {
            EXPECT_EQ(d->RowDevices(), wxArrayString(1, "A1"));
            EXPECT_TRUE(d.Selected(0));
            EXPECT_EQ(d.Text(0, FwUpdateDialog::kColModel), Model(c.model));
            EXPECT_EQ(d.Text(0, FwUpdateDialog::kColLabel), "Amp A1");
            EXPECT_EQ(d.Text(0, FwUpdateDialog::kColFirmware), c.deviceVersion);
            EXPECT_EQ(d.Text(0, FwUpdateDialog::kColUpdateTo), FormatFirmwareVersion(d->Package().version));
            EXPECT_EQ(d.Text(0, FwUpdateDialog::kColStatus), "");
            EXPECT_EQ(d.Progress(0), 0);
        }
        // The list and the first three buttons only when there is a row.
        EXPECT_EQ(d->DeviceList()->IsEnabled(), c.offered);
        for (int id :
             {FwUpdateDialog::kIdSelectAll, FwUpdateDialog::kIdUnselectAll, FwUpdateDialog::kIdUpdate})
            EXPECT_EQ(d.Button(id)->IsEnabled(), c.offered) << id;
        // Leaving the dialog must stay possible when there is nothing to update, so this button
        // does not follow the other three.
        EXPECT_TRUE(d.Button(wxID_CANCEL)->IsEnabled());
        EXPECT_EQ(d.Button(wxID_CANCEL)->GetLabel(), "Cancel");
        // The dialog goes first so that no open window is watching the tree when the device is
        // removed. The removal itself is needed because each case adds its device under the same
        // name, A1.
        d.Destroy();
        gum::Proxy remover;
        remover.SetLevel(9);
        ASSERT_TRUE(remover.RemoveElement(gum::DevicesPath + gum::Path("A1")));
    }
}

TEST_F(FwDialogTreeTest, ListsDevicesInTreeOrderAndSkipsOnesThatCannotBeRead)
{
    Device("A1", 0, "2.4.0.0");
    Device("A2", 1, "2.3.0.0");
    Device("A3", 2, "2.4.0.0");
    // A3's version cannot be read at the dialog's level: its flags are not
    // trusted and it is not offered.
    gum::Proxy admin;
    admin.SetLevel(7);
    gum::Error err;
    ASSERT_TRUE(admin.SetPropertyReadLevel(gum::DevicesPath + gum::Path("A3/About/Version", "ARM"), 6, &err))
        << err.GetMessage();
    Dialog d(frame, Package("0x02040100"));
    ASSERT_EQ(d.Rows(), 2);
    EXPECT_EQ(d.Text(0, FwUpdateDialog::kColLabel), "Amp A1");
    EXPECT_EQ(d.Text(1, FwUpdateDialog::kColLabel), "Amp A2");
    EXPECT_EQ(d.Text(0, FwUpdateDialog::kColUpdateTo), "2.4.1.0");
}

TEST_F(FwDialogTreeTest, ShowsTheProcedureAndTheColumnsInALayoutThatFits)
{
    Device("A1", 0, "2.4.0.0");
    Dialog d(frame, Package("0x02040100"));
    EXPECT_EQ(d->GetTitle(), "Firmware manager");
    // Without a system menu or a close box the title bar offers no way round the dialog's own
    // button.
    EXPECT_FALSE(d->HasFlag(wxSYSTEM_MENU) || d->HasFlag(wxCLOSE_BOX));
    auto* html = wxDynamicCast(d->FindWindow("htmlWindow"), wxHtmlWindow);
    ASSERT_NE(html, nullptr);
    EXPECT_NE(html->ToText().Find("Keep the amplifiers powered."), wxNOT_FOUND);
    EXPECT_EQ(d->DeviceList()->GetId(), FwUpdateDialog::kIdDeviceList);
    const char* titles[] = {"Select", "Model", "Label", "Firmware", "Update to", "Status", "Progress"};
    ASSERT_EQ(d->DeviceList()->GetColumnCount(), 7u);
    for (unsigned i = 0; i < 7; ++i)
        EXPECT_EQ(d->DeviceList()->GetColumn(i)->GetTitle(), titles[i]);
    // Every heading (bold) and every text a column shows or can show fits
    // its column with room around it, so no heading runs into the next.
    wxDataViewListCtrl* list = d->DeviceList();
    // The columns get their real widths only once the list has been laid out on screen, so the
    // dialog is shown and the last column is waited for before anything is measured.
    d->Show();
    ASSERT_TRUE(guitest::WaitFor([&] { return list->GetColumn(6)->GetWidth() > 0; }));
    // Everything is measured in bold, the wider face of the headings, so the check is on the
    // strict side for the cells, too.
    wxFont bold = list->GetFont();
    bold.MakeBold();
    auto needs = [&](const wxString& text) {
        int width = 0;
        list->GetTextExtent(text, &width, nullptr, nullptr, nullptr, &bold);
        // The 12 pixels are the room asked for around the text, so a column that fits its text
        // exactly still fails.
        return width + 12;
    };
    for (unsigned i = 0; i < 7; ++i)
        EXPECT_GE(list->GetColumn(i)->GetWidth(), needs(titles[i])) << titles[i];
    // No row has these states here, as no update runs; they are measured as plain strings so that
    // a status appearing later is not cut.
    for (const char* status : {"Presets...", "Updating...", "Complete", "Failed !"})
        EXPECT_GE(list->GetColumn(FwUpdateDialog::kColStatus)->GetWidth(), needs(status)) << status;
    // Only the text columns that hold a value in the row for A1 are read; Select and Progress hold
    // no text, and Status is still empty.
    for (unsigned c : {FwUpdateDialog::kColModel, FwUpdateDialog::kColLabel, FwUpdateDialog::kColFirmware,
                       FwUpdateDialog::kColUpdateTo})
        EXPECT_GE(list->GetColumn(c)->GetWidth(), needs(list->GetTextValue(0, c)))
            << list->GetTextValue(0, c);
    int columns = 0;
    for (unsigned i = 0; i < 7; ++i)
        columns += list->GetColumn(i)->GetWidth();
    EXPECT_GE(list->GetClientSize().x, columns) << "the columns do not all show side by side";
    EXPECT_EQ(d.Button(FwUpdateDialog::kIdSelectAll)->GetLabel(), "Select All");
    EXPECT_EQ(d.Button(FwUpdateDialog::kIdUnselectAll)->GetLabel(), "Unselect All");
    EXPECT_EQ(d.Button(FwUpdateDialog::kIdUpdate)->GetLabel(), "Update");
}

// The procedure, the list and the note under it are cut at their heights:
// their bars stand beside them, not over them only while the pointer is
// near, so that a user sees there is more (a fourth failure under the
// three lines the note shows). The tests run with overlay bars switched off
// for the whole process, so each window's own setting is read.
TEST_F(FwDialogTreeTest, ScrollBarsShowThatTheProcedureListAndNoteGoOn)
{
    Dialog d(frame, Package("0x02040100"));
    wxWindow* note = d->FindWindow("note");
    ASSERT_NE(note, nullptr);
    // A negative answer means the toolkit has no such setting, so there is nothing to test. Zero
    // means the bars stand beside the content, which is what each window must report.
    if (guitest::OverlaidScrollBars(note) < 0)
        GTEST_SKIP() << "the toolkit has no overlaid scroll bars";
    for (wxWindow* w : {d->FindWindow("htmlWindow"), static_cast<wxWindow*>(d->DeviceList()), note}) {
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(guitest::OverlaidScrollBars(w), 0) << w->GetName() << ": its scroll bars are overlaid";
    }
}

TEST_F(FwDialogTreeTest, ProcedureComesFromTheFolderWhenThePackageHasNone)
{
    // The fallback page is found through the current folder, which belongs to the whole process.
    // It is saved here and put back at the end so that later tests do not run in the temporary
    // folder.
    const fs::path old = fs::current_path();
    fs::current_path(dir.path());
    // The stream is a temporary, so the file is written out and closed by the end of this
    // statement, before the dialog looks for it.
    std::ofstream("UpdateProcedure.html") << "<p>Procedure from the folder.</p>";
    WritePackage(dir.path() / "bare.svf", "0x02040100", {0}, "");
    {
        Dialog d(frame, dir.path() / "bare.svf");
        auto* html = wxDynamicCast(d->FindWindow("htmlWindow"), wxHtmlWindow);
        ASSERT_NE(html, nullptr);
        EXPECT_NE(html->ToText().Find("Procedure from the folder."), wxNOT_FOUND);
    }
    fs::current_path(old);
}

TEST_F(FwDialogTreeTest, SelectionButtonsAndTheTwoBoxes)
{
    Device("A1", 0, "2.4.0.0");
    Device("A2", 1, "2.4.0.0");
    Dialog d(frame, Package("0x02040100"));
    ASSERT_EQ(d.Rows(), 2);
    // Answers each modal box with No while it lives and records it. The records add up, so the
    // second box is found at index 1.
    ModalAnswers answers(wxID_NO);

    d.Press(FwUpdateDialog::kIdUnselectAll);
    EXPECT_FALSE(d.Selected(0) || d.Selected(1));
    // With nothing ticked, Update stops at this box and must not go on to ask for confirmation,
    // hence exactly one record.
    d.Press(FwUpdateDialog::kIdUpdate);
    ASSERT_EQ(answers.Dialogs().size(), 1u);
    EXPECT_EQ(answers.Dialogs()[0].title, "No device selected");
    EXPECT_EQ(answers.Dialogs()[0].message, "Please select at least one device to update !");
    EXPECT_TRUE(answers.Dialogs()[0].iconShown);

    d.Press(FwUpdateDialog::kIdSelectAll);
    EXPECT_TRUE(d.Selected(0) && d.Selected(1));
    d.Press(FwUpdateDialog::kIdUpdate);  // answered No
    ASSERT_EQ(answers.Dialogs().size(), 2u);
    EXPECT_EQ(answers.Dialogs()[1].title, "Firmware update");
    // Only the start and the end of the message are fixed, so the text between them may change
    // without breaking the test.
    EXPECT_TRUE(answers.Dialogs()[1].message.StartsWith("CAUTION, all selected devices will be updated.\n"));
    EXPECT_TRUE(answers.Dialogs()[1].message.EndsWith("Are you sure you want to perform the update now ?"));
    EXPECT_EQ(answers.Dialogs()[1].style & wxICON_WARNING, wxICON_WARNING);
    EXPECT_TRUE(answers.Dialogs()[1].iconShown) << "the warning icon is asked for and must be seen";
    // Nothing changed.
    EXPECT_FALSE(d->IsUpdating());
    EXPECT_TRUE(d.Button(FwUpdateDialog::kIdUpdate)->IsEnabled());
    EXPECT_EQ(d.Button(wxID_CANCEL)->GetLabel(), "Cancel");
    EXPECT_EQ(d.Text(0, FwUpdateDialog::kColStatus), "");
}

TEST_F(FwDialogTreeTest, RowsThatCannotStartEndAtOnceAndCloseIsEnabled)
{
    // No listener runs here: the K2 26 row's device cannot be found, and the
    // T3 10 is never updated by this program. Both end failed at once.
    guitest::LogCapture log;
    Device("A1", 0, "2.4.0.0");
    Device("A2", 4, "2.4.0.0");
    Dialog d(frame, Package("0x02040100"));
    ASSERT_EQ(d.Rows(), 2);
    ModalAnswers answers(wxID_YES);
    d.Press(FwUpdateDialog::kIdUpdate);
    // No waiting is needed: both rows have reached their end by the time Press returns.
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(d.Text(r, FwUpdateDialog::kColStatus), "Failed !");
        EXPECT_EQ(d.Progress(r), 0);
    }
    // Rows that fail at once count as started and as finished. The two counts have to meet, 2 and
    // 2, for the dialog to stop being in an update and to let itself be closed.
    EXPECT_EQ(d->StartedCount(), 2);
    EXPECT_EQ(d->FinishedCount(), 2);
    EXPECT_FALSE(d->IsUpdating());
    EXPECT_TRUE(d.Button(wxID_CANCEL)->IsEnabled());
    EXPECT_EQ(d.Button(wxID_CANCEL)->GetLabel(), "Close");
    // Update is not enabled again after a run, even a failed one.
    EXPECT_FALSE(d.Button(FwUpdateDialog::kIdUpdate)->IsEnabled());
    // At least one record for each of the two rows, so neither fails silently.
    EXPECT_GE(log.records.size(), 2u);
}

TEST_F(FwDialogTreeTest, AnEmptyListSaysWhyNoAmplifierIsOffered)
{
    {
        // With no device in the tree the note has its own wording; the block ends this dialog
        // before any device is added.
        Dialog d(frame, Package("0x02040100"));
        ASSERT_EQ(d.Rows(), 0);
        EXPECT_TRUE(d->NoteShown());
        EXPECT_TRUE(d->NoteText().Contains("No amplifier is connected.")) << d->NoteText();
    }
    Device("A1", 1, "2.4.1.0");              // the package's own version
    Device("A2", 2, "2.4.0.0");              // no firmware for the M2 in the package
    Device("A3", 0, "2.5.0.0");              // newer than the package
    Device("A4", 0, "2.4.0.0", false);       // offline
    Device("V1", 0, "2.4.0.0", true, true);  // virtual: never updated, not named
    Dialog d(frame, Package("0x02040100", {0, 1}));
    ASSERT_EQ(d.Rows(), 0);
    ASSERT_TRUE(d->NoteShown());
    const wxString note = d->NoteText();
    EXPECT_TRUE(note.StartsWith("No amplifier can be updated with this package (version 2.4.1.0).")) << note;
    // Each line pairs one device with the one reason it is left out. The texts hold a superscript
    // two, so they are decoded as UTF-8 before the comparison.
    for (const char* line :
         {"Amp A1 (Tolm Sorvani-K\u00b2 48): already has firmware 2.4.1.0.",
          "Amp A2 (Tolm Sorvani-M\u00b2): the package holds no firmware for this model.",
          "Amp A3 (Tolm Sorvani-K\u00b2 26): has firmware 2.5.0.0, newer than the package's 2.4.1.0.",
          "Amp A4 (Tolm Sorvani-K\u00b2 26): is offline."})
        EXPECT_TRUE(note.Contains(wxString::FromUTF8(line))) << line << "\n" << note;
    EXPECT_FALSE(note.Contains("Amp V1"));
    d->Show();
    // A picture is only meaningful once the window is on screen and has a size, so both are waited
    // for before the capture.
    ASSERT_TRUE(guitest::WaitFor([&] { return d->IsShownOnScreen() && d->GetSize().x > 0; }));
    guitest::Pump();
    EXPECT_TRUE(guitest::MatchesShot(guitest::Capture(d.get()), "firmware-manager-empty"));

    // With a row to offer, there is nothing to explain.
    Device("A5", 0, "2.4.0.0");
    Dialog offered(frame, Package("0x02040100", {0, 1}));
    EXPECT_EQ(offered.Rows(), 1);
    EXPECT_FALSE(offered->NoteShown());
}

TEST_F(FwDialogTreeTest, RowsEndOnceAndLateReportsAreDropped)
{
    Device("A1", 0, "2.4.0.0");
    Device("A2", 1, "2.4.0.0");
    Dialog d(frame, Package("0x02040100"));
    ASSERT_EQ(d.Rows(), 2);
    // The callbacks are taken from the dialog and called by hand, with no update running, so the
    // order of the reports is entirely the test's. Each one is tied to its own row.
    IComm::ProgressCallback first = d->ProgressFor(0);
    IComm::ProgressCallback second = d->ProgressFor(1);
    first(IComm::kProgressReadingPresets, 40, {});
    EXPECT_EQ(d.Text(0, FwUpdateDialog::kColStatus), "Presets...");
    EXPECT_EQ(d.Progress(0), 40);
    first(IComm::kProgressUpdating, 70, {});
    EXPECT_EQ(d.Text(0, FwUpdateDialog::kColStatus), "Updating...");
    EXPECT_EQ(d.Progress(0), 70);
    // A failure may still follow a completion and then takes its place: the row turns to "Failed
    // !", but the finished count stays at 1. Counting it twice would make an update look finished
    // while another row is running.
    first(IComm::kProgressComplete, 100, {});
    first(IComm::kProgressFailed, 0, {});  // the final Locate failed
    EXPECT_EQ(d.Text(0, FwUpdateDialog::kColStatus), "Failed !");
    EXPECT_EQ(d->FinishedCount(), 1);  // one row, counted once
    // A code cast from 7 with progress 55, arriving after the row has ended: neither the status
    // nor the progress of 0 may move.
    first(static_cast<IComm::ProgressCode>(7), 55, {});
    EXPECT_EQ(d.Text(0, FwUpdateDialog::kColStatus), "Failed !");
    EXPECT_EQ(d.Progress(0), 0);

    // After the dialog has gone a report changes nothing (and touches no
    // freed memory: the sanitizers watch).
    d.Destroy();
    // This callback was taken while the dialog lived and is now called without it, so it must
    // notice that by itself.
    second(IComm::kProgressComplete, 100, {});
    second(IComm::kProgressFailed, 0, {});
}

TEST_F(FwDialogTreeTest, ToolsMenuOpenerShowsTheErrorBoxOrTheDialog)
{
    // The temporary folder is empty at this point, so making it the current one ensures that
    // firmware.svf is missing for the first half of the test.
    const fs::path old = fs::current_path();
    fs::current_path(dir.path());
    {
        guitest::LogCapture log;
        ModalAnswers answers(wxID_OK);
        OpenFirmwareManager(frame);
        ASSERT_EQ(answers.Dialogs().size(), 1u);
        EXPECT_EQ(answers.Dialogs()[0].title, "Invalid or missing firmware");
        EXPECT_EQ(answers.Dialogs()[0].message, "Firmware file has incorrect version or is missing/damaged.");
        EXPECT_EQ(answers.Dialogs()[0].style & wxICON_ERROR, wxICON_ERROR);
        EXPECT_TRUE(answers.Dialogs()[0].iconShown) << "the error icon is asked for and must be seen";
        // The box gives only a general message, so the log has to name the file. One error record
        // that mentions it is enough.
        bool reasonLogged = false;
        for (const auto& r : log.records)
            reasonLogged |= r.level == wxLOG_Error && r.text.Contains("firmware.svf");
        EXPECT_TRUE(reasonLogged);
    }
    WritePackage(dir.path() / "firmware.svf", "0x02040100", {0});
    {
        // The manager is itself a modal dialog, so it is recorded like a message box and ended
        // with Cancel. One record with its title shows that it opened and that no error box came
        // before it.
        ModalAnswers answers(wxID_CANCEL);
        OpenFirmwareManager(frame);
        ASSERT_EQ(answers.Dialogs().size(), 1u);
        EXPECT_EQ(answers.Dialogs()[0].title, "Firmware manager");
    }
    fs::current_path(old);
}

// ------------------------------------------------ against amplifiers on loopback

// Records every "Status" value a row takes, as the list is told of it.
class StatusLog : public wxDataViewModelNotifier {
public:
    // Tied to a row number and not to an item, so the list must not gain, lose or reorder rows
    // while this listens.
    StatusLog(wxDataViewListCtrl* list, int row) : m_list(list), m_row(row) {}
    // True tells the model that the notification was handled; these events do not matter to the
    // record.
    bool ItemAdded(const wxDataViewItem&, const wxDataViewItem&) override { return true; }
    bool ItemDeleted(const wxDataViewItem&, const wxDataViewItem&) override { return true; }
    bool ItemChanged(const wxDataViewItem&) override { return true; }
    // Keeps a status only when it differs from the last one. Progress reports can set the same
    // text many times, so repeats are folded and "Presets...", "Presets...", "Updating..." is
    // stored as two entries, which lets a test compare the exact sequence.
    bool ValueChanged(const wxDataViewItem& item, unsigned int col) override
    {
        if (col == FwUpdateDialog::kColStatus && m_list->ItemToRow(item) == m_row) {
            const wxString status = m_list->GetTextValue(m_row, col);
            if (statuses.empty() || statuses.back() != status)
                statuses.push_back(status);
        }
        return true;
    }
    bool Cleared() override { return true; }
    void Resort() override {}
    std::vector<wxString> statuses;

private:
    wxDataViewListCtrl* m_list;
    int m_row;
};

// Puts three simulated amplifiers on loopback, each for one outcome: the K2 26 can be updated, the
// K2 48 already has the package's version, and the T3 10 is offered but fails at once. They share
// one package file that holds all six models.
class FwDialogLoopbackTest : public guitest::LoopbackTest {
protected:
    wxSize FrameSize() const override { return wxSize(320, 200); }
    void SetUp() override
    {
        LoopbackTest::SetUp();
        WritePackage(dir.path() / "firmware.svf", "0x02040100", {0, 1, 2, 3, 4, 5});
        ampsim::Config k26 = Amp(0x26, 0);
        // 2.4.0.1: a device reporting 2.4.0.0 runs 2.4.1.0 and is shown so.
        k26.firmware[0] = 0x02040001;
        // Different seeds give two different presets, so a backup that mixed them up or sent one
        // twice would show in the byte comparison.
        auto image1 = presettest::BusyImage(0, 11), image2 = presettest::BusyImage(0, 23);
        preset1 = BuildPresetFileData(*image1, 0).bytes;
        preset2 = BuildPresetFileData(*image2, 0).bytes;
        // The key returns in the name of the backup file: 0x00010000 becomes Preset_00010000.dat
        // and 0x00020003 becomes Preset_00020003.dat.
        k26.presets[0x00010000] = preset1;
        k26.presets[0x00020003] = preset2;
        ampsim::Config k48 = Amp(0x48, 1);
        k48.firmware[0] = 0x02040100;
        ampsim::Config t10 = Amp(0x10, 4);
        t10.firmware[0] = 0x02040001;
        amp26 = AddAmplifier(k26);
        amp48 = AddAmplifier(k48);
        amp10 = AddAmplifier(t10);
        ASSERT_TRUE(amp26 && amp48 && amp10);
        // The version read ends the device's synchronisation.
        ASSERT_TRUE(WaitFor([&] { return Version(0x26) == "2.4.0.1" && Version(0x10) == "2.4.0.1"; }))
            << Version(0x26) << " " << Version(0x10);
    }
    wxString Version(uint64_t id)
    {
        wxString v;
        // When the property is not there yet, the text does not match the expected version and the
        // wait in SetUp simply tries again.
        Get(DevicePath(id) + gum::Path("About/Version", "ARM"), v);
        return v;
    }
    // Shows the dialog (not modally: the test drives the event loop) with
    // every offered row.
    std::unique_ptr<Dialog> Open()
    {
        auto d = std::make_unique<Dialog>(frame, dir.path() / "firmware.svf");
        (*d)->Show();
        guitest::Pump();
        return d;
    }
    // Closed means hidden here. The window object lives on until the wrapper destroys it, so it
    // can still be asked after closing.
    bool IsClosed(const Dialog& d) const { return !d->IsShown(); }
    void Escape(Dialog& d)
    {
        // wxWidgets sends this event for a key before the focused control sees it, and dialogs
        // handle Escape there, so the test need not care which control has the focus.
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = WXK_ESCAPE;
        key.SetEventObject(d.get());
        d->ProcessWindowEvent(key);
        guitest::Pump();
    }
    void CloseRequest(Dialog& d)
    {
        // False makes this a request that the dialog may refuse; a forced close would prove
        // nothing.
        d->Close(false);
        guitest::Pump();
    }

    // The simulated amplifiers are let go before the base class takes down what they were added
    // to. The dialogs are gone by then, as they are local to the test bodies.
    void TearDown() override
    {
        amp26.reset();
        amp48.reset();
        amp10.reset();
        LoopbackTest::TearDown();
    }

    fwtest::TempDir dir;
    std::vector<uint8_t> preset1, preset2;
    std::shared_ptr<ampsim::Amplifier> amp26, amp48, amp10;
};

TEST_F(FwDialogLoopbackTest, UpdatesTheK226AndFailsTheT310AtOnce)
{
    auto d = Open();
    ASSERT_EQ(d->Rows(), 2);  // the K2 48 is up to date
    EXPECT_EQ(d->RowOf(Model(1)), -1);
    const int k26 = d->RowOf(Model(0)), t10 = d->RowOf(Model(4));
    ASSERT_TRUE(k26 >= 0 && t10 >= 0);
    EXPECT_EQ(d->Text(k26, FwUpdateDialog::kColFirmware), "2.4.0.1");

    guitest::LogCapture log;
    // The list's store owns the notifier. It listens from before the update
    // starts: the first status can come while Update is still being handled.
    auto* statusLog = new StatusLog(d->get()->DeviceList(), k26);
    d->get()->DeviceList()->GetStore()->AddNotifier(statusLog);
    ModalAnswers answers(wxID_YES);
    // The state the click leaves, before any event of the update is handled
    // (on a quick machine the loopback update can end within one pump).
    d->Press(FwUpdateDialog::kIdUpdate, false);
    ASSERT_EQ(answers.Dialogs().size(), 1u);
    EXPECT_EQ(answers.Dialogs()[0].title, "Firmware update");
    // The T3 10 is not updated by this program: it ends at once.
    EXPECT_EQ(d->Text(t10, FwUpdateDialog::kColStatus), "Failed !");
    EXPECT_EQ(d->Progress(t10), 0);
    // The T3 10 has already ended, yet the K2 26 is still on its way, so the dialog as a whole
    // counts as updating. The button already reads "Close" but stays disabled until the last row
    // ends.
    EXPECT_TRUE(d->get()->IsUpdating());
    EXPECT_FALSE(d->Button(wxID_CANCEL)->IsEnabled());
    EXPECT_EQ(d->Button(wxID_CANCEL)->GetLabel(), "Close");

    // The condition also serves as a check on every poll: as long as the K2 26 row has no final
    // status, the button must be disabled. The wait ends on IsUpdating, not on the row's text.
    ASSERT_TRUE(WaitFor([&] {
        const wxString status = d->Text(k26, FwUpdateDialog::kColStatus);
        if (status != "Complete" && status != "Failed !") {
            EXPECT_FALSE(d->Button(wxID_CANCEL)->IsEnabled());
        }
        return !d->get()->IsUpdating();
    }));
    // The exact sequence matters: a skipped, repeated or late status would change the list.
    EXPECT_EQ(statusLog->statuses, (std::vector<wxString>{"Presets...", "Updating...", "Complete"}));
    EXPECT_EQ(d->Text(k26, FwUpdateDialog::kColStatus), "Complete");
    EXPECT_EQ(d->Progress(k26), 100);
    EXPECT_TRUE(d->Button(wxID_CANCEL)->IsEnabled());
    EXPECT_EQ(d->get()->FinishedCount(), 2);
    EXPECT_TRUE(guitest::MatchesShot(guitest::Capture(d->get()), "firmware-manager-done"));

    // What the K2 26 received: its two presets backed up, every file of its
    // job byte for byte, the finish with the package version and Locate.
    ASSERT_TRUE(WaitFor([&] { return amp26->Locate(); }));
    const ampsim::FirmwareLog fw = amp26->Firmware();
    // One entry, so the update was started once and not retried, and with the package's version,
    // not the device's own.
    EXPECT_EQ(fw.starts, std::vector<uint32_t>{0x02040100});
    const FirmwareJob& job = d->get()->Package().jobs[0];
    // The two preset backups come first and the job's files after them, so file i of the job is
    // entry 2 + i of what was received.
    ASSERT_EQ(fw.files.size(), 2 + job.files.size());
    EXPECT_EQ(fw.files[0].name, u"Preset_00010000.dat");
    EXPECT_EQ(fw.files[0].data, preset1);
    EXPECT_EQ(fw.files[1].name, u"Preset_00020003.dat");
    EXPECT_EQ(fw.files[1].data, preset2);
    for (size_t i = 0; i < job.files.size(); ++i) {
        EXPECT_EQ(fw.files[2 + i].name, ToUtf16(job.files[i]->name));
        EXPECT_EQ(fw.files[2 + i].data, job.files[i]->data) << i;
        EXPECT_TRUE(fw.files[2 + i].complete);
    }
    ASSERT_EQ(fw.finishes.size(), 1u);
    EXPECT_EQ(fw.finishes[0].version, 0x02040100u);
    // Zero here separates a finish that completes the update from one that gives it up.
    EXPECT_EQ(fw.finishes[0].abort, 0u);
    // Neither the up-to-date nor the unsupported amplifier was touched.
    EXPECT_TRUE(amp48->Firmware().starts.empty());
    EXPECT_TRUE(amp10->Firmware().starts.empty());

    // Done: Escape closes it now.
    Escape(*d);
    EXPECT_TRUE(IsClosed(*d));
}

TEST_F(FwDialogLoopbackTest, NothingClosesTheDialogWhileAnUpdateRuns)
{
    // Replies that come 20 ms late stretch the update, so that it is still running through all the
    // attempts to close and the picture. Without the delay it could end within a single pump.
    ampsim::Faults slow;
    slow.delayedReplies = -1;
    slow.replyDelayMs = 20;
    amp26->SetFaults(slow);
    auto d = Open();
    const int k26 = d->RowOf(Model(0)), t10 = d->RowOf(Model(4));
    guitest::LogCapture log;
    ModalAnswers answers(wxID_YES);
    d->Press(FwUpdateDialog::kIdUpdate);
    ASSERT_TRUE(d->get()->IsUpdating());

    Escape(*d);
    EXPECT_FALSE(IsClosed(*d));
    CloseRequest(*d);
    EXPECT_FALSE(IsClosed(*d));
    d->Press(wxID_CANCEL);  // what a disabled button would send
    EXPECT_FALSE(IsClosed(*d));

    // One row on its way (its replies come late), one failed at once.
    ASSERT_TRUE(WaitFor([&] { return d->Progress(k26) >= 25; }));
    EXPECT_TRUE(d->get()->IsUpdating());
    EXPECT_EQ(d->Text(k26, FwUpdateDialog::kColStatus), "Presets...");
    EXPECT_EQ(d->Text(t10, FwUpdateDialog::kColStatus), "Failed !");
    // The bar's exact length depends on how far the update has got, so this picture is compared
    // with a tolerance, unlike those of finished states.
    EXPECT_TRUE(guitest::MatchesShot(guitest::Capture(d->get()), "firmware-manager",
                                     // the progress bar of the update in flight
                                     guitest::ShotTolerance{48, 0.01}));

    // Clearing the faults lets the rest of the update run at full speed. It must still complete,
    // which shows that the refused attempts to close did it no harm.
    amp26->SetFaults({});
    ASSERT_TRUE(WaitFor([&] { return !d->get()->IsUpdating(); }));
    EXPECT_EQ(d->Text(k26, FwUpdateDialog::kColStatus), "Complete");
    // The same request that was refused during the update is now granted.
    CloseRequest(*d);
    EXPECT_TRUE(IsClosed(*d));
}

TEST_F(FwDialogLoopbackTest, AWrongByteSumFailsTheRowAndEnablesClose)
{
    ampsim::Faults wrong;
    wrong.firmwareWrongEchoAtChunk = 1;
    amp26->SetFaults(wrong);
    auto d = Open();
    const int k26 = d->RowOf(Model(0));
    // Leaves the T3 10 out of the run. It would fail at once and count as finished, so the count
    // of 1 at the end would no longer speak for the K2 26 alone.
    d->Press(FwUpdateDialog::kIdUnselectAll);
    d->get()->DeviceList()->SetToggleValue(true, k26, FwUpdateDialog::kColSelect);
    guitest::LogCapture log;
    ModalAnswers answers(wxID_YES);
    d->Press(FwUpdateDialog::kIdUpdate);
    ASSERT_TRUE(WaitFor([&] { return !d->get()->IsUpdating(); }));
    EXPECT_EQ(d->Text(k26, FwUpdateDialog::kColStatus), "Failed !");
    // A failed row goes back to 0 and does not keep the progress it had reached.
    EXPECT_EQ(d->Progress(k26), 0);
    EXPECT_TRUE(d->Button(wxID_CANCEL)->IsEnabled());
    EXPECT_EQ(d->get()->FinishedCount(), 1);
}

TEST_F(FwDialogLoopbackTest, AFailedUpdateSaysWhyInTheDialogAndTheLog)
{
    // Each fault as an amplifier shows it; the one that stops answering
    // comes last, as it leaves its amplifier silent.
    struct Case {
        const char* what;
        ampsim::Faults faults;
        const char* cause;
    };
    // Fills in the three limits in the order of its arguments. Each case sets one of them and
    // passes 0 for the others, so only one fault is at work.
    auto faults = [](uint32_t maxFile, uint32_t refuse, uint32_t silentAt) {
        ampsim::Faults f;
        f.firmwareMaxFileBytes = maxFile;
        f.firmwareRefuseChunk = refuse;
        f.firmwareSilentAtChunk = silentAt;
        return f;
    };
    // The limit of 20000 lies below the 29654 bytes of the first preset, so the refusal comes with
    // the first file of the backup. The second case names that same file, stopped at its third
    // chunk.
    const Case cases[] = {
        {"file too large", faults(20000, 0, 0),
         "the device refused the file \"Preset_00010000.dat\" of 29654 bytes (Bad argument value): it may be "
         "larger than the device accepts."},
        {"refused chunk", faults(0, 3, 0),
         "the device refused chunk #3 of the file \"Preset_00010000.dat\" (Bad argument value)."},
        {"stops answering", faults(0, 0, 2), "the device did not answer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        amp26->SetFaults(c.faults);
        auto d = Open();
        const int k26 = d->RowOf(Model(0));
        // The row is there again for every case: a failed update leaves the amplifier on its old
        // version, still below the package's.
        ASSERT_GE(k26, 0);
        d->Press(FwUpdateDialog::kIdUnselectAll);
        d->get()->DeviceList()->SetToggleValue(true, k26, FwUpdateDialog::kColSelect);
        // The note is hidden while there are rows and nothing has failed, so its appearance later
        // comes from this run.
        EXPECT_FALSE(d->get()->NoteShown());
        // A new capture for each case, so a cause logged by an earlier case cannot satisfy the
        // search below.
        guitest::LogCapture log;
        ModalAnswers answers(wxID_YES);
        d->Press(FwUpdateDialog::kIdUpdate);
        ASSERT_TRUE(WaitFor([&] { return !d->get()->IsUpdating(); }));
        EXPECT_EQ(d->Text(k26, FwUpdateDialog::kColStatus), "Failed !");
        // The dialog names the amplifier and the cause, once.
        ASSERT_TRUE(d->get()->NoteShown());
        const wxString note = d->get()->NoteText();
        // The label and model are taken from the row itself, so the note must name the amplifier
        // just as the list does, followed by the cause.
        EXPECT_TRUE(note.StartsWith(d->Text(k26, FwUpdateDialog::kColLabel) + " (" + Model(0) +
                                    "): update failed: " + c.cause))
            << note;
        // No line break means a single entry: the cause is not repeated, and no other amplifier is
        // named.
        EXPECT_EQ(note.Freq('\n'), 0) << note;
        // The log pane gets the same cause.
        ASSERT_TRUE(WaitFor([&] {
            for (const auto& r : log.records)
                if (r.level == wxLOG_Warning && r.text.Contains(c.cause))
                    return true;
            return false;
        }));
        // One picture is enough for the layout, as the cases differ only in the text of the note.
        if (std::string(c.what) == "refused chunk") {
            EXPECT_TRUE(guitest::MatchesShot(guitest::Capture(d->get()), "firmware-manager-failed"));
        }
        // Takes this dialog off the screen before the next case opens its own; the wrapper then
        // destroys it at the end of the pass.
        d->get()->Hide();
    }
}

}  // namespace
