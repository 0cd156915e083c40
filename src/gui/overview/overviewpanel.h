// The "Overview" pane of the main window: one page per amplifier family in
// a book without tabs, always showing the page that fits the amplifier
// selected in the side bar. On a new selection it first adapts the
// dashboard's current function and the selected channels to the new model
// (a function or channel the model lacks becomes its nearest variant), then
// turns to the model's page. An empty selection or a device of unknown model
// changes nothing.
#pragma once

#include "gum/proxy.h"
#include "gumctrl/decoratedpanel.h"

class InvisibleBook;
class OverviewPage;

class OverviewPanel : public DecoratedPanel, public gum::Proxy {
public:
    // Book indices of the pages.
    enum Page { kPageK2_26 = 0, kPageK2_48 = 1, kPageK3_48 = 2, kPageAmplifier = 3 };
    // Where the shown page gets no paint (a window kept hidden), the other
    // pages are made from this long after the pane on.
    static constexpr int kBuildPagesAfterMs = 2000;

    explicit OverviewPanel(wxWindow* parent);
    ~OverviewPanel() override;

    // Writes the dashboard page `page` into /Local/GUI "Current function" at
    // the proxy's level, notifying everyone but `proxy`. False (nothing
    // changes) when the property is missing, the level too low or the value
    // refused.
    static bool SetCurrentFunction(gum::Proxy* proxy, int page);

    int GetSelection() const;
    OverviewPage* GetPage(int index) const;
    OverviewPage* GetCurrentPage() const { return GetPage(GetSelection()); }

    void OnVariableChanged(gum::PathName variable) override;

private:
    InvisibleBook* m_book = nullptr;
};
