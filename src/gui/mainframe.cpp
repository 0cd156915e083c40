#include "gui/mainframe.h"

#include <new>

#include <wx/app.h>
#include <wx/aui/floatpane.h>
#include <wx/combo.h>
#include <wx/eventfilter.h>
#include <wx/popupwin.h>
#include <wx/propgrid/propgrid.h>
#include <wx/filefn.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/sizer.h>

#include "analyser/analyser.h"
#include "gui/pane/clipboard.h"
#include "gui/dashboard.h"
#include "gui/dockart.h"
#include "gui/elementselector.h"
#include "gui/logpanel.h"
#include "gui/menubar.h"
#include "gui/overview/overviewpanel.h"
#include "gui/pane/pane.h"
#include "gum/guarded.h"
#include "gum/name.h"
#include "gum/tree.h"
#include "logic/fir_manager.h"
#include "logic/network.h"
#include "model/gui_paths.h"
#include "model/gui_settings.h"
#include "model/device_path.h"
#include "model/health_monitor.h"
#include "model/names.h"
#include "model/virtual_ganging.h"
#include "platform/system.h"
#include "preset/presetfile.h"
#include "widgets/invisiblebook.h"
#include "widgets/messagebox.h"
#include "widgets/resprov.h"
#include "widgets/statusbar.h"


namespace {

// While idle events go only to the windows that ask for them, the toolkit's
// own windows that work in their idle handlers ask for them as they are
// created: a floating pane notices the end of its move there, a property
// grid and the pop-ups of combo controls close and commit there.
class IdleForToolkitWindows : public wxEventFilter {
public:
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_CREATE) {
            wxWindow* w = dynamic_cast<wxWindow*>(event.GetEventObject());
            if (w && (dynamic_cast<wxAuiFloatingFrame*>(w) || dynamic_cast<wxPropertyGrid*>(w) ||
                      dynamic_cast<wxPopupTransientWindow*>(w) || dynamic_cast<wxComboCtrl*>(w)))
                w->SetExtraStyle(w->GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
        }
        return Event_Skip;
    }
};

IdleForToolkitWindows s_idleFilter;
int s_idleFilterUsers = 0;

}  // namespace

MainFrame::MainFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                     const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style, "frame"),
      m_dock(this, kDockFlags),
      m_timer(this, kIdTimer),
      m_readPower(platform::ReadPowerStatus)
{
    try {
        // The docking manager paints the whole client area (the docks,
        // sashes and captions) and leaves the erase event alone: without
        // the event the toolkit prepares no drawing context for it, with
        // its three look-ups in the system theme, at every repaint of
        // anything in the window (0.4 ms of a device change's frame).
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        platform::RaiseProcessAndThreadPriority();
#ifdef __WXMSW__
        SetIcon(wxICON(ICON_APP));
#else
        // The icon resource "ICON_APP" is a picture of the resources folder.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        const wxString icon = ResProv::ResourcePath("ICON_APP.png");
        if (wxFileExists(icon))
            SetIcon(wxIcon(icon, wxBITMAP_TYPE_PNG));
#endif
        ResProv().LoadResources();
        auto* art = new DockArt;
        m_dock.SetArtProvider(art);
        art->ApplyTheme();
        BuildGuiSettings();
        BuildMenuBar();
        BuildStatusBar();
        BuildPanes();
        m_ganging = new VirtualDeviceGanging;
        m_health = new HealthMonitor;
        m_fir = new FirManager;
        Subscribe(PathGuiCurrentFunction);
        Subscribe(PathSelectedDevice + kPathAudioLocalIo + gum::Path(wxS("*"), wxS("*")));
        Subscribe(gum::Path(wxS("/Local/Clipboard/*")));
        Clipboard::Init();
        analyser::AnalyserManager::Init();
        m_timer.Start(1000);
        if (s_idleFilterUsers++ == 0)
            wxEvtHandler::AddFilter(&s_idleFilter);
        m_idleFilter = true;
        wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
        // Update-UI events too, and no window asks: only this window's
        // menus have handlers, and the toolkit sends a menu's events as it
        // opens, whatever the mode. Otherwise each idle time builds one for
        // every window of the program and offers it to the window and all
        // its parents (about 0.5 ms of a device change's frame with a
        // thousand controls).
        wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
        SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
        Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
            event.Skip();
            RefreshEditMenu();
        });
    } catch (const std::bad_alloc&) {
        ShowMessageBox("Could not allocate enough memory.\nThe application will terminate immediately !",
                       wxTheApp->GetAppDisplayName() + " - Fatal Error", wxOK | wxICON_ERROR, nullptr);
        Destroy();
    }
}

MainFrame::~MainFrame()
{
    m_timer.Stop();
    Clipboard::Shutdown();
    analyser::AnalyserManager::Shutdown();
    delete m_ganging;
    m_ganging = nullptr;
    delete m_health;
    m_health = nullptr;
    delete m_fir;
    m_fir = nullptr;
    // The listener and every device link stop before any pane goes; batches
    // still queued for this window execute nothing after this.
    StopNetwork();
    // Idle and update-UI events go to every window again once the main
    // window is gone (dialogs shown after it still need them).
    wxIdleEvent::SetMode(wxIDLE_PROCESS_ALL);
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_ALL);
    if (m_idleFilter && --s_idleFilterUsers == 0)
        wxEvtHandler::RemoveFilter(&s_idleFilter);
    m_dock.UnInit();
}

void MainFrame::SetExpertMode(bool expert)
{
    gum::GuardedSet<bool>(gum::Tree::Get(), GetLevel(), this, model::GuiExpertPath(),
                          &gum::Property::SetValue, expert);
}

void MainFrame::BuildGuiSettings()
{
    model::BuildGuiSettings(*this);
}

void MainFrame::SetPresetFileUi(std::unique_ptr<PresetFileUi> ui)
{
    m_presetUi = std::move(ui);
}

void MainFrame::BuildPanes()
{
    // The selected amplifier at a glance, one page per model family.
    auto* overview = new OverviewPanel(this);
    m_dock.AddPane(overview, wxAuiPaneInfo()
                                 .Name("Overview")
                                 .Caption("Overview")
                                 .Top()
                                 .Layer(0)
                                 .Position(0)
                                 .BestSize(1024, 210)
                                 .MinSize(1024, 210)
                                 .MaxSize(1200, 500)
                                 .Floatable(false)
                                 .CloseButton(false));
    m_dashboard = new DashboardPanel(this);
    m_dock.AddPane(m_dashboard, wxAuiPaneInfo()
                                    .Name("Dashboard")
                                    .Caption("Dashboard")
                                    .Centre()
                                    .Layer(0)
                                    .Position(0)
                                    .Floatable(false)
                                    .MaximizeButton(true)
                                    .CloseButton(false));
    wxWindow* selector = new ElementSelectorPanel(this);
    m_dock.AddPane(selector, wxAuiPaneInfo()
                                 .Name("Select")
                                 .Caption("Selector")
                                 .Left()
                                 .Layer(1)
                                 .Position(0)
                                 .BestSize(200, -1)
                                 .MinSize(100, 200)
                                 .MaxSize(400, 800)
                                 .Floatable(false)
                                 .CloseButton(false));
    auto* log = new LogPanel(this);
    m_dock.AddPane(log, wxAuiPaneInfo()
                            .Name("Log")
                            .Caption("Log")
                            .Bottom()
                            .Layer(0)
                            .Position(1)
                            .BestSize(-1, 80)
                            .MinSize(200, 80)
                            .MaxSize(800, 500)
                            .Hide());
    m_dock.Update();
    UpdateDashboardCaption();
}

// ------------------------------------------------------------ tree clients

void MainFrame::OnVariableChanged(gum::PathName)
{
    UpdateDashboardCaption();
}

void MainFrame::OnElementAdded(const gum::Path&)
{
    UpdateClipboardStatus();
}

void MainFrame::OnElementRemoved(const gum::Path&)
{
    UpdateClipboardStatus();
}

void MainFrame::OnPropertyChanged(const gum::Path& path)
{
    if (path == PathGuiCurrentFunction && m_dashboard) {
        int page = -1;
        ReadCurrentFunction(page);
        if (page >= 0)
            m_dashboard->m_book->SetSelection(static_cast<size_t>(page));
    }
    UpdateDashboardCaption();
}

bool MainFrame::ReadCurrentFunction(int& page) const
{
    int8_t value = -1;
    const bool ok = gum::GuardedGet<int8_t>(gum::Tree::Get(), GetLevel(), PathGuiCurrentFunction,
                                            &gum::Property::GetValue, value);
    page = ok ? value : -1;
    return ok;
}

void MainFrame::UpdateDashboardCaption()
{
    if (!m_dashboard)
        return;
    wxAuiPaneInfo& pane = m_dock.GetPane("Dashboard");
    if (!pane.IsOk())
        return;
    const wxString caption = ExpandChannelLabels();
    if (pane.caption == caption)
        return;
    pane.Caption(caption);
    m_dock.Update();
}

wxString MainFrame::ExpandChannelLabels() const
{
    if (!m_dashboard)
        return wxString();
    wxString title = m_dashboard->m_book->GetCurrentPageText();
    if (title.Contains("%inlabel%")) {
        wxString label;
        GetInputChannelLabel(label);
        title.Replace("%inlabel%", label);
    }
    if (title.Contains("%outlabel%")) {
        wxString label;
        GetOutputChannelLabel(label);
        title.Replace("%outlabel%", label);
    }
    return title;
}

bool MainFrame::ChannelLabel(const gum::PathName& variable, bool input, wxString& text) const
{
    const wxString channel = gum::ResolveName(variable).Text();
    wxString label;
    const gum::Path path = model::DevicePath::MakeLocalIo(kNameSelectedDevice, input, "Label " + channel);
    const bool ok =
        gum::GuardedGet<wxString>(gum::Tree::Get(), GetLevel(), path, &gum::Property::GetValue, label);
    text = (ok && !label.empty()) ? wxString::Format("%s (%s)", channel, label) : channel;
    return ok;
}

bool MainFrame::GetInputChannelLabel(wxString& text) const
{
    return ChannelLabel(SelectedInputVariable(), true, text);
}

bool MainFrame::GetOutputChannelLabel(wxString& text) const
{
    return ChannelLabel(SelectedOutputVariable(), false, text);
}
