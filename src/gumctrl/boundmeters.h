// Bound displays and access editors: level meters, a lamp and two padlocks.
//
// The meters follow a channel's level, peak-hold and RMS properties (the
// output meter relative to a reference, the limiter's threshold); any of the
// bound paths changing refreshes all of them. The padlocks are for the
// security editors: GumPadlock shows and sets the read and write levels of a
// property or of an element's whole subtree, GumPadlockBool shows and sets a
// boolean property (locked means true).
#pragma once

#include "gumctrl/gumctrl.h"
#include "widgets/indicator.h"
#include "widgets/meter.h"
#include "widgets/padlock.h"

class GumMeter : public Meter, public GumCtrl {
public:
    using Meter::Meter;
    // The meter's level in dB (the proxy's access level is GumCtrl's).
    using Meter::GetLevel;
    using Meter::SetLevel;

    // The level path is the control's own path (SetPath).
    void SetPeakHoldPath(const gum::Path& path);
    void SetRmsPath(const gum::Path& path);
    const gum::Path& GetPeakHoldPath() const { return m_peakHoldPath; }
    const gum::Path& GetRmsPath() const { return m_rmsPath; }

    void RefreshValue() override;

protected:
    bool OtherRoleUses(const gum::Path& slot, const gum::Path& path) const override;

    gum::Path m_peakHoldPath;
    gum::Path m_rmsPath;
};

class GumOutputMeter : public GumMeter {
public:
    using GumMeter::GumMeter;

    // Level, peak hold and RMS are shown relative to this property (0 dB
    // when it is missing).
    void SetReferencePath(const gum::Path& path);

    void RefreshValue() override;

protected:
    bool OtherRoleUses(const gum::Path& slot, const gum::Path& path) const override;

    gum::Path m_referencePath;
};

class GumIndicator : public Indicator, public GumCtrl {
public:
    using Indicator::Indicator;

    void RefreshValue() override;
};

// Shows the access levels of its property (or, for a path without a
// property name, of its element) for the logged-in user: free, read-only
// or hidden. A click sets the levels of the new state: free 0/0, read-only
// write 3 read 0, hidden 3/3 (write level first).
class GumPadlock : public Padlock, public SecuredGumCtrl {
public:
    explicit GumPadlock(wxWindow* parent, const wxString& label = wxEmptyString, int mode = 0,
                        wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                        const wxSize& size = wxDefaultSize);

    void SetMode(int mode) override;
    void RefreshValue() override {}
    void RefreshAccess() override;
    void OnElementChanged(const gum::Path& path) override;

    void OnClick(PadlockEvent& event);

private:
    bool IsElementPath() const;
};

class GumPadlockBool : public Padlock, public SecuredGumCtrl {
public:
    explicit GumPadlockBool(wxWindow* parent, const wxString& label = wxEmptyString, int mode = 0,
                            wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                            const wxSize& size = wxDefaultSize);

    // The pane's wish; the padlock is read-only anyway while the user may
    // not read or write the property.
    void SetReadOnly(bool readOnly) override;
    void RefreshValue() override;
    void RefreshAccess() override;

    void OnClick(PadlockEvent& event);

private:
    bool m_readOnlyWish = false;
};
