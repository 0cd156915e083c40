// The security matrix on devices of the tree fixture, with the network
// side's listener on loopback: the layouts, the cycle of a click, channel
// gangs, row buttons, the whole matrix at once and the rebuilds on a change
// of the selected device. Pixel positions come from the cells' own geometry.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "gum/guarded.h"
#include "gum/tree.h"
#include "gumctrl/securitymatrix.h"
#include "korvel/grid.h"
#include "model/gui_paths.h"
#include "support/loopback.h"
#include "widgets/resprov.h"

using namespace korvel;

namespace {

using SM = SecurityMatrix;

// Counts the ganging pane's refresh trigger.
class TriggerCounter : public gum::Proxy {
public:
    // Counting starts at construction, so a counter has to exist before the action whose triggers
    // it measures.
    TriggerCounter() { Subscribe(PathTriggerRefreshGanging); }
    void OnPropertyChanged(const gum::Path&) override { ++count; }
    int count = 0;
};

// Records access changes below the selected device, in order.
class AccessRecorder : public gum::Proxy {
public:
    AccessRecorder()
    {
        // The subscription is built on a copy of the selected device's path. The wildcards stand
        // for the element and the property name, and the recursive flag extends the match to
        // deeper elements, so changes of both kinds arrive.
        gum::Path all = PathSelectedDevice;
        all.Append(gum::WildcardName());
        all.SetProperty(gum::WildcardName());
        all.SetRecursive(true);
        Subscribe(all);
    }
    // The path is stored as resolved text at the time of the event, so a later change of the
    // selected device cannot alter what was recorded.
    void OnAccessChanged(const gum::Path& p) override { paths.push_back(p.ToResolvedString()); }
    // Index of the first change at or below `element`; -1 for none.
    int First(const wxString& element) const
    {
        // The slash added for the second test keeps a name from matching a longer one that merely
        // starts with it: "Out 1/" is not found in "Out 10/Gain".
        for (size_t i = 0; i < paths.size(); ++i)
            if (paths[i].EndsWith(element) || paths[i].Contains(element + "/"))
                return static_cast<int>(i);
        return -1;
    }
    std::vector<wxString> paths;
};

// Shared by both fixtures: levels, matrices, cells.
template <class Base>
class MatrixFixture : public Base {
protected:
    wxSize FrameSize() const override { return wxSize(1060, 560); }
    // The theme is loaded before the base fixture sets up, and the writer is created after it.
    void SetUp() override
    {
        guitest::LoadTheme();
        Base::SetUp();
        writer = std::make_unique<gum::Proxy>();
        // The writer's level lies above 4, the highest level written in these tests, so blocks it
        // has locked or hidden stay within its own reach. SetMask passes the same 7.
        writer->SetLevel(7);
    }
    void TearDown() override
    {
        // The writer goes first, in reverse order of SetUp. Left to the destructor, it would
        // outlive the base fixture's teardown.
        writer.reset();
        Base::TearDown();
    }

    // A fatal assertion cannot be used in a function that returns a value, so a failed creation is
    // only reported here and the test goes on with the empty path.
    gum::Path Device(int model, const wxString& name)
    {
        gum::Path p = this->AddDevice(model, name);
        EXPECT_TRUE(p.Size()) << name;
        return p;
    }
    void Select(const wxString& name)
    {
        // The selection is a variable of the tree, so paths that contain it lead to another device
        // from this call on, without being rebuilt.
        gum::Tree::Get()->SetVariable(gum::Intern("$SELECTED_DEVICE"), gum::Intern(name));
    }
    // The matrix is built for the device selected at this moment, so Select has to come first. The
    // base class depends on the template parameter, which is why its panel needs "this->".
    SM* Make(bool editable, wxSize size = wxSize(1040, 540))
    {
        auto* m = new SM(this->panel, editable, wxID_ANY, wxPoint(0, 0), size);
        // The qualified call picks the window's size in pixels; the matrix is also a canvas, which
        // has a size of its own.
        m->wxWindow::SetSize(size);
        guitest::Pump();
        return m;
    }
    // Read and write level of a block (element, or property path).
    std::pair<uint32_t, uint32_t> Levels(const gum::Path& path)
    {
        // Both start at 99, a level no test writes, so a getter that fills nothing in cannot pass
        // for level 0.
        uint32_t r = 99, w = 99;
        if (path.IsElementPath()) {
            writer->GetElementReadLevel(path, r);
            writer->GetElementWriteLevel(path, w);
        } else {
            writer->GetPropertyReadLevel(path, r);
            writer->GetPropertyWriteLevel(path, w);
        }
        return {r, w};
    }
    // As another client would (a recalled preset); an unchanged level is no
    // write.
    void SetLevels(const gum::Path& path, uint32_t r, uint32_t w)
    {
        // The write level goes first, then the read level: from (0, 0) to (4, 4) the block passes
        // through (0, 4), which is Read-only.
        if (path.IsElementPath()) {
            writer->SetElementWriteLevel(path, w);
            writer->SetElementReadLevel(path, r);
        } else {
            writer->SetPropertyWriteLevel(path, w);
            writer->SetPropertyReadLevel(path, r);
        }
        // A failure here leaves only this helper, not the test that called it.
        ASSERT_EQ(Levels(path), std::make_pair(r, w)) << path.ToResolvedString();
    }
    void SetMask(const char* property, int mask)
    {
        // The mask lands on whichever device is selected at the time of the call.
        gum::Path p = PathSelectedDevice + gum::Path("Audio/Ganging", property);
        gum::GuardedSet<int>(gum::Tree::Get(), 7, writer.get(), p, &gum::Property::SetValue, mask);
        // The value is read back because a mask that was not stored would make the gang tests
        // check ungrouped channels. The start value -1 differs from the masks in use.
        int v = -1;
        gum::GuardedGet<int>(gum::Tree::Get(), 7, p, &gum::Property::GetValue, v);
        ASSERT_EQ(v, mask) << property;
    }
    // Counts the cells that stand for a block. Subtracting the result from the size of the cell
    // map gives the number of row buttons.
    static int PathCells(const SM* m)
    {
        int n = 0;
        for (const auto& [cell, info] : m->GetCells())
            n += info.IsPathCell();
        return n;
    }
    // The layout is updated first, since positions read from a pending layout would send the click
    // to the wrong place. The result is in window pixels, as the mouse helpers take it.
    static wxPoint Centre(SM* m, const korPrimitive* p)
    {
        m->UpdateLayout();
        int x, y, w, h;
        p->GetPixelPosition(&x, &y);
        p->GetPixelSize(&w, &h);
        return wxPoint(x + w / 2, y + h / 2);
    }
    // Goes through real mouse events rather than ToggleCell, so hit testing is covered too. If the
    // cell is missing, only this helper ends, and the caller's own checks then fail.
    void ClickCell(SM* m, const gum::Path& path)
    {
        LockWidget* cell = m->FindCell(path);
        ASSERT_NE(cell, nullptr) << path.ToString();
        guitest::LeftDown(m, Centre(m, cell));
        guitest::LeftUp(m, Centre(m, cell));
    }

    // A client separate from the matrix, used both to inspect levels and to play another user who
    // changes them.
    std::unique_ptr<gum::Proxy> writer;
};

// The two fixtures differ in their base: with the loopback one a network listener exists, with the
// device tree one there is none. Tests that depend on this assert it at their start.
class SecurityMatrixTest : public MatrixFixture<guitest::LoopbackTest> {};
class SecurityMatrixNoNetworkTest : public MatrixFixture<guitest::DeviceTreeTest> {};

using P = std::pair<uint32_t, uint32_t>;

// --- layouts ----------------------------------------------------------------------

TEST_F(SecurityMatrixTest, ColumnsAndCellsByFormAndModel)
{
    Device(1, "K48");
    Device(4, "T10");
    Device(0, "K26");
    // The widths add up to the canvas width of 520. Editable: 96.203 + 120 + 18 x 16.878 =
    // 520.007; read-only: 96.682 + 120 + 16 x 18.957 = 519.994. The tolerance below absorbs the
    // rounding.
    struct Case {
        bool editable;
        unsigned columns;
        double peqInput, peqOutput, other;
    } forms[] = {{true, 20, 96.203, 120, 16.878}, {false, 18, 96.682, 120, 18.957}};
    // The cell count is 17 per input, 21 per output and 3 for IN, OUT and SR. K48: 4 x 17 + 8 x 21
    // + 3 = 239; T10: 68 + 84 + 3 = 155; K26: 34 + 126 + 3 = 163.
    struct Model {
        const char* device;
        int inputs, outputs, pathCells;
    } models[] = {{"K48", 4, 8, 239}, {"T10", 4, 4, 155}, {"K26", 2, 6, 163}};
    for (const Case& f : forms)
        for (const Model& d : models) {
            SCOPED_TRACE(testing::Message() << d.device << (f.editable ? " editable" : " read-only"));
            Select(d.device);
            SM* m = Make(f.editable);
            EXPECT_EQ(m->GetInputCount(), d.inputs);
            EXPECT_EQ(m->GetOutputCount(), d.outputs);
            EXPECT_EQ(m->IsReadOnly(), !f.editable);
            korGrid* g = m->GetGrid();
            ASSERT_EQ(g->GetColumnCount(), f.columns);
            EXPECT_EQ(g->GetRowCount(), 9u);
            // The editable form has one extra column ahead of the input PEQ, which moves the two
            // wide columns from 5 and 13 to 6 and 14. Its second extra column comes after both.
            const unsigned e = f.editable ? 1 : 0;
            for (unsigned c = 0; c < f.columns; ++c) {
                double w;
                g->GetColumnWidth(c, &w);
                EXPECT_NEAR(w, c == 5 + e ? f.peqInput : c == 13 + e ? f.peqOutput : f.other, 0.001) << c;
            }
            double rh;
            g->GetRowHeight(3, &rh);
            EXPECT_DOUBLE_EQ(rh, 30.0);
            double cw, ch;
            // This is the canvas size in its own units. It stays 520 x 270, nine rows of 30,
            // although the window is 1040 x 540 pixels, so the scene is drawn at twice its size.
            m->korCanvas::GetSize(&cw, &ch);
            EXPECT_DOUBLE_EQ(cw, 520);
            EXPECT_DOUBLE_EQ(ch, 270);
            EXPECT_EQ(PathCells(m), d.pathCells);
            // Three row buttons per channel the model has, only when editable.
            EXPECT_EQ(static_cast<int>(m->GetCells().size()) - d.pathCells,
                      f.editable ? 3 * (d.inputs + d.outputs) : 0);
            // Every path cell names a block the device has.
            for (const auto& [cell, info] : m->GetCells()) {
                if (!info.IsPathCell())
                    continue;
                // Only the getter's return value matters here; the level itself is not looked at.
                uint32_t level;
                EXPECT_TRUE(info.path.IsElementPath() ? writer->GetElementReadLevel(info.path, level)
                                                      : writer->GetPropertyReadLevel(info.path, level))
                    << info.path.ToResolvedString();
            }
            // The matrix belongs to the panel and would live on into the next pass, lying under
            // the new one and following its device selection.
            m->Destroy();
        }
    // The 4 x 4 amplifier keeps the 8-row grid; outputs 5 to 8 have nothing.
    Select("T10");
    SM* m = Make(true);
    EXPECT_EQ(m->FindCell(SM::BlockPath(SM::kOutGain, 4)), nullptr);
    // The first argument is the input and the second the output, with -1 for the side that is not
    // meant. Indices start at 0, so 4 is output 5, which this model lacks, and 3 is its last
    // output.
    EXPECT_EQ(m->FindRowButton(-1, 4, 2), nullptr);
    EXPECT_NE(m->FindRowButton(-1, 3, 2), nullptr);
}

TEST_F(SecurityMatrixTest, ReadOnlyIgnoresTheMouse)
{
    Device(1, "K48");
    Select("K48");
    SM* m = Make(false);
    const gum::Path gain = SM::BlockPath(SM::kInGain, 0);
    LockWidget* cell = m->FindCell(gain);
    ASSERT_NE(cell, nullptr);
    // Hovering, a press and a double click are all sent to the centre of an existing cell, so the
    // unchanged levels cannot come from missing it.
    guitest::Move(m, Centre(m, cell));
    guitest::LeftDown(m, Centre(m, cell));
    guitest::LeftDClick(m, Centre(m, cell));
    EXPECT_EQ(Levels(gain), P(0, 0));
    EXPECT_FALSE(cell->IsHovered());
    // It still mirrors levels set by anyone else, once the events have run.
    SetLevels(gain, 4, 4);
    guitest::Pump();
    EXPECT_EQ(cell->m_state, kLockHidden);
}

// --- a click ----------------------------------------------------------------------

TEST_F(SecurityMatrixTest, ClicksCycleAndLeaveInterDeviceGanging)
{
    ASSERT_NE(IComm::Listener::Instance(), nullptr);
    Device(1, "K48");
    Select("K48");
    TriggerCounter trigger;
    SM* m = Make(true);
    const gum::Path gain = SM::BlockPath(SM::kInGain, 2);
    LockWidget* cell = m->FindCell(gain);
    ASSERT_NE(cell, nullptr);
    // The trigger counts are running totals. Locking and hiding raise the trigger once each, while
    // the step back to Free raises none, so the total stays at 2.
    struct Step {
        P levels;
        int state;
        int triggers;
    } steps[] = {{{0, 4}, kLockReadOnly, 1}, {{4, 4}, kLockHidden, 2}, {{0, 0}, kLockFree, 2}};
    for (const Step& s : steps) {
        ClickCell(m, gain);
        EXPECT_EQ(Levels(gain), s.levels);
        EXPECT_EQ(cell->m_state, s.state);
        EXPECT_EQ(trigger.count, s.triggers);
    }
    // Levels other than 0 and 4 go by the thresholds: (0, 3) reads as
    // Read-only, a click makes it (0, 4), still Read-only, the next Hidden.
    SetLevels(gain, 0, 3);
    // A level written by another client reaches the cell only when events run. After the matrix's
    // own click the new state is there at once, so no pump follows ClickCell.
    guitest::Pump();
    EXPECT_EQ(cell->m_state, kLockReadOnly);
    ClickCell(m, gain);
    EXPECT_EQ(Levels(gain), P(0, 4));
    EXPECT_EQ(cell->m_state, kLockReadOnly);
    ClickCell(m, gain);
    EXPECT_EQ(cell->m_state, kLockHidden);
}

TEST_F(SecurityMatrixNoNetworkTest, WithoutListenerLevelsAreStillWritten)
{
    Device(1, "K48");
    Select("K48");
    ASSERT_EQ(IComm::Listener::Instance(), nullptr);
    SM* m = Make(true);
    const gum::Path delay = SM::BlockPath(SM::kOutDelay, 1);
    // Called directly instead of by mouse. It must report success and write both steps of the
    // cycle even though there is no listener.
    EXPECT_TRUE(m->ToggleCell(delay));
    EXPECT_EQ(Levels(delay), P(0, 4));
    EXPECT_TRUE(m->ToggleCell(delay));
    EXPECT_EQ(Levels(delay), P(4, 4));
}

// --- channel gangs ------------------------------------------------------------------

TEST_F(SecurityMatrixTest, ClickFollowsChannelGangs)
{
    Device(1, "K48");
    Select("K48");
    SM* m = Make(true);
    // Bit n of a mask stands for channel n, counted from 0: 0b1010 holds inputs B and D, so a
    // click on band 6 of D changes band 6 of B as well, but not band 5. Where two groups hold the
    // channel the lower one decides: output 2 is in both 0b110 and 0b11000110, and output 6 stays
    // free.
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int>> masks;
        gum::Path clicked;
        std::vector<gum::Path> changed;  // in the order written
        std::vector<gum::Path> unchanged;
    } cases[] = {
        {"In group 0 holds A and B",
         {{"In group 0", 0b11}},
         SM::BlockPath(SM::kInGain, 1),
         {SM::BlockPath(SM::kInGain, 0), SM::BlockPath(SM::kInGain, 1)},
         {SM::BlockPath(SM::kInGain, 2)}},
        {"no group holds B",
         {{"In group 0", 0b1100}},
         SM::BlockPath(SM::kInGain, 1),
         {SM::BlockPath(SM::kInGain, 1)},
         {SM::BlockPath(SM::kInGain, 0), SM::BlockPath(SM::kInGain, 2)}},
        {"second input group",
         {{"In group 1", 0b1010}},
         SM::BlockPath(SM::kInPeqBand, 3, 6),
         {SM::BlockPath(SM::kInPeqBand, 1, 6), SM::BlockPath(SM::kInPeqBand, 3, 6)},
         {SM::BlockPath(SM::kInPeqBand, 3, 5), SM::BlockPath(SM::kInPeqBand, 0, 6)}},
        {"Mix Mtx follows the output groups",
         {{"Out group 2", 0b0101}},
         SM::BlockPath(SM::kMixMtxOut, 2),
         {SM::BlockPath(SM::kMixMtxOut, 0), SM::BlockPath(SM::kMixMtxOut, 2)},
         {SM::BlockPath(SM::kMixMtxOut, 1), SM::BlockPath(SM::kOutGain, 0)}},
        {"first output group that holds the channel",
         {{"Out group 0", 0b110}, {"Out group 3", 0b11000110}},
         SM::BlockPath(SM::kOutLimiter, 2),
         {SM::BlockPath(SM::kOutLimiter, 1), SM::BlockPath(SM::kOutLimiter, 2)},
         {SM::BlockPath(SM::kOutLimiter, 6)}},
        {"IN never links",
         {{"In group 0", 0xF}, {"Out group 0", 0xFF}},
         SM::BlockPath(SM::kLocalIoInputs),
         {SM::BlockPath(SM::kLocalIoInputs)},
         {SM::BlockPath(SM::kLocalIoOutputs)}},
        {"OUT never links",
         {{"In group 0", 0xF}, {"Out group 0", 0xFF}},
         SM::BlockPath(SM::kLocalIoOutputs),
         {SM::BlockPath(SM::kLocalIoOutputs)},
         {SM::BlockPath(SM::kLocalIoInputs)}},
        {"SR never links",
         {{"In group 0", 0xF}, {"Out group 0", 0xFF}},
         PathDeviceSampleRate,
         {PathDeviceSampleRate},
         {SM::BlockPath(SM::kLocalIoInputs)}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The levels and masks of the previous case are cleared first. Otherwise a block locked
        // there would move on to Hidden, or an old gang would still link channels.
        m->SetAllLocks(kLockFree);
        for (const char* g :
             {"In group 0", "In group 1", "Out group 0", "Out group 1", "Out group 2", "Out group 3"})
            SetMask(g, 0);
        for (const auto& [g, mask] : k.masks)
            SetMask(g, mask);
        // Created after the reset, so it records only what the click itself writes.
        AccessRecorder recorder;
        ClickCell(m, k.clicked);
        int last = -1;
        for (const gum::Path& p : k.changed) {
            EXPECT_EQ(Levels(p), P(0, 4)) << p.ToResolvedString();
            EXPECT_EQ(m->FindCell(p)->m_state, kLockReadOnly) << p.ToResolvedString();
            const wxString shown = p.ToResolvedString();
            // The four AfterFirst calls cut the text up to its fourth slash:
            // "/Global/Project/Devices/K48/Audio" would leave "K48/Audio". The device name stays
            // in the search.
            const int at =
                recorder.First(shown.AfterFirst('/').AfterFirst('/').AfterFirst('/').AfterFirst('/'));
            // The index has to grow from block to block, which proves the order of writing. Since
            // "last" starts at -1, a block without a recorded change also fails, because First
            // returns -1 for it.
            EXPECT_GT(at, last) << shown;
            last = at;
        }
        for (const gum::Path& p : k.unchanged)
            EXPECT_EQ(Levels(p), P(0, 0)) << p.ToResolvedString();
    }
}

// --- rows and the whole matrix --------------------------------------------------------

TEST_F(SecurityMatrixTest, RowButtonSetsTheWholeOutputWithoutGanging)
{
    Device(1, "K48");
    Select("K48");
    TriggerCounter trigger;
    SM* m = Make(true);
    LockWidget* hidden = m->FindRowButton(-1, 0, kLockHidden);
    ASSERT_NE(hidden, nullptr);
    // A press is enough for a row button; the levels are checked without a release.
    guitest::LeftDown(m, Centre(m, hidden));
    std::vector<gum::Path> blocks;
    // Walks the output block kinds by value, so they have to stay consecutive. The PEQ contributes
    // 12 bands and the other nine kinds one block each, hence the 21 asserted below.
    for (int j = SM::kMixMtxOut; j <= SM::kOutLimiter; ++j) {
        if (j == SM::kOutPeqBand)
            for (int b = 0; b < 12; ++b)
                blocks.push_back(SM::BlockPath(j, 0, b));
        else
            blocks.push_back(SM::BlockPath(j, 0));
    }
    ASSERT_EQ(blocks.size(), 21u);
    for (const gum::Path& p : blocks) {
        EXPECT_EQ(Levels(p), P(4, 4)) << p.ToResolvedString();
        EXPECT_EQ(m->FindCell(p)->m_state, kLockHidden);
    }
    EXPECT_EQ(Levels(SM::BlockPath(SM::kOutGain, 1)), P(0, 0));
    EXPECT_EQ(Levels(SM::BlockPath(SM::kInGain, 0)), P(0, 0));
    // Unlike a click on a single cell, a row button does not raise the refresh trigger.
    EXPECT_EQ(trigger.count, 0);
    // The row button itself keeps its state; Free on input D frees nothing
    // else.
    EXPECT_EQ(hidden->m_state, kLockHidden);
    // The second press is on an input row, index 3 with -1 for the output. The last PEQ band and
    // the compressor stand in for the row, and the compressor of input 2 shows that the neighbour
    // is left alone.
    guitest::LeftDown(m, Centre(m, m->FindRowButton(3, -1, kLockReadOnly)));
    EXPECT_EQ(Levels(SM::BlockPath(SM::kInPeqBand, 3, 11)), P(0, 4));
    EXPECT_EQ(Levels(SM::BlockPath(SM::kInCompressor, 3)), P(0, 4));
    EXPECT_EQ(Levels(SM::BlockPath(SM::kInCompressor, 2)), P(0, 0));
}

// The security pane's read-only matrix mirrors what the preset security
// editor's matrix writes: once, after the writes, however many blocks changed.
TEST_F(SecurityMatrixTest, ReadOnlyMatrixMirrorsAnotherOne)
{
    Device(1, "K48");
    Select("K48");
    SM* editor = Make(true);
    SM* mirror = new SM(panel, false, wxID_ANY, wxPoint(0, 0), wxSize(520, 270));
    editor->SetAllLocks(kLockHidden);
    // Before the events run the mirror still has to show the old state, which proves that it
    // updates afterwards and not during the writes. As a read-only matrix it has no row buttons,
    // so its cells need no filtering.
    for (const auto& [cell, info] : mirror->GetCells())
        EXPECT_EQ(cell->m_state, kLockFree);
    guitest::Pump();
    for (const auto& [cell, info] : mirror->GetCells())
        EXPECT_EQ(cell->m_state, kLockHidden);
    editor->SetOutputLocks(7, kLockFree);
    guitest::Pump();
    EXPECT_EQ(mirror->FindCell(SM::BlockPath(SM::kOutPeqBand, 7, 11))->m_state, kLockFree);
    EXPECT_EQ(mirror->FindCell(SM::BlockPath(SM::kOutPeqBand, 6, 11))->m_state, kLockHidden);
}

TEST_F(SecurityMatrixTest, SetAllLocksCoversEveryBlockTheModelHas)
{
    Device(1, "K48");
    Device(4, "T10");
    struct Case {
        const char* device;
        int cells;
    } cases[] = {{"K48", 239}, {"T10", 155}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.device);
        Select(k.device);
        SM* m = Make(true);
        // Placed before the bulk write so that the zero checked below covers all of it.
        TriggerCounter trigger;
        m->SetAllLocks(kLockReadOnly);
        int n = 0;
        for (const auto& [cell, info] : m->GetCells()) {
            if (!info.IsPathCell())
                continue;
            ++n;
            EXPECT_EQ(Levels(info.path), P(0, 4)) << info.path.ToResolvedString();
            EXPECT_EQ(cell->m_state, kLockReadOnly);
        }
        // Guards the loop above: with no path cells it would pass without having checked a single
        // block.
        EXPECT_EQ(n, k.cells);
        EXPECT_EQ(trigger.count, 0);
        // An unknown state frees everything.
        m->SetAllLocks(7);
        for (const auto& [cell, info] : m->GetCells())
            if (info.IsPathCell()) {
                EXPECT_EQ(cell->m_state, kLockFree);
            }
        m->Destroy();
    }
}

// --- device changes ---------------------------------------------------------------------

TEST_F(SecurityMatrixTest, RebuildsOnlyOnALayoutChange)
{
    Device(1, "K48");
    Device(2, "M2");
    Device(4, "T10");
    Device(5, "W44");
    Device(0, "K26");
    Select("K48");
    SM* m = Make(true);
    // Levels differ per device; a device of the same layout shows its own.
    writer->SetElementWriteLevel(gum::DevicesPath + gum::Path("M2/Audio/Outputs/Out 8/Gain"), 4);
    // The build count is a running total that starts at 1 from Make. M2 and K48 share a layout, as
    // do T10 and W44, so only the moves to T10, K26 and back to M2 add one.
    struct Step {
        const char* device;
        int builds;
        int cells;
    } steps[] = {{"M2", 1, 239},  {"K48", 1, 239}, {"T10", 2, 155},
                 {"W44", 2, 155}, {"K26", 3, 163}, {"M2", 4, 239}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.device);
        korGrid* before = m->GetGrid();
        Select(s.device);
        // There is no pump after Select, so the rebuild has to be finished when the selection call
        // returns.
        EXPECT_EQ(m->GetBuildCount(), s.builds);
        EXPECT_EQ(PathCells(m), s.cells);
        if (s.builds == 1) {
            EXPECT_EQ(m->GetGrid(), before);
        }
        LockWidget* out8 = m->FindCell(SM::BlockPath(SM::kOutGain, 7));
        if (s.cells == 239) {
            ASSERT_NE(out8, nullptr);
            // M2 was given write level 4 with read level 0 on this block, which shows as
            // Read-only; K48 has no such level. The reused scene therefore has to reread its locks
            // even when the grid stays.
            EXPECT_EQ(out8->m_state, wxString(s.device) == "M2" ? kLockReadOnly : kLockFree);
        } else {
            EXPECT_EQ(out8, nullptr);
        }
    }
    // No device selected: the scene stays as it was.
    gum::Tree::Get()->SetVariable(gum::Intern("$SELECTED_DEVICE"), gum::Intern("NONE"));
    EXPECT_EQ(m->GetBuildCount(), 4);
    EXPECT_EQ(PathCells(m), 239);
}

TEST_F(SecurityMatrixTest, AddCellRefusesNullAndDuplicates)
{
    Device(1, "K48");
    Select("K48");
    SM* m = Make(true);
    EXPECT_FALSE(m->AddCell(nullptr, SM::BlockPath(SM::kInGain, 0)));
    LockWidget* cell = m->FindCell(SM::BlockPath(SM::kInGain, 0));
    // The cell is already registered for input 0, so it is refused although the path offered is a
    // different one.
    EXPECT_FALSE(m->AddCell(cell, SM::BlockPath(SM::kInGain, 1)));
    m->DeleteAll();
    EXPECT_TRUE(m->GetCells().empty());
}

// --- hover and screenshots ----------------------------------------------------------------

TEST_F(SecurityMatrixTest, Screenshots)
{
    Device(1, "K48");
    Device(4, "T10");
    Device(0, "K26");
    Select("K48");
    SM* m = Make(true);
    // All three states: input B read-only, output 3 hidden, a few cells.
    m->SetInputLocks(1, kLockReadOnly);
    m->SetOutputLocks(2, kLockHidden);
    SetLevels(SM::BlockPath(SM::kInPeqBand, 0, 4), 4, 4);
    SetLevels(SM::BlockPath(SM::kOutLowPass, 5), 0, 4);
    SetLevels(PathDeviceSampleRate, 0, 4);
    // Brings the cells up to date with the three levels the writer just set, without waiting for
    // the events.
    m->RefreshLocks();
    LockWidget* hovered = m->FindCell(SM::BlockPath(SM::kOutFir, 6));
    guitest::Move(m, Centre(m, hovered));
    EXPECT_TRUE(hovered->IsHovered());
    // Counts across all cells, row buttons included, so a highlight left on a second cell would be
    // noticed.
    int hoveredCount = 0;
    for (const auto& [cell, info] : m->GetCells())
        hoveredCount += cell->IsHovered();
    EXPECT_EQ(hoveredCount, 1);
    guitest::Pump();
    wxImage img = guitest::Capture(m);
    ASSERT_TRUE(img.IsOk());
    EXPECT_TRUE(guitest::MatchesShot(img, "security-matrix-4x8"));
    // The hovered padlock's body is darker than its free neighbour's.
    EXPECT_EQ(LockWidget::FillColour(kLockFree, true).Red(),
              static_cast<unsigned char>(LockWidget::FillColour(kLockFree, false).Red() * 0.85));
    guitest::Leave(m);
    EXPECT_FALSE(hovered->IsHovered());
    // Removed before the next device is selected, so the old matrix does not rebuild for it or
    // appear in the next picture.
    m->Destroy();

    Select("T10");
    m = Make(true);
    m->SetOutputLocks(0, kLockReadOnly);
    m->RefreshLocks();
    guitest::Pump();
    EXPECT_TRUE(guitest::MatchesShot(guitest::Capture(m), "security-matrix-4x4"));
    m->Destroy();

    Select("K26");
    m = Make(false);
    SetLevels(SM::BlockPath(SM::kInGain, 0), 0, 4);
    SetLevels(SM::BlockPath(SM::kOutLimiter, 3), 4, 4);
    // The levels come from the writer and RefreshLocks is not called here, so the pump is what
    // brings them into the cells before the capture.
    guitest::Pump();
    EXPECT_TRUE(guitest::MatchesShot(guitest::Capture(m), "security-matrix-2x6"));
}

}  // namespace
