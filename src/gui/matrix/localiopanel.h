// The "Local I/O" pages: the selected amplifier's connectors.
//
// LocalIO serves the processors with analog and AES-3 connectors
// ("Sorvani-K² 26", "Sorvani-K² 48", "Sorvani-M²") and, with other choice
// lists and another rescale step, K3LocalIO serves "Sorvani-K³ 48", whose
// input pairs can carry Dante: the inputs' and outputs' maximum analog
// level, the inputs' ground lift, the format of each input and output pair,
// the sample-rate-converter bypass of digital input pairs and the channel
// labels. The two-input model's second input pair and fourth output pair
// are hidden, their space kept.
//
// Choosing another maximum output level keeps the limiter thresholds of
// every analog output at the same level in dBu: the thresholds are stored
// in dBFS and 0 dBFS moves with that level, by the list's step per index.
//
// AmpIO serves the four-by-four amplifiers ("Sorvani-T³ 10", "Pellan W44"):
// input pair formats (analog, AES-3, Dante), their SRC bypass, four input
// and four output labels and the outputs' routing "Layout".
//
// Label fields take at most 16 characters of letters, digits, space and
// "_-+.[]()"; anything else is refused, typed or pasted. Enter or leaving
// the field writes, Escape shows the stored label again. The padlocks in the
// column headers only show whether the user may change the inputs or
// outputs.
#pragma once

#include <vector>

#include "gui/pane/pane.h"
#include "gumctrl/boundcontrols.h"

class GumCheckBox;
class GumComboBox;
class GumPadlock;
class GumSegmentedButtons;
class wxSizer;

// A channel label field: the label rule with 16 characters, which refuses
// characters outside its set and text beyond its length, however they
// arrive.
class LabelField : public GumTextCtrl {
public:
    LabelField(wxWindow* parent, wxWindowID id = wxID_ANY);

    static constexpr std::size_t kMaxLength = 16;
};

// What the processors' pages differ in.
struct LocalIOLayout {
    std::vector<wxString> inputLevels;   // the inputs' "Max level" list
    std::vector<wxString> outputLevels;  // the outputs' "Max level" list
    std::vector<wxString> inputModes;    // the input pairs' formats
    float rescaleStep = 3.0f;            // dB per index of the outputs' list
    // The SRC bypass box shows for every digital input format, or only for
    // AES-3 (index 1).
    bool srcForEveryDigitalMode = true;

    static LocalIOLayout Processor();  // K² 26, K² 48, M²
    static LocalIOLayout K3();         // K³ 48
};

// What every local I/O page has: the inputs' and outputs' columns, each
// under its title and padlock, the channel label fields, the input pairs'
// format buttons and their SRC bypass boxes, which show by their pair's
// format.
class IOPane : public Pane {
public:
    // Shows each input pair's SRC bypass box by its pair's format.
    void UpdateSrcVisibility();

    const std::vector<LabelField*>& InputLabels() const { return m_inputLabels; }
    const std::vector<LabelField*>& OutputLabels() const { return m_outputLabels; }
    const std::vector<GumSegmentedButtons*>& InputModeButtons() const { return m_inputModes; }
    const std::vector<GumCheckBox*>& SrcBoxes() const { return m_srcBoxes; }
    GumPadlock* InputsPadlock() const { return m_inputsPadlock; }
    GumPadlock* OutputsPadlock() const { return m_outputsPadlock; }

protected:
    // `srcForEveryDigitalMode`: the SRC bypass box shows for every digital
    // input format, or only for AES-3 (index 1).
    IOPane(wxWindow* parent, wxWindowID id, bool srcForEveryDigitalMode);

    void OnWatchedProperty(const gum::Path& path) override;
    // The last step of the pages' constructors: FinishConstruction, then the
    // input pairs' formats are watched.
    void FinishIOPane();

    std::vector<LabelField*> m_inputLabels;
    std::vector<LabelField*> m_outputLabels;
    std::vector<GumSegmentedButtons*> m_inputModes;
    std::vector<GumCheckBox*> m_srcBoxes;
    GumPadlock* m_inputsPadlock = nullptr;
    GumPadlock* m_outputsPadlock = nullptr;

private:
    const bool m_srcForEveryDigitalMode;
    gum::Path m_modeAB, m_modeCD;
};

class LocalIO : public IOPane {
public:
    LocalIO(wxWindow* parent, wxWindowID id = wxID_ANY);

    // The outputs' "Max level" buttons chose another index: writes it and
    // shifts every analog output's limiter thresholds by the level's step.
    void RescaleLimiter(wxCommandEvent& event);

    const LocalIOLayout& Layout() const { return m_layout; }
    // "A && B", "C && D", "1 && 2" .. "7 && 8".
    bool GroupShown(const wxString& title) const;

    GumSegmentedButtons* InputLevelButtons() const { return m_inputLevel; }
    GumSegmentedButtons* OutputLevelButtons() const { return m_outputLevel; }
    const std::vector<GumSegmentedButtons*>& OutputModeButtons() const { return m_outputModes; }
    GumCheckBox* GroundLiftBox() const { return m_groundLift; }

protected:
    LocalIO(wxWindow* parent, wxWindowID id, const LocalIOLayout& layout);

    void UpdatePaneState() override;

private:
    const LocalIOLayout m_layout;
    GumSegmentedButtons* m_inputLevel = nullptr;
    GumSegmentedButtons* m_outputLevel = nullptr;
    std::vector<GumSegmentedButtons*> m_outputModes;
    GumCheckBox* m_groundLift = nullptr;
    wxSizer* m_inputsCD = nullptr;   // hidden for the two-input model
    wxSizer* m_outputs78 = nullptr;  // likewise
    std::vector<std::pair<wxString, wxSizer*>> m_groups;
};

class K3LocalIO : public LocalIO {
public:
    K3LocalIO(wxWindow* parent, wxWindowID id = wxID_ANY);
};

// Its SRC bypass boxes show while their pair is AES-3.
class AmpIO : public IOPane {
public:
    AmpIO(wxWindow* parent, wxWindowID id = wxID_ANY);

    GumComboBox* LayoutBox() const { return m_layoutBox; }

protected:
    void UpdatePaneState() override;

private:
    GumComboBox* m_layoutBox = nullptr;
};
