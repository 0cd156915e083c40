// The mix-matrix and router controls in real windows: building, the keyboard
// and the mouse, outputs the user cannot change, and the events that reach
// the pane. Events are collected on the parent; every pixel position comes
// from the controls' own scene geometry.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "korvel/grid.h"
#include "korvel/images.h"
#include "korvel/matrixctrl.h"
#include "korvel/shapes.h"
#include "korvel/text.h"
#include "support/guitest.h"
#include "widgets/resprov.h"

using namespace korvel;

namespace {

// Flat copy of one MixMtxEvent, so that a run of events can be compared with a single EXPECT_EQ.
// selected is -1 in events from the router; input and output are both -1 when the event reports a
// move and not a toggle.
struct Ev {
    int selected, input, output;
    bool on;
    bool operator==(const Ev& o) const
    {
        return selected == o.selected && input == o.input && output == o.output && on == o.on;
    }
};
// Found by gtest through Ev's own namespace; without it a failed comparison would print the raw
// bytes instead of the four fields.
std::ostream& operator<<(std::ostream& os, const Ev& e)
{
    return os << "{" << e.selected << ", " << e.input << ", " << e.output << ", " << e.on << "}";
}
using Events = std::vector<Ev>;

// Fixture for both controls. Tests build one with Make, drive it with guitest input at positions
// from Centre or CellAt, then read the result from Bit, Focus, Look and the shared events list.
class MatrixTest : public guitest::FrameTest {
public:
    static void SetUpTestSuite() { guitest::LoadTheme(); }
    // Large enough for the 1040 by 470 controls of the screenshot test as well as the 520 by 235
    // default.
    wxSize FrameSize() const override { return wxSize(1060, 500); }

    void SetUp() override
    {
        FrameTest::SetUp();
        // Bound on the parent and not on the control, so an event is recorded only if it travels
        // up from the control. The handler also checks that the event object is still the matrix
        // control.
        panel->Bind(EVT_MIXMTX, [this](MixMtxEvent& e) {
            events.push_back({e.GetSelectedOutput(), e.GetInput(), e.GetOutput(), e.GetOn()});
            EXPECT_NE(dynamic_cast<MatrixCtrlBase*>(e.GetEventObject()), nullptr);
        });
    }

    // A control at 1:1 scale (520 by 235 pixels), or `size`.
    template <class C>
    C* Make(int inputs, int outputs, wxSize size = wxSize(520, 235))
    {
        // The panel is the wx parent and so owns the control; tests that build several in turn
        // call Destroy() between them, because each one sits at (0, 0).
        auto* c = new C(panel, wxID_ANY, wxPoint(0, 0), size);
        // Qualified because the control is also a scene container; this call sets the size of the
        // real window in pixels.
        c->wxWindow::SetSize(size);
        EXPECT_TRUE(c->Build(inputs, outputs));
        guitest::Pump();
        // Cleared after the pump, so that events caused by building or sizing do not count in the
        // test that follows.
        events.clear();
        return c;
    }

    // Centre of a scene item, in window pixels.
    static wxPoint Centre(MatrixCtrlBase* c, const korPrimitive* p)
    {
        // Layout is lazy, so pixel positions may be stale after a build or a change until this
        // call. The halves are integer divisions, which still land inside the item.
        c->UpdateLayout();
        int x, y, w, h;
        p->GetPixelPosition(&x, &y);
        p->GetPixelSize(&w, &h);
        return wxPoint(x + w / 2, y + h / 2);
    }
    static wxPoint CellAt(MatrixCtrlBase* c, int input, int output)
    {
        return Centre(c, c->GetCellButton(input, output));
    }
    static bool Bit(MatrixCtrlBase* c, int input, int output)
    {
        // Reads the stored state and not the look, so it also works for hidden outputs. Whatever
        // is not a MixMtxCtrl is taken for a RouterCtrl without a check; a third control type
        // would need its own branch here.
        if (auto* m = dynamic_cast<MixMtxCtrl*>(c))
            return m->GetCrosspoint(input, output);
        return static_cast<RouterCtrl*>(c)->GetRoute(input, output);
    }
    static wxPoint Focus(MatrixCtrlBase* c)
    {
        // Packs the cell into a wxPoint for easy comparison and printing: x is the input, y the
        // output, and (-1, -1) means no focus cell.
        int i, o;
        c->GetFocusCell(&i, &o);
        return wxPoint(i, o);
    }
    // A cell's look: colour role and pressed.
    static std::pair<int, bool> Look(MatrixCtrlBase* c, int input, int output)
    {
        // In the tests below a cell that is on gives {kRoleHighlightEnabled, false}, while one
        // that is off or hidden gives {kRoleWidgetBackground, true}.
        const korButton* b = c->GetCellButton(input, output);
        return {b->m_colourRole, b->m_pressed};
    }

    // Grows until a test clears it; clear it before a step whose events are to be compared on
    // their own.
    Events events;
};

// --- building ---------------------------------------------------------------------

TEST_F(MatrixTest, BuildRepeatedAndEmpty)
{
    // Both factories return the common base, so the same checks run on the mix matrix and on the
    // router. The fixture is passed in because Make is its member.
    struct Case {
        const char* name;
        std::function<MatrixCtrlBase*(MatrixTest*)> make;
    } cases[] = {
        {"mix", [](MatrixTest* t) -> MatrixCtrlBase* { return t->Make<MixMtxCtrl>(4, 8); }},
        {"router", [](MatrixTest* t) -> MatrixCtrlBase* { return t->Make<RouterCtrl>(4, 8); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        MatrixCtrlBase* c = k.make(this);
        korGrid* grid = c->GetGrid();
        ASSERT_NE(grid, nullptr);
        ASSERT_TRUE(c->SetOutputLocked(2, true));
        // The same counts again: true and nothing rebuilt (the lock stays).
        EXPECT_TRUE(c->Build(4, 8));
        EXPECT_EQ(c->GetGrid(), grid);
        bool locked = false;
        EXPECT_TRUE(c->GetOutputLocked(2, &locked));
        EXPECT_TRUE(locked);
        // A count of 0: false, and the control is empty; every setter refuses.
        for (auto counts : {std::pair{4, 0}, std::pair{0, 8}}) {
            // The first pair empties a control that was built as 4 by 8, the second fails on one
            // that is already empty. Index 0 must then be refused too, since there is no output or
            // input left.
            EXPECT_FALSE(c->Build(counts.first, counts.second));
            EXPECT_EQ(c->GetInputCount(), 0);
            EXPECT_EQ(c->GetOutputCount(), 0);
            EXPECT_EQ(c->GetGrid(), nullptr);
            EXPECT_TRUE(c->korContainer::GetChildren().empty());
            EXPECT_FALSE(c->SetOutputLocked(0, true));
            EXPECT_FALSE(c->SetOutputHidden(0, true));
            EXPECT_FALSE(c->SetInputLabel(0, "X"));
            EXPECT_EQ(c->GetOutputLabel(0), "");
            int i, o;
            EXPECT_FALSE(c->HitTest(10, 10, &i, &o));
            // HitTest writes -1 even when it fails, which is why i and o can be left uninitialised
            // above.
            EXPECT_EQ(i, -1);
        }
        // Out of range on a built control.
        ASSERT_TRUE(c->Build(2, 6));
        // With 2 inputs and 6 outputs the valid indices are 0 to 1 and 0 to 5, so output 6 and
        // input 2 are the first ones past the end.
        EXPECT_FALSE(c->SetOutputLocked(6, true));
        EXPECT_FALSE(c->SetOutputLocked(-1, true));
        EXPECT_FALSE(c->SetInputLabel(2, "X"));
        EXPECT_TRUE(c->SetInputLabel(1, "Vox"));
        EXPECT_EQ(c->GetInputLabel(1), "Vox");
        c->Destroy();
    }
    auto* m = Make<MixMtxCtrl>(4, 8);
    // On a 4 by 8 control input 4 and output 8 are one past the end; each refusal is paired with a
    // valid row or column, so that a single bad index is enough to fail.
    EXPECT_FALSE(m->SetCrosspoint(4, 0, true));
    EXPECT_FALSE(m->SetCrosspointText(0, 8, "1 dB"));
    EXPECT_FALSE(m->SelectOutput(8));
    EXPECT_TRUE(m->SetCrosspointText(1, 2, "-6.0 dB"));
    EXPECT_EQ(m->GetCrosspointText(1, 2), "-6.0 dB");
}

TEST_F(MatrixTest, ColumnsFollowTheInputCount)
{
    // Grid columns of the lock markers, the inputs and the output labels.
    struct Case {
        // With 4 inputs the markers take column 0, the inputs 1 to 4 and the labels 5. With 2
        // inputs the whole block starts one column further right: markers 1, inputs 2 and 3,
        // labels 4.
        int inputs, outputs;
        unsigned markers;
        std::vector<unsigned> inputColumns;
        unsigned labels;
    } cases[] = {{4, 8, 0, {1, 2, 3, 4}, 5}, {2, 6, 1, {2, 3}, 4}};
    // Both controls already have the counts of the first case, so that Build changes nothing; the
    // second case forces a real rebuild from 4 by 8 to 2 by 6.
    auto* m = Make<MixMtxCtrl>(4, 8);
    auto* r = Make<RouterCtrl>(4, 8);
    for (MatrixCtrlBase* c : {static_cast<MatrixCtrlBase*>(m), static_cast<MatrixCtrlBase*>(r)})
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << k.inputs << "x" << k.outputs);
            ASSERT_TRUE(c->Build(k.inputs, k.outputs));
            // Looks the item up by pointer among the grid's cells. The -1 for an item without a
            // cell matches no expected column, so a missing item fails the comparison.
            auto columnOf = [&](const korPrimitive* item) -> int {
                for (const auto& cell : c->GetGrid()->GetCells())
                    if (cell.item == item)
                        return static_cast<int>(cell.spec.column);
                return -1;
            };
            double w0;
            c->GetGrid()->GetColumnWidth(0, &w0);
            // The width of column 0 is in scene units and stays 30 in both layouts, even in the
            // second, where the markers have moved to column 1.
            EXPECT_DOUBLE_EQ(w0, 30.0);
            for (int i = 0; i < k.inputs; ++i) {
                EXPECT_EQ(columnOf(c->GetInputLabelItem(i)), static_cast<int>(k.inputColumns[i]));
                for (int o = 0; o < k.outputs; ++o)
                    EXPECT_EQ(columnOf(c->GetCellButton(i, o)), static_cast<int>(k.inputColumns[i]));
            }
            for (int o = 0; o < k.outputs; ++o) {
                EXPECT_EQ(columnOf(c->GetLockMarker(o)), static_cast<int>(k.markers));
                EXPECT_EQ(columnOf(c->GetOutputLabelItem(o)), static_cast<int>(k.labels));
                EXPECT_EQ(c->GetOutputLabel(o), wxString::Format("Out %d", o + 1));
            }
            // Checks the last input: 4 inputs end at 'A' + 3, "In D", and 2 inputs end at "In B".
            EXPECT_EQ(c->GetInputLabel(k.inputs - 1), wxString::Format("In %c", 'A' + k.inputs - 1));
        }
    // The mix matrix highlights output 1 after a build; the router has no
    // marker and keeps every label in one colour.
    EXPECT_NE(m->GetSelectionMarker(), nullptr);
    EXPECT_EQ(m->GetOutputLabelItem(0)->m_colour, ResProv::GetDarkColour(kRoleText));
    EXPECT_EQ(m->GetOutputLabelItem(1)->m_colour, ResProv::GetMediumColour(kRoleText));
    // The loop above left the router at 2 by 6; it is built as 4 by 8 again so that label items 0
    // to 7 exist.
    ASSERT_TRUE(r->Build(4, 8));
    for (int o = 0; o < 8; ++o)
        EXPECT_EQ(r->GetOutputLabelItem(o)->m_colour, ResProv::GetMediumColour(kRoleText));
    int rectangles = 0;
    // The cast gives null for other primitives, so each korRectangle adds 1 and the rest add 0.
    // Direct children alone are counted, not the items inside the grid.
    for (korPrimitive* p : r->korContainer::GetChildren())
        rectangles += dynamic_cast<korRectangle*>(p) != nullptr;
    EXPECT_EQ(rectangles, 1);
}

// --- keyboard ---------------------------------------------------------------------

TEST_F(MatrixTest, KeySequence)
{
    // D/8, Right, Down, Enter held over three key-downs, release, Enter again.
    struct Case {
        bool router;
        // The router has no selected output, so its events carry -1 where the mix matrix reports
        // 0.
        int selected;  // selected output reported after moving to output 1
    } cases[] = {{false, 0}, {true, -1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.router ? "router" : "mix");
        MatrixCtrlBase* c = k.router ? static_cast<MatrixCtrlBase*>(Make<RouterCtrl>(4, 8))
                                     : static_cast<MatrixCtrlBase*>(Make<MixMtxCtrl>(4, 8));
        // Starts in the last cell, input D of output 8, so that the first Right and the first Down
        // both have to wrap.
        ASSERT_TRUE(c->SetFocusCell(3, 7));
        guitest::Pump();
        events.clear();

        // Right wraps from input 3 to 0 and stays on output 7. Moving along a row does not change
        // the output, so no event is posted.
        guitest::KeyDown(c, WXK_RIGHT);
        EXPECT_EQ(Focus(c), wxPoint(0, 7));
        EXPECT_TRUE(events.empty());

        // Down wraps from output 7 to 0. The output has changed, so one event goes out with input
        // and output at -1, since nothing was toggled.
        guitest::KeyDown(c, WXK_DOWN);
        EXPECT_EQ(Focus(c), wxPoint(0, 0));
        EXPECT_EQ(events, (Events{{k.selected, -1, -1, false}}));
        if (!k.router) {
            EXPECT_EQ(static_cast<MixMtxCtrl*>(c)->GetSelectedOutput(), 0);
        }
        events.clear();

        // Left from A wraps to D; Up from output 1 wraps to output 8 and posts
        // even so; back again.
        guitest::KeyDown(c, WXK_LEFT);
        EXPECT_EQ(Focus(c), wxPoint(3, 0));
        guitest::KeyDown(c, WXK_UP);
        EXPECT_EQ(Focus(c), wxPoint(3, 7));
        guitest::KeyDown(c, WXK_RIGHT);
        guitest::KeyDown(c, WXK_DOWN);
        EXPECT_EQ(Focus(c), wxPoint(0, 0));
        // Four arrow keys but two events: Up and Down changed the output, Left and Right did not.
        EXPECT_EQ(events.size(), 2u);
        events.clear();

        // Three key-downs without a key-up imitate a held key that repeats. Just the first may
        // toggle; if each one did, there would be three events instead of one.
        for (int n = 0; n < 3; ++n)
            guitest::KeyDown(c, WXK_RETURN);
        EXPECT_TRUE(Bit(c, 0, 0));
        EXPECT_EQ(events, (Events{{k.router ? -1 : 0, 0, 0, true}}));
        EXPECT_EQ(Look(c, 0, 0), std::make_pair(int(kRoleHighlightEnabled), false));
        // The release arms the toggle again, so the next key-down counts as a new press.
        guitest::KeyUp(c, WXK_RETURN);
        guitest::KeyDown(c, WXK_SPACE);
        guitest::KeyUp(c, WXK_SPACE);
        guitest::KeyDown(c, WXK_NUMPAD_ENTER);
        guitest::KeyUp(c, WXK_NUMPAD_ENTER);
        EXPECT_TRUE(Bit(c, 0, 0));
        // The list was not cleared after the held Enter, so it starts with that toggle; Space then
        // switches the cell off and the numeric keypad's Enter switches it on again, which agrees
        // with the state checked above.
        EXPECT_EQ(events, (Events{{k.router ? -1 : 0, 0, 0, true},
                                  {k.router ? -1 : 0, 0, 0, false},
                                  {k.router ? -1 : 0, 0, 0, true}}));
        c->Destroy();
        guitest::Pump();
        events.clear();
    }
}

// A newly built control has no focus cell, so Enter has no target: no event may be posted and no
// crosspoint may change.
TEST_F(MatrixTest, NoFocusCellTogglesNothing)
{
    auto* m = Make<MixMtxCtrl>(4, 8);
    guitest::KeyDown(m, WXK_RETURN);
    guitest::KeyUp(m, WXK_RETURN);
    EXPECT_TRUE(events.empty());
    for (int i = 0; i < 4; ++i)
        for (int o = 0; o < 8; ++o)
            EXPECT_FALSE(m->GetCrosspoint(i, o));
}

// Locked and hidden outputs: reachable by the arrows, never toggled by keys
// or double clicks, never hit by the mouse; a hidden output looks off.
TEST_F(MatrixTest, OutputsTheUserCannotChange)
{
    struct Case {
        const char* name;
        bool router;
        bool hidden;
    } cases[] = {{"mix locked", false, false},
                 {"mix hidden", false, true},
                 {"router locked", true, false},
                 {"router hidden", true, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        MatrixCtrlBase* c = k.router ? static_cast<MatrixCtrlBase*>(Make<RouterCtrl>(4, 8))
                                     : static_cast<MatrixCtrlBase*>(Make<MixMtxCtrl>(4, 8));
        const int out = 3;
        // Taken once while the output is still free and used again after it is released, so
        // locking or hiding must not shift the cells.
        const wxPoint where = CellAt(c, 1, out);
        if (k.hidden)
            ASSERT_TRUE(c->SetOutputHidden(out, true));
        else
            ASSERT_TRUE(c->SetOutputLocked(out, true));
        EXPECT_TRUE(c->GetLockMarker(out)->IsShown());

        int i, o;
        EXPECT_FALSE(c->HitTest(where.x, where.y, &i, &o));
        EXPECT_EQ(wxPoint(i, o), wxPoint(-1, -1));
        guitest::LeftDClick(c, where);
        // Moving over the cell must not make it the hover cell, since hovering follows the same
        // rule as HitTest.
        guitest::Move(c, where);
        int hi, ho;
        c->GetHoverCell(&hi, &ho);
        EXPECT_EQ(wxPoint(hi, ho), wxPoint(-1, -1));

        // The arrows reach the output; Enter and Space do nothing there.
        ASSERT_TRUE(c->SetFocusCell(1, out - 1));
        guitest::Pump();
        events.clear();
        guitest::KeyDown(c, WXK_DOWN);
        EXPECT_EQ(Focus(c), wxPoint(1, out));
        events.clear();
        // Every key is released before the next one, so each press counts by itself. Three
        // accepted presses would be an odd number of toggles and leave the cell on, which the
        // check of Bit would show.
        for (int key : {WXK_RETURN, WXK_SPACE, WXK_NUMPAD_ENTER}) {
            guitest::KeyDown(c, key);
            guitest::KeyUp(c, key);
        }
        EXPECT_FALSE(Bit(c, 1, out));
        EXPECT_TRUE(events.empty());
        EXPECT_EQ(Look(c, 1, out), std::make_pair(int(kRoleWidgetBackground), true));

        // Changeable again: the same gestures toggle.
        if (k.hidden)
            c->SetOutputHidden(out, false);
        else
            c->SetOutputLocked(out, false);
        EXPECT_FALSE(c->GetLockMarker(out)->IsShown());
        // The focus cell is still input 1 of the output just released, so Enter acts on it without
        // another move.
        guitest::KeyDown(c, WXK_RETURN);
        guitest::KeyUp(c, WXK_RETURN);
        EXPECT_TRUE(Bit(c, 1, out));
        guitest::LeftDClick(c, where);
        EXPECT_FALSE(Bit(c, 1, out));
        // One event for Enter and one for the double click. The double click lands on the focus
        // cell, so it adds no event for a move.
        EXPECT_EQ(events.size(), 2u);
        c->Destroy();
        guitest::Pump();
        events.clear();
    }
}

// Hiding affects the look and the user's input, not the data: SetCrosspoint and SetRoute still
// succeed and the getters return the new state while the cell looks off.
TEST_F(MatrixTest, HiddenOutputKeepsItsStateOutOfSight)
{
    auto* m = Make<MixMtxCtrl>(4, 8);
    auto* r = Make<RouterCtrl>(4, 8);
    ASSERT_TRUE(m->SetOutputHidden(3, true));
    ASSERT_TRUE(r->SetOutputHidden(3, true));
    EXPECT_TRUE(m->SetCrosspoint(0, 3, true));
    EXPECT_TRUE(r->SetRoute(0, 3, true));
    EXPECT_TRUE(m->GetCrosspoint(0, 3));
    EXPECT_TRUE(r->GetRoute(0, 3));
    for (MatrixCtrlBase* c : {static_cast<MatrixCtrlBase*>(m), static_cast<MatrixCtrlBase*>(r)})
        EXPECT_EQ(Look(c, 0, 3), std::make_pair(int(kRoleWidgetBackground), true));
    // The text disappears together with the state; the neighbouring output 2 shows that just this
    // row is affected.
    EXPECT_FALSE(m->GetCellText(0, 3)->IsShown());
    EXPECT_TRUE(m->GetCellText(0, 2)->IsShown());
    // Lock and hide overlap: the marker stays while either holds.
    m->SetOutputLocked(3, true);
    m->SetOutputHidden(3, false);
    EXPECT_TRUE(m->GetLockMarker(3)->IsShown());
    m->SetOutputLocked(3, false);
    r->SetOutputHidden(3, false);
    for (MatrixCtrlBase* c : {static_cast<MatrixCtrlBase*>(m), static_cast<MatrixCtrlBase*>(r)}) {
        // Once nothing blocks the output, the state set while it was hidden appears: input 0 is
        // on, and input 1, which was not touched, is off.
        EXPECT_EQ(Look(c, 0, 3), std::make_pair(int(kRoleHighlightEnabled), false));
        EXPECT_EQ(Look(c, 1, 3), std::make_pair(int(kRoleWidgetBackground), true));
        EXPECT_FALSE(c->GetLockMarker(3)->IsShown());
    }
    EXPECT_TRUE(m->GetCellText(0, 3)->IsShown());
}

// --- mouse ------------------------------------------------------------------------

TEST_F(MatrixTest, MixMatrixMouse)
{
    auto* m = Make<MixMtxCtrl>(4, 8);
    // A click on "Out 5" with no focus cell focuses input A of output 5.
    guitest::LeftDown(m, Centre(m, m->GetOutputLabelItem(4)));
    EXPECT_EQ(Focus(m), wxPoint(0, 4));
    EXPECT_EQ(m->GetSelectedOutput(), 4);
    EXPECT_EQ(events, (Events{{4, -1, -1, false}}));
    int label = -1;
    EXPECT_TRUE(m->HitTestOutputLabel(Centre(m, m->GetOutputLabelItem(6)).x,
                                      Centre(m, m->GetOutputLabelItem(6)).y, &label));
    EXPECT_EQ(label, 6);
    double mx, my;
    m->GetSelectionMarker()->GetPosition(&mx, &my);
    // The marker's position is in scene units: 30 above the first row and 25 for each output
    // before the selected one, so output index 4 gives 130.
    EXPECT_DOUBLE_EQ(my, 30 + 25 * 4);
    EXPECT_EQ(m->GetOutputLabelItem(4)->m_colour, ResProv::GetDarkColour(kRoleText));
    EXPECT_EQ(m->GetOutputLabelItem(0)->m_colour, ResProv::GetMediumColour(kRoleText));
    events.clear();

    // A single click on a cell moves focus and selection; again: nothing.
    guitest::LeftDown(m, CellAt(m, 2, 6));
    guitest::LeftUp(m, CellAt(m, 2, 6));
    guitest::LeftDown(m, CellAt(m, 2, 6));
    EXPECT_EQ(events, (Events{{6, -1, -1, false}}));
    EXPECT_FALSE(m->GetCrosspoint(2, 6));
    events.clear();
    // A double click toggles.
    guitest::LeftDClick(m, CellAt(m, 1, 1));
    EXPECT_TRUE(m->GetCrosspoint(1, 1));
    EXPECT_EQ(m->GetSelectedOutput(), 1);
    EXPECT_EQ(events, (Events{{1, 1, 1, true}}));
    events.clear();
    // A click between cells does nothing.
    guitest::LeftDown(m, wxPoint(2, 2));
    EXPECT_TRUE(events.empty());

    // Hover follows the pointer and leaves with it.
    guitest::Move(m, CellAt(m, 3, 0));
    int hi, ho;
    m->GetHoverCell(&hi, &ho);
    EXPECT_EQ(wxPoint(hi, ho), wxPoint(3, 0));
    EXPECT_TRUE(m->GetCellButton(3, 0)->IsHovered());
    // Leaving must reset both the hover cell and the button's own hover flag, or the button would
    // stay highlighted.
    guitest::Leave(m);
    m->GetHoverCell(&hi, &ho);
    EXPECT_EQ(wxPoint(hi, ho), wxPoint(-1, -1));
    EXPECT_FALSE(m->GetCellButton(3, 0)->IsHovered());

    // Losing the focus clears the focus cell; gaining it starts at the
    // selected output's first input.
    guitest::FocusOut(m);
    EXPECT_EQ(Focus(m), wxPoint(-1, -1));
    // The selection can change without a focus cell and survives until the focus returns, which
    // then starts at input 0 of output 5.
    m->SelectOutput(5);
    guitest::FocusIn(m);
    EXPECT_EQ(Focus(m), wxPoint(0, 5));
    EXPECT_TRUE(m->GetCellButton(0, 5)->IsFocused());
}

TEST_F(MatrixTest, RouterMouseAndFocus)
{
    auto* r = Make<RouterCtrl>(4, 8);
    // Focus gained without a focus cell: A/1, whatever was clicked last.
    guitest::LeftDown(r, CellAt(r, 2, 5));
    guitest::FocusOut(r);
    guitest::FocusIn(r);
    EXPECT_EQ(Focus(r), wxPoint(0, 0));
    events.clear();

    guitest::LeftDown(r, CellAt(r, 3, 4));
    guitest::LeftDown(r, CellAt(r, 3, 4));
    // The first press moves the focus from output 0 to 4 and posts one event, the repeated press
    // none. The event holds -1 three times, as the router has no selection and nothing was
    // toggled.
    EXPECT_EQ(events, (Events{{-1, -1, -1, false}}));
    events.clear();
    guitest::LeftDClick(r, CellAt(r, 2, 7));
    EXPECT_TRUE(r->GetRoute(2, 7));
    EXPECT_EQ(events, (Events{{-1, 2, 7, true}}));
    events.clear();
    // Output labels do nothing in the router.
    guitest::LeftDown(r, Centre(r, r->GetOutputLabelItem(1)));
    guitest::LeftDClick(r, Centre(r, r->GetOutputLabelItem(1)));
    EXPECT_TRUE(events.empty());
    // The focus is still on the cell of the last double click, so the label clicks did not move it
    // either.
    EXPECT_EQ(Focus(r), wxPoint(2, 7));
    for (int o = 0; o < 8; ++o)
        EXPECT_EQ(r->GetOutputLabelItem(o)->m_colour, ResProv::GetMediumColour(kRoleText));
    // Owners' own events carry -1 too.
    r->SendEvent(1, 2, true);
    // Gives a queued event the chance to arrive before the list is compared.
    guitest::Pump();
    EXPECT_EQ(events, (Events{{-1, 1, 2, true}}));
}

TEST_F(MatrixTest, EventRegisteredByName)
{
    // Creates the event through wxWidgets' run-time class table, which needs the class registered
    // under exactly this name with a default constructor; an unknown name gives null.
    wxObject* o = wxCreateDynamicObject("MixMtxEvent");
    ASSERT_NE(o, nullptr);
    auto* e = dynamic_cast<MixMtxEvent*>(o);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetEventType(), EVT_MIXMTX);
    EXPECT_EQ(e->GetId(), 0);
    // The default selected output is 0 while input and output start at -1, so a default event does
    // not look like one from the router.
    EXPECT_EQ(e->GetSelectedOutput(), 0);
    EXPECT_EQ(e->GetInput(), -1);
    EXPECT_EQ(e->GetOutput(), -1);
    EXPECT_FALSE(e->GetOn());
    e->SetSelectedOutput(3);
    e->SetInput(1);
    e->SetOutput(2);
    e->SetOn(true);
    // wxWidgets clones an event to queue it, so Clone must copy all four fields; the values set
    // above differ from the defaults, so a forgotten one would show.
    std::unique_ptr<wxEvent> copy(e->Clone());
    auto* c = static_cast<MixMtxEvent*>(copy.get());
    EXPECT_EQ(Ev({c->GetSelectedOutput(), c->GetInput(), c->GetOutput(), c->GetOn()}), Ev({3, 1, 2, true}));
    delete o;
}

// --- screenshots -------------------------------------------------------------------

TEST_F(MatrixTest, Screenshots)
{
    // Mix matrix 4 x 8: levels, output 6 locked, output 7 hidden, the focus
    // on C/3 and output 3 selected.
    auto* m = Make<MixMtxCtrl>(4, 8, wxSize(1040, 470));
    for (int i = 0; i < 4; ++i)
        for (int o = 0; o < 8; ++o) {
            // Switches on every third cell along the diagonals. Input 0 of output 3 is on because
            // 3 % 3 is 0, and input 1 is off because 4 % 3 is 1; the pixel check below relies on
            // this pair.
            m->SetCrosspoint(i, o, (i + o) % 3 == 0);
            // The first cell is a special case because -1.5 * 0 is negative zero and would print
            // as "-0.0 dB". The last cell, input 3 of output 7, gives -1.5 * 17, or "-25.5 dB".
            m->SetCrosspointText(i, o, wxString::Format("%.1f dB", i + o == 0 ? 0.0 : -1.5 * (i + 2 * o)));
        }
    m->SetOutputLocked(5, true);
    m->SetOutputHidden(6, true);
    m->SetFocusCell(2, 2);
    guitest::Pump();
    wxImage img = guitest::Capture(m);
    ASSERT_TRUE(img.IsOk());
    EXPECT_TRUE(guitest::MatchesShot(img, "mix-matrix-4x8"));
    // An on and an off crosspoint of one row differ; the selected row's
    // marker shows beside the cells.
    const wxPoint on = CellAt(m, 0, 3), off = CellAt(m, 1, 3);
    // Both samples lie 8 pixels above their cell's centre, at the same spot of two cells in one
    // row, so the colours differ because of the state.
    EXPECT_FALSE(
        guitest::Near(guitest::PixelAt(img, on.x, on.y - 8), guitest::PixelAt(img, off.x, off.y - 8), 8));
    m->Destroy();

    auto* m2 = Make<MixMtxCtrl>(2, 6, wxSize(1040, 470));
    for (int i = 0; i < 2; ++i)
        for (int o = 0; o < 6; ++o) {
            // Outputs 0, 2 and 4 take input A, outputs 1, 3 and 5 take input B, so each row has
            // exactly one cell on.
            m2->SetCrosspoint(i, o, (o % 2) == i);
            m2->SetCrosspointText(i, o, (o % 2) == i ? "0.0 dB" : "-6.0 dB");
        }
    // Selects without setting a focus cell, so this picture shows a selection by itself, unlike
    // the first one.
    m2->SelectOutput(1);
    guitest::Pump();
    EXPECT_TRUE(guitest::MatchesShot(guitest::Capture(m2), "mix-matrix-2x6"));
    m2->Destroy();

    auto* r = Make<RouterCtrl>(4, 8, wxSize(1040, 470));
    for (int o = 0; o < 8; ++o)
        r->SetRoute(o % 4, o, true);
    r->SetOutputLocked(4, true);
    r->SetFocusCell(1, 1);
    // Puts the hover cell on an off cell, input 3 of output 6, while the focus is on a cell that
    // is on, input 1 of output 1, so one picture shows both marks.
    guitest::Move(r, CellAt(r, 3, 6));
    guitest::Pump();
    EXPECT_TRUE(guitest::MatchesShot(guitest::Capture(r), "router-4x8"));
}

}  // namespace
