#include "gui/overview/overviewpanel.h"

#include <initializer_list>

#include <wx/sizer.h>

#include "gui/overview/overviewpage.h"
#include "gui/pane/pane.h"
#include "gum/guarded.h"
#include "gum/name.h"
#include "gum/tree.h"
#include "model/gui_paths.h"
#include "widgets/invisiblebook.h"

namespace {

// What a model family does to the dashboard page and the channel selection
// when one of its devices is selected.
struct FunctionRule {
    std::initializer_list<int> from;
    int to;
};
struct ChannelRule {
    const gum::PathName& (*variable)();
    std::initializer_list<const char*> from;
    const char* to;
};
struct Group {
    std::initializer_list<const char*> models;
    int page;
    std::initializer_list<FunctionRule> functions;
    std::initializer_list<ChannelRule> channels;
};

// Local I/O 4/5/6, input gain 7/8, mix matrix 13 or routing 14, output gain
// 19/20/21: each model gets the variant it has.
const Group kGroups[] = {
    {{"Sorvani-K\u00b2 26"},
     OverviewPanel::kPageK2_26,
     {{{5, 6}, 4}, {{8}, 7}, {{14}, 13}, {{19, 21}, 20}},
     {{SelectedInputVariable, {"In C", "In D"}, "In B"},
      {SelectedOutputVariable, {"Out 7", "Out 8"}, "Out 6"}}},
    {{"Sorvani-K\u00b2 48", "Sorvani-M\u00b2"},
     OverviewPanel::kPageK2_48,
     {{{5, 6}, 4}, {{7}, 8}, {{14}, 13}, {{19, 20}, 21}},
     {}},
    {{"Sorvani-K\u00b3 48"},
     OverviewPanel::kPageK3_48,
     {{{4, 6}, 5}, {{7}, 8}, {{14}, 13}, {{19, 20}, 21}},
     {}},
    {{"Sorvani-T\u00b3 10", "Pellan W44"},
     OverviewPanel::kPageAmplifier,
     {{{4, 5}, 6}, {{7}, 8}, {{13}, 14}, {{20, 21}, 19}},
     {{SelectedOutputVariable, {"Out 5", "Out 6", "Out 7", "Out 8"}, "Out 4"}}},
};

const Group* GroupOf(const wxString& model)
{
    for (const Group& group : kGroups)
        for (const char* name : group.models)
            if (model == wxString::FromUTF8(name))
                return &group;
    return nullptr;
}

}  // namespace

OverviewPanel::OverviewPanel(wxWindow* parent)
    : DecoratedPanel(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, kPaneStyle,
                     "DecoratedPanel")
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_book = new InvisibleBook(this);
    m_book->SetWindowStyleFlag(m_book->GetWindowStyleFlag() | wxFULL_REPAINT_ON_RESIZE);
    sizer->Add(m_book, 1, wxEXPAND | wxALL, 0);
    // Until a device is selected the 4 x 8 page shows: it is built here and
    // selects "In A" and "Out 1" (this pane hears those changes already and
    // ignores them); the other pages are made when first selected, or one in
    // each idle time once the shown page has been painted, and then show
    // the channels and the function in force.
    InvisibleBook* book = m_book;
    m_book->AddLazyPage([book] { return new SorvaniKOverviewPanel(book, 2, 6, false, false); },
                        wxString::FromUTF8("Sorvani-K\u00b2 26"));
    m_book->AddPage(new SorvaniKOverviewPanel(m_book, 4, 8, false), wxString::FromUTF8("Sorvani-K\u00b2 48"),
                    false);
    m_book->AddLazyPage([book] { return new SorvaniKOverviewPanel(book, 4, 8, true, false); },
                        wxString::FromUTF8("Sorvani-K\u00b3 48"));
    m_book->AddLazyPage([book] { return new AmpOverviewPanel(book, 4, 4, false); },
                        wxString::FromUTF8("Sorvani-T\u00b3 10"));
    m_book->SetSelection(kPageK2_48);
    SetSizer(sizer);
    m_book->BuildPagesAfterFirstPaint(kBuildPagesAfterMs);
}

OverviewPanel::~OverviewPanel() = default;

bool OverviewPanel::SetCurrentFunction(gum::Proxy* proxy, int page)
{
    return gum::GuardedSet<int>(gum::Tree::Get(), proxy->GetLevel(), proxy, PathGuiCurrentFunction,
                                &gum::Property::SetValue, page);
}

int OverviewPanel::GetSelection() const
{
    return m_book->GetSelection();
}

OverviewPage* OverviewPanel::GetPage(int index) const
{
    return index < 0 ? nullptr : static_cast<OverviewPage*>(m_book->GetPage(static_cast<size_t>(index)));
}

void OverviewPanel::OnVariableChanged(gum::PathName variable)
{
    if (variable != SelectedDeviceVariable())
        return;
    wxString model;
    if (!GetElementExType(PathSelectedDevice, model))
        return;  // nothing selected, or the device is gone: everything stays
    const Group* group = GroupOf(OverviewPage::FullModelName(model));
    if (!group)
        return;

    int function = 0;
    if (!gum::GuardedGet<int>(gum::Tree::Get(), GetLevel(), PathGuiCurrentFunction, &gum::Property::GetValue,
                              function))
        function = 0;
    for (const FunctionRule& rule : group->functions) {
        bool fires = false;
        for (int from : rule.from)
            fires = fires || from == function;
        if (fires) {
            SetCurrentFunction(this, rule.to);
            break;
        }
    }

    for (const ChannelRule& rule : group->channels) {
        const gum::PathName& name = rule.variable();
        const wxString value = gum::ResolveName(gum::LookupVariable(name)).Text();
        for (const char* from : rule.from) {
            if (value == from) {
                gum::Tree::Get()->SetVariable(name, gum::Intern(rule.to));
                break;
            }
        }
    }
    m_book->SetSelection(static_cast<size_t>(group->page));
}
