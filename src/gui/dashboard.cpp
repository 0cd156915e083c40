#include "gui/dashboard.h"

#include "gui/chain/comppanel.h"
#include "gui/chain/delaypanel.h"
#include "gui/chain/gainpanel.h"
#include "gui/chain/limiterpanel.h"
#include "gui/matrix/localiopanel.h"
#include "gui/overview/gangpanel.h"
#include "gui/filters/geqpanel.h"
#include "gui/filters/peqpanel.h"
#include "gui/matrix/mixmtxpanel.h"
#include "gui/presets/presetpanel.h"
#include "gui/matrix/routingpanel.h"
#include "gui/settings/securitypanel.h"
#include "gui/settings/settingspanel.h"
#include "gui/filters/xoverpanel.h"
#include "widgets/invisiblebook.h"
#include "widgets/resprov.h"

#include <wx/sizer.h>

DashboardPanel::DashboardPanel(wxWindow* parent)
    : DecoratedPanel(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, kPaneStyle, "DecoratedPanel")
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // A page larger than the pane keeps its size and scrolls.
    m_book = new InvisibleBook(this, true);
    sizer->Add(m_book, 1, wxEXPAND, 0);

    // Pages 7 and 8 are appended selected, so page 8 ends up the visible one.
    auto add = [this](wxWindow* pane, const wxString& title, bool select = false) {
        m_book->AddPage(pane, title, select);
    };
    add(new PresetPanel(m_book), "Presets");
    m_book->AddPage(new SettingsPanel(m_book), "Settings", false);
    m_book->AddPage(new GangPanel(m_book), "Ganging", false);
    m_book->AddPage(new SecurityPanel(m_book), "Security", false);
    add(new LocalIO(m_book), "Local I/O");    // K² 26, K² 48, M²
    add(new K3LocalIO(m_book), "Local I/O");  // K³ 48
    add(new AmpIO(m_book), "Local I/O");      // the four-output amplifiers
    add(new GainInPanel(m_book, wxID_ANY, 2), "Input Gain", true);
    add(new GainInPanel(m_book, wxID_ANY, 4), "Input Gain", true);
    add(new DelayPanel(m_book, DelayPanelConfig::InputDelay()), "Input Delay");
    auto* geq = new GeqPanel(m_book, wxID_ANY);
    add(geq, "Input GEQ: %inlabel%");
    add(new PEQpanel(m_book, 0, &geq->System()), "Input PEQ: %inlabel%");  // draws the GEQ page's curve too
    add(new CompPanel(m_book), "Input Compressor: %inlabel%");
    add(new MixMtxPanel(m_book, wxID_ANY), "Mix Matrix");
    add(new RoutingPanel(m_book, wxID_ANY), "Routing Matrix");
    add(new DelayPanel(m_book, DelayPanelConfig::OutputDelay()), "Output Delay");
    add(new DelayPanel(m_book, DelayPanelConfig::DriverAlignment()), "Driver Alignment");
    auto* xover = new XOverPanel(m_book);
    add(xover, "Output X-Over: %outlabel%");
    add(new PEQpanel(m_book, 1, &xover->System()), "Output PEQ: %outlabel%");  // draws the crossover page's curve too
    add(new GainOutPanel(m_book, wxID_ANY, 4), "Output Gain");
    add(new GainOutPanel(m_book, wxID_ANY, 6), "Output Gain");
    add(new GainOutPanel(m_book, wxID_ANY, 8), "Output Gain");
    add(new LimiterPanel(m_book), "Output Limiter: %outlabel%");

    SetSizer(sizer);
}

DashboardPanel::~DashboardPanel()
{
    // Last to first: a page that draws another page's filter system goes
    // before that page.
    if (m_book)
        m_book->DeleteAllPages();
}
