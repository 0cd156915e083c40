/*
 * Fills the object model's template registry by pairing extended type names with the functions
 * that build their subtrees. The component types are registered first, then the device models,
 * whose keys and builders come from kDeviceModels.
 */
#include "model/registry.h"

#include "model/device_model.h"
#include "model/templates.h"

#include "gum/tree.h"

namespace model {

void RegisterTemplates()
{
    gum::Tree::RegisterTemplate("Network adapter", &BuildNetworkAdapterTemplate);
    gum::Tree::RegisterTemplate("GEQ", &BuildGeqTemplate);
    gum::Tree::RegisterTemplate("PEQ", &BuildPeqTemplate);
    gum::Tree::RegisterTemplate("X-over", &BuildXoverTemplate);
    gum::Tree::RegisterTemplate("Compressor", &BuildCompressorTemplate);
    gum::Tree::RegisterTemplate("Limiter", &BuildLimiterTemplate);
    gum::Tree::RegisterTemplate("FIR filter", &BuildFirFilterTemplate);
    // The models in registration order (rows of the model table).
    for (std::size_t row : {0, 1, 3, 4, 5, 2}) {
        // Row 2 comes last, so registration order differs from table order.
        const DeviceModelInfo& info = kDeviceModels[row];
        gum::Tree::RegisterTemplate(wxString::FromUTF8(info.key), info.builder);
    }
}

}  // namespace model
