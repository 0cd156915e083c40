// Preset file reader and device preset decoders on arbitrary bytes.
//
// The input is read as a whole preset file; an accepted file is decoded and
// packed again. The same bytes, after a two-byte prefix choosing the model and
// the format, are also handed to the device preset conversion directly.
#include "preset/presetconvert.h"
#include "preset/presetfile.h"
#include "preset/presetformat.h"

#include <wx/log.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        wxLog::EnableLogging(false);  // the group-mask warning would flood the output
        return true;
    }();
    (void)quiet;

    auto image = std::make_unique<PresetImage>();
    const PresetFileReadResult file = ParsePresetFile({data, size});
    if (file.status == PresetFileStatus::Ok) {
        int inputs = 0, outputs = 0;
        if (!PresetModelChannels(file.data.model, inputs, outputs))
            std::abort();
        ResetPresetImage(*image, inputs);
        if (!ConvertDevicePreset(*image, file.data.bytes, file.data.model, file.data.format))
            std::abort();
        const PresetFileData again = BuildPresetFileData(*image, file.data.model);
        if (again.size() != PresetImageSize(file.data.model))
            std::abort();
    }

    if (size >= 2) {
        const int model = data[0] % 8 - 1;  // -1 to 6: includes models that do not exist
        const std::uint32_t format = data[1] % 12;
        ResetPresetImage(*image, 4);
        ConvertDevicePreset(*image, {data + 2, size - 2}, model, format);
    }
    return 0;
}
