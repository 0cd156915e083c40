// The lock state every lockable control carries: locked (no user input,
// no focus), draw a padlock over it while locked, keep the value visible
// while locked.
#pragma once

#include <cstdint>

class WidgetLocker {
public:
    enum Flags : uint8_t { kLocked = 1, kShowLockIcon = 2, kShowValue = 4 };

    virtual void SetLocked(bool locked) { Set(kLocked, locked); }
    virtual void ShowLockIcon(bool show) { Set(kShowLockIcon, show); }
    virtual void ShowValue(bool show) { Set(kShowValue, show); }

    bool IsLocked() const { return flags & kLocked; }
    bool IsLockIconShown() const { return flags & kShowLockIcon; }
    bool IsValueShown() const { return flags & kShowValue; }
    // The value may be shown: not locked, or locked with the value kept.
    bool ValueVisible() const { return !IsLocked() || IsValueShown(); }

    uint8_t flags = kShowLockIcon | kShowValue;

protected:
    ~WidgetLocker() = default;
    void Set(uint8_t bit, bool on) { flags = on ? uint8_t(flags | bit) : uint8_t(flags & ~bit); }
};
