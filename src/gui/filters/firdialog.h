// The expert editor of one output's FIR filter: its description, its
// coefficients in a one-column grid, their number, and Import, Clear, Copy
// and Paste. It works on a copy read when it is shown, bound to the FIR
// element it was opened on (a path without variables), and writes that
// element only on "Apply": "Label", "Coefficients", then "Enable" switched on
// when the tap rule allows the set ("Enable" switched off first when it does
// not, so the amplifier never runs a set the rule has not passed). A write
// refused for any reason but an unchanged value is reported and the dialog
// stays open with the edits.
//
// Coefficients are finite 32-bit floats, at most 8192: a cell refuses a text
// that is not such a number, a paste or import that holds one (or more than
// 8192) changes nothing. Copy puts each selected coefficient on the
// clipboard as "%.20g", one per line.
#pragma once

#include <vector>

#include <wx/dialog.h>
#include <wx/grid.h>

#include "gum/path.h"
#include "gum/proxy.h"

class wxSpinCtrl;
class wxSpinEvent;
class wxTextCtrl;

class SingleColFloatGridTable : public wxGridTableBase {
public:
    SingleColFloatGridTable() = default;

    int GetNumberRows() override { return int(m_values.size()); }
    int GetNumberCols() override { return 1; }
    wxString GetValue(int row, int col) override;
    // Takes a finite number that fits a 32-bit float; any other text
    // changes nothing.
    void SetValue(int row, int col, const wxString& value) override;
    wxString GetTypeName(int row, int col) override;
    bool CanGetValueAs(int row, int col, const wxString& typeName) override;
    bool CanSetValueAs(int row, int col, const wxString& typeName) override;
    double GetValueAsDouble(int row, int col) override;
    void SetValueAsDouble(int row, int col, double value) override;

    void Clear() override;
    bool InsertRows(size_t pos = 0, size_t numRows = 1) override;
    bool AppendRows(size_t numRows = 1) override;
    bool DeleteRows(size_t pos = 0, size_t numRows = 1) override;
    bool InsertCols(size_t = 0, size_t = 1) override { return false; }
    bool AppendCols(size_t = 1) override { return false; }
    bool DeleteCols(size_t = 0, size_t = 1) override { return false; }
    wxString GetColLabelValue(int col) override;
    void SetColLabelValue(int col, const wxString& label) override;

    float GetValue(int row) const;
    void SetValue(int row, float value);
    void SetRowCount(size_t count);
    void SetValues(const std::vector<float>& values);
    void SetValues(const std::vector<double>& values);
    const std::vector<float>& Values() const { return m_values; }

private:
    void Tell(int message, int first, int count);

    std::vector<float> m_values;
    wxString m_label;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(SingleColFloatGridTable);
};

class FirDialog : public wxDialog, public gum::Proxy {
public:
    static constexpr int kIdTapCount = 7599;
    static constexpr int kIdImport = 7600;
    static constexpr int kIdClear = 7601;
    static constexpr int kIdCopy = 7602;
    static constexpr int kIdPaste = 7603;
    static constexpr int kIdGrid = 7604;
    // The tap-count field runs up to the longest set an amplifier takes.
    static constexpr int kMaxTaps = 8192;

    // `element`: the FIR filter element, its variables already resolved.
    FirDialog(wxWindow* parent, const gum::Path& element, const wxString& title);
    ~FirDialog() override;

    bool TransferDataToWindow() override;
    // The writes of "Apply"; false (the dialog stays open) when one was
    // refused.
    bool TransferDataFromWindow() override;
    // The dialog window is never disabled.
    bool Enable(bool enable = true) override { return enable; }

    void OnTapCountChanged(wxSpinEvent& event);
    void ImportCoefficients(wxCommandEvent& event);
    void OnClear(wxCommandEvent& event);
    void CopyCoefficients(wxCommandEvent& event);
    void PasteCoefficients(wxCommandEvent& event);

    // Imports a coefficient file (what Import does once a file is chosen).
    bool ImportFile(const wxString& path);

    SingleColFloatGridTable& Table() { return *m_table; }
    wxTextCtrl* Description() const { return m_description; }
    wxSpinCtrl* TapCount() const { return m_tapCount; }
    wxGrid* Grid() const { return m_grid; }
    const gum::Path& Element() const { return m_element; }

private:
    void ShowCount();

    gum::Path m_element;
    // Owned by the grid: the grid deletes it, with the cell editors its
    // attributes hold, while the editors' controls still exist.
    SingleColFloatGridTable* m_table = nullptr;
    wxTextCtrl* m_description = nullptr;
    wxSpinCtrl* m_tapCount = nullptr;
    wxGrid* m_grid = nullptr;

    wxDECLARE_EVENT_TABLE();
};
