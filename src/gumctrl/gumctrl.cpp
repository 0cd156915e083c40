#include "gumctrl/gumctrl.h"

#include <algorithm>
#include <vector>

#include <wx/app.h>

namespace {

// Controls waiting for a variable change they missed while hidden, in the
// order they missed it.
std::vector<GumCtrl*>& StaleControls() {
    static std::vector<GumCtrl*> controls;
    return controls;
}

// While controls wait, the application's idle time looks for those that
// came on screen (a page shown by any means). One handler for all of them:
// a look at each waiting control costs a walk up its parents.
bool g_idleBound = false;

void OnAppIdle(wxIdleEvent& event) {
    event.Skip();
    GumCtrl::RefreshShownControls();
}

void WatchIdle(bool on) {
    if (!wxTheApp || on == g_idleBound)
        return;
    if (on)
        wxTheApp->Bind(wxEVT_IDLE, &OnAppIdle);
    else
        wxTheApp->Unbind(wxEVT_IDLE, &OnAppIdle);
    g_idleBound = on;
}

}  // namespace

GumCtrl::~GumCtrl() {
    if (m_stale)
        ClearStale();
}

wxWindow* GumCtrl::Window() { return dynamic_cast<wxWindow*>(this); }

bool GumCtrl::DeferWhileHidden() {
    wxWindow* w = Window();
    if (!w || w->IsBeingDeleted() || w->IsShownOnScreen())
        return false;
    if (!m_stale) {
        m_stale = true;
        StaleControls().push_back(this);
        WatchIdle(true);
    }
    return true;
}

void GumCtrl::ClearStale() {
    m_stale = false;
    auto& stale = StaleControls();
    std::erase(stale, this);
    if (stale.empty())
        WatchIdle(false);
}

void GumCtrl::RefreshShownControls() {
    // A refresh may show or destroy other controls: work on a copy and
    // look each one up again before touching it.
    const std::vector<GumCtrl*> waiting = StaleControls();
    for (GumCtrl* c : waiting) {
        auto& stale = StaleControls();
        if (std::find(stale.begin(), stale.end(), c) == stale.end())
            continue;
        wxWindow* w = c->Window();
        if (w && !w->IsBeingDeleted() && w->IsShownOnScreen()) {
            c->ClearStale();
            c->CatchUp();
        }
    }
}

void GumCtrl::SetPath(const gum::Path& path) {
    BindPath(m_path, path);
    RefreshValue();
}

void GumCtrl::BindPath(gum::Path& slot, const gum::Path& path) {
    // The first binding finds an empty path, which the tree refuses: nothing
    // to undo. A path the tree refuses leaves the role unsubscribed.
    if (!OtherRoleUses(slot, slot))
        Unsubscribe(slot);
    slot = path;
    if (!IsSubscribed(slot))
        Subscribe(slot);
}

bool GumCtrl::OtherRoleUses(const gum::Path& slot, const gum::Path& path) const { return false; }

void GumCtrl::OnVariableChanged(gum::PathName) {
    if (!DeferWhileHidden())
        RefreshValue();
}

void GumCtrl::OnPropertyChanged(const gum::Path&) { RefreshValue(); }

void SecuredGumCtrl::SetPath(const gum::Path& path) {
    BindPath(m_path, path);
    RefreshAccess();
    RefreshValue();
}

void SecuredGumCtrl::RefreshAll() {
    RefreshAccess();
    RefreshValue();
}

void SecuredGumCtrl::OnVariableChanged(gum::PathName) {
    if (!DeferWhileHidden())
        RefreshAll();
}
void SecuredGumCtrl::OnAccessChanged(const gum::Path&) { RefreshAll(); }
void SecuredGumCtrl::OnLogin() { RefreshAll(); }
void SecuredGumCtrl::OnLogout() { RefreshAll(); }

SecuredGumCtrl::Access SecuredGumCtrl::ComputeAccess() const {
    const int login = GetLoginLevel();
    uint32_t write = 0, read = 0;
    GetPropertyWriteLevel(m_path, write);
    GetPropertyReadLevel(m_path, read);
    Access a;
    a.hidden = int64_t(login) < int64_t(read);
    a.locked = a.hidden || int64_t(login) < int64_t(write);
    return a;
}
