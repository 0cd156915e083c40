/*
 * Builds the page's two lists and its buttons and fills them from the device's preset tree. A
 * change in the preset tree marks the page stale, and one queued refill reads the categories, then
 * the presets of the chosen category, then the rights of the chosen slot, which decide the
 * buttons. Changes of the GUI mode or of the online or virtual state go to RefreshState instead,
 * which hides or disables the content. While the page is shown, a one-shot timer, re-armed at each
 * tick, asks the listener for preset information. The row indexes m_category and m_preset also
 * number the tree elements.
 */
#include "gui/presets/presetpanel.h"

#include <algorithm>
#include <vector>

#include <wx/gbsizer.h>
#include <wx/imaglist.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "gui/pane/pane.h"
#include "links/listener.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "gum/utils.h"
#include "model/gui_paths.h"
#include "widgets/button.h"
#include "widgets/resprov.h"
#include "widgets/sidebysidesizer.h"
#include "widgets/statictext.h"
#include "model/names.h"

namespace {

// The listener's services take the device's name, or a variable holding it.
const wxString& kSelectedDevice = kNameSelectedDevice.Text();

// Image list entries.
constexpr int kIconGreen = 0;
// These indexes follow the order in which the constructor adds the two bitmaps; swapping the Add
// calls would swap the padlocks.
constexpr int kIconRed = 1;

// Columns whose width the user may not change.
bool FixedColumn(int listId, int column)
{
    // In both lists column 0 is the one of no width and column 1 the row number. In the preset
    // list 6, 7 and 8 hold the padlocks; its columns 2 to 5 can be dragged.
    if (listId == PresetPanel::kIdCategoryList)
        return column == 0 || column == 1;
    return column == 0 || column == 1 || column == 6 || column == 7 || column == 8;
}

// The default toolkit timer, its ticks going to the page.
class WxRefreshTimer : public PresetRefreshTimer {
public:
    explicit WxRefreshTimer(wxEvtHandler* owner) : m_timer(owner) {}
    void StartOnce(int milliseconds) override { m_timer.StartOnce(milliseconds); }
    void Stop() override { m_timer.Stop(); }
    bool IsRunning() const override { return m_timer.IsRunning(); }

private:
    wxTimer m_timer;
};

}  // namespace

// ---- PresetPanel: construction ----------------------------------------------

PresetPanel::PresetPanel(wxWindow* parent)
    : DecoratedPanel(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, kPaneStyle,
                     "DecoratedPanel"),
      m_presetsPath(PathSelectedDevice + gum::Path(kNamePresets)),
      m_timer(std::make_unique<WxRefreshTimer>(this))
{
    SetLevel(kLevel);
    SetBackgroundColour(ResProv::GetDarkColour(kRoleWidgetBackground));

    m_imageList = new wxImageList(16, 16, true, 1);
    m_imageList->Add(ResProv::GetScaledBitmap(kImagePadlockGreen, 16, 16, true));
    m_imageList->Add(ResProv::GetScaledBitmap(kImagePadlockRed, 16, 16, true));

    auto title = [this](const wxString& text) {
        auto* t = new TitleStaticText(this, wxID_ANY, text);
        t->SetForegroundColour(ResProv::GetLightColour(kRoleText));
        return t;
    };

    m_sizer = new wxBoxSizer(wxVERTICAL);
    // The presets beside the categories, or below them when the page is too
    // narrow for both; the preset list takes the width the page has.
    auto* row = new SideBySideSizer;

    auto* left = new wxBoxSizer(wxVERTICAL);
    AddDecoration(left, kCornersAll);
    left->Add(title("Categories"), 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 5);
    m_categoryList = new PresetList(this, kIdCategoryList, wxSize(170, 250), "listCtrl");
    left->Add(m_categoryList, 1, wxEXPAND | wxALL, 5);
    m_renameButton = new Button(this, kIdRename, "Rename");
    left->Add(m_renameButton, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 5);
    left->AddSpacer(42);
    row->Add(left, 0, wxEXPAND | wxALL, 5);

    auto* right = new wxBoxSizer(wxVERTICAL);
    AddDecoration(right, kCornersAll);
    right->Add(title("Presets"), 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 5);
    m_presetList = new PresetList(this, kIdPresetList, wxSize(785, 250), "listCtrl");
    right->Add(m_presetList, 1, wxEXPAND | wxALL, 5);
    auto* buttons = new wxGridBagSizer(5, 5);
    m_previewButton = new Button(this, kIdPreview, "Preview/Edit");
    m_loadFileButton = new Button(this, kIdLoadFile, "Load from file");
    m_saveFileButton = new Button(this, kIdSaveFile, "Save to file");
    m_eraseButton = new Button(this, kIdErase, "Erase");
    m_saveButton = new Button(this, kIdSave, "Save");
    m_recallButton = new Button(this, kIdRecall, "Recall");
    m_recallMuteButton = new Button(this, kIdRecallMute, "Recall & Mute");
    buttons->Add(m_previewButton, wxGBPosition(0, 0), wxGBSpan(1, 2), wxEXPAND | wxALL, 5);
    buttons->Add(m_loadFileButton, wxGBPosition(1, 0), wxDefaultSpan, wxALL, 5);
    buttons->Add(m_saveFileButton, wxGBPosition(1, 1), wxDefaultSpan, wxALL, 5);
    buttons->Add(m_eraseButton, wxGBPosition(0, 2), wxDefaultSpan, wxALL, 5);
    buttons->Add(m_saveButton, wxGBPosition(1, 2), wxDefaultSpan, wxALL, 5);
    buttons->Add(m_recallButton, wxGBPosition(0, 3), wxDefaultSpan, wxALL, 5);
    buttons->Add(m_recallMuteButton, wxGBPosition(1, 3), wxDefaultSpan, wxALL, 5);
    right->Add(buttons, 0, wxALIGN_CENTRE_HORIZONTAL);
    right->AddSpacer(5);
    row->Add(right, 1, wxEXPAND | wxTOP | wxBOTTOM | wxRIGHT, 5);

    m_saveButton->SetColourRole(kRoleHighlightImportant);
    m_recallButton->SetColourRole(kRoleHighlightWarning);
    m_recallMuteButton->SetColourRole(kRoleHighlightWarning);

    // The reserve flag keeps the row's place in the layout while RefreshState has its items
    // hidden.
    m_sizer->Add(row, 0, wxEXPAND | wxALL | wxRESERVE_SPACE_EVEN_IF_HIDDEN, 5);

    struct Column {
        const char* heading;
        int align;
        int width;
    };
    auto columns = [this](PresetList* list, std::initializer_list<Column> cols) {
        // An empty column of no width comes first, so the visible columns count from 1, as the
        // texts of a PresetRow do.
        list->InsertColumn(0, wxString(), wxLIST_FORMAT_RIGHT, 0);
        long index = 1;
        for (const Column& c : cols) {
            // The widths suit the program's own font; with a wider system
            // font a time stamp or a rights heading still fits whole (the
            // rights columns cannot be resized by the user).
            int width = c.width;
            const wxString sample =
                index == 5 && list == m_presetList ? wxString("00/00/0000 00:00:00") : wxString(c.heading);
            // Column 5 is measured with a full time stamp, 6 to 8 with their headings, each with
            // 16 pixels to spare. A heading 60 pixels wide gives 76 instead of the listed 65, one
            // of 40 keeps 65.
            if (list == m_presetList && index >= 5)
                width = std::max(width, list->GetTextExtent(sample).x + 16);
            list->InsertColumn(index++, c.heading, c.align, width);
        }
        list->SetImageList(m_imageList, wxIMAGE_LIST_SMALL);
        list->Bind(wxEVT_KILL_FOCUS, &PresetPanel::OnListKillFocus, this);
        list->Bind(wxEVT_LIST_COL_BEGIN_DRAG, &PresetPanel::OnColumnBeginDrag, this);
    };
    columns(m_categoryList, {{"Nb", wxLIST_FORMAT_RIGHT, 30}, {"Category", wxLIST_FORMAT_LEFT, 140}});
    columns(m_presetList, {{"Nb", wxLIST_FORMAT_RIGHT, 30},
                           {"Preset", wxLIST_FORMAT_LEFT, 180},
                           {"Description", wxLIST_FORMAT_LEFT, 180},
                           {"Owner", wxLIST_FORMAT_LEFT, 80},
                           {"Timestamp", wxLIST_FORMAT_LEFT, 120},
                           {"Recall", wxLIST_FORMAT_LEFT, 65},
                           {"Overwrite", wxLIST_FORMAT_LEFT, 65},
                           {"Erase", wxLIST_FORMAT_LEFT, 65}});

    // Room for every column without a horizontal scroll bar, the preset
    // name and description at least kNameLeastWidth wide; they share what
    // the list has beyond the other columns (FitNameColumns).
    int fixed = 0;
    // At the listed widths this adds up to 0 + 30 + 80 + 120 + 3 * 65 = 425; columns widened for a
    // larger font raise it, which is why the widths are read back from the list.
    for (int c = 0; c < m_presetList->GetColumnCount(); ++c)
        if (c != kColumnPreset && c != kColumnDescription)
            fixed += m_presetList->GetColumnWidth(c);
    m_fixedColumnsWidth = fixed + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_presetList) + 6;
    m_presetList->SetMinSize(wxSize(m_fixedColumnsWidth + 2 * kNameLeastWidth, 250));
    m_presetList->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        FitNameColumns();
        FitListHeightLater(m_presetList);
        event.Skip();
    });
    // The category column fills a category list wider than its columns
    // (the categories stand above the presets across the page).
    m_categoryList->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        // What is left beside the number column, a scroll bar and 6 spare pixels. A list 400 wide
        // with a number column of 30 and a scroll bar of 17 leaves 347; below 140 the column stays
        // at 140.
        const int room = m_categoryList->GetSize().x - m_categoryList->GetColumnWidth(1) -
                         wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_categoryList) - 6;
        const int width = std::max(140, room);
        if (m_categoryList->GetColumnWidth(2) != width)
            m_categoryList->SetColumnWidth(2, width);
        FitListHeightLater(m_categoryList);
        event.Skip();
    });

    m_categoryList->Bind(wxEVT_LIST_ITEM_SELECTED, &PresetPanel::OnCategorySelected, this);
    m_presetList->Bind(wxEVT_LIST_ITEM_SELECTED, &PresetPanel::OnPresetSelected, this);
    Bind(wxEVT_BUTTON, &PresetPanel::OnCategoryRename, this, kIdRename);
    Bind(wxEVT_BUTTON, &PresetPanel::OnLoadFromFile, this, kIdLoadFile);
    Bind(wxEVT_BUTTON, &PresetPanel::OnSaveToFile, this, kIdSaveFile);
    Bind(wxEVT_BUTTON, &PresetPanel::OnErase, this, kIdErase);
    Bind(wxEVT_BUTTON, &PresetPanel::OnStore, this, kIdSave);
    Bind(wxEVT_BUTTON, &PresetPanel::OnRecall, this, kIdRecall);
    Bind(wxEVT_BUTTON, &PresetPanel::OnRecallMute, this, kIdRecallMute);
    Bind(wxEVT_BUTTON, &PresetPanel::OnPreviewEdit, this, kIdPreview);
    Bind(wxEVT_SHOW, &PresetPanel::OnShow, this);
    Bind(wxEVT_TIMER, &PresetPanel::OnTimer, this);

    SetSizer(m_sizer);
    // Named, not dispatched: while the page is being built its own Enable
    // is the one that runs either way.
    PresetPanel::Enable(false);

    // The first path takes in the properties of the presets element itself, the second, being
    // recursive, those of the elements below it. Both end in a refill, the three state paths after
    // them in RefreshState (see OnPropertyChanged).
    Subscribe(m_presetsPath.WithProperty(gum::Intern("*")));
    gum::Path subtree = m_presetsPath;
    subtree.Append(gum::Intern("*"));
    subtree.SetProperty(gum::Intern("*"));
    subtree.SetRecursive(true);
    Subscribe(subtree);
    Subscribe(PathDeviceOnline);
    Subscribe(PathDeviceVirtual);
    Subscribe(PathGuiMode);
}

PresetPanel::~PresetPanel()
{
    // The lists go with the window after this; they must not draw with the
    // image list any more.
    m_categoryList->SetImageList(nullptr, wxIMAGE_LIST_SMALL);
    m_presetList->SetImageList(nullptr, wxIMAGE_LIST_SMALL);
    // SetImageList, unlike AssignImageList, leaves ownership with the caller, so the one image
    // list both lists shared is deleted here, once neither refers to it.
    delete m_imageList;
    if (m_timer)
        m_timer->Stop();
}

// Takes ownership of the new timer without starting it; the next RequestAndRestart does that. It
// must not be null, as RequestAndRestart and OnShow use it untested.
void PresetPanel::SetRefreshTimer(std::unique_ptr<PresetRefreshTimer> timer)
{
    if (m_timer)
        m_timer->Stop();
    m_timer = std::move(timer);
}

// ---- tree access ------------------------------------------------------------

gum::Path PresetPanel::CategoryPath() const
{
    // With m_category at 3 this is the element "Category 3" below the presets path.
    gum::Path path = m_presetsPath;
    path.AppendFormat("Category %i", static_cast<int>(m_category));
    return path;
}

gum::Path PresetPanel::SlotPath() const
{
    // The row index serves as the slot's number: row 4 stands for "Preset 4", though its Nb column
    // shows 5.
    gum::Path path = CategoryPath();
    path.AppendFormat("Preset %i", static_cast<int>(m_preset));
    return path;
}

bool PresetPanel::IsContentShown() const
{
    // IsShown gives the list's own flag, which RefreshState sets through the sizer, so the answer
    // does not depend on whether the page itself is visible.
    return m_categoryList->IsShown();
}

// ---- enabling ---------------------------------------------------------------

bool PresetPanel::Enable(bool enable)
{
    // Switches the lists and buttons but not the window itself, and returns the requested state,
    // not whether anything changed as wxWindow::Enable does.
    m_categoryList->Enable(enable);
    m_presetList->Enable(enable);
    if (!enable) {
        for (Button* b : {m_renameButton, m_saveButton, m_recallButton, m_recallMuteButton, m_loadFileButton,
                          m_saveFileButton, m_previewButton, m_eraseButton})
            b->Enable(false);
        return enable;
    }
    // Category 0 cannot be renamed; the same test stands wherever the selection or the list
    // changes.
    m_renameButton->Enable(m_category != 0);
    ApplyRights();
    return enable;
}

void PresetPanel::ApplyRights()
{
    // Must run only while the page is enabled, since m_enabled is not looked at here. Loading and
    // saving need just the modify right, so they also work on an empty slot; the other actions
    // need a filled one. An empty slot with all rights therefore offers Load from file and Save
    // alone.
    m_loadFileButton->Enable(m_canModify);
    m_saveButton->Enable(m_canModify);
    m_saveFileButton->Enable(!m_empty);
    m_eraseButton->Enable(m_canErase && !m_empty);
    const bool recall = m_canRecall && !m_empty;
    m_recallButton->Enable(recall);
    m_recallMuteButton->Enable(recall);
    m_previewButton->Enable(recall);
}

// Works out whether the page is usable and whether its content shows. A value that cannot be read
// counts as not virtual, mode 0 or offline, and with no selected device the content stays visible
// but disabled.
void PresetPanel::RefreshState()
{
    m_enabled = false;
    bool isVirtual = false;
    if (ElementExists(PathSelectedDevice)) {
        if (!Read<bool>(PathDeviceVirtual, isVirtual))
            isVirtual = false;
        int32_t mode = 0;
        if (!Read<int32_t>(PathGuiMode, mode))
            mode = 0;
        bool online = false;
        // A mode other than 0 enables the page whatever the online state; in mode 0 only an online
        // device does.
        if (mode != 0)
            m_enabled = true;
        else if (Read<bool>(PathDeviceOnline, online))
            m_enabled = online;
    }
    // The page is laid out and redrawn whole only when its look changes
    // (content shown or hidden, enabled or not): a selection of another
    // device of the same kind leaves it as it is, and the lists' refill
    // repaints only the lists.
    const bool contentShown = !isVirtual;
    // Until m_stateShown is set nothing has been displayed yet, so the first call lays out and
    // redraws in any case.
    const bool changed = !m_stateShown || m_contentShown != contentShown || m_enabledShown != m_enabled;
    if (!m_stateShown || m_contentShown != contentShown) {
        m_sizer->ShowItems(contentShown);
        Layout();
    }
    // Runs even when nothing changed, with the rights UpdateButtons found last; a caller that
    // switched device has to refill the lists afterwards to renew them.
    Enable(m_enabled);
    m_stateShown = true;
    m_contentShown = contentShown;
    m_enabledShown = m_enabled;
    if (changed)
        Refresh(true);
}

void PresetPanel::UpdateButtons()
{
    // Starts from no rights and an empty slot, so a missing slot or an unreadable property leaves
    // the buttons that depend on it off.
    m_canRecall = m_canModify = m_canErase = false;
    m_empty = true;
    const gum::Path slot = SlotPath();
    if (m_category >= 0 && m_preset >= 0 && ElementExists(slot)) {
        bool v = false;
        if (Read<bool>(slot.WithProperty(gum::Intern("Recall")), v))
            m_canRecall = v;
        if (Read<bool>(slot.WithProperty(gum::Intern("Modify")), v))
            m_canModify = v;
        if (Read<bool>(slot.WithProperty(gum::Intern("Erase")), v))
            m_canErase = v;
        if (Read<bool>(slot.WithProperty(gum::Intern("Empty")), v))
            m_empty = v;
    }
    // On a disabled page the rights are only remembered; Enable(true) applies them later.
    if (m_enabled)
        ApplyRights();
}

// ---- the lists --------------------------------------------------------------

void PresetPanel::FillCategoryList()
{
    // There are always ten rows, 0 to 9, whatever the tree holds. A category without a readable
    // label shows its element name, such as "Category 4".
    std::vector<PresetRow> rows(10);
    for (unsigned c = 0; c < 10; ++c) {
        wxString name = wxString::Format("Category %u", c);
        gum::Path category = m_presetsPath;
        category.Append(gum::Intern(name));
        wxString label;
        if (Read<wxString>(category.WithProperty(gum::Intern("Label")), label))
            name = label;
        rows[c].texts = {wxString::Format("%u", c), name};
    }
    // Counted before SetRows, which takes the rows away by move.
    const int count = static_cast<int>(rows.size());
    // Brings the selection into 0 to 9 before it is marked. FillPresetList builds its path from
    // m_category, so this method has to run first.
    if (m_category < 0)
        m_category = 0;
    if (m_category >= count)
        m_category = count - 1;
    m_categoryList->SetRows(std::move(rows), m_category);
    FitListHeight(m_categoryList);
    m_renameButton->Enable(m_enabled && m_category != 0);
}

void PresetPanel::FillPresetList()
{
    const gum::Path category = CategoryPath();
    gum::Path children = category;
    children.Append(gum::Intern("*"));
    std::vector<PresetRow> rows;
    wxArrayString names;
    // Without child elements the rows stay empty, and the list is then cleared instead of keeping
    // the previous category's presets.
    if (m_category >= 0 && GetElementNames(children, names)) {
        static const gum::PathName label = gum::Intern("Label"), description = gum::Intern("Description"),
                                   owner = gum::Intern("Owner"), timestamp = gum::Intern("Timestamp"),
                                   recall = gum::Intern("Recall"), modify = gum::Intern("Modify"),
                                   erase = gum::Intern("Erase");
        rows.resize(names.size());
        for (size_t k = 0; k < names.size(); ++k) {
            gum::Path slot = category;
            slot.Append(gum::Intern(names[k]));
            wxString labelText, descriptionText, ownerText;
            // A time stamp that cannot be read stays 0, and a right that cannot be read stays
            // false and shows the red padlock.
            int64_t stamp = 0;
            bool rights[3] = {false, false, false};
            Read<wxString>(slot.WithProperty(label), labelText);
            Read<wxString>(slot.WithProperty(description), descriptionText);
            Read<wxString>(slot.WithProperty(owner), ownerText);
            Read<int64_t>(slot.WithProperty(timestamp), stamp);
            Read<bool>(slot.WithProperty(recall), rights[0]);
            Read<bool>(slot.WithProperty(modify), rights[1]);
            Read<bool>(slot.WithProperty(erase), rights[2]);
            // The 64-bit stamp is handed on as its low and high halves: 0x0000000200000003 becomes
            // low 3 and high 2. The unsigned type keeps the shift free of sign extension.
            const auto raw = static_cast<uint64_t>(stamp);
            PresetRow& row = rows[k];
            row.texts = {wxString::Format("%u", static_cast<unsigned>(k + 1)), labelText, descriptionText,
                         ownerText,
                         FormatFileTime(static_cast<uint32_t>(raw), static_cast<uint32_t>(raw >> 32))};
            // The five texts fill columns 1 to 5, so the padlocks start at 6: recall, modify
            // (under the heading Overwrite) and erase, in the order of rights.
            row.iconColumn = 6;
            for (bool right : rights)
                row.icons.push_back(right ? kIconGreen : kIconRed);
        }
    }
    const int count = static_cast<int>(rows.size());
    // With 5 rows a selection of 7 becomes 4. An empty list leaves m_preset untouched, so the same
    // row is marked again when presets come back.
    if (count > 0) {
        if (m_preset < 0)
            m_preset = 0;
        if (m_preset >= count)
            m_preset = count - 1;
    }
    m_presetList->SetRows(std::move(rows), count > 0 ? m_preset : -1);
    FitListHeight(m_presetList);
    UpdateButtons();
}

void PresetPanel::OnCategorySelected(wxListEvent& event)
{
    // The row index is the category number. m_preset is kept, so the refill marks the same row in
    // the new category, or the last one if that has fewer rows.
    m_category = static_cast<int32_t>(event.GetIndex());
    m_categoryList->SetCurrentRow(m_category);
    m_renameButton->Enable(m_enabled && m_category != 0);
    FillPresetList();
}

void PresetPanel::OnPresetSelected(wxListEvent& event)
{
    m_preset = static_cast<int32_t>(event.GetIndex());
    // Moves the page's mark and clears the list's own selection of the row, so a later click on it
    // can raise the selection event again.
    m_presetList->SetCurrentRow(m_preset);
    UpdateButtons();
}

void PresetPanel::FitNameColumns()
{
    // Name up to its usual width, the description the rest.
    const int room = std::max(2 * kNameLeastWidth, m_presetList->GetSize().x - m_fixedColumnsWidth);
    // The room is at least twice kNameLeastWidth and the name takes at most half of it, so the
    // description never gets less than that width either. std::clamp needs kNameLeastWidth to be
    // no greater than kNameWidth.
    const int name = std::clamp(room / 2, kNameLeastWidth, kNameWidth);
    if (m_presetList->GetColumnWidth(kColumnPreset) != name)
        m_presetList->SetColumnWidth(kColumnPreset, name);
    if (m_presetList->GetColumnWidth(kColumnDescription) != room - name)
        m_presetList->SetColumnWidth(kColumnDescription, room - name);
}

void PresetPanel::FitListHeight(PresetList* list)
{
    wxRect row;
    // The height is worked out from the first row's position, which tells the headings' height
    // only while the list is not scrolled; without a row there is nothing to measure.
    if (list->GetItemCount() == 0 || list->GetScrollPos(wxVERTICAL) != 0 || !list->GetItemRect(0, row) ||
        row.height <= 0)
        return;
    // The first row's top is below the headings, in the list's own
    // coordinates; the list's frame is what its size has beyond its client.
    const int want = row.y + kRowsShown * row.height + list->GetSize().y - list->GetClientSize().y;
    // The minimum height only grows. This also ends the cycle of layout, size event and
    // FitListHeightLater: once the height suffices, no further layout follows.
    const wxSize least = list->GetMinSize();
    if (least.y >= want)
        return;
    list->SetMinSize(wxSize(least.x, want));
    Layout();
}

void PresetPanel::FitListHeightLater(PresetList* list)
{
    // A list filled while the page was hidden had no headings' height yet;
    // once it has a size it has them. The page is laid out again after the
    // size event, not inside it.
    if (list->GetItemCount() > 0 && list->GetSize().y > 0)
        CallAfter([this, list] { FitListHeight(list); });
}

void PresetPanel::OnColumnBeginDrag(wxListEvent& event)
{
    // Both lists send their drags here, and the id selects which columns are fixed. The event's
    // own id stands in when its source is not a window.
    const auto* list = dynamic_cast<wxWindow*>(event.GetEventObject());
    const int id = list != nullptr ? list->GetId() : event.GetId();
    if (FixedColumn(id, event.GetColumn()))
        event.Veto();
    else
        event.Allow();
}

void PresetPanel::OnListKillFocus(wxFocusEvent&)
{
    // Consumed: the list's own handling of the focus loss does not run.
}

// ---- reactions to the tree --------------------------------------------------

void PresetPanel::OnVariableChanged(gum::PathName variable)
{
    if (variable != SelectedDeviceVariable())
        return;
    // A hidden page asks for nothing here; OnShow makes the request when it appears.
    if (m_shown)
        RequestAndRestart();
    // The state comes first, because the fills below enable buttons according to m_enabled.
    RefreshState();
    FillCategoryList();
    FillPresetList();
}

void PresetPanel::OnPropertyChanged(const gum::Path& path)
{
    // These three affect only whether the page is shown and usable, so the lists are not read
    // again for them.
    if (path.Matches(PathGuiMode) || path.Matches(PathDeviceOnline) || path.Matches(PathDeviceVirtual)) {
        RefreshState();
        return;
    }
    MarkStale();
}

void PresetPanel::MarkStale()
{
    // One pending refill covers all changes reported before it runs: a hundred properties arriving
    // in a burst cost one reading of the lists.
    if (m_refillPending)
        return;
    m_refillPending = true;
    CallAfter([this] { Refill(); });
}

void PresetPanel::Refill()
{
    // Cleared before the reading, so a change reported during the fills queues another refill
    // instead of being lost.
    m_refillPending = false;
    FillCategoryList();
    FillPresetList();
}

// ---- timed refresh ----------------------------------------------------------

void PresetPanel::RequestAndRestart()
{
    // While the page is busy the request is left out but the timer still starts, so the next try
    // comes after kRefreshMs. The same holds when there is no listener.
    if (!m_busy) {
        m_timer->Stop();
        if (IComm::Listener* listener = IComm::Listener::Instance())
            listener->RequestAllPresetInfo(kSelectedDevice);
    }
    // Each start gives a single tick, and RefreshTick comes back here, so the refresh goes on
    // until OnShow stops the timer or a tick finds the page hidden.
    m_timer->StartOnce(kRefreshMs);
}

void PresetPanel::OnShow(wxShowEvent& event)
{
    event.Skip();
    // Set before anything else is decided, as RefreshTick and OnVariableChanged go by this flag
    // and not by the window's state.
    m_shown = event.IsShown();
    if (!m_shown) {
        m_timer->Stop();
        return;
    }
    RequestAndRestart();
}

void PresetPanel::OnTimer(wxTimerEvent&)
{
    RefreshTick();
}

void PresetPanel::RefreshTick()
{
    // A tick that was already on its way when the page was hidden asks for
    // nothing.
    if (!m_shown)
        return;
    RequestAndRestart();
}
