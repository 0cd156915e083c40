// The "Routing Matrix" page of the four-output amplifiers: which input feeds
// each loudspeaker. The outputs are grouped into loudspeakers by the
// outputs' "Layout" (one-, two- or four-way); the grid has one row per
// loudspeaker, labelled with its first output, and one column per input.
//
// A row takes exactly one input: choosing an input switches "Route" of that
// input on and of the three others off, on every output of the loudspeaker,
// so they always carry the same routing. A choice cannot be taken back:
// switching a row's active input off writes nothing. The page shares its
// tree data ("Audio/Mix Mtx/Out n/In X" "Route") with the mix matrix page
// and never touches levels or the selected output.
//
// A row is locked when the user may not write any of its outputs' matrix
// elements, hidden when he may not read its first output's. Changes below
// the matrix made elsewhere are gathered and read once after the event turn.
//
// GUI thread only.
#pragma once

#include "gui/pane/pane.h"
#include "gum/users.h"

class MixMtxEvent;
class RouterCtrl;

class RoutingPanel : public Pane, public LoginClient {
public:
    // One loudspeaker layout: the rows, and per row its first output
    // (numbered from 1) and its number of outputs.
    struct LoudspeakerLayout {
        int rows;
        int first[4];
        int count[4];
    };
    // The layout of a "Layout" value; any value outside 0..4 is "4 x 1-way".
    static const LoudspeakerLayout& LayoutOf(int32_t value);

    RoutingPanel(wxWindow* parent, wxWindowID id);
    ~RoutingPanel() override;

    void OnElementChanged(const gum::Path& path) override;
    void OnLogin() override;
    void OnLogout() override;

    // The selected device's layout ("4 x 1-way" when it cannot be read).
    const LoudspeakerLayout& CurrentLayout() const;
    // Rows, labels and routes as the tree holds them.
    void RefreshRouting();
    // The rows' locked and hidden flags for the logged-in user.
    void RefreshLocks();

    bool RefreshPending() const { return m_pending; }
    RouterCtrl* Grid() const { return m_grid; }

protected:
    void OnSelectedDevice() override;
    void OnWatchedProperty(const gum::Path& path) override;

private:
    void RunScheduled();
    void OnRoute(MixMtxEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);

    RouterCtrl* m_grid = nullptr;
    bool m_pending = false;

    wxDECLARE_EVENT_TABLE();
};
