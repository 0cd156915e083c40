/*
 * Surrounds each GUI test with an object tree and fills it with devices on request. The tree and
 * its templates are ready before the frame is set up, and AddDevice relies on both when it turns a
 * model index into a node. Failures there come back as an empty path.
 */
#include "support/devicetree.h"

#include "gum/tree.h"
#include "model/registry.h"

namespace guitest {

wxString ModelName(int modelIndex)
{
    static const char* const names[] = {"Sorvani-K\u00b2 26", "Sorvani-K\u00b2 48", "Sorvani-M\u00b2",
                                        "Sorvani-K\u00b3 48", "Sorvani-T\u00b3 10", "Pellan W44"};
    if (modelIndex < 0 || modelIndex > 5)
        return {};
    return wxString::FromUTF8(names[modelIndex]);
}

void DeviceTreeTest::SetUp()
{
    gum::Init();
    model::RegisterTemplates();
    FrameTest::SetUp();
}

void DeviceTreeTest::TearDown()
{
    FrameTest::TearDown();  // windows (and their proxies) go first
    gum::Shutdown();
}

gum::Path DeviceTreeTest::AddDevice(int modelIndex, const wxString& name)
{
    const wxString model = ModelName(modelIndex);
    gum::Tree* tree = gum::Tree::Get();
    if (model.empty() || !tree)
        return gum::Path();
    const gum::ElementPtr device = gum::Tree::CreateElement(name, model);
    const gum::ElementPtr devices = tree->GetElement(gum::DevicesPath);
    // Insertion comes before the notice below, so proxies that look up the path find the node.
    if (!device || !devices || !gum::Tree::InsertElement(*devices, device))
        return gum::Path();
    const gum::Path path = gum::DevicesPath + gum::Path(name);
    tree->NotifyProxies(nullptr, path, &gum::Proxy::OnElementAdded);
    return path;
}

}  // namespace guitest
