// The pages of the "Overview" pane: the selected amplifier at a glance. A
// strip per input on the left and per output on the right (mute, user
// label, level and gain-reduction meters, limiter lamp, "Select"); in the
// middle the model picture, health sign, editable device label, current
// preset and the Presets, Ganging, Settings and Security buttons; along the
// bottom the signal chain as function buttons, each turning the dashboard
// to its page through /Local/GUI "Current function".
//
// Every control is bound through $SELECTED_DEVICE, so a page follows the
// side bar's selection without being rebuilt. The K line of processors
// (2 x 6, 4 x 8, 4 x 8 with the K3 local I/O page) and the 4 x 4 amplifiers
// share this one class; they differ in the dashboard pages their buttons
// write and mark and in the middle button (mix matrix or routing).
//
// A page is a Pane: the strips' Mute buttons and the device label field are
// its interactive controls, enabled while the selected device is online or
// the GUI is in Design mode; the function and Select buttons and the meters
// always work.
#pragma once

#include <array>

#include "gui/pane/pane.h"
#include "gum/path.h"

class Button;
class GumColourToggleButton;
class GumMeter;
class GumStaticText;
class GumTextCtrl;
class IconStaticText;
class StaticBitmap;
class StaticText;
class wxContextMenuEvent;

// Window ids of the pages' buttons.
enum OverviewIds {
    kIdSelectFirst = 6299,  // the Select button of strip i has 6299 + i
    kIdPresets = 6315,
    kIdSettings = 6316,
    kIdGanging = 6317,
    kIdSecurity = 6318,
    kIdLocalIo = 6319,  // twice: first in the inputs' box, last in the outputs'
    kIdInputGain = 6320,
    kIdInputDelay = 6321,
    kIdInputGeq = 6322,
    kIdInputPeq = 6323,
    kIdInputComp = 6324,
    kIdMatrix = 6325,
    kIdOutputDelay = 6326,
    kIdDriverAlign = 6327,
    kIdXover = 6328,
    kIdOutputPeq = 6329,
    kIdOutputGain = 6330,
    kIdLimiter = 6331,
};

class OverviewPage : public Pane {
public:
    static constexpr int kMaxStrips = 12;
    static constexpr int kFunctionCount = 17;
    static constexpr int kFunctionButtonCount = 18;
    // Image ids of the model pictures, by model name.
    static constexpr int kImageK2_26 = 46, kImageK2_48 = 47, kImageK3_48 = 48, kImageM2 = 49,
                         kImageT3_10 = 50, kImageW44 = 51;
    static constexpr int kImageSignCritical = 60, kImageSignWarning = 61;
    // The characters a device label may hold, and its length.
    static const wxString& LabelCharacters();
    static constexpr int kLabelMaxLength = 16;

    // The full model name of a device element's extended type: the device
    // templates give some models their short name ("W44" for the Pellan
    // W44). Other types come back as they are.
    static wxString FullModelName(const wxString& exType);

    ~OverviewPage() override;

    int Inputs() const { return m_inputs; }
    int Outputs() const { return m_outputs; }
    bool IsAmplifierPage() const { return m_amplifier; }
    // The dashboard page each function button writes, by id - 6315.
    const std::array<int, kFunctionCount>& PageTable() const { return m_pageTable; }

    // Strip builder: the strip of slot `slot` (inputs first), its title
    // `channel` ('A'.. for inputs, '1'.. for outputs).
    wxSizer* BuildChannelStrip(int slot, bool input, char channel);
    // Makes input i ("In A"...) or output j ("Out 1"...) the selected
    // channel; an index outside the page's channels changes nothing.
    void SelectInput(int i);
    void SelectOutput(int j);

    // Page-wide refreshes: enabling (the pane's rule), model picture and
    // caption colour from the device state; the marks of the current
    // function's buttons; the category and preset fields; the health sign.
    void RefreshDeviceState() { UpdateEnable(); }
    void HighlightCurrentFunction();
    void UpdatePresetText();
    void UpdateHealth();

    // Whether the button with `id` is marked while the dashboard shows
    // `page` (the two Local I/O buttons share an id and a mark).
    bool MarksFor(int id, int page) const;
    // The element a context menu on the control with `id` copies and pastes;
    // false for controls without a menu.
    bool ContextSource(int id, gum::Path& source) const;

    // --- the controls, for the pane's owner and its tests
    GumStaticText* StripLabel(int slot) const { return m_labels[slot]; }
    GumColourToggleButton* StripMute(int slot) const { return m_mutes[slot]; }
    Button* StripSelect(int slot) const { return m_selects[slot]; }
    GumMeter* StripLevel(int slot) const { return m_levels[slot]; }
    GumMeter* StripReduction(int slot) const { return m_reductions[slot]; }
    GumTextCtrl* LabelField() const { return m_labelField; }
    StaticBitmap* Picture() const { return m_picture; }
    StaticBitmap* HealthSign() const { return m_health; }
    StaticText* CategoryField() const { return m_category; }
    StaticText* PresetField() const { return m_preset; }
    // In the order: inputs' box (Local I/O .. Comp), middle, outputs' box
    // (Delay .. Limiter, Local I/O), centre (Presets, Ganging, Settings,
    // Security).
    Button* FunctionButton(int index) const { return m_functions[index]; }
    // The captions under the input Delay, GEQ, PEQ and Comp buttons.
    IconStaticText* RateCaption(int index) const { return m_rateCaptions[index]; }

    // Fits the strips to a page `width` pixels wide: when the strips and the
    // middle box are wider than that, the strips share what is left equally,
    // the middle box's value fields narrow, and the strips' Mute, label and
    // Select texts take the largest font (down to 8 pixels) that shows
    // "Mute", "Select" and the channels' own names ("Output 8") whole. At
    // their full width they are as built. Run on every size change.
    void FitStrips(int width);
    // The strip width FitStrips chose last (their full width when wide).
    int StripWidth() const { return m_stripWidth; }

    // The channel variables mark the Select buttons; $SELECTED_DEVICE goes
    // to the pane (OnSelectedDevice).
    void OnVariableChanged(gum::PathName variable) override;

protected:
    // A page built with the pane (`atStart`) selects the first input and
    // output channel; one built later shows the channels and the function
    // in force and changes neither.
    OverviewPage(wxWindow* parent, int inputs, int outputs, bool k3, bool amplifier, bool atStart = true);

    // The model picture and the colour of the four rate captions.
    void UpdatePaneState() override;
    // Device state, preset fields and health sign.
    void OnSelectedDevice() override;
    // "Current function" marks the buttons, the sample rate refreshes the
    // device state, anything below Presets the preset fields.
    void OnWatchedProperty(const gum::Path& path) override;

private:
    void BuildPage();
    wxSizer* BuildCentreBox();
    wxSizer* BuildBottomRow();
    Button* MakeFunctionButton(int id, int image);
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnFunctionButton(wxCommandEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void MarkSelects(bool inputs);

    const int m_inputs;
    const int m_outputs;
    const bool m_k3;
    const bool m_amplifier;
    std::array<int, kFunctionCount> m_pageTable{};
    std::array<GumStaticText*, kMaxStrips> m_labels{};
    std::array<GumColourToggleButton*, kMaxStrips> m_mutes{};
    std::array<Button*, kMaxStrips> m_selects{};
    std::array<GumMeter*, kMaxStrips> m_levels{};
    std::array<GumMeter*, kMaxStrips> m_reductions{};
    GumTextCtrl* m_labelField = nullptr;
    StaticBitmap* m_picture = nullptr;
    StaticBitmap* m_health = nullptr;
    StaticText* m_category = nullptr;
    StaticText* m_preset = nullptr;
    std::array<Button*, kFunctionButtonCount> m_functions{};
    std::array<IconStaticText*, 4> m_rateCaptions{};
    wxSizer* m_inputBox = nullptr;
    wxSizer* m_centreBox = nullptr;
    int m_stripWidth = 0;
    // The strips' fonts as built (FitStrips shrinks copies of them).
    wxFont m_muteFont, m_selectFont, m_labelFont;
    wxSizer* m_outputBox = nullptr;
    const gum::Path m_currentPresetPath;
    const gum::Path m_backupNamePath;
    const gum::Path m_healthPath;

    wxDECLARE_EVENT_TABLE();
};

// The page of the K line of processors: 2 x 6, 4 x 8, or 4 x 8 with the K3
// local I/O page (`k3`).
class SorvaniKOverviewPanel : public OverviewPage {
public:
    SorvaniKOverviewPanel(wxWindow* parent, int inputs, int outputs, bool k3, bool atStart = true)
        : OverviewPage(parent, inputs, outputs, k3, false, atStart)
    {}
};

// The page of the 4 x 4 amplifiers: their own local I/O page, a routing
// matrix in place of the mix matrix.
class AmpOverviewPanel : public OverviewPage {
public:
    AmpOverviewPanel(wxWindow* parent, int inputs, int outputs, bool atStart = true)
        : OverviewPage(parent, inputs, outputs, false, true, atStart)
    {}
};
