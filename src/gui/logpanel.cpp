#include "gui/logpanel.h"

#include <wx/frame.h>
#include <wx/log.h>
#include <wx/statusbr.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace {

// The toolkit's text-control target, trimmed to the newest lines.
class LogPaneTarget : public wxLogTextCtrl {
public:
    explicit LogPaneTarget(wxTextCtrl* text) : wxLogTextCtrl(text), m_text(text) {}

protected:
    // A status record (wxLogStatus: something the user asked for did not
    // happen) is a line here and also the message of the main window's
    // status bar, where the user looks.
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override
    {
        wxLogTextCtrl::DoLogRecord(level, msg, info);
        if (level != wxLOG_Status)
            return;
        if (auto* frame = wxDynamicCast(wxGetTopLevelParent(m_text), wxFrame))
            if (wxStatusBar* bar = frame->GetStatusBar())
                bar->SetStatusText(msg, 0);
    }

    // Debug and trace records too: the pane shows every level.
    void DoLogTextAtLevel(wxLogLevel, const wxString& msg) override { DoLogText(msg); }

    void DoLogText(const wxString& msg) override
    {
        wxLogTextCtrl::DoLogText(msg);
        // One line per record, more where the message holds line breaks.
        m_lines += 1 + msg.Freq('\n');
        if (m_lines <= LogPanel::kMaxLines)
            return;
        const long excess = m_lines - LogPanel::kMaxLines;
        const long end = m_text->XYToPosition(0, excess);
        if (end > 0) {
            m_text->Remove(0, end);
            m_lines = LogPanel::kMaxLines;
        }
    }

private:
    wxTextCtrl* m_text;
    long m_lines = 0;
};

}  // namespace

LogPanel::LogPanel(wxWindow* parent)
    : DecoratedPanel(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, kPaneStyle,
                     "DecoratedPanel")
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_text = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                            wxTE_MULTILINE | wxTE_READONLY, wxDefaultValidator, "text");
    sizer->Add(m_text, 1, wxEXPAND | wxALL, 5);
    SetSizer(sizer);

    Bind(wxEVT_SHOW, &LogPanel::OnShow, this);
    // Idle events reach only the windows that ask for them.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    Bind(wxEVT_IDLE, &LogPanel::OnIdle, this);

    m_target = new LogPaneTarget(m_text);
    delete wxLog::SetActiveTarget(m_target);
    wxLog::SetLogLevel(wxLOG_Max);
}

void LogPanel::OnShow(wxShowEvent& event)
{
    // A text control that was hidden can keep a stale scroll place (its
    // page still the size it had at some layout while hidden) however many
    // lines came since: once shown it is brought to the end, again when the
    // toolkit has given it its real size, which happens after this event.
    if (event.IsShown()) {
        m_scrollToEnd = kScrollRounds;
        m_text->ShowPosition(m_text->GetLastPosition());
    }
    event.Skip();
}

void LogPanel::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    if (m_scrollToEnd <= 0)
        return;
    // Settled: the scrolled page is the height shown (on systems whose
    // scroll units are not pixels the rounds run out instead).
    const int page = m_text->GetScrollThumb(wxVERTICAL);
    const int height = m_text->GetClientSize().GetHeight();
    const bool settled = m_text->IsShownOnScreen() && height > 0 && page > 0 && page <= height + 8;
    if (settled || --m_scrollToEnd == 0) {
        m_scrollToEnd = 0;
        m_text->ShowPosition(m_text->GetLastPosition());
        return;
    }
    event.RequestMore();
}

LogPanel::~LogPanel()
{
    // The target must not outlive the text control, which goes after this
    // body with the other children. A target put in place of ours since is
    // left alone.
    if (wxLog::GetActiveTarget() == m_target)
        delete wxLog::SetActiveTarget(new wxLogStderr);
}
