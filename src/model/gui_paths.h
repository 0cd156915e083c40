// Paths of the tree that many windows share: the selected device and its
// "Online", "Virtual device" and "Sample rate" properties, the settings
// clipboard, the /Local/GUI settings, the Bode-plot options, the analyser
// settings and the ganging-panel trigger.
//
// Variables such as $SELECTED_DEVICE stay in the paths as written and are
// resolved at each use, so one constant follows the current selection.
//
// Like the device-model constants (model/names.h) these may be used from any
// static initialiser: every unit that includes this header holds an
// initialiser object that builds all of them before the unit's own statics.
// The property "Avergaging" of the two analyser groups is the tree key as the
// analyser bridges create it, spelt that way on purpose.
#pragma once

#include "gum/path.h"

#include <cstddef>
#include <vector>

extern const gum::Path& PathSelectedDevice;
extern const gum::Path& PathDeviceOnline;
extern const gum::Path& PathDeviceVirtual;
extern const gum::Path& PathDeviceSampleRate;
extern const gum::Path& PathClipboard;
extern const gum::Path& PathGuiMode;
extern const gum::Path& PathGuiCurrentFunction;
extern const gum::Path& PathBodeMagnitudeLock;
extern const gum::Path& PathBodeFrequencyLock;
extern const gum::Path& PathBodeQLock;
extern const gum::Path& PathBodeBandwidthMode;
extern const gum::Path& PathBodeViewPanel;
extern const gum::Path& PathBodeViewGroupsPanel;
extern const gum::Path& PathBodeAnalyserPanel;
extern const gum::Path& PathBodeIn;
extern const gum::Path& PathBodeXover;
extern const gum::Path& PathBodeOut;
extern const gum::Path& PathAnalyser;
extern const gum::Path& PathAnalyserType;
extern const gum::Path& PathAnalyserName;
extern const gum::Path& PathAnalyserVersion;
extern const gum::Path& PathAnalyserIpAddress;
extern const gum::Path& PathAnalyserStatus;
extern const gum::Path& PathAnalyserSampleRate;
extern const gum::Path& PathAnalyserMode;
extern const gum::Path& PathAnalyserRun;
extern const gum::Path& PathAnalyserFreeze;
extern const gum::Path& PathSpectrum;
extern const gum::Path& PathSpectrumScaleTop;
extern const gum::Path& PathSpectrumAveraging;
extern const gum::Path& PathSpectrumWeighting;
extern const gum::Path& PathSpectrumPointsPerOctave;
extern const gum::Path& PathSpectrumFrequency;
extern const gum::Path& PathSpectrumMagnitude;
extern const gum::Path& PathSpectrumGroupNames;
extern const gum::Path& PathSpectrumMeasurementNames;
extern const gum::Path& PathSpectrumSelectedGroup;
extern const gum::Path& PathSpectrumSelectedMeasurement;
extern const gum::Path& PathTransfer;
extern const gum::Path& PathTransferScaleRef;
extern const gum::Path& PathTransferInvert;
extern const gum::Path& PathTransferFftSize;
extern const gum::Path& PathTransferFftWindow;
extern const gum::Path& PathTransferAveraging;
extern const gum::Path& PathTransferSmoothing;
extern const gum::Path& PathTransferDelay;
extern const gum::Path& PathTransferAutoDelay;
extern const gum::Path& PathTransferFrequency;
extern const gum::Path& PathTransferMagnitude;
extern const gum::Path& PathTransferPhase;
extern const gum::Path& PathTransferGroupDelay;
extern const gum::Path& PathTransferCoherence;
extern const gum::Path& PathTransferCoherenceThreshold;
extern const gum::Path& PathTransferGroupNames;
extern const gum::Path& PathTransferMeasurementNames;
extern const gum::Path& PathTransferSelectedGroup;
extern const gum::Path& PathTransferSelectedMeasurement;
extern const gum::Path& PathGuiTriggers;
extern const gum::Path& PathTriggerRefreshGanging;

namespace model {

constexpr std::size_t kGuiPathCount = 59;

// Every shared GUI path, in the order above (which is also the order of
// construction; destruction runs the other way).
std::vector<const gum::Path*> AllGuiPaths();

// Builds the paths on first construction and destroys them when the last
// one goes at process exit (the "nifty counter" idiom).
class GuiPathsInit {
public:
    GuiPathsInit();
    ~GuiPathsInit();
    GuiPathsInit(const GuiPathsInit&) = delete;
    GuiPathsInit& operator=(const GuiPathsInit&) = delete;
};

}  // namespace model

static const model::GuiPathsInit s_modelGuiPathsInit;
