// The frame of every function page that edits one block of the selected
// amplifier (gain, delay, compressor, limiter, equalisers, matrices, local
// I/O): a decorated panel that is also its own client of the object tree.
//
// A pane is built once and never bound to one device or channel: its
// controls are bound to paths that keep their `$` variables
// ("/Global/Project/Devices/$SELECTED_DEVICE/...") and refresh themselves
// when a variable changes, so the pane never rebinds or rebuilds them. The
// pane itself keeps no tree value; it only decides whether its interactive
// controls are enabled, and offers the context menus.
//
// What a pane does in its constructor, after the controls:
//   - registers every interactive control with Interactive() (labels and
//     meters are not registered: they stay enabled and keep showing values);
//   - calls FinishConstruction(), which disables the controls and subscribes
//     the enable rule's paths. The rule is first evaluated at the next change
//     of $SELECTED_DEVICE, of the device's "Online" or of the GUI mode.
//
// Enable rule (UpdateEnable): enabled when the selected device's element
// exists and either the GUI mode is "Design" or the device is online, and the
// pane's own condition (AllowsEnable) holds. Reads that fail count as
// "Live", offline, and for a pane's own reads as it says.
//
// Context menus: ShowFaderMenu (a bound fader's block: "Copy <type>",
// "Paste <type>", a separator and "Reset") and ShowBlockMenu (a block's
// clipboard items). Menus go through ShowPopupMenu, so tests can read them.
//
// GUI thread only.
#pragma once

#include <vector>

#include <wx/event.h>

#include "gum/path.h"
#include "gum/proxy.h"
#include "gumctrl/decoratedpanel.h"

class SecuredGumCtrl;
class wxMenu;

// The names of the `$` variables that hold the selected device and the
// selected input and output channel, interned once.
const gum::PathName& SelectedDeviceVariable();
const gum::PathName& SelectedInputVariable();
const gum::PathName& SelectedOutputVariable();

class Pane : public DecoratedPanel, public gum::Proxy {
public:
    // The access level of every pane's reads and writes ("GUI").
    static constexpr int32_t kLevel = 5;

    ~Pane() override;

    // Enables or disables the registered interactive controls only; the
    // pane window, its labels and meters stay enabled. Returns `enable`.
    bool Enable(bool enable = true) override;
    // Runs the enable rule and repaints.
    void UpdateEnable();
    // The last result of the enable rule (false until it first ran).
    bool ControlsEnabled() const { return m_enabled; }

    // $SELECTED_DEVICE: OnSelectedDevice. Other variables are ignored.
    void OnVariableChanged(gum::PathName variable) override;
    // "Online" or the GUI mode: UpdateEnable; anything else the pane
    // subscribed to: OnWatchedProperty.
    void OnPropertyChanged(const gum::Path& path) override;

    // "/Global/Project/Devices/$SELECTED_DEVICE/<relative>" with a property.
    static gum::Path DevicePath(const wxString& relative, const wxString& property = wxString());
    // The channel element names: "In A".."In D", "Out 1".."Out 8".
    static wxString InputName(int index);
    static wxString OutputName(int index);

protected:
    // The panes' window: default position and size, tab traversal and full
    // repaint on resize, the dark widget background.
    Pane(wxWindow* parent, wxWindowID id);

    // Registers a control reached by the pane's enabling; returns it.
    template <class T>
    T* Interactive(T* control)
    {
        m_interactive.push_back(control);
        return control;
    }
    // Disables the controls and subscribes the enable rule's paths. The
    // last step of every pane's constructor.
    void FinishConstruction();

    // Pane-level state that follows the selected device (visible rows,
    // scales, captions), brought up to date first thing in UpdateEnable.
    // Default: none.
    virtual void UpdatePaneState() {}
    // A pane's own condition on top of the common rule, evaluated only when
    // the common rule enables. Default: none.
    virtual bool AllowsEnable() { return true; }
    // The selected device changed. Default: UpdateEnable.
    virtual void OnSelectedDevice() { UpdateEnable(); }
    // A subscribed property other than "Online" and the mode changed.
    virtual void OnWatchedProperty(const gum::Path& path) {}

    // Reads a property at the pane's level; false (and `value` untouched)
    // when it cannot be read.
    template <class T>
    bool Read(const gum::Path& path, T& value) const;

    // The menu of the bound fader that raised `event` (GumVertFader or
    // GumHorizFader): its element's clipboard items, a separator and
    // "Reset", which sets the fader back to its construction default through
    // its property. "Reset" is disabled while the fader is disabled, or
    // locked or hidden for the logged-in user. Any other window: no menu.
    // Opens at the mouse, or at the fader's centre from the menu key.
    // Returns whether a menu was shown.
    bool ShowFaderMenu(wxContextMenuEvent& event);
    // The clipboard items of one block (`element`, no property), at the
    // mouse position.
    void ShowBlockMenu(wxContextMenuEvent& event, const gum::Path& element);

    // Where a context-menu event asks for the menu, in client coordinates:
    // the mouse position, or the centre of `fallback` from the menu key.
    wxPoint MenuPosition(const wxContextMenuEvent& event, const wxWindow* fallback) const;

private:
    std::vector<wxWindow*> m_interactive;
    bool m_enabled = false;
};

// Window ids given back when a menu goes: one item's id that lives as long
// as the handlers bound on the menu with it. For items a pane adds beside
// the clipboard's.
class MenuItemId {
public:
    MenuItemId();
    ~MenuItemId();
    MenuItemId(const MenuItemId&) = delete;
    MenuItemId& operator=(const MenuItemId&) = delete;
    const wxWindowID id;
    // Ids held by menus that still exist.
    static std::size_t Held();
};
