#include "widgets/repeataction.h"

wxIMPLEMENT_DYNAMIC_CLASS(RepeatActionEvent, wxCommandEvent);
wxDEFINE_EVENT(EVT_REPEAT_ACTION, RepeatActionEvent);

namespace {
RepeatActionTimer* g_timer = nullptr;
}

RepeatActionTimer::RepeatActionTimer()
{
    SetOwner(this, -1);
}

RepeatActionTimer* RepeatActionTimer::Get()
{
    return g_timer;
}

void RepeatActionTimer::DriveByHand()
{
    m_byHand = true;
    Stop();
}

void RepeatActionTimer::Wake()
{
    if (!m_byHand && !IsRunning())
        Start(m_period, wxTIMER_CONTINUOUS);
}

void RepeatActionTimer::Notify()
{
    // Copy: an event posted here is handled later, but be safe against an
    // action being destroyed from within Fire by a derived class.
    const auto actions = m_actions;
    bool held = false;
    for (RepeatAction* a : actions) {
        if (!m_actions.count(a))
            continue;
        switch (a->m_state) {
        case 0: break;
        case 1:
            if (++a->m_count >= m_delay) {
                a->m_count = 0;
                a->Fire(true);
                a->m_state = 2;
            }
            break;
        case 2:
            a->m_count = 0;
            a->Fire(true);
            break;
        default: a->m_state = 0; break;
        }
        held = held || (m_actions.count(a) && a->m_state != 0);
    }
    if (!held && IsRunning())
        Stop();
}

RepeatAction::RepeatAction(wxWindow* owner, int id)
    : m_owner(owner),
      m_id(id == -1 ? wxWindow::NewControlId(1) : id),
      m_ownsId(id == -1)
{
    if (!g_timer)
        g_timer = new RepeatActionTimer;
    g_timer->m_actions.insert(this);
}

RepeatAction::~RepeatAction()
{
    // Give the reserved id back: controls come and go with their panes, and
    // the toolkit's pool of reserved ids is finite.
    if (m_ownsId)
        wxWindow::UnreserveControlId(m_id, 1);
    if (!g_timer)
        return;
    g_timer->m_actions.erase(this);
    if (g_timer->m_actions.empty()) {
        g_timer->Stop();
        delete g_timer;
        g_timer = nullptr;
    }
}

void RepeatAction::Press()
{
    if (m_state == 1)
        return;
    m_count = 0;
    Fire(false);
    m_state = 1;
    if (g_timer && g_timer->m_actions.count(this))
        g_timer->Wake();
}

void RepeatAction::Release()
{
    m_state = 0;
    m_count = 0;
}

void RepeatAction::Fire(bool repeated)
{
    if (!m_owner)
        return;
    RepeatActionEvent ev(EVT_REPEAT_ACTION, m_id, repeated);
    m_owner->GetEventHandler()->AddPendingEvent(ev);
}
