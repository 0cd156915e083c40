// The parameter tree of one amplifier, per model.
#pragma once

#include "gum/element.h"

#include <memory>
#include <wx/string.h>

// Builds the whole subtree of a device (Presets, Audio, Settings, Security,
// About) for a brand, a model and its channel counts (2 or 4 inputs; 4, 6 or
// 8 outputs). The model becomes the device element's extended type.
std::shared_ptr<gum::Element> BuildDeviceModelTemplate(const wxString& name, const wxString& brand,
                                                       const wxString& model, unsigned inputs,
                                                       unsigned outputs);

// The six per-model wrappers that the template registry calls by model name.
std::shared_ptr<gum::Element> BuildK2_26Template(const wxString& name);
std::shared_ptr<gum::Element> BuildK2_48Template(const wxString& name);
std::shared_ptr<gum::Element> BuildM2Template(const wxString& name);
std::shared_ptr<gum::Element> BuildK3_48Template(const wxString& name);
std::shared_ptr<gum::Element> BuildT3_10Template(const wxString& name);
std::shared_ptr<gum::Element> BuildW44Template(const wxString& name);

namespace model {

// One row of the model table. `key` is the registry key; `model` the device
// element's extended type (they differ only for the second brand's model).
struct DeviceModelInfo {
    const char* key;  // UTF-8
    const char* brand;
    const char* model;  // UTF-8
    unsigned inputs;
    unsigned outputs;
    std::shared_ptr<gum::Element> (*builder)(const wxString&);
};

// The six models in the system's model-index order.
constexpr std::size_t kDeviceModelCount = 6;
extern const DeviceModelInfo kDeviceModels[kDeviceModelCount];

// The model row whose device extended type is `exType`, or null.
const DeviceModelInfo* FindModelByExType(const wxString& exType);

}  // namespace model
