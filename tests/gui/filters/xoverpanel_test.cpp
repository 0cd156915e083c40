// The crossover page with its FIR row, the FIR tap rule and the FIR
// coefficient dialog on devices of the models: what every control reads,
// the filter system the graphs draw, the tap rule's table, the dialog's
// table, clipboard, import and apply, and the row's loading and switching.
#include "gui/filters/xoverpanel.h"

#include <cmath>
#include <fstream>

#include <wx/clipbrd.h>
#include <wx/filename.h>
#include <wx/grid.h>
#include <wx/laywin.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "dsp/cascade.h"
#include "dsp/fir_filter.h"
#include "gui/pane/filedialog.h"
#include "gui/bode/bodecanvas.h"
#include "gui/filters/firdialog.h"
#include "gui/filters/firrules.h"
#include "gui/bode/grapheq.h"
#include "gui/filters/peqpanel.h"
#include "gumctrl/boundcontrols.h"
#include "logic/fir_manager.h"
#include "tests/gui/pane/pane_fixture.h"
#include "support/menucatcher.h"

namespace {

using panetest::Dev;

const wxString kOut1 = "Audio/Outputs/Out 1";
const wxString kOut2 = "Audio/Outputs/Out 2";

// Records the properties written to FIR elements, in order, with the value
// of "Enable" where it is one.
class FirWrites : public gum::Proxy {
public:
    // The two wildcards cover the FIR element of each output on each device, so one recorder sees
    // writes to outputs that a test did not mean to touch as well. Level 7 is also the level at
    // which "Enable" is read back below.
    FirWrites()
    {
        SetLevel(7);
        Subscribe(gum::Path("/Global/Project/Devices/*/Audio/Outputs/*/FIR filter", "*"));
    }
    void OnPropertyChanged(const gum::Path& path) override
    {
        // Counted from 0, component 6 of /Global/Project/Devices/DEV/Audio/Outputs/Out 1/FIR
        // filter is the output, so a written label is recorded as "Out 1:Label". The device is
        // left out of the entry.
        wxString entry = gum::ResolveName(path.GetComponent(6)).Text() + ":" + path.GetProperty().Text();
        if (path.GetProperty().Text() == "Enable") {
            // A read that fails leaves this at false, so it is recorded as "=off" and cannot pass
            // for a switch-on.
            bool on = false;
            gum::GuardedGet<bool>(gum::Tree::Get(), 7, path, &gum::Property::GetValue, on);
            entry += on ? "=on" : "=off";
        }
        // Entries stand in the order the notifications arrive. The tests compare the whole list,
        // so an extra write or a swapped order fails as well as a missing one. Clear the list
        // before each step that is judged by itself.
        writes.push_back(entry);
    }
    std::vector<wxString> writes;
};

// A coefficient file in a folder of its own, removed with it.
class TempFiles {
public:
    TempFiles() : m_dir(wxFileName::CreateTempFileName("firtest"))
    {
        // CreateTempFileName reserves its unique name by creating a file. That file has to go
        // before a folder of the same name can be made.
        wxRemoveFile(m_dir);
        wxFileName::Mkdir(m_dir);
    }
    // Paths returned by Write() and Taps() are valid only as long as this object lives.
    ~TempFiles() { wxFileName::Rmdir(m_dir, wxPATH_RMDIR_RECURSIVE); }
    wxString Write(const wxString& name, const std::string& text)
    {
        const wxString path = m_dir + "/" + name;
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // the path is returned. Binary mode keeps the line ends exactly as the test wrote them.
        std::ofstream(path.utf8_string(), std::ios::binary) << text;
        return path;
    }
    // Writes a unit impulse: 1.0 on the first line, 0.0 on the other n - 1 lines. One line is one
    // coefficient, so a file made with n = 300 loads as 300 taps.
    wxString Taps(const wxString& name, int n)
    {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += i == 0 ? "1.0\n" : "0.0\n";
        return Write(name, text);
    }

private:
    wxString m_dir;
};

// Coefficients for tests where only their number matters. The files from TempFiles::Taps() hold
// other values.
std::vector<float> Taps(int n)
{
    return std::vector<float>(std::size_t(n), 0.25f);
}

// Fixture for tests on the device tree alone, without an amplifier behind it. A test puts a device
// into the tree, makes the page, selects device and output through the tree, and then compares
// controls, filter system and stored properties. Values are set through the tree because that is
// where the page takes them from.
class XOverTest : public panetest::PaneTestBase<guitest::DeviceTreeTest> {
protected:
    wxSize FrameSize() const override { return wxSize(1240, 760); }

    void SetUp() override
    {
        PaneTestBase::SetUp();
        // Selected before a page exists, so paths with this variable lead to an output from the
        // start. Tests that never call SelectOutput() work on output 1.
        gum::Tree::Get()->SetVariable(gum::Intern("$SELECTED_CHN_OUT"), gum::Intern("Out 1"));
    }
    // A device online at `rate`, firmware new enough for FIR filters.
    void Device(int model, const wxString& name = "DEV", int rate = 3)
    {
        // A failing ASSERT returns from this helper only; the calling test goes on with a device
        // that is not set up.
        ASSERT_TRUE(AddDevice(model, name).Size());
        Set(Dev(name, "About", "Online"), true);
        // The rate is an index, not a frequency: 0 to 5 stand for 44.1, 48, 88.2, 96, 176.4 and
        // 192 kHz. The default of 3 is therefore 96 kHz, where the tap budget is 3584.
        Set<int32_t>(Dev(name, "Settings/Audio Sync", "Sample rate"), rate);
        Set(Dev(name, "About/Version", "ARM"), wxString("2.4.1.0"));
    }
    // Sizes the page and lays it out by hand, then lets pending events run, so that its controls
    // can be used on return. The parent panel owns the page; a test that needs it gone earlier
    // calls Destroy() on it.
    XOverPanel* Make()
    {
        auto* pane = new XOverPanel(panel);
        pane->SetSize(panel->GetClientSize());
        pane->LayoutAreas();
        guitest::Pump();
        return pane;
    }
    void SelectOutput(const wxString& out)
    {
        gum::Tree::Get()->SetVariable(gum::Intern("$SELECTED_CHN_OUT"), gum::Intern(out));
        guitest::Pump();
    }
    // Stores a set of the given length and then its switch. This writes straight to the tree
    // without asking the tap rule, so a test can set up more taps than the rule would allow, such
    // as 2000 and 3000 at 96 kHz.
    void Fir(const wxString& dev, int out, int taps, bool on)
    {
        const wxString fir = wxString::Format("Audio/Outputs/Out %d/FIR filter", out);
        Set(Dev(dev, fir, "Coefficients"), gum::FloatVector(Taps(taps)));
        Set(Dev(dev, fir, "Enable"), on);
    }
    // The full path with a fixed output name, in contrast to SelectedFirElement(), which follows
    // the selected device and output.
    static gum::Path FirOf(const wxString& dev, int out)
    {
        return gum::Path(
            wxString::Format("/Global/Project/Devices/%s/Audio/Outputs/Out %d/FIR filter", dev, out));
    }
    // Sends the button's event straight to its handler, as a click would. ProcessEvent runs the
    // handler before it returns, so a modal dialog opened by the button has already been answered
    // when Press() returns.
    void Press(Button* button)
    {
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
        guitest::Pump();
    }
};

// --- the crossover ----------------------------------------------------------------

TEST_F(XOverTest, EveryControlReadsItsProperty)
{
    // The devices of earlier passes stay in the tree under their own names, so the page also has
    // to pick the selected one out of several.
    for (int model : {0, 1, 4}) {
        SCOPED_TRACE(guitest::ModelName(model).utf8_string());
        const wxString dev = wxString::Format("DEV%d", model);
        Device(model, dev);
        for (int out : {1, 2}) {
            const wxString x = wxString::Format("Audio/Outputs/Out %d/X-over/", out);
            // Each value depends on the output, so a control bound to the wrong one is noticed.
            // Output 1 gets 40 Hz, type 9 and on for the high-pass; output 2 gets 80 Hz, type 10
            // and off.
            Set(Dev(dev, x + "High-pass", "Frequency"), 40.0 * out);
            Set<int32_t>(Dev(dev, x + "High-pass", "Type"), 8 + out);
            Set(Dev(dev, x + "High-pass", "Enable"), out == 1);
            Set(Dev(dev, x + "Low-pass", "Frequency"), 2000.0 * out);
            Set<int32_t>(Dev(dev, x + "Low-pass", "Type"), out);
            Set(Dev(dev, x + "Low-pass", "Enable"), out == 2);
            Set(Dev(dev, wxString::Format("Audio/Outputs/Out %d/FIR filter", out), "Label"),
                wxString::Format("set %d", out));
            Fir(dev, out, 100 * out, true);
        }
        XOverPanel* pane = Make();
        // The page was made with output 1 selected, so the values checked next also prove that the
        // controls move along with a change of selection.
        SelectName(dev);
        SelectOutput("Out 2");
        XOverEditPanel* ed = pane->Editor();
        EXPECT_NEAR(ed->HighPassFrequency()->GetValue(), 80.0, 1e-3);
        EXPECT_EQ(ed->HighPassType()->GetSelection(), 10);
        EXPECT_FALSE(ed->HighPassEnable()->GetValue());
        EXPECT_NEAR(ed->LowPassFrequency()->GetValue(), 4000.0, 1e-3);
        EXPECT_EQ(ed->LowPassType()->GetSelection(), 2);
        EXPECT_TRUE(ed->LowPassEnable()->GetValue());
        EXPECT_EQ(ed->LabelCtrl()->GetValue(), "set 2");
        EXPECT_EQ(ed->OrderText()->GetLabel(), "200");
        EXPECT_EQ(ed->FirEnableButton()->GetColourRole(), int(kRoleHighlightEnabled));
        // The output's three filters in the system.
        FilterSystem& s = pane->System();
        EXPECT_EQ(s.GetFilter(0)->GetXoverType(), 10);
        // Normalised means Hz divided by the sample rate: output 2's 80 Hz at rate index 3 gives
        // 80 / 96000.
        EXPECT_NEAR(s.GetFilter(0)->GetNormFrequency(), 80.0 / 96000.0, 1e-9);
        EXPECT_FALSE(s.GetFilter(0)->GetParams().enabled);
        EXPECT_EQ(s.GetFilter(1)->GetXoverType(), 2);
        EXPECT_TRUE(s.GetFilter(1)->GetParams().enabled);
        // Slot 0 holds the high-pass, slot 1 the low-pass and slot 2 the FIR filter. The cast
        // depends on that order.
        EXPECT_EQ(static_cast<FilterFIR*>(s.GetFilter(2))->GetTapCount(), 200u);
        EXPECT_TRUE(s.GetFilter(2)->GetParams().enabled);
        // The page's reference s is still used after the change of output: the system stays the
        // same object and only its filters are updated.
        SelectOutput("Out 1");
        EXPECT_TRUE(s.GetFilter(0)->GetParams().enabled);
        EXPECT_EQ(static_cast<FilterFIR*>(s.GetFilter(2))->GetTapCount(), 100u);
        // Removed before the next pass makes its own page, so that one page at a time fills the
        // panel and follows the selection.
        pane->Destroy();
        guitest::Pump();
    }
}

TEST_F(XOverTest, FiltersFollowTheTree)
{
    Device(1);
    XOverPanel* pane = Make();
    EXPECT_EQ(pane->SashWindow()->GetId(), 7799);
    EXPECT_EQ(pane->SashWindow()->GetSize().y, 260);
    EXPECT_EQ(pane->Graph()->mode, 2);
    SelectName("DEV");
    const wxString hp = kOut1 + "/X-over/High-pass";
    Set(Dev("DEV", hp, "Frequency"), 120.0);
    Set(Dev("DEV", hp, "Enable"), true);
    Set<int32_t>(Dev("DEV", hp, "Type"), 3);
    FilterSystem& s = pane->System();
    // Kept only to compare addresses. A change of type can replace the filter, so this pointer
    // must not be dereferenced after that.
    const Filter* before = s.GetFilter(0);
    Set(Dev("DEV", hp, "Frequency"), 150.0);
    EXPECT_EQ(s.GetFilter(0), before);  // a frequency change keeps the filter object
    Set<int32_t>(Dev("DEV", hp, "Type"), 9);
    const Filter* lr = s.GetFilter(0);
    EXPECT_NE(lr, before);
    // Types 3 and 9 belong to different filter classes, so the slot needs a new object. The checks
    // below make sure that it takes over the 150 Hz and the enabled state of the one it replaces.
    EXPECT_TRUE(dynamic_cast<const FilterLinkwitzRiley*>(lr));
    EXPECT_EQ(lr->GetXoverType(), 9);
    EXPECT_NEAR(lr->GetNormFrequency(), 150.0 / 96000.0, 1e-9);
    EXPECT_TRUE(lr->GetParams().enabled);

    // "Enable" without coefficients draws no FIR.
    Set(Dev("DEV", kOut1 + "/FIR filter", "Enable"), true);
    EXPECT_FALSE(s.GetFilter(2)->GetParams().enabled);
    // Below the high-pass element's read level no high-pass is drawn.
    ASSERT_TRUE(writer->SetElementReadLevel(Dev("DEV", hp, ""), 3));
    guitest::Pump();
    // "Enable" is still stored as true here. The filter goes off because the page may no longer
    // read the element, not because the value changed.
    EXPECT_FALSE(s.GetFilter(0)->GetParams().enabled);

    // Must exist before the right click, since it has to catch the menu as it opens.
    guitest::MenuCatcher menus;
    guitest::RightClick(pane->Editor()->HighPassType(), wxPoint(3, 3));
    ASSERT_EQ(menus.Count(), 1u);
    EXPECT_EQ(menus.Last().Labels(), (std::vector<wxString>{"Copy X-over", "Paste"}));

    // The editor follows the enable rule.
    Set(Dev("DEV", "About", "Online"), false);
    EXPECT_FALSE(pane->Editor()->HighPassFrequency()->IsEnabled());
    // The device is still offline at this point; the mode alone makes the control usable again.
    SetMode(1);
    EXPECT_TRUE(pane->Editor()->HighPassFrequency()->IsEnabled());
}

// 96 to 48 kHz: the cut-offs keep their Hz in both graphs, each system
// rescaled once by its own graph; the FIR filters go off.
TEST_F(XOverTest, SampleRateChangeKeepsTheCutOffs)
{
    // A virtual device: its FIR filters go off when its rate changes.
    FirManager firs;
    const wxString dev = "Virtual1";
    Device(1, dev);
    Set(Dev(dev, kOut1 + "/X-over/High-pass", "Frequency"), 80.0);
    Set(Dev(dev, kOut1 + "/X-over/High-pass", "Enable"), true);
    Fir(dev, 1, 64, true);
    XOverPanel* pane = Make();
    // The parametric page gets a pointer to the crossover page's system and draws it next to its
    // own. Two graphs thus react to one rate change while sharing one system.
    auto* peq = new PEQpanel(panel, 1, &pane->System());
    peq->SetSize(panel->GetClientSize());
    peq->LayoutAreas();
    SelectName(dev);
    // The precondition for the check after the rate change: a filter that was never on would pass
    // it without having been switched off.
    ASSERT_TRUE(pane->System().GetFilter(2)->GetParams().enabled);
    Set<int32_t>(Dev(dev, "Settings/Audio Sync", "Sample rate"), 1);
    // The normalised value doubles when the rate is halved, from 80 / 96000 to 80 / 48000, so the
    // cut-off stays at 80 Hz.
    EXPECT_NEAR(pane->System().GetFilter(0)->GetNormFrequency(), 80.0 / 48000.0, 1e-9);
    EXPECT_DOUBLE_EQ(pane->Graph()->canvas->sampleRate, 48000.0);
    EXPECT_DOUBLE_EQ(peq->Graph()->canvas->sampleRate, 48000.0);
    EXPECT_FALSE(Read<bool>(Dev(dev, kOut1 + "/FIR filter", "Enable")));
    EXPECT_FALSE(pane->System().GetFilter(2)->GetParams().enabled);
    // The parametric page's graph draws the same system, not rescaled again.
    EXPECT_EQ(peq->Graph()->canvas->siblingSystem, &pane->System());
    // If the second graph rescaled the shared system too, the value would double again to 80 /
    // 24000, which is 160 Hz at 48 kHz.
    EXPECT_NEAR(pane->System().GetFilter(0)->GetNormFrequency() * 48000.0, 80.0, 1e-6);
    // This page points into the crossover page's system, so it has to go while that page still
    // exists.
    peq->Destroy();
}

// --- the tap rule ---------------------------------------------------------------------

TEST_F(XOverTest, TapRule)
{
    Device(1);
    Device(4, "T10");
    Fir("DEV", 1, 2000, true);
    Fir("DEV", 2, 3000, true);   // the output being judged: not counted
    Fir("DEV", 3, 3000, false);  // off: not counted
    // The rule reads the tree on behalf of a proxy, so the test supplies one with a read level of
    // its own.
    gum::Proxy caller;
    caller.SetLevel(5);
    struct Row {
        wxString device;
        int rate;  // -1: no readable rate
        int output;
        unsigned taps;
        bool allowed;
        wxString caption, text;
    };
    const wxString limit = "Sorry FIR filter can't be enabled\nA maximum of %u taps are allowed at %s";
    const wxString none = "Sorry FIR filter can't be enabled\nFIR filters are not available at ";
    // Output 1's 2000 taps come off each budget before output 2 is judged: 3584 - 2000 = 1584 at
    // 96 kHz, 8192 - 2000 = 6192 at 44.1 kHz and 4096 - 2000 = 2096 at 88.2 kHz. Each pair of rows
    // sits on the limit and one tap above it. A device without a readable rate is treated like 192
    // kHz, and zero taps are refused without a message.
    const Row rows[] = {
        {"DEV", 3, 2, 1584, true, "", ""},
        {"DEV", 3, 2, 1585, false, "Max FIR taps reached", wxString::Format(limit, 3584u, "96 kHz")},
        {"DEV", 0, 2, 6192, true, "", ""},
        {"DEV", 0, 2, 6193, false, "Max FIR taps reached", wxString::Format(limit, 8192u, "44.1 kHz")},
        {"DEV", 2, 2, 2096, true, "", ""},
        {"DEV", 2, 2, 2097, false, "Max FIR taps reached", wxString::Format(limit, 4096u, "88.2 kHz")},
        {"DEV", 4, 2, 10, false, "FIR filtering not available", none + "176.4 kHz"},
        {"DEV", 5, 2, 10, false, "FIR filtering not available", none + "192 kHz"},
        {"NONE", -1, 2, 10, false, "FIR filtering not available", none + "192 kHz"},
        {"DEV", 3, 2, 0, false, "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.device << " rate " << r.rate << " taps " << r.taps);
        // The rate stays in the tree from row to row, so each row with a device sets its own.
        if (r.rate >= 0)
            Set<int32_t>(Dev(r.device, "Settings/Audio Sync", "Sample rate"), r.rate);
        // Made anew for each row, so that the dialogs counted below belong to this row alone.
        guitest::ModalAnswers answers(wxID_OK);
        EXPECT_EQ(CheckFirTaps(caller, FirOf(r.device, r.output), r.taps), r.allowed);
        // An empty caption means that no dialog may appear. That holds for the allowed rows and
        // also for the refusal of zero taps.
        if (r.caption.empty()) {
            EXPECT_TRUE(answers.Dialogs().empty());
        } else {
            ASSERT_EQ(answers.Dialogs().size(), 1u);
            EXPECT_EQ(answers.Dialogs()[0].title, r.caption);
            EXPECT_EQ(answers.Dialogs()[0].message, r.text);
        }
    }
    // Seen from output 2 only output 1 counts, because output 3 is off: 2000. Seen from output 4
    // outputs 1 and 2 both count: 2000 + 3000 = 5000.
    EXPECT_EQ(CountOtherOutputTaps(caller, FirOf("DEV", 2)), 2000u);
    EXPECT_EQ(CountOtherOutputTaps(caller, FirOf("DEV", 4)), 5000u);
    // A four-output model: outputs 5 to 8 do not exist and count nothing.
    Fir("T10", 4, 700, true);
    EXPECT_EQ(CountOtherOutputTaps(caller, FirOf("T10", 1)), 700u);
    // The selected output of a path with variables, resolved at the check.
    SelectName("DEV");
    SelectOutput("Out 1");
    // With output 1 selected, its own 2000 taps are left out and output 2's 3000 remain.
    EXPECT_EQ(CountOtherOutputTaps(caller, SelectedFirElement()), 3000u);
}

TEST_F(XOverTest, LabelRule)
{
    // The two bytes C3 A9 are one character in UTF-8, so they turn into one underscore, not two.
    EXPECT_EQ(FirLabelFromFile(wxString::FromUTF8("/tmp/x/Sub \xC3\xA9 18dB.txt")), "Sub _ 18dB");
    EXPECT_EQ(FirLabelFromFile("/a/b/sub_low.txt"), "sub_low");
    // The extension goes first and the spaces left at the end after it, so the label does not end
    // in blanks.
    EXPECT_EQ(FirLabelFromFile("/a/b/trailing  .fir"), "trailing");
    // A label holds at most 32 characters; the rest of the 40 is cut off.
    EXPECT_EQ(FirLabelFromFile("/a/" + wxString('x', 40) + ".txt"), wxString('x', 32));
    EXPECT_EQ(FirLabelFromFile("/a/main;left\"array.txt"), "main_left_array");
}

// --- the dialog's table ------------------------------------------------------------------

TEST_F(XOverTest, GridTableRows)
{
    // One table serves all the rows below, and each operation starts from what the row before it
    // left. Inserting or moving a row in the list changes the expected contents of those after it.
    SingleColFloatGridTable table;
    table.SetValues(std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    struct Row {
        const char* what;
        std::function<bool()> op;
        bool result;
        std::vector<float> after;
    };
    const Row rows[] = {
        {"10 -> 5",
         [&] {
             // Shrinking drops the values at the end for good: the growth in the next row brings
             // back zeros, not 6, 7 and 8.
             table.SetRowCount(5);
             return true;
         },
         true,
         {1, 2, 3, 4, 5}},
        {"5 -> 8",
         [&] {
             table.SetRowCount(8);
             return true;
         },
         true,
         {1, 2, 3, 4, 5, 0, 0, 0}},
        {"insert 0", [&] { return table.InsertRows(2, 0); }, false, {1, 2, 3, 4, 5, 0, 0, 0}},
        {"insert 1", [&] { return table.InsertRows(1, 1); }, true, {1, 0, 2, 3, 4, 5, 0, 0, 0}},
        {"delete past the end", [&] { return table.DeleteRows(7, 3); }, false, {1, 0, 2, 3, 4, 5, 0, 0, 0}},
        {"delete at the end", [&] { return table.DeleteRows(9, 1); }, false, {1, 0, 2, 3, 4, 5, 0, 0, 0}},
        {"delete 2", [&] { return table.DeleteRows(6, 3); }, true, {1, 0, 2, 3, 4, 5}},
        {"append 0", [&] { return table.AppendRows(0); }, true, {1, 0, 2, 3, 4, 5}},
        {"columns",
         [&] { return table.AppendCols(1) || table.InsertCols(0, 1) || table.DeleteCols(0, 1); },
         false,
         {1, 0, 2, 3, 4, 5}},
    };
    // A deletion is refused as a whole when it reaches past the end, not shortened: with 9 rows, 3
    // from row 7 would need row 9. Three from row 6 end exactly at the last row and are allowed.
    // Inserting no rows reports false, while appending none reports true.
    for (const Row& r : rows) {
        EXPECT_EQ(r.op(), r.result) << r.what;
        EXPECT_EQ(table.Values(), r.after) << r.what;
    }
    // A cell takes finite numbers only.
    for (const char* text : {"1e", "inf", "nan", "-inf", "1e40", "abc", ""}) {
        // A refused text leaves the cell at its old value of 1. "1e40" is a valid number but
        // exceeds the range of a float, so it counts as not finite.
        table.SetValue(0, 0, wxString(text));
        EXPECT_EQ(table.GetValue(0), 1.0f) << text;
    }
    // The grid can also set cells as double, so that way in has to refuse the same values.
    table.SetValueAsDouble(0, 0, std::nan(""));
    EXPECT_EQ(table.GetValue(0), 1.0f);
    table.SetValue(0, 0, wxString(" -0.5 "));
    EXPECT_EQ(table.GetValue(0), -0.5f);
    EXPECT_EQ(table.GetValue(0, 0), "-0.5");
    // Rows past the end read as empty or zero, so a grid asking for a row that has just been
    // removed gets a harmless answer.
    EXPECT_EQ(table.GetValue(40, 0), "");
    EXPECT_EQ(table.GetValueAsDouble(40, 0), 0.0);
    EXPECT_EQ(table.GetNumberCols(), 1);
}

// --- the dialog ------------------------------------------------------------------------------

class FirDialogTest : public XOverTest {
protected:
    void SetUp() override
    {
        XOverTest::SetUp();
        Device(1);
        SelectName("DEV");
    }
    // Shows the dialog without a modal loop, so the test keeps control and can call its methods
    // directly. The returned pointer owns the dialog, which goes at the end of the test's scope
    // while its parent frame still exists.
    std::unique_ptr<FirDialog> Open(int out = 1)
    {
        auto d = std::make_unique<FirDialog>(frame, FirOf("DEV", out), "FIR filter edition");
        d->TransferDataToWindow();
        d->Show();
        guitest::Pump();
        return d;
    }
    void Clip(const wxString& text)
    {
        wxClipboardLocker lock;
        // The locker offers only operator!, hence the double negation: the clipboard must have
        // been opened.
        ASSERT_FALSE(!lock);
        // The clipboard takes ownership of the data object passed to SetData, so it is not deleted
        // here. Empty text clears the clipboard, which tests a paste with nothing to take.
        if (text.empty())
            wxTheClipboard->Clear();
        else
            wxTheClipboard->SetData(new wxTextDataObject(text));
    }
    wxString Clipped()
    {
        wxClipboardLocker lock;
        wxTextDataObject data;
        // The marker tells a clipboard without text from one that holds an empty text.
        if (!lock || !wxTheClipboard->GetData(data))
            return "<none>";
        return data.GetText();
    }
    void Click(FirDialog& d, int id)
    {
        wxCommandEvent event(wxEVT_BUTTON, id);
        d.GetEventHandler()->ProcessEvent(event);
        guitest::Pump();
    }
};

TEST_F(FirDialogTest, ReadsTheElementAndCopies)
{
    Set(Dev("DEV", kOut1 + "/FIR filter", "Label"), wxString("horn"));
    Set(Dev("DEV", kOut1 + "/FIR filter", "Coefficients"), gum::FloatVector{0.1f, 2, 3, 4, 5, 6});
    auto d = Open();
    EXPECT_EQ(d->Description()->GetValue(), "horn");
    EXPECT_EQ(d->TapCount()->GetValue(), 6);
    // The largest tap budget of the rule, the one at 44.1 kHz. The paste test uses 8193 values to
    // go one past it.
    EXPECT_EQ(d->TapCount()->GetMax(), 8192);
    EXPECT_EQ(d->Grid()->GetNumberRows(), 6);

    // Nothing selected: everything is copied and selected.
    Click(*d, FirDialog::kIdCopy);
    // The float nearest to 0.1 is slightly larger, and enough digits are written to get the same
    // float back when it is pasted. Values are separated by line feeds, with none after the last.
    EXPECT_EQ(Clipped(), "0.10000000149011611938\n2\n3\n4\n5\n6");
    EXPECT_TRUE(d->Grid()->IsInSelection(5, 0));
    d->Grid()->ClearSelection();
    // Rows count from 0, so rows 2 to 4 hold the values 3, 4 and 5.
    d->Grid()->SelectBlock(2, 0, 4, 0);
    Click(*d, FirDialog::kIdCopy);
    EXPECT_EQ(Clipped(), "3\n4\n5");
}

TEST_F(FirDialogTest, PasteAcceptsOnlyAListOfFiniteNumbers)
{
    Set(Dev("DEV", kOut1 + "/FIR filter", "Coefficients"), gum::FloatVector{1, 2});
    auto d = Open();
    wxString many;
    for (int i = 0; i < 8193; ++i)
        many += "0.5\n";
    // The dialog holds 1 and 2 beforehand, and each of these texts must leave them untouched. An
    // infinite or NaN value spoils the whole list, even when a good number stands before it.
    for (const wxString& text :
         {wxString(), wxString("abc\n1\n"), wxString("inf\n1"), wxString("1\nnan\n"), many}) {
        SCOPED_TRACE(text.Left(20).utf8_string());
        Clip(text);
        guitest::ModalAnswers answers(wxID_OK);
        Click(*d, FirDialog::kIdPaste);
        ASSERT_EQ(answers.Dialogs().size(), 1u);
        EXPECT_EQ(answers.Dialogs()[0].title, "Error");
        EXPECT_EQ(answers.Dialogs()[0].message, "Coefficient paste failed!");
        EXPECT_EQ(d->Table().Values(), (std::vector<float>{1, 2}));
    }
    // Text that is no number ends the list without spoiling it: the three values before it are
    // taken, and the 7 after it is not.
    Clip("0.5\n-0.25\n1e-3\nnot a number\n7\n");
    Click(*d, FirDialog::kIdPaste);
    EXPECT_EQ(d->Table().Values(), (std::vector<float>{0.5f, -0.25f, 1e-3f}));
    EXPECT_EQ(d->TapCount()->GetValue(), 3);
    // Pasting replaces the table; the three values from before do not remain behind the two new
    // ones.
    Clip("4\n5\n");
    Click(*d, FirDialog::kIdPaste);
    EXPECT_EQ(d->Table().Values(), (std::vector<float>{4, 5}));

    // The tap count grows and shrinks the table.
    d->TapCount()->SetValue(4);
    // Setting a wxSpinCtrl from code sends no event, so the test calls the handler itself.
    wxSpinEvent spin(wxEVT_SPINCTRL, FirDialog::kIdTapCount);
    d->OnTapCountChanged(spin);
    EXPECT_EQ(d->Table().Values(), (std::vector<float>{4, 5, 0, 0}));
}

TEST_F(FirDialogTest, ApplyWritesInTheSafeOrder)
{
    // Written before the recorder exists, so these writes do not show up in its list.
    Fir("DEV", 1, 100, true);
    TempFiles files;
    FirWrites record;
    {
        auto d = Open();
        // Clear and Apply: the label, no coefficients, "Enable" off without
        // a message.
        guitest::ModalAnswers answers(wxID_OK);
        Click(*d, FirDialog::kIdClear);
        EXPECT_EQ(d->Description()->GetValue(), "No FIR file loaded");
        // The same pair of calls, in the same order, that wxDialog makes when its OK button is
        // pressed. A false result from either keeps the dialog open.
        EXPECT_TRUE(d->Validate() && d->TransferDataFromWindow());
        EXPECT_TRUE(answers.Dialogs().empty());
        // The filter goes off while its old coefficients are still there, so it is at no moment on
        // with an empty set. No write of the label is expected, although it is read back below.
        EXPECT_EQ(record.writes, (std::vector<wxString>{"Out 1:Enable=off", "Out 1:Coefficients"}));
        EXPECT_FALSE(Read<bool>(Dev("DEV", kOut1 + "/FIR filter", "Enable")));
        EXPECT_TRUE(Read<gum::FloatVector>(Dev("DEV", kOut1 + "/FIR filter", "Coefficients")).empty());
        EXPECT_EQ(Read<wxString>(Dev("DEV", kOut1 + "/FIR filter", "Label")), "No FIR file loaded");
    }
    record.writes.clear();
    {
        // Import, then Apply: label and coefficients first, then on.
        auto d = Open();
        // Importing fills only the dialog. The list compared below starts empty before this call
        // and holds nothing but the three writes of Apply.
        ASSERT_TRUE(d->ImportFile(files.Taps("sub_low.txt", 300)));
        EXPECT_EQ(d->Description()->GetValue(), "sub_low");
        EXPECT_EQ(d->TapCount()->GetValue(), 300);
        EXPECT_TRUE(d->Validate() && d->TransferDataFromWindow());
        // 300 taps fit into the 3584 at 96 kHz, so the switch-on comes last, when the amplifier
        // would already have the new set.
        EXPECT_EQ(record.writes,
                  (std::vector<wxString>{"Out 1:Label", "Out 1:Coefficients", "Out 1:Enable=on"}));
        // A failed import says why and changes nothing.
        guitest::ModalAnswers answers(wxID_OK);
        EXPECT_FALSE(d->ImportFile(files.Write("bad.txt", "x\n")));
        ASSERT_EQ(answers.Dialogs().size(), 1u);
        EXPECT_EQ(answers.Dialogs()[0].title, "Import failed");
        EXPECT_EQ(
            answers.Dialogs()[0].message,
            "Could not import the coefficients: failed to parse the file.\nPlease check the file format.");
        EXPECT_EQ(d->TapCount()->GetValue(), 300);
    }
    record.writes.clear();
    {
        // At 192 kHz: the warning, and "Enable" off before the coefficients.
        Set<int32_t>(Dev("DEV", "Settings/Audio Sync", "Sample rate"), 5);
        // Cleared a second time, so that nothing written in answer to the rate change is counted
        // as part of Apply.
        record.writes.clear();
        auto d = Open();
        ASSERT_TRUE(d->ImportFile(files.Taps("hi.txt", 50)));
        guitest::ModalAnswers answers(wxID_OK);
        EXPECT_TRUE(d->Validate() && d->TransferDataFromWindow());
        ASSERT_EQ(answers.Dialogs().size(), 1u);
        EXPECT_EQ(answers.Dialogs()[0].title, "FIR filtering not available");
        // The previous 300 taps are still switched on here. Switching off first keeps the refused
        // set from becoming active the moment its coefficients are written. The set is stored all
        // the same, only not enabled.
        EXPECT_EQ(record.writes,
                  (std::vector<wxString>{"Out 1:Enable=off", "Out 1:Label", "Out 1:Coefficients"}));
    }
}

TEST_F(FirDialogTest, ApplyReportsARefusedWriteAndStaysOnItsOutput)
{
    Set<int32_t>(Dev("DEV", "Settings/Audio Sync", "Sample rate"), 3);
    Fir("DEV", 1, 3000, true);
    auto d = Open(2);
    SelectOutput("Out 1");  // the selection moves; the dialog stays on output 2
    // Output 1 uses 3000 of the 3584 taps at 96 kHz, so 584 is the most that output 2 may still
    // switch on. Judged as output 1, the dialog would write over the 3000 taps checked below.
    d->Table().SetValues(std::vector<float>(584, 0.5f));
    EXPECT_TRUE(d->Validate() && d->TransferDataFromWindow());
    EXPECT_TRUE(Read<bool>(Dev("DEV", kOut2 + "/FIR filter", "Enable")));
    EXPECT_EQ(Read<gum::FloatVector>(Dev("DEV", kOut2 + "/FIR filter", "Coefficients")).size(), 584u);
    EXPECT_EQ(Read<gum::FloatVector>(Dev("DEV", kOut1 + "/FIR filter", "Coefficients")).size(), 3000u);

    // With this write level the dialog may no longer write the coefficients, while the test's own
    // writer still can.
    ASSERT_TRUE(writer->SetPropertyWriteLevel(Dev("DEV", kOut2 + "/FIR filter", "Coefficients"), 6));
    d->Table().SetValues(std::vector<float>(10, 0.25f));
    guitest::ModalAnswers answers(wxID_OK);
    // Returning false is how a wxDialog is told to stay open, so the user can see the reason and
    // keep the typed values.
    EXPECT_FALSE(d->TransferDataFromWindow());
    ASSERT_EQ(answers.Dialogs().size(), 1u);
    EXPECT_EQ(answers.Dialogs()[0].title, "Apply failed");
    EXPECT_EQ(answers.Dialogs()[0].message, "Could not write the FIR filter's Coefficients.");
    EXPECT_EQ(d->Table().GetNumberRows(), 10);  // the edits stay
    EXPECT_TRUE(d->IsShown());
}

// "Edit" in expert mode, the tap count set to 5, a coefficient typed into
// the grid's own cell editor and confirmed with Enter, then Apply or
// Cancel: the dialog closes and goes with the editor it used, and only
// Apply writes the edit.
TEST_F(XOverTest, FirDialogClosesAfterACellWasEdited)
{
    Device(1);
    XOverPanel* pane = Make();
    SelectName("DEV");
    Set(PathGuiMode, int32_t(0));
    Set(gum::Path("/Local/GUI", "Expert"), true);
    XOverEditPanel* ed = pane->Editor();
    // Checked with ASSERT because the same button opens a file dialog when it reads "Load", and
    // the rest of the test would then make no sense.
    ASSERT_EQ(ed->LoadButton()->GetLabel(), "Edit");
    for (const int button : {wxID_OK, wxID_CANCEL}) {
        SCOPED_TRACE(button == wxID_OK ? "Apply" : "Cancel");
        // Emptied for each pass: otherwise the values applied in the first pass would still be
        // stored when the second checks that Cancel wrote nothing.
        Set(Dev("DEV", kOut1 + "/FIR filter", "Coefficients"), gum::FloatVector{});
        guitest::ModalAnswers answers(wxID_CANCEL);
        bool edited = false;
        // The callback stands in for the user while the dialog is open, and its result is the
        // dialog's answer. It captures by reference, so the variables it uses must outlive the
        // Press() below.
        answers.OnDialog([&](wxDialog* dlg) {
            auto* fir = dynamic_cast<FirDialog*>(dlg);
            if (!fir)
                return int(wxID_NONE);
            fir->Show();
            guitest::Pump();
            // The stored set is empty, so this gives five rows of zeros to edit.
            fir->TapCount()->SetValue(5);
            wxSpinEvent spin(wxEVT_SPINCTRL, FirDialog::kIdTapCount);
            fir->OnTapCountChanged(spin);
            wxGrid* grid = fir->Grid();
            grid->SetFocus();
            grid->SetGridCursor(1, 0);
            grid->EnableCellEditControl();
            guitest::Pump();
            // Leaving early keeps "edited" at false, so the test fails at its check below and does
            // not hang in an open dialog.
            if (!grid->IsCellEditControlShown())
                return int(wxID_CANCEL);
            wxGridCellEditor* editor = grid->GetCellEditor(1, 0);
            auto* text = dynamic_cast<wxTextCtrl*>(editor->GetControl());
            // GetCellEditor adds a reference that the caller has to give back. The text control
            // stays valid, as the grid holds its own reference to the editor.
            editor->DecRef();
            if (!text)
                return int(wxID_CANCEL);
            text->SetValue("0.5");
            guitest::PressKey(text, WXK_RETURN);
            // Both must hold: the cell editor has closed, and its text has reached the table. A
            // value still waiting in the editor would not be applied.
            edited = !grid->IsCellEditControlEnabled() && fir->Table().GetValue(1) == 0.5f;
            // The dialog's own button, as a click sends it.
            wxCommandEvent click(wxEVT_BUTTON, button);
            click.SetEventObject(fir->FindWindow(button));
            fir->GetEventHandler()->ProcessEvent(click);
            guitest::Pump();
            // The pressed button is returned only if the dialog has closed by itself; otherwise
            // the answer differs from the expected one.
            return fir->IsShown() ? int(wxID_NONE) : button;
        });
        Press(ed->LoadButton());
        ASSERT_EQ(answers.Dialogs().size(), 1u);
        EXPECT_TRUE(edited);
        const auto stored = Read<gum::FloatVector>(Dev("DEV", kOut1 + "/FIR filter", "Coefficients"));
        if (button == wxID_OK) {
            // Only row 1 was typed into; the other four keep the zeros they got when the tap count
            // was raised.
            EXPECT_EQ(stored, (gum::FloatVector{0, 0.5f, 0, 0, 0}));
        } else {
            EXPECT_TRUE(stored.empty());
        }
    }
}

// --- the FIR row ------------------------------------------------------------------------------

TEST_F(XOverTest, FirRowVisibilityAndButtons)
{
    Device(1);
    XOverPanel* pane = Make();
    SelectName("DEV");
    XOverEditPanel* ed = pane->Editor();
    for (const auto& [version, shown] : std::vector<std::pair<wxString, bool>>{{"2.0.255.255", false},
                                                                               {"2.1.0.0", true},
                                                                               {"x.y", false},
                                                                               {"130.0.255.255", false},
                                                                               {"130.1.0.0", true},
                                                                               {"2.4.1.0", true}}) {
        Set(Dev("DEV", "About/Version", "ARM"), version);
        EXPECT_EQ(ed->IsFirRowShown(), shown) << version;
    }
    EXPECT_EQ(ed->LoadButton()->GetLabel(), "Load");
    Set(PathGuiMode, int32_t(0));
    Set(gum::Path("/Local/GUI", "Expert"), true);
    EXPECT_EQ(ed->LoadButton()->GetLabel(), "Edit");

    // "Edit" opens the dialog on the output selected at the click.
    SelectOutput("Out 3");
    {
        guitest::ModalAnswers answers(wxID_CANCEL);
        wxString opened;
        // The path is read while the dialog is open, since the dialog may be gone after Press().
        // Another kind of dialog would leave "opened" empty and fail the comparison.
        answers.OnDialog([&](wxDialog* dlg) {
            if (auto* fir = dynamic_cast<FirDialog*>(dlg))
                opened = fir->Element().ToString();
            return wxID_CANCEL;
        });
        Press(ed->LoadButton());
        EXPECT_EQ(opened, FirOf("DEV", 3).ToString());
        EXPECT_EQ(answers.Dialogs()[0].title, "FIR filter edition");
    }

    // "Enable" twice: on, then off; the button shows what is stored.
    Fir("DEV", 3, 128, false);
    // No other output has a set here, so 128 taps fit the budget at 96 kHz and the rule lets the
    // filter go on without a message.
    Press(ed->FirEnableButton());
    EXPECT_TRUE(Read<bool>(Dev("DEV", "Audio/Outputs/Out 3/FIR filter", "Enable")));
    EXPECT_EQ(ed->FirEnableButton()->GetColourRole(), int(kRoleHighlightEnabled));
    Press(ed->FirEnableButton());
    EXPECT_FALSE(Read<bool>(Dev("DEV", "Audio/Outputs/Out 3/FIR filter", "Enable")));
    EXPECT_EQ(ed->FirEnableButton()->GetColourRole(), int(kRoleWidgetBody));
    // A refused switch-on leaves the button off.
    ASSERT_TRUE(writer->SetPropertyWriteLevel(Dev("DEV", "Audio/Outputs/Out 3/FIR filter", "Enable"), 6));
    // "Enable" was left off by the press before, so this one asks for on and the write is refused.
    // The button has to show the stored state, not the one that was asked for.
    Press(ed->FirEnableButton());
    EXPECT_EQ(ed->FirEnableButton()->GetColourRole(), int(kRoleWidgetBody));

    // Below the element's read level: no order, both buttons locked.
    ASSERT_TRUE(writer->SetElementReadLevel(Dev("DEV", "Audio/Outputs/Out 3/FIR filter", ""), 3));
    guitest::Pump();
    // The 128 coefficients are still stored; the text is empty because the page may not read them.
    EXPECT_EQ(ed->OrderText()->GetLabel(), "");
    EXPECT_TRUE(ed->LoadButton()->IsLocked());
    EXPECT_TRUE(ed->FirEnableButton()->IsLocked());
}

// The dashboard makes the page only when it is first shown, after a device
// and an output were selected: the row shows that selection's state from the
// start, not only after the next selection change.
TEST_F(XOverTest, FirRowOfAPageMadeAfterTheSelection)
{
    Device(1);
    Fir("DEV", 2, 200, true);
    SelectName("DEV");
    SelectOutput("Out 2");
    for (const auto& [version, shown] :
         std::vector<std::pair<wxString, bool>>{{"2.0.255.255", false}, {"2.1.0.0", true}}) {
        SCOPED_TRACE(version);
        Set(Dev("DEV", "About/Version", "ARM"), version);
        // The page is made after version, device and output are in place, so no later change can
        // help it to the right state. Each pass needs a new page for that reason.
        XOverPanel* pane = Make();
        XOverEditPanel* ed = pane->Editor();
        EXPECT_EQ(ed->IsFirRowShown(), shown);
        if (shown) {
            EXPECT_EQ(ed->OrderText()->GetLabel(), "200");
            EXPECT_EQ(ed->FirEnableButton()->GetColourRole(), int(kRoleHighlightEnabled));
            EXPECT_TRUE(pane->System().GetFilter(2)->GetParams().enabled) << "the graph's FIR curve";
        }
        pane->Destroy();
        guitest::Pump();
    }
}

TEST_F(XOverTest, LoadingAFile)
{
    Device(1);
    // Leaves output 1 with 3584 - 3000 = 584 taps at 96 kHz, so the 500 of the first file fit and
    // the 600 of the second do not.
    Fir("DEV", 2, 3000, true);
    XOverPanel* pane = Make();
    SelectName("DEV");
    XOverEditPanel* ed = pane->Editor();
    TempFiles files;
    FirWrites record;

    // Fits: label and coefficients, then on.
    ASSERT_TRUE(ed->LoadFile(files.Taps("A very long file name for a horn loaded.txt", 500)));
    EXPECT_EQ(record.writes, (std::vector<wxString>{"Out 1:Label", "Out 1:Coefficients", "Out 1:Enable=on"}));
    // The file's name without its extension, cut after 32 characters, which here falls exactly at
    // the end of "horn".
    EXPECT_EQ(Read<wxString>(Dev("DEV", kOut1 + "/FIR filter", "Label")), "A very long file name for a horn");
    EXPECT_EQ(ed->OrderText()->GetLabel(), "500");
    EXPECT_TRUE(pane->System().GetFilter(2)->GetParams().enabled);

    // Over the budget: off first, label and coefficients, the warning.
    record.writes.clear();
    {
        guitest::ModalAnswers answers(wxID_OK);
        // Loading counts as successful even though the filter stays off: the file was read and
        // stored, and only the switch-on was refused.
        ASSERT_TRUE(ed->LoadFile(files.Taps("big.txt", 600)));
        ASSERT_EQ(answers.Dialogs().size(), 1u);
        EXPECT_EQ(answers.Dialogs()[0].title, "Max FIR taps reached");
        EXPECT_EQ(answers.Dialogs()[0].style & wxICON_MASK, wxICON_WARNING);
        EXPECT_TRUE(answers.Dialogs()[0].iconShown) << "the warning icon is asked for and must be seen";
    }
    // The 500 taps from before are on, so they go off before the larger set is written. The first
    // load had nothing to switch off and therefore shows no such entry.
    EXPECT_EQ(record.writes,
              (std::vector<wxString>{"Out 1:Enable=off", "Out 1:Label", "Out 1:Coefficients"}));
    EXPECT_EQ(Read<gum::FloatVector>(Dev("DEV", kOut1 + "/FIR filter", "Coefficients")).size(), 600u);

    // A file that is no coefficient list: the error, nothing written.
    record.writes.clear();
    {
        guitest::ModalAnswers answers(wxID_OK);
        EXPECT_FALSE(ed->LoadFile(files.Write("notes.txt", "hello\n")));
        ASSERT_EQ(answers.Dialogs().size(), 1u);
        EXPECT_EQ(answers.Dialogs()[0].title, "FIR file loading failed");
        EXPECT_EQ(
            answers.Dialogs()[0].message,
            "Could not load the coefficients: failed to parse the file.\nPlease check the file format.");
        EXPECT_EQ(answers.Dialogs()[0].style & wxICON_MASK, wxICON_ERROR);
        EXPECT_TRUE(answers.Dialogs()[0].iconShown) << "the error icon is asked for and must be seen";
    }
    // The file is parsed before anything is written, so the old set stays in place and in the
    // state it had.
    EXPECT_TRUE(record.writes.empty());

    // "Load" through the file dialog.
    const wxString path = files.Taps("sub.txt", 32);
    guitest::ModalAnswers answers;
    // Outside expert mode the button opens a file dialog. The callback picks the file in it as a
    // user would and confirms; any further message is answered with OK too.
    answers.OnDialog([&](wxDialog* dlg) {
        if (auto* fd = dynamic_cast<FileDialog*>(dlg)) {
            EXPECT_EQ(fd->GetMessage(), "Select a file to load");
            fd->SetPath(path);
            return int(wxID_OK);
        }
        return int(wxID_OK);
    });
    Press(ed->LoadButton());
    EXPECT_EQ(Read<wxString>(Dev("DEV", kOut1 + "/FIR filter", "Label")), "sub");
}

}  // namespace

// --- pictures ---------------------------------------------------------------------------------

namespace {

// Compares captured windows with stored pictures by name. It shares the fixture, so the pictures
// are taken from the same devices and page as the other tests use.
class XOverShots : public XOverTest {
protected:
    void Shoot(wxWindow* w, const char* name)
    {
        // Brought to the front and given time to paint, so that another window does not cover what
        // is captured.
        wxGetTopLevelParent(w)->Raise();
        guitest::Pump();
        const wxImage shot = guitest::Capture(w);
        ASSERT_TRUE(shot.IsOk());
        EXPECT_TRUE(guitest::MatchesShot(shot, name));
    }
};

TEST_F(XOverShots, Pages)
{
    Device(1);
    SetMode(1);
    const wxString x = kOut1 + "/X-over/";
    Set(Dev("DEV", x + "High-pass", "Frequency"), 60.0);
    Set<int32_t>(Dev("DEV", x + "High-pass", "Type"), 9);
    Set(Dev("DEV", x + "High-pass", "Enable"), true);
    Set(Dev("DEV", x + "Low-pass", "Frequency"), 1800.0);
    Set<int32_t>(Dev("DEV", x + "Low-pass", "Type"), 3);
    Set(Dev("DEV", x + "Low-pass", "Enable"), true);
    // A set that tilts the pass band: -3 dB low, +2 dB high.
    gum::FloatVector taps(256, 0.0f);
    // The sum of the taps sets the gain at the low end: 1 - 0.3 = 0.7, about -3.1 dB. At half the
    // sample rate the signs alternate, which gives 1 + 0.3 = 1.3, about +2.3 dB. The other 254
    // taps are zero and change only the order shown.
    taps[0] = 1.0f;
    taps[1] = -0.3f;
    Set(Dev("DEV", kOut1 + "/FIR filter", "Coefficients"), taps);
    Set(Dev("DEV", kOut1 + "/FIR filter", "Enable"), true);
    Set(Dev("DEV", kOut1 + "/FIR filter", "Label"), wxString("Main horn v3"));
    XOverPanel* pane = Make();
    SelectName("DEV");
    pane->Graph()->canvas->Refresh();
    Shoot(pane, "crossover");

    // Below 2.1 the FIR row is hidden, so this picture shows the page without it, although the set
    // is still stored and enabled.
    Set(Dev("DEV", "About/Version", "ARM"), wxString("2.0.3.1"));
    pane->Graph()->canvas->Refresh();
    Shoot(pane, "crossover-old-firmware");

    // Lives on the stack and is shown without a modal loop, so it is destroyed at the end of the
    // test, before the fixture removes the frame's children.
    FirDialog dialog(frame, FirOf("DEV", 1), "FIR filter edition");
    dialog.TransferDataToWindow();
    dialog.Show();
    Shoot(&dialog, "fir-dialog");
}

}  // namespace
