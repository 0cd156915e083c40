/*
 * Defines the shared path constants from one table, which is expanded three times: into storage
 * with a public reference for each row, into an array of slot addresses, and into an array of
 * source texts. The references are bound at compile time, but the paths behind them exist only
 * after the first GuiPathsInit has run. Each unit that includes the header owns one such object,
 * and a common counter lets the first build all paths and the last destroy them. A reference may
 * therefore be bound at any time, but read only while at least one of these objects is alive.
 */
#include "model/gui_paths.h"

#include <new>
#include <wx/string.h>

// The table: constant, element path, property name (empty for an element).
#define SD_GUI_PATHS(X)                                                                                      \
    X(PathSelectedDevice, "/Global/Project/Devices/$SELECTED_DEVICE", "")                                    \
    X(PathDeviceOnline, "/Global/Project/Devices/$SELECTED_DEVICE/About", "Online")                          \
    X(PathDeviceVirtual, "/Global/Project/Devices/$SELECTED_DEVICE/About", "Virtual device")                 \
    X(PathDeviceSampleRate, "/Global/Project/Devices/$SELECTED_DEVICE/Settings/Audio Sync", "Sample rate")   \
    X(PathClipboard, "/Local/Clipboard", "")                                                                 \
    X(PathGuiMode, "/Local/GUI", "Mode")                                                                     \
    X(PathGuiCurrentFunction, "/Local/GUI", "Current function")                                              \
    X(PathBodeMagnitudeLock, "/Local/GUI/Bode", "Magnitude lock")                                            \
    X(PathBodeFrequencyLock, "/Local/GUI/Bode", "Frequency lock")                                            \
    X(PathBodeQLock, "/Local/GUI/Bode", "Q lock")                                                            \
    X(PathBodeBandwidthMode, "/Local/GUI/Bode", "Bandwidth mode")                                            \
    X(PathBodeViewPanel, "/Local/GUI/Bode", "View panel")                                                    \
    X(PathBodeViewGroupsPanel, "/Local/GUI/Bode", "View groups panel")                                       \
    X(PathBodeAnalyserPanel, "/Local/GUI/Bode", "Analyser panel")                                            \
    X(PathBodeIn, "/Local/GUI/Bode/In", "")                                                                  \
    X(PathBodeXover, "/Local/GUI/Bode/X-over", "")                                                           \
    X(PathBodeOut, "/Local/GUI/Bode/Out", "")                                                                \
    X(PathAnalyser, "/Local/GUI/Analyser", "")                                                               \
    X(PathAnalyserType, "/Local/GUI/Analyser", "Type")                                                       \
    X(PathAnalyserName, "/Local/GUI/Analyser", "Name")                                                       \
    X(PathAnalyserVersion, "/Local/GUI/Analyser", "Version")                                                 \
    X(PathAnalyserIpAddress, "/Local/GUI/Analyser", "IP address")                                            \
    X(PathAnalyserStatus, "/Local/GUI/Analyser", "Status")                                                   \
    X(PathAnalyserSampleRate, "/Local/GUI/Analyser", "Sample rate")                                          \
    X(PathAnalyserMode, "/Local/GUI/Analyser", "Mode")                                                       \
    X(PathAnalyserRun, "/Local/GUI/Analyser", "Run")                                                         \
    X(PathAnalyserFreeze, "/Local/GUI/Analyser", "Freeze")                                                   \
    X(PathSpectrum, "/Local/GUI/Analyser/Spectrum", "")                                                      \
    X(PathSpectrumScaleTop, "/Local/GUI/Analyser/Spectrum", "Scale Top")                                     \
    X(PathSpectrumAveraging, "/Local/GUI/Analyser/Spectrum", "Avergaging")                                   \
    X(PathSpectrumWeighting, "/Local/GUI/Analyser/Spectrum", "Weighting")                                    \
    X(PathSpectrumPointsPerOctave, "/Local/GUI/Analyser/Spectrum", "Points per octave")                      \
    X(PathSpectrumFrequency, "/Local/GUI/Analyser/Spectrum", "Frequency")                                    \
    X(PathSpectrumMagnitude, "/Local/GUI/Analyser/Spectrum", "Magnitude")                                    \
    X(PathSpectrumGroupNames, "/Local/GUI/Analyser/Spectrum", "Group names")                                 \
    X(PathSpectrumMeasurementNames, "/Local/GUI/Analyser/Spectrum", "Measurement names")                     \
    X(PathSpectrumSelectedGroup, "/Local/GUI/Analyser/Spectrum", "Selected group")                           \
    X(PathSpectrumSelectedMeasurement, "/Local/GUI/Analyser/Spectrum", "Selected measurement")               \
    X(PathTransfer, "/Local/GUI/Analyser/Transfer Funct", "")                                                \
    X(PathTransferScaleRef, "/Local/GUI/Analyser/Transfer Funct", "Scale Ref")                               \
    X(PathTransferInvert, "/Local/GUI/Analyser/Transfer Funct", "Invert")                                    \
    X(PathTransferFftSize, "/Local/GUI/Analyser/Transfer Funct", "FFT size")                                 \
    X(PathTransferFftWindow, "/Local/GUI/Analyser/Transfer Funct", "FFT window")                             \
    X(PathTransferAveraging, "/Local/GUI/Analyser/Transfer Funct", "Avergaging")                             \
    X(PathTransferSmoothing, "/Local/GUI/Analyser/Transfer Funct", "Smoothing")                              \
    X(PathTransferDelay, "/Local/GUI/Analyser/Transfer Funct", "Delay")                                      \
    X(PathTransferAutoDelay, "/Local/GUI/Analyser/Transfer Funct", "Auto Delay")                             \
    X(PathTransferFrequency, "/Local/GUI/Analyser/Transfer Funct", "Frequency")                              \
    X(PathTransferMagnitude, "/Local/GUI/Analyser/Transfer Funct", "Magnitude")                              \
    X(PathTransferPhase, "/Local/GUI/Analyser/Transfer Funct", "Phase")                                      \
    X(PathTransferGroupDelay, "/Local/GUI/Analyser/Transfer Funct", "Group delay")                           \
    X(PathTransferCoherence, "/Local/GUI/Analyser/Transfer Funct", "Coherence")                              \
    X(PathTransferCoherenceThreshold, "/Local/GUI/Analyser/Transfer Funct", "Coherence Threshold")           \
    X(PathTransferGroupNames, "/Local/GUI/Analyser/Transfer Funct", "Group names")                           \
    X(PathTransferMeasurementNames, "/Local/GUI/Analyser/Transfer Funct", "Measurement names")               \
    X(PathTransferSelectedGroup, "/Local/GUI/Analyser/Transfer Funct", "Selected group")                     \
    X(PathTransferSelectedMeasurement, "/Local/GUI/Analyser/Transfer Funct", "Selected measurement")         \
    X(PathGuiTriggers, "/Local/GUI/Triggers", "")                                                            \
    X(PathTriggerRefreshGanging, "/Local/GUI/Triggers", "Refresh ganging panel")

namespace {

// Storage that is constant-initialised (so no later dynamic initialisation
// can overwrite it) and filled in place by GuiPathsInit.
union Slot {
    // Makes the char the active member, so a slot can be set up at compile time without running a
    // Path constructor.
    constexpr Slot() : none() {}
    // Does nothing on purpose: a union does not know which member is active, and ~GuiPathsInit has
    // already ended the path's life. Destroying the value here would do it twice.
    ~Slot() {}
    char none;
    // Alive only between the placement new in GuiPathsInit and the explicit destructor call in
    // ~GuiPathsInit.
    gum::Path value;
};

// Number of living GuiPathsInit objects over all units. The constant initialiser puts the 0 in
// place before any dynamic initialisation, so the count is right whichever unit starts first.
int s_initCount = 0;

}  // namespace

// A row such as PathGuiMode becomes the slot s_PathGuiMode and the reference PathGuiMode to its
// value. Binding needs only the address, not a constructed path, and constinit makes the compiler
// reject the definition if either would have to be initialised at run time. Otherwise, a unit
// starting earlier could meet an unbound reference.
#define SD_GUI_PATH_STORAGE(id, element, property)                                                           \
    constinit Slot s_##id;                                                                                   \
    constinit const gum::Path& id = s_##id.value;
SD_GUI_PATHS(SD_GUI_PATH_STORAGE)
#undef SD_GUI_PATH_STORAGE

namespace {

// Slot addresses in table order, so that the paths can be handled in a loop. Index i here and
// index i in kTexts come from the same row, which is what pairs each slot with its text.
Slot* const kSlots[] = {
#define SD_GUI_PATH_SLOT(id, element, property) &s_##id,
    SD_GUI_PATHS(SD_GUI_PATH_SLOT)
#undef SD_GUI_PATH_SLOT
};
// Ties the table to the count in the header, which bounds the loops below. A new row needs its
// extern declaration and a higher kGuiPathCount as well; with the count left as it was, the build
// stops here.
static_assert(sizeof(kSlots) / sizeof(kSlots[0]) == model::kGuiPathCount);

// The texts of one row, kept as plain literals because the array must be readable during static
// initialisation, when a wxString array in this unit might not have been constructed yet.
struct Text {
    const char* element;
    const char* property;
};
constexpr Text kTexts[] = {
#define SD_GUI_PATH_TEXT(id, element, property) {element, property},
    SD_GUI_PATHS(SD_GUI_PATH_TEXT)
#undef SD_GUI_PATH_TEXT
};

}  // namespace

namespace model {

// Hands out the addresses of the slots themselves, so the first entry equals &PathSelectedDevice.
// The caller does not own the paths and must not use the pointers once the last GuiPathsInit is
// gone.
std::vector<const gum::Path*> AllGuiPaths()
{
    std::vector<const gum::Path*> all;
    all.reserve(kGuiPathCount);
    for (Slot* slot : kSlots)
        all.push_back(&slot->value);
    return all;
}

GuiPathsInit::GuiPathsInit()
{
    // The old value is tested: with three including units the count goes 0 to 1 and builds, then 1
    // to 2 and 2 to 3 return at once. Building again would overwrite living paths without
    // destroying them.
    if (s_initCount++ != 0)
        return;
    // Placement new constructs each path inside its slot, at the address the public reference
    // already refers to, so nothing has to be rebound afterwards.
    for (std::size_t i = 0; i < kGuiPathCount; ++i)
        new (&kSlots[i]->value)
            gum::Path(wxString::FromUTF8(kTexts[i].element), wxString::FromUTF8(kTexts[i].property));
}

GuiPathsInit::~GuiPathsInit()
{
    // The new value is tested here, the mirror of the constructor: three objects count down 2, 1,
    // 0, and only the last goes on. Since statics of a unit are destroyed in reverse order, those
    // defined after the include can still use the paths in their destructors.
    if (--s_initCount != 0)
        return;
    // The decrement sits in the condition because the index is unsigned: the body sees 58 down to
    // 0, and the loop ends without using a wrapped index.
    for (std::size_t i = kGuiPathCount; i-- > 0;)
        kSlots[i]->value.~Path();
}

}  // namespace model
