// The base of every pane: a panel that paints its own background in the
// theme's window colours, with a soft gradient at the bottom, and a filled,
// rounded box behind each registered group of controls. A group is a sizer:
// its box covers the area the layout gave that sizer, so the boxes follow the
// layout without further code. Showing the panel brings the bound controls
// that missed a selection change while hidden up to date.
#pragma once

#include <map>

#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/panel.h>
#include <wx/sizer.h>

class DecoratedPanel : public wxPanel {
public:
    // Corner bits of a box: which corners are rounded.
    enum Corner {
        kCornerTopLeft = 1,
        kCornerTopRight = 2,
        kCornerBottomLeft = 4,
        kCornerBottomRight = 8,
        kCornersAll = 15,
    };

    // The panes pass the default position and size and this style.
    static constexpr long kPaneStyle = wxTAB_TRAVERSAL | wxFULL_REPAINT_ON_RESIZE;

    // `title` is not used; it names the pane for its owner only.
    DecoratedPanel(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                   long style = kPaneStyle, const wxString& name = wxPanelNameStr);
    ~DecoratedPanel() override;

    // Draws a box behind `sizer` with the given rounded corners (Corner bits)
    // in the dark shade of the widget background. A sizer already registered
    // keeps its corners and colour; a null sizer is ignored. The panel never
    // owns the sizer: remove it before deleting it, or let the panel go first.
    void AddDecoration(wxSizer* sizer, const int& corners = kCornersAll);
    // Replaces the fill colour of a registered box; false for a null or
    // unregistered sizer. The colour shows at the next paint.
    bool SetDecorationColour(wxSizer* sizer, const wxColour& colour);
    // Forgets a box; false for a null sizer or one that was not registered.
    bool RemoveDecoration(wxSizer* sizer);

    // The painting steps, for panes that paint themselves.
    void DrawBackground(wxDC& dc);
    void DrawDecorations(wxDC& dc);
    // Draws the boxes of the shown part of a sizer tree, outer boxes first.
    // A group hidden with its space kept draws no box.
    void DrawSizerDecorations(wxDC& dc, wxSizer* sizer);
    // Whether the group of a sizer item is shown (false for a group hidden
    // with its space kept, which the sizer itself counts as shown).
    static bool IsGroupShown(wxSizerItem* item);

    // The height of the gradient band at the bottom of a panel `height`
    // pixels high, and the corner radius of a box `width` pixels wide.
    static int GradientBand(int height);
    static int BoxRadius(int width);

    // While the panel is hidden, idle time stops at the panel itself: its
    // windows get their idle work (the toolkit's and their own idle events)
    // once it is shown again. Most panes are hidden pages, and the
    // toolkit's walk of their windows at every idle time was a tenth of a
    // device change's frame.
    bool SendIdleEvents(wxIdleEvent& event) override;

private:
    struct Decoration {
        int corners;
        wxColour colour;
    };

    void OnPaint(wxPaintEvent& event);
    void OnShow(wxShowEvent& event);

    std::map<wxSizer*, Decoration> m_decorations;

    wxDECLARE_EVENT_TABLE();
};
