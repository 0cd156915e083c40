/*
 * Carries whole device set-ups between packed preset data and the live object tree. Reading and
 * applying each open their own gum::Proxy, settle the model from the element's extended type, and
 * pass a TreeAccess to the shared transfer code, which converts the fields and calls back for
 * every property. Creating a device is no separate path: default data is applied where no element
 * exists yet, and the apply step adds the element first.
 */
#include "preset/virtualdevice.h"

#include "preset/accesslocks.h"
#include "preset/presetformat.h"
#include "preset/presettree.h"
#include "gum/guarded.h"
#include "gum/proxy.h"
#include "gum/tree.h"

#include <memory>

namespace {

// The device's properties through the tree, with the access checks of a
// client at the GUI level, telling the other clients of every change.
class TreeAccess : public PresetTreeAccess {
public:
    TreeAccess(gum::Proxy& proxy, const gum::Path& device) : proxy_(proxy), device_(device) {}
    gum::PropertyPtr Find(const gum::Path& relative, bool write) override
    {
        gum::Tree* tree = gum::Tree::Get();
        if (!tree)
            return nullptr;
        // The lookup runs at the proxy's level, so a property out of reach comes back null and the
        // caller's Get or Set returns false.
        return gum::GuardedLookup(tree, proxy_.GetLevel(), device_ + relative, write, nullptr);
    }
    void Changed(const gum::Path& relative) override
    {
        if (gum::Tree* tree = gum::Tree::Get())
            tree->Notify(&proxy_, device_ + relative);
    }
    bool ReadAccessWords(std::array<std::uint64_t, 13>& words) override
    {
        words = IComm::ReadPresetAccessFlags(proxy_, device_);
        // True makes these words count; the base class returns false, which leaves the image's own
        // words in place.
        return true;
    }
    // As the amplifier's own report would, with this call's client as writer.
    void WriteAccessWords(const std::array<std::uint64_t, 13>& words) override
    {
        IComm::WritePresetAccessFlags(proxy_, device_, words);
    }

private:
    // Held by reference, so the proxy must outlive this object; both users declare it earlier in
    // the same scope.
    gum::Proxy& proxy_;
    gum::Path device_;
};

int g_virtualDeviceCounter = 0;

}  // namespace

PresetFileData ReadPresetImageFromDevice(const gum::Path& devicePath, bool newTimestamp)
{
    gum::Proxy proxy;
    wxString exType;
    if (!proxy.ElementExists(devicePath) || !proxy.GetElementExType(devicePath, exType)) {
        PresetFileData none;
        none.format = kPresetFormatWritten;
        return none;
    }
    TreeAccess access(proxy, devicePath);
    return CapturePresetImage(access, exType, newTimestamp);
}

bool ApplyPresetImage(const gum::Path& devicePath, const PresetFileData& data, const wxString& presetSource,
                      bool channelsOnly)
{
    gum::Proxy proxy;
    int model;
    // An existing element's own model wins over the data's: data of model 2 applied to a model 4
    // element is written as for model 4.
    if (proxy.ElementExists(devicePath)) {
        wxString exType;
        if (!proxy.GetElementExType(devicePath, exType))
            return false;
        model = PresetModelFromType(exType);
        if (model < 0)
            return false;
    } else {
        model = data.model;
        // The name is tested first, so the tree is never asked to add an element with an empty
        // type.
        if (PresetModelTypeName(model).empty() || !proxy.AddElement(devicePath, PresetModelTypeName(model)))
            return false;
    }
    TreeAccess access(proxy, devicePath);
    ApplyPresetData(access, model, data, presetSource, channelsOnly);
    return true;
}

wxString NextVirtualDeviceName()
{
    // The number is used up on each call, even if the creation that asked for it fails.
    return wxString::Format("Virtual device #%d", g_virtualDeviceCounter++);
}

bool CreateVirtualDevice(int model)
{
    int inputs = 0, outputs = 0;
    if (!PresetModelChannels(model, inputs, outputs))
        return false;
    auto image = std::make_unique<PresetImage>();
    InitPresetImage(*image, inputs);
    const PresetFileData data = BuildPresetFileData(*image, model);
    if (data.empty())
        return false;
    gum::Path path("/Global/Project/Devices");
    path.Append(gum::Intern(NextVirtualDeviceName()));
    // With no element at this path, the apply step creates one from the model stored in the data.
    return ApplyPresetImage(path, data, wxString(), false);
}
