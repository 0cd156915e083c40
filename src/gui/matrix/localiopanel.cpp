/*
 * Builds and runs the pages on which the user sets the selected device's input and output
 * connectors. Each page's constructor has a short-lived Builder create the columns, pair groups
 * and controls and bind them by path to the device's properties; the page keeps the pointers it
 * needs later and ends with FinishIOPane. From then on, a change of a watched input mode or a call
 * of UpdatePaneState decides which SRC bypass boxes show. On the processor pages a new maximum
 * output level passes through RescaleLimiter, which also rewrites limiter thresholds. The vectors
 * of per-pair controls share one order, input pair AB before CD, and the code indexes them by pair
 * number.
 */
#include "gui/matrix/localiopanel.h"

#include <algorithm>

#include <wx/sizer.h>

#include "gum/guarded.h"
#include "gum/tree.h"
#include "gumctrl/boundmeters.h"
#include "model/device_path.h"
#include "model/gui_paths.h"
#include "model/names.h"
#include "widgets/resprov.h"
#include "widgets/sidebysidesizer.h"
#include "widgets/statictext.h"
#include "widgets/textrule.h"

namespace {

constexpr int kLabelWidth = 150;
constexpr int kLayoutBoxWidth = 160;
// Window ids of the SRC bypass boxes, indexed by input pair: entry 0 for AB, entry 1 for CD.
constexpr int kSrcIdsProcessor[2] = {7205, 7206};
constexpr int kSrcIdsAmplifier[2] = {7201, 7202};
// Hidden groups and boxes keep their place.
constexpr int kKeep = wxRESERVE_SPACE_EVEN_IF_HIDDEN;

// The Local IO settings of the selected device's inputs or outputs.
constexpr bool kInputs = true;
constexpr bool kOutputs = false;

gum::Path LocalIo(bool inputs, const wxString& property = wxString())
{
    return model::DevicePath::MakeLocalIo(kNameSelectedDevice, inputs, property);
}

wxString PairLetters(int pair)
{
    // Pair 0 gives "AB" and pair 1 gives 'A' + 2 and 'B' + 2, so "CD". The result becomes part of
    // property names such as "In CD mode", so its form must match them exactly.
    return wxString::Format("%c%c", char('A' + 2 * pair), char('B' + 2 * pair));
}

// The pieces every local I/O page is built of.
class Builder {
public:
    // `interactive` registers a control with the pane's enabling.
    Builder(Pane& pane, std::function<void(wxWindow*)> interactive)
        : m_pane(pane),
          m_interactive(std::move(interactive))
    {}

    // A column of the page: a box with its title and the padlock of
    // `element` (returned in `padlock`) at the top.
    wxBoxSizer* Column(const wxString& title, bool inputs, GumPadlock*& padlock)
    {
        auto* column = new wxBoxSizer(wxVERTICAL);
        m_pane.AddDecoration(column, DecoratedPanel::kCornersAll);
        // The padlock is handed back through the reference as well as placed in the header, so
        // that the page can keep it in a member.
        padlock = Padlock(inputs);
        column->Add(Header(ColumnTitle(title), padlock), 0, wxALIGN_CENTRE_HORIZONTAL);
        return column;
    }

    // A column title in the text colour.
    TitleStaticText* ColumnTitle(const wxString& text)
    {
        auto* t = new TitleStaticText(&m_pane, wxID_STATIC, text);
        t->SetForegroundColour(ResProv::GetLightColour(kRoleText));
        return t;
    }
    // A caption beside a control outside the pair groups.
    StaticText* Caption(const wxString& text)
    {
        auto* t = new StaticText(&m_pane, wxID_STATIC, text);
        t->SetForegroundColour(ResProv::GetLightColour(kRoleText));
        return t;
    }
    // A read-only padlock of the element: shows whether the user may change it.
    GumPadlock* Padlock(bool inputs)
    {
        auto* p = new GumPadlock(&m_pane, wxString(), 0, wxID_ANY, wxDefaultPosition, wxSize(20, 20));
        p->SetReadOnly(true);
        p->SetPath(LocalIo(inputs));
        return p;
    }
    // A column header: title and padlock.
    wxSizer* Header(wxWindow* title, wxWindow* padlock)
    {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(title, 0, wxALIGN_CENTRE_VERTICAL | wxALL, 5);
        row->Add(padlock, 0, wxALIGN_CENTRE_VERTICAL | wxALL, 5);
        return row;
    }
    GumSegmentedButtons* Buttons(const std::vector<wxString>& labels, bool inputs, const wxString& property,
                                 bool inGroup)
    {
        // A label's position in the list is the index that the rest of the code works with:
        // UpdateSrcVisibility compares input modes with 0 and 1, and RescaleLimiter turns level
        // indices into dB. Reordering a list changes what a stored value means.
        auto* b = new GumSegmentedButtons(&m_pane, wxID_ANY, labels.data(), labels.size());
        b->ShowLockIcon(false);
        if (inGroup)
            b->SetBackgroundColour(GroupFill());
        b->SetPath(LocalIo(inputs, property));
        return b;
    }
    LabelField* Label(bool inputs, const wxString& property)
    {
        auto* f = new LabelField(&m_pane);
        f->SetPath(LocalIo(inputs, property));
        return f;
    }
    GumCheckBox* SrcBox(int id, int pair)
    {
        auto* box =
            new GumCheckBox(&m_pane, id, "AES-3 SRC Bypass", wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
        box->SetBackgroundColour(GroupFill());
        // The tick is set before SetPath, while the box has no path yet. The box also starts
        // hidden, and UpdateSrcVisibility shows it once the pair's mode calls for it.
        box->SetValue(true);
        box->Hide();
        // The property name is built from the pair letters, for example "AES AB SRC" for pair 0.
        box->SetPath(LocalIo(kInputs, "AES " + PairLetters(pair) + " SRC"));
        return box;
    }

    // A pair group: its title over a grid of captions and controls.
    struct Group {
        // The grid belongs to the box once PairGroup has added it. The box itself has no owner
        // until the page adds it to its own sizer, so each group that is made must also be placed.
        wxBoxSizer* box;
        wxFlexGridSizer* grid;
    };
    Group PairGroup(const wxString& title)
    {
        Group g;
        g.box = new wxBoxSizer(wxVERTICAL);
        m_pane.AddDecoration(g.box, DecoratedPanel::kCornersAll);
        m_pane.SetDecorationColour(g.box, GroupFill());
        auto* t = new TitleStaticText(&m_pane, wxID_STATIC, title);
        t->SetBackgroundColour(GroupFill());
        // The title has to stay the first item of the box: GroupShown looks at item 0 and expects
        // a window there.
        g.box->Add(t, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL | kKeep, 5);
        // Two columns, captions and controls, with gaps of 3 pixels between rows and 5 between
        // columns. Spare width goes to the control column.
        g.grid = new wxFlexGridSizer(2, 3, 5);
        g.grid->AddGrowableCol(1);
        g.box->Add(g.grid, 1, wxEXPAND | wxLEFT | wxRIGHT | kKeep, 5);
        return g;
    }
    // Fills one grid row with two cells. The grid places items purely by the order they are added,
    // so anything put into it directly must also come in twos, or later captions slide into the
    // control column.
    void Row(Group& g, const wxString& caption, wxWindow* control)
    {
        auto* c = new StaticText(&m_pane, wxID_STATIC, caption);
        c->SetBackgroundColour(GroupFill());
        g.grid->Add(c, 0, wxALIGN_RIGHT | wxALIGN_CENTRE_VERTICAL | kKeep);
        g.grid->Add(control, 0, wxALIGN_CENTRE_VERTICAL | kKeep);
    }
    // The same for several controls side by side, such as mode buttons with their SRC bypass box:
    // the whole sizer counts as one cell.
    void Row(Group& g, const wxString& caption, wxSizer* controls)
    {
        auto* c = new StaticText(&m_pane, wxID_STATIC, caption);
        c->SetBackgroundColour(GroupFill());
        g.grid->Add(c, 0, wxALIGN_RIGHT | wxALIGN_CENTRE_VERTICAL | kKeep);
        g.grid->Add(controls, 0, wxALIGN_CENTRE_VERTICAL | kKeep);
    }
    // Adds a strip of 5 pixels below the grid; call it after the last row.
    static void End(Group& g) { g.box->Add(5, 5, 0, kKeep); }

    // The label rows of the input pair `letters` ("AB") and of the output
    // pair from `first`; their fields are added to `fields`.
    void InputLabelRows(Group& g, const wxString& letters, std::vector<LabelField*>& fields)
    {
        // For "CD" this makes fields bound to "Label In C" and then "Label In D". Fields are
        // appended, so calling it pair by pair leaves the vector in channel order.
        for (int k = 0; k < 2; ++k) {
            const wxString in = wxString(letters[k]);
            LabelField* f = Label(kInputs, "Label In " + in);
            m_interactive(f);
            fields.push_back(f);
            Row(g, "Label " + in + ":", f);
        }
    }
    void OutputLabelRows(Group& g, unsigned first, std::vector<LabelField*>& fields)
    {
        // Takes the 1-based number of the pair's first output: 3 gives "Label Out 3" and "Label
        // Out 4".
        for (unsigned o = first; o <= first + 1; ++o) {
            LabelField* f = Label(kOutputs, wxString::Format("Label Out %u", o));
            m_interactive(f);
            fields.push_back(f);
            Row(g, wxString::Format("Label %u:", o), f);
        }
    }

    static wxColour GroupFill() { return ResProv::GetLightColour(kRoleWidgetBackground); }

private:
    // Held by reference: a Builder is a local of the page's constructor and must not outlive the
    // pane.
    Pane& m_pane;
    // Used for the label fields made inside the row methods. Buttons, SrcBox and Label only return
    // their control, and the caller has to register it.
    std::function<void(wxWindow*)> m_interactive;
};

}  // namespace

// --- label field -------------------------------------------------------------------

LabelField::LabelField(wxWindow* parent, wxWindowID id)
    : GumTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxSize(kLabelWidth, -1), 0)
{
    SetValidator(LabelValidator(kMaxLength));
}

// --- what every page has --------------------------------------------------------------

IOPane::IOPane(wxWindow* parent, wxWindowID id, bool srcForEveryDigitalMode)
    : Pane(parent, id),
      m_srcForEveryDigitalMode(srcForEveryDigitalMode)
{}

void IOPane::FinishIOPane()
{
    // Both paths must be set before the subscriptions and before anything calls
    // UpdateSrcVisibility, which reads them. The page must also have filled m_srcBoxes by now, as
    // that method indexes it without a check. Virtual calls made from here reach the overrides of
    // the class whose constructor is running, not those of a class derived from it; K3LocalIO adds
    // none.
    m_modeAB = PathSelectedDevice + kPathAudioLocalIoInputsInAbMode;
    m_modeCD = PathSelectedDevice + kPathAudioLocalIoInputsInCdMode;
    FinishConstruction();
    Subscribe(m_modeAB);
    Subscribe(m_modeCD);
}

void IOPane::OnWatchedProperty(const gum::Path& path)
{
    // A change of either mode refreshes both pairs, which is harmless because each box's state is
    // worked out afresh from its stored mode.
    if (path.Matches(m_modeAB) || path.Matches(m_modeCD))
        UpdateSrcVisibility();
}

void IOPane::UpdateSrcVisibility()
{
    // The order here must match m_srcBoxes, which the constructors fill with AB first.
    const gum::Path* modes[2] = {&m_modeAB, &m_modeCD};
    for (int pair = 0; pair < 2; ++pair) {
        int32_t mode = 0;
        // A mode that can't be read counts as 0, analog, so the box is hidden.
        if (!Read(*modes[pair], mode))
            mode = 0;
        // With mode 2, Dante in the three-entry lists, the box shows only if the page asked for
        // every digital mode. Mode 1 shows it on all pages and mode 0 on none.
        const bool show = m_srcForEveryDigitalMode ? mode != 0 : mode == 1;
        m_srcBoxes[pair]->Show(show);
    }
}

// --- processors ----------------------------------------------------------------------

LocalIOLayout LocalIOLayout::Processor()
{
    LocalIOLayout l;
    l.inputLevels = {"18 dBu", "21 dBu", "24 dBu", "27 dBu"};
    l.outputLevels = {"15 dBu", "18 dBu", "21 dBu", "24 dBu"};
    l.inputModes = {"Analog", "AES-3"};
    // Must equal the distance between neighbouring entries of outputLevels, here 18 - 15 = 3 dB,
    // because RescaleLimiter multiplies it by the change of index. The entries therefore need to
    // be evenly spaced and in rising order.
    l.rescaleStep = 3.0f;
    l.srcForEveryDigitalMode = true;
    return l;
}

LocalIOLayout LocalIOLayout::K3()
{
    LocalIOLayout l;
    l.inputLevels = {"21 dBu", "24 dBu"};
    l.outputLevels = {"15 dBu", "21 dBu"};
    // AES-3 has to stay at index 1, the value UpdateSrcVisibility tests for when the flag below is
    // false.
    l.inputModes = {"Analog", "AES-3", "Dante"};
    // The two output levels lie 21 - 15 = 6 dB apart.
    l.rescaleStep = 6.0f;
    l.srcForEveryDigitalMode = false;
    return l;
}

LocalIO::LocalIO(wxWindow* parent, wxWindowID id) : LocalIO(parent, id, LocalIOLayout::Processor()) {}

K3LocalIO::K3LocalIO(wxWindow* parent, wxWindowID id) : LocalIO(parent, id, LocalIOLayout::K3()) {}

LocalIO::LocalIO(wxWindow* parent, wxWindowID id, const LocalIOLayout& layout)
    : IOPane(parent, id, layout.srcForEveryDigitalMode),
      m_layout(layout)
{
    // The builder reaches Interactive through this lambda, so label fields join the pane's
    // enabling just like the controls registered directly below.
    Builder b(*this, [this](wxWindow* w) { Interactive(w); });

    // Inputs.
    wxBoxSizer* inputs = b.Column("Inputs", kInputs, m_inputsPadlock);
    auto* inputSettings = new wxFlexGridSizer(2, 5, 5);
    m_inputLevel = Interactive(b.Buttons(m_layout.inputLevels, kInputs, "Max level", false));
    inputSettings->Add(b.Caption("Max analog level:"), 0, wxALIGN_RIGHT | wxALIGN_CENTRE_VERTICAL);
    inputSettings->Add(m_inputLevel, 0, wxALIGN_CENTRE_VERTICAL);
    wxWindow* liftCaption = b.Caption("XLRs pin-1 lift");
    // The box has no text of its own, since its caption sits in the grid's left column like the
    // one above it.
    m_groundLift = Interactive(new GumCheckBox(this, wxID_ANY, wxEmptyString));
    m_groundLift->SetForegroundColour(ResProv::GetLightColour(kRoleText));
    m_groundLift->SetPath(PathSelectedDevice + kPathAudioLocalIoInputsGndLift);
    inputSettings->Add(liftCaption, 0, wxALIGN_RIGHT | wxALIGN_CENTRE_VERTICAL);
    inputSettings->Add(m_groundLift, 0, wxALIGN_CENTRE_VERTICAL);
    inputs->Add(inputSettings, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 5);

    auto* inputGroups = new wxFlexGridSizer(1, 5, 5);
    for (int pair = 0; pair < 2; ++pair) {
        const wxString letters = PairLetters(pair);
        // In a wx label a single ampersand marks a shortcut key, so it is doubled to show as one.
        // The same doubled text is the group's name in m_groups, and GroupShown must be asked with
        // it.
        Builder::Group g = b.PairGroup(wxString(letters[0]) + " && " + letters[1]);
        b.InputLabelRows(g, letters, m_inputLabels);
        auto* modeRow = new wxBoxSizer(wxHORIZONTAL);
        GumSegmentedButtons* mode =
            Interactive(b.Buttons(m_layout.inputModes, kInputs, "In " + letters + " mode", true));
        m_inputModes.push_back(mode);
        GumCheckBox* src = Interactive(b.SrcBox(kSrcIdsProcessor[pair], pair));
        // One box is added per pass, so its position equals the pair number.
        m_srcBoxes.push_back(src);
        modeRow->Add(mode, 0, wxALIGN_CENTRE_VERTICAL | kKeep);
        modeRow->Add(src, 0, wxALIGN_CENTRE_VERTICAL | wxLEFT | kKeep, 10);
        b.Row(g, "Mode:", modeRow);
        Builder::End(g);
        inputGroups->Add(g.box, 0, wxEXPAND | kKeep);
        m_groups.emplace_back(wxString(letters[0]) + " && " + letters[1], g.box);
        if (pair == 1)
            m_inputsCD = g.box;
    }
    inputs->Add(inputGroups, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 5);

    // Outputs.
    wxBoxSizer* outputs = b.Column("Outputs", kOutputs, m_outputsPadlock);
    auto* outputLevelRow = new wxBoxSizer(wxHORIZONTAL);
    m_outputLevel = Interactive(b.Buttons(m_layout.outputLevels, kOutputs, "Max level", false));
    outputLevelRow->Add(b.Caption("Max analog level:"), 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 5);
    outputLevelRow->Add(m_outputLevel, 0, wxALIGN_CENTRE_VERTICAL);
    outputs->Add(outputLevelRow, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 5);
    // The pair groups of both columns start at the same height.
    outputs->AddSpacer(std::max(liftCaption->GetBestSize().y, m_groundLift->GetBestSize().y) + 6);

    // Two groups per row: 1 and 2 beside 3 and 4, then 5 and 6 beside 7 and 8.
    auto* outputGroups = new wxFlexGridSizer(2, 5, 5);
    for (int pair = 0; pair < 4; ++pair) {
        // Pairs 0 to 3 start at outputs 1, 3, 5 and 7; pair 3 thus binds to "Out 78 mode".
        const unsigned first = 2 * pair + 1;
        const wxString title = wxString::Format("%u && %u", first, first + 1);
        Builder::Group g = b.PairGroup(title);
        b.OutputLabelRows(g, first, m_outputLabels);
        GumSegmentedButtons* mode = Interactive(b.Buttons(
            {"Analog", "AES-3"}, kOutputs, wxString::Format("Out %u%u mode", first, first + 1), true));
        m_outputModes.push_back(mode);
        b.Row(g, "Mode:", mode);
        Builder::End(g);
        outputGroups->Add(g.box, 0, wxEXPAND | kKeep);
        m_groups.emplace_back(title, g.box);
        if (pair == 3)
            m_outputs78 = g.box;
    }
    outputs->Add(outputGroups, 0, wxEXPAND | wxALL, 5);

    // Outputs beside the inputs, or below them in a narrow window.
    auto* row = new SideBySideSizer;
    row->Add(inputs, 0, wxEXPAND | wxALL, 5);
    row->Add(outputs, 0, wxEXPAND | wxALL, 5);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(row, 1, wxALIGN_CENTRE_HORIZONTAL | wxLEFT | wxRIGHT, 5);
    SetSizer(top);

    // Bound after the buttons' own handler, so it runs first and sees the
    // stored index before the change.
    m_outputLevel->Bind(wxEVT_COMBOBOX, &LocalIO::RescaleLimiter, this);

    // Must stay last, after the sizers are set and the vectors are filled.
    FinishIOPane();
}

bool LocalIO::GroupShown(const wxString& title) const
{
    // A group's state is read from its title window, which a recursive Show on the box switches
    // along with the rest. An unknown title or an empty box gives false. IsShown reports the
    // title's own flag, so the answer doesn't depend on whether the page itself is on screen.
    for (const auto& [name, sizer] : m_groups)
        if (name == title)
            return sizer->GetItemCount() > 0 && sizer->GetItem(size_t(0))->GetWindow()->IsShown();
    return false;
}

void LocalIO::UpdatePaneState()
{
    wxString model;
    if (ElementExists(PathSelectedDevice) && GetElementExType(PathSelectedDevice, model)) {
        // Reached only when the device exists and its model can be read; otherwise both groups
        // stay as they were. The one flag governs the second input pair and the fourth output pair
        // together.
        const bool fourInputs = model != wxString::FromUTF8("Sorvani-K\u00b2 26");
        GetSizer()->Show(m_inputsCD, fourInputs, true);
        GetSizer()->Show(m_outputs78, fourInputs, true);
        Layout();
    }
    // Has to follow the Show calls: showing a group recursively also shows its SRC bypass box
    // whatever the mode, and this puts the box back to what the mode asks for.
    UpdateSrcVisibility();
}

void LocalIO::RescaleLimiter(wxCommandEvent& event)
{
    // The stored index is read once before and once after OnButton, which is called here directly
    // so that the old value can still be seen.
    const gum::Path level = PathSelectedDevice + kPathAudioLocalIoOutputsMaxLevel;
    int32_t before = 0;
    Read(level, before);
    m_outputLevel->OnButton(event);
    int32_t after = before;
    Read(level, after);
    // Lowering the level raises the thresholds, and the reverse. With a step of 3, going from
    // index 3 (24 dBu) to index 1 (18 dBu) gives 3 * (3 - 1) = +6 dB: a threshold of -10 dBFS,
    // which was 14 dBu, becomes -4 dBFS, still 14 dBu. If the index hasn't changed, the result is
    // exactly zero and no threshold is written.
    const float delta = m_layout.rescaleStep * float(before - after);
    if (delta == 0.0f)
        return;

    gum::Tree* tree = gum::Tree::Get();
    // k is the first output of each pair: 1, 3, 5, 7.
    for (unsigned k = 1; k <= 7; k += 2) {
        int32_t mode = 0;
        if (!Read(LocalIo(kOutputs, wxString::Format("Out %u%u mode", k, k + 1)), mode))
            break;  // no such pair: the model has no more outputs
        if (mode != 0)
            continue;  // digital: its thresholds are in dBFS anyway
        // The mode belongs to the pair, but each of its two outputs has its own limiter.
        for (unsigned o = k; o <= k + 1; ++o) {
            const gum::Path limiter = model::DevicePath::MakeElement(
                kNameSelectedDevice, kNameOutputs, gum::Intern(wxString::Format("Out %u", o)), kNameLimiter);
            for (const char* name : {"RMS Threshold", "Peak Threshold"}) {
                const gum::Path threshold = limiter + gum::Path(wxString(), name);
                double t = 0.0;
                // A threshold that can't be read is skipped, and the others are still shifted.
                if (!Read(threshold, t))
                    continue;
                double shifted = float(t) + delta;
                // A threshold can't pass 0 dBFS: -5 shifted by +9 would be +4 and is stored as 0.
                // Written as a negated comparison, the test also turns a NaN into 0. There is no
                // lower bound here.
                if (!(shifted < 0.0))
                    shifted = 0.0;
                gum::GuardedSet<double>(tree, GetLevel(), this, threshold, &gum::Property::SetValue, shifted);
            }
        }
    }
}

// --- amplifiers -----------------------------------------------------------------

AmpIO::AmpIO(wxWindow* parent, wxWindowID id) : IOPane(parent, id, false)
{
    Builder b(*this, [this](wxWindow* w) { Interactive(w); });
    // Index 1 is AES-3, the only mode that shows the SRC bypass box, because the base was
    // constructed with false.
    const std::vector<wxString> modes = {"Analog", "AES-3", "Dante"};

    wxBoxSizer* inputs = b.Column("Inputs", kInputs, m_inputsPadlock);
    auto* inputGroups = new wxFlexGridSizer(1, 5, 5);
    for (int pair = 0; pair < 2; ++pair) {
        const wxString letters = PairLetters(pair);
        Builder::Group g = b.PairGroup(wxString(letters[0]) + " && " + letters[1]);
        b.InputLabelRows(g, letters, m_inputLabels);
        GumSegmentedButtons* mode = Interactive(b.Buttons(modes, kInputs, "In " + letters + " mode", true));
        m_inputModes.push_back(mode);
        b.Row(g, "Mode:", mode);
        GumCheckBox* src = Interactive(b.SrcBox(kSrcIdsAmplifier[pair], pair));
        m_srcBoxes.push_back(src);
        // An empty caption cell, so that the SRC bypass box lands in the control column under the
        // mode buttons.
        g.grid->Add(5, 5, 0, kKeep);
        g.grid->Add(src, 0, wxALIGN_CENTRE_VERTICAL | kKeep);
        Builder::End(g);
        inputGroups->Add(g.box, 0, wxEXPAND | kKeep);
    }
    inputs->Add(inputGroups, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 5);

    wxBoxSizer* outputs = b.Column("Outputs", kOutputs, m_outputsPadlock);
    // The order gives each choice its index, and the number of entries must agree with the count
    // of 5 passed to the combo box below.
    const wxString layouts[] = {"4 x 1-way", "2 x 2-way", "1 x 4-way", "2 x 1-way + 1 x 2-way",
                                "1 x 2-way + 2 x 1-way"};
    // Enabled and disabled with the other controls: a layout chosen while
    // it cannot reach the amplifier would be lost.
    m_layoutBox = Interactive(new GumComboBox(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                              wxSize(kLayoutBoxWidth, -1), 5, layouts, wxCB_READONLY));
    m_layoutBox->SetPath(PathSelectedDevice + kPathAudioOutputsLayout);
    auto* layoutRow = new wxBoxSizer(wxHORIZONTAL);
    layoutRow->Add(b.Caption("Layout:"), 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 5);
    layoutRow->Add(m_layoutBox, 0, wxALIGN_CENTRE_VERTICAL);
    outputs->Add(layoutRow, 0, wxEXPAND | wxALL, 5);
    auto* outputGroups = new wxFlexGridSizer(1, 5, 5);
    for (int pair = 0; pair < 2; ++pair) {
        const unsigned first = 2 * pair + 1;
        Builder::Group g = b.PairGroup(wxString::Format("%u && %u", first, first + 1));
        // These groups hold label rows only; the routing of all four outputs is set by the single
        // box above them.
        b.OutputLabelRows(g, first, m_outputLabels);
        Builder::End(g);
        outputGroups->Add(g.box, 0, wxEXPAND | kKeep);
    }
    outputs->Add(outputGroups, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 5);

    // Outputs beside the inputs, or below them in a narrow window.
    auto* columns = new SideBySideSizer;
    columns->Add(inputs, 0, wxEXPAND | wxALL, 5);
    columns->Add(outputs, 0, wxEXPAND | wxALL, 5);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(columns, 0, wxALIGN_CENTRE_HORIZONTAL | wxLEFT | wxRIGHT, 5);
    SetSizer(top);

    FinishIOPane();
}

void AmpIO::UpdatePaneState()
{
    // No group is hidden by model on this page, so the SRC bypass boxes are the only thing to
    // bring up to date.
    UpdateSrcVisibility();
}
