// The crosspoint grids of the mix-matrix and routing panes.
//
// Inputs are columns, outputs rows; every cell is a button that is on (the
// input feeds the output) or off. The user moves a keyboard focus over the
// cells with the arrow keys or a click and toggles a cell with Enter, Space
// or a double click; each toggle and each move to another row is posted as a
// MixMtxEvent that travels up to the pane. The controls hold no tree paths:
// the pane feeds them labels, states, locks and visibility, and turns their
// events into property writes.
//
// Outputs that are locked or hidden cannot be changed by the user: their
// cells are never hit by the mouse and the keyboard cannot toggle them (the
// arrows still move the focus onto them).
//
// MatrixCtrlBase holds everything the two controls share; MixMtxCtrl adds
// the selected output (highlighted row), level texts and clicks on output
// labels; RouterCtrl has none of these and reports -1 as selected output.
#pragma once

#include <vector>

#include <wx/event.h>
#include <wx/window.h>

#include "korvel/container.h"

namespace korvel {
class korBitmap;
class korButton;
class korGrid;
class korRectangle;
class korText;
}  // namespace korvel

// A toggle or a change of the selected output. Input and output are -1 when
// the event only reports a move to another row (or, for the router, a focus
// move); the router's events carry -1 as selected output.
class MixMtxEvent : public wxCommandEvent {
public:
    MixMtxEvent(wxEventType type = wxEVT_NULL, int id = 0);
    MixMtxEvent(const MixMtxEvent&) = default;
    wxEvent* Clone() const override { return new MixMtxEvent(*this); }

    int GetSelectedOutput() const { return m_selectedOutput; }
    int GetInput() const { return m_input; }
    int GetOutput() const { return m_output; }
    bool GetOn() const { return m_on; }
    void SetSelectedOutput(int v) { m_selectedOutput = v; }
    void SetInput(int v) { m_input = v; }
    void SetOutput(int v) { m_output = v; }
    void SetOn(bool v) { m_on = v; }

private:
    int m_selectedOutput = 0;
    int m_input = -1;
    int m_output = -1;
    bool m_on = false;

    wxDECLARE_DYNAMIC_CLASS_NO_ASSIGN(MixMtxEvent);
};

wxDECLARE_EVENT(EVT_MIXMTX, MixMtxEvent);

class MatrixCtrlBase : public wxWindow, public korvel::korCanvas {
public:
    ~MatrixCtrlBase() override;

    // Builds the scene for the counts; the same counts again change nothing
    // (true); a count of 0 (or below) leaves the control empty (false). A
    // build with other counts starts from scratch: labels, states, locks and
    // hidden outputs must be fed again.
    bool Build(int inputs, int outputs);
    // Empties the control. A DeleteAll through the canvas does the same.
    virtual void Clear();
    void DeleteAll() override { Clear(); }

    bool SetInputLabel(int input, const wxString& label);
    wxString GetInputLabel(int input) const;
    bool SetOutputLabel(int output, const wxString& label);
    wxString GetOutputLabel(int output) const;

    bool SetOutputLocked(int output, bool locked);
    bool GetOutputLocked(int output, bool* locked) const;
    // A hidden output's cells look off (whatever their state) and its level
    // texts are hidden; its state bits are kept and shown again with it.
    bool SetOutputHidden(int output, bool hidden);
    bool GetOutputHidden(int output, bool* hidden) const;

    // The cell under a window pixel (edges included), skipping outputs the
    // user cannot change; -1, -1 and false when there is none.
    bool HitTest(int px, int py, int* input, int* output);
    // Move the hover or the keyboard focus; true when it changed.
    bool SetHoverCell(int input, int output);
    virtual bool SetFocusCell(int input, int output);

    // Paints at once.
    void Redraw();
    // Posts the control's event with its selected output.
    void SendEvent(int input, int output, bool on);

    int GetInputCount() const { return m_inputs; }
    int GetOutputCount() const { return m_outputs; }
    void GetFocusCell(int* input, int* output) const;
    void GetHoverCell(int* input, int* output) const;
    // The scene, for owners and tests that need to know where things are
    // (null outside the built matrix).
    korvel::korButton* GetCellButton(int input, int output) const;
    korvel::korText* GetInputLabelItem(int input) const;
    korvel::korText* GetOutputLabelItem(int output) const;
    korvel::korBitmap* GetLockMarker(int output) const;
    korvel::korGrid* GetGrid() const { return m_grid; }
    // Column of the grid holding the lock markers (inputs follow it).
    int GetColumnOffset() const { return m_inputs == 4 ? 0 : 1; }

protected:
    MatrixCtrlBase();
    bool CreateWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                      const wxString& name);

    bool InMatrix(int input, int output) const
    {
        return input >= 0 && input < m_inputs && output >= 0 && output < m_outputs;
    }
    bool ValidOutput(int output) const { return output >= 0 && output < m_outputs; }
    int Index(int input, int output) const { return input * m_outputs + output; }
    // The user may change the output's cells: neither locked nor hidden.
    bool Changeable(int output) const;
    bool GetBit(int input, int output) const { return m_bits[Index(input, output)]; }
    bool SetBit(int input, int output, bool on);
    void StyleCell(int input, int output);
    void ShowLockMarker(int output);
    // Toggles a cell the user may change and posts the event; false when the
    // output cannot be changed.
    bool ToggleByUser(int input, int output);
    void Post(int input, int output, bool on);

    // What the two controls do differently.
    virtual int SelectedOutputForEvents() const = 0;
    // Adds what a cell carries besides its button (the level text).
    virtual void AddCellExtras(int input, int output, unsigned column) {}
    // Called after the base scene is built and after Clear.
    virtual void OnBuilt() {}
    virtual void OnCleared() {}
    virtual void OnHiddenChanged(int output, bool hidden) {}
    // The cell that gains the focus when the window gains it without one.
    virtual void FocusStart(int* input, int* output) const = 0;
    // A left click or double click beside the cells; true when it moved the
    // focus.
    virtual bool OnClickBesideCells(int px, int py) { return false; }
    // Adds the items drawn under the grid (the selection marker).
    virtual void AddUnderGrid() {}

    int m_inputs = 0;
    int m_outputs = 0;
    int m_focusInput = -1, m_focusOutput = -1;
    int m_hoverInput = -1, m_hoverOutput = -1;
    std::vector<korvel::korText*> m_inputLabels;
    std::vector<korvel::korText*> m_outputLabels;
    std::vector<korvel::korBitmap*> m_lockMarkers;
    std::vector<korvel::korButton*> m_cellButtons;
    korvel::korGrid* m_grid = nullptr;
    bool m_keyArmed = false;
    std::vector<bool> m_bits;
    std::vector<bool> m_locked;
    std::vector<bool> m_hidden;

private:
    void OnSize(wxSizeEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);
};

// The mix matrix: crosspoints with level texts and a selected output.
class MixMtxCtrl : public MatrixCtrlBase {
public:
    MixMtxCtrl() = default;
    MixMtxCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize)
    {
        Create(parent, id, pos, size);
    }
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);

    bool SetCrosspoint(int input, int output, bool on) { return SetBit(input, output, on); }
    bool GetCrosspoint(int input, int output) const
    {
        return InMatrix(input, output) && GetBit(input, output);
    }
    // The level text of a crosspoint (the pane writes "%.1f dB").
    bool SetCrosspointText(int input, int output, const wxString& text);
    wxString GetCrosspointText(int input, int output) const;
    // Highlights the output's row and repaints (also when it is already the
    // selected one).
    bool SelectOutput(int output);
    int GetSelectedOutput() const { return m_selected; }
    // The output whose label is under a window pixel (edges included).
    bool HitTestOutputLabel(int px, int py, int* output);
    bool SetFocusCell(int input, int output) override;

    korvel::korText* GetCellText(int input, int output) const;
    korvel::korRectangle* GetSelectionMarker() const { return m_marker; }

protected:
    int SelectedOutputForEvents() const override { return m_selected; }
    void AddUnderGrid() override;
    void AddCellExtras(int input, int output, unsigned column) override;
    void OnBuilt() override;
    void OnCleared() override;
    void OnHiddenChanged(int output, bool hidden) override;
    void FocusStart(int* input, int* output) const override;
    bool OnClickBesideCells(int px, int py) override;

private:
    void MoveSelection(int output);

    int m_selected = 0;
    std::vector<korvel::korText*> m_cellTexts;
    korvel::korRectangle* m_marker = nullptr;
};

// The routing matrix: routes without texts and without a selected output.
class RouterCtrl : public MatrixCtrlBase {
public:
    RouterCtrl() = default;
    RouterCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize)
    {
        Create(parent, id, pos, size);
    }
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);

    bool SetRoute(int input, int output, bool on) { return SetBit(input, output, on); }
    bool GetRoute(int input, int output) const { return InMatrix(input, output) && GetBit(input, output); }

protected:
    int SelectedOutputForEvents() const override { return -1; }
    void FocusStart(int* input, int* output) const override
    {
        *input = 0;
        *output = 0;
    }
};
