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
    : DecoratedPanel(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, kPaneStyle,
                     "DecoratedPanel")
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // A page larger than the pane keeps its size and scrolls.
    m_book = new InvisibleBook(this, true);
    sizer->Add(m_book, 1, wxEXPAND, 0);

    // Only the page shown at start (8) and the one appended selected before
    // it (7) are made here; every other page is made once the window has
    // shown itself, one in each idle time, or at once when it is selected
    // or asked for before that.
    auto later = [this](auto make, const wxString& title) { m_book->AddLazyPage(make, title); };
    InvisibleBook* book = m_book;
    later([book] { return new PresetPanel(book); }, "Presets");
    later([book] { return new SettingsPanel(book); }, "Settings");
    later([book] { return new GangPanel(book); }, "Ganging");
    later([book] { return new SecurityPanel(book); }, "Security");
    later([book] { return new LocalIO(book); }, "Local I/O");    // K² 26, K² 48, M²
    later([book] { return new K3LocalIO(book); }, "Local I/O");  // K³ 48
    later([book] { return new AmpIO(book); }, "Local I/O");      // the four-output amplifiers
    // Pages 7 and 8 are appended selected, so page 8 ends up the visible one.
    m_book->AddPage(new GainInPanel(m_book, wxID_ANY, 2), "Input Gain", true);
    m_book->AddPage(new GainInPanel(m_book, wxID_ANY, 4), "Input Gain", true);
    later([book] { return new DelayPanel(book, DelayPanelConfig::InputDelay()); }, "Input Delay");
    later([book] { return new GeqPanel(book, wxID_ANY); }, "Input GEQ: %inlabel%");
    // Draws the GEQ page's curve too.
    later([book] { return new PEQpanel(book, 0, &static_cast<GeqPanel*>(book->GetPage(10))->System()); },
          "Input PEQ: %inlabel%");
    later([book] { return new CompPanel(book); }, "Input Compressor: %inlabel%");
    later([book] { return new MixMtxPanel(book, wxID_ANY); }, "Mix Matrix");
    later([book] { return new RoutingPanel(book, wxID_ANY); }, "Routing Matrix");
    later([book] { return new DelayPanel(book, DelayPanelConfig::OutputDelay()); }, "Output Delay");
    later([book] { return new DelayPanel(book, DelayPanelConfig::DriverAlignment()); }, "Driver Alignment");
    later([book] { return new XOverPanel(book); }, "Output X-Over: %outlabel%");
    // Draws the crossover page's curve too.
    later([book] { return new PEQpanel(book, 1, &static_cast<XOverPanel*>(book->GetPage(17))->System()); },
          "Output PEQ: %outlabel%");
    later([book] { return new GainOutPanel(book, wxID_ANY, 4); }, "Output Gain");
    later([book] { return new GainOutPanel(book, wxID_ANY, 6); }, "Output Gain");
    later([book] { return new GainOutPanel(book, wxID_ANY, 8); }, "Output Gain");
    later([book] { return new LimiterPanel(book, wxID_ANY); }, "Output Limiter: %outlabel%");

    SetSizer(sizer);

    // The other pages are made once the shown page has first been painted
    // (the window is on the screen with its first view).
    m_book->BuildPagesAfterFirstPaint(kBuildPagesAfterMs);
}

DashboardPanel::~DashboardPanel()
{
    // Last to first: a page that draws another page's filter system goes
    // before that page.
    if (m_book)
        m_book->DeleteAllPages();
}
