/*
 * Implements the common behaviour of the panes: enabling their controls, reading tree values and
 * opening context menus. Changes of the selected device, its online state or the GUI mode all
 * lead, by default, to UpdateEnable, which works out one flag and applies it to the registered
 * controls. The fader menu combines the clipboard's items with a reset item, whose window id is
 * shared with its handler. Derived panes register their controls before finishing construction and
 * hook in through virtual methods.
 */
#include "gui/pane/pane.h"

#include <memory>

#include <wx/menu.h>

#include "gui/pane/clipboard.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "gumctrl/boundcontrols.h"
#include "model/device_path.h"
#include "model/gui_paths.h"
#include "model/names.h"
#include "widgets/popupmenu.h"
#include "widgets/resprov.h"

namespace {

// Changed only by the constructor and destructor of MenuItemId, so it equals the number of such
// objects alive.
std::size_t s_heldItemIds = 0;

// The bound fader behind a window, if it is one: its tree side, its window
// and how to set it back to its default.
struct FaderParts {
    // `bound` and `window` point at two bases of the same control; neither owns it.
    SecuredGumCtrl* bound = nullptr;
    wxWindow* window = nullptr;
    std::function<void()> reset;
};

// The two fader classes are tried in turn, and each lambda keeps the concrete pointer so that the
// caller can reset without knowing the class. For a null or any other object the result is empty,
// which callers detect by a null `bound`.
FaderParts AsBoundFader(wxObject* object)
{
    if (auto* v = dynamic_cast<GumVertFader*>(object))
        return {v, v, [v] { v->ResetValue(); }};
    if (auto* h = dynamic_cast<GumHorizFader*>(object))
        return {h, h, [h] { h->ResetValue(); }};
    return {};
}

}  // namespace

const gum::PathName& SelectedDeviceVariable()
{
    return kNameSelectedDevice;
}
const gum::PathName& SelectedInputVariable()
{
    return kNameSelectedChnIn;
}
const gum::PathName& SelectedOutputVariable()
{
    return kNameSelectedChnOut;
}

// The id is reserved here and must be given back explicitly, which the destructor does unless the
// toolkit returned wxID_NONE.
MenuItemId::MenuItemId() : id(wxWindow::NewControlId())
{
    ++s_heldItemIds;
}

MenuItemId::~MenuItemId()
{
    --s_heldItemIds;
    if (id != wxID_NONE)
        wxWindow::UnreserveControlId(id);
}

std::size_t MenuItemId::Held()
{
    return s_heldItemIds;
}

Pane::Pane(wxWindow* parent, wxWindowID id)
    : DecoratedPanel(parent, id, wxString(), wxDefaultPosition, wxDefaultSize, kPaneStyle, "DecoratedPanel")
{
    SetLevel(kLevel);
    SetBackgroundColour(ResProv::GetDarkColour(kRoleWidgetBackground));
}

Pane::~Pane() = default;

void Pane::FinishConstruction()
{
    // Reaches only controls registered so far, which is why this function has to come after the
    // registrations.
    Enable(false);
    Subscribe(PathDeviceOnline);
    Subscribe(PathGuiMode);
    // A pane made after a device was selected (the dashboard makes most of
    // its pages after the window has shown itself) takes the selection in
    // force as if it had just changed, once its constructors are done.
    CallAfter([this] { OnVariableChanged(SelectedDeviceVariable()); });
}

bool Pane::Enable(bool enable)
{
    // The base class's Enable is not called, so the window itself keeps its state. m_enabled is
    // not touched either: a direct call leaves ControlsEnabled() as it was, and the next
    // UpdateEnable overrides it.
    for (wxWindow* control : m_interactive)
        control->Enable(enable);
    return enable;
}

void Pane::UpdateEnable()
{
    // Comes first so that AllowsEnable, asked further down, sees state that already fits the
    // selected device.
    UpdatePaneState();
    bool enabled = false;
    if (ElementExists(PathSelectedDevice)) {
        // Starts at 0 so that a failed read falls through to the online test. With mode 1 the
        // controls are enabled without reading "Online"; with mode 0 they follow it, and an
        // unreadable "Online" leaves `enabled` false.
        int32_t mode = 0;
        Read(PathGuiMode, mode);
        if (mode != 0)
            enabled = true;
        else
            Read(PathDeviceOnline, enabled);
    }
    if (enabled)
        enabled = AllowsEnable();
    // Stored before the controls change, so code reacting to their enabling already finds the new
    // result in ControlsEnabled().
    m_enabled = enabled;
    Enable(enabled);
    Refresh(true);
}

void Pane::OnVariableChanged(gum::PathName variable)
{
    if (variable == SelectedDeviceVariable())
        OnSelectedDevice();
}

void Pane::OnPropertyChanged(const gum::Path& path)
{
    if (path.Matches(PathDeviceOnline) || path.Matches(PathGuiMode))
        UpdateEnable();
    else
        OnWatchedProperty(path);
}

gum::Path Pane::DevicePath(const wxString& relative, const wxString& property)
{
    // The variable's name goes into the path rather than the device it holds, so a path made once
    // stays usable when the selection changes.
    return model::DevicePath::MakeNode(kNameSelectedDevice) + gum::Path(relative, property);
}

wxString Pane::InputName(int index)
{
    // The index counts from zero: 0 gives "In A" and 3 gives "In D". The range is not checked.
    return wxString::Format("In %c", char('A' + index));
}

wxString Pane::OutputName(int index)
{
    // Zero-based as well, while the names count from one: index 7 gives "Out 8".
    return wxString::Format("Out %u", unsigned(1 + index));
}

template <class T>
bool Pane::Read(const gum::Path& path, T& value) const
{
    // Reads into a local first, so `value` keeps the caller's default on failure; UpdateEnable
    // relies on this.
    T read{};
    if (!gum::GuardedGet<T>(gum::Tree::Get(), GetLevel(), path, &gum::Property::GetValue, read))
        return false;
    value = read;
    return true;
}
// The template body is visible only in this source file, so panes compiled elsewhere can link only
// against the types instantiated here. Reading another type needs a further line.
template bool Pane::Read<bool>(const gum::Path&, bool&) const;
template bool Pane::Read<int32_t>(const gum::Path&, int32_t&) const;
template bool Pane::Read<double>(const gum::Path&, double&) const;
template bool Pane::Read<wxString>(const gum::Path&, wxString&) const;

wxPoint Pane::MenuPosition(const wxContextMenuEvent& event, const wxWindow* fallback) const
{
    // wxDefaultPosition marks an event that came from the keyboard and has no mouse position.
    if (event.GetPosition() == wxDefaultPosition && fallback) {
        const wxRect r = fallback->GetRect();  // in its parent's, the pane's, coordinates
        // A fader at (10, 20) sized 40 x 200 gives (30, 120). If it sits in a nested window, that
        // point is in the nested parent's coordinates and is converted by way of the screen.
        const wxPoint centre(r.x + r.width / 2, r.y + r.height / 2);
        return fallback->GetParent() == this ? centre
                                             : ScreenToClient(fallback->GetParent()->ClientToScreen(centre));
    }
    if (event.GetPosition() == wxDefaultPosition)
        return wxPoint(0, 0);
    return ScreenToClient(event.GetPosition());
}

bool Pane::ShowFaderMenu(wxContextMenuEvent& event)
{
    const FaderParts fader = AsBoundFader(event.GetEventObject());
    // Nothing has been shown at this point, so the caller can still treat the event differently.
    if (!fader.bound)
        return false;

    // The fader's element: its path with the property name taken away.
    const gum::Path element = fader.bound->GetPath().WithProperty(gum::PathName());
    // The menu is a local object: its bindings, and the window ids they hold, are released when
    // the function returns.
    wxMenu menu;
    if (Clipboard* clipboard = Clipboard::Get())
        clipboard->AppendMenuItems(element, &menu);
    menu.AppendSeparator();

    // A locked fader would still be written at the pane's level: the
    // item is offered only where the user could move the fader.
    const SecuredGumCtrl::Access access = fader.bound->ComputeAccess();
    // Worked out once, before the menu opens; the handler captures the value and tests it again
    // before resetting.
    const bool canReset = fader.window->IsEnabled() && !access.locked && !access.hidden;
    const auto reset = std::make_shared<MenuItemId>();
    menu.Bind(
        wxEVT_MENU,
        [reset, fader, canReset](wxCommandEvent&) {
            if (canReset)
                fader.reset();
        },
        reset->id);
    menu.Append(reset->id, "Reset")->Enable(canReset);

    ShowPopupMenu(this, menu, MenuPosition(event, fader.window));
    return true;
}

void Pane::ShowBlockMenu(wxContextMenuEvent& event, const gum::Path& element)
{
    wxMenu menu;
    if (Clipboard* clipboard = Clipboard::Get())
        clipboard->AppendMenuItems(element, &menu);
    ShowPopupMenu(this, menu, MenuPosition(event, nullptr));
}
