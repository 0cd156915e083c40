/*
 * Shows levels, states and access rights that come from properties on meters, an indicator and
 * padlocks. A meter reads several paths, one for each role, and each refresh reads them all again.
 * The first padlock shows and sets the access levels of a property or an element, judged against
 * the current login level; the second shows and writes a boolean.
 */
#include "gumctrl/boundmeters.h"

#include <limits>

namespace {
// Subtracting a finite reference from minus infinity still gives minus infinity, so silence stays
// silence in the output meter.
constexpr double kSilence = -std::numeric_limits<double>::infinity();
}

// --- meters ------------------------------------------------------------------

void GumMeter::SetPeakHoldPath(const gum::Path& path)
{
    BindPath(m_peakHoldPath, path);
    // The whole meter is read again, so the new path shows at once.
    RefreshValue();
}

void GumMeter::SetRmsPath(const gum::Path& path)
{
    BindPath(m_rmsPath, path);
    RefreshValue();
}

bool GumMeter::OtherRoleUses(const gum::Path& slot, const gum::Path& path) const
{
    // The asking slot is recognised by its address, the others are compared by value. If level and
    // RMS share one path, asking for the RMS slot finds it in the level's.
    for (const gum::Path* role : {&m_path, &m_peakHoldPath, &m_rmsPath})
        if (role != &slot && *role == path)
            return true;
    return false;
}

void GumMeter::RefreshValue()
{
    // The reduction meter (drawn from the top) rests at 0 dB.
    double level = (style & 1) ? 0.0 : kSilence;
    double rms = kSilence, peakHold = kSilence;
    Read(m_rmsPath, rms);
    SetRms(rms);
    Read(m_peakHoldPath, peakHold);
    SetPeakHold(peakHold);
    Read(m_path, level);
    Meter::SetLevel(level);
}

void GumOutputMeter::SetReferencePath(const gum::Path& path)
{
    BindPath(m_referencePath, path);
    RefreshValue();
}

bool GumOutputMeter::OtherRoleUses(const gum::Path& slot, const gum::Path& path) const
{
    // The reference is a fourth role that the base class does not know, so it is checked here
    // before the other three.
    if (&slot != &m_referencePath && m_referencePath == path)
        return true;
    return GumMeter::OtherRoleUses(slot, path);
}

void GumOutputMeter::RefreshValue()
{
    // The reference starts at 0, which shifts nothing. A reference of 4 shows a level of -10 as
    // -14.
    double reference = 0.0;
    Read(m_referencePath, reference);
    double rms = kSilence, peakHold = kSilence, level = kSilence;
    Read(m_rmsPath, rms);
    SetRms(rms - reference);
    Read(m_peakHoldPath, peakHold);
    SetPeakHold(peakHold - reference);
    Read(m_path, level);
    Meter::SetLevel(level - reference);
}

// --- indicator ---------------------------------------------------------------

void GumIndicator::RefreshValue()
{
    bool on = false;
    Read(on);
    SetState(on);
}

// --- padlock of access levels ------------------------------------------------

GumPadlock::GumPadlock(wxWindow* parent, const wxString& label, int mode, wxWindowID id, const wxPoint& pos,
                       const wxSize& size)
    : Padlock(parent, label, mode, id, pos, size)
{
    Bind(EVT_PADLOCK, &GumPadlock::OnClick, this);
}

bool GumPadlock::IsElementPath() const
{
    // A path without property text means the element itself, which selects the element's level
    // functions over the property's.
    return m_path.GetProperty().Text().empty();
}

void GumPadlock::SetMode(int m)
{
    Padlock::SetMode(m);
    RefreshAccess();
}

void GumPadlock::OnElementChanged(const gum::Path&)
{
    RefreshAccess();
}

void GumPadlock::RefreshAccess()
{
    const int login = GetLoginLevel();
    uint32_t write = 0, read = 0;
    if (IsElementPath()) {
        GetElementWriteLevel(m_path, write);
        GetElementReadLevel(m_path, read);
    } else {
        GetPropertyWriteLevel(m_path, write);
        GetPropertyReadLevel(m_path, read);
    }
    // Both sides are widened to 64 bits because the login level is signed and the others are not:
    // compared directly, a login of -1 would turn into the largest unsigned number. Login 1 with
    // read 0 and write 3 gives locked, state 1; with read 3 it gives hidden, state 2.
    m_access.hidden = int64_t(login) < int64_t(read);
    m_access.locked = m_access.hidden || int64_t(login) < int64_t(write);
    state = m_access.hidden ? 2 : m_access.locked ? 1 : 0;
    Refresh(false);
}

void GumPadlock::OnClick(PadlockEvent& event)
{
    uint32_t write = 0, read = 0;
    // The state chosen becomes a pair of levels, but the state shown depends on who looks: after a
    // click to 1, a login of 0 sees 1 while a login of 3 sees 0.
    switch (event.GetState()) {
    case 0: write = 0, read = 0; break;
    case 1: write = 3, read = 0; break;
    case 2: write = 3, read = 3; break;
    default: return;
    }
    // Write level first, then read level; the other clients hear of each.
    if (IsElementPath()) {
        SetElementWriteLevel(m_path, write);
        SetElementReadLevel(m_path, read);
    } else {
        SetPropertyWriteLevel(m_path, write);
        SetPropertyReadLevel(m_path, read);
    }
}

// --- padlock of a boolean ----------------------------------------------------

GumPadlockBool::GumPadlockBool(wxWindow* parent, const wxString& label, int mode, wxWindowID id,
                               const wxPoint& pos, const wxSize& size)
    : Padlock(parent, label, mode, id, pos, size)
{
    Bind(EVT_PADLOCK, &GumPadlockBool::OnClick, this);
}

void GumPadlockBool::SetReadOnly(bool readOnly)
{
    // The wish is remembered apart from the access lock, so that it applies again when the lock
    // ends.
    m_readOnlyWish = readOnly;
    RefreshAccess();
}

void GumPadlockBool::RefreshValue()
{
    bool on = false;
    Read(on);
    // A boolean uses only the outer states 0 and 2.
    state = on ? 2 : 0;
    Refresh(false);
}

void GumPadlockBool::RefreshAccess()
{
    m_access = ComputeAccess();
    Padlock::SetReadOnly(m_access.locked ? true : m_readOnlyWish);
}

void GumPadlockBool::OnClick(PadlockEvent& event)
{
    // States 1 and 2 both write true.
    Write(event.GetState() != 0);
}
