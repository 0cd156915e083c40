/*
 * Runs a modal dialog that updates amplifier firmware from one package file. The constructor loads
 * the package, builds the controls and fills the list from the device tree, keeping online, real
 * devices whose model the package supports and whose version is older. Confirming Update starts
 * one job per ticked row through the listener, and each job reports back through a callback bound
 * to its row number. Reports and immediate failures both pass through OnProgress, which writes the
 * row's cells, collects failure reasons in the note and counts the row as ended. The row number
 * ties everything together: the list and the per-row vectors are filled in step and must stay in
 * the same order.
 */
#include "gui/fwupdatedialog.h"

#include <algorithm>
#include <vector>

#include <wx/button.h>
#include <wx/dataview.h>
#include <wx/filename.h>
#include <wx/html/htmlwin.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "links/listener.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "gum/utils.h"
#include "widgets/messagebox.h"
#include "model/device_path.h"
#include "model/names.h"
#include "platform/scrollbars.h"

namespace {

// The model texts the dialog knows, by model index. Only the first three
// models take a firmware update from this program.
const wxString& ModelText(int index)
{
    // The position in this table is the model index that also picks the entry in the package's
    // modelSupported and jobs, so the order must match theirs. As a function-local static it is
    // built at the first call, not during program start.
    static const wxString names[kFirmwareModelCount] = {
        wxString::FromUTF8("Tolm Sorvani-K\u00b2 26"), wxString::FromUTF8("Tolm Sorvani-K\u00b2 48"),
        wxString::FromUTF8("Tolm Sorvani-M\u00b2"),    wxString::FromUTF8("Tolm Sorvani-K\u00b3 48"),
        wxString::FromUTF8("Tolm Sorvani-T\u00b3 10"), wxString::FromUTF8("Pellan W44"),
    };
    // The index is not checked here; callers must pass 0 to kFirmwareModelCount - 1.
    return names[index];
}

// Turns the model text a device reports, or a list cell shows, back into its index. The whole text
// must match exactly, superscript included.
int ModelIndex(const wxString& text)
{
    for (int i = 0; i < kFirmwareModelCount; ++i)
        if (text == ModelText(i))
            return i;
    // Callers must test for -1 before they use the result to index the package's arrays.
    return -1;
}

// Smaller than the model table: index 3 and above are known by name, and so may be listed, but
// OnUpdate ends their rows as failed instead of starting a job.
constexpr int kUpdatableModels = 3;

// The least width of each column, in column order.
constexpr int kLeastColumnWidths[] = {40, 60, 100, 60, 60, 60, 100};

}  // namespace

// A bare file name, so it is looked up in the process's current folder, not beside the executable.
const char* const FwUpdateDialog::kPackageFile = "firmware.svf";
const char* const FwUpdateDialog::kProcedureFile = "UpdateProcedure.html";

wxBEGIN_EVENT_TABLE(FwUpdateDialog, wxDialog)
    EVT_BUTTON(FwUpdateDialog::kIdSelectAll, FwUpdateDialog::OnSelectAll)
    EVT_BUTTON(FwUpdateDialog::kIdUnselectAll, FwUpdateDialog::OnUnselectAll)
    EVT_BUTTON(FwUpdateDialog::kIdUpdate, FwUpdateDialog::OnUpdate)
    EVT_BUTTON(wxID_CANCEL, FwUpdateDialog::OnCancel)
    EVT_CLOSE(FwUpdateDialog::OnCloseWindow)
wxEND_EVENT_TABLE()

FwUpdateDialog::FwUpdateDialog(wxWindow* parent, const wxString& packagePath)
    : wxDialog(parent, wxID_ANY, "Firmware manager", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxRESIZE_BORDER | wxDIALOG_NO_PARENT, "dialog"),
      m_package(std::make_shared<FirmwarePackage>()),
      m_life(std::make_shared<LifeToken>(LifeToken{this}))
{
    // A failed load does not stop construction. The controls are still built, and
    // OpenFirmwareManager looks at the package version before it shows anything.
    m_package->Load(packagePath);
    CreateControls();
    FillDeviceList();
}

FwUpdateDialog::~FwUpdateDialog()
{
    // Reports still on their way find the token gone and are dropped.
    m_life->dialog = nullptr;
    // The pointer is cleared before the reference is dropped because a callback that has locked
    // the token would keep it alive; it then finds a null dialog instead of a dangling one.
    m_life.reset();
}

void FwUpdateDialog::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);

    m_html = new wxHtmlWindow(this, wxID_STATIC, wxDefaultPosition, wxSize(-1, 210), wxHW_SCROLLBAR_AUTO,
                              "htmlWindow");
    // The package's own procedure comes first and the file on disk is the fallback. With neither,
    // the page stays blank.
    if (!m_package->procedure.empty())
        m_html->SetPage(m_package->procedure);
    else if (wxFileName::FileExists(kProcedureFile))
        m_html->LoadFile(wxFileName(kProcedureFile));
    top->Add(m_html, 0, wxEXPAND | wxALL, 5);

    m_list = new wxDataViewListCtrl(this, kIdDeviceList, wxDefaultPosition, wxSize(700, 220), wxDV_ROW_LINES);
    // Each column starts at its least width; FitColumns widens it to its
    // heading and texts (the model names are the longest: cut, every model
    // showed as "Tolm Sorvani-K" and none could be told apart).
    m_list->AppendToggleColumn("Select", wxDATAVIEW_CELL_ACTIVATABLE, kLeastColumnWidths[kColSelect],
                               wxALIGN_CENTER, 0);
    const char* const titles[] = {"Model", "Label", "Firmware", "Update to", "Status"};
    // The titles leave out the toggle column, hence the offset: column 1 (kColModel) takes
    // titles[0] and column 5 (kColStatus) takes titles[4]. Columns must be appended in the order
    // of the Column enum, since cells are later addressed by those values.
    for (int c = kColModel; c <= kColStatus; ++c)
        m_list->AppendTextColumn(titles[c - kColModel], wxDATAVIEW_CELL_INERT, kLeastColumnWidths[c],
                                 wxALIGN_LEFT, wxDATAVIEW_COL_RESIZABLE);
    m_list->AppendProgressColumn("Progress", wxDATAVIEW_CELL_INERT, kLeastColumnWidths[kColProgress],
                                 wxALIGN_LEFT, wxDATAVIEW_COL_RESIZABLE);
    // The dialog has no sizer yet, so this call sets only the column widths and the list's least
    // size. SetSizerAndFit at the end then takes that size into account.
    FitColumns();
    top->Add(m_list, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);

    // Why the list is empty, or why updates failed: the list itself has no
    // room for a reason, and a row's tooltip the toolkit's list cannot show.
    m_note = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(-1, 64),
                            wxTE_MULTILINE | wxTE_READONLY | wxTE_WORDWRAP, wxDefaultValidator, "note");
    // Hidden before the dialog is fitted, so it takes no room until ShowNote has text for it.
    m_note->Hide();
    top->Add(m_note, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_selectAll = new wxButton(this, kIdSelectAll, "Select All");
    m_selectAll->Disable();
    buttons->Add(m_selectAll, 0, wxLEFT | wxTOP | wxBOTTOM, 5);
    m_unselectAll = new wxButton(this, kIdUnselectAll, "Unselect All");
    m_unselectAll->Disable();
    buttons->Add(m_unselectAll, 0, wxRIGHT | wxTOP | wxBOTTOM, 5);
    buttons->AddStretchSpacer(1);
    m_update = new wxButton(this, kIdUpdate, "Update");
    m_update->Disable();
    buttons->Add(m_update, 0, wxALL, 5);
    m_cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    buttons->Add(m_cancel, 0, wxALL, 5);
    top->Add(buttons, 0, wxEXPAND | wxBOTTOM, 10);

    // The procedure, the list and the note are cut at their heights; their
    // bars show that there is more (a fourth failure under the three lines
    // the note shows) without the pointer having to find them first.
    for (wxWindow* scrolled :
         {static_cast<wxWindow*>(m_html), static_cast<wxWindow*>(m_list), static_cast<wxWindow*>(m_note)})
        platform::KeepScrollBarsShown(scrolled->GetHandle());

    // Comes last so that the fit sees every control with its final least size.
    SetSizerAndFit(top);
}

int FwUpdateDialog::ColumnTextWidth(const wxString& text) const
{
    // Measured in bold for cells as well as headings. Bold text is generally the wider, so one
    // measure serves both.
    wxFont bold = m_list->GetFont();
    bold.MakeBold();
    // A heading's button and a cell each keep about 10 pixels of padding a
    // side, and a resizable heading its grip.
    int width = 0;
    m_list->GetTextExtent(text, &width, nullptr, nullptr, nullptr, &bold);
    // A text 76 pixels wide asks for a column of 100.
    return width + 24;
}

void FwUpdateDialog::FitColumns()
{
    std::vector<wxString> models;
    for (int i = 0; i < kFirmwareModelCount; ++i)
        models.push_back(ModelText(i));
    // These must stay the same texts OnProgress writes. The widths are not fitted again during an
    // update, so a longer status missing here could be cut.
    const std::vector<wxString> statuses = {"Presets...", "Updating...", "Complete", "Failed !"};
    int total = 0;
    // Keeps the widths of earlier calls and gives columns not yet measured a 0, which the least
    // width then overrides.
    m_columnWidths.resize(m_list->GetColumnCount(), 0);
    for (unsigned c = 0; c < m_list->GetColumnCount(); ++c) {
        wxDataViewColumn* column = m_list->GetColumn(c);
        // Starting from the previous width is what keeps a column from narrowing when the list is
        // refilled with shorter texts.
        int width =
            std::max({m_columnWidths[c], c < std::size(kLeastColumnWidths) ? kLeastColumnWidths[c] : 0,
                      ColumnTextWidth(column->GetTitle())});
        auto fit = [&](const wxString& text) { width = std::max(width, ColumnTextWidth(text)); };
        if (c == kColModel)
            for (const wxString& m : models)
                fit(m);
        if (c == kColStatus)
            for (const wxString& t : statuses)
                fit(t);
        // The toggle and progress columns hold a bool and a number, not text, so GetTextValue must
        // not be called on them.
        if (c != kColSelect && c != kColProgress)
            for (unsigned row = 0; row < unsigned(m_list->GetItemCount()); ++row)
                fit(m_list->GetTextValue(row, c));
        // A width is set only when it has grown, so a column the user resized is left as it is
        // while its texts still fit the computed width.
        if (width != m_columnWidths[c]) {
            m_columnWidths[c] = width;
            column->SetWidth(width);
        }
        total += width;
    }
    // The list shows every column side by side, with room for its own
    // border and a vertical scroll bar.
    const int need = total + 30;
    // The least widths add up to 480, so the need is at least 510. The list's least size only
    // grows, and once the sizer exists the dialog's own size limits are raised with it.
    if (m_list->GetMinSize().x < need) {
        m_list->SetMinSize(wxSize(need, m_list->GetMinSize().y));
        if (GetSizer()) {
            GetSizer()->SetSizeHints(this);
            Layout();
        }
    }
}

// Rebuilds the list from nothing. Everything but Cancel is disabled first and enabled again only
// if at least one row was added, so an empty list cannot start an update.
void FwUpdateDialog::FillDeviceList()
{
    m_list->Disable();
    m_selectAll->Disable();
    m_unselectAll->Disable();
    m_update->Disable();
    m_cancel->Enable();
    m_cancel->SetLabel("Cancel");
    m_list->DeleteAllItems();
    // Indexed by list row, so these are emptied together with the list.
    m_rowDevices.clear();
    m_rowEnded.clear();
    m_rowFailed.clear();
    m_failures.clear();
    ShowNote(wxString());

    // Why each device that is not offered is left out, for an empty list.
    wxArrayString skipped;
    wxArrayString names;
    // A failed enumeration is treated as no devices, which ends in the note that no amplifier is
    // connected.
    if (!GetElementNames(gum::DevicesPath + gum::Path("*"), names))
        names.clear();
    gum::Tree* tree = gum::Tree::Get();
    const wxString packageVersion = FormatFirmwareVersion(m_package->version);
    for (const wxString& name : names) {
        const gum::Path device = model::DevicePath::MakeNode(gum::Intern(name));
        wxString model, label, version;
        bool online = false, isVirtual = true;
        // A device any of whose reads fails is not offered: its flags are
        // not known.
        const int level = GetLevel();
        if (!gum::GuardedGet(tree, level, device + gum::Path("About", "Model"), &gum::Property::GetValue,
                             model) ||
            !gum::GuardedGet(tree, level, device + kPathAboutLabel, &gum::Property::GetValue, label) ||
            !gum::GuardedGet(tree, level, device + kPathAboutOnline, &gum::Property::GetValue, online) ||
            !gum::GuardedGet(tree, level, device + kPathAboutVirtualDevice, &gum::Property::GetValue,
                             isVirtual) ||
            !gum::GuardedGet(tree, level, device + kPathAboutVersionArm, &gum::Property::GetValue, version))
            continue;
        // The dotted version becomes a single number so that it can be compared with the
        // package's.
        const uint32_t number = ParseIPv4(version);
        const int modelIndex = ModelIndex(model);
        // Skipped without a reason: if only virtual devices exist, the note says that no amplifier
        // is connected.
        if (isVirtual)
            continue;  // a device prepared offline has no firmware
        // The first test that applies gives the reason. The check for a negative index must stand
        // before the modelSupported lookup it protects. A device that passes them all has an older
        // version than the package and is offered.
        wxString why;
        if (!online)
            why = "is offline.";
        else if (modelIndex < 0 || !m_package->modelSupported[modelIndex])
            why = "the package holds no firmware for this model.";
        else if (number == m_package->version)
            why = "already has firmware " + version + ".";
        else if (number > m_package->version)
            why = "has firmware " + version + ", newer than the package's " + packageVersion + ".";
        if (!why.empty()) {
            skipped.push_back(wxString::Format("%s (%s): %s", label, model, why));
            continue;
        }
        // One entry goes into each vector for each row appended below, and a skipped device adds
        // none, so an index means the same device in all of them.
        m_rowDevices.push_back(name);
        m_rowEnded.push_back(false);
        m_rowFailed.push_back(false);
        wxVector<wxVariant> row;
        // Rows start ticked. The values follow the Column enum, one per column, and their types
        // must suit the column: bool for the toggle, long for the progress bar.
        row.push_back(wxVariant(true));
        row.push_back(wxVariant(model));
        row.push_back(wxVariant(label));
        row.push_back(wxVariant(version));
        row.push_back(wxVariant(packageVersion));
        row.push_back(wxVariant(wxString()));
        row.push_back(wxVariant(0L));
        m_list->AppendItem(row);
    }
    FitColumns();
    if (!m_rowDevices.empty()) {
        m_list->Enable();
        m_selectAll->Enable();
        m_unselectAll->Enable();
        m_update->Enable();
        return;
    }
    wxString note = "No amplifier can be updated with this package (version " + packageVersion + ").";
    if (skipped.empty())
        note += "\nNo amplifier is connected.";
    for (const wxString& line : skipped)
        note += "\n" + line;
    ShowNote(note);
}

void FwUpdateDialog::ShowNote(const wxString& text)
{
    // ChangeValue sends no text event. The layout is redone only when the note appears or
    // disappears; new text in a visible note scrolls within its fixed height.
    m_note->ChangeValue(text);
    if (m_note->IsShown() != !text.empty()) {
        m_note->Show(!text.empty());
        Layout();
    }
}

wxString FwUpdateDialog::NoteText() const
{
    return m_note->GetValue();
}

bool FwUpdateDialog::NoteShown() const
{
    return m_note->IsShown();
}

void FwUpdateDialog::OnSelectAll(wxCommandEvent&)
{
    for (int row = 0; row < m_list->GetItemCount(); ++row)
        m_list->SetToggleValue(true, row, kColSelect);
}

void FwUpdateDialog::OnUnselectAll(wxCommandEvent&)
{
    for (int row = 0; row < m_list->GetItemCount(); ++row)
        m_list->SetToggleValue(false, row, kColSelect);
}

void FwUpdateDialog::OnUpdate(wxCommandEvent&)
{
    const int rows = m_list->GetItemCount();
    bool any = false;
    // Stops at the first ticked row; one is enough to go on.
    for (int row = 0; row < rows && !any; ++row)
        any = m_list->GetToggleValue(row, kColSelect);
    if (!any) {
        ShowMessageBox("Please select at least one device to update !", "No device selected",
                       wxOK | wxICON_INFORMATION, this);
        return;
    }
    if (ShowMessageDialog(this,
                          "CAUTION, all selected devices will be updated.\n"
                          "At the end of the procedure, the devices need to be\n"
                          "power cycled to activate the new firmware.\n\n"
                          "Are you sure you want to perform the update now ?",
                          "Firmware update",
                          wxYES_NO | wxICON_WARNING | wxSTAY_ON_TOP | wxCENTRE) != wxID_YES)
        return;

    // Locked before any job starts, so the ticks read in the loop below are the ones the user
    // confirmed.
    m_list->Disable();
    m_selectAll->Disable();
    m_unselectAll->Disable();
    m_update->Disable();
    m_cancel->Disable();
    m_cancel->SetLabel("Close");
    m_startedCount = 0;
    m_finishedCount = 0;
    m_updating = true;

    // May be null, which is tested for each row so that every ticked row gets its own failure
    // line.
    IComm::Listener* listener = IComm::Listener::Instance();
    for (int row = 0; row < rows; ++row) {
        if (!m_list->GetToggleValue(row, kColSelect))
            continue;
        // Every picked row is counted and reaches an end: one that cannot
        // be started ends at once as failed.
        ++m_startedCount;
        const wxString model = m_list->GetTextValue(row, kColModel);
        const int modelIndex = ModelIndex(model);
        // For example, a "Tolm Sorvani-K³ 48" has index 3 and ends here even if the package
        // supports it.
        if (modelIndex < 0 || modelIndex >= kUpdatableModels) {
            FailRow(row, wxString::Format("this program does not update the firmware of a %s.", model));
            continue;
        }
        // The job carries a share of the package, so the firmware data stays alive for as long as
        // the job holds it.
        IComm::FirmwareJobDescription job{m_package, modelIndex, m_package->jobs[modelIndex]};
        // A null listener and a refused start end the row with the same message. After a
        // successful start the row's end arrives through the callback.
        if (!listener ||
            !listener->StartFirmwareUpdate(m_rowDevices[row], std::move(job), ProgressFor(row), false))
            FailRow(row, "the device is no longer connected.");
    }
    if (m_finishedCount == m_startedCount) {
        m_updating = false;
        m_cancel->Enable();
    }
}

// Sends the failure through OnProgress as if a job had reported it, so cells, note and count are
// handled in one place. The log line also names the device, which the note does not.
void FwUpdateDialog::FailRow(int row, const wxString& why)
{
    wxLogWarning("Firmware update of %s (%s): %s", m_list->GetTextValue(row, kColLabel), m_rowDevices[row],
                 why);
    OnProgress(row, IComm::kProgressFailed, 0, why);
}

IComm::ProgressCallback FwUpdateDialog::ProgressFor(int row)
{
    // A weak reference is captured rather than the dialog itself, so a job that outlives the
    // dialog neither keeps the token alive nor reaches a destroyed window.
    std::weak_ptr<LifeToken> life = m_life;
    return [life, row](IComm::ProgressCode code, int percent, const wxString& why) {
        const std::shared_ptr<LifeToken> token = life.lock();
        if (token && token->dialog)
            token->dialog->OnProgress(row, code, percent, why);
    };
}

void FwUpdateDialog::SetCell(int row, int column, const wxVariant& value)
{
    // The list takes the value first and then row and column, unlike this helper.
    m_list->SetValue(value, row, column);
}

void FwUpdateDialog::OnProgress(int row, IComm::ProgressCode code, int percent, const wxString& why)
{
    // Guards the per-row vectors below as well, since they have one entry per list row.
    if (row < 0 || row >= m_list->GetItemCount())
        return;
    switch (code) {
    case IComm::kProgressReadingPresets:
        SetCell(row, kColStatus, wxVariant(wxString("Presets...")));
        // The progress column expects a long, so the int is converted before it is wrapped.
        SetCell(row, kColProgress, wxVariant(static_cast<long>(percent)));
        break;
    case IComm::kProgressUpdating:
        SetCell(row, kColStatus, wxVariant(wxString("Updating...")));
        SetCell(row, kColProgress, wxVariant(static_cast<long>(percent)));
        break;
    case IComm::kProgressComplete:
        SetCell(row, kColStatus, wxVariant(wxString("Complete")));
        // Shows a full bar whatever percentage came with the report.
        SetCell(row, kColProgress, wxVariant(100L));
        EndRow(row);
        break;
    case IComm::kProgressFailed:
        SetCell(row, kColStatus, wxVariant(wxString("Failed !")));
        SetCell(row, kColProgress, wxVariant(0L));
        // A row's first failure gives the reason; a later report of the
        // same end (an update may report failure twice) adds nothing.
        if (!m_rowFailed[row]) {
            // Kept apart from m_rowEnded, so a failure reported after "Complete" still adds its
            // reason to the note although the row has already ended.
            m_rowFailed[row] = true;
            if (!m_failures.empty())
                m_failures += "\n";
            // Builds one line such as "Label (Model): update failed: the device is no longer
            // connected."; an empty reason gets a stock text so the line is never left open.
            m_failures += m_list->GetTextValue(row, kColLabel) + " (" + m_list->GetTextValue(row, kColModel) +
                          "): update failed: " + (why.empty() ? wxString("no cause was reported.") : why);
            ShowNote(m_failures);
        }
        EndRow(row);
        break;
    default: break;
    }
}

void FwUpdateDialog::EndRow(int row)
{
    // A row ends once: a later report (a failed Locate after "Complete")
    // changes only its cells.
    if (m_rowEnded[row])
        return;
    // Set before counting, so a second end report for the row cannot raise m_finishedCount again.
    m_rowEnded[row] = true;
    ++m_finishedCount;
    if (m_updating && m_finishedCount == m_startedCount) {
        m_updating = false;
        m_cancel->Enable();
    }
}

void FwUpdateDialog::OnCancel(wxCommandEvent& event)
{
    // Escape arrives here too; nothing closes the dialog while an update
    // it started still runs.
    if (m_updating)
        return;
    // Skip hands the event on to wxDialog's own Cancel handling, which closes the dialog. The
    // early return above ends the event here instead.
    event.Skip();
}

void FwUpdateDialog::OnCloseWindow(wxCloseEvent& event)
{
    // A close that cannot be vetoed, such as a forced one, goes through even while m_updating is
    // set; the life token then makes late reports harmless.
    if (m_updating && event.CanVeto()) {
        event.Veto();
        return;
    }
    event.Skip();
}

void OpenFirmwareManager(wxWindow* parent)
{
    // Lives on the stack, so it is destroyed when this function returns, on the error path too.
    // Package loading happens in its constructor, which is why the check follows.
    FwUpdateDialog dialog(parent);
    // Tested before ShowModal, so the user sees just the error box. Its parent is the caller's
    // window, because the dialog itself is never shown.
    if (dialog.Package().version == kNoFirmwareVersion) {
        wxLogError("Firmware package %s: %s", FwUpdateDialog::kPackageFile, dialog.Package().ErrorMessage());
        ShowMessageBox("Firmware file has incorrect version or is missing/damaged.",
                       "Invalid or missing firmware", wxOK | wxICON_ERROR, parent);
        return;
    }
    dialog.CentreOnScreen();
    dialog.ShowModal();
}
