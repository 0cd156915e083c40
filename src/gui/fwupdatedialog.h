// The firmware manager: shows the update procedure of the firmware package,
// lists the amplifiers the package can bring up to date, and runs one
// firmware update per amplifier the user picks, showing each one's status
// and progress until every update has ended.
#pragma once

#include <memory>
#include <vector>

#include <wx/arrstr.h>
#include <wx/dialog.h>

#include "links/firmwareupdater.h"
#include "gum/proxy.h"
#include "preset/firmwarepackage.h"

class wxButton;
class wxDataViewListCtrl;
class wxHtmlWindow;
class wxTextCtrl;

class FwUpdateDialog : public wxDialog, public gum::Proxy {
public:
    enum {
        kIdDeviceList = 8199,
        kIdSelectAll = 8200,
        kIdUnselectAll = 8201,
        kIdUpdate = 8202,
    };
    enum Column { kColSelect, kColModel, kColLabel, kColFirmware, kColUpdateTo, kColStatus, kColProgress };

    // The package file the program reads, in the current folder.
    static const char* const kPackageFile;
    // The procedure shown when the package has none, in the current folder.
    static const char* const kProcedureFile;

    // Loads the package from `packagePath` and lists the devices it can
    // update. The opener checks Package().version: kNoFirmwareVersion means
    // the package is missing or invalid and the dialog must not be shown.
    explicit FwUpdateDialog(wxWindow* parent, const wxString& packagePath = kPackageFile);
    ~FwUpdateDialog() override;

    const FirmwarePackage& Package() const { return *m_package; }

    void CreateControls();
    void FillDeviceList();

    void OnSelectAll(wxCommandEvent& event);
    void OnUnselectAll(wxCommandEvent& event);
    void OnUpdate(wxCommandEvent& event);
    // A progress report of the update of a row's device (GUI thread); `why`
    // says what went wrong in a "failed" report.
    void OnProgress(int row, IComm::ProgressCode code, int percent, const wxString& why = wxString());

    // The callback an update of `row` reports through. It holds only a
    // token of this dialog's life: a report that arrives after the dialog
    // has gone is dropped.
    IComm::ProgressCallback ProgressFor(int row);

    // True from a confirmed Update until every started row has ended; the
    // dialog cannot be closed meanwhile.
    bool IsUpdating() const { return m_updating; }
    int StartedCount() const { return m_startedCount; }
    int FinishedCount() const { return m_finishedCount; }
    const wxArrayString& RowDevices() const { return m_rowDevices; }
    wxDataViewListCtrl* DeviceList() const { return m_list; }
    // The text under the list: why no amplifier is listed, or why the
    // updates that failed did so (one line per row). Hidden while empty.
    wxString NoteText() const;
    bool NoteShown() const;

    // The width a column's text needs: the text in the heading's (bold)
    // font with the room the list gives a heading and a cell around it.
    int ColumnTextWidth(const wxString& text) const;

private:
    // Widens every column to its heading and the texts it holds or can hold
    // (the model names, the status texts); never narrows one.
    void FitColumns();
    std::vector<int> m_columnWidths;  // as set by FitColumns
    struct LifeToken {
        FwUpdateDialog* dialog;
    };

    void OnCancel(wxCommandEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    // Ends a row that was picked but cannot be updated.
    void FailRow(int row, const wxString& why);
    void EndRow(int row);
    void SetCell(int row, int column, const wxVariant& value);
    void ShowNote(const wxString& text);

    wxHtmlWindow* m_html = nullptr;
    wxDataViewListCtrl* m_list = nullptr;
    wxTextCtrl* m_note = nullptr;
    wxString m_failures;  // the note's lines of failed rows
    wxButton* m_selectAll = nullptr;
    wxButton* m_unselectAll = nullptr;
    wxButton* m_update = nullptr;
    wxButton* m_cancel = nullptr;
    wxArrayString m_rowDevices;
    std::vector<bool> m_rowEnded;
    std::vector<bool> m_rowFailed;  // the row's failure is in the note
    int m_startedCount = 0;
    int m_finishedCount = 0;
    bool m_updating = false;
    // Shared with the updaters, which keep it while they run.
    std::shared_ptr<FirmwarePackage> m_package;
    std::shared_ptr<LifeToken> m_life;

    wxDECLARE_EVENT_TABLE();
};

// Tools > Firmware manager: loads the package from the current folder and
// shows the dialog centred and modal, or an error box (with the reason in
// the log) when the package is missing or invalid.
void OpenFirmwareManager(wxWindow* parent);
