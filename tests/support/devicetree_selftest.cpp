// The tree fixture builds every model's device.
#include "gum/tree.h"
#include "support/devicetree.h"

namespace {

class DeviceTree : public guitest::DeviceTreeTest {};

TEST_F(DeviceTree, BuildsADeviceOfEveryModel)
{
    const int inputs[] = {2, 4, 4, 4, 4, 4};
    for (int model = 0; model < 6; ++model) {
        const wxString name = wxString::Format("DEV%d", model);
        const gum::Path path = AddDevice(model, name);
        ASSERT_EQ(path.GetLast().Text(), name) << model;
        const gum::ElementPtr device = gum::Tree::Get()->GetElement(path);
        ASSERT_TRUE(device) << model;
        // The last input of the model exists, the one after it does not.
        const gum::Path lastIn =
            path + gum::Path(wxString::Format("Audio/Inputs/In %c", char('A' + inputs[model] - 1)));
        EXPECT_TRUE(gum::Tree::Get()->GetElement(lastIn)) << model;
        const gum::Path beyond =
            path + gum::Path(wxString::Format("Audio/Inputs/In %c", char('A' + inputs[model])));
        EXPECT_FALSE(gum::Tree::Get()->GetElement(beyond)) << model;
    }
    EXPECT_EQ(AddDevice(6).Size(), 0u);
}

}  // namespace
