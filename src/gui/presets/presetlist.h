// The dashboard's "Presets" page: the ten preset categories stored on the
// selected amplifier in one list, the ten presets of the current category
// (name, description, owner, time stamp and the three rights as padlocks)
// in a second list, and the eight buttons that act on the current slot.
//
// Everything shown comes from the device's "Presets" subtree of the object
// tree; the page reads it and asks the amplifier for fresh preset
// information (all categories and all 100 slots) when it is shown, when
// the selection changes while it is shown, and every 5 s while it stays
// shown. The replies arrive as tree changes: a change below "Presets" marks
// the lists stale and one refill runs once the current batch of changes has
// been handled, so the hundreds of changes of one round cost a few refills.
//
// The current row of each list is marked by its background (the light shade
// of the selection highlight), independently of the list's own selection,
// which the refills clear. The lists are virtual: a refill hands each its
// rows, and only the rows that changed are repainted. The page is enabled while the selected device
// exists and either the GUI mode is "Design" or the device is online; the
// buttons follow the rights of the current preset. A virtual device's page
// is blank.
//
// The button flows (store, recall, erase, rename, preview, files) are in
// presetpanel_commands.cpp. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include <wx/listctrl.h>
#include <wx/timer.h>

#include "gum/guarded.h"
#include "gum/path.h"
#include "gum/proxy.h"
#include "gum/tree.h"
#include "gumctrl/decoratedpanel.h"
#include "preset/presetimage.h"
#include "widgets/paintcache.h"

class Button;
class PresetFileUi;
class wxImageList;

// A double-click on an item of a PresetList: the item and the column under
// the pointer. Nothing in the program acts on it; the list sends it instead
// of starting its own activation.
class ListClickEvent : public wxCommandEvent {
public:
    ListClickEvent(wxEventType type = wxEVT_NULL, int id = 0) : wxCommandEvent(type, id) {}
    ListClickEvent(const ListClickEvent& other) = default;

    wxEvent* Clone() const override { return new ListClickEvent(*this); }

    int32_t m_item = 0;
    int32_t m_column = 0;

private:
    wxDECLARE_DYNAMIC_CLASS(ListClickEvent);
};

wxDECLARE_EVENT(EVT_LIST_CLICK, ListClickEvent);

// One row of a PresetList: the text of each column from 1 on, and the icon
// of each column from `iconColumn` on (-1: none).
struct PresetRow {
    std::vector<wxString> texts;  // columns 1 .. texts.size()
    std::vector<int> icons;       // columns iconColumn .. iconColumn + icons.size() - 1
    int iconColumn = 0;

    bool operator==(const PresetRow& other) const
    {
        return iconColumn == other.iconColumn && icons == other.icons && texts == other.texts;
    }
    bool operator!=(const PresetRow& other) const { return !(*this == other); }
};

// The report-view list of the page's two lists: single selection, rules in
// both directions; a double-click on an item becomes an EVT_LIST_CLICK.
//
// The list is virtual: it shows the rows it was last given (SetRows) and
// asks them for each cell as it draws, so a refill stores no text in the
// toolkit's items (whose every cell set was measured for column sizing the
// page never asks for) and repaints only the rows that differ. The current
// row is marked by its background (CurrentRowColour), independently of the
// list's own selection.
class PresetList : public wxListCtrl {
public:
    PresetList(wxWindow* parent, wxWindowID id, const wxSize& size, const wxString& name);
    // `style` always gets wxLC_VIRTUAL added.
    PresetList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
               const wxValidator& validator, const wxString& name);

    void OnDoubleClick(wxMouseEvent& event);

    // The window that receives the mouse over the items.
    wxWindow* ItemArea();

    // Shows these rows with row `current` marked (-1: none): rows that
    // differ from those shown, and the rows whose mark changes, are
    // repainted, nothing else; a change of the row count repaints the list.
    // Every row's own selection and focus are cleared.
    void SetRows(std::vector<PresetRow> rows, long current);
    // Marks another row as current (-1: none) and clears that row's own
    // selection and focus.
    void SetCurrentRow(long row);
    long CurrentRow() const { return m_current; }
    const std::vector<PresetRow>& Rows() const { return m_rows; }

    // The colour that marks the current row.
    static wxColour CurrentRowColour();
    // Draws the rows of the item area that `exposed` touches (all when it
    // is empty) onto `dc`, as the item area's paint does; its background is
    // the caller's.
    void DrawItems(wxDC& dc, const wxRegion& exposed);

protected:
    wxString OnGetItemText(long item, long column) const override;
    int OnGetItemImage(long item) const override;
    int OnGetItemColumnImage(long item, long column) const override;
    wxItemAttr* OnGetItemAttr(long item) const override;

private:
    void BindDoubleClick();
    void ClearOwnSelection(long row);
    // Draws the visible rows the paint exposes as the toolkit's own list
    // draws them (backgrounds, icons, texts cut with an ellipsis, rules and
    // the focus frame), with one clipping per column instead of two per
    // cell, and without measuring a left-aligned text that its characters'
    // widths show to fit (DrawItems).
    void OnItemAreaPaint(wxPaintEvent& event);
    void DrawCellText(wxDC& dc, const wxString& text, int align, int x, int yMid, int room);
    // An upper bound of the text's width from its characters' widths, each
    // measured once; -1 for a text with characters whose widths do not
    // simply add up (combining marks, other scripts).
    int TextWidthBound(wxDC& dc, const wxString& text);
    // Forgets the kept widths when the font changed.
    void MeasureWith(wxDC& dc);

    std::vector<PresetRow> m_rows;
    long m_current = -1;
    mutable wxItemAttr m_currentAttr;
    wxFont m_measuredFont;
    int m_textHeight = 0;
    std::unordered_map<wxUint32, int> m_charWidths;
    // The measured extents of the texts drawn (row numbers repeat).
    TextExtentCache m_extents;
};

// The page's 5 s refresh timer, replaceable so that tests fire its ticks.
class PresetRefreshTimer {
public:
    virtual ~PresetRefreshTimer() = default;
    virtual void StartOnce(int milliseconds) = 0;
    virtual void Stop() = 0;
    virtual bool IsRunning() const = 0;
};

class PresetPanel : public DecoratedPanel, public gum::Proxy {
public:
    enum Ids {
        kIdCategoryList = 7899,
        kIdPresetList = 7900,
        kIdRename = 7901,
        kIdLoadFile = 7902,
        kIdSaveFile = 7903,
        kIdErase = 7904,
        kIdSave = 7905,
        kIdRecall = 7906,
        kIdRecallMute = 7907,
        kIdPreview = 7910,
    };
    static constexpr int kLevel = 5;
    static constexpr int kRefreshMs = 5000;

    explicit PresetPanel(wxWindow* parent);
    ~PresetPanel() override;

    // Enables or disables the two lists and the eight buttons only; the page
    // window stays enabled. The buttons follow the current preset's rights.
    bool Enable(bool enable = true) override;

    // Decides whether the page is enabled and whether its content is shown.
    void RefreshState();
    void FillCategoryList();
    void FillPresetList();
    void UpdateButtons();

    void OnVariableChanged(gum::PathName variable) override;
    void OnPropertyChanged(const gum::Path& path) override;

    void OnCategorySelected(wxListEvent& event);
    void OnPresetSelected(wxListEvent& event);
    void OnColumnBeginDrag(wxListEvent& event);
    void OnListKillFocus(wxFocusEvent& event);
    // Sizes the preset name and description columns to the list's width.
    void FitNameColumns();
    // Makes a list that has rows at least as tall as its headings and
    // kRowsShown rows (the toolkit's row height is known only once there is
    // a row), so that a category's ten presets show without a scroll bar.
    void FitListHeight(PresetList* list);
    // FitListHeight once the current event is handled.
    void FitListHeightLater(PresetList* list);
    static constexpr int kRowsShown = 10;
    void OnShow(wxShowEvent& event);
    void OnTimer(wxTimerEvent& event);
    // One tick of the refresh timer.
    void RefreshTick();

    // The button flows.
    void OnRecall(wxCommandEvent& event);
    void OnRecallMute(wxCommandEvent& event);
    void OnStore(wxCommandEvent& event);
    void OnErase(wxCommandEvent& event);
    void OnCategoryRename(wxCommandEvent& event);
    void OnPreviewEdit(wxCommandEvent& event);
    void OnSaveToFile(wxCommandEvent& event);
    void OnLoadFromFile(wxCommandEvent& event);

    // Replaces the refresh timer (the running one is stopped first).
    void SetRefreshTimer(std::unique_ptr<PresetRefreshTimer> timer);
    // How "Load from file" lets the user choose a file and reads it
    // (OpenPresetFile by default).
    using FileOpener = std::function<PresetFileData(PresetFileUi& ui, wxString& path)>;
    void SetFileOpener(FileOpener opener) { m_fileOpener = std::move(opener); }
    // Called with every progress value of a preset upload, after the
    // progress dialog has shown it.
    void SetUploadProgressObserver(std::function<void(int)> observer) { m_progressObserver = std::move(observer); }

    int32_t CurrentCategory() const { return m_category; }
    int32_t CurrentPreset() const { return m_preset; }
    bool IsPageEnabled() const { return m_enabled; }
    bool IsBusy() const { return m_busy; }
    bool IsContentShown() const;
    // The colour that marks a list's current row.
    static wxColour CurrentRowColour() { return PresetList::CurrentRowColour(); }

    Button* m_renameButton = nullptr;
    Button* m_saveButton = nullptr;
    Button* m_recallButton = nullptr;
    Button* m_recallMuteButton = nullptr;
    Button* m_loadFileButton = nullptr;
    Button* m_saveFileButton = nullptr;
    Button* m_previewButton = nullptr;
    Button* m_eraseButton = nullptr;
    PresetList* m_categoryList = nullptr;
    PresetList* m_presetList = nullptr;
    // Columns of the preset list; the two name columns' usual and least
    // widths, and the width of the other columns with the scroll bar.
    static constexpr int kColumnPreset = 2, kColumnDescription = 3;
    static constexpr int kNameWidth = 180, kNameLeastWidth = 120;
    int m_fixedColumnsWidth = 0;

private:
    // The slot of the current rows (an element path).
    gum::Path SlotPath() const;
    gum::Path CategoryPath() const;
    template <class T>
    bool Read(const gum::Path& path, T& value) const;
    template <class T>
    bool Write(const gum::Path& path, const T& value, gum::Error* err = nullptr);
    // Asks the selected amplifier for all its preset information and
    // restarts the timer; while an upload runs nothing is asked.
    void RequestAndRestart();
    // A change below "Presets": one refill once the current batch is done.
    void MarkStale();
    void Refill();
    // The seven buttons other than "Rename", by the current preset's rights.
    void ApplyRights();

    wxImageList* m_imageList = nullptr;
    wxBoxSizer* m_sizer = nullptr;
    int32_t m_category = -1;
    int32_t m_preset = -1;
    bool m_enabled = false;
    // What the page last showed: whether it was ever set, its content
    // shown (not a virtual device), its enabling.
    bool m_stateShown = false;
    bool m_contentShown = true;
    bool m_enabledShown = false;
    bool m_canRecall = false;
    bool m_canModify = false;
    bool m_canErase = false;
    bool m_empty = true;
    gum::Path m_presetsPath;
    std::unique_ptr<PresetRefreshTimer> m_timer;
    bool m_shown = false;
    bool m_busy = false;
    bool m_refillPending = false;
    std::function<void(int)> m_progressObserver;
    FileOpener m_fileOpener;
};

template <class T>
inline bool PresetPanel::Read(const gum::Path& path, T& value) const
{
    return gum::GuardedGet<T>(gum::Tree::Get(), GetLevel(), path, &gum::Property::GetValue, value);
}

template <class T>
inline bool PresetPanel::Write(const gum::Path& path, const T& value, gum::Error* err)
{
    return gum::GuardedSet<T>(gum::Tree::Get(), GetLevel(), this, path, &gum::Property::SetValue, value, err);
}

// ---- the firmware gate of the preset flows ----

// The newest firmware these flows know (2.4.1, build and bit 31 ignored).
constexpr uint32_t kNewestPresetFirmware = 0x02040100;

// True, after the "Warning, update" message, when the firmware (build byte
// and bit 31 ignored) is newer than kNewestPresetFirmware.
bool WarnIfFirmwareTooNew(wxWindow* parent, uint32_t firmwareVersion);

// "Error, unknown firmware" in its two wordings: form A ("Contact your
// distributor if the problem remains.") or form B.
void ShowUnknownFirmware(wxWindow* parent, bool formA);
// "Warning": the preset could not be downloaded.
void ShowDownloadFailed(wxWindow* parent);
// What "Preview/Edit", "Save to file" and the program's own "Recall & Mute"
// show ("Error") when the preset a device sent does not decode: too short
// for its format, or of no format the program reads. Nothing is made of it:
// no virtual device, no file, no change of the device.
inline constexpr const char* kUnreadablePresetMessage =
    "  The preset retrieved from the device is incomplete or damaged.";

// The file name "Save to file" proposes for downloaded preset bytes: the
// UTF-16 text from byte 8 up to its first zero (never past the bytes),
// keeping only characters of the label character set, plus ".svp";
// "Preset.svp" when nothing is left.
wxString ProposedPresetFileName(const std::vector<uint8_t>& bytes);

// The question "Load from file" asks before a file of another model or an
// older format is loaded onto a device of `deviceModel`; it names the
// outputs (0-based in `withoutInput`) the loaded preset leaves with no input.
wxString PresetConversionQuestion(int deviceModel, int fileModel, uint32_t fileFormat,
                                  const std::vector<int>& withoutInput = {});
