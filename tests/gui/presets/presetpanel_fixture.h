// The Presets page in a test frame, with the helpers its tests share: a
// refresh timer the test fires, reading list cells and marks, choosing rows
// and pressing buttons as the user would.
#pragma once

#include <memory>

#include <wx/listctrl.h>

#include "gui/presets/presetpanel.h"
#include "support/guitest.h"
#include "widgets/button.h"

namespace presettest {

// A refresh timer that only records; the test calls RefreshTick itself.
class ManualTimer : public PresetRefreshTimer {
public:
    void StartOnce(int milliseconds) override
    {
        running = true;
        lastPeriod = milliseconds;
        ++starts;
    }
    void Stop() override { running = false; }
    bool IsRunning() const override { return running; }

    bool running = false;
    int lastPeriod = 0;
    int starts = 0;
};

inline wxString Cell(wxListCtrl* list, long row, int column)
{
    return list->GetItemText(row, column);
}

inline int CellImage(wxListCtrl* list, long row, int column)
{
    wxListItem item;
    item.SetId(row);
    item.SetColumn(column);
    item.SetMask(wxLIST_MASK_IMAGE);
    if (!list->GetItem(item))
        return -2;
    return item.GetImage();
}

inline bool IsMarked(wxListCtrl* list, long row)
{
    const wxColour c = list->GetItemBackgroundColour(row);
    return c.IsOk() && c == PresetPanel::CurrentRowColour();
}

// The rows marked as current.
inline std::vector<long> MarkedRows(wxListCtrl* list)
{
    std::vector<long> rows;
    for (long r = 0; r < list->GetItemCount(); ++r)
        if (IsMarked(list, r))
            rows.push_back(r);
    return rows;
}

// The user picks a row: the list's item-selected event.
inline void ChooseRow(wxListCtrl* list, long row)
{
    wxListEvent e(wxEVT_LIST_ITEM_SELECTED, list->GetId());
    e.SetEventObject(list);
    e.SetIndex(row);
    list->GetEventHandler()->ProcessEvent(e);
    guitest::Pump();
}

// A press of one of the page's buttons.
inline void Press(Button* button)
{
    wxCommandEvent e(wxEVT_BUTTON, button->GetId());
    e.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(e);
    guitest::Pump();
}

// The page's eight buttons in a fixed order, for tables.
struct ButtonStates {
    bool rename, save, load, saveFile, erase, recall, recallMute, preview;
    bool operator==(const ButtonStates&) const = default;
};

inline ButtonStates StatesOf(const PresetPanel& page)
{
    return {page.m_renameButton->IsEnabled(),     page.m_saveButton->IsEnabled(),
            page.m_loadFileButton->IsEnabled(),   page.m_saveFileButton->IsEnabled(),
            page.m_eraseButton->IsEnabled(),      page.m_recallButton->IsEnabled(),
            page.m_recallMuteButton->IsEnabled(), page.m_previewButton->IsEnabled()};
}

inline std::ostream& operator<<(std::ostream& os, const ButtonStates& s)
{
    return os << "rename " << s.rename << " save " << s.save << " load " << s.load << " saveFile "
              << s.saveFile << " erase " << s.erase << " recall " << s.recall << " recallMute "
              << s.recallMute << " preview " << s.preview;
}

}  // namespace presettest
