/*
 * Puts together the equaliser page: the response graph on top and, below a movable sash, an editor
 * with a band selector and two exchangeable pages. One filter system, owned by the page, is shared
 * by the graph and the editor and must outlive both. Changes in the tree reach the editor's
 * handlers, which read the whole band again, update its filter and the selector and then ask for a
 * repaint. User choices in the selector are written to the tree first and read back the same way.
 * Band 0 stands for the overview and the master switch, 1 to 12 for the bands, while filters are
 * indexed from 0.
 */
#include "gui/filters/peqpanel.h"

#include <algorithm>
#include <memory>

#include <wx/laywin.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include "dsp/filter.h"
#include "gui/pane/clipboard.h"
#include "gui/bode/bodecanvas.h"
#include "gui/bode/grapheq.h"
#include "gui/filters/peqpages.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "gum/utils.h"
#include "gumctrl/boundcontrols.h"
#include "model/gui_paths.h"
#include "model/names.h"
#include "widgets/bandselector.h"
#include "widgets/button.h"
#include "widgets/invisiblebook.h"
#include "widgets/popupmenu.h"
#include "widgets/resprov.h"
#include "model/device_path.h"

namespace {

// Filters hold their frequency as a fraction of the sampling rate. This rate serves until
// RefreshAllBands has read the device's own: 12500 Hz starts as 12500 / 96000, about 0.13.
constexpr double kInitialRate = 96000.0;
constexpr double kBellHz[peq::kBands] = {31, 63, 125, 200, 315, 500, 800, 1250, 2000, 3150, 6300, 12500};

}  // namespace

// --- the page --------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(PEQpanel, DecoratedPanel)
    EVT_SIZE(PEQpanel::OnSize)
    EVT_SASH_DRAGGED(PEQpanel::kSashId, PEQpanel::OnSashDragged)
    EVT_CONTEXT_MENU(PEQpanel::OnContextMenu)
wxEND_EVENT_TABLE()

PEQpanel::PEQpanel(wxWindow* parent, int output, FilterSystem* sibling)
    : DecoratedPanel(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, kPaneStyle,
                     "DecoratedPanel"),
      m_output(output)
{
    SetBackgroundColour(ResProv::GetDarkColour(kRoleWidgetBackground));
    // One filter per band, added in band order, because the rest of the code takes filter i to be
    // "Band i + 1". They exist before the graph and the editor, which are handed the system.
    for (double hz : kBellHz)
        m_filterSystem.AddFilter(
            std::make_unique<FilterBellSymm>(FilterParams{false, hz / kInitialRate, 0.0, 2.5}));

    m_graph = new GraphEq(this, wxID_ANY, output ? 1 : 0, kInitialRate, &m_filterSystem, sibling);

    m_sashWindow = new wxSashLayoutWindow(this, kSashId, wxDefaultPosition, wxDefaultSize,
                                          wxSW_BORDER | wxNO_BORDER | wxCLIP_CHILDREN, "layoutWindow");
    m_sashWindow->SetAlignment(wxLAYOUT_BOTTOM);
    m_sashWindow->SetOrientation(wxLAYOUT_HORIZONTAL);
    // Only the top edge can be dragged, as the window is docked at the bottom and borders the
    // graph there.
    m_sashWindow->SetSashVisible(wxSASH_TOP, true);
    m_sashWindow->SetForegroundColour(ResProv::GetDarkColour(kRoleWindowBackground));
    m_sashWindow->SetBackgroundColour(ResProv::GetDarkColour(kRoleWindowBackground));
    m_sashWindow->SetDefaultSize(wxSize(-1, kInitialEditorHeight));

    // Made after the graph, since its constructor takes the filter system from the graph's canvas.
    m_editor = new PEQEditPanel(m_sashWindow, m_graph, output);
    // A page lower than this scrolls in the dashboard.
    SetMinSize(wxSize(-1, m_graph->LeastHeight() + kLeastEditorHeight));
}

// Members are destroyed before the base class would delete the child windows, so the children have
// to be destroyed explicitly here.
PEQpanel::~PEQpanel()
{
    // The graph and the editor point into the filter system: they go first.
    DestroyChildren();
}

void PEQpanel::LayoutAreas()
{
    // The height the user gave the sash stays for a larger window.
    const int room = GetClientSize().y - m_graph->LeastHeight();
    // With a least graph height of 200 and a client height of 500, the editor may take 300: a wish
    // of 350 is cut to 300 for now, but m_editorHeight keeps 350. The editor never gets less than
    // kLeastEditorHeight unless the user chose less.
    m_sashWindow->SetDefaultSize(
        wxSize(-1, room < m_editorHeight ? std::max(room, kLeastEditorHeight) : m_editorHeight));
    // The docked sash window takes its height first and the graph fills what is left.
    wxLayoutAlgorithm().LayoutWindow(this, m_graph);
}

// The page has no sizer: its areas are laid out by LayoutAreas. The toolkit
// would take the rectangle its areas last covered as its best size, so a
// page laid out in a larger window kept that width when the window was made
// smaller (the dashboard scrolled it sideways and cut it at the right). Its
// least width is the graph's instead (the editor's rows wrap or stand below
// one another in the width they are given, so their sizers' least width is
// that of one row, wider than they need); the least height is set as the
// minimum size.
wxSize PEQpanel::DoGetBestSize() const
{
    return wxSize(m_graph->GetEffectiveMinSize().x, m_graph->LeastHeight() + kLeastEditorHeight);
}

void PEQpanel::OnSize(wxSizeEvent&)
{
    LayoutAreas();
}

void PEQpanel::OnSashDragged(wxSashEvent& event)
{
    // A drag that ended out of range has no usable rectangle, so the old height is kept.
    if (event.GetDragStatus() == wxSASH_STATUS_OUT_OF_RANGE)
        return;
    if (event.GetId() == kSashId) {
        m_editorHeight = event.GetDragRect().height;
        m_sashWindow->SetDefaultSize(wxSize(-1, m_editorHeight));
    }
    LayoutAreas();
}

void PEQpanel::OnContextMenu(wxContextMenuEvent& event)
{
    wxMenu menu;
    if (Clipboard* clipboard = Clipboard::Get())
        clipboard->AppendMenuItems(peq::PeqPath(m_output), &menu);
    // A context menu opened from the keyboard carries no position; it then appears in the page's
    // top left corner.
    const wxPoint at =
        event.GetPosition() == wxDefaultPosition ? wxPoint(0, 0) : ScreenToClient(event.GetPosition());
    ShowPopupMenu(this, menu, at);
}

// --- the editor --------------------------------------------------------------------

PEQEditPanel::PEQEditPanel(wxWindow* parent, GraphEq* graph, int output)
    : Pane(parent, wxID_ANY),
      m_graph(graph),
      m_filterSystem(graph->canvas->system),
      m_output(output)
{
    auto* main = new wxBoxSizer(wxVERTICAL);

    auto* row1 = new wxBoxSizer(wxHORIZONTAL);
    AddDecoration(row1, kCornersAll);
    main->Add(row1, 0, wxEXPAND | wxALL, 5);
    m_bandSelector =
        Interactive(new BandSelector(this, wxID_ANY, peq::kBands, wxDefaultPosition, wxSize(-1, 40)));
    // The pictures must match the bell filters the page starts with, because UpdateGraphBand
    // changes a picture only when the type differs from that of the current filter.
    for (int n = 1; n <= peq::kBands; ++n)
        m_bandSelector->SetBandImage(n, peq::kFirstTypeImage);
    row1->Add(m_bandSelector, 1, wxALL, 5);

    auto* row2 = new wxBoxSizer(wxHORIZONTAL);
    AddDecoration(row2, kCornersAll);
    main->Add(row2, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    m_book = new InvisibleBook(this);
    row2->Add(m_book, 1, wxEXPAND | wxALL, 5);
    m_overview = Interactive(new PEQOvwPanel(m_book, graph, output));
    // The order of the pages matters: the selection handlers address the table as page 0 and the
    // band page as page 1.
    m_book->AddPage(m_overview, "Overview", true);
    m_bandEditor = Interactive(new PEQBandPanel(m_book, output));
    m_book->AddPage(m_bandEditor, "Edit", false);

    SetSizer(main);
    Bind(EVT_BANDSELECTOR, &PEQEditPanel::OnBandSelected, this);

    m_peqPath = peq::PeqPath(output);
    // The output graph is redrawn on any crossover change, hence the wildcards. For an input the
    // path stays root, which OnPropertyChanged tests before matching it.
    if (output) {
        m_xoverPath = model::DevicePath::SelectedOutput(kNameXOver) + gum::Path("*", "*");
        Subscribe(m_xoverPath);
    }
    m_sampleRatePath = PathDeviceSampleRate;
    Subscribe(m_sampleRatePath);
    m_enablePath = m_peqPath.WithProperty(gum::Intern("Enable"));
    Subscribe(m_enablePath);
    // The wildcards match every property of every element below the equaliser, so one subscription
    // covers all bands.
    m_bandsPath = m_peqPath;
    m_bandsPath.Append(gum::Intern("*"));
    m_bandsPath.SetProperty(gum::Intern("*"));
    Subscribe(m_bandsPath);
    // Disables both pages and the selector, subscribes "Online" and the mode.
    FinishConstruction();
    // The band chosen before the page was made is shown as one chosen now.
    CallAfter([this] { OnVariableChanged(BandVariable()); });
}

PEQEditPanel::~PEQEditPanel() = default;

// The same variable is the last element of the band page's paths, so setting it moves that page's
// controls to the band.
gum::PathName PEQEditPanel::BandVariable() const
{
    return m_output ? kNameSelectedPeqBandOut : kNameSelectedPeqBandIn;
}

// Bands count from 1 here, so a filter index needs 1 added before the call.
gum::Path PEQEditPanel::BandElement(int band) const
{
    gum::Path path = m_peqPath;
    path.Append(gum::Intern(wxString::Format("Band %u", unsigned(band))));
    return path;
}

// Outputs may always be edited, inputs only up to sampling rate index 3. If the index cannot be
// read it stays 0 and editing is allowed.
bool PEQEditPanel::AllowsEnable()
{
    if (m_output)
        return true;
    int32_t index = 0;
    Read(m_sampleRatePath, index);
    return index <= 3;
}

void PEQEditPanel::RedrawGraph()
{
    // Refresh(false) only queues a paint, without erasing the background, so the many calls made
    // while all bands are read end in few repaints.
    m_graph->canvas->curvesChanged = true;
    m_graph->canvas->Refresh(false);
}

void PEQEditPanel::OnBandSelected(BandSelectorEvent& event)
{
    const int i = event.GetBand();
    const bool e = event.IsEnabled();
    if (i < 0 || i > peq::kBands)
        return;
    // Set before ReadBand runs, because UpdateGraphBand compares against it to decide whether the
    // knobs on the band page must be shown or hidden.
    m_selectedBand = i;
    bool locked = false;
    m_bandSelector->IsBandLocked(i, locked);
    gum::Tree* tree = gum::Tree::Get();
    if (i != 0) {
        // The write first; what the tree then holds is what every view shows.
        const gum::Path band = BandElement(i);
        // A locked band can still be selected and viewed; only the write of its switch is left
        // out.
        if (!locked)
            gum::GuardedSet<bool>(tree, GetLevel(), this, band.WithProperty(gum::Intern("Enable")),
                                  &gum::Property::SetValue, e);
        m_filterSystem->SelectFilter(i - 1);
        m_book->SetSelection(1);
        // Reads back what the tree holds, so a refused write puts the selector's switch right
        // again.
        ReadBand(band);
        // Setting the variable last moves the band page's bound controls to this band and tells
        // other views of it.
        tree->SetVariable(BandVariable(), band.GetLast());
    } else {
        m_book->SetSelection(0);
        if (!locked)
            gum::GuardedSet<bool>(tree, GetLevel(), this, m_enablePath, &gum::Property::SetValue, e);
        m_filterSystem->UnselectFilter();
        UpdateMasterEnable();
    }
    RedrawGraph();
}

void PEQEditPanel::OnVariableChanged(gum::PathName variable)
{
    if (variable == SelectedDeviceVariable())
        UpdateEnable();
    if (variable == BandVariable()) {
        const gum::PathName value = gum::LookupVariable(variable);
        if (value.Text().empty()) {
            m_selectedBand = 0;
            m_book->SetSelection(0);
            m_bandSelector->SetSelection(0);
        } else {
            // BandIndex counts from 0, the selector from 1: "Band 3" gives 2 and selects 3. A
            // value that names no band in range leaves the selection alone.
            const int b = gum::BandIndex(value);
            if (b >= 0 && b < peq::kBands) {
                m_selectedBand = b + 1;
                m_book->SetSelection(1);
                m_bandSelector->SetSelection(b + 1);
            }
        }
    }
    UpdateLocks();  // ends with every band read again
    UpdateMasterEnable();
    // Comes after the bands have been read, since it takes the visible fields from the filters and
    // not from the tree.
    m_overview->ShowBandParameters();
}

void PEQEditPanel::OnPropertyChanged(const gum::Path& path)
{
    // The specific paths are tested first; whatever matches none of them is taken as a band's
    // property.
    if (path.Matches(m_enablePath)) {
        UpdateMasterEnable();
    } else if (path.Matches(PathDeviceOnline) || path.Matches(PathGuiMode) ||
               path.Matches(m_sampleRatePath)) {
        UpdateEnable();
    } else if (!m_xoverPath.IsRoot() && path.Matches(m_xoverPath)) {
        RedrawGraph();
    } else {
        // The path still carries the changed property. ReadBand strips it and reads all the band's
        // values, as the filter is set from all of them together.
        ReadBand(path);
        m_overview->ShowBandParameters();
    }
}

void PEQEditPanel::OnElementChanged(const gum::Path&)
{
    UpdateLocks();
}

void PEQEditPanel::UpdateLocks()
{
    const int level = GetLoginLevel();
    uint32_t read = 0, write = 0;
    GetPropertyReadLevel(m_enablePath, read);
    GetPropertyWriteLevel(m_enablePath, write);
    // Without read access the switch is hidden and also locked; without write access it is locked
    // but visible. User level 1 with read 0 and write 2 is the second case. The bands below follow
    // the same rule.
    const bool hiddenAll = level < int(read);
    bool lockedAll = hiddenAll || level < int(write);
    for (int n = 1; n <= peq::kBands; ++n) {
        uint32_t r = 0, w = 0;
        const gum::Path band = BandElement(n);
        GetElementReadLevel(band, r);
        GetElementWriteLevel(band, w);
        const bool hidden = level < int(r);
        const bool locked = hidden || level < int(w);
        m_bandSelector->LockBand(n, locked);
        m_bandSelector->HideBand(n, hidden);
        // A single locked band also locks the master switch, which acts on all bands, whereas
        // hiding it depends on its own read level alone.
        lockedAll = lockedAll || locked;
    }
    m_bandSelector->LockBand(0, lockedAll);
    m_bandSelector->HideBand(0, hiddenAll);
    // Done after the locks are set, because the access levels also decide whether ReadBand shows a
    // band as enabled.
    RefreshAllBands();
    m_bandSelector->Refresh();
}

void PEQEditPanel::UpdateMasterEnable()
{
    // An unreadable switch counts as on. The selector, the filter system and the canvas each keep
    // this state, so all three are set together.
    bool enable = true;
    Read(m_enablePath, enable);
    m_bandSelector->EnableBand(0, enable);
    m_bandSelector->Refresh();
    m_filterSystem->SetSystemEnabled(enable);
    m_graph->canvas->SetFunctionEnabled(enable);
    RedrawGraph();
}

void PEQEditPanel::RefreshAllBands()
{
    int32_t index = 0;
    // Without a sampling rate no band can be placed on the graph, so the old curves stay.
    if (!Read(m_sampleRatePath, index))
        return;
    // The rate comes first, as UpdateGraphBand divides by it: 1000 Hz is 0.0104 at 96000 but
    // 0.0208 at 48000.
    m_graph->canvas->SetSampleRate(SampleRateFromIndex(index));
    for (int n = 1; n <= peq::kBands; ++n)
        ReadBand(BandElement(n));
}

void PEQEditPanel::ReadBand(const gum::Path& bandPath)
{
    const int index = gum::BandIndex(bandPath.GetLast());
    // Besides names outside the band range, this refuses an index for which the system has no
    // filter.
    if (index < 0 || index >= peq::kBands || index >= m_filterSystem->GetFilterCount())
        return;
    const gum::Path element = bandPath.ElementPath();
    uint32_t readLevel = 0;
    GetElementReadLevel(element, readLevel);
    const bool readable = GetLoginLevel() >= int(readLevel);

    // These values stand in for any property that cannot be read.
    bool enable = false;
    int32_t type = 0;
    double frequency = 1000.0, gain = 0.0, q = 2.5;
    Read(element.WithProperty(gum::Intern("Enable")), enable);
    Read(element.WithProperty(gum::Intern("Type")), type);
    Read(element.WithProperty(gum::Intern("Frequency")), frequency);
    Read(element.WithProperty(gum::Intern("Gain")), gain);
    Read(element.WithProperty(gum::Intern("Q")), q);
    // A band the user may not read is treated as disabled, whatever was read for it.
    if (!readable)
        enable = false;
    UpdateGraphBand(index, frequency, gain, q, enable, type);
    RedrawGraph();
    m_bandSelector->Refresh();
}

void PEQEditPanel::UpdateGraphBand(int i, double f, double g, double q, bool e, int t)
{
    const double fs = m_graph->canvas->sampleRate;
    m_bandSelector->EnableBand(i + 1, e);
    Filter* filter = m_filterSystem->GetFilter(i);
    if (!filter)
        return;
    // A filter's type is fixed, so a new type means a new filter made from the old one and put in
    // its place; otherwise only the values are set.
    if (filter->GetType() != t) {
        m_bandSelector->SetBandImage(i + 1, peq::kFirstTypeImage + t);
        m_filterSystem->SetBandFilter(i, CreateIIRFilter(filter, t), f / fs, g, q, e);
        // Fetched again because the old pointer refers to the filter that was just replaced.
        filter = m_filterSystem->GetFilter(i);
    } else {
        m_filterSystem->SetBand(i, f / fs, g, q, e);
    }
    // m_selectedBand is 0 on the overview, which gives -1 here and matches no band, so the knobs
    // are then left alone. The unit button goes with the width knob, as it has no use without Q.
    if (i == m_selectedBand - 1) {
        m_bandEditor->FrequencyKnob()->Show(filter->HasFrequency());
        m_bandEditor->GainKnob()->Show(filter->HasGain());
        m_bandEditor->WidthKnob()->Show(filter->HasQ());
        m_bandEditor->WidthModeButton()->Show(filter->HasQ());
    }
}
