/*
 * Edits a FIR filter's label and coefficients on a working copy and writes them to the tree on
 * Apply. The grid's table holds the coefficients as floats and tells the grid when rows come or
 * go. Import, paste, clear and the tap counter all work on that table, and the first three then
 * bring the counter back in line with it. The tree is read when the dialog is filled and written
 * when its data is taken back, so until Apply the edits live in the dialog alone.
 */
#include "gui/filters/firdialog.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "dsp/fir_file.h"
#include "gui/pane/filedialog.h"
#include "gui/filters/firrules.h"
#include "gui/pane/pane.h"
#include "gum/error.h"
#include "gum/guarded.h"
#include "gum/property.h"
#include "gum/tree.h"
#include "gum/utils.h"
#include "widgets/messagebox.h"
#include "widgets/textrule.h"

namespace {

// A finite number that a 32-bit float holds.
bool AsCoefficient(double value, float& out)
{
    // The range is tested before the cast, because converting a double beyond the float range is
    // undefined: 1e39 is refused, as the largest float is about 3.4e38. On refusal out keeps its
    // value.
    if (!std::isfinite(value) || std::fabs(value) > double(std::numeric_limits<float>::max()))
        return false;
    out = float(value);
    return true;
}

wxString Format(double value, int precision)
{
    // std::to_chars ignores the locale, so the decimal mark is a point everywhere. Precision
    // counts significant digits: the float nearest 0.1 gives 0.1 with 6 digits and
    // 0.10000000149011611938 with 20.
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, precision);
    return wxString(text, result.ptr);
}

bool Finite(const std::vector<float>& values)
{
    for (float v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

void ErrorBox(const wxString& text, const wxString& caption)
{
    ShowMessageBox(text, caption, wxOK | wxICON_ERROR, nullptr);
}

}  // namespace

// --- the table ---------------------------------------------------------------------

wxIMPLEMENT_DYNAMIC_CLASS(SingleColFloatGridTable, wxGridTableBase);

void SingleColFloatGridTable::Tell(int message, int first, int count)
{
    // Without an attached grid there is nobody to tell, and the table works on its own. The
    // meaning of the two numbers depends on the message: inserts and deletes take position and
    // count, appends take the count first.
    if (wxGrid* view = GetView()) {
        wxGridTableMessage m(this, message, first, count);
        view->ProcessTableMessage(m);
    }
}

wxString SingleColFloatGridTable::GetValue(int row, int col)
{
    if (row < 0 || row >= GetNumberRows() || col != 0)
        return wxString();
    return Format(double(m_values[std::size_t(row)]), 6);
}

void SingleColFloatGridTable::SetValue(int row, int col, const wxString& value)
{
    if (row < 0 || row >= GetNumberRows() || col != 0)
        return;
    double parsed = 0;
    float stored = 0;
    // Blanks are stripped because ToCDouble accepts only a string that is a number to its end. It
    // expects a decimal point in any locale, so 0,5 fails, and a failed entry leaves the old
    // coefficient in place.
    if (value.Strip(wxString::both).ToCDouble(&parsed) && AsCoefficient(parsed, stored))
        m_values[std::size_t(row)] = stored;
}

wxString SingleColFloatGridTable::GetTypeName(int, int)
{
    // The float type makes the grid pick its float renderer and editor, which use GetValueAsDouble
    // and SetValueAsDouble instead of the text pair, as CanGetValueAs and CanSetValueAs allow.
    return wxGRID_VALUE_FLOAT;
}

bool SingleColFloatGridTable::CanGetValueAs(int, int, const wxString& typeName)
{
    return typeName == wxGRID_VALUE_FLOAT;
}

bool SingleColFloatGridTable::CanSetValueAs(int, int, const wxString& typeName)
{
    return typeName == wxGRID_VALUE_FLOAT;
}

double SingleColFloatGridTable::GetValueAsDouble(int row, int col)
{
    if (row < 0 || row >= GetNumberRows() || col != 0)
        return 0.0;
    return double(m_values[std::size_t(row)]);
}

void SingleColFloatGridTable::SetValueAsDouble(int row, int col, double value)
{
    float stored = 0;
    if (row < 0 || row >= GetNumberRows() || col != 0 || !AsCoefficient(value, stored))
        return;
    m_values[std::size_t(row)] = stored;
}

void SingleColFloatGridTable::Clear()
{
    const int rows = GetNumberRows();
    m_values.clear();
    if (rows > 0)
        Tell(wxGRIDTABLE_NOTIFY_ROWS_DELETED, 0, rows);
}

bool SingleColFloatGridTable::InsertRows(size_t pos, size_t numRows)
{
    if (numRows == 0)
        return false;
    // A position past the end is pulled back to it: inserting at 10 into 4 rows puts the new zeros
    // at 4.
    pos = std::min(pos, m_values.size());
    m_values.insert(m_values.begin() + std::ptrdiff_t(pos), numRows, 0.0f);
    Tell(wxGRIDTABLE_NOTIFY_ROWS_INSERTED, int(pos), int(numRows));
    return true;
}

bool SingleColFloatGridTable::AppendRows(size_t numRows)
{
    if (numRows == 0)
        return true;
    m_values.insert(m_values.end(), numRows, 0.0f);
    Tell(wxGRIDTABLE_NOTIFY_ROWS_APPENDED, int(numRows), 0);
    return true;
}

bool SingleColFloatGridTable::DeleteRows(size_t pos, size_t numRows)
{
    // Comparing with size minus pos avoids the sum pos + numRows, which could wrap. With 4 rows,
    // deleting 3 from row 2 is refused because 3 > 2, and nothing is removed.
    if (pos >= m_values.size() || numRows > m_values.size() - pos)
        return false;
    m_values.erase(m_values.begin() + std::ptrdiff_t(pos), m_values.begin() + std::ptrdiff_t(pos + numRows));
    Tell(wxGRIDTABLE_NOTIFY_ROWS_DELETED, int(pos), int(numRows));
    return true;
}

wxString SingleColFloatGridTable::GetColLabelValue(int col)
{
    return col == 0 ? m_label : wxGridTableBase::GetColLabelValue(col);
}

void SingleColFloatGridTable::SetColLabelValue(int col, const wxString& label)
{
    if (col == 0)
        m_label = label;
}

float SingleColFloatGridTable::GetValue(int row) const
{
    return row >= 0 && row < int(m_values.size()) ? m_values[std::size_t(row)] : 0.0f;
}

void SingleColFloatGridTable::SetValue(int row, float value)
{
    if (row < 0 || row >= int(m_values.size()) || !std::isfinite(value))
        return;
    m_values[std::size_t(row)] = value;
    Tell(wxGRIDTABLE_REQUEST_VIEW_GET_VALUES, 0, 0);
}

// Grows with zeros at the end and shrinks from the end, so the leading coefficients survive: 10
// rows cut to 6 call DeleteRows(6, 4).
void SingleColFloatGridTable::SetRowCount(size_t count)
{
    const size_t rows = m_values.size();
    if (count > rows)
        AppendRows(count - rows);
    else if (count < rows)
        DeleteRows(count, rows - count);
}

void SingleColFloatGridTable::SetValues(const std::vector<float>& values)
{
    // The old count is kept because the values are replaced in one step and just the difference is
    // announced: going from 5 to 8 values appends 3 rows, from 8 to 5 deletes 3 at row 5.
    const size_t rows = m_values.size();
    m_values = values;
    if (values.size() > rows)
        Tell(wxGRIDTABLE_NOTIFY_ROWS_APPENDED, int(values.size() - rows), 0);
    else if (values.size() < rows)
        Tell(wxGRIDTABLE_NOTIFY_ROWS_DELETED, int(values.size()), int(rows - values.size()));
    // Needed even with an equal count, when no row message is sent but the shown numbers may have
    // changed.
    Tell(wxGRIDTABLE_REQUEST_VIEW_GET_VALUES, 0, 0);
}

void SingleColFloatGridTable::SetValues(const std::vector<double>& values)
{
    std::vector<float> narrowed;
    narrowed.reserve(values.size());
    for (double v : values)
        narrowed.push_back(float(v));
    SetValues(narrowed);
}

// --- the dialog ----------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(FirDialog, wxDialog)
    EVT_SPINCTRL(FirDialog::kIdTapCount, FirDialog::OnTapCountChanged)
    EVT_BUTTON(FirDialog::kIdImport, FirDialog::ImportCoefficients)
    EVT_BUTTON(FirDialog::kIdClear, FirDialog::OnClear)
    EVT_BUTTON(FirDialog::kIdCopy, FirDialog::CopyCoefficients)
    EVT_BUTTON(FirDialog::kIdPaste, FirDialog::PasteCoefficients)
wxEND_EVENT_TABLE()

FirDialog::FirDialog(wxWindow* parent, const gum::Path& element, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_element(element)
{
    SetLevel(Pane::kLevel);
    auto* main = new wxBoxSizer(wxVERTICAL);
    auto* fields = new wxFlexGridSizer(2, 0, 0);
    main->Add(fields, 0, wxEXPAND);

    fields->Add(new wxStaticText(this, wxID_STATIC, "Description:"), 0,
                wxALL | wxALIGN_RIGHT | wxALIGN_CENTRE_VERTICAL, 5);
    m_description = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                   LabelValidator(kFirLabelLength));
    fields->Add(m_description, 1, wxEXPAND | wxTOP | wxBOTTOM | wxRIGHT, 5);

    fields->Add(new wxStaticText(this, wxID_STATIC, "Nbr taps:"), 0,
                wxALL | wxALIGN_RIGHT | wxALIGN_CENTRE_VERTICAL, 5);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    fields->Add(row, 1, wxEXPAND);
    m_tapCount = new wxSpinCtrl(this, kIdTapCount, wxString(), wxDefaultPosition, wxDefaultSize,
                                wxSP_ARROW_KEYS | wxALIGN_RIGHT, 0, kMaxTaps, 0);
    row->Add(m_tapCount, 0, wxTOP | wxBOTTOM | wxRIGHT, 5);
    row->Add(new wxButton(this, kIdImport, "Import..."), 0, wxTOP | wxBOTTOM | wxRIGHT, 5);
    row->Add(new wxButton(this, kIdClear, "Clear"), 0, wxTOP | wxBOTTOM | wxRIGHT, 5);
    row->Add(new wxButton(this, kIdCopy, "Copy"), 0, wxTOP | wxBOTTOM | wxRIGHT, 5);
    row->Add(new wxButton(this, kIdPaste, "Paste"), 0, wxTOP | wxBOTTOM | wxRIGHT, 5);
    fields->AddGrowableCol(1);

    m_grid = new wxGrid(this, kIdGrid, wxDefaultPosition, wxSize(300, 400), wxWANTS_CHARS);
    m_table = new SingleColFloatGridTable;
    // The table comes before the column settings, because the grid passes the label on to it. With
    // true the grid owns the table and deletes it, so m_table is valid only as long as the grid.
    m_grid->SetTable(m_table, true, wxGrid::wxGridSelectCells);
    m_grid->SetColFormatFloat(0, -1, 20);
    m_grid->SetColLabelValue(0, "Coefficient");
    m_grid->SetColSize(0, 180);
    main->Add(m_grid, 0, wxALL | wxALIGN_CENTRE_HORIZONTAL, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // The stock id wxID_OK makes wxDialog validate the controls and call TransferDataFromWindow,
    // and close only if that returns true.
    buttons->Add(new wxButton(this, wxID_OK, "Apply"), 0, wxALL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxTOP | wxBOTTOM | wxRIGHT, 5);
    main->Add(buttons, 0, wxALIGN_RIGHT);

    SetSizerAndFit(main);
}

FirDialog::~FirDialog() = default;

void FirDialog::ShowCount()
{
    // wxSpinCtrl::SetValue sends no spin event, so this does not come back through
    // OnTapCountChanged.
    m_tapCount->SetValue(int(m_table->GetNumberRows()));
}

bool FirDialog::TransferDataToWindow()
{
    wxDialog::TransferDataToWindow();
    gum::Tree* tree = gum::Tree::Get();
    wxString label;
    gum::GuardedGet<wxString>(tree, GetLevel(), m_element.WithProperty(gum::Intern("Label")),
                              &gum::Property::GetValue, label);
    m_description->ChangeValue(label);
    gum::FloatVector coefficients;
    gum::GuardedGet<gum::FloatVector>(tree, GetLevel(), m_element.WithProperty(gum::Intern("Coefficients")),
                                      &gum::Property::GetValue, coefficients);
    m_table->SetValues(coefficients);
    ShowCount();
    return true;
}

bool FirDialog::TransferDataFromWindow()
{
    if (!wxDialog::TransferDataFromWindow())
        return false;
    gum::Tree* tree = gum::Tree::Get();
    // A write refused for another reason than an unchanged value is
    // reported; the dialog then stays open with the edits.
    auto written = [this](const char* property, gum::Error& err, bool ok) {
        // err is a reference and the write runs while the arguments are evaluated, so its code is
        // already set here. Accepting an unchanged value lets Apply be repeated after a failure
        // part way, when the earlier writes are already in the tree.
        if (ok || err.GetCode() == gum::kValueUnchanged)
            return true;
        ErrorBox(wxString::Format("Could not write the FIR filter's %s.", property), "Apply failed");
        return false;
    };
    auto writeEnable = [&](bool on) {
        gum::Error err;
        return written("Enable", err,
                       gum::GuardedSet<bool>(tree, GetLevel(), this,
                                             m_element.WithProperty(gum::Intern("Enable")),
                                             &gum::Property::SetValue, on, &err));
    };

    // With a refused tap count the filter is switched off before the new coefficients go in; with
    // an allowed one Enable is written only after they are stored. A refused count does not make
    // Apply fail: label and coefficients are still written, and the dialog may close.
    const bool allowed = CheckFirTaps(*this, m_element, unsigned(m_table->GetNumberRows()));
    if (!allowed && !writeEnable(false))
        return false;
    {
        gum::Error err;
        if (!written("Label", err,
                     gum::GuardedSet<wxString>(tree, GetLevel(), this,
                                               m_element.WithProperty(gum::Intern("Label")),
                                               &gum::Property::SetValue, m_description->GetValue(), &err)))
            return false;
    }
    {
        gum::Error err;
        if (!written("Coefficients", err,
                     gum::GuardedSet<gum::FloatVector>(tree, GetLevel(), this,
                                                       m_element.WithProperty(gum::Intern("Coefficients")),
                                                       &gum::Property::SetValue, m_table->Values(), &err)))
            return false;
    }
    return !allowed || writeEnable(true);
}

void FirDialog::OnTapCountChanged(wxSpinEvent&)
{
    // A negative number cast to size_t would become a huge row count, hence the lower bound.
    m_table->SetRowCount(size_t(std::max(0, m_tapCount->GetValue())));
}

void FirDialog::ImportCoefficients(wxCommandEvent&)
{
    FileDialog dialog(this, "Select a file to import", wxString(), wxString(), "ASCII files (*.*) | *.*",
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return;
    ImportFile(dialog.GetPath());
}

bool FirDialog::ImportFile(const wxString& path)
{
    std::vector<float> coefficients;
    wxString error;
    // The file is loaded into a local list first, so a failure leaves the table, counter and
    // description untouched.
    if (!LoadFirCoefficients(path, coefficients, error)) {
        ErrorBox("Could not import the coefficients: " + error + ".\nPlease check the file format.",
                 "Import failed");
        return false;
    }
    m_table->SetValues(coefficients);
    ShowCount();
    m_description->ChangeValue(FirLabelFromFile(path));
    return true;
}

void FirDialog::OnClear(wxCommandEvent&)
{
    m_table->Clear();
    ShowCount();
    m_description->ChangeValue("No FIR file loaded");
}

void FirDialog::CopyCoefficients(wxCommandEvent&)
{
    if (m_table->GetNumberRows() == 0)
        return;
    wxClipboardLocker locker;
    if (!locker)
        return;
    // No selection means copy everything; the whole grid is then left selected.
    if (!m_grid->IsSelection())
        m_grid->SelectAll();
    wxString text;
    bool first = true;
    for (int row = 0; row < m_table->GetNumberRows(); ++row) {
        if (!m_grid->IsInSelection(row, 0))
            continue;
        if (!first)
            text += '\n';
        // A float needs 9 significant digits to survive a round trip through text; 20 is more than
        // enough, where the 6 of the text GetValue would lose precision.
        text += Format(double(m_table->GetValue(row)), 20);
        first = false;
    }
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(text));
}

void FirDialog::PasteCoefficients(wxCommandEvent&)
{
    wxString text;
    {
        // The inner block closes the clipboard before the parsing and before the paste failure
        // box, which would otherwise keep it from other programs while it is open.
        wxClipboardLocker locker;
        if (!locker) {
            ErrorBox("Failed to open the clipboard!", "Error");
            return;
        }
        wxTextDataObject data;
        if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && wxTheClipboard->GetData(data))
            text = data.GetText();
    }
    std::vector<float> values;
    // All tests come before SetValues, so a bad list leaves the old coefficients whole. Unlike an
    // import, a paste keeps the description.
    if (!ParseFloatList(text, values) || !Finite(values) || values.size() > kMaxFirTaps) {
        ErrorBox("Coefficient paste failed!", "Error");
        return;
    }
    m_table->SetValues(values);
    ShowCount();
}
