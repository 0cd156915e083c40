// Program-wide interned names and device-relative paths.
//
// Code that must recognise an element or a property compares names with
// these constants by identity (gum::NamesEqual); code that must reach a
// property of one amplifier appends a device-relative path constant to the
// element path of the device node.
//
// The constants are safe to use from any static initialiser: every unit that
// includes this header holds a small initialiser object (declared at the end
// of the file) that builds all constants before the unit's own statics run.
// The storage behind the references below is constant-initialised, so the
// later dynamic initialisation of this library cannot overwrite them.
#pragma once

#include "gum/path.h"

#include <cstddef>
#include <vector>

// Names -------------------------------------------------------------------

extern const gum::PathName& kNameEmptyString;
extern const gum::PathName& kNameWildcard;
extern const gum::PathName& kNameSelectedDevice;
extern const gum::PathName& kNameSelectedChnIn;
extern const gum::PathName& kNameSelectedChnOut;
extern const gum::PathName& kNameSelectedPeqBandIn;
extern const gum::PathName& kNameSelectedPeqBandOut;
extern const gum::PathName (&kNameIn)[4];
extern const gum::PathName (&kNameOut)[8];
extern const gum::PathName& kNameAudio;
extern const gum::PathName& kNameInputs;
extern const gum::PathName& kNameOutputs;
extern const gum::PathName& kNameMode;
extern const gum::PathName& kNameEnable;
extern const gum::PathName& kNameType;
extern const gum::PathName& kNameFirType;
extern const gum::PathName& kNameFrequency;
extern const gum::PathName& kNameGain;
extern const gum::PathName& kNameMute;
extern const gum::PathName& kNameQ;
extern const gum::PathName& kNameHighPass;
extern const gum::PathName& kNameLowPass;
extern const gum::PathName& kNamePolarity;
extern const gum::PathName& kNameReverse;
extern const gum::PathName& kNameDistance;
extern const gum::PathName& kNameDelay;
extern const gum::PathName& kNameDrvAlign;
extern const gum::PathName& kNamePeq;
extern const gum::PathName& kNameGeq;
extern const gum::PathName& kNameXOver;
extern const gum::PathName& kNameCompressor;
extern const gum::PathName& kNameLimiter;
extern const gum::PathName& kNameThreshold;
extern const gum::PathName& kNameRmsThreshold;
extern const gum::PathName& kNamePeakThreshold;
extern const gum::PathName& kNameSoftKnee;
extern const gum::PathName& kNameRatio;
extern const gum::PathName& kNameMakeUp;
extern const gum::PathName& kNameAttack;
extern const gum::PathName& kNameRelease;
extern const gum::PathName& kNamePeakRelease;
extern const gum::PathName& kNameSideChain;
extern const gum::PathName& kNameMeter;
extern const gum::PathName& kNamePeak;
extern const gum::PathName& kNamePeakHold;
extern const gum::PathName& kNameRms;
extern const gum::PathName& kNameMeterIn;
extern const gum::PathName& kNameMeterOut;
extern const gum::PathName& kNameMeterGr;
extern const gum::PathName& kNamePeakGr;
extern const gum::PathName& kNameLabel;
extern const gum::PathName& kNamePresets;
extern const gum::PathName& kNameStatusCounters;
extern const gum::PathName& kNameDescription;
extern const gum::PathName& kNameEmpty;
extern const gum::PathName& kNameMixMtx;
extern const gum::PathName& kNameLevel;
extern const gum::PathName& kNameRoute;
extern const gum::PathName& kNameFirFilter;
extern const gum::PathName& kNameCoefficients;
extern const gum::PathName& kNameFallback;
extern const gum::PathName& kNameMagnitude;
extern const gum::PathName& kNamePhase;
extern const gum::PathName& kNamePhaseUnwrapped;
extern const gum::PathName& kNameGroupDelay;
extern const gum::PathName& kNameGroupDelayExpand;
extern const gum::PathName (&kNamePreset)[10];
extern const gum::PathName (&kNameCategory)[10];
extern const gum::PathName (&kNameBand)[30];
extern const gum::PathName& kNameIpAddress;
extern const gum::PathName& kNameIpPort;
extern const gum::PathName& kNameAutoIp;
extern const gum::PathName& kNameSubnetMask;
extern const gum::PathName& kNameGateway;
extern const gum::PathName& kNameComm;
extern const gum::PathName& kNameSecurity;
extern const gum::PathName& kNameOwner;
extern const gum::PathName& kNamePassword;
extern const gum::PathName& kNameTimestamp;
extern const gum::PathName& kNameRecall;
extern const gum::PathName& kNameModify;
extern const gum::PathName& kNameErase;
extern const gum::PathName& kNameLocalIo;

// Paths (device-relative unless they start with "Local") -------------------

extern const gum::Path& kPathAudioInputs;
extern const gum::Path& kPathAudioOutputs;
extern const gum::Path& kPathWildcard;
extern const gum::Path (&kPathIn)[4];
extern const gum::Path (&kPathOut)[8];
extern const gum::Path& kPathAudioOutputsLayout;
extern const gum::Path& kPathMuteMute;
extern const gum::Path& kPathGainGain;
extern const gum::Path& kPathPolarityReverse;
extern const gum::Path& kPathAboutFirstInit;
extern const gum::Path& kPathAboutOnline;
extern const gum::Path& kPathAboutLocate;
extern const gum::Path& kPathAboutLabel;
extern const gum::Path& kPathAboutVirtualDevice;
extern const gum::Path& kPathAboutPresetDescription;
extern const gum::Path& kPathAboutPresetSource;
extern const gum::Path (&kPathLocalIoInLabel)[4];
extern const gum::Path (&kPathLocalIoOutLabel)[8];
extern const gum::Path& kPathAudioLocalIoInputsInAbMode;
extern const gum::Path& kPathAudioLocalIoInputsInCdMode;
extern const gum::Path& kPathAudioLocalIoInputsAesAbSrc;
extern const gum::Path& kPathAudioLocalIoInputsAesCdSrc;
extern const gum::Path& kPathAudioLocalIoInputsGndLift;
extern const gum::Path& kPathAudioLocalIoInputsMaxLevel;
extern const gum::Path& kPathAudioLocalIoOutputsOut12Mode;
extern const gum::Path& kPathAudioLocalIoOutputsOut34Mode;
extern const gum::Path& kPathAudioLocalIoOutputsOut56Mode;
extern const gum::Path& kPathAudioLocalIoOutputsOut78Mode;
extern const gum::Path& kPathAudioLocalIoOutputsMaxLevel;
extern const gum::Path& kPathSettingsEnvironmentTemperature;
extern const gum::Path& kPathSettingsEnvironmentHumidity;
extern const gum::Path& kPathSettingsEnvironmentSpeedOfSound;
extern const gum::Path& kPathSettingsLcdBacklight;
extern const gum::Path& kPathSettingsLcdContrast;
extern const gum::Path& kPathSettingsAudioSyncSampleRate;
extern const gum::Path& kPathSettingsAudioSyncSourcesPrimary;
extern const gum::Path& kPathSettingsAudioSyncSourcesSecondary;
extern const gum::Path& kPathSettingsAudioSyncSourcesTertiary;
extern const gum::Path& kPathSettingsAudioSyncCurrentSrc;
extern const gum::Path& kPathSettingsAudioSyncSyncOk;
extern const gum::Path& kPathSettingsMiscellaneousLatency;
extern const gum::Path& kPathPresetsCurrentPreset;
extern const gum::Path& kPathPresetsCurrentPresetBackupname;
extern const gum::Path& kPathAboutTemperature;
extern const gum::Path& kPathAboutBattery;
extern const gum::Path& kPathAboutDeviceId;
extern const gum::Path& kPathAboutVersionArm;
extern const gum::Path& kPathAboutHealth;
extern const gum::Path& kPathAboutAdvancedGanging;
extern const gum::Path& kPathAboutMasterDspCycles;
extern const gum::Path& kPathAboutCoDspCycles;
extern const gum::Path& kPathSettingsNetworkMacAddress;
extern const gum::Path& kPathSettingsNetworkSubnetMask;
extern const gum::Path& kPathSettingsNetworkGateway;
extern const gum::Path& kPathSettingsNetworkIpAddress;
extern const gum::Path& kPathSettingsNetworkP2pRxPort;
extern const gum::Path& kPathSettingsNetworkAutoIp;
extern const gum::Path& kPathSettingsMeters;
extern const gum::Path& kPathAudioMixMtx;
extern const gum::Path (&kPathMixMtxOut)[8];
extern const gum::Path& kPathAudioGanging;
extern const gum::Path (&kPathGangingInGroup)[2];
extern const gum::Path (&kPathGangingOutGroup)[4];
extern const gum::Path& kPathLocalGangingInterDevice;
extern const gum::Path& kPathLocalGangingInterDeviceChannel;
extern const gum::Path& kPathLocalGangingInterDeviceFunction;
extern const gum::Path& kPathLocalNetworkAdapters;
// The Local IO element and its inputs' and outputs' settings (the channel
// labels among them).
extern const gum::Path& kPathAudioLocalIo;
extern const gum::Path& kPathAudioLocalIoInputs;
extern const gum::Path& kPathAudioLocalIoOutputs;

namespace model {

// Number of name and path constants, for cross-checks.
constexpr std::size_t kNameConstantCount = 140;
constexpr std::size_t kPathConstantCount = 101;

// Every name and path constant, in the order in which they are built (table
// entries one by one).
std::vector<const gum::PathName*> AllNameConstants();
std::vector<const gum::Path*> AllPathConstants();

// Builds every constant on first construction and destroys the paths when
// the last one goes at process exit (the "nifty counter" idiom).
class NameConstantsInit {
public:
    NameConstantsInit();
    ~NameConstantsInit();
    NameConstantsInit(const NameConstantsInit&) = delete;
    NameConstantsInit& operator=(const NameConstantsInit&) = delete;
};

}  // namespace model

static const model::NameConstantsInit s_modelNameConstantsInit;
