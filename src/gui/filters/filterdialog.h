// The dialog that picks a parametric band's filter type from 16 pictures,
// one per type, in four rows (bells, notch and band-pass with the shelves,
// low-passes and all-pass 90°, high-passes and all-pass 180°). It opens with
// the band's type switched on and focused, and ends at the first click with
// that button's type (0..15); closed from its caption it ends with a value
// outside 0..15. It reads and writes nothing in the tree.
#pragma once

#include <array>

#include <wx/dialog.h>

class ColourToggleButton;

class FilterDialog : public wxDialog {
public:
    static constexpr int kTypes = 16;
    // Window id of the button of type t: kFirstId + t.
    static constexpr int kFirstId = 6699;

    FilterDialog() = default;
    FilterDialog(wxWindow* parent, wxWindowID id, int type, const wxString& title,
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                 long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    bool Create(wxWindow* parent, wxWindowID id, int type, const wxString& title, const wxPoint& pos,
                const wxSize& size, long style);

    // The buttons in the order of the grid, row by row.
    const std::array<ColourToggleButton*, kTypes>& Buttons() const { return m_buttons; }
    // The type of each grid cell, row by row.
    static const std::array<int, kTypes>& GridTypes();

private:
    void CreateControls();
    void OnButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    int m_type = -1;
    bool m_chosen = false;
    std::array<ColourToggleButton*, kTypes> m_buttons{};

    wxDECLARE_EVENT_TABLE();
};
