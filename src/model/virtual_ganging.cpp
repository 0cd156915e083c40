/*
 * Carries a property change on one channel of a virtual device over to the other channels in its
 * gang group. The constructor subscribes to device nodes; when a virtual node appears or goes, the
 * element handlers add or drop recursive subscriptions to its input and output channels.
 * OnPropertyChanged then identifies the channel, looks up its group mask in the device and copies
 * the property to the group's other members.
 */
#include "model/virtual_ganging.h"

#include "model/device_path.h"
#include "model/names.h"

#include "gum/guarded.h"
#include "gum/tree.h"

#include <cstring>

namespace {

// How many gang group masks are read and how many channels are looked at,
// per side, for each model (by the device element's extended type).
struct GangLayout {
    const char* model;  // UTF-8
    unsigned inputGroups;
    unsigned inputChannels;
    unsigned outputGroups;
    unsigned outputChannels;
};

// The group counts must not exceed the ganging path tables in names.h, which hold 2 input and 4
// output entries.
const GangLayout kGangLayouts[] = {
    {"Sorvani-K² 26", 1, 2, 3, 6}, {"Sorvani-K² 48", 2, 4, 4, 8}, {"Sorvani-K³ 48", 2, 4, 4, 8},
    {"Sorvani-M²", 2, 4, 4, 8},    {"Sorvani-T³ 10", 2, 4, 2, 4}, {"W44", 2, 4, 2, 4},
};

const wxString kVirtualPrefix = "Virtual";

bool IsVirtualNode(const gum::Path& path)
{
    return gum::ResolveName(path.GetLast()).Text().StartsWith(kVirtualPrefix);
}

// Adding and removing a node both build their filters here, so that the unsubscription matches the
// subscription.
gum::Path ChannelsFilter(const gum::Path& device, const gum::Path& side)
{
    gum::Path filter = device + side + kPathWildcard;
    filter.SetRecursive(true);
    return filter;
}

// The channel index of a channel name: "In A".."In D" by letter, "Out 1".."Out 8"
// by digit; -1 for a name that is neither.
int ChannelIndex(const wxString& name, bool input)
{
    if (input) {
        if (name.length() != 4 || !name.StartsWith("In ") || name[3] < 'A' || name[3] > 'Z')
            return -1;
        // "In C" gives 2. Letters beyond the model's channels pass here and are rejected by the
        // caller's range check.
        return static_cast<int>(name[3].GetValue() - 'A');
    }
    if (name.length() != 5 || !name.StartsWith("Out ") || name[4] < '1' || name[4] > '9')
        return -1;
    return static_cast<int>(name[4].GetValue() - '1');
}

}  // namespace

VirtualDeviceGanging::VirtualDeviceGanging()
{
    Subscribe(gum::AnyDevicePath, nullptr);
}

VirtualDeviceGanging::~VirtualDeviceGanging() = default;

void VirtualDeviceGanging::OnElementAdded(const gum::Path& path)
{
    if (!IsVirtualNode(path))
        return;
    Subscribe(ChannelsFilter(path, kPathAudioInputs), nullptr);
    Subscribe(ChannelsFilter(path, kPathAudioOutputs), nullptr);
}

void VirtualDeviceGanging::OnElementRemoved(const gum::Path& path)
{
    if (!IsVirtualNode(path))
        return;
    Unsubscribe(ChannelsFilter(path, kPathAudioInputs), nullptr);
    Unsubscribe(ChannelsFilter(path, kPathAudioOutputs), nullptr);
}

void VirtualDeviceGanging::OnPropertyChanged(const gum::Path& path)
{
    // Global/Project/Devices/<node>/Audio/<Inputs|Outputs>/<channel>/...:property
    const model::DevicePath changed(path);
    if (!changed.InChannel())
        return;
    // Mute is left out of ganging, so each channel keeps its own mute state.
    if (gum::NamesEqual(path.GetLast(), kNameMute))
        return;
    const gum::Path device = changed.NodePath();
    const bool input = changed.IsInput();

    unsigned groups = 0;
    unsigned channels = 0;
    wxString exType;
    // If the type can't be read or isn't listed, both counts stay 0 and the range check below ends
    // the call.
    if (GetElementExType(device, exType, nullptr)) {
        for (const GangLayout& layout : kGangLayouts) {
            if (exType == wxString::FromUTF8(layout.model)) {
                groups = input ? layout.inputGroups : layout.outputGroups;
                channels = input ? layout.inputChannels : layout.outputChannels;
                break;
            }
        }
    }

    const int c = ChannelIndex(gum::ResolveName(changed.Channel()).Text(), input);
    if (c < 0 || c >= static_cast<int>(channels))
        return;
    const uint32_t bit = 1u << c;

    // The first group, in order, that holds the changed channel.
    uint32_t mask = 0;
    for (unsigned g = 0; g < groups; ++g) {
        int32_t value = 0;
        const gum::Path& maskPath = input ? kPathGangingInGroup[g] : kPathGangingOutGroup[g];
        // A mask that can't be read counts as an empty group, and the search goes on.
        if (!gum::GuardedGet<int32_t>(gum::Tree::Get(), GetLevel(), device + maskPath,
                                      &gum::Property::GetValue, value, nullptr))
            value = 0;
        if (static_cast<uint32_t>(value) & bit) {
            mask = static_cast<uint32_t>(value);
            break;
        }
    }
    if (mask == 0)
        return;

    for (unsigned i = 0; i < channels; ++i) {
        // Skips the source channel and non-members. With output mask 12 (bits 2 and 3), a change
        // on "Out 3" is copied to "Out 4" only; bits beyond the model's channels are never
        // reached.
        if (static_cast<int>(i) == c || !(mask & (1u << i)))
            continue;
        Copy(path, changed.WithChannel(input ? kNameIn[i] : kNameOut[i]), nullptr);
    }
}
