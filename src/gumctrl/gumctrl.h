// The binding of a control to one property of the object tree.
//
// GumCtrl is a tree client that owns one path (with `$` variables resolved
// at every use), subscribes to it and shows the property's value again
// whenever it changes or any variable changes. SecuredGumCtrl also follows
// the logged-in user: a user below the property's read level sees the
// control hidden (no value), a user below its write level sees it locked.
//
// Reads and writes go through the guarded accessors at the control's own
// proxy level (5, GUI); the logged-in level only decides how the control
// presents itself. The tree never tells a control of its own writes; a write
// that the property clamps to its range is shown again from the tree, so the
// control shows the value the amplifier receives. Refused writes are silent.
//
// A variable change (a new device or channel selected) reaches every
// control; one that is not on screen (on a hidden page) only notes it and
// catches up, access and value, when it is shown again: when a decorated
// pane is shown, or at the next idle time after. Changes of the property
// itself refresh every control at once.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>

#include <wx/event.h>
#include <wx/window.h>

#include "gum/guarded.h"
#include "gum/path.h"
#include "gum/proxy.h"
#include "gum/tree.h"
#include "gum/users.h"

class GumCtrl : public gum::Proxy {
public:
    GumCtrl() = default;
    ~GumCtrl() override;

    // Binds the control to `path` (moving its subscription) and shows the
    // value. Secured controls work out their access state first.
    virtual void SetPath(const gum::Path& path);
    const gum::Path& GetPath() const { return m_path; }

    // Reads the bound property and shows it (each control's own way).
    virtual void RefreshValue() = 0;

    void OnVariableChanged(gum::PathName variable) override;
    void OnPropertyChanged(const gum::Path& path) override;

    // Brings every control that missed a variable change while hidden and
    // is on screen now up to date.
    static void RefreshShownControls();
    // How many controls wait to be shown.
    static size_t StaleCount();
    // True while a variable change waits for the control to be shown.
    bool IsStale() const { return m_stale; }

protected:
    enum class WriteResult { kRefused, kStored, kClamped };

    // When the control is not on screen: notes the variable change for
    // later and returns true.
    bool DeferWhileHidden();
    // The refresh a variable change asks for (secured controls: access too).
    virtual void CatchUp() { RefreshValue(); }

    // Moves the subscription of one role of the control from `slot` to
    // `path` (the old one is kept while another role still uses it).
    void BindPath(gum::Path& slot, const gum::Path& path);
    // True when a role other than `slot` is bound to `path`.
    virtual bool OtherRoleUses(const gum::Path& slot, const gum::Path& path) const;

    template <typename T>
    bool Read(const gum::Path& path, T& value) const
    {
        return gum::GuardedGet<T>(gum::Tree::Get(), GetLevel(), path, &gum::Property::GetValue, value);
    }
    template <typename T>
    bool Read(T& value) const
    {
        return Read(m_path, value);
    }
    template <typename T>
    WriteResult Write(const T& value)
    {
        gum::Error err;
        if (!gum::GuardedSet<T>(gum::Tree::Get(), GetLevel(), this, m_path, &gum::Property::SetValue, value,
                                &err))
            return WriteResult::kRefused;
        return err.GetCode() == gum::kValueOutOfRange ? WriteResult::kClamped : WriteResult::kStored;
    }

    gum::Path m_path;

private:
    wxWindow* Window();
    void ClearStale();
    static void CompactStale();

    bool m_stale = false;
    bool m_windowKnown = false;
    wxWindow* m_window = nullptr;  // this control as a window, once looked up
    size_t m_staleSlot = 0;        // this control's place in the waiting list
};

class SecuredGumCtrl : public GumCtrl, public LoginClient {
public:
    struct Access {
        bool hidden = false;
        bool locked = false;
    };

    void SetPath(const gum::Path& path) override;
    // Works out hidden and locked and applies them to the widget.
    virtual void RefreshAccess() = 0;
    // Access, then value.
    virtual void RefreshAll();

    void OnVariableChanged(gum::PathName variable) override;
    void OnAccessChanged(const gum::Path& path) override;
    void OnLogin() override;
    void OnLogout() override;

    // The access state for the logged-in user: hidden below the property's
    // read level, locked when hidden or below its write level. Levels the
    // tree cannot report count as 0.
    Access ComputeAccess() const;
    const Access& GetAccess() const { return m_access; }

protected:
    void CatchUp() override { RefreshAll(); }

    // What the last RefreshAccess found; controls keep it for their reads.
    Access m_access;
};

// The access state of a bound control built on a toolkit window: the pane's
// own enabling and the lock are kept apart, so neither undoes the other.
class ToolkitAccessFlags {
public:
    enum : uint8_t { kEnabledByApp = 1, kLocked = 4, kHidden = 8 };
    bool EnabledByApp() const { return m_flags & kEnabledByApp; }
    bool IsLockedByAccess() const { return m_flags & kLocked; }
    bool IsHiddenByAccess() const { return m_flags & kHidden; }

protected:
    void SetFlag(uint8_t bit, bool on) { m_flags = on ? uint8_t(m_flags | bit) : uint8_t(m_flags & ~bit); }
    // Whether the window should be enabled now.
    bool ShouldEnable() const { return EnabledByApp() && !IsLockedByAccess(); }

    uint8_t m_flags = kEnabledByApp;
};

// A callable from double to double that maps a value between the property's
// unit and the unit a control shows; empty means no mapping.
using ValueTransform = std::function<double(double)>;
