// A GUI test fixture with an object tree: the tree and the device-model
// templates are set up for each test, and AddDevice puts a device of any
// model under /Global/Project/Devices the way the device link does.
#pragma once

#include "gum/path.h"
#include "support/guitest.h"

namespace guitest {

// The model names by model index 0..5.
wxString ModelName(int modelIndex);

class DeviceTreeTest : public FrameTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Adds a device node named `name` whose extended type is the model's
    // name, tells the proxies, and returns its path; an empty path when the
    // model index is unknown or the node cannot be built.
    gum::Path AddDevice(int modelIndex, const wxString& name = "1234ABCD");
};

}  // namespace guitest
