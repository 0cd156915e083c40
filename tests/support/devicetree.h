// A GUI test fixture with an object tree: the tree and the device-model
// templates are set up for each test, and AddDevice puts a device of any
// model under /Global/Project/Devices the way the device link does.
#pragma once

#include "gum/guarded.h"
#include "gum/path.h"
#include "gum/tree.h"
#include "support/guitest.h"

namespace guitest {

// The level the device link reads and writes the tree at.
constexpr int kLinkLevel = 7;

// Writes `value` at `path` as the device link does, through `link`, the
// proxy that stands for it in a test (every other proxy hears the change);
// whether the tree took it.
template <typename T>
bool LinkWrite(gum::Proxy* link, const gum::Path& path, const T& value)
{
    return gum::GuardedSet<T>(gum::Tree::Get(), kLinkLevel, link, path, &gum::Property::SetValue, value);
}

// Reads the value at `path` as the device link does into `value`; whether
// there was one to read.
template <typename T>
bool LinkRead(const gum::Path& path, T& value)
{
    return gum::GuardedGet<T>(gum::Tree::Get(), kLinkLevel, path, &gum::Property::GetValue, value);
}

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
