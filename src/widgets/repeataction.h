// Auto-repeat for arrow buttons and arrow keys: a press fires one step at
// once; held, the first repeat follows after 10 ticks of one shared 80 ms
// timer and then one per tick until the release. The timer runs only while
// an action is held: an idle program has no repeat timer waking it.
#pragma once

#include <set>

#include <wx/event.h>
#include <wx/timer.h>
#include <wx/window.h>

class RepeatActionEvent : public wxCommandEvent {
public:
    RepeatActionEvent(wxEventType type = wxEVT_NULL, int id = 0, bool repeated = false)
        : wxCommandEvent(type, id),
          m_repeated(repeated)
    {}
    RepeatActionEvent(const RepeatActionEvent& other) = default;
    wxEvent* Clone() const override { return new RepeatActionEvent(*this); }
    // False for the step fired by the press, true for the timer's repeats.
    bool IsRepeated() const { return m_repeated; }

    bool m_repeated;

private:
    wxDECLARE_DYNAMIC_CLASS_NO_ASSIGN(RepeatActionEvent);
};

wxDECLARE_EVENT(EVT_REPEAT_ACTION, RepeatActionEvent);

class RepeatAction {
public:
    // An id of -1 reserves a fresh one from the toolkit.
    RepeatAction(wxWindow* owner, int id = -1);
    virtual ~RepeatAction();
    RepeatAction(const RepeatAction&) = delete;
    RepeatAction& operator=(const RepeatAction&) = delete;

    // Fires one non-repeated step and starts the delay; ignored while the
    // delay is running.
    void Press();
    // Back to idle; fires nothing.
    void Release();
    // Posts a RepeatActionEvent to the owner (queued, never handled inside).
    virtual void Fire(bool repeated);

    int GetId() const { return m_id; }
    int GetState() const { return m_state; }

    wxWindow* m_owner;
    int m_id;
    int m_state = 0;  // 0 idle, 1 pressed (waiting for the first repeat), 2 repeating
    unsigned m_count = 0;

private:
    friend class RepeatActionTimer;
    bool m_ownsId = false;
};

// The one timer of all actions; exists while at least one action exists
// and ticks while at least one of them is held.
class RepeatActionTimer : public wxTimer {
public:
    // The timer, or null while no action exists.
    static RepeatActionTimer* Get();
    // One tick: advances every action (tests call it by hand); stops the
    // timer when no action is held any more.
    void Notify() override;
    // From now on the timer is never started by a press: tests tick it by
    // hand (through Notify). Stops it if it runs.
    void DriveByHand();
    bool IsDrivenByHand() const { return m_byHand; }

    int m_period = 80;
    unsigned m_delay = 10;

private:
    friend class RepeatAction;
    RepeatActionTimer();
    // Starts ticking for a held action (unless driven by hand).
    void Wake();
    bool m_byHand = false;
    struct ByAddress {
        bool operator()(const RepeatAction* a, const RepeatAction* b) const { return std::less<>()(a, b); }
    };
    std::set<RepeatAction*, ByAddress> m_actions;
};
