// The device side bar: one thumbnail per amplifier of the project, real or
// virtual, in the order of the device elements under /Global/Project/Devices.
// Selecting a thumbnail (mouse or keyboard) sets $SELECTED_DEVICE, which
// every pane and bound control follows. The side bar also offers keyboard
// navigation, a hover mark, a blinking mark for devices in locate mode,
// reordering by dragging, wheel scrolling and a context menu (add a virtual
// device, remove a device, locate, copy and paste the audio settings, load
// and save preset files of virtual devices).
//
// Changes of the thumbnails' meters and marks only set a redraw flag; the
// 100 ms tick repaints at most once, and a paint draws only the thumbnails
// in view, so the side bar stays fluid with hundreds of amplifiers.
#pragma once

#include <memory>
#include <vector>

#include <wx/event.h>
#include <wx/scrolwin.h>
#include <wx/timer.h>

#include "gum/proxy.h"
#include "gumctrl/decoratedpanel.h"
#include "korvel/container.h"

class ElementThumb;
class PresetFileUi;
namespace korvel {
class korRectangle;
}

// Posted (queued) by the side bar when the user selects a thumbnail.
class ElementSelectorEvent : public wxCommandEvent {
public:
    explicit ElementSelectorEvent(wxEventType type = wxEVT_NULL, int id = 0) : wxCommandEvent(type, id) {}
    ElementSelectorEvent(const ElementSelectorEvent& other) = default;

    wxEvent* Clone() const override { return new ElementSelectorEvent(*this); }

    int GetIndex() const { return m_index; }
    void SetIndex(int index) { m_index = index; }

private:
    int m_index = 0;

    wxDECLARE_DYNAMIC_CLASS_NO_ASSIGN(ElementSelectorEvent);
};

wxDECLARE_EVENT(EVT_ELEMENTSELECTOR, ElementSelectorEvent);

class ElementSelector : public wxScrolled<wxWindow>, public korvel::korCanvas, public gum::Proxy {
public:
    // Menu ids of the context menu.
    enum : int {
        kIdAddFirst = 6199,  // 6199..6204: add a virtual device
        kIdAddLast = 6204,
        kIdLoadPreset = 6205,
        kIdSavePreset = 6206,
        kIdRemove = 6208,
        kIdLocate = 6209,
    };
    // Geometry in canvas units.
    static constexpr double kPitch = 75;
    static constexpr double kCanvasWidth = 250;

    ElementSelector(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize);
    ~ElementSelector() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

    korvel::korCanvas* GetCanvas() { return this; }
    // Asks for a repaint at the next tick (and wakes the timer for it).
    void SetRedrawNeeded();
    bool IsRedrawNeeded() const { return (m_flags & kRedrawNeeded) != 0; }

    // Deletes the thumbnails and the insertion marker.
    void DeleteAll() override;
    // Asks for a rebuild after the current event; any number of devices
    // added meanwhile cost one rebuild.
    void OnElementAdded(const gum::Path& path) override;

    // Brings the thumbnails in line with the device elements: a thumbnail
    // whose device kept its place is kept, the others are made anew.
    void RebuildThumbs();
    void SelectDevice(int index);
    void SendSelectionEvent();
    void UpdateThumbRoles();
    void UpdateLayout();
    bool SetHoverIndex(int index);
    bool SetFocusIndex(int index);
    void MoveInsertionMarker(int y);
    void ReorderDevices(int y);
    // Repaints now (hover and drag feedback).
    void Redraw();
    // Draws the background and the thumbnails in view into a device context
    // covering the client area.
    void PaintTo(wxDC& dc);

    // What the 100 ms timer does: the blink every fifth tick while a device
    // locates, and the redraw when something changed. The timer runs only
    // while one of them is due: an idle side bar wakes nobody. Tests call
    // it by hand after StopTimer, which keeps the timer stopped for good.
    void Tick();
    void StopTimer()
    {
        m_timerByHand = true;
        m_timer.Stop();
    }
    bool IsTimerRunning() const { return m_timer.IsRunning(); }

    // The menu commands; they act on the thumbnail of the last right click.
    void OnAddVirtualDevice(wxCommandEvent& event);
    void OnRemoveDevice(wxCommandEvent& event);
    void OnLoadPresetFile(wxCommandEvent& event);
    void OnSavePresetFile(wxCommandEvent& event);
    void OnLocate(wxCommandEvent& event);
    // Model index of a menu id (6199..6204), -1 for any other id.
    static int ModelIndexForMenuId(int id);

    // State, for the main window and tests.
    const std::vector<std::unique_ptr<ElementThumb>>& GetThumbs() const { return m_thumbs; }
    int GetSelectedIndex() const { return m_selected; }
    int GetFocusIndex() const { return m_focus; }
    int GetHoverIndex() const { return m_hover; }
    int GetContextIndex() const { return m_context; }
    bool IsBlinkPhase() const { return (m_flags & kBlinkPhase) != 0; }
    bool HasInsertionMarker() const { return m_marker != nullptr; }
    // Number of repaints asked for, and thumbnails drawn by the last paint.
    int RedrawCount() const { return m_redraws; }
    int LastDrawnThumbs() const { return m_lastDrawn; }
    int ScrollBarWidth() const { return m_scrollBarWidth; }

    // The file dialogs and message boxes of "Load preset file" go through
    // this; null: the toolkit's own (the default).
    void SetPresetFileUi(PresetFileUi* ui) { m_presetUi = ui; }

private:
    enum : unsigned char { kKeyHeld = 1, kRedrawNeeded = 2, kBlinkPhase = 4, kDragArmed = 8 };

    void OnTimer(wxTimerEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);

    void DrawBackground(wxDC& dc);
    void RemoveMarker();
    int ThumbAt(int x, int y) const;
    void ShowContextMenu(const wxPoint& windowPos, int x, int y);
    bool ContextValid() const { return m_context >= 0 && m_context < static_cast<int>(m_thumbs.size()); }
    void AddThumb(int kind, const gum::Path& devicePath, double y);
    template <typename T>
    bool Get(const gum::Path& path, T& value) const;
    template <typename T>
    bool Set(const gum::Path& path, const T& value);

    wxTimer m_timer;
    bool m_timerByHand = false;
    double m_nextY = 5.0;
    int m_hover = -1;
    int m_focus = -1;
    int m_selected = -1;
    int m_context = -1;
    int m_ticks = 0;
    int m_wheel = 0;
    int m_scrollBarWidth = 0;
    unsigned char m_flags = 0;
    bool m_rebuildPending = false;
    std::vector<std::unique_ptr<ElementThumb>> m_thumbs;
    std::vector<int> m_kinds;
    korvel::korRectangle* m_marker = nullptr;
    PresetFileUi* m_presetUi = nullptr;
    int m_redraws = 0;
    int m_lastDrawn = 0;
};

// The "Selector" pane of the main window: a decorated panel holding the
// side bar.
class ElementSelectorPanel : public DecoratedPanel {
public:
    explicit ElementSelectorPanel(wxWindow* parent);
    ~ElementSelectorPanel() override;

    ElementSelector* GetSelector() const { return m_selector; }

private:
    ElementSelector* m_selector;
};
