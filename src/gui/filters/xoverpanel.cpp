/*
 * Builds the crossover page of the selected output: a response graph above a draggable editor with
 * a high-pass box, a low-pass box and, when the device's firmware allows it, a FIR row. The
 * editor's controls write to the tree, and the page does not listen to the editor directly: it
 * subscribes to the same paths, rereads the values and copies them into its own filter system,
 * which the graph draws. Both classes use paths fixed at construction, so a change of device or
 * output calls for a reread, not for new subscriptions. The sample rate must be set on the canvas
 * before the crossover filters are updated, because their frequencies are stored as fractions of
 * it.
 */
#include "gui/filters/xoverpanel.h"

#include <map>
#include <memory>
#include <string>

#include <wx/laywin.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include "dsp/cascade.h"
#include "dsp/fir_file.h"
#include "dsp/fir_filter.h"
#include "gui/pane/clipboard.h"
#include "gui/pane/filedialog.h"
#include "gui/bode/bodecanvas.h"
#include "gui/filters/firdialog.h"
#include "gui/filters/firrules.h"
#include "gui/bode/grapheq.h"
#include "gum/guarded.h"
#include "gum/property.h"
#include "gum/tree.h"
#include "gum/utils.h"
#include "gumctrl/boundcontrols.h"
#include "model/device_path.h"
#include "model/gui_paths.h"
#include "model/names.h"
#include "model/templates.h"
#include "widgets/messagebox.h"
#include "widgets/popupmenu.h"
#include "widgets/resprov.h"
#include "widgets/scale.h"
#include "widgets/statictext.h"
#include "widgets/textrule.h"

namespace {

// The two colour roles show the state of the FIR enable button, which is a plain button and has no
// on/off state of its own here.
constexpr int kRoleOff = kRoleWidgetBody;
constexpr int kRoleOn = kRoleHighlightEnabled;

// The returned reference stays valid, because inserting into a std::map never moves its existing
// entries. The key is the text itself and not the pointer, so equal literals from different places
// share one entry.
const gum::PathName& Name(const char* text)
{
    // Interned once; interned names live for the whole process.
    static std::map<std::string, gum::PathName> names;
    auto it = names.find(text);
    if (it == names.end())
        it = names.emplace(text, gum::Intern(text)).first;
    return it->second;
}

const gum::Path& ExpertPath()
{
    // A function-local static is built at the first call, so it does not depend on the order in
    // which globals of other source files are initialised. The other path helpers below do the
    // same.
    static const gum::Path path("/Local/GUI", "Expert");
    return path;
}

const gum::Path& VersionPath()
{
    // Built once and kept for every later selection: UpdateFirVisibility reads this same path
    // again after the selected device changes.
    static const gum::Path path = PathSelectedDevice + kPathAboutVersionArm;
    return path;
}

const gum::Path& CrossoverPath()
{
    static const gum::Path path = model::DevicePath::SelectedOutput(kNameXOver);
    return path;
}

// The list keeps the order of XoverFilterTypeNames, so entry t of the combo box is the name of
// type t. Reordering or filtering it here would break that match.
const wxArrayString& CrossoverTypes()
{
    static const wxArrayString names = [] {
        wxArrayString list;
        for (std::size_t t = 0; t < kXoverFilterTypeCount; ++t)
            list.Add(wxString::FromUTF8(XoverFilterTypeNames[t]));
        return list;
    }();
    return names;
}

void ShowRole(Button* button, int role)
{
    // Setting the role only when it differs spares the button needless work, as RefreshFir runs on
    // each change of the coefficients or the enable flag.
    if (button->GetColourRole() != role)
        button->SetColourRole(role);
}

}  // namespace

// --- the editor ------------------------------------------------------------------------

XOverEditPanel::XOverEditPanel(wxWindow* parent)
    : DecoratedPanel(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, kPaneStyle,
                     "DecoratedPanel")
{
    // GetLevel() is handed to each guarded read and write below, so the level has to be set before
    // the constructor's first read, which is the Expert() call for the button label.
    SetLevel(Pane::kLevel);
    m_firCoefficientsPath = SelectedFirElement().WithProperty(Name("Coefficients"));
    m_firEnablePath = SelectedFirElement().WithProperty(Name("Enable"));
    SetBackgroundColour(ResProv::GetDarkColour(kRoleWidgetBackground));
    const wxColour text = ResProv::GetLightColour(kRoleText);
    // The caption helpers capture the text colour by reference, so they may be used only within
    // this constructor.
    auto label = [&](const wxString& caption, long style = 0) {
        auto* l = new StaticText(this, wxID_STATIC, caption, wxDefaultPosition, wxDefaultSize, style);
        l->SetForegroundColour(text);
        return l;
    };
    auto title = [&](const wxString& caption) {
        auto* t = new TitleStaticText(this, wxID_STATIC, caption);
        t->SetForegroundColour(text);
        return t;
    };

    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* column = new wxBoxSizer(wxVERTICAL);
    top->Add(column, 1, wxALIGN_CENTRE_HORIZONTAL | wxALL | wxRESERVE_SPACE_EVEN_IF_HIDDEN, 5);

    m_firSizer = new wxBoxSizer(wxHORIZONTAL);
    AddDecoration(m_firSizer, kCornersAll);
    column->Add(m_firSizer, 0, wxEXPAND | wxBOTTOM, 5);
    m_firSizer->Add(title("FIR file"), 0, wxALIGN_CENTRE_VERTICAL | wxLEFT, 10);
    m_firSizer->AddStretchSpacer(1);
    m_firSizer->Add(label("Description:", wxST_NO_AUTORESIZE), 0, wxALIGN_CENTRE_VERTICAL | wxALL, 5);
    m_labelCtrl = new GumTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(320, -1));
    m_labelCtrl->SetValidator(LabelValidator(kFirLabelLength));
    m_labelCtrl->SetPath(SelectedFirElement().WithProperty(Name("Label")));
    m_firSizer->Add(m_labelCtrl, 0, wxALIGN_CENTRE_VERTICAL | wxTOP | wxBOTTOM, 5);
    m_firSizer->Add(label("Order:"), 0, wxALIGN_CENTRE_VERTICAL | wxLEFT, 5);
    // The fixed width with wxST_NO_AUTORESIZE keeps the text from resizing itself whenever
    // RefreshFir writes another count.
    m_orderText =
        new StaticText(this, wxID_STATIC, wxString(), wxDefaultPosition, wxSize(160, -1), wxST_NO_AUTORESIZE);
    wxFont orderFont = ResProv::GetFont(1);  // Tahoma 11 px, bold
    orderFont.MakeBold();
    m_orderText->SetFont(orderFont);
    m_orderText->SetForegroundColour(text);
    m_firSizer->Add(m_orderText, 0, wxALIGN_CENTRE_VERTICAL | wxLEFT, 5);
    m_firSizer->AddStretchSpacer(3);
    // The page may be made after the expert switch was set at start-up: its
    // label follows what is set now, and every later change.
    m_loadButton = new Button(this, kIdLoad, Expert() ? "Edit" : "Load", wxDefaultPosition, wxSize(60, -1));
    m_firSizer->Add(m_loadButton, 0, wxALIGN_CENTRE_VERTICAL | wxALL, 5);
    m_firEnableButton = new Button(this, kIdFirEnable, "Enable", wxDefaultPosition, wxSize(60, -1));
    m_firEnableButton->SetColourRole(kRoleOff);
    m_firSizer->Add(m_firEnableButton, 0, wxALIGN_CENTRE_VERTICAL | wxTOP | wxBOTTOM | wxRIGHT, 5);
    // Both buttons carry the same window id: each is bound by its object.
    m_loadButton->Bind(wxEVT_BUTTON, &XOverEditPanel::OnLoadOrEdit, this);
    m_firEnableButton->Bind(wxEVT_BUTTON, &XOverEditPanel::OnFirEnable, this);

    // One row with two columns: a grid sizer gives all its cells the same size, so the two filter
    // boxes stay equally wide when the page is resized.
    auto* filters = new wxGridSizer(1, 2, 5, 5);
    column->Add(filters, 1, wxEXPAND);
    // Builds one filter box and returns its three controls through the reference parameters, which
    // are the panel's members. For the element "High-pass" the controls are bound to the Type,
    // Enable and Frequency properties of that element below the crossover path, so they need no
    // handlers in this class.
    auto box = [&](const wxString& caption, const char* element, int rotaryId, GumColourToggleButton*& enable,
                   GumComboBox*& type, GumRotary*& frequency) {
        const gum::Path path = CrossoverPath() + gum::Path(element);
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        AddDecoration(sizer, kCornersAll);
        filters->Add(sizer, 1, wxEXPAND);
        auto* left = new wxBoxSizer(wxVERTICAL);
        sizer->Add(left, 1, wxEXPAND | wxALL, 5);
        left->Add(title(caption), 0, 0);
        left->AddStretchSpacer(2);
        left->Add(label("Filter type:"), 0, 0);
        type = new GumComboBox(this, wxID_ANY, "Butterworth 6dB/oct", wxDefaultPosition, wxSize(240, -1),
                               CrossoverTypes(), wxCB_READONLY);
        type->SetPath(path.WithProperty(Name("Type")));
        left->Add(type, 0, wxTOP, 3);
        left->AddStretchSpacer(1);
        enable = new GumColourToggleButton(this, wxID_ANY, "Enable");
        enable->SetOnColourRole(kRoleOn);
        enable->SetPath(path.WithProperty(Name("Enable")));
        left->Add(enable, 0, 0);
        left->AddStretchSpacer(2);
        frequency = new GumRotary(this, rotaryId, 10, 1000, 20000, Law::kSpline, "Freq. (Hz)",
                                  wxDefaultPosition, wxSize(250, 250));
        frequency->SetScaleMarks(ScaleTable(kScaleFrequency));
        frequency->SetPath(path.WithProperty(Name("Frequency")));
        sizer->Add(frequency, 1, wxEXPAND | wxALL, 5);
    };
    box("High-Pass", "High-pass", kIdHighPassFrequency, m_hpEnable, m_hpType, m_hpFrequency);
    box("Low-Pass", "Low-pass", kIdLowPassFrequency, m_lpEnable, m_lpType, m_lpFrequency);
    m_lpFrequency->SetOptions(Rotary::ArcFromMax);

    SetSizer(top);

    // These subscriptions feed OnPropertyChanged and OnElementChanged. The filter boxes are
    // missing here because their controls carry their own paths.
    Subscribe(ExpertPath());
    Subscribe(SelectedFirElement());
    Subscribe(m_firCoefficientsPath);
    Subscribe(m_firEnablePath);
    Subscribe(VersionPath());
    // The dashboard may make the page after a device and an output were
    // selected: show that selection's row now rather than at the next change.
    UpdateFirVisibility();
}

XOverEditPanel::~XOverEditPanel() = default;

// Passes the state on to the nine input controls and leaves the panel window itself alone, so the
// captions are not disabled with them. The result is the requested state, not whether anything
// changed. A new input control must be added here, or it stays usable while the page is disabled.
bool XOverEditPanel::Enable(bool enable)
{
    m_labelCtrl->Enable(enable);
    m_loadButton->Enable(enable);
    m_firEnableButton->Enable(enable);
    m_hpEnable->Enable(enable);
    m_hpType->Enable(enable);
    m_hpFrequency->Enable(enable);
    m_lpEnable->Enable(enable);
    m_lpType->Enable(enable);
    m_lpFrequency->Enable(enable);
    return enable;
}

// The path is taken from the selected FIR element at each call. Callers in this class ignore the
// result and start from an empty or false value, so they must initialise the variable before the
// call.
template <typename T>
bool XOverEditPanel::ReadFir(const char* property, T& value) const
{
    return gum::GuardedGet<T>(gum::Tree::Get(), GetLevel(), SelectedFirElement().WithProperty(Name(property)),
                              &gum::Property::GetValue, value);
}

// Reads the switch anew at each call, so the label and the action of the load button are decided
// from the same stored value and not from a cached copy.
bool XOverEditPanel::Expert() const
{
    bool expert = false;
    gum::GuardedGet<bool>(gum::Tree::Get(), GetLevel(), ExpertPath(), &gum::Property::GetValue, expert);
    return expert;
}

bool XOverEditPanel::IsFirRowShown() const
{
    // The load button stands for the whole row, since UpdateFirVisibility shows or hides all items
    // of the sizer together. IsShown() gives the button's own flag, so the answer holds even while
    // the page itself is hidden.
    return m_loadButton->IsShown();
}

// The variable's name does not matter: another device can change the firmware version and another
// output the FIR data, and UpdateFirVisibility rereads both.
void XOverEditPanel::OnVariableChanged(gum::PathName)
{
    UpdateFirVisibility();
}

void XOverEditPanel::OnPropertyChanged(const gum::Path& path)
{
    if (path.Matches(VersionPath()))
        UpdateFirVisibility();
    else if (path.Matches(ExpertPath()))
        m_loadButton->SetLabel(Expert() ? "Edit" : "Load");
    else if (path.Matches(m_firCoefficientsPath) || path.Matches(m_firEnablePath))
        RefreshFir();
}

// A change of the element can alter who may read or write it, so the locks are worked out again
// along with the values shown.
void XOverEditPanel::OnElementChanged(const gum::Path&)
{
    RefreshFir();
}

void XOverEditPanel::UpdateFirVisibility()
{
    // Freeze and Thaw must stay paired, so do not add an early return between them. They keep the
    // row from flickering while its items are shown or hidden and laid out again.
    Freeze();
    wxString version;
    bool show = false;
    if (gum::GuardedGet<wxString>(gum::Tree::Get(), GetLevel(), VersionPath(), &gum::Property::GetValue,
                                  version))
        show = (ParseIPv4(version) & 0x7FFFFFFFu) > kLastFirmwareWithoutFir;
    // The values are refreshed before the row is shown, so it does not appear with those of the
    // previous selection.
    if (show)
        RefreshFir();
    m_firSizer->ShowItems(show);
    Layout();
    Refresh();
    Thaw();
}

// Applies the user's rights to the FIR row. With read level 1 and write level 2, a user at level 0
// sees a blank order and the off colour, a user at level 1 sees the real values but both buttons
// are locked, and a user at level 2 can use them.
void XOverEditPanel::RefreshFir()
{
    const int level = GetLoginLevel();
    uint32_t read = 0, write = 0;
    GetElementReadLevel(SelectedFirElement(), read);
    GetElementWriteLevel(SelectedFirElement(), write);
    // Starts locked, so that the branch for an unreadable element needs no unlocking rule: write
    // access counts only for a user who may also read.
    bool locked = true;
    if (level < int(read)) {
        m_orderText->SetLabel(wxString());
        ShowRole(m_firEnableButton, kRoleOff);
    } else {
        gum::FloatVector coefficients;
        ReadFir("Coefficients", coefficients);
        // The order shown is the number of stored coefficients, so a set of 512 values gives "512"
        // and an empty set gives "0".
        m_orderText->SetLabel(wxString::Format("%u", unsigned(coefficients.size())));
        bool enable = false;
        ReadFir("Enable", enable);
        ShowRole(m_firEnableButton, enable ? kRoleOn : kRoleOff);
        locked = level < int(write);
    }
    m_loadButton->SetLocked(locked);
    m_firEnableButton->SetLocked(locked);
    m_loadButton->Refresh();
    m_firEnableButton->Refresh();
}

// Toggles the value stored in the tree, not the colour of the button, so a display that lags
// behind cannot invert the user's request.
void XOverEditPanel::OnFirEnable(wxCommandEvent&)
{
    if (m_firEnableButton->IsLocked())
        return;
    bool enable = false;
    ReadFir("Enable", enable);
    bool wanted = !enable;
    // Only switching on has to pass the tap rule; switching off is always attempted. When the rule
    // refuses, wanted becomes false and the write below stores "off" again.
    if (wanted) {
        gum::FloatVector coefficients;
        ReadFir("Coefficients", coefficients);
        wanted = CheckFirTaps(*this, SelectedFirElement(), unsigned(coefficients.size()));
    }
    gum::GuardedSet<bool>(gum::Tree::Get(), GetLevel(), this, m_firEnablePath, &gum::Property::SetValue,
                          wanted);
    // What the tree holds now, whether or not the write was taken.
    bool stored = false;
    ReadFir("Enable", stored);
    ShowRole(m_firEnableButton, stored ? kRoleOn : kRoleOff);
}

void XOverEditPanel::OnLoadOrEdit(wxCommandEvent&)
{
    if (m_loadButton->IsLocked())
        return;
    // Expert mode edits the coefficients in a dialog, the normal mode replaces them from a file.
    // The switch is read at the click, so the button's label does not decide the branch.
    if (Expert()) {
        FirDialog dialog(this, ResolvedPath(SelectedFirElement()), "FIR filter edition");
        dialog.CentreOnScreen();
        dialog.ShowModal();
        return;
    }
    FileDialog dialog(this, "Select a file to load", wxString(), wxString(), "ASCII files (*.*) | *.*",
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    // Cancelling ends here, before anything is read from disk or written to the tree.
    if (dialog.ShowModal() != wxID_OK)
        return;
    LoadFile(dialog.GetPath());
}

// Returns false only when the file cannot be read as coefficients, and then the tree is untouched.
// A set that fails the tap rule still returns true: its label and coefficients are written, but
// the filter is switched off.
bool XOverEditPanel::LoadFile(const wxString& path)
{
    std::vector<float> coefficients;
    wxString error;
    if (!LoadFirCoefficients(path, coefficients, error)) {
        ShowMessageBox("Could not load the coefficients: " + error + ".\nPlease check the file format.",
                       "FIR file loading failed", wxOK | wxICON_ERROR, nullptr);
        return false;
    }
    gum::Tree* tree = gum::Tree::Get();
    const gum::Path& element = SelectedFirElement();
    // The rule is checked with the count of the new set, before any write, because the result
    // decides whether the enable flag is written before or after the coefficients.
    const bool allowed = CheckFirTaps(*this, element, unsigned(coefficients.size()));
    // The amplifier never runs a set the tap rule has not passed: off first
    // when it does not pass, on only after the new set is written.
    if (!allowed)
        gum::GuardedSet<bool>(tree, GetLevel(), this, m_firEnablePath, &gum::Property::SetValue, false);
    gum::GuardedSet<wxString>(tree, GetLevel(), this, element.WithProperty(Name("Label")),
                              &gum::Property::SetValue, FirLabelFromFile(path));
    gum::GuardedSet<gum::FloatVector>(tree, GetLevel(), this, m_firCoefficientsPath, &gum::Property::SetValue,
                                      coefficients);
    if (allowed)
        gum::GuardedSet<bool>(tree, GetLevel(), this, m_firEnablePath, &gum::Property::SetValue, true);
    // Rereads the row from the tree, so the order and the button show what was stored even if one
    // of the guarded writes was refused.
    UpdateFirVisibility();
    return true;
}

// --- the page ----------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(XOverPanel, Pane)
    EVT_SASH_DRAGGED(XOverPanel::kSashId, XOverPanel::OnSashDragged)
    EVT_SIZE(XOverPanel::OnSize)
    EVT_CONTEXT_MENU(XOverPanel::OnContextMenu)
wxEND_EVENT_TABLE()

XOverPanel::XOverPanel(wxWindow* parent) : Pane(parent, wxID_ANY)
{
    const gum::Path crossover = CrossoverPath();
    // The "*" property makes one path cover all properties of the filter element, for subscribing
    // as well as for matching. UpdateCrossover strips it with ElementPath() before it reads single
    // properties.
    m_highPassPath = crossover + gum::Path("High-pass", "*");
    m_lowPassPath = crossover + gum::Path("Low-pass", "*");
    m_firCoefficientsPath = SelectedFirElement().WithProperty(Name("Coefficients"));
    m_firEnablePath = SelectedFirElement().WithProperty(Name("Enable"));
    m_sampleRatePath = PathDeviceSampleRate;

    int32_t index = 3;
    // The index is set back to the default after a failed read, so the value used does not depend
    // on what the read left in the variable.
    if (!Read(m_sampleRatePath, index))
        index = 3;
    const double fs = SampleRateFromIndex(index);
    // The order of the AddFilter calls fixes the indices used by the update methods: 0 is the
    // high-pass, 1 the low-pass and 2 the FIR filter. Frequencies are fractions of the sample
    // rate: 50 Hz at 48000 Hz is stored as about 0.00104.
    m_system.AddFilter(std::make_unique<FilterButterworth>(FilterParams{false, 50 / fs, 0, 0}, 3, true, 4));
    m_system.AddFilter(
        std::make_unique<FilterButterworth>(FilterParams{false, 1000 / fs, 0, 0}, 3, false, 4));
    auto fir = std::make_unique<FilterFIR>();
    // The plain pointer is taken before ownership moves into the system. It stays usable because
    // filter 2 is never replaced in this class; UpdateCrossover swaps only filters 0 and 1.
    m_fir = fir.get();
    m_system.AddFilter(std::move(fir));

    m_graph = new GraphEq(this, wxID_ANY, 2, fs, &m_system, nullptr);
    m_sash =
        new wxSashLayoutWindow(this, kSashId, wxDefaultPosition, wxDefaultSize,
                               wxSW_3DSASH | wxSW_BORDER | wxNO_BORDER | wxCLIP_CHILDREN, "layoutWindow");
    m_sash->SetAlignment(wxLAYOUT_BOTTOM);
    m_sash->SetOrientation(wxLAYOUT_HORIZONTAL);
    m_sash->SetDefaultSize(wxSize(-1, m_editorHeight));
    m_sash->SetSashVisible(wxSASH_TOP, true);
    m_sash->SetBackgroundColour(ResProv::GetDarkColour(kRoleWindowBackground));
    m_editor = Interactive(new XOverEditPanel(m_sash));

    FinishConstruction();  // the editor disabled; "Online" and the mode
    Subscribe(SelectedFirElement().WithProperty(Name("*")));
    Subscribe(m_highPassPath);
    Subscribe(m_lowPassPath);
    Subscribe(m_firCoefficientsPath);
    Subscribe(m_firEnablePath);
    Subscribe(m_sampleRatePath);
}

XOverPanel::~XOverPanel()
{
    // The graph points into the filter system: the windows go first.
    DestroyChildren();
}

// Refresh(false) queues a repaint without erasing the background. Paints are handled later by the
// event loop, so the three calls made by UpdateAll can end in a single paint.
void XOverPanel::RedrawGraph()
{
    m_graph->canvas->curvesChanged = true;
    m_graph->canvas->Refresh(false);
}

// Sets only the canvas rate. Both callers redraw afterwards, and on a device change this must run
// before UpdateAll, since UpdateCrossover divides by the canvas rate.
void XOverPanel::FollowSampleRate()
{
    int32_t index = 3;
    if (!Read(m_sampleRatePath, index))
        index = 3;
    m_graph->canvas->SetSampleRate(SampleRateFromIndex(index));
}

// Copies one crossover filter from the tree into the system. The frequency is normalised by the
// canvas rate, so 1000 Hz at 48000 Hz becomes about 0.0208. If the frequency or the type cannot be
// read, the filter keeps its previous one, while an enable flag that cannot be read starts from
// false.
void XOverPanel::UpdateCrossover(int index, const gum::Path& path, bool highPass)
{
    const double fs = m_graph->canvas->sampleRate;
    const gum::Path element = path.ElementPath();
    bool enable = false;
    Read(element.WithProperty(Name("Enable")), enable);
    int32_t type = 0;
    const bool typeRead = Read(element.WithProperty(Name("Type")), type);
    double frequency = 0;
    const bool frequencyRead = Read(element.WithProperty(Name("Frequency")), frequency);
    uint32_t readLevel = 0;
    GetElementReadLevel(element, readLevel);
    if (GetLoginLevel() < int(readLevel))
        enable = false;  // a filter the user may not see is not drawn
    if (frequencyRead)
        m_system.SetFrequency(index, frequency / fs);
    m_system.SetEnabled(index, enable);
    Filter* filter = m_system.GetFilter(index);
    // The filter object is replaced only when the type really differs. The new one is created from
    // the old, so frequency and enable state are set first. The local pointer must not be used
    // after SetFilter, which puts another object at this index.
    if (typeRead && filter->GetXoverType() != type)
        m_system.SetFilter(index, CreateXoverFilter(filter, type, highPass));
    RedrawGraph();
}

void XOverPanel::UpdateHighPass()
{
    UpdateCrossover(0, m_highPassPath, true);
}

void XOverPanel::UpdateLowPass()
{
    UpdateCrossover(1, m_lowPassPath, false);
}

void XOverPanel::UpdateFir()
{
    bool enable = false;
    uint32_t readLevel = 0;
    GetElementReadLevel(SelectedFirElement(), readLevel);
    // For a user below the read level the old coefficients stay in the filter, but it is disabled
    // below, so no curve is drawn from them.
    if (GetLoginLevel() >= int(readLevel)) {
        gum::FloatVector coefficients;
        gum::GuardedGet<gum::FloatVector>(gum::Tree::Get(), GetLevel(), m_firCoefficientsPath,
                                          &gum::Property::GetValue, coefficients);
        m_fir->SetCoefficients(std::vector<double>(coefficients.begin(), coefficients.end()));
        Read(m_firEnablePath, enable);
        // An empty set counts as disabled even if the stored flag is on, as there is no response
        // to draw.
        enable = enable && !coefficients.empty();
    }
    m_system.SetEnabled(2, enable);
    RedrawGraph();
}

void XOverPanel::UpdateAll()
{
    UpdateHighPass();
    UpdateLowPass();
    UpdateFir();
}

void XOverPanel::OnVariableChanged(gum::PathName variable)
{
    // Another device may bring another sample rate and online state, so these are brought up to
    // date before the filters are reread. Another output of the same device needs only the
    // filters.
    if (variable == SelectedDeviceVariable()) {
        UpdateEnable();
        FollowSampleRate();
        UpdateAll();
    } else if (variable == SelectedOutputVariable()) {
        UpdateAll();
    }
}

void XOverPanel::OnPropertyChanged(const gum::Path& path)
{
    // Each branch rereads only what the path can affect. The two filter paths are wildcards, so a
    // change of type, frequency or enable flag takes the same route.
    if (path.Matches(m_highPassPath)) {
        UpdateHighPass();
    } else if (path.Matches(m_lowPassPath)) {
        UpdateLowPass();
    } else if (path.Matches(m_sampleRatePath)) {
        FollowSampleRate();
        RedrawGraph();
    } else if (path.Matches(PathDeviceOnline) || path.Matches(PathGuiMode)) {
        UpdateEnable();
    } else if (path.Matches(m_firCoefficientsPath) || path.Matches(m_firEnablePath)) {
        UpdateFir();
    }
}

// The changed element is not examined: all three filters are reread, with their read levels, so a
// filter that has become unreadable disappears from the graph.
void XOverPanel::OnElementChanged(const gum::Path&)
{
    UpdateAll();
}

void XOverPanel::LayoutAreas()
{
    // The algorithm first gives the sash window its strip at the bottom, at its default height,
    // and then fills what is left with the graph. A new editor height must therefore be set on the
    // sash before this call.
    wxLayoutAlgorithm().LayoutWindow(this, m_graph);
}

// As on the equaliser pages, the least size of the areas and not the
// rectangle they last covered, which would keep the page at the size of a
// larger window once the window is made smaller: the graph's least width,
// and the graph's buttons above the editor at the height its sash was given.
wxSize XOverPanel::DoGetBestSize() const
{
    return wxSize(m_graph->GetEffectiveMinSize().x, m_graph->LeastHeight() + m_editorHeight);
}

void XOverPanel::OnSize(wxSizeEvent&)
{
    LayoutAreas();
}

void XOverPanel::OnSashDragged(wxSashEvent& event)
{
    // A drag that ends out of range has no usable rectangle, so the previous height is kept.
    if (event.GetDragStatus() == wxSASH_STATUS_OUT_OF_RANGE)
        return;
    if (event.GetId() == kSashId) {
        // The height is stored as well as set on the sash, because DoGetBestSize adds it to the
        // graph's least height.
        m_editorHeight = event.GetDragRect().height;
        m_sash->SetDefaultSize(wxSize(-1, m_editorHeight));
    }
    LayoutAreas();
}

void XOverPanel::OnContextMenu(wxContextMenuEvent& event)
{
    // The menu is opened for the path of the whole crossover element, not for the single filter
    // under the mouse.
    ShowBlockMenu(event, CrossoverPath());
}
