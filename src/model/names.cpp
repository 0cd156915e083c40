/*
 * Defines the shared name and path constants of the object model and controls when they come to
 * life. Each constant is a pair: raw static storage, and a const reference bound to it at compile
 * time, so the reference is valid to take before any constructor has run. The first
 * NameConstantsInit fills the names and then the paths, which are built partly from those names;
 * the last one to go destroys the paths. The two list functions hand out the addresses of the
 * constants in declaration order. A new constant therefore needs a declaration, a build step and a
 * list entry, and a path also needs a destroy step.
 */
#include "model/names.h"

#include <new>
#include <wx/string.h>

namespace {

// Storage that is constant-initialised (so no later dynamic initialisation
// can overwrite it) and filled in place by NameConstantsInit.
template <class T>
union Slot {
    // Making the char the active member lets the slot be constant-initialised without running T's
    // constructor; the value starts its life later through placement new.
    constexpr Slot() : none() {}
    // A union with a non-trivial member needs a destructor written out. This one leaves the value
    // alone, since the union cannot know whether it was ever built; Destroy ends its life
    // explicitly.
    ~Slot() {}
    char none;
    T value;
};

// Number of live NameConstantsInit objects. The zero is set before any dynamic initialisation, so
// the count is right whichever translation unit is initialised first.
int s_initCount = 0;

}  // namespace

// Declares the storage s_<id> and the public reference <id> to the value inside it. Binding the
// reference needs only the address, not a living object, and constinit turns any need for run-time
// initialisation into a compile error. Until BuildNames has run, the reference may be passed on
// but not read through.
#define SD_NAME(id)                                                                                          \
    constinit Slot<gum::PathName> s_##id;                                                                    \
    constinit const gum::PathName& id = s_##id.value;
// The reference is to a whole array rather than a pointer, so the length n stays part of the type.
// Range-based loops and the templates that deduce N depend on that.
#define SD_NAME_TABLE(id, n)                                                                                 \
    constinit Slot<gum::PathName[n]> s_##id;                                                                 \
    constinit const gum::PathName(&id)[n] = s_##id.value;
// Same scheme as for names, but a path slot must also be released in DestroyPaths.
#define SD_PATH(id)                                                                                          \
    constinit Slot<gum::Path> s_##id;                                                                        \
    constinit const gum::Path& id = s_##id.value;
// A table of paths is one slot: it is built by ChannelPaths or PropertyPaths and destroyed by the
// array form of Destroy.
#define SD_PATH_TABLE(id, n)                                                                                 \
    constinit Slot<gum::Path[n]> s_##id;                                                                     \
    constinit const gum::Path(&id)[n] = s_##id.value;

// The declarations below reserve storage only. An entry that BuildNames or BuildPaths does not
// fill compiles and links, yet its reference leads to an object that was never constructed. The
// order is repeated by the build and list functions, which makes the four places easy to compare.
SD_NAME(kNameEmptyString)
SD_NAME(kNameWildcard)
SD_NAME(kNameSelectedDevice)
SD_NAME(kNameSelectedChnIn)
SD_NAME(kNameSelectedChnOut)
SD_NAME(kNameSelectedPeqBandIn)
SD_NAME(kNameSelectedPeqBandOut)
SD_NAME_TABLE(kNameIn, 4)
SD_NAME_TABLE(kNameOut, 8)
SD_NAME(kNameAudio)
SD_NAME(kNameInputs)
SD_NAME(kNameOutputs)
SD_NAME(kNameMode)
SD_NAME(kNameEnable)
SD_NAME(kNameType)
SD_NAME(kNameFirType)
SD_NAME(kNameFrequency)
SD_NAME(kNameGain)
SD_NAME(kNameMute)
SD_NAME(kNameQ)
SD_NAME(kNameHighPass)
SD_NAME(kNameLowPass)
SD_NAME(kNamePolarity)
SD_NAME(kNameReverse)
SD_NAME(kNameDistance)
SD_NAME(kNameDelay)
SD_NAME(kNameDrvAlign)
SD_NAME(kNamePeq)
SD_NAME(kNameGeq)
SD_NAME(kNameXOver)
SD_NAME(kNameCompressor)
SD_NAME(kNameLimiter)
SD_NAME(kNameThreshold)
SD_NAME(kNameRmsThreshold)
SD_NAME(kNamePeakThreshold)
SD_NAME(kNameSoftKnee)
SD_NAME(kNameRatio)
SD_NAME(kNameMakeUp)
SD_NAME(kNameAttack)
SD_NAME(kNameRelease)
SD_NAME(kNamePeakRelease)
SD_NAME(kNameSideChain)
SD_NAME(kNameMeter)
SD_NAME(kNamePeak)
SD_NAME(kNamePeakHold)
SD_NAME(kNameRms)
SD_NAME(kNameMeterIn)
SD_NAME(kNameMeterOut)
SD_NAME(kNameMeterGr)
SD_NAME(kNamePeakGr)
SD_NAME(kNameLabel)
SD_NAME(kNamePresets)
SD_NAME(kNameStatusCounters)
SD_NAME(kNameDescription)
SD_NAME(kNameEmpty)
SD_NAME(kNameMixMtx)
SD_NAME(kNameLevel)
SD_NAME(kNameRoute)
SD_NAME(kNameFirFilter)
SD_NAME(kNameCoefficients)
SD_NAME(kNameFallback)
SD_NAME(kNameMagnitude)
SD_NAME(kNamePhase)
SD_NAME(kNamePhaseUnwrapped)
SD_NAME(kNameGroupDelay)
SD_NAME(kNameGroupDelayExpand)
SD_NAME_TABLE(kNamePreset, 10)
SD_NAME_TABLE(kNameCategory, 10)
SD_NAME_TABLE(kNameBand, 30)
SD_NAME(kNameIpAddress)
SD_NAME(kNameIpPort)
SD_NAME(kNameAutoIp)
SD_NAME(kNameSubnetMask)
SD_NAME(kNameGateway)
SD_NAME(kNameComm)
SD_NAME(kNameSecurity)
SD_NAME(kNameOwner)
SD_NAME(kNamePassword)
SD_NAME(kNameTimestamp)
SD_NAME(kNameRecall)
SD_NAME(kNameModify)
SD_NAME(kNameErase)
SD_NAME(kNameLocalIo)

SD_PATH(kPathAudioInputs)
SD_PATH(kPathAudioOutputs)
SD_PATH(kPathWildcard)
SD_PATH_TABLE(kPathIn, 4)
SD_PATH_TABLE(kPathOut, 8)
SD_PATH(kPathAudioOutputsLayout)
SD_PATH(kPathMuteMute)
SD_PATH(kPathGainGain)
SD_PATH(kPathPolarityReverse)
SD_PATH(kPathAboutFirstInit)
SD_PATH(kPathAboutOnline)
SD_PATH(kPathAboutLocate)
SD_PATH(kPathAboutLabel)
SD_PATH(kPathAboutVirtualDevice)
SD_PATH(kPathAboutPresetDescription)
SD_PATH(kPathAboutPresetSource)
SD_PATH_TABLE(kPathLocalIoInLabel, 4)
SD_PATH_TABLE(kPathLocalIoOutLabel, 8)
SD_PATH(kPathAudioLocalIoInputsInAbMode)
SD_PATH(kPathAudioLocalIoInputsInCdMode)
SD_PATH(kPathAudioLocalIoInputsAesAbSrc)
SD_PATH(kPathAudioLocalIoInputsAesCdSrc)
SD_PATH(kPathAudioLocalIoInputsGndLift)
SD_PATH(kPathAudioLocalIoInputsMaxLevel)
SD_PATH(kPathAudioLocalIoOutputsOut12Mode)
SD_PATH(kPathAudioLocalIoOutputsOut34Mode)
SD_PATH(kPathAudioLocalIoOutputsOut56Mode)
SD_PATH(kPathAudioLocalIoOutputsOut78Mode)
SD_PATH(kPathAudioLocalIoOutputsMaxLevel)
SD_PATH(kPathSettingsEnvironmentTemperature)
SD_PATH(kPathSettingsEnvironmentHumidity)
SD_PATH(kPathSettingsEnvironmentSpeedOfSound)
SD_PATH(kPathSettingsLcdBacklight)
SD_PATH(kPathSettingsLcdContrast)
SD_PATH(kPathSettingsAudioSyncSampleRate)
SD_PATH(kPathSettingsAudioSyncSourcesPrimary)
SD_PATH(kPathSettingsAudioSyncSourcesSecondary)
SD_PATH(kPathSettingsAudioSyncSourcesTertiary)
SD_PATH(kPathSettingsAudioSyncCurrentSrc)
SD_PATH(kPathSettingsAudioSyncSyncOk)
SD_PATH(kPathSettingsMiscellaneousLatency)
SD_PATH(kPathPresetsCurrentPreset)
SD_PATH(kPathPresetsCurrentPresetBackupname)
SD_PATH(kPathAboutTemperature)
SD_PATH(kPathAboutBattery)
SD_PATH(kPathAboutDeviceId)
SD_PATH(kPathAboutVersionArm)
SD_PATH(kPathAboutHealth)
SD_PATH(kPathAboutAdvancedGanging)
SD_PATH(kPathAboutMasterDspCycles)
SD_PATH(kPathAboutCoDspCycles)
SD_PATH(kPathSettingsNetworkMacAddress)
SD_PATH(kPathSettingsNetworkSubnetMask)
SD_PATH(kPathSettingsNetworkGateway)
SD_PATH(kPathSettingsNetworkIpAddress)
SD_PATH(kPathSettingsNetworkP2pRxPort)
SD_PATH(kPathSettingsNetworkAutoIp)
SD_PATH(kPathSettingsMeters)
SD_PATH(kPathAudioMixMtx)
SD_PATH_TABLE(kPathMixMtxOut, 8)
SD_PATH(kPathAudioGanging)
SD_PATH_TABLE(kPathGangingInGroup, 2)
SD_PATH_TABLE(kPathGangingOutGroup, 4)
SD_PATH(kPathLocalGangingInterDevice)
SD_PATH(kPathLocalGangingInterDeviceChannel)
SD_PATH(kPathLocalGangingInterDeviceFunction)
SD_PATH(kPathLocalNetworkAdapters)
SD_PATH(kPathAudioLocalIo)
SD_PATH(kPathAudioLocalIoInputs)
SD_PATH(kPathAudioLocalIoOutputs)

namespace {

void Name(Slot<gum::PathName>& slot, const char* text)
{
    // Placement new builds the name at the address the public reference was bound to, so nothing
    // has to be rebound. It must run once per slot, because a second call would overwrite a living
    // object without destroying it.
    new (&slot.value) gum::PathName(gum::Intern(wxString::FromUTF8(text)));
}

// Entry i of a channel, band, preset or category table: the prefix followed
// by a letter counted from 'A' or a number counted from `first`.
wxString Numbered(const char* prefix, std::size_t i, int first)
{
    // With prefix "In " and first 'A', entry 2 is "In C"; with "Out " and first 1, entry 0 is "Out
    // 1"; with "Preset " and first 0, entry 9 is "Preset 9". The prefix carries its own trailing
    // space.
    wxString text = wxString::FromUTF8(prefix);
    // The value 'A' doubles as the switch to letters, so a numeric table cannot start at that
    // character's code. Letters run on from 'A' without a bound, which limits a lettered table to
    // 26 sensible entries.
    if (first == 'A')
        text += wxUniChar(static_cast<int>('A' + i));
    else
        text << static_cast<int>(i) + first;
    // In the numeric branch + binds tighter than <<, so the sum of index and start is appended as
    // one number.
    return text;
}

// N is deduced from the slot, so a table's length is stated only at its declaration here and the
// loop follows it.
template <std::size_t N>
void NameTable(Slot<gum::PathName[N]>& slot, const char* prefix, int first)
{
    // Elements are constructed singly, in index order, each directly in its place in the array.
    for (std::size_t i = 0; i < N; ++i)
        new (&slot.value[i]) gum::PathName(gum::Intern(Numbered(prefix, i, first)));
}

// A path parsed from its element text and property text; parsing interns
// the same texts as the name constants, so the components are those names.
void PathFrom(Slot<gum::Path>& slot, const char* elements, const char* property)
{
    // The element text may hold several components separated by slashes, while the property text
    // is given apart: "Settings/Audio Sync/Sources" with "Primary" is three nested elements and
    // one property.
    new (&slot.value) gum::Path(wxString::FromUTF8(elements), wxString::FromUTF8(property));
}

// One path per channel: the parent followed by the channel's name. Slot and names share N, so
// tables of different lengths do not compile together. The parent is read at once and must already
// be built.
template <std::size_t N>
void ChannelPaths(Slot<gum::Path[N]>& slot, const gum::Path& parent, const gum::PathName (&names)[N])
{
    // For kPathIn this yields Audio/Inputs/In A in entry 0 up to Audio/Inputs/In D in entry 3.
    for (std::size_t i = 0; i < N; ++i)
        new (&slot.value[i]) gum::Path(parent + gum::Path(names[i]));
}

// Counterpart of ChannelPaths for tables in which the element part is fixed and the property text
// carries the number or letter.
template <std::size_t N>
void PropertyPaths(Slot<gum::Path[N]>& slot, const char* elements, const char* prefix, int first)
{
    for (std::size_t i = 0; i < N; ++i)
        new (&slot.value[i]) gum::Path(wxString::FromUTF8(elements), Numbered(prefix, i, first));
}

template <class T>
void Destroy(Slot<T>& slot)
{
    // Called by hand because the slot's own destructor does nothing. The slot must hold a built
    // value, and afterwards the public reference must not be read through again.
    slot.value.~T();
}

// Chosen over the general form for tables, since it is the more specialised template.
template <class T, std::size_t N>
void Destroy(Slot<T[N]>& slot)
{
    // Runs from the last element to the first, the reverse of construction. The test comes before
    // the decrement, so for N = 4 the body sees 3, 2, 1, 0 and the unsigned index is never used
    // after wrapping.
    for (std::size_t i = N; i-- > 0;)
        slot.value[i].~T();
}

void BuildNames()
{
    // The text, not the C++ identifier, is what gets interned, so spelling, spaces and case all
    // count: kNamePeakHold is "Peak hold", while kNamePeakThreshold is "Peak Threshold". Changing
    // a text here also means changing the paths in BuildPaths that spell the same component out.
    Name(s_kNameEmptyString, "");
    Name(s_kNameWildcard, "*");
    Name(s_kNameSelectedDevice, "$SELECTED_DEVICE");
    Name(s_kNameSelectedChnIn, "$SELECTED_CHN_IN");
    Name(s_kNameSelectedChnOut, "$SELECTED_CHN_OUT");
    Name(s_kNameSelectedPeqBandIn, "$SELECTED_PEQ_BAND_IN");
    Name(s_kNameSelectedPeqBandOut, "$SELECTED_PEQ_BAND_OUT");
    // Inputs are lettered, "In A" to "In D", and outputs are numbered from 1, "Out 1" to "Out 8".
    // Index and number thus differ by one for outputs: kNameOut[0] is "Out 1".
    NameTable(s_kNameIn, "In ", 'A');
    NameTable(s_kNameOut, "Out ", 1);
    Name(s_kNameAudio, "Audio");
    Name(s_kNameInputs, "Inputs");
    Name(s_kNameOutputs, "Outputs");
    Name(s_kNameMode, "Mode");
    Name(s_kNameEnable, "Enable");
    Name(s_kNameType, "Type");
    Name(s_kNameFirType, "FIR type");
    Name(s_kNameFrequency, "Frequency");
    Name(s_kNameGain, "Gain");
    Name(s_kNameMute, "Mute");
    Name(s_kNameQ, "Q");
    Name(s_kNameHighPass, "High-pass");
    Name(s_kNameLowPass, "Low-pass");
    Name(s_kNamePolarity, "Polarity");
    Name(s_kNameReverse, "Reverse");
    Name(s_kNameDistance, "Distance");
    Name(s_kNameDelay, "Delay");
    Name(s_kNameDrvAlign, "Drv Align");
    Name(s_kNamePeq, "PEQ");
    Name(s_kNameGeq, "GEQ");
    Name(s_kNameXOver, "X-over");
    Name(s_kNameCompressor, "Compressor");
    Name(s_kNameLimiter, "Limiter");
    Name(s_kNameThreshold, "Threshold");
    Name(s_kNameRmsThreshold, "RMS Threshold");
    Name(s_kNamePeakThreshold, "Peak Threshold");
    Name(s_kNameSoftKnee, "Soft-knee");
    Name(s_kNameRatio, "Ratio");
    Name(s_kNameMakeUp, "Make-up");
    Name(s_kNameAttack, "Attack");
    Name(s_kNameRelease, "Release");
    Name(s_kNamePeakRelease, "Peak release");
    Name(s_kNameSideChain, "Side-chain");
    Name(s_kNameMeter, "Meter");
    Name(s_kNamePeak, "Peak");
    Name(s_kNamePeakHold, "Peak hold");
    Name(s_kNameRms, "RMS");
    Name(s_kNameMeterIn, "Meter In");
    Name(s_kNameMeterOut, "Meter Out");
    Name(s_kNameMeterGr, "Meter GR");
    Name(s_kNamePeakGr, "Peak GR");
    Name(s_kNameLabel, "Label");
    Name(s_kNamePresets, "Presets");
    Name(s_kNameStatusCounters, "Status counters");
    Name(s_kNameDescription, "Description");
    Name(s_kNameEmpty, "Empty");
    Name(s_kNameMixMtx, "Mix Mtx");
    Name(s_kNameLevel, "Level");
    Name(s_kNameRoute, "Route");
    Name(s_kNameFirFilter, "FIR filter");
    Name(s_kNameCoefficients, "Coefficients");
    Name(s_kNameFallback, "Fallback");
    Name(s_kNameMagnitude, "Magnitude");
    Name(s_kNamePhase, "Phase");
    Name(s_kNamePhaseUnwrapped, "Phase unwrapped");
    Name(s_kNameGroupDelay, "Group delay");
    Name(s_kNameGroupDelayExpand, "Group delay expand");
    // Presets and categories count from 0, so here index and number agree: kNamePreset[3] is
    // "Preset 3".
    NameTable(s_kNamePreset, "Preset ", 0);
    NameTable(s_kNameCategory, "Category ", 0);
    // Bands count from 1: kNameBand[0] is "Band 1" and kNameBand[29] is "Band 30".
    NameTable(s_kNameBand, "Band ", 1);
    Name(s_kNameIpAddress, "IP address");
    Name(s_kNameIpPort, "IP port");
    Name(s_kNameAutoIp, "Auto-IP");
    Name(s_kNameSubnetMask, "Subnet mask");
    Name(s_kNameGateway, "Gateway");
    Name(s_kNameComm, "Comm");
    Name(s_kNameSecurity, "Security");
    Name(s_kNameOwner, "Owner");
    Name(s_kNamePassword, "Password");
    Name(s_kNameTimestamp, "Timestamp");
    Name(s_kNameRecall, "Recall");
    Name(s_kNameModify, "Modify");
    Name(s_kNameErase, "Erase");
    Name(s_kNameLocalIo, "Local IO");
}

void BuildPaths()
{
    // These two are put together from name constants instead of parsed text, so kNameAudio,
    // kNameInputs and kNameOutputs must already exist. They come first because the channel tables
    // below use them as parents.
    new (&s_kPathAudioInputs.value) gum::Path(gum::Path(kNameAudio) + gum::Path(kNameInputs));
    new (&s_kPathAudioOutputs.value) gum::Path(gum::Path(kNameAudio) + gum::Path(kNameOutputs));
    PathFrom(s_kPathWildcard, "*", "*");
    // Reads kPathAudioInputs through its public reference, which is valid only since the statement
    // above filled that slot. Moving this line up would copy from raw storage.
    ChannelPaths(s_kPathIn, kPathAudioInputs, kNameIn);
    ChannelPaths(s_kPathOut, kPathAudioOutputs, kNameOut);
    PathFrom(s_kPathAudioOutputsLayout, "Audio/Outputs", "Layout");
    PathFrom(s_kPathMuteMute, "Mute", "Mute");
    PathFrom(s_kPathGainGain, "Gain", "Gain");
    PathFrom(s_kPathPolarityReverse, "Polarity", "Reverse");
    // The About paths carry no device component. A user prepends the device node's path, as the
    // health monitor does with device + kPathAboutHealth.
    PathFrom(s_kPathAboutFirstInit, "About", "First init");
    PathFrom(s_kPathAboutOnline, "About", "Online");
    PathFrom(s_kPathAboutLocate, "About", "Locate");
    PathFrom(s_kPathAboutLabel, "About", "Label");
    PathFrom(s_kPathAboutVirtualDevice, "About", "Virtual device");
    PathFrom(s_kPathAboutPresetDescription, "About", "Preset description");
    PathFrom(s_kPathAboutPresetSource, "About", "Preset source");
    // Gives "Label In A" to "Label In D" as properties of one element, and the next line "Label
    // Out 1" to "Label Out 8". The letters and numbers match those of kNameIn and kNameOut index
    // by index.
    PropertyPaths(s_kPathLocalIoInLabel, "Audio/Local IO/Inputs", "Label In ", 'A');
    PropertyPaths(s_kPathLocalIoOutLabel, "Audio/Local IO/Outputs", "Label Out ", 1);
    PathFrom(s_kPathAudioLocalIoInputsInAbMode, "Audio/Local IO/Inputs", "In AB mode");
    PathFrom(s_kPathAudioLocalIoInputsInCdMode, "Audio/Local IO/Inputs", "In CD mode");
    PathFrom(s_kPathAudioLocalIoInputsAesAbSrc, "Audio/Local IO/Inputs", "AES AB SRC");
    PathFrom(s_kPathAudioLocalIoInputsAesCdSrc, "Audio/Local IO/Inputs", "AES CD SRC");
    PathFrom(s_kPathAudioLocalIoInputsGndLift, "Audio/Local IO/Inputs", "Gnd Lift");
    PathFrom(s_kPathAudioLocalIoInputsMaxLevel, "Audio/Local IO/Inputs", "Max level");
    PathFrom(s_kPathAudioLocalIoOutputsOut12Mode, "Audio/Local IO/Outputs", "Out 12 mode");
    PathFrom(s_kPathAudioLocalIoOutputsOut34Mode, "Audio/Local IO/Outputs", "Out 34 mode");
    PathFrom(s_kPathAudioLocalIoOutputsOut56Mode, "Audio/Local IO/Outputs", "Out 56 mode");
    PathFrom(s_kPathAudioLocalIoOutputsOut78Mode, "Audio/Local IO/Outputs", "Out 78 mode");
    PathFrom(s_kPathAudioLocalIoOutputsMaxLevel, "Audio/Local IO/Outputs", "Max level");
    // Not to be confused with kPathAboutTemperature: both properties are called "Temperature", but
    // the health rule watches the one under About.
    PathFrom(s_kPathSettingsEnvironmentTemperature, "Settings/Environment", "Temperature");
    PathFrom(s_kPathSettingsEnvironmentHumidity, "Settings/Environment", "Humidity");
    PathFrom(s_kPathSettingsEnvironmentSpeedOfSound, "Settings/Environment", "Speed of sound");
    PathFrom(s_kPathSettingsLcdBacklight, "Settings/LCD", "Backlight");
    PathFrom(s_kPathSettingsLcdContrast, "Settings/LCD", "Contrast");
    PathFrom(s_kPathSettingsAudioSyncSampleRate, "Settings/Audio Sync", "Sample rate");
    // The three configured sources sit one element deeper than "Current src", which belongs to
    // "Settings/Audio Sync" itself. The health monitor subscribes to all four and compares them
    // with each other.
    PathFrom(s_kPathSettingsAudioSyncSourcesPrimary, "Settings/Audio Sync/Sources", "Primary");
    PathFrom(s_kPathSettingsAudioSyncSourcesSecondary, "Settings/Audio Sync/Sources", "Secondary");
    PathFrom(s_kPathSettingsAudioSyncSourcesTertiary, "Settings/Audio Sync/Sources", "Tertiary");
    PathFrom(s_kPathSettingsAudioSyncCurrentSrc, "Settings/Audio Sync", "Current src");
    PathFrom(s_kPathSettingsAudioSyncSyncOk, "Settings/Audio Sync", "Sync OK");
    PathFrom(s_kPathSettingsMiscellaneousLatency, "Settings/Miscellaneous", "Latency");
    PathFrom(s_kPathPresetsCurrentPreset, "Presets", "Current preset");
    PathFrom(s_kPathPresetsCurrentPresetBackupname, "Presets", "Current preset backupname");
    PathFrom(s_kPathAboutTemperature, "About", "Temperature");
    PathFrom(s_kPathAboutBattery, "About", "Battery");
    PathFrom(s_kPathAboutDeviceId, "About", "Device ID");
    // "Version" is an element here and "ARM" its property. The health monitor reads this property
    // as text and converts it to a number before comparing.
    PathFrom(s_kPathAboutVersionArm, "About/Version", "ARM");
    // The health monitor's output: its rules read and write this one set, whereas the other paths
    // it uses are only read.
    PathFrom(s_kPathAboutHealth, "About", "Health");
    PathFrom(s_kPathAboutAdvancedGanging, "About", "Advanced ganging");
    PathFrom(s_kPathAboutMasterDspCycles, "About", "Master DSP cycles");
    PathFrom(s_kPathAboutCoDspCycles, "About", "Co DSP cycles");
    PathFrom(s_kPathSettingsNetworkMacAddress, "Settings/Network", "MAC address");
    PathFrom(s_kPathSettingsNetworkSubnetMask, "Settings/Network", "Subnet mask");
    PathFrom(s_kPathSettingsNetworkGateway, "Settings/Network", "Gateway");
    PathFrom(s_kPathSettingsNetworkIpAddress, "Settings/Network", "IP address");
    PathFrom(s_kPathSettingsNetworkP2pRxPort, "Settings/Network", "P2P RX port");
    PathFrom(s_kPathSettingsNetworkAutoIp, "Settings/Network", "Auto-IP");
    PathFrom(s_kPathSettingsMeters, "Settings/Meters", "");
    PathFrom(s_kPathAudioMixMtx, "Audio/Mix Mtx", "");
    // Needs kPathAudioMixMtx from the line above. It reuses the output names, so kPathMixMtxOut[i]
    // ends in the same component as kPathOut[i]: entry 0 is Audio/Mix Mtx/Out 1.
    ChannelPaths(s_kPathMixMtxOut, kPathAudioMixMtx, kNameOut);
    PathFrom(s_kPathAudioGanging, "Audio/Ganging", "");
    // Groups count from 0: "In group 0" and "In group 1", then "Out group 0" to "Out group 3" on
    // the next line.
    PropertyPaths(s_kPathGangingInGroup, "Audio/Ganging", "In group ", 0);
    PropertyPaths(s_kPathGangingOutGroup, "Audio/Ganging", "Out group ", 0);
    PathFrom(s_kPathLocalGangingInterDevice, "Local/Ganging", "InterDevice");
    PathFrom(s_kPathLocalGangingInterDeviceChannel, "Local/Ganging", "InterDevice channel");
    PathFrom(s_kPathLocalGangingInterDeviceFunction, "Local/Ganging", "InterDevice function");
    PathFrom(s_kPathLocalNetworkAdapters, "Local/Network/Adapters", "");
    PathFrom(s_kPathAudioLocalIo, "Audio/Local IO", "");
    PathFrom(s_kPathAudioLocalIoInputs, "Audio/Local IO/Inputs", "");
    PathFrom(s_kPathAudioLocalIoOutputs, "Audio/Local IO/Outputs", "");
}

// Paths are destroyed in the reverse order of their construction; the names
// need nothing (the name table outlives them and owns the texts).
void DestroyPaths()
{
    // Nothing checks this list against BuildPaths. A path left out is never destroyed, and one
    // listed twice has its destructor run twice, which is undefined behaviour. A line added at the
    // end of BuildPaths belongs at the top here.
    Destroy(s_kPathAudioLocalIoOutputs);
    Destroy(s_kPathAudioLocalIoInputs);
    Destroy(s_kPathAudioLocalIo);
    Destroy(s_kPathLocalNetworkAdapters);
    Destroy(s_kPathLocalGangingInterDeviceFunction);
    Destroy(s_kPathLocalGangingInterDeviceChannel);
    Destroy(s_kPathLocalGangingInterDevice);
    // Destroy picks its array form for the table slots, so one line here ends all four paths of
    // this table.
    Destroy(s_kPathGangingOutGroup);
    Destroy(s_kPathGangingInGroup);
    Destroy(s_kPathAudioGanging);
    Destroy(s_kPathMixMtxOut);
    Destroy(s_kPathAudioMixMtx);
    Destroy(s_kPathSettingsMeters);
    Destroy(s_kPathSettingsNetworkAutoIp);
    Destroy(s_kPathSettingsNetworkP2pRxPort);
    Destroy(s_kPathSettingsNetworkIpAddress);
    Destroy(s_kPathSettingsNetworkGateway);
    Destroy(s_kPathSettingsNetworkSubnetMask);
    Destroy(s_kPathSettingsNetworkMacAddress);
    Destroy(s_kPathAboutCoDspCycles);
    Destroy(s_kPathAboutMasterDspCycles);
    Destroy(s_kPathAboutAdvancedGanging);
    Destroy(s_kPathAboutHealth);
    Destroy(s_kPathAboutVersionArm);
    Destroy(s_kPathAboutDeviceId);
    Destroy(s_kPathAboutBattery);
    Destroy(s_kPathAboutTemperature);
    Destroy(s_kPathPresetsCurrentPresetBackupname);
    Destroy(s_kPathPresetsCurrentPreset);
    Destroy(s_kPathSettingsMiscellaneousLatency);
    Destroy(s_kPathSettingsAudioSyncSyncOk);
    Destroy(s_kPathSettingsAudioSyncCurrentSrc);
    Destroy(s_kPathSettingsAudioSyncSourcesTertiary);
    Destroy(s_kPathSettingsAudioSyncSourcesSecondary);
    Destroy(s_kPathSettingsAudioSyncSourcesPrimary);
    Destroy(s_kPathSettingsAudioSyncSampleRate);
    Destroy(s_kPathSettingsLcdContrast);
    Destroy(s_kPathSettingsLcdBacklight);
    Destroy(s_kPathSettingsEnvironmentSpeedOfSound);
    Destroy(s_kPathSettingsEnvironmentHumidity);
    Destroy(s_kPathSettingsEnvironmentTemperature);
    Destroy(s_kPathAudioLocalIoOutputsMaxLevel);
    Destroy(s_kPathAudioLocalIoOutputsOut78Mode);
    Destroy(s_kPathAudioLocalIoOutputsOut56Mode);
    Destroy(s_kPathAudioLocalIoOutputsOut34Mode);
    Destroy(s_kPathAudioLocalIoOutputsOut12Mode);
    Destroy(s_kPathAudioLocalIoInputsMaxLevel);
    Destroy(s_kPathAudioLocalIoInputsGndLift);
    Destroy(s_kPathAudioLocalIoInputsAesCdSrc);
    Destroy(s_kPathAudioLocalIoInputsAesAbSrc);
    Destroy(s_kPathAudioLocalIoInputsInCdMode);
    Destroy(s_kPathAudioLocalIoInputsInAbMode);
    Destroy(s_kPathLocalIoOutLabel);
    Destroy(s_kPathLocalIoInLabel);
    Destroy(s_kPathAboutPresetSource);
    Destroy(s_kPathAboutPresetDescription);
    Destroy(s_kPathAboutVirtualDevice);
    Destroy(s_kPathAboutLabel);
    Destroy(s_kPathAboutLocate);
    Destroy(s_kPathAboutOnline);
    Destroy(s_kPathAboutFirstInit);
    Destroy(s_kPathPolarityReverse);
    Destroy(s_kPathGainGain);
    Destroy(s_kPathMuteMute);
    Destroy(s_kPathAudioOutputsLayout);
    // The channel tables go before kPathAudioOutputs and kPathAudioInputs, the parents they were
    // built from.
    Destroy(s_kPathOut);
    Destroy(s_kPathIn);
    Destroy(s_kPathWildcard);
    Destroy(s_kPathAudioOutputs);
    Destroy(s_kPathAudioInputs);
}

}  // namespace

namespace model {

NameConstantsInit::NameConstantsInit()
{
    // Only the instance that finds the count at 0 builds. With three instances the constructors
    // see 0, 1 and 2, so the second and third merely register themselves.
    if (s_initCount++ == 0) {
        // The order matters: BuildPaths reads name constants, for instance kNameAudio and the
        // table kNameOut.
        BuildNames();
        BuildPaths();
    }
}

NameConstantsInit::~NameConstantsInit()
{
    // Mirrors the constructor: with three instances the count falls to 2, 1 and 0, and the last
    // step ends the paths. Code that reads a path constant needs some instance to be alive at that
    // moment.
    if (--s_initCount == 0)
        DestroyPaths();
}

// Collects pointers to the constants themselves, in declaration order and with tables spread out
// into their entries. The caller owns the vector but not what it points to. The 78 single names
// and 62 table entries below make 140 pointers.
std::vector<const gum::PathName*> AllNameConstants()
{
    std::vector<const gum::PathName*> list;
    // Only a capacity: the length of the result comes from the push_back calls, so a count that
    // differs would change allocation, not content.
    list.reserve(kNameConstantCount);
    list.push_back(&kNameEmptyString);
    list.push_back(&kNameWildcard);
    list.push_back(&kNameSelectedDevice);
    list.push_back(&kNameSelectedChnIn);
    list.push_back(&kNameSelectedChnOut);
    list.push_back(&kNameSelectedPeqBandIn);
    list.push_back(&kNameSelectedPeqBandOut);
    // The loop variable has to be a reference. With a copy, the stored address would be that of a
    // local that dies at the end of each pass.
    for (const gum::PathName& entry : kNameIn)
        list.push_back(&entry);
    // After 7 single names and 4 inputs, the outputs take positions 11 to 18, and kNameAudio
    // follows at 19.
    for (const gum::PathName& entry : kNameOut)
        list.push_back(&entry);
    list.push_back(&kNameAudio);
    list.push_back(&kNameInputs);
    list.push_back(&kNameOutputs);
    list.push_back(&kNameMode);
    list.push_back(&kNameEnable);
    list.push_back(&kNameType);
    list.push_back(&kNameFirType);
    list.push_back(&kNameFrequency);
    list.push_back(&kNameGain);
    list.push_back(&kNameMute);
    list.push_back(&kNameQ);
    list.push_back(&kNameHighPass);
    list.push_back(&kNameLowPass);
    list.push_back(&kNamePolarity);
    list.push_back(&kNameReverse);
    list.push_back(&kNameDistance);
    list.push_back(&kNameDelay);
    list.push_back(&kNameDrvAlign);
    list.push_back(&kNamePeq);
    list.push_back(&kNameGeq);
    list.push_back(&kNameXOver);
    list.push_back(&kNameCompressor);
    list.push_back(&kNameLimiter);
    list.push_back(&kNameThreshold);
    list.push_back(&kNameRmsThreshold);
    list.push_back(&kNamePeakThreshold);
    list.push_back(&kNameSoftKnee);
    list.push_back(&kNameRatio);
    list.push_back(&kNameMakeUp);
    list.push_back(&kNameAttack);
    list.push_back(&kNameRelease);
    list.push_back(&kNamePeakRelease);
    list.push_back(&kNameSideChain);
    list.push_back(&kNameMeter);
    list.push_back(&kNamePeak);
    list.push_back(&kNamePeakHold);
    list.push_back(&kNameRms);
    list.push_back(&kNameMeterIn);
    list.push_back(&kNameMeterOut);
    list.push_back(&kNameMeterGr);
    list.push_back(&kNamePeakGr);
    list.push_back(&kNameLabel);
    list.push_back(&kNamePresets);
    list.push_back(&kNameStatusCounters);
    list.push_back(&kNameDescription);
    list.push_back(&kNameEmpty);
    list.push_back(&kNameMixMtx);
    list.push_back(&kNameLevel);
    list.push_back(&kNameRoute);
    list.push_back(&kNameFirFilter);
    list.push_back(&kNameCoefficients);
    list.push_back(&kNameFallback);
    list.push_back(&kNameMagnitude);
    list.push_back(&kNamePhase);
    list.push_back(&kNamePhaseUnwrapped);
    list.push_back(&kNameGroupDelay);
    list.push_back(&kNameGroupDelayExpand);
    // Presets take positions 76 to 85, categories 86 to 95 and bands 96 to 125, so kNameIpAddress
    // lands at 126.
    for (const gum::PathName& entry : kNamePreset)
        list.push_back(&entry);
    for (const gum::PathName& entry : kNameCategory)
        list.push_back(&entry);
    for (const gum::PathName& entry : kNameBand)
        list.push_back(&entry);
    list.push_back(&kNameIpAddress);
    list.push_back(&kNameIpPort);
    list.push_back(&kNameAutoIp);
    list.push_back(&kNameSubnetMask);
    list.push_back(&kNameGateway);
    list.push_back(&kNameComm);
    list.push_back(&kNameSecurity);
    list.push_back(&kNameOwner);
    list.push_back(&kNamePassword);
    list.push_back(&kNameTimestamp);
    list.push_back(&kNameRecall);
    list.push_back(&kNameModify);
    list.push_back(&kNameErase);
    list.push_back(&kNameLocalIo);
    return list;
}

// The same for paths: 63 single paths and 38 table entries make 101 pointers, in the order in
// which BuildPaths constructs them. The pointers stay usable until the last NameConstantsInit is
// destroyed.
std::vector<const gum::Path*> AllPathConstants()
{
    std::vector<const gum::Path*> list;
    list.reserve(kPathConstantCount);
    list.push_back(&kPathAudioInputs);
    list.push_back(&kPathAudioOutputs);
    list.push_back(&kPathWildcard);
    // The inputs take positions 3 to 6 and the outputs 7 to 14, again by reference so that the
    // table's own addresses are stored.
    for (const gum::Path& entry : kPathIn)
        list.push_back(&entry);
    for (const gum::Path& entry : kPathOut)
        list.push_back(&entry);
    list.push_back(&kPathAudioOutputsLayout);
    list.push_back(&kPathMuteMute);
    list.push_back(&kPathGainGain);
    list.push_back(&kPathPolarityReverse);
    list.push_back(&kPathAboutFirstInit);
    list.push_back(&kPathAboutOnline);
    list.push_back(&kPathAboutLocate);
    list.push_back(&kPathAboutLabel);
    list.push_back(&kPathAboutVirtualDevice);
    list.push_back(&kPathAboutPresetDescription);
    list.push_back(&kPathAboutPresetSource);
    // The input labels start at position 26 and the output labels at 30, which puts
    // kPathAudioLocalIoInputsInAbMode at 38.
    for (const gum::Path& entry : kPathLocalIoInLabel)
        list.push_back(&entry);
    for (const gum::Path& entry : kPathLocalIoOutLabel)
        list.push_back(&entry);
    list.push_back(&kPathAudioLocalIoInputsInAbMode);
    list.push_back(&kPathAudioLocalIoInputsInCdMode);
    list.push_back(&kPathAudioLocalIoInputsAesAbSrc);
    list.push_back(&kPathAudioLocalIoInputsAesCdSrc);
    list.push_back(&kPathAudioLocalIoInputsGndLift);
    list.push_back(&kPathAudioLocalIoInputsMaxLevel);
    list.push_back(&kPathAudioLocalIoOutputsOut12Mode);
    list.push_back(&kPathAudioLocalIoOutputsOut34Mode);
    list.push_back(&kPathAudioLocalIoOutputsOut56Mode);
    list.push_back(&kPathAudioLocalIoOutputsOut78Mode);
    list.push_back(&kPathAudioLocalIoOutputsMaxLevel);
    list.push_back(&kPathSettingsEnvironmentTemperature);
    list.push_back(&kPathSettingsEnvironmentHumidity);
    list.push_back(&kPathSettingsEnvironmentSpeedOfSound);
    list.push_back(&kPathSettingsLcdBacklight);
    list.push_back(&kPathSettingsLcdContrast);
    list.push_back(&kPathSettingsAudioSyncSampleRate);
    list.push_back(&kPathSettingsAudioSyncSourcesPrimary);
    list.push_back(&kPathSettingsAudioSyncSourcesSecondary);
    list.push_back(&kPathSettingsAudioSyncSourcesTertiary);
    list.push_back(&kPathSettingsAudioSyncCurrentSrc);
    list.push_back(&kPathSettingsAudioSyncSyncOk);
    list.push_back(&kPathSettingsMiscellaneousLatency);
    list.push_back(&kPathPresetsCurrentPreset);
    list.push_back(&kPathPresetsCurrentPresetBackupname);
    list.push_back(&kPathAboutTemperature);
    list.push_back(&kPathAboutBattery);
    list.push_back(&kPathAboutDeviceId);
    list.push_back(&kPathAboutVersionArm);
    list.push_back(&kPathAboutHealth);
    list.push_back(&kPathAboutAdvancedGanging);
    list.push_back(&kPathAboutMasterDspCycles);
    list.push_back(&kPathAboutCoDspCycles);
    list.push_back(&kPathSettingsNetworkMacAddress);
    list.push_back(&kPathSettingsNetworkSubnetMask);
    list.push_back(&kPathSettingsNetworkGateway);
    list.push_back(&kPathSettingsNetworkIpAddress);
    list.push_back(&kPathSettingsNetworkP2pRxPort);
    list.push_back(&kPathSettingsNetworkAutoIp);
    list.push_back(&kPathSettingsMeters);
    list.push_back(&kPathAudioMixMtx);
    // The eight matrix outputs take positions 79 to 86, directly after their parent
    // kPathAudioMixMtx at 78.
    for (const gum::Path& entry : kPathMixMtxOut)
        list.push_back(&entry);
    list.push_back(&kPathAudioGanging);
    // The group tables fill positions 88 to 93, two input groups and then four output groups, and
    // the seven paths after them end the list at position 100.
    for (const gum::Path& entry : kPathGangingInGroup)
        list.push_back(&entry);
    for (const gum::Path& entry : kPathGangingOutGroup)
        list.push_back(&entry);
    list.push_back(&kPathLocalGangingInterDevice);
    list.push_back(&kPathLocalGangingInterDeviceChannel);
    list.push_back(&kPathLocalGangingInterDeviceFunction);
    list.push_back(&kPathLocalNetworkAdapters);
    list.push_back(&kPathAudioLocalIo);
    list.push_back(&kPathAudioLocalIoInputs);
    list.push_back(&kPathAudioLocalIoOutputs);
    return list;
}

}  // namespace model
