// The two pages of the parametric equaliser's editor.
//
// PEQOvwPanel ("Overview"): a table of the 12 bands of the selected channel
// in two blocks of six, each row with the band's padlock, number, "Enable",
// "Type", frequency, gain, Q and bandwidth in octaves. The column headings
// stay in place above the rows; when the editor area is lower than the rows,
// the rows scroll under them with a scroll bar at the side (shown whenever
// the rows do not fit; the mouse wheel and moving the focus to a hidden
// field scroll as well). Fields a band's filter type has no use for are
// hidden and keep their cells (ShowBandParameters, run by the editor after
// every band change).
//
// PEQBandPanel ("Edit"): the selected band ($SELECTED_PEQ_BAND_IN or _OUT)
// with its type button (the type's picture, opening the filter-type
// dialog), three knobs (frequency, gain and width) and the button that shows
// the width as Q or as bandwidth in octaves. That choice is one for the
// whole program, kept in /Local/GUI/Bode "Bandwidth mode": both parametric
// pages follow it.
//
// Every value field is a bound control; GUI thread only.
#pragma once

#include <array>
#include <utility>
#include <vector>

#include <wx/panel.h>

#include "gum/path.h"
#include "gum/proxy.h"
#include "gum/users.h"

class Button;
class GraphEq;
class GumCheckBox;
class GumChoice;
class GumRotary;
class GumSpinCtrlDouble;
class IconStaticText;
class wxArrayString;
class wxGridBagSizer;
class wxScrollBar;
class wxSizerItem;

namespace peq {

constexpr int kBands = 12;
constexpr int kTypes = 16;
// Theme pictures: the filter type t is picture kFirstTypeImage + t.
constexpr int kFirstTypeImage = 30;
constexpr int kPadlockImage = 64;

// The names of the 16 filter types, as the band's "Type" lists them.
const wxArrayString& TypeNames();
// The element of the selected channel's parametric equaliser, no property
// (output 0: the selected input's, 1: the selected output's).
gum::Path PeqPath(int output);
// The band element the band page edits (with the band variable).
gum::Path SelectedBandPath(int output);

}  // namespace peq

class PEQOvwPanel : public wxPanel {
public:
    PEQOvwPanel(wxWindow* parent, GraphEq* graph, int output);

    // Enables the editing fields of every row; padlocks and numbers stay.
    bool Enable(bool enable = true) override;
    // Shows per band the fields its filter in the graph's system has.
    void ShowBandParameters();
    // Places the headings, the rows and the scroll bar in the panel's size.
    bool Layout() override;
    // Scrolls the rows so that `offset` pixels of them are above the view
    // (kept within what the rows need).
    void ScrollRowsTo(int offset);
    int RowsOffset() const { return m_offset; }

    // The column headings (children of this panel, above the rows).
    const std::vector<wxWindow*>& Headings() const { return m_headingWindows; }
    // The window the rows are drawn in (moves up as they scroll) and the
    // view that shows a part of it.
    wxWindow* Rows() const { return m_rows; }
    wxWindow* View() const { return m_view; }
    wxScrollBar* ScrollBar() const { return m_bar; }

    const std::array<GumCheckBox*, peq::kBands>& EnableBoxes() const { return m_enable; }
    const std::array<GumChoice*, peq::kBands>& TypeBoxes() const { return m_type; }
    const std::array<GumSpinCtrlDouble*, peq::kBands>& FrequencyFields() const { return m_frequency; }
    const std::array<GumSpinCtrlDouble*, peq::kBands>& GainFields() const { return m_gain; }
    const std::array<GumSpinCtrlDouble*, peq::kBands>& QFields() const { return m_q; }
    const std::array<GumSpinCtrlDouble*, peq::kBands>& BandwidthFields() const { return m_bandwidth; }
    wxGridBagSizer* Grid() const { return m_grid; }

private:
    struct Heading {
        wxWindow* label;
        int column;
        bool right;  // right-aligned over its column, else centred
    };
    void OnSize(wxSizeEvent& event);
    void OnScroll(wxScrollEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnChildFocus(wxChildFocusEvent& event);
    int HeadingHeight() const;
    // Puts bands 7-12 beside bands 1-6 (two groups of columns, each with its
    // headings), or below them in the same columns (one set of headings)
    // when the panel is too narrow for both groups side by side.
    void Arrange(bool stacked);

    GraphEq* m_graph;
    wxPanel* m_view = nullptr;
    wxPanel* m_rows = nullptr;
    wxScrollBar* m_bar = nullptr;
    wxGridBagSizer* m_grid = nullptr;
    std::vector<Heading> m_headings;
    std::vector<wxWindow*> m_headingWindows;
    // Per band, the windows of its row from left to right.
    std::array<std::vector<wxWindow*>, peq::kBands> m_bandRow{};
    // The width of each row-0 spacer of the second group and the gap
    // between the groups, given back when they stand side by side again.
    std::vector<std::pair<wxSizerItem*, int>> m_secondGroupSpacers;
    bool m_stacked = false;
    int m_offset = 0;
    std::array<GumCheckBox*, peq::kBands> m_enable{};
    std::array<GumChoice*, peq::kBands> m_type{};
    std::array<GumSpinCtrlDouble*, peq::kBands> m_frequency{};
    std::array<GumSpinCtrlDouble*, peq::kBands> m_gain{};
    std::array<GumSpinCtrlDouble*, peq::kBands> m_q{};
    std::array<GumSpinCtrlDouble*, peq::kBands> m_bandwidth{};
};

class PEQBandPanel : public wxPanel, public gum::Proxy, public LoginClient {
public:
    PEQBandPanel(wxWindow* parent, int output);
    ~PEQBandPanel() override;

    // Enables the type button and the three knobs.
    bool Enable(bool enable = true) override;

    void OnVariableChanged(gum::PathName variable) override;
    void OnPropertyChanged(const gum::Path& path) override;
    void OnAccessChanged(const gum::Path& path) override;

    // The type button and its name from the band's "Type"; the padlock and
    // no name while the user may not change the type.
    void UpdateTypeButton();
    // The width knob in the current unit (Q or octaves).
    void UpdateBandwidthMode();

    bool BandwidthMode() const { return m_bandwidthMode; }
    bool IsLocked() const { return m_locked; }
    Button* TypeButton() const { return m_typeButton; }
    IconStaticText* TypeLabel() const { return m_typeLabel; }
    Button* WidthModeButton() const { return m_widthModeButton; }
    GumRotary* FrequencyKnob() const { return m_freqKnob; }
    GumRotary* GainKnob() const { return m_gainKnob; }
    GumRotary* WidthKnob() const { return m_widthKnob; }

    void OnTypeButton(wxCommandEvent& event);
    void OnWidthModeButton(wxCommandEvent& event);

private:
    void RefreshLock();

    IconStaticText* m_typeLabel = nullptr;
    Button* m_typeButton = nullptr;
    Button* m_widthModeButton = nullptr;
    GumRotary* m_freqKnob = nullptr;
    GumRotary* m_gainKnob = nullptr;
    GumRotary* m_widthKnob = nullptr;
    bool m_locked = false;
    bool m_bandwidthMode = false;
    gum::Path m_typePath;

    wxDECLARE_EVENT_TABLE();
};
