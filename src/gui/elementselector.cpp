/*
 * Shows one thumbnail per known device on a scrolled canvas and lets the user select, reorder,
 * add, remove and locate devices and load or save their presets. A device added to the tree leads
 * through OnElementAdded to a deferred RebuildThumbs, which reads the device list anew. Clicks and
 * keys go through SelectDevice, which writes the selected-device variable, and SendSelectionEvent.
 * m_thumbs and m_kinds run in parallel, and m_selected, m_hover, m_focus and m_context are indices
 * into them, so whatever changes the list must put these right. Colour changes are collected by
 * SetRedrawNeeded and painted by the timer's Tick.
 */
#include "gui/elementselector.h"

#include <algorithm>
#include <cmath>

#include <wx/dcbuffer.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "links/listener.h"
#include "gui/pane/clipboard.h"
#include "gui/elementthumb.h"
#include "gui/pane/filedialog.h"
#include "gui/pane/pane.h"
#include "gui/presets/presetfileui.h"
#include "gui/presets/presetstoredlg.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "korvel/shapes.h"
#include "model/device_model.h"
#include "preset/presetfile.h"
#include "preset/virtualdevice.h"
#include "widgets/messagebox.h"
#include "widgets/popupmenu.h"
#include "widgets/resprov.h"

wxIMPLEMENT_DYNAMIC_CLASS(ElementSelectorEvent, wxCommandEvent);
wxDEFINE_EVENT(EVT_ELEMENTSELECTOR, ElementSelectorEvent);

namespace {

// The picture and channel counts a thumbnail is made with. A row's position in kKinds is the
// "kind" kept in m_kinds, while `model` indexes the model table.
struct Kind {
    int model;  // the system's model index
    int image;
    unsigned inputs;
    unsigned outputs;
};

// Side-bar kinds (not the system's model index). A device element carries
// its model's name from the model table as extended type ("W44" for the
// Pellan amplifier).
const Kind kKinds[] = {
    {0, 46, 2, 6}, {1, 47, 4, 8}, {3, 48, 4, 8}, {4, 50, 4, 4}, {5, 51, 4, 4}, {2, 49, 4, 8},
};

// Looks the extended type up by its full model name and returns the row, not the model index: the
// name of model 3 gives 2. For an unknown name it returns -1, and RebuildThumbs leaves that device
// out.
int KindOf(const wxString& exType)
{
    for (int k = 0; k < static_cast<int>(std::size(kKinds)); ++k)
        if (exType == wxString::FromUTF8(model::kDeviceModels[kKinds[k].model].model))
            return k;
    return -1;
}

// Menu labels of ids 6199..6204 and the model index each adds.
const char* const kAddLabels[] = {"Sorvani-K\u00b2 26", "Sorvani-K\u00b2 48", "Sorvani-K\u00b3 48",
                                  "Sorvani-M\u00b2",    "Sorvani-T\u00b3 10", "Pellan W44"};
// Runs in step with kAddLabels, both indexed by id - kIdAddFirst: the third entry adds model 3 and
// the fourth model 2.
const int kAddModels[] = {0, 1, 3, 2, 4, 5};

const gum::Path& DeviceChildren()
{
    return gum::AnyDevicePath;
}

gum::Path AboutProperty(const gum::Path& device, const char* property)
{
    static const gum::PathName about = gum::Intern("About");
    gum::Path p = device.ElementPath();
    p.Append(about);
    p.SetProperty(gum::Intern(property));
    return p;
}

void ErrorBox(wxWindow* parent, const wxString& text)
{
    ShowMessageBox(text, "Error", wxOK | wxICON_ERROR, parent);
}

}  // namespace

// --- construction ------------------------------------------------------------

ElementSelector::ElementSelector(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : m_timer(this)
{
    m_scrollBarWidth = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, parent);
    // GetMetric gives -1 where the platform does not know the width; UpdateLayout subtracts this
    // value, so it must not be negative.
    if (m_scrollBarWidth < 0)
        m_scrollBarWidth = 0;
    Create(parent, id, pos, size);
}

bool ElementSelector::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
{
    if (!wxScrolled<wxWindow>::Create(parent, id, pos, size,
                                      wxVSCROLL | wxHSCROLL | wxCLIP_CHILDREN | wxBORDER_NONE | wxWANTS_CHARS,
                                      "ElementSelector"))
        return false;
    // Needed by the buffered paint DC in OnPaint; DrawBackground fills the whole client area
    // itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    InheritAttributes();
    if (parent)
        SetBackgroundColour(parent->GetBackgroundColour());
    SetInitialSize(size);

    korPrimitive::SetSize(kCanvasWidth, 80);
    ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_DEFAULT);
    SetScrollRate(0, 75);

    Bind(wxEVT_TIMER, &ElementSelector::OnTimer, this, m_timer.GetId());
    Bind(wxEVT_PAINT, &ElementSelector::OnPaint, this);
    Bind(wxEVT_SIZE, &ElementSelector::OnSize, this);
    Bind(wxEVT_KEY_DOWN, &ElementSelector::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &ElementSelector::OnKeyUp, this);
    Bind(wxEVT_SET_FOCUS, &ElementSelector::OnSetFocus, this);
    Bind(wxEVT_KILL_FOCUS, &ElementSelector::OnKillFocus, this);
    for (const wxEventTypeTag<wxMouseEvent>& t : {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP,
                                                  wxEVT_RIGHT_DOWN, wxEVT_LEAVE_WINDOW, wxEVT_MOUSEWHEEL})
        Bind(t, &ElementSelector::OnMouse, this);
    Bind(wxEVT_MENU, &ElementSelector::OnAddVirtualDevice, this, kIdAddFirst, kIdAddLast);
    Bind(wxEVT_MENU, &ElementSelector::OnRemoveDevice, this, kIdRemove);
    Bind(wxEVT_MENU, &ElementSelector::OnLoadPresetFile, this, kIdLoadPreset);
    Bind(wxEVT_MENU, &ElementSelector::OnSavePresetFile, this, kIdSavePreset);
    Bind(wxEVT_MENU, &ElementSelector::OnLocate, this, kIdLocate);

    Subscribe(DeviceChildren());
    return true;
}

ElementSelector::~ElementSelector()
{
    // Timer and subscriptions end first, so neither can call into a side bar that is losing its
    // thumbnails. DeleteAll runs here, while the canvas the thumbnails remove themselves from
    // still exists.
    m_timer.Stop();
    UnsubscribeAll();
    DeleteAll();
}

void ElementSelector::DeleteAll()
{
    RemoveMarker();
    m_thumbs.clear();  // each thumbnail takes its items off the canvas
    m_kinds.clear();
    m_nextY = 5.0;
}

// --- tree access ---------------------------------------------------------------

template <typename T>
bool ElementSelector::Get(const gum::Path& path, T& value) const
{
    return gum::GuardedGet<T>(gum::Tree::Get(), GetLevel(), path, &gum::Property::GetValue, value);
}

template <typename T>
bool ElementSelector::Set(const gum::Path& path, const T& value)
{
    return gum::GuardedSet<T>(gum::Tree::Get(), GetLevel(), this, path, &gum::Property::SetValue, value);
}

// --- rebuilding ------------------------------------------------------------------

void ElementSelector::OnElementAdded(const gum::Path&)
{
    // Never rebuild inside a notification: the tree is in the middle of a
    // change, and discovery adds devices one after another.
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    // Several additions in a row share one rebuild. The flag is tested again when the call runs,
    // because a direct RebuildThumbs in the meantime clears it and leaves nothing to do. wxWidgets
    // drops the queued call if the window is destroyed first.
    CallAfter([this] {
        if (m_rebuildPending)
            RebuildThumbs();
    });
}

// Appends to both parallel lists; the caller moves m_nextY on afterwards.
void ElementSelector::AddThumb(int kind, const gum::Path& devicePath, double y)
{
    const Kind& k = kKinds[kind];
    m_thumbs.push_back(
        std::make_unique<ThumbSorvaniK>(this, devicePath, k.image, k.inputs, k.outputs, 5, y, 240, 70));
    m_kinds.push_back(kind);
}

// Builds the list again in the tree's order, keeping thumbnails that stay in place, and then
// repairs selection, focus and layout. Any drag in progress is dropped, since its indices may no
// longer fit.
void ElementSelector::RebuildThumbs()
{
    m_rebuildPending = false;
    RemoveMarker();
    m_flags &= ~kDragArmed;

    std::vector<std::unique_ptr<ElementThumb>> old;
    old.swap(m_thumbs);
    std::vector<int> oldKinds;
    oldKinds.swap(m_kinds);
    m_nextY = 5.0;
    // Marks are set again below from the indices.
    if (m_hover >= 0 && m_hover < static_cast<int>(old.size()))
        old[m_hover]->SetHovered(false);
    if (m_focus >= 0 && m_focus < static_cast<int>(old.size()))
        old[m_focus]->SetFocused(false);
    m_hover = -1;
    m_focus = -1;

    wxArrayString names;
    if (GetElementNames(DeviceChildren(), names)) {
        for (const wxString& name : names) {
            gum::Path device = gum::DevicesPath;
            device.Append(gum::Intern(name));
            wxString exType;
            // Devices without a readable type or with an unknown one get no thumbnail, so an index
            // here is not the position among the tree's device names.
            if (!GetElementExType(device, exType))
                continue;
            const int kind = KindOf(exType);
            if (kind < 0)
                continue;
            // A thumbnail's rectangle is fixed when it is made, so it is reused only at the same
            // index. A device added after A, B and C keeps all three; removing A moves B to place
            // 0, where the old entry is A, and B and C are made anew.
            const std::size_t place = m_thumbs.size();
            // A device that kept its place keeps its thumbnail (same
            // rectangle, same subscriptions).
            if (place < old.size() && old[place] && oldKinds[place] == kind &&
                old[place]->GetPath() == device) {
                m_thumbs.push_back(std::move(old[place]));
                m_kinds.push_back(kind);
                m_nextY += kPitch;
                continue;
            }
            AddThumb(kind, device, m_nextY);
            m_nextY += kPitch;
            m_thumbs.back()->Refresh();
        }
    }
    // Destroys the thumbnails that were not taken over, which removes their items from the canvas
    // before it is laid out and painted.
    old.clear();

    const int n = static_cast<int>(m_thumbs.size());
    if (n > 0) {
        // An index still in range is kept and the variable is not written again; callers that move
        // devices therefore correct m_selected themselves.
        if (m_selected < 0) {
            SelectDevice(0);
        } else if (m_selected >= n) {
            SelectDevice(n - 1);
        }
        UpdateThumbRoles();
        // Only with the focus already here, because SetFocusIndex would otherwise take it from
        // another window.
        if (HasFocus()) {
            m_focus = -1;
            SetFocusIndex(m_selected);
        }
    } else {
        // With -1 the next rebuild that finds a device selects the first one.
        m_selected = -1;
    }
    UpdateLayout();
    Refresh();
}

// --- selection and marks -----------------------------------------------------------

void ElementSelector::SelectDevice(int index)
{
    // Nothing is written for an unchanged index; OnRemoveDevice sets m_selected to -1 beforehand
    // to get past this test.
    if (index == m_selected)
        return;
    m_selected = index;
    UpdateThumbRoles();
    if (index < 0 || index >= static_cast<int>(m_thumbs.size()))
        return;
    // Other panes follow this variable. No event is sent here: the click and key handlers add
    // SendSelectionEvent, while a rebuild changes the selection without one.
    if (gum::Tree* tree = gum::Tree::Get())
        tree->SetVariable(SelectedDeviceVariable(), m_thumbs[index]->GetPath().GetLast());
}

void ElementSelector::SendSelectionEvent()
{
    ElementSelectorEvent event(EVT_ELEMENTSELECTOR, GetId());
    event.SetEventObject(this);
    event.SetIndex(m_selected);
    // Queued, so its handlers run after the click or key has been dealt with. It is sent for a
    // click on the already selected device as well.
    GetEventHandler()->AddPendingEvent(event);
}

void ElementSelector::UpdateThumbRoles()
{
    const bool blink = IsBlinkPhase();
    for (int i = 0; i < static_cast<int>(m_thumbs.size()); ++i) {
        ElementThumb& t = *m_thumbs[i];
        // A locating thumbnail swaps between role 9 and its ordinary role, which is 10 when
        // selected and 3 otherwise.
        t.SetColourRole(t.IsLocating() && blink ? 9 : (i == m_selected ? 10 : 3));
    }
    SetRedrawNeeded();
}

bool ElementSelector::SetHoverIndex(int index)
{
    // The result tells the caller whether a repaint is needed, so moving the mouse within one
    // thumbnail paints nothing.
    if (index == m_hover)
        return false;
    const int n = static_cast<int>(m_thumbs.size());
    if (m_hover >= 0 && m_hover < n)
        m_thumbs[m_hover]->SetHovered(false);
    m_hover = index;
    if (m_hover >= 0 && m_hover < n)
        m_thumbs[m_hover]->SetHovered(true);
    return true;
}

bool ElementSelector::SetFocusIndex(int index)
{
    if (index == m_focus)
        return false;
    const int n = static_cast<int>(m_thumbs.size());
    if (m_focus >= 0 && m_focus < n)
        m_thumbs[m_focus]->SetFocused(false);
    m_focus = index;
    if (m_focus >= 0 && m_focus < n)
        m_thumbs[m_focus]->SetFocused(true);
    // m_focus is already set, so when this brings about OnSetFocus, that handler asks for the same
    // index and stops at the first test.
    if (!HasFocus())
        SetFocus();
    return true;
}

// --- layout and painting ------------------------------------------------------------

void ElementSelector::UpdateLayout()
{
    const int n = static_cast<int>(m_thumbs.size());
    const double a = kPitch * n;
    korPrimitive::SetSize(kCanvasWidth, a);
    // The outer size, unlike the client size, does not change with the scroll bar, so showing the
    // bar cannot reverse the decision below.
    const wxSize full = wxWindow::GetSize();
    int w = full.x;
    const int h = full.y;
    // The canvas keeps its proportions, so the pixel height grows with the width. Without devices
    // `a` is 0, and the test avoids dividing by it.
    auto heightAt = [a](int width) { return a > 0 ? static_cast<int>(width / (kCanvasWidth / a)) : 0; };
    int p = heightAt(w);
    if (h < p) {
        SetVirtualSize(w, p);
        // The bar takes part of the width, which makes the content lower too, so the height is
        // worked out again.
        w -= m_scrollBarWidth;
        p = heightAt(w);
        ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_ALWAYS);
        // One scroll step is one device row: 600 pixels for 6 devices give 100. This branch is
        // reached only with devices, so `a` is above 0.
        SetScrollRate(0, std::max(1, static_cast<int>(p * kPitch / a)));
    } else {
        ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_NEVER);
    }
    SetPixelSize(w, p);
    SetVirtualSize(w, p);
}

void ElementSelector::OnSize(wxSizeEvent& event)
{
    UpdateLayout();
    Refresh();
    event.Skip();
}

void ElementSelector::DrawBackground(wxDC& dc)
{
    const wxSize client = GetClientSize();
    // The gradient covers the lower 5/12 of the window, at most 320 pixels: a height of 600 gives
    // 250, and from 768 on the limit holds.
    const int d = std::min(5 * client.y / 12, 320);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(ResProv::GetMediumColour(0)));
    dc.DrawRectangle(0, 0, client.x, client.y - d);
    dc.GradientFillLinear(wxRect(0, client.y - d, client.x, d), ResProv::GetMediumColour(0),
                          ResProv::GetLightColour(0), wxSOUTH);
}

void ElementSelector::PaintTo(wxDC& dc)
{
    // Drawn before DoPrepareDC shifts the origin, so the background stands still while the
    // thumbnails scroll.
    DrawBackground(dc);
    DoPrepareDC(dc);
    // Only the thumbnails in view are laid out and drawn.
    int top = 0;
    CalcUnscrolledPosition(0, 0, nullptr, &top);
    const int bottom = top + GetClientSize().y;
    const double sy = GetMatrix().sy;
    int drawn = 0;
    for (const auto& thumb : m_thumbs) {
        // The cast holds because AddThumb is the one place that fills m_thumbs, and it makes this
        // type.
        auto* t = static_cast<ThumbSorvaniK*>(thumb.get());
        korvel::korContainer* group = t->GetGroup();
        if (!group)
            continue;
        double x, y;
        double tw, th;
        // The body is the first item of the group.
        const korvel::korPrimitive* body =
            group->GetChildren().empty() ? nullptr : group->GetChildren().front();
        if (!body)
            continue;
        body->GetPosition(&x, &y);
        body->GetSize(&tw, &th);
        // Item positions are in canvas units; sy turns them into unscrolled pixels, the same
        // measure as top and bottom.
        const int y0 = static_cast<int>(y * sy), y1 = static_cast<int>((y + th) * sy);
        if (y1 < top || y0 > bottom)
            continue;
        group->Draw(dc);
        ++drawn;
    }
    // Last, so the insertion bar lies over the thumbnails. A bar moved since the last paint needs
    // its layout brought up to date first.
    if (m_marker) {
        if (!m_marker->IsLayoutValid())
            m_marker->Update();
        m_marker->Draw(dc);
    }
    m_lastDrawn = drawn;
}

void ElementSelector::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    PaintTo(dc);
}

void ElementSelector::Redraw()
{
    ++m_redraws;
    // Paints at once instead of waiting for the next paint event, so hover and drag marks keep up
    // with the mouse. No erasing is needed, as PaintTo covers the background.
    Refresh(false);
    wxWindow::Update();
}

void ElementSelector::OnTimer(wxTimerEvent&)
{
    Tick();
}

void ElementSelector::SetRedrawNeeded()
{
    // Requests within one timer interval end in a single repaint. With m_timerByHand set the timer
    // stays off and Tick has to be called directly.
    m_flags |= kRedrawNeeded;
    if (!m_timerByHand && !m_timer.IsRunning())
        m_timer.Start(100);
}

void ElementSelector::Tick()
{
    const bool locating =
        std::any_of(m_thumbs.begin(), m_thumbs.end(), [](const auto& t) { return t->IsLocating(); });
    if (locating) {
        // The phase flips on every fifth tick, so about every 500 ms with the 100 ms timer.
        // UpdateThumbRoles asks for a redraw, which the end of this same tick carries out.
        if (++m_ticks > 4) {
            m_ticks = 0;
            m_flags ^= kBlinkPhase;
            UpdateThumbRoles();
        }
    } else {
        // Nothing blinks: the phase starts afresh with the next locate, and
        // a thumbnail that stopped locating in its lit phase gets its own
        // colour back.
        m_ticks = 0;
        if (m_flags & kBlinkPhase) {
            m_flags &= ~kBlinkPhase;
            UpdateThumbRoles();
        }
    }
    if (m_flags & kRedrawNeeded) {
        // Cleared before painting, so a request made during the paint survives for the next tick
        // and keeps the timer running.
        m_flags &= ~kRedrawNeeded;
        Redraw();
    }
    if (!locating && !(m_flags & kRedrawNeeded))
        m_timer.Stop();
}

// --- keyboard -------------------------------------------------------------------------

void ElementSelector::OnSetFocus(wxFocusEvent& event)
{
    // After a click m_focus is already set and nothing changes; focus arriving by keyboard starts
    // at the selected device.
    if (SetFocusIndex(m_focus >= 0 ? m_focus : m_selected))
        Refresh();
    event.Skip();
}

void ElementSelector::OnKillFocus(wxFocusEvent& event)
{
    const int n = static_cast<int>(m_thumbs.size());
    if (m_focus != -1) {
        if (m_focus < n)
            m_thumbs[m_focus]->SetFocused(false);
        // Forgotten, so focus that comes back by keyboard starts at the selected device again.
        m_focus = -1;
        Refresh();
    }
    event.Skip();
}

void ElementSelector::OnKeyDown(wxKeyEvent& event)
{
    const int n = static_cast<int>(m_thumbs.size());
    wxWindow* parent = wxWindow::GetParent();
    // wxWANTS_CHARS brings Tab, arrows and Enter here, so leaving the side bar has to be done by
    // hand. Left and right act like Shift+Tab and Tab; up and down move the focus mark only, and
    // Enter or Space selects.
    switch (event.GetKeyCode()) {
    case WXK_TAB:
        if (parent)
            parent->Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward
                                               : wxNavigationKeyEvent::IsForward);
        return;
    case WXK_LEFT:
        if (parent)
            parent->Navigate(wxNavigationKeyEvent::IsBackward);
        return;
    case WXK_RIGHT:
        if (parent)
            parent->Navigate(wxNavigationKeyEvent::IsForward);
        return;
    case WXK_UP:
        // Wraps at the top: with 4 devices, 0 or no focus goes to 3 and 3 goes to 2. A single
        // focused device stays put and needs no repaint.
        if (n > 0 && SetFocusIndex(m_focus <= 0 ? n - 1 : m_focus - 1))
            Refresh();
        return;
    case WXK_DOWN:
        // Wraps at the bottom: with 4 devices, 3 or no focus goes to 0.
        if (n > 0 && SetFocusIndex(m_focus < 0 || m_focus >= n - 1 ? 0 : m_focus + 1))
            Refresh();
        return;
    case WXK_RETURN:
    case WXK_SPACE:
    case WXK_NUMPAD_ENTER:
        if (m_flags & kKeyHeld)
            return;  // auto-repeat
        if (m_focus >= 0 && m_focus < n) {
            SelectDevice(m_focus);
            SendSelectionEvent();
            m_flags |= kKeyHeld;
        }
        return;
    default: event.Skip();
    }
}

void ElementSelector::OnKeyUp(wxKeyEvent& event)
{
    switch (event.GetKeyCode()) {
    case WXK_RETURN:
    case WXK_SPACE:
    case WXK_NUMPAD_ENTER: m_flags &= ~kKeyHeld; return;
    default: event.Skip();
    }
}

// --- mouse ------------------------------------------------------------------------------

int ElementSelector::ThumbAt(int x, int y) const
{
    // Takes unscrolled pixels, so window positions must go through CalcUnscrolledPosition first;
    // -1 means no thumbnail was hit.
    for (int i = 0; i < static_cast<int>(m_thumbs.size()); ++i)
        if (m_thumbs[i]->HitTest(x, y))
            return i;
    return -1;
}

void ElementSelector::RemoveMarker()
{
    if (!m_marker)
        return;
    // Taken off the canvas before it is deleted, so the canvas is not left with a dead pointer.
    Remove(m_marker);
    delete m_marker;
    m_marker = nullptr;
}

void ElementSelector::OnMouse(wxMouseEvent& event)
{
    const wxPoint pt = CalcUnscrolledPosition(event.GetPosition());
    const int x = pt.x, y = pt.y;
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_MOTION && !event.ButtonIsDown(wxMOUSE_BTN_ANY)) {
        if (SetHoverIndex(ThumbAt(x, y)))
            Redraw();
        return;
    }
    if (type == wxEVT_LEFT_DOWN) {
        const int hit = ThumbAt(x, y);
        if (hit >= 0) {
            // A press both selects and arms the drag, which is why ReorderDevices can take
            // m_selected as the dragged device.
            m_flags |= kDragArmed;
            SetFocusIndex(hit);
            SelectDevice(hit);
            SendSelectionEvent();
        }
        return;
    }
    if (type == wxEVT_LEFT_UP) {
        // The marker appears with the first movement, so a plain click ends here without
        // reordering.
        if ((m_flags & kDragArmed) && m_marker)
            ReorderDevices(y);
        return;
    }
    if (type == wxEVT_RIGHT_DOWN) {
        RemoveMarker();
        m_flags &= ~kDragArmed;
        ShowContextMenu(event.GetPosition(), x, y);
        return;
    }
    if (type == wxEVT_LEAVE_WINDOW) {
        // Leaving the window gives up the drag; the order stays as it was.
        RemoveMarker();
        m_flags &= ~kDragArmed;
        if (SetHoverIndex(-1))
            Redraw();
        return;
    }
    if (event.GetWheelRotation() != 0) {
        RemoveMarker();
        m_flags &= ~kDragArmed;
        const int delta = event.GetWheelDelta() > 0 ? event.GetWheelDelta() : 120;
        // Small wheel movements add up and the rest is kept: with a delta of 120, a rotation of
        // 180 scrolls one row up and leaves 60. The fallback of 120 above avoids dividing by 0.
        m_wheel += event.GetWheelRotation();
        const int steps = -(m_wheel / delta);
        m_wheel %= delta;
        if (steps != 0)
            Scroll(0, GetViewStart().y + steps);
        return;
    }
    if (type == wxEVT_MOTION && (m_flags & kDragArmed)) {
        MoveInsertionMarker(y);
        Redraw();
    }
}

void ElementSelector::MoveInsertionMarker(int y)
{
    double ux, uy;
    PixelToRelative(0, y - 1, &ux, &uy);
    // The bar is created once per drag and then only moved, until RemoveMarker deletes it.
    if (m_marker) {
        m_marker->SetPosition(ux, uy);
        return;
    }
    m_marker = new korvel::korRectangle(this);
    m_marker->SetPosition(ux, uy);
    m_marker->korPrimitive::SetSize(kCanvasWidth, 3);
    m_marker->m_cornerFactor = 0;
    m_marker->m_pen = *wxTRANSPARENT_PEN;
    m_marker->m_brush = wxBrush(ResProv::GetMediumColour(8));
    Add(m_marker);
}

void ElementSelector::ReorderDevices(int y)
{
    const int n = static_cast<int>(m_thumbs.size());
    const int s = m_selected;
    if (s < 0 || s >= n)
        return;
    const double sy = GetMatrix().sy;
    // Finds the gap nearest to the pointer. With rows of 100 pixels, y = 140 gives gap 1 and y =
    // 160 gap 2, the one in front of device 2.
    int t = sy > 0 ? static_cast<int>(std::floor(y / (kPitch * sy) + 0.5)) : 0;
    if (t < 0)
        t = 0;
    // The gaps on either side of the dragged device leave it where it is.
    if (t == s || t == s + 1) {
        RemoveMarker();
        m_flags &= ~kDragArmed;
        Redraw();
        return;
    }
    const gum::Path dragged = m_thumbs[s]->GetPath();
    gum::Error err;
    // Also covers a drop far below the last thumbnail, where no device is left to insert before.
    if (t >= n) {
        if (MoveElementLast(dragged, &err)) {
            m_selected = n - 1;
            RebuildThumbs();
            return;
        }
    } else {
        const wxString name = gum::ResolveName(dragged.GetLast()).Text();
        const wxString before = gum::ResolveName(m_thumbs[t]->GetPath().GetLast()).Text();
        if (MoveElementBefore(gum::DevicesPath, name, before, &err)) {
            // Taking the device out moves the later ones up by one: device 0 dropped at gap 2 ends
            // at index 1. The index is set directly because the same device stays selected and the
            // variable already names it.
            m_selected = t > s ? t - 1 : t;
            RebuildThumbs();
            return;
        }
    }
    ErrorBox(this, "Could not reorder the devices: " + err.GetMessage());
}

// --- context menu and commands ------------------------------------------------------------

int ElementSelector::ModelIndexForMenuId(int id)
{
    // Other ids give -1, which also keeps the table index below in range.
    if (id < kIdAddFirst || id > kIdAddLast)
        return -1;
    return kAddModels[id - kIdAddFirst];
}

void ElementSelector::ShowContextMenu(const wxPoint& windowPos, int x, int y)
{
    wxMenu menu;
    auto* add = new wxMenu;
    for (int id = kIdAddFirst; id <= kIdAddLast; ++id)
        add->Append(id, wxString::FromUTF8(kAddLabels[id - kIdAddFirst]), wxEmptyString);
    menu.AppendSubMenu(add, "Add virtual device", wxEmptyString);

    const int hit = ThumbAt(x, y);
    if (hit >= 0) {
        // The commands run later and read the device from here, after checking it with
        // ContextValid.
        m_context = hit;
        const ElementThumb& thumb = *m_thumbs[hit];
        const gum::Path device = thumb.GetPath();
        wxMenuItem* remove = menu.Append(kIdRemove, "Remove Device", wxEmptyString);
        if (thumb.IsVirtual()) {
            menu.AppendSeparator();
            menu.Append(kIdLoadPreset, "Load preset file", "Load a preset file into the virtual device.");
            menu.Append(kIdSavePreset, "Save as preset file",
                        "Save current configuration of virtual device as a preset.");
        }
        menu.AppendSeparator();
        wxMenuItem* locate = menu.AppendCheckItem(kIdLocate, "Locate", wxEmptyString);
        locate->Enable(thumb.CanLocate());
        menu.AppendSeparator();
        if (Clipboard* clipboard = Clipboard::Get()) {
            static const gum::PathName audio = gum::Intern("Audio");
            gum::Path section = device.ElementPath();
            section.Append(audio);
            clipboard->AppendMenuItems(section, &menu);
        }
        bool online = false, locating = false;
        Get(AboutProperty(device, "Online"), online);
        if (thumb.CanLocate())
            Get(AboutProperty(device, "Locate"), locating);
        locate->Check(locating);
        // Only a real device that is online and supports it can be told to identify itself.
        locate->Enable(thumb.CanLocate() && online && !thumb.IsVirtual());
        // A real device has to be offline to be removed; a virtual one can go at any time.
        remove->Enable(!online || thumb.IsVirtual());
    }
    // The commands are handled by the side bar; the menus hand their items
    // on to it, however the menu was shown.
    auto forward = [this](wxCommandEvent& e) {
        // Skipped only if the side bar did not handle it, so no command runs twice.
        if (!GetEventHandler()->ProcessEvent(e))
            e.Skip();
    };
    // A new command's id has to lie between kIdAddFirst and kIdLocate to be passed on.
    menu.Bind(wxEVT_MENU, forward, kIdAddFirst, kIdLocate);
    add->Bind(wxEVT_MENU, forward, kIdAddFirst, kIdLocate);
    ShowPopupMenu(this, menu, windowPos);
}

void ElementSelector::OnAddVirtualDevice(wxCommandEvent& event)
{
    if (CreateVirtualDevice(ModelIndexForMenuId(event.GetId())))
        RebuildThumbs();
}

void ElementSelector::OnRemoveDevice(wxCommandEvent&)
{
    if (!ContextValid())
        return;
    const int c = m_context;
    int s = m_selected;
    // Removing a device above the selected one moves that one up: with 3 selected, removing 1
    // leaves the same device at 2. Removing the selected device passes the selection to its
    // successor, or to the new last device.
    if (c < s)
        --s;
    // A copy, because the thumbnail it comes from does not outlive the rebuild.
    const gum::Path device = m_thumbs[c]->GetPath();
    if (IComm::Listener* listener = IComm::Listener::Instance())
        listener->RemoveDevice(device);
    else
        RemoveElement(device);
    RebuildThumbs();
    // Makes SelectDevice write the variable even if the index is the same as before, since another
    // device may now stand there.
    m_selected = -1;
    const int n = static_cast<int>(m_thumbs.size());
    if (n > 0)
        SelectDevice(std::clamp(s, 0, n - 1));
}

void ElementSelector::OnLocate(wxCommandEvent&)
{
    if (!ContextValid())
        return;
    const gum::Path path = AboutProperty(m_thumbs[m_context]->GetPath(), "Locate");
    bool locate = false;
    // Switches to the opposite of the current state, and does nothing if that cannot be read.
    if (Get(path, locate))
        Set(path, !locate);
}

void ElementSelector::OnLoadPresetFile(wxCommandEvent&)
{
    if (!ContextValid())
        return;
    // Copied before the dialog opens: events go on being handled meanwhile, and a rebuild could
    // replace the thumbnails and shift m_context.
    const gum::Path device = m_thumbs[m_context]->GetPath();
    WxPresetFileUi own(this);
    // An interface set in m_presetUi takes the place of the ordinary dialogs.
    PresetFileUi& ui = m_presetUi ? *m_presetUi : own;
    wxString path;
    const PresetFileData data = OpenPresetFile(ui, path);
    // No data means there is nothing to apply, so the device is left alone.
    if (data.bytes.empty())
        return;
    if (!ApplyPresetImage(device, data, "file:" + path, false))
        ErrorBox(this, "Could not load the preset file: " + path);
}

void ElementSelector::OnSavePresetFile(wxCommandEvent&)
{
    if (!ContextValid())
        return;
    const gum::Path device = m_thumbs[m_context]->GetPath();
    // These are the values the dialogs start with, and the ones put back if writing the file
    // fails.
    wxString label, description, source;
    Get(AboutProperty(device, "Label"), label);
    Get(AboutProperty(device, "Preset description"), description);
    Get(AboutProperty(device, "Preset source"), source);

    PresetStoreDlg store(this, label, description);
    store.CentreOnScreen();
    if (store.ShowModal() != wxID_OK)
        return;
    const wxString name = store.m_name->GetValue();
    const wxString text = store.m_description->GetValue();

    wxString folder, file;
    // A source written by an earlier load or save suggests its own place: "file:/presets/a.svp"
    // opens in /presets with a.svp filled in. Mid(5) drops the "file:" prefix.
    if (source.StartsWith("file:")) {
        const wxFileName previous(source.Mid(5));
        folder = previous.GetPath(wxPATH_GET_VOLUME);
        file = previous.GetFullName();
    }
    FileDialog dialog(this, "Save Preset to file", folder, file, "Sorvani-K Preset files (*.svp)|*.svp",
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    dialog.CentreOnScreen();
    // Up to here nothing has been written to the device, so cancelling either dialog changes
    // nothing.
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxString path = dialog.GetPath();

    // The name and description go into the device first: the image read
    // from it carries them into the file. A file that could not be written
    // gives the device its former ones back; the preset source names only
    // a file that was written.
    Set(AboutProperty(device, "Label"), name);
    Set(AboutProperty(device, "Preset description"), text);
    const PresetFileData data = ReadPresetImageFromDevice(device, true);
    if (data.bytes.empty() || !WritePresetFile(data, path)) {
        Set(AboutProperty(device, "Label"), label);
        Set(AboutProperty(device, "Preset description"), description);
        ErrorBox(this, "Could not save the preset file: " + path);
        return;
    }
    Set(AboutProperty(device, "Preset source"), "file:" + path);
}

// --- the pane ------------------------------------------------------------------------------

ElementSelectorPanel::ElementSelectorPanel(wxWindow* parent)
    : DecoratedPanel(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                     wxTAB_TRAVERSAL | wxFULL_REPAINT_ON_RESIZE, "DecoratedPanel")
{
    // Set before the selector is made, because ElementSelector::Create copies its parent's
    // background colour.
    SetBackgroundColour(ResProv::GetMediumColour(2));
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    m_selector = new ElementSelector(this, wxID_ANY);
    sizer->Add(m_selector, 1, wxEXPAND, 0);
    SetSizer(sizer);
}

ElementSelectorPanel::~ElementSelectorPanel() = default;
