// The table of the property records an amplifier reports: for each record
// id, where its value goes below the device element, how its value bytes
// are encoded and the kind of result it becomes. Used by the record
// decoding (decode.cpp) only.
#pragma once

#include "gum/path.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace IComm {
namespace decoding {

constexpr uint32_t kMeterFirst = 0x20D2;
constexpr uint32_t kMeterLast = 0x20E5;
constexpr uint32_t kAboutTemperature = 0x1000;
constexpr uint32_t kAboutBattery = 0x1001;
constexpr size_t kInputChannels = 4;
constexpr size_t kOutputChannels = 8;
constexpr int kPresetCategories = 10;
constexpr int kPresetsPerCategory = 10;

// How the value bytes of a record become tree values.
enum class Enc {
    Text16,
    Text32,    // UTF-16 up to the first 0 unit, at most 16 / 32 units
    I8,        // first byte, signed, as an integer
    LowI8,     // first byte, signed, as an 8-bit integer
    Flag,      // u32 != 0
    ByteFlag,  // u8 != 0
    Float,
    FloatDiv10,
    FloatDiv1000,
    I64,        // status counters
    U32Int,     // DSP cycles
    MaxLevel,   // amplifier index 0..3 shifted by one
    Humidity,   // an integer in the oldest layout, else a float
    Gain,       // linear factor, negative for reversed polarity
    SyncState,  // current source and the sync flag in one word
    Geq,
    Peq,
    Xover,
    Mix,
    InDelay,
    OutDelay,
    Meters,
    Compressor,
    Limiter,
    DrvAlign,
    DeviceAccess,
    PresetAccess,
    CurrentPreset,
    GangGroup,
    InputMeter,
    CompressorMeter,
    CompressorOutMeter,
    OutputMeter,
};

struct Entry {
    gum::Path rel;  // below the device element
    Enc enc;
    int kind;
};

using Table = std::unordered_map<uint32_t, Entry>;

// Every record the decoding knows, built once.
const Table& Ids();

}  // namespace decoding
}  // namespace IComm
