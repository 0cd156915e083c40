// The paths of one amplifier's tree, read and built by what their
// components mean instead of by their positions:
//
//   /Global/Project/Devices/<device>/<section>/<area>/<channel>/<element>/<part>:<property>
//   /Global/Project/Devices/12AB/Audio/Outputs/Out 3/PEQ/Band 2:Gain
//
// device "12AB", section "Audio" (or "About", "Settings", "Presets"), area
// "Outputs" (or "Inputs", "Mix Mtx", "Local IO"), channel "Out 3", element
// "PEQ", part "Band 2", property "Gain". A component the path does not
// reach reads as the empty name.
//
// Components are returned as stored: a `$` variable ("$SELECTED_CHN_OUT")
// stays a variable; callers that need the selected name resolve it.
#pragma once

#include <cstddef>

#include "gum/path.h"

namespace model {

class DevicePath {
public:
    // Positions of the components from the root.
    static constexpr std::size_t kDevice = 3;
    static constexpr std::size_t kSection = 4;
    static constexpr std::size_t kArea = 5;
    static constexpr std::size_t kChannel = 6;
    static constexpr std::size_t kElement = 7;
    static constexpr std::size_t kPart = 8;

    // A view of `path`, which must outlive it.
    explicit DevicePath(const gum::Path& path) : m_path(path), m_first(kDevice) {}
    DevicePath(gum::Path&&) = delete;
    // A view of a path below the devices node ("<device>/Audio/..."), as
    // gang members are kept; it is in a device's tree when it names one.
    static DevicePath BelowDevices(const gum::Path& member) { return DevicePath(member, 0); }
    static DevicePath BelowDevices(gum::Path&&) = delete;

    // /Global/Project/Devices/<device>.
    static gum::Path MakeNode(gum::PathName device);
    // /Global/Project/Devices/<device>/Audio/<area>/<channel>.
    static gum::Path MakeChannel(gum::PathName device, gum::PathName area, gum::PathName channel);
    // The channel's element: .../Audio/<area>/<channel>/<element>.
    static gum::Path MakeElement(gum::PathName device, gum::PathName area, gum::PathName channel,
                                 gum::PathName element);
    // The settings of the device's inputs or outputs in its Local IO element
    // (.../Audio/Local IO/Inputs, the channels' labels among them), with a
    // property.
    static gum::Path MakeLocalIo(gum::PathName device, bool inputs, const wxString& property = wxString());
    // An element of the selected input or output of the selected device
    // ($SELECTED_DEVICE, $SELECTED_CHN_IN or $SELECTED_CHN_OUT).
    static gum::Path SelectedInput(gum::PathName element);
    static gum::Path SelectedOutput(gum::PathName element);

    // The path lies in a device's tree (or is its node): it starts with
    // /Global/Project/Devices/<device>.
    bool InDevice() const;
    // The path is a device node (an element path, nothing below the device).
    bool IsNode() const;
    // The path reaches a channel of the audio section: Audio/<area>/<channel>
    // with the inputs, the outputs or the mix matrix as area (not Local IO,
    // whose children are the inputs' and outputs' settings).
    bool InChannel() const;

    // The path goes down to a section, a channel or a channel's element.
    bool HasSection() const { return Reaches(kSection); }
    bool HasChannel() const { return Reaches(kChannel); }
    bool HasElement() const { return Reaches(kElement); }

    gum::PathName Device() const { return At(kDevice); }
    gum::PathName Section() const { return At(kSection); }
    gum::PathName Area() const { return At(kArea); }
    gum::PathName Channel() const { return At(kChannel); }
    gum::PathName Element() const { return At(kElement); }
    gum::PathName Part() const { return At(kPart); }
    gum::PathName Property() const { return m_path.GetProperty(); }
    // The area is the inputs, the outputs or the mix matrix.
    bool IsInput() const;
    bool IsOutput() const;
    bool IsMix() const;

    // The device node of a path in a device's tree (of a path below the
    // devices node: "<device>"); the root otherwise.
    gum::Path NodePath() const;
    // The same path (property included, not recursive) with another device
    // or another channel; the path unchanged when it does not reach it.
    gum::Path WithDevice(gum::PathName device) const { return With(kDevice, device); }
    gum::Path WithChannel(gum::PathName channel) const { return With(kChannel, channel); }
    gum::Path WithElement(gum::PathName element) const { return With(kElement, element); }
    // The same path (property included, not recursive) with the components
    // from the device on replaced by those of `member`, a path below the
    // devices node, and the components below them kept: a gang member
    // "34CD/Audio/Outputs/Out 1" turns .../12AB/Audio/Outputs/Out 3/PEQ:Gain
    // into .../34CD/Audio/Outputs/Out 1/PEQ:Gain. The path unchanged when it
    // does not reach the devices node.
    gum::Path WithMember(const gum::Path& member) const;

    // Of a path in a device's tree: the path below the devices node down to
    // the channel ("<device>/Audio/<area>/<channel>", as a channel gang keeps
    // its members) or down to the element ("<device>/Audio/<area>/<channel>/
    // <element>", a function gang's member), without property; the root when
    // the path does not reach that far.
    gum::Path ChannelMember() const { return Below(kChannel); }
    gum::Path ElementMember() const { return Below(kElement); }
    // Of a path in a device's tree: what lies below the device node, property
    // included ("Audio/Outputs/Out 3:Layout"; the root with the property for
    // a property of the node itself). It names the same setting on every
    // device of a model.
    gum::Path BelowNode() const;

private:
    DevicePath(const gum::Path& path, std::size_t first) : m_path(path), m_first(first) {}
    // The component at position `i` of a full path.
    gum::PathName At(std::size_t i) const
    {
        const std::size_t at = i - kDevice + m_first;
        return at < m_path.Size() ? m_path.GetComponent(at) : gum::PathName();
    }
    bool Reaches(std::size_t i) const { return i - kDevice + m_first < m_path.Size(); }
    gum::Path With(std::size_t index, gum::PathName name) const;
    // The components from the device down to position `last`.
    gum::Path Below(std::size_t last) const;

    const gum::Path& m_path;
    std::size_t m_first;  // where the device name stands in m_path
};

}  // namespace model
