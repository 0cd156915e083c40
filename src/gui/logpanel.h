// The "Log" pane: every record the program logs through the toolkit's log,
// one per line (time stamp, "Error: " or "Warning: " where it applies, the
// message), from the moment the pane is made. It becomes the process's log
// target, so no record opens a message box while it exists; records logged
// by other threads appear once the GUI thread handles them. A status record
// (wxLogStatus) also becomes the message in the first field of the main
// window's status bar.
//
// The text is read-only (it can be selected and copied) and keeps the newest
// kMaxLines lines, so a flood of records cannot grow memory without bound.
// When the pane goes it leaves a standard-error target behind: records of
// the rest of the shut-down are kept there and open no dialog. Each time the
// pane is shown it opens at the newest lines, however many came while it was
// hidden.
#pragma once

#include "gumctrl/decoratedpanel.h"

class wxLog;
class wxTextCtrl;

class LogPanel : public DecoratedPanel {
public:
    static constexpr int kMaxLines = 10000;

    explicit LogPanel(wxWindow* parent);
    ~LogPanel() override;

    // The text control the records go to.
    wxTextCtrl* GetTextCtrl() const { return m_text; }

private:
    void OnShow(wxShowEvent& event);
    void OnIdle(wxIdleEvent& event);

    // Idle rounds after a show to wait for the text's real size before it
    // is brought to its end.
    static constexpr int kScrollRounds = 200;

    wxTextCtrl* m_text = nullptr;
    int m_scrollToEnd = 0;      // idle rounds left to bring the text to its end
    wxLog* m_target = nullptr;  // owned by the toolkit's log while active
};
