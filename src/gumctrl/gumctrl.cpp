#include "gumctrl/gumctrl.h"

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

void GumCtrl::OnVariableChanged(gum::PathName) { RefreshValue(); }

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

void SecuredGumCtrl::OnVariableChanged(gum::PathName) { RefreshAll(); }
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
