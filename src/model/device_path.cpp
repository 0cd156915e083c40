/*
 * Builds device tree paths from component names and takes existing ones apart by position. The
 * Make functions extend one another, from node to channel to element. The queries and rewrites
 * count from m_first, the index of the device name: 3 in a full path, 0 in one that starts below
 * the devices node. Rewrites assemble a new path and leave the viewed one unchanged.
 */
#include "model/device_path.h"

#include "model/names.h"

namespace model {

gum::Path DevicePath::MakeNode(gum::PathName device)
{
    // A local copy, so that appending does not alter the shared constant.
    gum::Path p = gum::DevicesPath;
    p.Append(device);
    return p;
}

gum::Path DevicePath::MakeChannel(gum::PathName device, gum::PathName area, gum::PathName channel)
{
    gum::Path p = MakeNode(device);
    p.Append(kNameAudio);
    p.Append(area);
    p.Append(channel);
    return p;
}

gum::Path DevicePath::MakeElement(gum::PathName device, gum::PathName area, gum::PathName channel,
                                  gum::PathName element)
{
    gum::Path p = MakeChannel(device, area, channel);
    p.Append(element);
    return p;
}

gum::Path DevicePath::MakeLocalIo(gum::PathName device, bool inputs, const wxString& property)
{
    return MakeNode(device) + (inputs ? kPathAudioLocalIoInputs : kPathAudioLocalIoOutputs) +
           gum::Path(wxString(), property);
}

gum::Path DevicePath::SelectedInput(gum::PathName element)
{
    return MakeElement(kNameSelectedDevice, kNameInputs, kNameSelectedChnIn, element);
}

gum::Path DevicePath::SelectedOutput(gum::PathName element)
{
    return MakeElement(kNameSelectedDevice, kNameOutputs, kNameSelectedChnOut, element);
}

bool DevicePath::InDevice() const
{
    // Without a prefix to compare, a single component is enough to name a device.
    if (m_first == 0)
        return !m_path.IsRoot();
    const gum::Path& devices = gum::DevicesPath;
    // Equal length means the devices node itself, which names no device. The check also keeps the
    // component reads below in range.
    if (m_path.Size() <= devices.Size())
        return false;
    for (std::size_t i = 0; i < devices.Size(); ++i)
        if (m_path.GetComponent(i) != devices.GetComponent(i))
            return false;
    return true;
}

bool DevicePath::IsNode() const
{
    return m_path.Size() == m_first + 1 && m_path.IsElementPath() && InDevice();
}

bool DevicePath::InChannel() const
{
    return !gum::IsEmptyName(Channel()) && gum::NamesEqual(Section(), kNameAudio) &&
           (IsInput() || IsOutput() || IsMix()) && InDevice();
}

bool DevicePath::IsInput() const
{
    return gum::NamesEqual(Area(), kNameInputs);
}

bool DevicePath::IsOutput() const
{
    return gum::NamesEqual(Area(), kNameOutputs);
}

bool DevicePath::IsMix() const
{
    return gum::NamesEqual(Area(), kNameMixMtx);
}

gum::Path DevicePath::NodePath() const
{
    return InDevice() ? m_path.SubPath(0, static_cast<int>(m_first + 1)) : gum::Path();
}

gum::Path DevicePath::With(std::size_t index, gum::PathName name) const
{
    // For kChannel (6) this gives index 6 in a full path, and 6 - 3 + 0 = 3 in one below the
    // devices node.
    const std::size_t at = index - kDevice + m_first;
    if (at >= m_path.Size())
        return m_path;
    gum::Path out;
    for (std::size_t i = 0; i < m_path.Size(); ++i)
        out.Append(i == at ? name : m_path.GetComponent(i));
    out.SetProperty(m_path.GetProperty());
    return out;
}

gum::Path DevicePath::WithMember(const gum::Path& member) const
{
    if (m_path.Size() < m_first)
        return m_path;
    gum::Path out;
    for (std::size_t i = 0; i < m_first; ++i)
        out.Append(m_path.GetComponent(i));
    for (gum::PathName c : member.GetComponents())
        out.Append(c);
    // With a member of four components this resumes at 3 + 4 = 7, the element. A member reaching
    // past the path's end leaves nothing to copy.
    for (std::size_t i = m_first + member.Size(); i < m_path.Size(); ++i)
        out.Append(m_path.GetComponent(i));
    out.SetProperty(m_path.GetProperty());
    return out;
}

gum::Path DevicePath::Below(std::size_t last) const
{
    // The second argument is a count: down to kChannel it is 6 - 3 + 1 = 4 components.
    return m_path.SubPath(m_first, static_cast<int>(last - kDevice + 1));
}

gum::Path DevicePath::BelowNode() const
{
    gum::Path out;
    for (std::size_t i = m_first + 1; i < m_path.Size(); ++i)
        out.Append(m_path.GetComponent(i));
    out.SetProperty(m_path.GetProperty());
    return out;
}

}  // namespace model
