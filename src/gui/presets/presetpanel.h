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
#include <vector>

#include <wx/timer.h>

#include "gui/presets/presetlist.h"
#include "gum/guarded.h"
#include "gum/path.h"
#include "gum/proxy.h"
#include "gum/tree.h"
#include "gumctrl/decoratedpanel.h"
#include "preset/presetimage.h"

class Button;
class PresetFileUi;
class wxImageList;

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
    void SetUploadProgressObserver(std::function<void(int)> observer)
    {
        m_progressObserver = std::move(observer);
    }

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
