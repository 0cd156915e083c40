// The "Mix Matrix" page: every crosspoint of the selected amplifier's mix
// matrix ("Audio/Mix Mtx/Out n/In X", its "Route" and its "Level") in a
// grid, inputs as columns and outputs as rows, and beside it a strip for the
// selected output: per input a level fader and an "Enable" button bound to
// that output's crosspoints.
//
// The selected output is the program-wide $SELECTED_CHN_OUT: choosing a row
// in the grid (a click, Up or Down) sets it, so every output page follows,
// and a value set elsewhere moves the grid's selection and the strip. A
// double click, Enter or Space on a cell switches that one crosspoint's
// "Route"; the page enforces no routing rule. Levels are set with the strip
// or by a paste; the grid only shows them.
//
// The grid takes the selected model's size (2 x 6, 4 x 4 or 4 x 8; strip
// columns C and D are hidden on two-input models). A row whose output
// element the logged-in user may not write is locked; one he may not read is
// hidden as well.
//
// Changes below the matrix are gathered: however many arrive within one
// turn of the event loop (a pasted matrix, a routing choice made elsewhere),
// the grid re-reads the crosspoints and repaints once, after them.
//
// GUI thread only.
#pragma once

#include <array>

#include "gui/pane/pane.h"
#include "gum/users.h"

class GumColourToggleButton;
class GumVertFader;
class MixMtxCtrl;
class MixMtxEvent;
class wxSizer;
class wxStaticText;

class MixMtxPanel : public Pane, public LoginClient {
public:
    static constexpr int kFaderId = 7399;
    static constexpr int kRouteButtonId = 7403;

    MixMtxPanel(wxWindow* parent, wxWindowID id);
    ~MixMtxPanel() override;

    // $SELECTED_CHN_OUT: UpdateSelectedOutput; $SELECTED_DEVICE: the whole
    // page. Other variables are ignored.
    void OnVariableChanged(gum::PathName variable) override;
    // Access levels below the matrix changed: RefreshLocks.
    void OnElementChanged(const gum::Path& path) override;
    void OnLogin() override;
    void OnLogout() override;

    // The enable rule with the grid's size for the selected model.
    void UpdateDevice() { UpdateEnable(); }
    // Column and row labels of the grid ("In A".., "Out 1".. when missing).
    void RefreshLabels();
    // Every crosspoint's "%.1f dB" text and route, then one repaint.
    void RefreshCrosspoints();
    // The grid's selected row and the strip title from $SELECTED_CHN_OUT.
    void UpdateSelectedOutput();
    // The rows' locked and hidden flags for the logged-in user.
    void RefreshLocks();

    // Whether re-reads are waiting for the end of the event turn.
    bool RefreshPending() const { return m_pending != 0; }
    // How often the crosspoints were read so far.
    unsigned CrosspointRefreshes() const { return m_crosspointRefreshes; }

    MixMtxCtrl* Grid() const { return m_grid; }
    wxStaticText* StripTitle() const { return m_stripTitle; }
    const std::array<GumVertFader*, 4>& Faders() const { return m_faders; }
    const std::array<GumColourToggleButton*, 4>& RouteButtons() const { return m_routes; }
    // Whether the strip shows input column `input` (0 = "In A").
    bool StripColumnShown(int input) const;

    // "/Global/Project/Devices/$SELECTED_DEVICE/Audio/Mix Mtx" (element).
    static const gum::Path& MatrixPath();
    // One crosspoint element of the selected device, by index.
    static gum::Path CrosspointPath(int input, int output);

protected:
    void UpdatePaneState() override;
    void OnSelectedDevice() override;
    void OnWatchedProperty(const gum::Path& path) override;

private:
    enum Pending : unsigned { kPendingCrosspoints = 1, kPendingLabels = 2 };

    void Schedule(unsigned what);
    void RunScheduled();
    void OnMixMtx(MixMtxEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void ShowGridMenu(wxContextMenuEvent& event);

    MixMtxCtrl* m_grid = nullptr;
    wxStaticText* m_stripTitle = nullptr;
    std::array<GumVertFader*, 4> m_faders{};
    std::array<GumColourToggleButton*, 4> m_routes{};
    std::array<wxSizer*, 4> m_columns{};
    wxSizer* m_strip = nullptr;
    gum::Path m_matrixWatch;
    gum::Path m_labelsWatch;
    unsigned m_pending = 0;
    unsigned m_crosspointRefreshes = 0;

    wxDECLARE_EVENT_TABLE();
};
