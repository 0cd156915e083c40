/*
 * Shows a grid of on/off cells, with inputs as columns and outputs as rows, and lets the user move
 * through and toggle them. Build creates the scene items and keeps plain pointers to them in
 * vectors addressed by Index(input, output); Clear drops those pointers and deletes the items. The
 * handlers turn a pixel or key into a cell, move the hover or focus there and post a MixMtxEvent
 * for a toggle or a move to another row, while SetBit and SelectOutput post nothing. Hooks called
 * by the base let the mix matrix add a row marker, cell texts and a selected output that follows
 * the focus.
 */
#include "korvel/matrixctrl.h"

#include <wx/dcbuffer.h>

#include "korvel/grid.h"
#include "korvel/images.h"
#include "korvel/look.h"
#include "korvel/shapes.h"
#include "korvel/text.h"

using namespace korvel;

wxIMPLEMENT_DYNAMIC_CLASS(MixMtxEvent, wxCommandEvent);
wxDEFINE_EVENT(EVT_MIXMTX, MixMtxEvent);

// An event constructed with the null type takes EVT_MIXMTX instead, so it still reaches handlers
// bound to that type.
MixMtxEvent::MixMtxEvent(wxEventType type, int id)
    : wxCommandEvent(type == wxEVT_NULL ? wxEventType(EVT_MIXMTX) : type, id)
{}

namespace {
// The fixed canvas of both controls, stretched to the window.
constexpr double kCanvasW = 520, kCanvasH = 235;
// Grid rows are 25 units apart, the first output row at 30.
constexpr double kRowPitch = 25, kFirstRowY = 30;

korCellSpec Spec(unsigned column, unsigned row, double left = 0, double right = 0, double top = 0,
                 double bottom = 0)
{
    korCellSpec s;
    s.column = column;
    s.row = row;
    s.anchor = korANCHOR_CENTRE;
    s.left = left;
    s.right = right;
    s.top = top;
    s.bottom = bottom;
    return s;
}
}  // namespace

// --- construction -------------------------------------------------------------

MatrixCtrlBase::MatrixCtrlBase() = default;

MatrixCtrlBase::~MatrixCtrlBase()
{
    // Deletes the items directly instead of calling Clear, because the OnCleared hook can no
    // longer reach the derived class from a base destructor.
    korContainer::DeleteAll();
}

bool MatrixCtrlBase::CreateWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                  const wxString& name)
{
    // wxWANTS_CHARS brings Tab, Enter and the arrows to OnKeyDown; without it a dialog may take
    // them for its own navigation.
    if (!wxWindow::Create(parent, id, pos, size, wxBORDER_NONE | wxWANTS_CHARS, name))
        return false;
    // Needed by the auto-buffered DC in OnPaint, which clears the whole background itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    InheritAttributes();
    if (parent)
        SetBackgroundColour(parent->GetBackgroundColour());
    Bind(wxEVT_SIZE, &MatrixCtrlBase::OnSize, this);
    Bind(wxEVT_PAINT, &MatrixCtrlBase::OnPaint, this);
    for (const wxEventTypeTag<wxMouseEvent>& t :
         {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
          wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_AUX1_DOWN,
          wxEVT_AUX1_UP, wxEVT_AUX1_DCLICK, wxEVT_AUX2_DOWN, wxEVT_AUX2_UP, wxEVT_AUX2_DCLICK, wxEVT_MOTION,
          wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW, wxEVT_MOUSEWHEEL})
        Bind(t, &MatrixCtrlBase::OnMouse, this);
    Bind(wxEVT_KEY_DOWN, &MatrixCtrlBase::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &MatrixCtrlBase::OnKeyUp, this);
    Bind(wxEVT_SET_FOCUS, &MatrixCtrlBase::OnSetFocus, this);
    Bind(wxEVT_KILL_FOCUS, &MatrixCtrlBase::OnKillFocus, this);
    SetInitialSize(size);
    return true;
}

bool MixMtxCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
{
    return CreateWindow(parent, id, pos, size, "MixMtxCtrl");
}

bool RouterCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
{
    return CreateWindow(parent, id, pos, size, "RouterCtrl");
}

// --- scene --------------------------------------------------------------------

bool MatrixCtrlBase::Build(int inputs, int outputs)
{
    // Building again with the same dimensions keeps the bits, labels and locks. Any other call
    // starts from nothing, and a zero or negative dimension leaves the control empty and returns
    // false.
    if (inputs == m_inputs && outputs == m_outputs && m_grid)
        return true;
    Clear();
    if (inputs <= 0 || outputs <= 0)
        return false;
    m_inputs = inputs;
    m_outputs = outputs;
    // The cast makes the multiplication run in size_t instead of int. The bits and the cell
    // buttons share this size and the same Index.
    m_bits.assign(static_cast<size_t>(inputs) * outputs, false);
    m_locked.assign(outputs, false);
    m_hidden.assign(outputs, false);
    m_inputLabels.assign(inputs, nullptr);
    m_outputLabels.assign(outputs, nullptr);
    m_lockMarkers.assign(outputs, nullptr);
    m_cellButtons.assign(static_cast<size_t>(inputs) * outputs, nullptr);
    const unsigned off = GetColumnOffset();

    korCanvas::SetPosition(0, 0);
    korCanvas::SetSize(kCanvasW, kCanvasH);

    auto* body = new korRectangle(this);
    body->SetPosition(0, 0);
    body->SetSize(kCanvasW, kCanvasH);
    body->m_cornerFactor = 5;
    body->m_pen = *wxTRANSPARENT_PEN;
    body->m_brush = wxBrush(ResProv::GetMediumColour(kRoleWidgetBody));
    // The body goes in first, then the items of AddUnderGrid, then the grid, so that the cells
    // come last in the scene's order.
    Add(body);
    AddUnderGrid();

    // Nine rows in 225 units are 25 units each, which is kRowPitch. Row 0 holds the input labels,
    // so the first output row starts at 5 + 25 = 30, which is kFirstRowY. The selection marker
    // relies on these constants and must change together with the grid.
    m_grid = new korGrid(this, 5, 5, 510, 225, 6, 9);
    m_grid->SetSpacing(4);
    m_grid->SetColumnWidth(0, 30);
    Add(m_grid);

    for (int i = 0; i < inputs; ++i) {
        // Column `off` holds the lock markers, the inputs follow it and the output labels come
        // last. With 4 inputs the buttons stand in off + 1 to off + 4 and the labels in off + 5.
        const unsigned column = off + 1 + i;
        auto* label = new korText(this);
        label->m_label = wxString::Format("In %c", 'A' + i);
        label->m_alignment = korANCHOR_CENTRE;
        label->m_font = ResProv::GetFont(4);
        label->m_colour = ResProv::GetMediumColour(kRoleText);
        m_grid->AddCell(label, Spec(column, 0, 0.1, 0.1, 0.3, 0.3));
        m_inputLabels[i] = label;
        for (int j = 0; j < outputs; ++j) {
            auto* button = new korButton(this);
            button->m_colourRole = kRoleWidgetBackground;
            // A new cell gets the look StyleCell gives a cleared bit, so no styling pass is needed
            // after building.
            button->m_pressed = true;
            m_grid->AddCell(button, Spec(column, j + 1));
            m_cellButtons[Index(i, j)] = button;
            // Called once the button is in the grid and in m_cellButtons, so extras can share its
            // cell and rely on the vector's size.
            AddCellExtras(i, j, column);
        }
    }
    for (int j = 0; j < outputs; ++j) {
        auto* marker = new korBitmap(this);
        marker->SetImage(kImagePadlockRed);
        marker->SetKeepAspect(true);
        // Hidden until ShowLockMarker finds the output locked or hidden.
        marker->Hide();
        korCellSpec s = Spec(off, j + 1);
        s.anchor = korANCHOR_MIDDLE_RIGHT;
        m_grid->AddCell(marker, s);
        m_lockMarkers[j] = marker;

        auto* label = new korText(this);
        label->m_label = wxString::Format("Out %u", static_cast<unsigned>(j + 1));
        label->m_alignment = korANCHOR_MIDDLE_LEFT;
        label->m_font = ResProv::GetFont(4);
        label->m_colour = ResProv::GetMediumColour(kRoleText);
        m_grid->AddCell(label, Spec(off + inputs + 1, j + 1, 0.1, 0.1, 0.3, 0.3));
        m_outputLabels[j] = label;
    }
    // Must follow the loops: the mix matrix recolours the label of output 0 here.
    OnBuilt();
    const wxSize client = GetClientSize();
    // The window may already have its final size, so the new scene is given it here instead of
    // waiting for a size event.
    SetPixelSize(client.x, client.y);
    return true;
}

void MatrixCtrlBase::Clear()
{
    // The vectors and m_grid only point at items owned by the scene. They are dropped before
    // DeleteAll, so none is left dangling.
    m_bits.clear();
    m_locked.clear();
    m_hidden.clear();
    m_inputLabels.clear();
    m_outputLabels.clear();
    m_lockMarkers.clear();
    m_cellButtons.clear();
    m_grid = nullptr;
    OnCleared();
    korContainer::DeleteAll();
    // With zero dimensions the range checks refuse every index, which protects the emptied
    // vectors.
    m_inputs = m_outputs = 0;
    m_focusInput = m_focusOutput = -1;
    m_hoverInput = m_hoverOutput = -1;
}

bool MatrixCtrlBase::SetInputLabel(int input, const wxString& label)
{
    if (input < 0 || input >= m_inputs)
        return false;
    m_inputLabels[input]->m_label = label;
    m_inputLabels[input]->Invalidate();
    return true;
}

wxString MatrixCtrlBase::GetInputLabel(int input) const
{
    return input >= 0 && input < m_inputs ? m_inputLabels[input]->m_label : wxString();
}

bool MatrixCtrlBase::SetOutputLabel(int output, const wxString& label)
{
    if (!ValidOutput(output))
        return false;
    m_outputLabels[output]->m_label = label;
    m_outputLabels[output]->Invalidate();
    return true;
}

wxString MatrixCtrlBase::GetOutputLabel(int output) const
{
    return ValidOutput(output) ? m_outputLabels[output]->m_label : wxString();
}

bool MatrixCtrlBase::Changeable(int output) const
{
    // The range check comes first because it guards the two lookups. Hit tests and user toggles
    // ask this; SetBit does not, so the program can still change a locked or hidden output.
    return ValidOutput(output) && !m_locked[output] && !m_hidden[output];
}

bool MatrixCtrlBase::SetBit(int input, int output, bool on)
{
    if (!InMatrix(input, output))
        return false;
    // Changes the stored bit and the look of its cell without asking for a repaint; ToggleByUser
    // does that itself.
    m_bits[Index(input, output)] = on;
    StyleCell(input, output);
    return true;
}

void MatrixCtrlBase::StyleCell(int input, int output)
{
    korButton* b = m_cellButtons[Index(input, output)];
    // A hidden output shows all its cells as off, but its bits stay stored, so showing it again
    // brings the real pattern back.
    const bool on = !m_hidden[output] && GetBit(input, output);
    b->m_colourRole = on ? kRoleHighlightEnabled : kRoleWidgetBackground;
    b->m_pressed = !on;
}

void MatrixCtrlBase::ShowLockMarker(int output)
{
    // One marker serves both states: unlocking an output that is still hidden leaves the padlock
    // visible.
    m_lockMarkers[output]->Show(m_locked[output] || m_hidden[output]);
}

bool MatrixCtrlBase::SetOutputLocked(int output, bool locked)
{
    if (!ValidOutput(output))
        return false;
    m_locked[output] = locked;
    ShowLockMarker(output);
    return true;
}

bool MatrixCtrlBase::GetOutputLocked(int output, bool* locked) const
{
    if (!ValidOutput(output))
        return false;
    if (locked)
        *locked = m_locked[output];
    return true;
}

bool MatrixCtrlBase::SetOutputHidden(int output, bool hidden)
{
    if (!ValidOutput(output))
        return false;
    // Stored before the restyling, because StyleCell and ShowLockMarker read it.
    m_hidden[output] = hidden;
    ShowLockMarker(output);
    for (int i = 0; i < m_inputs; ++i)
        StyleCell(i, output);
    OnHiddenChanged(output, hidden);
    return true;
}

bool MatrixCtrlBase::GetOutputHidden(int output, bool* hidden) const
{
    if (!ValidOutput(output))
        return false;
    if (hidden)
        *hidden = m_hidden[output];
    return true;
}

bool MatrixCtrlBase::HitTest(int px, int py, int* input, int* output)
{
    // Reset before anything else, so a miss always reports -1, -1. OnMouse passes that straight to
    // SetHoverCell to clear the hover.
    if (input)
        *input = -1;
    if (output)
        *output = -1;
    if (!m_grid)
        return false;
    // Layout is lazy: bring the geometry up to date for a hit test made
    // before the next paint.
    UpdateLayout();
    for (int i = 0; i < m_inputs; ++i)
        for (int j = 0; j < m_outputs; ++j) {
            // Cells of locked or hidden outputs count as a miss, so the mouse can neither hover
            // over, focus nor toggle them.
            if (!Changeable(j))
                continue;
            if (m_cellButtons[Index(i, j)]->korPrimitive::HitTest(px, py)) {
                if (input)
                    *input = i;
                if (output)
                    *output = j;
                return true;
            }
        }
    return false;
}

bool MatrixCtrlBase::SetHoverCell(int input, int output)
{
    // Returns true only when the cell changed, which lets callers skip the repaint while the
    // pointer moves within one cell.
    if (input == m_hoverInput && output == m_hoverOutput)
        return false;
    if (InMatrix(m_hoverInput, m_hoverOutput))
        m_cellButtons[Index(m_hoverInput, m_hoverOutput)]->SetHovered(false);
    m_hoverInput = input;
    m_hoverOutput = output;
    if (InMatrix(input, output))
        m_cellButtons[Index(input, output)]->SetHovered(true);
    return true;
}

bool MatrixCtrlBase::SetFocusCell(int input, int output)
{
    if (input == m_focusInput && output == m_focusOutput)
        return false;
    if (InMatrix(m_focusInput, m_focusOutput))
        m_cellButtons[Index(m_focusInput, m_focusOutput)]->SetFocused(false);
    // Stored before SetFocus below: OnSetFocus looks at these fields and would otherwise pick the
    // starting cell instead of the requested one.
    m_focusInput = input;
    m_focusOutput = output;
    if (InMatrix(input, output)) {
        m_cellButtons[Index(input, output)]->SetFocused(true);
        if (wxWindow::FindFocus() != this)
            SetFocus();
    }
    return true;
}

void MatrixCtrlBase::GetFocusCell(int* input, int* output) const
{
    if (input)
        *input = m_focusInput;
    if (output)
        *output = m_focusOutput;
}

void MatrixCtrlBase::GetHoverCell(int* input, int* output) const
{
    if (input)
        *input = m_hoverInput;
    if (output)
        *output = m_hoverOutput;
}

korButton* MatrixCtrlBase::GetCellButton(int input, int output) const
{
    return InMatrix(input, output) ? m_cellButtons[Index(input, output)] : nullptr;
}

korText* MatrixCtrlBase::GetInputLabelItem(int input) const
{
    return input >= 0 && input < m_inputs ? m_inputLabels[input] : nullptr;
}

korText* MatrixCtrlBase::GetOutputLabelItem(int output) const
{
    return ValidOutput(output) ? m_outputLabels[output] : nullptr;
}

korBitmap* MatrixCtrlBase::GetLockMarker(int output) const
{
    return ValidOutput(output) ? m_lockMarkers[output] : nullptr;
}

void MatrixCtrlBase::Redraw()
{
    // A client context is unreliable on GTK3: ask for a paint and flush it.
    Refresh();
    wxWindow::Update();
}

void MatrixCtrlBase::Post(int input, int output, bool on)
{
    MixMtxEvent event(EVT_MIXMTX, GetId());
    // An input and output of -1 mean that no cell was toggled and only the row may have changed.
    event.SetEventObject(this);
    event.SetSelectedOutput(SelectedOutputForEvents());
    event.SetInput(input);
    event.SetOutput(output);
    event.SetOn(on);
    // The event is queued, so its handlers run later from the event loop and not inside the mouse
    // or key handler that posted it.
    GetEventHandler()->AddPendingEvent(event);
}

void MatrixCtrlBase::SendEvent(int input, int output, bool on)
{
    Post(input, output, on);
}

bool MatrixCtrlBase::ToggleByUser(int input, int output)
{
    // Every user toggle passes here. The arrow keys can put the focus on a locked or hidden
    // output, so the check cannot be left to HitTest.
    if (!InMatrix(input, output) || !Changeable(output))
        return false;
    const bool on = !GetBit(input, output);
    // The bit is changed before the event is posted, and the event carries the new state.
    SetBit(input, output, on);
    Refresh();
    Post(input, output, on);
    return true;
}

// --- handlers -----------------------------------------------------------------

void MatrixCtrlBase::OnSize(wxSizeEvent& event)
{
    const wxSize size = GetClientSize();
    SetPixelSize(size.x, size.y);
    Refresh();
    event.Skip();
}

void MatrixCtrlBase::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    korCanvas::Draw(dc);
}

void MatrixCtrlBase::OnSetFocus(wxFocusEvent& event)
{
    // When SetFocusCell asked for the focus, a cell is already chosen and is kept. Only a focus
    // gained another way, such as by Tab, starts at FocusStart.
    if (!InMatrix(m_focusInput, m_focusOutput)) {
        int i = -1, o = -1;
        FocusStart(&i, &o);
        if (SetFocusCell(i, o))
            Refresh();
    }
    event.Skip();
}

void MatrixCtrlBase::OnKillFocus(wxFocusEvent& event)
{
    // Clears the cell focus, so the next time the control gains the focus it starts again from
    // FocusStart.
    if (SetFocusCell(-1, -1))
        Refresh();
    event.Skip();
}

namespace {
bool IsToggleKey(int code)
{
    return code == WXK_RETURN || code == WXK_SPACE || code == WXK_NUMPAD_ENTER;
}
}  // namespace

void MatrixCtrlBase::OnKeyDown(wxKeyEvent& event)
{
    const int code = event.GetKeyCode();
    if (IsToggleKey(code)) {
        if (!m_keyArmed && InMatrix(m_focusInput, m_focusOutput))
            ToggleByUser(m_focusInput, m_focusOutput);
        // Held keys repeat: toggle once per press.
        m_keyArmed = true;
        return;
    }
    if (code == WXK_TAB) {
        // Tab arrives here as an ordinary key because of wxWANTS_CHARS, so moving to the next or
        // previous control has to be done by hand.
        Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
        return;
    }
    const bool horizontal = code == WXK_LEFT || code == WXK_RIGHT;
    const bool vertical = code == WXK_UP || code == WXK_DOWN;
    if ((!horizontal && !vertical) || !m_grid) {
        event.Skip();
        return;
    }
    int fi = m_focusInput, fo = m_focusOutput;
    if (!InMatrix(fi, fo)) {
        // No cell has the focus yet: the arrows start where gaining the focus
        // would.
        FocusStart(&fi, &fo);
    } else if (code == WXK_LEFT) {
        // The arrows wrap around: with 4 inputs, Left from input 0 goes to input 3 and Right from
        // input 3 goes to input 0.
        fi = fi == 0 ? m_inputs - 1 : fi - 1;
    } else if (code == WXK_RIGHT) {
        fi = fi == m_inputs - 1 ? 0 : fi + 1;
    } else if (code == WXK_UP) {
        fo = fo == 0 ? m_outputs - 1 : fo - 1;
    } else {
        fo = fo == m_outputs - 1 ? 0 : fo + 1;
    }
    if (SetFocusCell(fi, fo))
        Refresh();
    // Up and Down post even when the focus stayed put, as with a single output. Left and Right
    // post nothing.
    if (vertical)
        Post(-1, -1, false);
}

void MatrixCtrlBase::OnKeyUp(wxKeyEvent& event)
{
    // Releasing a toggle key ends the press, so the next key down toggles again.
    if (IsToggleKey(event.GetKeyCode()))
        m_keyArmed = false;
    else
        event.Skip();
}

void MatrixCtrlBase::OnMouse(wxMouseEvent& event)
{
    const wxEventType type = event.GetEventType();
    const int px = event.GetX(), py = event.GetY();
    int i = -1, o = -1;
    // The hover follows the pointer only while no button is held; other motion falls through to
    // the last branch.
    if (type == wxEVT_MOTION && !event.ButtonIsDown(wxMOUSE_BTN_ANY)) {
        HitTest(px, py, &i, &o);
        if (SetHoverCell(i, o))
            Redraw();
        event.Skip();
    } else if (type == wxEVT_LEFT_DOWN) {
        if (HitTest(px, py, &i, &o)) {
            // A single click only moves the focus, and posts only if the cell changed. Toggling
            // takes a double click or a key.
            if (SetFocusCell(i, o)) {
                Redraw();
                Post(-1, -1, false);
            }
        } else {
            OnClickBesideCells(px, py);
        }
    } else if (type == wxEVT_LEFT_DCLICK) {
        if (HitTest(px, py, &i, &o)) {
            // The first click of the pair has normally focused this cell already, so this call
            // usually changes nothing and the toggle follows.
            SetFocusCell(i, o);
            ToggleByUser(i, o);
        } else {
            OnClickBesideCells(px, py);
        }
    } else if (type == wxEVT_LEAVE_WINDOW) {
        if (SetHoverCell(-1, -1))
            Redraw();
    } else {
        event.Skip();
    }
}

// --- mix matrix ---------------------------------------------------------------

void MixMtxCtrl::AddUnderGrid()
{
    m_marker = new korRectangle(this);
    // Starts on the row of output 0, which OnBuilt then makes the selected one.
    m_marker->SetPosition(5, kFirstRowY);
    m_marker->SetSize(510, kRowPitch);
    m_marker->m_cornerFactor = 0;
    m_marker->m_brush = wxBrush(ResProv::GetLightColour(kRoleHighlightSelection));
    m_marker->m_pen = wxPen(ResProv::GetMediumColour(kRoleHighlightSelection));
    Add(m_marker);
}

void MixMtxCtrl::AddCellExtras(int input, int output, unsigned column)
{
    // Runs for each cell during Build. The first call sizes the vector to match the buttons, and
    // since OnCleared empties it, a rebuild sizes it afresh.
    if (m_cellTexts.size() != m_cellButtons.size())
        m_cellTexts.assign(m_cellButtons.size(), nullptr);
    auto* text = new korText(this);
    text->m_label = "0.0 dB";
    text->m_alignment = korANCHOR_MIDDLE_RIGHT;
    text->m_font = ResProv::GetFont(4);
    text->m_colour = ResProv::GetDarkColour(kRoleText);
    // Goes into the same grid cell as the button, after it, so the text belongs on top.
    m_grid->AddCell(text, Spec(column, output + 1, 0.1, 0.1, 0.32, 0.32));
    m_cellTexts[Index(input, output)] = text;
}

void MixMtxCtrl::OnBuilt()
{
    // Output 0 is selected and the marker already covers its row.
    m_selected = 0;
    m_outputLabels[0]->m_colour = ResProv::GetDarkColour(kRoleText);
}

void MixMtxCtrl::OnCleared()
{
    m_cellTexts.clear();
    m_marker = nullptr;
    m_selected = 0;
}

void MixMtxCtrl::OnHiddenChanged(int output, bool hidden)
{
    // The texts are only switched off, so SetCrosspointText still works on a hidden output and its
    // text is there when the output is shown again.
    for (int i = 0; i < m_inputs; ++i)
        m_cellTexts[Index(i, output)]->Show(!hidden);
}

void MixMtxCtrl::FocusStart(int* input, int* output) const
{
    *input = 0;
    *output = m_selected;
}

bool MixMtxCtrl::SetCrosspointText(int input, int output, const wxString& text)
{
    if (!InMatrix(input, output))
        return false;
    korText* t = m_cellTexts[Index(input, output)];
    t->m_label = text;
    t->Invalidate();
    return true;
}

wxString MixMtxCtrl::GetCrosspointText(int input, int output) const
{
    return InMatrix(input, output) ? m_cellTexts[Index(input, output)]->m_label : wxString();
}

korText* MixMtxCtrl::GetCellText(int input, int output) const
{
    return InMatrix(input, output) ? m_cellTexts[Index(input, output)] : nullptr;
}

void MixMtxCtrl::MoveSelection(int output)
{
    // The label losing the selection goes back to the medium colour and the chosen one turns dark.
    // The output must be valid, because it indexes the labels unchecked.
    if (output != m_selected)
        m_outputLabels[m_selected]->m_colour = ResProv::GetMediumColour(kRoleText);
    m_selected = output;
    // Output 3, for example, puts the marker at 30 + 25 * 3 = 105.
    m_marker->SetPosition(5, kFirstRowY + kRowPitch * output);
    m_outputLabels[output]->m_colour = ResProv::GetDarkColour(kRoleText);
}

bool MixMtxCtrl::SelectOutput(int output)
{
    if (!ValidOutput(output))
        return false;
    // Moves the selection alone: the focused cell stays where it is and no event is posted.
    MoveSelection(output);
    Refresh();
    return true;
}

bool MixMtxCtrl::SetFocusCell(int input, int output)
{
    if (input == m_focusInput && output == m_focusOutput)
        return false;
    // Losing the focus passes -1, -1, which skips this step, so the selected row outlives the cell
    // focus.
    if (InMatrix(input, output))
        MoveSelection(output);
    return MatrixCtrlBase::SetFocusCell(input, output);
}

bool MixMtxCtrl::HitTestOutputLabel(int px, int py, int* output)
{
    if (output)
        *output = -1;
    if (!m_grid)
        return false;
    double x, y;
    // The grid reports its cells in canvas units, so the pixel is converted once and compared
    // there. The whole label cell counts, not just its text.
    PixelToRelative(px, py, &x, &y);
    const unsigned column = GetColumnOffset() + m_inputs + 1;
    for (int j = 0; j < m_outputs; ++j) {
        double cx, cy, cw, ch;
        if (!m_grid->GetCellPosition(column, j + 1, &cx, &cy) ||
            !m_grid->GetCellSize(column, j + 1, &cw, &ch))
            continue;
        // Both edges are inclusive; on an edge shared by two rows the lower output number wins.
        // Locked and hidden outputs are not skipped, so their rows can still be selected by label.
        if (cx <= x && x <= cx + cw && cy <= y && y <= cy + ch) {
            if (output)
                *output = j;
            return true;
        }
    }
    return false;
}

bool MixMtxCtrl::OnClickBesideCells(int px, int py)
{
    int o = -1;
    if (!HitTestOutputLabel(px, py, &o))
        return false;
    // Keeps the focused input and changes only the row, or takes input 0 when no cell has the
    // focus. If that cell is already focused, nothing is redrawn or posted.
    if (!SetFocusCell(m_focusInput >= 0 ? m_focusInput : 0, o))
        return false;
    Redraw();
    Post(-1, -1, false);
    return true;
}
