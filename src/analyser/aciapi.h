// The function table of LiveCapture's client library (AudioClient.dll): a
// plain C interface whose names begin with ACI_, loaded at run time from the
// program's own folder. Written from what the program needs of it: the
// names in the library's order, their argument counts (32-bit integers,
// 32-bit floats for smoothing and delay, float arrays and the callback) and
// results (32-bit integers; doubles for the smoothing and delay getters).
//
// SD_ACI_FUNCTIONS(X) calls X(name, result, (parameters), (arguments)) for
// each of the 88 functions, in the library's order.
#pragma once

#include <cstdint>

extern "C" {
// Called by the library on a thread of its own: kind (0 state changed,
// 1 spectrum data, 2 transfer-function data), channel, value.
typedef void (*AciCallback)(int32_t kind, int32_t channel, int32_t value);
}

// clang-format off
#define SD_ACI_FUNCTIONS(X) \
    X(ACI_SetCallbackFunction, int32_t, (AciCallback a1), (a1)) \
    X(ACI_Terminate, int32_t, (), ()) \
    X(ACI_GetVersion, int32_t, (), ()) \
    X(ACI_IsConnected, int32_t, (), ()) \
    X(ACI_GetServerIP, int32_t, (), ()) \
    X(ACI_GetCapabilites, int32_t, (), ()) \
    X(ACI_GetActiveView, int32_t, (), ()) \
    X(ACI_GetSampleRate, int32_t, (), ()) \
    X(ACI_GetNumberOfChannels, int32_t, (), ()) \
    X(ACI_Stop, int32_t, (), ()) \
    X(ACI_Pause, int32_t, (), ()) \
    X(ACI_Resume, int32_t, (), ()) \
    X(ACI_IsPaused, int32_t, (), ()) \
    X(ACI_StartRTA, int32_t, (), ()) \
    X(ACI_IsRTARunning, int32_t, (), ()) \
    X(ACI_SetRTAEnabledChannels, int32_t, (int32_t a1), (a1)) \
    X(ACI_GetRTAEnabledChannels, int32_t, (), ()) \
    X(ACI_SetRTAActiveChannel, int32_t, (int32_t a1), (a1)) \
    X(ACI_GetRTAActiveChannel, int32_t, (), ()) \
    X(ACI_SetRTAPPO, int32_t, (int32_t a1), (a1)) \
    X(ACI_GetRTAPPO, int32_t, (), ()) \
    X(ACI_GetRTAStartFreq, int32_t, (), ()) \
    X(ACI_GetRTAStopFreq, int32_t, (), ()) \
    X(ACI_SetRTAIntegrationTime, int32_t, (int32_t a1), (a1)) \
    X(ACI_GetRTAIntegrationTime, int32_t, (), ()) \
    X(ACI_SetRTANAverages, int32_t, (int32_t a1), (a1)) \
    X(ACI_GetRTANAverages, int32_t, (), ()) \
    X(ACI_SetRTAWeighting, int32_t, (int32_t a1), (a1)) \
    X(ACI_GetRTAWeighting, int32_t, (), ()) \
    X(ACI_GetRTADataLength, int32_t, (int32_t a1), (a1)) \
    X(ACI_GetRTAData, int32_t, (int32_t a1, float* a2, float* a3), (a1, a2, a3)) \
    X(ACI_StartTFn, int32_t, (), ()) \
    X(ACI_IsTFnRunning, int32_t, (), ()) \
    X(ACI_GetTFnChannelCount, int32_t, (), ()) \
    X(ACI_SetTFnActiveChannel, int32_t, (int32_t a1), (a1)) \
    X(ACI_GetTFnActiveChannel, int32_t, (), ()) \
    X(ACI_SetTFnEnabledChannels, int32_t, (int32_t a1), (a1)) \
    X(ACI_GetTFnEnabledChannels, int32_t, (), ()) \
    X(ACI_SetTFnFFTSize, int32_t, (int32_t a1), (a1)) \
    X(ACI_GetTFnFFTSize, int32_t, (), ()) \
    X(ACI_SetTFnFreqScale, int32_t, (int32_t a1, int32_t a2, int32_t a3), (a1, a2, a3)) \
    X(ACI_GetTFnStartFreq, int32_t, (), ()) \
    X(ACI_GetTFnStopFreq, int32_t, (), ()) \
    X(ACI_GetTFnPPO, int32_t, (), ()) \
    X(ACI_SetTFnUnwrappedPhase, int32_t, (int32_t a1), (a1)) \
    X(ACI_IsTFnPhaseUnwrapped, int32_t, (), ()) \
    X(ACI_SetTFnMeasRefChannel, int32_t, (int32_t a1, int32_t a2, int32_t a3), (a1, a2, a3)) \
    X(ACI_GetTFnMeasChannel, int32_t, (int32_t a1), (a1)) \
    X(ACI_GetTFnRefChannel, int32_t, (int32_t a1), (a1)) \
    X(ACI_SetTFnNAverages, int32_t, (int32_t a1), (a1)) \
    X(ACI_GetTFnNAverages, int32_t, (), ()) \
    X(ACI_SetTFnSmooth, int32_t, (int32_t a1, float a2), (a1, a2)) \
    X(ACI_GetTFnSmooth, double, (int32_t a1), (a1)) \
    X(ACI_SetTFnUserWeighting, int32_t, (int32_t a1), (a1)) \
    X(ACI_GetTFnUserWeighting, int32_t, (), ()) \
    X(ACI_SetTFnCoherenceThreshold, int32_t, (int32_t a1), (a1)) \
    X(ACI_GetTFnCoherenceThreshold, int32_t, (), ()) \
    X(ACI_SetTFnLevelThreshold, int32_t, (int32_t a1, int32_t a2), (a1, a2)) \
    X(ACI_GetTFnLevelThreshold, int32_t, (int32_t a1), (a1)) \
    X(ACI_FindTFnDelay, int32_t, (int32_t a1), (a1)) \
    X(ACI_SetTFnDelay, int32_t, (int32_t a1, float a2), (a1, a2)) \
    X(ACI_GetTFnDelay, double, (int32_t a1), (a1)) \
    X(ACI_SetTFnAutoDelayFinderMode, int32_t, (int32_t a1), (a1)) \
    X(ACI_GetTFnAutoDelayFinderMode, int32_t, (), ()) \
    X(ACI_SetTFnFFTWindow, int32_t, (int32_t a1, int32_t a2, int32_t a3), (a1, a2, a3)) \
    X(ACI_GetTFnFFTWindow, int32_t, (int32_t a1), (a1)) \
    X(ACI_IsTFnHalfWindow, int32_t, (), ()) \
    X(ACI_SetTFnWindowingMode, int32_t, (int32_t a1, int32_t a2), (a1, a2)) \
    X(ACI_GetTFnWindowingMode, int32_t, (int32_t a1), (a1)) \
    X(ACI_SetTFnTimeWindowStart, int32_t, (int32_t a1, int32_t a2), (a1, a2)) \
    X(ACI_GetTFnTimeWindowStart, int32_t, (int32_t a1), (a1)) \
    X(ACI_SetTFnTimeWindow, int32_t, (int32_t a1, int32_t a2), (a1, a2)) \
    X(ACI_GetTFnTimeWindow, int32_t, (int32_t a1), (a1)) \
    X(ACI_SetTFnSmallTimeWindow, int32_t, (int32_t a1, int32_t a2), (a1, a2)) \
    X(ACI_GetTFnSmallTimeWindow, int32_t, (int32_t a1), (a1)) \
    X(ACI_GetTFnDataLength, int32_t, (int32_t a1), (a1)) \
    X(ACI_GetTFnData, int32_t, (int32_t a1, float* a2, float* a3, float* a4, float* a5, float* a6), (a1, a2, a3, a4, a5, a6)) \
    X(ACI_SetTFnIRUpdateRate, int32_t, (int32_t a1), (a1)) \
    X(ACI_GetTFnIRUpdateRate, int32_t, (), ()) \
    X(ACI_SetTFnIRType, int32_t, (int32_t a1), (a1)) \
    X(ACI_GetTFnIRType, int32_t, (), ()) \
    X(ACI_GetTFnIRLength, int32_t, (), ()) \
    X(ACI_GetTFnIR, int32_t, (float* a1), (a1)) \
    X(ACI_GetLevels, int32_t, (float* a1), (a1)) \
    X(ACI_GetLevels2, int32_t, (float* a1, float* a2, float* a3, float* a4, float* a5), (a1, a2, a3, a4, a5)) \
    X(ACI_StartGenerator, int32_t, (), ()) \
    X(ACI_StopGenerator, int32_t, (), ()) \
    X(ACI_IsGeneratorRunning, int32_t, (), ())

// clang-format on

constexpr int kAciFunctionCount = 88;

// One function-pointer type per library function: ACI_GetVersion_fn, ...
#define SD_ACI_POINTER_TYPE(name, result, params, args) extern "C" typedef result(*name##_fn) params;
SD_ACI_FUNCTIONS(SD_ACI_POINTER_TYPE)
#undef SD_ACI_POINTER_TYPE
