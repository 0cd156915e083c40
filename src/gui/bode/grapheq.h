// The Bode pane of the equaliser and crossover pages: the Bode canvas with,
// around it, the drag-lock buttons, the switches of the three side panels,
// the curve view options, the view-group grid and the analyser controls with
// the settings panel of the configured analyser bridge.
//
// Mode 0 serves the inputs (view options /Local/GUI/Bode/In, view groups in
// the device's "In Bode"), mode 1 the outputs (/Local/GUI/Bode/Out, "Out
// Bode"), mode 2 the crossover (/Local/GUI/Bode/X-over, "Out Bode"; no drag
// locks). Locks, panels and options are properties of the tree shared by the
// three panes and read by the canvas; the pane keeps no state of its own
// beyond its controls. GUI thread only.
#pragma once

#include <vector>

#include <wx/scrolwin.h>

#include "gum/path.h"
#include "gum/proxy.h"
#include "gumctrl/decoratedpanel.h"

class Button;
class CheckBox;
class FilterSystem;
class GumColourToggleButton;
class StaticText;
class glCanvas;
class wxBoxSizer;
class wxSizer;
class wxCheckBox;
class wxKeyEvent;

class GraphEq : public DecoratedPanel, public gum::Proxy {
public:
    static constexpr int kMaxRows = 8;
    static constexpr int kMaxColumns = 4;

    // `sampleRate`, `ownSystem` and `siblingSystem` go to the canvas; the
    // caller keeps owning the two systems.
    GraphEq(wxWindow* parent, int id, int mode, double sampleRate, FilterSystem* ownSystem,
            FilterSystem* siblingSystem);
    ~GraphEq() override;

    // The least height at which the tallest of the button groups beside the
    // graph shows whole (the groups wrap into further columns, each group
    // stays in one).
    int LeastHeight() const;

    // Lays the pane out; the view options are given the width of a scroll
    // bar beside their rows when the area is too low to show them all.
    bool Layout() override;

    // Enables or disables the view-group grid, its two buttons and the
    // canvas; the pane and its other controls keep their state.
    bool Enable(bool enable = true) override;

    void OnVariableChanged(gum::PathName variable) override;
    void OnPropertyChanged(const gum::Path& path) override;

    // --- drag locks and side panels
    void ToggleMagnitudeLock();
    void ToggleFrequencyLock();
    void ToggleQLock();
    void SetMagnitudeLock(bool value);
    void SetFrequencyLock(bool value);
    void SetQLock(bool value);
    void RefreshLockButtons();
    void OnLockChanged();
    void OnCanvasKeyDown(wxKeyEvent& event);
    void OnCanvasKeyUp(wxKeyEvent& event);
    void ToggleViewPanel();
    void ToggleViewGroupsPanel();
    void ToggleAnalyserPanel();
    void RefreshPanels();
    void ShowModelRows(bool show);
    void RefreshEnable();

    // --- view options and analyser
    void GuardCurves();
    void RefreshAnalyserStatus();
    // Builds the trace panel of the configured bridge and mode. Changes of
    // "Type" and "Mode" run it from the event loop, after the handler that
    // caused them has returned.
    void RebuildTracePanel();

    // --- view groups
    void RefreshViewGroupChecks();
    void OnViewGroupCheck(unsigned row, int8_t column);
    void OnClearViewGroups();
    void OnViewGroupsAsMixMtx();
    void HighlightSelectedChannel();

    int Rows() const { return mode == 0 ? 4 : 8; }
    int Columns() const { return mode == 0 ? 2 : 4; }

    int mode;
    Button* lockMagnitudeButton = nullptr;
    Button* lockFrequencyButton = nullptr;
    Button* lockQButton = nullptr;
    Button* viewButton = nullptr;
    Button* viewGroupsButton = nullptr;
    Button* analyserButton = nullptr;
    Button* clearButton = nullptr;
    Button* asMixMtxButton = nullptr;
    GumColourToggleButton* runButton = nullptr;
    GumColourToggleButton* freezeButton = nullptr;
    StaticText* channelLabels[kMaxRows] = {};
    StaticText* groupHeaders[kMaxColumns] = {};
    StaticText* analyserStatus = nullptr;
    CheckBox* groupChecks[kMaxRows][kMaxColumns] = {};
    wxWindow* tracePanel = nullptr;
    wxBoxSizer* rowSizer = nullptr;
    wxSizer* groupSizer = nullptr;
    wxBoxSizer* viewSizer = nullptr;
    wxScrolled<wxPanel>* viewOptions = nullptr;  // the rows of the view group
    // The channel rows of the view groups: made for the selected model's
    // channels and groups (a cell the model lacks has no window), and
    // scrolled where the graph area is lower than they are.
    wxScrolled<wxPanel>* viewGroupRows = nullptr;
    wxBoxSizer* viewGroupsSizer = nullptr;
    wxBoxSizer* analyserSizer = nullptr;
    glCanvas* canvas = nullptr;
    gum::Path optionsPath;  // the option element of the mode
    gum::Path guiSettingsPath;
    gum::Path magnitudeRangePath;
    gum::Path groupDelayRangePath;

private:
    wxBoxSizer* AddGroup(wxSizer* parent, const wxString& title, int flags);
    void BuildLockGroup(wxSizer* wrap);
    void BuildOptionsGroup(wxSizer* wrap);
    void BuildViewGroup();
    void BuildViewGroupsGroup();
    // Makes the grid of `rows` channels in `columns` groups (nothing when it
    // has that shape already).
    void BuildGroupGrid(int rows, int columns);
    // Gives a scrolled area the width of a scroll bar beside its rows while
    // it is lower than they are; true when its width changed.
    static bool FitScrollWidth(wxScrolled<wxPanel>* area);
    void BuildAnalyserGroup();
    void SubscribeAll();
    Button* MakePictureButton(wxWindow* parent, int image);

    void ApplyMagnitudeRange();
    void ApplyGroupDelayRange();
    void ApplyMagnitudeEntry(std::size_t entry);
    void ApplyGroupDelayEntry(std::size_t entry);

    bool ReadBool(const gum::Path& path) const;
    int32_t ReadInt(const gum::Path& path, int32_t fallback = 0) const;
    template <typename T>
    bool Write(const gum::Path& path, const T& value);
    // Switches one lock under the lock rule (at most two on).
    void SwitchLock(const gum::Path& lock, bool toggle, bool value);
    void TogglePanel(const gum::Path& panel);
    gum::Path ChannelGroupPath(int row) const;

    wxColour m_groupColour;
    bool m_rebuildQueued = false;
    bool m_enabled = true;
    int m_gridRows = 0, m_gridColumns = 0;
    std::vector<wxWindow*> m_retiredPanels;
};
