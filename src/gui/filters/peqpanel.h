// The parametric equaliser page of the selected input (output 0) or output
// (output 1): the Bode graph above and, in an area whose top edge can be
// dragged, the editor: a band selector ("ALL" and bands 1 to 12) and the
// page of the selection ("Overview" for "ALL", "Edit" for a band).
//
// PEQpanel owns the page's 12-band filter system, which the graph draws
// together with the sibling system handed in by the dashboard: the graphic
// equaliser's (inputs) or the crossover's (outputs). The sibling's owner
// keeps it current and must outlive this page.
//
// PEQEditPanel keeps the system in step with the tree: every band change
// and every variable change reloads it. Selecting an entry writes its
// "Enable" (the band's, or the whole equaliser's for "ALL") and publishes the
// band in $SELECTED_PEQ_BAND_IN or _OUT; the selector, system and graph then
// show what the tree holds, so a refused write shows nothing that is not
// stored. An entry the user may not change is locked (and writes nothing);
// one the user may not read is hidden and its band drawn off. The input page
// is usable only up to 96 kHz. GUI thread only.
#pragma once

#include <wx/event.h>

#include "dsp/filter_system.h"
#include "gui/pane/pane.h"
#include "gum/users.h"
#include "gumctrl/decoratedpanel.h"

class BandSelector;
class BandSelectorEvent;
class GraphEq;
class InvisibleBook;
class PEQBandPanel;
class PEQEditPanel;
class PEQOvwPanel;
class wxSashEvent;
class wxSashLayoutWindow;

class PEQpanel : public DecoratedPanel {
public:
    static constexpr int kSashId = 7699;
    static constexpr int kInitialEditorHeight = 260;
    // The editor's least height: the band selector and a row of the table.
    static constexpr int kLeastEditorHeight = 120;

    PEQpanel(wxWindow* parent, int output, FilterSystem* sibling);
    ~PEQpanel() override;

    FilterSystem& System() { return m_filterSystem; }
    GraphEq* Graph() const { return m_graph; }
    wxSashLayoutWindow* SashWindow() const { return m_sashWindow; }
    PEQEditPanel* Editor() const { return m_editor; }
    int Output() const { return m_output; }

    // Lays out graph and editor area (the size handler's work): the editor
    // gets the height its sash was given, less what the graph's buttons
    // need when the page is lower than both.
    void LayoutAreas();
    void OnSashDragged(wxSashEvent& event);

private:
    // The least size of the two areas (see the definition).
    wxSize DoGetBestSize() const override;
    void OnSize(wxSizeEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);

    // Declared first: destroyed after the windows that point into it.
    FilterSystem m_filterSystem;
    int m_output;
    GraphEq* m_graph = nullptr;
    wxSashLayoutWindow* m_sashWindow = nullptr;
    PEQEditPanel* m_editor = nullptr;
    int m_editorHeight = kInitialEditorHeight;  // as the sash was last dragged

    wxDECLARE_EVENT_TABLE();
};

class PEQEditPanel : public Pane, public LoginClient {
public:
    PEQEditPanel(wxWindow* parent, GraphEq* graph, int output);
    ~PEQEditPanel() override;

    void OnVariableChanged(gum::PathName variable) override;
    void OnPropertyChanged(const gum::Path& path) override;
    void OnElementChanged(const gum::Path& path) override;
    void OnAccessChanged(const gum::Path& path) override { OnElementChanged(path); }
    void OnLogin() override { UpdateLocks(); }
    void OnLogout() override { UpdateLocks(); }

    void OnBandSelected(BandSelectorEvent& event);

    void UpdateLocks();
    void UpdateMasterEnable();
    void RefreshAllBands();
    // Reads the band of a band element or one of its properties into the
    // system, the selector and (for the selected band) the band page.
    void ReadBand(const gum::Path& bandPath);
    void UpdateGraphBand(int index, double frequency, double gain, double q, bool enable, int type);

    int SelectedBand() const { return m_selectedBand; }
    BandSelector* Selector() const { return m_bandSelector; }
    InvisibleBook* Book() const { return m_book; }
    PEQOvwPanel* Overview() const { return m_overview; }
    PEQBandPanel* BandEditor() const { return m_bandEditor; }

protected:
    bool AllowsEnable() override;

private:
    gum::Path BandElement(int band) const;
    gum::PathName BandVariable() const;
    void RedrawGraph();

    GraphEq* m_graph;
    FilterSystem* m_filterSystem;
    int m_selectedBand = 0;
    int m_output;
    BandSelector* m_bandSelector = nullptr;
    InvisibleBook* m_book = nullptr;
    PEQOvwPanel* m_overview = nullptr;
    PEQBandPanel* m_bandEditor = nullptr;
    gum::Path m_peqPath, m_enablePath, m_xoverPath, m_sampleRatePath, m_bandsPath;
};
