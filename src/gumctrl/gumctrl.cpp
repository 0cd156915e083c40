#include "gumctrl/gumctrl.h"

#include <unordered_map>
#include <vector>

#include <wx/app.h>

namespace {

// Controls waiting for a variable change they missed while hidden, in the
// order they missed it. A control leaving the list leaves an empty slot
// behind (its own index makes that O(1)), so a page of a thousand controls
// coming on screen costs a thousand steps, not a million; the slots are
// compacted when most of them are empty and no pass is walking them.
struct StaleList {
    // The control and its window (looked up once: the walk in the idle
    // time visits every waiting control at each idle event).
    struct Slot {
        GumCtrl* control = nullptr;
        wxWindow* window = nullptr;
    };
    std::vector<Slot> slots;
    size_t live = 0;
    bool walking = false;
};

StaleList& Stale()
{
    static StaleList list;
    return list;
}

// While controls wait, the application's idle time looks for those that
// came on screen (a page shown by any means). One handler for all of them:
// a look at each waiting control costs a walk up its parents.
bool g_idleBound = false;

void OnAppIdle(wxIdleEvent& event)
{
    event.Skip();
    GumCtrl::RefreshShownControls();
}

void WatchIdle(bool on)
{
    if (!wxTheApp || on == g_idleBound)
        return;
    if (on)
        wxTheApp->Bind(wxEVT_IDLE, &OnAppIdle);
    else
        wxTheApp->Unbind(wxEVT_IDLE, &OnAppIdle);
    g_idleBound = on;
}

}  // namespace

GumCtrl::~GumCtrl()
{
    if (m_stale)
        ClearStale();
}

wxWindow* GumCtrl::Window()
{
    // Looked up once: a cast across the class tree costs as much as the rest
    // of a hidden control's notification.
    if (!m_windowKnown) {
        m_window = dynamic_cast<wxWindow*>(this);
        m_windowKnown = true;
    }
    return m_window;
}

bool GumCtrl::DeferWhileHidden()
{
    wxWindow* w = Window();
    if (!w)
        return false;
    // The parent first: on a hidden page one look at the page settles it.
    wxWindow* parent = w->IsTopLevel() ? nullptr : w->GetParent();
    const bool shown = parent ? parent->IsShownOnScreen() && w->IsShown() : w->IsShownOnScreen();
    if (shown || w->IsBeingDeleted())
        return false;
    if (!m_stale) {
        StaleList& list = Stale();
        m_stale = true;
        m_staleSlot = list.slots.size();
        list.slots.push_back({this, w});
        ++list.live;
        WatchIdle(true);
    }
    return true;
}

void GumCtrl::ClearStale()
{
    StaleList& list = Stale();
    m_stale = false;
    list.slots[m_staleSlot] = {};
    --list.live;
    if (list.walking)
        return;
    if (list.live == 0) {
        list.slots.clear();
        WatchIdle(false);
    } else if (list.slots.size() > 64 && list.slots.size() > 2 * list.live) {
        CompactStale();
    }
}

void GumCtrl::CompactStale()
{
    StaleList& list = Stale();
    size_t kept = 0;
    for (const StaleList::Slot& slot : list.slots) {
        if (!slot.control)
            continue;
        slot.control->m_staleSlot = kept;
        list.slots[kept++] = slot;
    }
    list.slots.resize(kept);
}

size_t GumCtrl::StaleCount()
{
    return Stale().live;
}

void GumCtrl::RefreshShownControls()
{
    StaleList& list = Stale();
    if (list.walking || list.live == 0)
        return;
    // A refresh may show, hide or destroy other controls: each slot is read
    // again before use (a destroyed control has emptied its own), and the
    // slots are not moved while the walk goes on.
    list.walking = true;
    // Most waiting controls share a few parents (the hidden pages): whether
    // a parent is on screen is worked out once per walk, not once per
    // control. A refresh that shows or hides windows ends the memo.
    // The parent is looked at first: the controls of a hidden page are
    // passed over without a look at each of them.
    std::unordered_map<const wxWindow*, bool> parentShown;
    auto onScreen = [&](wxWindow* w) {
        wxWindow* parent = w->GetParent();
        if (!parent || w->IsTopLevel())
            return w->IsShownOnScreen();
        auto [it, added] = parentShown.try_emplace(parent, false);
        if (added)
            it->second = parent->IsShownOnScreen();
        return it->second && w->IsShown();
    };
    for (size_t i = 0; i < list.slots.size(); ++i) {
        const StaleList::Slot slot = list.slots[i];
        GumCtrl* c = slot.control;
        wxWindow* w = slot.window;
        if (!c)
            continue;
        // Whether it is on screen first (the parent's answer is kept):
        // whether it is being deleted asks every window above it.
        if (w && onScreen(w) && !w->IsBeingDeleted()) {
            c->ClearStale();
            c->CatchUp();
            parentShown.clear();
        }
    }
    list.walking = false;
    if (list.live == 0) {
        list.slots.clear();
        WatchIdle(false);
    } else if (list.slots.size() > 64 && list.slots.size() > 2 * list.live) {
        CompactStale();
    }
}

void GumCtrl::SetPath(const gum::Path& path)
{
    BindPath(m_path, path);
    RefreshValue();
}

void GumCtrl::BindPath(gum::Path& slot, const gum::Path& path)
{
    // The first binding finds an empty path, which the tree refuses: nothing
    // to undo. A path the tree refuses leaves the role unsubscribed.
    if (!OtherRoleUses(slot, slot))
        Unsubscribe(slot);
    slot = path;
    if (!IsSubscribed(slot))
        Subscribe(slot);
}

bool GumCtrl::OtherRoleUses(const gum::Path& slot, const gum::Path& path) const
{
    return false;
}

void GumCtrl::OnVariableChanged(gum::PathName)
{
    if (!DeferWhileHidden())
        RefreshValue();
}

void GumCtrl::OnPropertyChanged(const gum::Path&)
{
    RefreshValue();
}

void SecuredGumCtrl::SetPath(const gum::Path& path)
{
    BindPath(m_path, path);
    RefreshAccess();
    RefreshValue();
}

void SecuredGumCtrl::RefreshAll()
{
    RefreshAccess();
    RefreshValue();
}

void SecuredGumCtrl::OnVariableChanged(gum::PathName)
{
    if (!DeferWhileHidden())
        RefreshAll();
}
void SecuredGumCtrl::OnAccessChanged(const gum::Path&)
{
    RefreshAll();
}
void SecuredGumCtrl::OnLogin()
{
    RefreshAll();
}
void SecuredGumCtrl::OnLogout()
{
    RefreshAll();
}

SecuredGumCtrl::Access SecuredGumCtrl::ComputeAccess() const
{
    const int login = GetLoginLevel();
    uint32_t write = 0, read = 0;
    GetPropertyWriteLevel(m_path, write);
    GetPropertyReadLevel(m_path, read);
    Access a;
    a.hidden = int64_t(login) < int64_t(read);
    a.locked = a.hidden || int64_t(login) < int64_t(write);
    return a;
}
