// The "Dashboard" pane: one page per function of an amplifier, exactly one
// of them visible. All 23 pages are built once, whatever devices exist: the
// page shown at start with the pane, the others one at a time in the idle
// time after that page was first painted (a page selected or asked for
// before is made at once); the main frame shows the page whose index is
// the /Local/GUI "Current function" (book index = value) through `m_book`.
//
//   0 Presets          6 Local I/O (amp)     12 Input Compressor   18 Output PEQ
//   1 Settings         7 Input Gain (2 in)   13 Mix Matrix         19 Output Gain (4)
//   2 Ganging          8 Input Gain (4 in)   14 Routing Matrix     20 Output Gain (6)
//   3 Security         9 Input Delay         15 Output Delay       21 Output Gain (8)
//   4 Local I/O (K)   10 Input GEQ           16 Driver Alignment   22 Output Limiter
//   5 Local I/O (K3)  11 Input PEQ           17 Output X-Over
#pragma once

#include "gumctrl/decoratedpanel.h"

class InvisibleBook;

class DashboardPanel : public DecoratedPanel {
public:
    static constexpr int kPageCount = 23;
    // The page shown at start, in step with "Current function".
    static constexpr int kFirstPage = 8;

    // Where the first page gets no paint (a window kept hidden), the other
    // pages are made from this long after the pane on.
    static constexpr int kBuildPagesAfterMs = 2000;

    explicit DashboardPanel(wxWindow* parent);
    ~DashboardPanel() override;

    // The pages; owned by the toolkit as a child window of the dashboard.
    InvisibleBook* m_book = nullptr;
};
