// The main window's commands: menus, status bar fields, copy and paste,
// virtual devices, opening a preset, dialogs, pane, status-bar and
// full-screen toggles, quitting and the battery field.
#include "gui/mainframe.h"

#include <array>

#include <wx/app.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include "gui/about.h"
#include "gui/analysercfgdialog.h"
#include "gui/fwupdatedialog.h"
#include "gui/pane/clipboard.h"
#include "gui/dashboard.h"
#include "gui/menubar.h"
#include "gui/presets/presetfileui.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "model/device_path.h"
#include "model/gui_paths.h"
#include "model/names.h"
#include "preset/presetfile.h"
#include "preset/virtualdevice.h"
#include "widgets/invisiblebook.h"
#include "widgets/resprov.h"
#include "widgets/statusbar.h"

// clang-format off
wxBEGIN_EVENT_TABLE(MainFrame, wxFrame)
    EVT_MENU(MainFrame::kIdAddK2_26, MainFrame::OnAddVirtualK2_26)
    EVT_MENU(MainFrame::kIdAddK2_48, MainFrame::OnAddVirtualK2_48)
    EVT_MENU(MainFrame::kIdAddK3_48, MainFrame::OnAddVirtualK3_48)
    EVT_MENU(MainFrame::kIdAddT3_10, MainFrame::OnAddVirtualT3_10)
    EVT_MENU(MainFrame::kIdAddM2, MainFrame::OnAddVirtualM2)
    EVT_MENU(MainFrame::kIdAddW44, MainFrame::OnAddVirtualW44)
    EVT_MENU(MainFrame::kIdOpenPreset, MainFrame::OnOpenPreset)
    EVT_MENU(wxID_EXIT, MainFrame::OnQuit)
    EVT_MENU_RANGE(MainFrame::kIdCopyDevice, MainFrame::kIdCopyFunction, MainFrame::OnCopy)
    EVT_MENU(MainFrame::kIdPaste, MainFrame::OnPaste)
    EVT_UPDATE_UI_RANGE(MainFrame::kIdCopyDevice, MainFrame::kIdPaste, MainFrame::OnUpdateCopyPaste)
    EVT_MENU(MainFrame::kIdStatusBar, MainFrame::OnToggleStatusBar)
    EVT_MENU(MainFrame::kIdFullscreen, MainFrame::OnToggleFullscreen)
    EVT_UPDATE_UI_RANGE(MainFrame::kIdStatusBar, MainFrame::kIdFullscreen, MainFrame::OnUpdateViewItems)
    EVT_UPDATE_UI(MainFrame::kIdPanes, MainFrame::OnUpdatePanesMenu)
    EVT_MENU(MainFrame::kIdFirmwareManager, MainFrame::OnFirmwareManager)
    EVT_MENU(MainFrame::kIdAnalyserSettings, MainFrame::OnAnalyserSettings)
    EVT_MENU(wxID_ABOUT, MainFrame::OnAbout)
    EVT_TIMER(MainFrame::kIdTimer, MainFrame::OnTimer)
wxEND_EVENT_TABLE()
// clang-format on

namespace {

// Built on the first call and kept, so the returned reference stays valid and later calls cost
// nothing. The path goes through the selection's name instead of one device, which is why a single
// copy serves whichever device is selected.
const gum::Path& DeviceAudio()
{
    static const gum::Path p = PathSelectedDevice + gum::Path(kNameAudio);
    return p;
}
const gum::Path& InputChannel()
{
    static const gum::Path p =
        model::DevicePath::MakeChannel(kNameSelectedDevice, kNameInputs, kNameSelectedChnIn);
    return p;
}
const gum::Path& OutputChannel()
{
    static const gum::Path p =
        model::DevicePath::MakeChannel(kNameSelectedDevice, kNameOutputs, kNameSelectedChnOut);
    return p;
}

// One row per dashboard page. The row's index is the page number that FunctionElement and
// FunctionKindOf receive, so a page added, removed or moved in the dashboard needs the same change
// here.
struct FunctionPage {
    // The element: of the device's Audio element (Device), of the selected
    // input (Input) or output (Output); null for none.
    const char* element;
    MainFrame::FunctionKind kind;
};

using K = MainFrame::FunctionKind;
// The size is written out, so a surplus row does not compile, but a missing one does: the last
// entries would then be null with kind None, and their pages could not be copied. One element may
// serve several pages (4 to 6 share "Local IO"), and one name may stand under two kinds, as "Gain"
// does at 7 and 19, where the kind picks the channel.
constexpr std::array<FunctionPage, 23> kFunctionPages = {{
    {nullptr, K::None},        // 0 Presets
    {nullptr, K::None},        // 1 Settings
    {nullptr, K::None},        // 2 Ganging
    {nullptr, K::None},        // 3 Security
    {"Local IO", K::Device},   // 4 Local I/O
    {"Local IO", K::Device},   // 5
    {"Local IO", K::Device},   // 6
    {"Gain", K::Input},        // 7 Input Gain
    {"Gain", K::Input},        // 8
    {"Delay", K::Input},       // 9 Input Delay
    {"GEQ", K::Input},         // 10 Input GEQ
    {"PEQ", K::Input},         // 11 Input PEQ
    {"Compressor", K::Input},  // 12 Input Compressor
    {"Mix Mtx", K::Device},    // 13 Mix Matrix
    {nullptr, K::None},        // 14 Routing Matrix
    {"Delay", K::Output},      // 15 Output Delay
    {"Drv Align", K::Output},  // 16 Driver Alignment
    {"X-over", K::Output},     // 17 Output X-Over
    {"PEQ", K::Output},        // 18 Output PEQ
    {"Gain", K::Output},       // 19 Output Gain
    {"Gain", K::Output},       // 20
    {"Gain", K::Output},       // 21
    {"Limiter", K::Output},    // 22 Output Limiter
}};

// Runs parallel to kFunctionPages, index for index. Rows without an element keep a
// default-constructed path, which callers recognise by its Size() of 0.
const std::array<gum::Path, 23>& FunctionPaths()
{
    static const std::array<gum::Path, 23> paths = [] {
        std::array<gum::Path, 23> out;
        for (size_t i = 0; i < kFunctionPages.size(); ++i)
            if (const char* element = kFunctionPages[i].element) {
                const gum::PathName name = gum::Intern(wxString::FromUTF8(element));
                // The kind chooses the parent: page 11 becomes "PEQ" of the selected input, page
                // 18 "PEQ" of the selected output, and page 13 takes the default branch and
                // becomes "Mix Mtx" under the device's audio element.
                switch (kFunctionPages[i].kind) {
                case K::Input: out[i] = model::DevicePath::SelectedInput(name); break;
                case K::Output: out[i] = model::DevicePath::SelectedOutput(name); break;
                default: out[i] = DeviceAudio() + gum::Path(name); break;
                }
            }
        return out;
    }();
    return paths;
}

// Built while the program starts, so the paths' names exist before any
// other thread could look at them.
const bool s_functionPathsBuilt = (FunctionPaths(), true);

}  // namespace

// Accepts any number, because ReadCurrentFunction hands out -1 when the page cannot be read.
// Out-of-range pages and pages without a function look the same to the caller: a path of size 0.
const gum::Path& MainFrame::FunctionElement(int page)
{
    static const gum::Path none;
    if (page < 0 || page >= static_cast<int>(kFunctionPages.size()))
        return none;
    return FunctionPaths()[static_cast<size_t>(page)];
}

MainFrame::FunctionKind MainFrame::FunctionKindOf(int page)
{
    // The same bounds as in FunctionElement, so a page outside the table is of kind None and
    // OnUpdateCopyPaste disables the copy item for it.
    if (page < 0 || page >= static_cast<int>(kFunctionPages.size()))
        return FunctionKind::None;
    return kFunctionPages[static_cast<size_t>(page)].kind;
}

// ---------------------------------------------------------------- menus

void MainFrame::BuildMenuBar()
{
    m_menuBar = new MenuBar;
    const wxString app = wxTheApp ? wxTheApp->GetAppName() : wxString("Sorvani-Desk");

    // Labels with a superscript go through FromUTF8, since a plain narrow literal would be
    // converted by the current locale's encoding and could come out wrong.
    auto* add = new wxMenu;
    add->Append(kIdAddK2_26, wxString::FromUTF8("Sorvani-K² &26"),
                wxString::FromUTF8("Create a new virtual Sorvani-K² 26 with default settings"));
    add->Append(kIdAddK2_48, wxString::FromUTF8("Sorvani-K² &48"),
                wxString::FromUTF8("Create a new virtual Sorvani-K² 48 with default settings"));
    // The mnemonic sits on the 8 because "&48" of the entry above already takes the 4; within one
    // menu each entry here has its own key.
    add->Append(kIdAddK3_48, wxString::FromUTF8("Sorvani-K³ 4&8"),
                wxString::FromUTF8("Create a new virtual Sorvani-K³ 48 with default settings"));
    add->Append(kIdAddM2, wxString::FromUTF8("Sorvani-&M²"),
                wxString::FromUTF8("Create a new virtual Sorvani-M² with default settings"));
    add->Append(kIdAddT3_10, wxString::FromUTF8("Sorvani-&T³ 10"),
                wxString::FromUTF8("Create a new virtual Sorvani-T³ 10 with default settings"));
    add->Append(kIdAddW44, "Pellan &W44", "Create a new virtual Pellan 44 with default settings");

    auto* file = new wxMenu;
    file->AppendSubMenu(add, "&Add virtual device", "Create a new virtual device with default settings");
    file->Append(kIdOpenPreset, "&Open preset...\tCtrl+O", "Open a preset file as a new virtual device");
    file->AppendSeparator();
    file->Append(wxID_EXIT, "&Quit\tCtrl+Q", "Quit the application");

    // The labels set here are only starting values. RefreshEditMenu rewrites them from the tree
    // and the dashboard when the program is idle, and finds the items by their ids, so the ids
    // matter more than the texts.
    m_editMenu = new wxMenu;
    m_editMenu->Append(kIdCopyDevice, "Copy Device", "Copy the currently selected device");
    m_editMenu->Append(kIdCopyInput, "Copy Input Channel", "Copy the currently selected input channel");
    m_editMenu->Append(kIdCopyOutput, "Copy Output Channel", "Copy the currently selected output channel");
    m_editMenu->Append(kIdCopyFunction, "Copy Function", "Copy the currently selected function");
    m_editMenu->AppendSeparator();
    m_editMenu->Append(kIdPaste, "Paste", "Paste the clipboard content over the current selection");
    m_editMenu->Enable(kIdPaste, false);

    auto* view = new wxMenu;
    // Starts empty. OnUpdatePanesMenu fills it when the toolkit asks for the state of the kIdPanes
    // item, which is why the submenu's own entry carries an id.
    m_panesMenu = new wxMenu;
    view->Append(kIdPanes, "P&anes", m_panesMenu, "Show/hide pane...");
    view->AppendCheckItem(kIdStatusBar, "&Status bar", "Show/hide status bar");
    view->AppendSeparator();
    view->AppendCheckItem(kIdFullscreen, "&Fullscreen", "Toggle fullscreen view");

    auto* tools = new wxMenu;
    tools->Append(kIdFirmwareManager, "&Firmware manager", "Open the device's firmware manager");
    tools->Append(kIdAnalyserSettings, "&Analyser bridge settings",
                  "Open the real-time analyser bridge settings");

    auto* help = new wxMenu;
    help->Append(wxID_ABOUT, "&About " + app + "\tF1", "Show application version information");

    m_menuBar->Append(file, "&File");
    m_menuBar->Append(m_editMenu, "&Edit");
    m_menuBar->Append(view, "&View");
    m_menuBar->Append(tools, "&Tools");
    m_menuBar->Append(help, "&Help");
    // The callback is the route by which menu help reaches the status bar: OnMenuHover gets the
    // item's id and whether the pointer came or went.
    m_menuBar->Attach(this, [this](int id, bool over) { OnMenuHover(id, over); });
#ifdef __WXGTK__
    // Under a window manager the toolkit shows a new window only once it
    // knows the size of the manager's frame around it, and lays the window
    // out at 2x1 pixels just before: a menu bar cannot fit there and the
    // toolkit logs "gtk_distribute_natural_allocation: assertion
    // 'extra_space >= 0' failed". The menu bar stays hidden until the
    // window has been shown (the show event comes after that layout).
    m_menuBar->Show(false);
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        event.Skip();
        // A show event also arrives when the window is hidden, hence the first test. The last one
        // makes the work happen once: after the menu bar is visible, later show events change
        // nothing.
        if (event.IsShown() && m_menuBar && !m_menuBar->IsShown()) {
            m_menuBar->Show(true);
            // The frame was laid out without the menu bar, so it needs another size event to make
            // room for it.
            SendSizeEvent();
        }
    });
#endif
}

void MainFrame::OnMenuHover(int id, bool over)
{
    // The constructor builds the menu bar before the status bar, so the callback exists for a
    // while with no bar to write to.
    if (!m_statusBar)
        return;
    // Leaving an item puts the network notice back rather than blanking the field; with no notice
    // the stored text is empty and the field is cleared. HelpOf is asked only when an item is
    // entered.
    m_statusBar->SetStatusText(over ? m_menuBar->HelpOf(id) : m_networkNotice, 0);
}

namespace {
// The status bar's fields: text, clipboard, battery; the first takes three
// shares of the width while it shows a notice, which is longer than menu
// help.
void ApplyStatusWidths(StatusBar& bar, bool notice)
{
    // Negative widths are shares of the space left by fixed ones, positive widths are pixels. With
    // a notice the first field gets three quarters of that space, otherwise half. The battery
    // field grows with the bar's height: a height of 24 gives 2400 / 41 = 58 pixels.
    const int widths[3] = {notice ? -3 : -1, -1, bar.GetClientSize().GetHeight() * 100 / 41};
    bar.SetStatusWidths(3, widths);
}
}  // namespace

void MainFrame::ShowNetworkNotice(const wxString& notice)
{
    // A repeated notice stops here, so it neither lays the fields out again nor overwrites menu
    // help being shown at that moment.
    if (notice == m_networkNotice)
        return;
    // Stored before the bar is looked at, because OnMenuHover reads it whenever the pointer leaves
    // a menu item.
    m_networkNotice = notice;
    if (!m_statusBar)
        return;
    // An empty notice takes the same path: the field shrinks back to one share and the next call
    // clears its text.
    ApplyStatusWidths(*m_statusBar, !notice.empty());
    m_statusBar->SetStatusText(notice, 0);
}

void MainFrame::BuildStatusBar()
{
    m_statusBar = new StatusBar(this, wxID_ANY);
    SetStatusBar(m_statusBar);
    // The same widths ApplyStatusWidths gives without a notice; a change to one has to be made in
    // the other, or the fields jump when a notice first comes and goes.
    const int widths[3] = {-1, -1, m_statusBar->GetClientSize().GetHeight() * 100 / 41};
    // The three fields must exist before any text or alignment is set for fields 1 and 2.
    m_statusBar->SetFieldsCount(3, widths);
    m_statusBar->SetFieldAlignment(2, wxALIGN_CENTRE_HORIZONTAL | wxALIGN_CENTRE_VERTICAL);
    m_statusBar->SetStatusText(
        "Welcome to " + (wxTheApp ? wxTheApp->GetAppName() : wxString("Sorvani-Desk")) + " !", 0);
    m_statusBar->SetStatusText("Clipboard content:", 1);
    // The toolkit's menu help stays off (see MenuBar::Attach).
    SetStatusBarPane(-1);
}

// Called whenever an element is added to or removed from the tree paths this window follows. It
// reads the content anew each time instead of keeping a copy, so the order of those notices does
// not matter.
void MainFrame::UpdateClipboardStatus()
{
    if (!m_statusBar)
        return;
    wxString text = "Clipboard content: ";
    wxArrayString names;
    // The first element found under the clipboard stands for its whole content, as in OnPaste and
    // OnUpdateCopyPaste. With none, or when its type cannot be read, only the prefix is shown.
    if (GetElementNames(PathClipboard + gum::Path("*"), names) && !names.empty()) {
        wxString type;
        if (GetElementExType(PathClipboard + gum::Path(names[0]), type))
            text += type;
    }
    m_statusBar->SetStatusText(text, 1);
}

// ---------------------------------------------------------- copy and paste

void MainFrame::OnCopy(wxCommandEvent& event)
{
    Clipboard* clipboard = Clipboard::Get();
    if (!clipboard)
        return;
    switch (event.GetId()) {
    case kIdCopyDevice: clipboard->Copy(DeviceAudio()); break;
    case kIdCopyInput: clipboard->Copy(InputChannel()); break;
    case kIdCopyOutput: clipboard->Copy(OutputChannel()); break;
    // The page comes from the tree's current-function property. A page without an element, such as
    // 14, copies nothing and leaves the clipboard as it was; page 9 copies "Delay" of the selected
    // input.
    case kIdCopyFunction: {
        int page = -1;
        if (ReadCurrentFunction(page) && FunctionElement(page).Size() > 0)
            clipboard->Copy(FunctionElement(page));
        break;
    }
    default: break;
    }
}

// The type of the clipboard's element chooses the target, not the menu item: whole devices and
// channels go over the selected device or channel, whatever page is shown.
void MainFrame::OnPaste(wxCommandEvent&)
{
    Clipboard* clipboard = Clipboard::Get();
    if (!clipboard)
        return;
    wxArrayString names;
    if (!GetElementNames(PathClipboard + gum::Path("*"), names) || names.empty())
        return;
    wxString type;
    if (!GetElementExType(PathClipboard + gum::Path(names[0]), type))
        return;
    // These strings are compared with the element types stored in the tree and must match them
    // exactly; a type not listed here is treated as a single function.
    if (type == "Complete signal flow") {
        clipboard->Paste(DeviceAudio());
    } else if (type == "Input channel") {
        clipboard->Paste(InputChannel());
    } else if (type == "Output channel") {
        clipboard->Paste(OutputChannel());
    } else {
        // A single function goes over the element of the current page, so a PEQ copied from the
        // input page 11 lands on the output when page 18 is current.
        int page = -1;
        if (ReadCurrentFunction(page) && FunctionElement(page).Size() > 0)
            clipboard->Paste(FunctionElement(page));
    }
}

// Writes its answer only into the event and never touches the menu. That lets it serve both the
// event table and RefreshEditMenu, which calls it with an event of its own making and applies the
// result.
void MainFrame::OnUpdateCopyPaste(wxUpdateUIEvent& event)
{
    gum::Tree* tree = gum::Tree::Get();
    switch (event.GetId()) {
    case kIdCopyDevice: {
        wxString label;
        // Reading the label doubles as the test for a selected device: when the read fails, there
        // is nothing to copy.
        if (gum::GuardedGet<wxString>(tree, GetLevel(), PathSelectedDevice + kPathAboutLabel,
                                      &gum::Property::GetValue, label)) {
            event.SetText("Copy Device: " + label);
            event.Enable(true);
        } else {
            event.SetText("Copy Device");
            event.Enable(false);
        }
        break;
    }
    case kIdCopyInput: {
        wxString text;
        // The text is filled in even when this is false, with the bare channel name, so the label
        // stays meaningful while the item is disabled.
        const bool ok = GetInputChannelLabel(text);
        event.SetText("Copy Channel: " + text);
        event.Enable(ok);
        break;
    }
    case kIdCopyOutput: {
        wxString text;
        const bool ok = GetOutputChannelLabel(text);
        event.SetText("Copy Channel: " + text);
        event.Enable(ok);
        break;
    }
    case kIdCopyFunction: {
        // Taken from the page the book shows, the same source ExpandChannelLabels uses for the
        // title, so the kind and the label describe one page. Without a dashboard -1 leads to kind
        // None.
        const int page = m_dashboard ? m_dashboard->m_book->GetSelection() : -1;
        // Only the return value of the label calls below is wanted, as the test that the selected
        // channel can be read.
        wxString unused;
        switch (FunctionKindOf(page)) {
        case FunctionKind::Device:
            event.SetText("Copy " + ExpandChannelLabels());
            event.Enable(ElementExists(PathSelectedDevice));
            break;
        case FunctionKind::Input:
            event.SetText("Copy " + ExpandChannelLabels());
            event.Enable(GetInputChannelLabel(unused));
            break;
        case FunctionKind::Output:
            event.SetText("Copy " + ExpandChannelLabels());
            event.Enable(GetOutputChannelLabel(unused));
            break;
        case FunctionKind::None:
            event.SetText("Copy Function");
            event.Enable(false);
            break;
        }
        break;
    }
    case kIdPaste: {
        wxArrayString names;
        if (!GetElementNames(PathClipboard + gum::Path("*"), names) || names.empty()) {
            event.SetText("Paste (clipboard empty)");
            event.Enable(false);
            break;
        }
        wxString type;
        if (!GetElementExType(PathClipboard + gum::Path(names[0]), type)) {
            event.SetText("Paste");
            event.Enable(false);
            break;
        }
        event.SetText("Paste " + type);
        if (type == "Gain" || type == "Delay" || type == "PEQ") {
            // Functions that exist on inputs and outputs: only over the same
            // function of the page shown.
            int page = -1;
            wxString targetType;
            // The order matters: the page must be read before its element is looked up, and a page
            // without an element ends the test before its type is asked for.
            const bool ok = ReadCurrentFunction(page) && FunctionElement(page).Size() > 0 &&
                            GetElementExType(FunctionElement(page), targetType) && targetType == type;
            event.Enable(ok);
        } else {
            event.Enable(ElementExists(PathSelectedDevice));
        }
        break;
    }
    default: break;
    }
}

void MainFrame::RefreshEditMenu()
{
    if (!m_editMenu)
        return;
    // Relies on the five ids being consecutive, 6000 to 6004. An id put between them would be
    // handled here too, and one placed outside would never be refreshed.
    for (int id = kIdCopyDevice; id <= kIdPaste; ++id) {
        wxMenuItem* item = m_editMenu->FindChildItem(id);
        if (!item)
            continue;
        wxUpdateUIEvent update(id);
        update.SetEventObject(this);
        OnUpdateCopyPaste(update);
        // GetSetText tells whether the handler gave a text at all. The comparison keeps the menu
        // untouched when nothing changed, which matters because this runs on each idle event of
        // the window.
        if (update.GetSetText() && item->GetItemLabel() != update.GetText())
            item->SetItemLabel(update.GetText());
        if (update.GetSetEnabled() && item->IsEnabled() != update.GetEnabled())
            item->Enable(update.GetEnabled());
    }
}

// --------------------------------------------------------- virtual devices

void MainFrame::AddVirtual(int model)
{
    // The model numbers do not follow the menu's order: the M² is 2 and the K³ 48 is 3, although
    // the K³ 48 stands first in the menu.
    if (!CreateVirtualDevice(model))
        wxLogError("Could not create a virtual device of model %d.", model);
}

void MainFrame::OnAddVirtualK2_26(wxCommandEvent&)
{
    AddVirtual(0);
}
void MainFrame::OnAddVirtualK2_48(wxCommandEvent&)
{
    AddVirtual(1);
}
void MainFrame::OnAddVirtualK3_48(wxCommandEvent&)
{
    AddVirtual(3);
}
void MainFrame::OnAddVirtualM2(wxCommandEvent&)
{
    AddVirtual(2);
}
void MainFrame::OnAddVirtualT3_10(wxCommandEvent&)
{
    AddVirtual(4);
}
void MainFrame::OnAddVirtualW44(wxCommandEvent&)
{
    AddVirtual(5);
}

void MainFrame::OnOpenPreset(wxCommandEvent&)
{
    // The toolkit's open dialog and message boxes, unless another way of
    // choosing the file was set.
    WxPresetFileUi own(this);
    // Both candidates outlive the reference: the member belongs to the frame, and the local one
    // lives until this method returns.
    PresetFileUi& ui = m_presetUi ? *m_presetUi : own;
    wxString chosen;
    const PresetFileData data = OpenPresetFile(ui, chosen);
    // No bytes means there is nothing to apply, so no device name is taken and nothing is added to
    // the log here.
    if (data.bytes.empty())
        return;
    // Each opened preset gets a device node under the next virtual name instead of going over the
    // selected device.
    const gum::Path device = model::DevicePath::MakeNode(gum::Intern(NextVirtualDeviceName()));
    if (!ApplyPresetImage(device, data, "file:" + chosen, false))
        wxLogError("Could not make a virtual device of the preset file %s.", chosen);
}

// ------------------------------------------------------------- dialogs

void MainFrame::OnFirmwareManager(wxCommandEvent&)
{
    OpenFirmwareManager(this);
}

void MainFrame::OnAnalyserSettings(wxCommandEvent&)
{
    // The dialog can live on the stack because ShowModal returns only after it has been closed.
    AnalyserCfgDialog dialog(this);
    dialog.CentreOnScreen();
    dialog.ShowModal();
}

void MainFrame::OnAbout(wxCommandEvent&)
{
    AboutDialog dialog(this);
    dialog.CentreOnScreen();
    dialog.ShowModal();
}

void MainFrame::OnQuit(wxCommandEvent&)
{
    // False lets a handler of the close event veto it; true would tell handlers that the window
    // goes regardless.
    Close(false);
}

// ------------------------------------------------------------- view menu

void MainFrame::OnToggleStatusBar(wxCommandEvent&)
{
    if (wxStatusBar* bar = GetStatusBar()) {
        bar->Show(!bar->IsShown());
        // Showing or hiding the bar does not by itself give its space back. The size event makes
        // the frame lay itself out again, and the docking manager then fits the panes to the new
        // area.
        SendSizeEvent();
    }
    m_dock.Update();
}

void MainFrame::OnToggleFullscreen(wxCommandEvent&)
{
    // Only the border and the caption are named, so the status bar stays visible in full screen.
    ShowFullScreen(!IsFullScreen(), wxFULLSCREEN_NOBORDER | wxFULLSCREEN_NOCAPTION);
}

void MainFrame::OnUpdateViewItems(wxUpdateUIEvent& event)
{
    // The event range holds just the two ids 6008 and 6009, so anything other than the status bar
    // item is the full-screen item.
    if (event.GetId() == kIdStatusBar)
        event.Check(GetStatusBar() && GetStatusBar()->IsShown());
    else
        event.Check(IsFullScreen());
}

void MainFrame::OnUpdatePanesMenu(wxUpdateUIEvent&)
{
    if (!m_panesMenu)
        return;
    // One item per closable pane, in the docking manager's order. A pane
    // keeps its id and binding for the frame's life; only the labels,
    // order and check marks are brought up to date here.
    std::vector<std::pair<int, wxAuiPaneInfo*>> wanted;
    // A reference to the manager's own array. The pointers collected in "wanted" stay valid
    // because no pane is added or removed before they are last used.
    wxAuiPaneInfoArray& panes = m_dock.GetAllPanes();
    for (size_t i = 0; i < panes.GetCount(); ++i) {
        wxAuiPaneInfo& pane = panes.Item(i);
        // Of the panes made by BuildPanes only the log passes, since the other three switch their
        // close button off.
        if (pane.IsToolbar() || !pane.HasCloseButton())
            continue;
        auto found = m_paneIds.find(pane.name);
        // Keyed by the pane's name, not its caption, as captions can change. Binding only on first
        // sight keeps one handler per pane, however often the menu opens.
        if (found == m_paneIds.end()) {
            const int id = NewControlId();
            found = m_paneIds.emplace(pane.name, id).first;
            Bind(wxEVT_MENU, &MainFrame::OnTogglePane, this, id);
        }
        wanted.emplace_back(found->second, &pane);
    }
    // The count is compared first, so the loop below never asks for a position the menu does not
    // have.
    bool same = m_panesMenu->GetMenuItemCount() == wanted.size();
    for (size_t i = 0; same && i < wanted.size(); ++i)
        same = m_panesMenu->FindItemByPosition(i)->GetId() == wanted[i].first;
    if (!same) {
        // Items move up as the first is destroyed, so position 0 is taken until the menu is empty.
        // This happens only when the set or the order of panes changed.
        while (m_panesMenu->GetMenuItemCount() > 0)
            m_panesMenu->Destroy(m_panesMenu->FindItemByPosition(0));
        for (const auto& [id, pane] : wanted)
            m_panesMenu->AppendCheckItem(id, pane->caption, "Show/hide " + pane->caption + " pane");
    }
    // Runs after a rebuild as well, because new items start unchecked. It also catches panes
    // hidden through their own close button, which the menu hears nothing about.
    for (size_t i = 0; i < wanted.size(); ++i) {
        wxMenuItem* item = m_panesMenu->FindItemByPosition(i);
        const wxAuiPaneInfo& pane = *wanted[i].second;
        if (item->GetItemLabelText() != pane.caption) {
            item->SetItemLabel(pane.caption);
            item->SetHelp("Show/hide " + pane.caption + " pane");
        }
        if (item->IsChecked() != pane.IsShown())
            item->Check(pane.IsShown());
    }
}

void MainFrame::OnTogglePane(wxCommandEvent& event)
{
    wxMenuItem* item = m_panesMenu ? m_panesMenu->FindItem(event.GetId()) : nullptr;
    if (!item) {
        wxLogError("Could not find the menu item !");
        return;
    }
    const wxString caption = item->GetItemLabelText();
    wxAuiPaneInfoArray& panes = m_dock.GetAllPanes();
    for (size_t i = 0; i < panes.GetCount(); ++i) {
        wxAuiPaneInfo& pane = panes.Item(i);
        // The menu item is matched to its pane by caption, and the first match wins, so closable
        // panes need distinct captions.
        if (pane.caption == caption) {
            pane.Show(!pane.IsShown());
            // Show only sets a flag in the pane's record; the manager applies it to the window in
            // Update.
            m_dock.Update();
            return;
        }
    }
    wxLogError("Could not find the pane !");
}

// --------------------------------------------------------------- battery

void MainFrame::OnTimer(wxTimerEvent&)
{
    BatteryTick();
}

void MainFrame::SetPowerStatusReader(platform::PowerStatusReader reader)
{
    m_readPower = std::move(reader);
    // Must be cleared along with the change of reader. A failed read leaves the flag alone, so a
    // stale true would make the next BatteryTick stop the timer just started.
    m_noPowerSupply = false;
    if (!m_timer.IsRunning())
        m_timer.Start(1000);
}

void MainFrame::BatteryTick()
{
    // Comes first because it sets m_noPowerSupply, which the test below acts on.
    UpdateBattery();
    // A desktop or a virtual machine lists no power supply: polling every
    // second would only wake the program.
    if (m_noPowerSupply)
        m_timer.Stop();
}

bool MainFrame::UpdateBattery()
{
    if (!m_statusBar || !m_readPower)
        return false;
    platform::PowerStatus status;
    // A failed read changes neither the field nor the flag, so the last state stays on display and
    // the timer goes on trying.
    if (!m_readPower(status))
        return false;
    m_noPowerSupply = status.source == platform::PowerSource::Unknown;
    wxString text;
    // Stands for every source other than a battery, with an empty text beside it.
    int image = kImageBatteryMains;
    if (status.source == platform::PowerSource::Battery) {
        if (status.chargePercent == platform::kUnknownCharge) {
            // An unknown charge is not shown as a full battery.
            image = kImageBatteryLow;
        } else {
            const unsigned charge = std::min<unsigned>(status.chargePercent, 100);
            text = wxString::Format("%u %%", charge);
            // From 66 up the battery counts as good, 33 to 65 as low, and 32 or less as critical.
            image = charge > 65 ? kImageBatteryGood : charge >= 33 ? kImageBatteryLow : kImageBatteryCritical;
        }
    }
    m_statusBar->SetStatusText(text, 2);
    const auto& entries = m_statusBar->Entries();
    // Compared before SetFieldImage replaces the old image. Only the image counts: a fall from 80
    // to 79 % updates the text and returns false, while one from 66 to 65 % switches the image and
    // returns true.
    const bool changed = entries.size() >= 3 && entries[2].imageId != image;
    m_statusBar->SetFieldImage(2, image);
    return changed;
}
