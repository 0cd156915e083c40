// What the clicks on the ganging page change: the pair of clicks that picks
// a source and then gangs, links, merges or separates it with a second
// item, on the level of devices, channels or functions, with the settings
// copied to whatever joins a gang and the gang stores written.
#include "gui/overview/gangpanel.h"

#include <algorithm>
#include <array>
#include <span>

#include <wx/log.h>
#include <wx/msgdlg.h>

#include "links/device.h"
#include "links/listener.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "model/device_model.h"
#include "model/device_path.h"
#include "model/gui_paths.h"
#include "model/names.h"
#include "preset/accesslocks.h"
#include "preset/presetformat.h"
#include "widgets/titlefit.h"

using namespace gang;

namespace {

gum::Tree* T()
{
    return gum::Tree::Get();
}

// Adds the device's element name to the common devices path. The inter-device group stores keep
// paths without that prefix, so it is put on only when settings are read or written.
gum::Path DevicePathOf(gum::PathName name)
{
    return gum::DevicesPath + gum::Path(name);
}

// Maps a zero-based channel to its element name in the tree: inputs get letters and outputs
// one-based numbers, so channel 2 becomes "In C" or "Out 3". MemberChannel is the reverse, and the
// two must change together.
wxString ChannelElementName(bool input, int c)
{
    return input ? wxString::Format("In %c", static_cast<char>('A' + c)) : wxString::Format("Out %d", c + 1);
}

// Channel of a member path (/{device}/Audio/{Inputs|Outputs|Mix Mtx}/{In x|Out n}...).
int MemberChannel(const gum::Path& p)
{
    const gum::PathName channel = model::DevicePath::BelowDevices(p).Channel();
    // A path that stops above the channel level has no channel name, and -1 says so.
    if (gum::IsEmptyName(channel))
        return -1;
    const wxString n = gum::ResolveName(channel).Text();
    // The exact length admits one character after the prefix: "In C" gives 'C' - 'A' = 2. Longer
    // names fall through to -1.
    if (n.length() == 4 && n.StartsWith("In "))
        return n[3] - 'A';
    // The digit is one-based, so "Out 3" gives '3' - '1' = 2, while "Out 10" has six characters
    // and gives -1.
    if (n.length() == 5 && n.StartsWith("Out "))
        return n[4] - '1';
    return -1;
}

}  // namespace

// A copy of settings onto a joining member. An equal value is no failure;
// any other refusal stops the operation and is a status record: the line in
// the log and the same in the status bar, as the user who asked for the
// gang sees nothing else of it.
bool GangPanel::CopyOrStop(const gum::Path& from, const gum::Path& to)
{
    gum::Error err;
    // The error code is looked at only when Copy returns false. Two members that already agree
    // therefore still count as copied, and the gang can be formed.
    if (Copy(from, to, &err) || err.GetCode() == gum::kValueUnchanged)
        return true;
    wxLogStatus("Ganging failed: %s", err.GetMessage());
    return false;
}

// Brings one row's device in line with another before the two share a gang. Both arguments are row
// indices and must be valid, as items is indexed unchecked.
bool GangPanel::CopyDeviceSettings(int from, int to)
{
    const gum::Path a = DevicePathOf(items[static_cast<size_t>(from)].elementName);
    const gum::Path b = DevicePathOf(items[static_cast<size_t>(to)].elementName);
    static const gum::Path audio("Audio");
    // The copies run in order and stop at the first refusal. Parts copied before that stay on the
    // target, but the caller gets false and leaves the group table as it was.
    if (!CopyOrStop(a + kPathSettingsEnvironmentTemperature, b + kPathSettingsEnvironmentTemperature) ||
        !CopyOrStop(a + kPathSettingsEnvironmentHumidity, b + kPathSettingsEnvironmentHumidity) ||
        !CopyOrStop(a + audio, b + audio))
        return false;
    const auto& ls = items[static_cast<size_t>(from)].link;
    const auto& lt = items[static_cast<size_t>(to)].link;
    // The gang state inside the device goes from link to link, so it is carried over only when
    // both rows have one. A missing link is no failure.
    if (ls && lt)
        lt->CopyGanging(*ls);
    return true;
}

// Stores a whole group table as one string, so each change rewrites all groups of that level. With
// no tree nothing is written.
void GangPanel::WriteGroups(const gum::Path& property, const gum::PathGroups& groups)
{
    if (gum::Tree* tree = T())
        gum::GuardedSet<wxString>(tree, GetLevel(), this, property, &gum::Property::SetValue,
                                  gum::PathGroupsToString(groups));
}

void GangPanel::OnMouseButton(wxMouseEvent& event)
{
    // Lets wxWidgets go on with its default handling of the press, such as giving the window the
    // focus.
    event.Skip();
    // A press where the mouse has not been seen moving picks there first.
    if (event.GetX() != lastX || event.GetY() != lastY)
        PickAt(event.GetX(), event.GetY());
    // The press is recorded before Click, because Click can open a question box and return only
    // once it is answered.
    pressed = true;
    pressedName = hoveredName;
    Click(hoveredName);
}

// Takes one picked name through the two-click sequence. sourceName holds the first item, and 0
// means none is waiting. Mode and function picks, invalid picks and picks of another kind all drop
// the waiting source.
void GangPanel::Click(uint32_t n)
{
    // Rows may be out of date after an earlier click, so they are brought up to date before the
    // pick is resolved to a row.
    if (rebuild)
        Rebuild();
    if (n >= kPickInputFunction && n < kPickInputFunction + kInputFunctions) {
        // The function choice changes only in function mode. In channel mode the click does no
        // more than drop the pending source.
        if (mode == GangMode::Function)
            selectedInputFunction = static_cast<int>(n - kPickInputFunction);
        sourceName = 0;
    } else if (n >= kPickOutputFunction && n < kPickOutputFunction + kOutputFunctions) {
        if (mode == GangMode::Function)
            selectedOutputFunction = static_cast<int>(n - kPickOutputFunction);
        sourceName = 0;
    } else if (n == kPickFunctionMode) {
        mode = GangMode::Function;
        sourceName = 0;
    } else if (n == kPickChannelMode) {
        mode = GangMode::Channel;
        sourceName = 0;
    } else {
        // A row or channel that is not shown is no item.
        const int kind = PickKind(n);
        const int row = PickRow(n);
        const int ch = PickChannel(n);
        const GangPanelItem* it = Row(row);
        const bool valid = (kind == kKindDevice && it) ||
                           (kind == kKindInput && it && ch >= 0 && ch < it->inputs) ||
                           (kind == kKindOutput && it && ch >= 0 && ch < it->outputs);
        if (!valid) {
            sourceName = 0;
        } else if (sourceName == 0) {
            // First click of a pair: the item is only remembered, and nothing is ganged until a
            // second valid one follows.
            sourceName = n;
        } else if (PickKind(sourceName) != kind) {
            // Items of different kinds, say an input and then an output, cannot be ganged. The
            // second click does not become the new source either, so the user starts afresh.
            sourceName = 0;
        } else if (kind == kKindDevice) {
            // The source stays pending (and green) while a question is open.
            DeviceOperation(PickRow(sourceName), row);
            sourceName = 0;
        } else {
            const bool input = kind == kKindInput;
            const int s = PickRow(sourceName);
            const int a = PickChannel(sourceName);
            // Two channels of one device are ganged in that device's own masks, with a question
            // where settings get overwritten. The same channel clicked twice also comes here and
            // takes it out of its gang.
            if (s == row) {
                if (mode == GangMode::Channel)
                    GangChannels(input, row, a, ch, false);
                else
                    GangFunctions(input, row, a, ch, false);
            } else {
                // Across devices the link groups are changed first. The returned steps are gangs
                // still to be made within single devices, and they run without a question because
                // LinkAcrossDevices has already asked.
                for (const GangLinkStep& step : LinkAcrossDevices(sourceName, n)) {
                    if (mode == GangMode::Channel)
                        GangChannels(input, step.row, step.a, step.b, true);
                    else
                        GangFunctions(input, step.row, step.a, step.b, true);
                }
            }
            sourceName = 0;
        }
    }
    // Groups, mode or source may have changed, so the panel is marked stale and redrawn whatever
    // the click did.
    rebuild = true;
    Refresh(true);
}

// Joins, merges or splits the inter-device gangs of two rows. Each joining branch asks, copies and
// only then edits interDevice. A refusal or failed copy returns before the store is written.
void GangPanel::DeviceOperation(int s, int t)
{
    if (!Row(s) || !Row(t))
        return;
    const int gS = items[static_cast<size_t>(s)].interDeviceGroup;
    const int gT = items[static_cast<size_t>(t)].interDeviceGroup;
    const wxString& labelS = items[static_cast<size_t>(s)].label;
    const wxString& labelT = items[static_cast<size_t>(t)].label;
    // Inter-device groups list devices as paths of one component, the element name. removeT
    // depends on this form when it looks for the target.
    const gum::Path pS(items[static_cast<size_t>(s)].elementName);
    const gum::Path pT(items[static_cast<size_t>(t)].elementName);
    auto ask = [this](const wxString& message) {
        return QuestionBox(message, "Overwrite all settings?", wxYES_NO | wxNO_DEFAULT | wxICON_WARNING,
                           this) == wxYES;
    };
    auto removeT = [&](int g) {
        gum::PathGroup& group = interDevice[static_cast<size_t>(g)];
        // erase returns the next element, so the iterator moves on by itself only when nothing was
        // removed.
        for (auto it = group.begin(); it != group.end();)
            if (it->Size() == 1 && gum::NamesEqual(it->GetComponent(0), pT.GetComponent(0)))
                it = group.erase(it);
            else
                ++it;
        // A gang needs two members: when a pair loses one, the device left over goes with the
        // whole group. This erase shifts later group indices, so it comes last.
        if (group.size() < 2)
            interDevice.erase(interDevice.begin() + g);
    };

    // Clicking a device twice, or two devices of one gang, removes the second one from it. No
    // settings change, so there is no question, and an ungrouped device is left alone.
    if (s == t || (gS >= 0 && gS == gT)) {
        if (gT < 0)
            return;
        removeT(gT);
    } else if (gS < 0 && gT < 0) {
        if (!ask(wxString::Format("Copy all audio settings of device\n\n  %s\n\nto device\n\n  %s", labelS,
                                  labelT)))
            return;
        if (!CopyDeviceSettings(s, t))
            return;
        interDevice.push_back({pS, pT});
    } else if (gS < 0) {
        // Here the target is the one with a gang, so the copy runs against the click order: the
        // newcomer takes the group's settings, with the clicked member standing for the group.
        if (!ask(wxString::Format(
                "Copy all audio settings of the group containing device\n\n  %s\n\nto device\n\n  %s", labelT,
                labelS)))
            return;
        if (!CopyDeviceSettings(t, s))
            return;
        interDevice[static_cast<size_t>(gT)].insert(pS);
    } else if (gT < 0) {
        if (!ask(wxString::Format(
                "Copy all audio settings of the group containing device\n\n  %s\n\nto device\n\n  %s", labelS,
                labelT)))
            return;
        if (!CopyDeviceSettings(s, t))
            return;
        interDevice[static_cast<size_t>(gS)].insert(pT);
    } else {
        // Both devices have gangs, so the target's is merged into the source's. The question names
        // every shown device that is about to be overwritten.
        std::vector<int> rowsT;
        wxString list;
        for (int r = 0; r < rowCount; ++r)
            if (items[static_cast<size_t>(r)].interDeviceGroup == gT) {
                rowsT.push_back(r);
                if (!list.empty())
                    list += ", ";
                list += items[static_cast<size_t>(r)].label;
            }
        if (!ask(wxString::Format(
                "Copy all audio settings of the group containing device\n\n  %s\n\nto devices\n\n  %s",
                labelS, list)))
            return;
        if (items[static_cast<size_t>(s)].link)
            for (int r : rowsT)
                if (!CopyDeviceSettings(s, r))
                    return;
        // All members move over, including those that have no row in the panel.
        for (const gum::Path& m : interDevice[static_cast<size_t>(gT)])
            interDevice[static_cast<size_t>(gS)].insert(m);
        // Erased last because it shifts indices: with gT = 0 and gS = 2, the merged group is at 1
        // afterwards.
        interDevice.erase(interDevice.begin() + gT);
    }
    WriteGroups(kPathLocalGangingInterDevice, interDevice);
}

// Names both ends of the copy, with "the group including" where an end is already ganged.
// GangChannels passes -1 as the function, the function modes pass the selected one. No is the
// default button, so a stray Enter overwrites nothing.
bool GangPanel::ConfirmCopy(bool input, int fromRow, int fromChannel, bool fromGroup, int toRow,
                            int toChannel, bool toGroup, int function)
{
    const wxString word = FunctionWord(input, function);
    const wxString message =
        wxString::Format("Copy %s settings of%s\n\n  %s - %s \"%s\"\n\nto%s\n\n  %s - %s \"%s\"", word,
                         fromGroup ? " the group including" : "", items[static_cast<size_t>(fromRow)].label,
                         ChannelElementName(input, fromChannel), ChannelLabel(fromRow, input, fromChannel),
                         toGroup ? " the group including" : "", items[static_cast<size_t>(toRow)].label,
                         ChannelElementName(input, toChannel), ChannelLabel(toRow, input, toChannel));
    return QuestionBox(message, wxString::Format("Overwrite %s settings?", word),
                       wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this) == wxYES;
}

// Gangs two channels of one device, or takes one out when a equals b. Each gang is a bit mask with
// bit c for channel c, and a channel belongs in one mask at most.
void GangPanel::GangChannels(bool input, int row, int a, int b, bool noQuestion)
{
    const GangPanelItem* it = Row(row);
    if (!it)
        return;
    const int n = input ? it->inputs : it->outputs;
    // Each gang takes at least two channels, so n / 2 masks are enough. M has room for four, so k
    // must not exceed 4.
    const int k = n / 2;
    if (a < 0 || b < 0 || a >= n || b >= n)
        return;
    gum::Tree* tree = T();
    const gum::Path device = DevicePathOf(it->elementName);
    auto maskPath = [&](int j) {
        return device + (input ? kPathGangingInGroup[j] : kPathGangingOutGroup[j]);
    };
    // All masks are read into M first. The decisions below work on this copy, and write() sends
    // out only the slots that changed.
    std::array<uint32_t, 4> M{};
    for (int j = 0; j < k; ++j) {
        int32_t v = 0;
        if (tree)
            gum::GuardedGet<int32_t>(tree, GetLevel(), maskPath(j), &gum::Property::GetValue, v);
        M[static_cast<size_t>(j)] = static_cast<uint32_t>(v);
    }
    auto slotOf = [&](int c) {
        for (int j = 0; j < k; ++j)
            if (M[static_cast<size_t>(j)] & (1u << c))
                return j;
        return -1;
    };
    // Sends one mask to the tree and, if the row has a link, to the device as well, so the two
    // keep the same value.
    auto write = [&](int j) {
        const uint32_t v = M[static_cast<size_t>(j)];
        if (tree)
            gum::GuardedSet<int32_t>(tree, GetLevel(), this, maskPath(j), &gum::Property::SetValue,
                                     static_cast<int32_t>(v));
        if (it->link) {
            if (input)
                it->link->SetInputGangGroup(j, v);
            else
                it->link->SetOutputGangGroup(j, v);
        }
    };
    // m & (m - 1) clears the lowest set bit, so zero is left exactly when one bit was set: 4 & 3 =
    // 0, but 6 & 5 = 4.
    auto single = [](uint32_t m) { return m != 0 && (m & (m - 1)) == 0; };
    const int ga = slotOf(a), gb = slotOf(b);
    if (a == b) {
        if (ga < 0)
            return;
        uint32_t& m = M[static_cast<size_t>(ga)];
        m &= ~(1u << a);
        // One channel is no gang. Taking channel 1 out of mask 0b0011 leaves 0b0001, which is
        // cleared to 0 so that the slot is free again.
        if (single(m))
            m = 0;
        write(ga);
        return;
    }
    if (ga >= 0 && ga == gb)
        return;
    // Settings go from a to b, except when only b is ganged: then a is the newcomer and takes the
    // settings of b's group.
    const int from = (ga < 0 && gb >= 0) ? b : a;
    const int to = from == a ? b : a;
    if (!noQuestion && !ConfirmCopy(input, row, from, slotOf(from) >= 0, row, to, slotOf(to) >= 0, -1))
        return;
    // The copy comes before any mask is touched, so a refused copy leaves the gangs as they were.
    if (!CopyOrStop(ChannelPath(row, input, from), ChannelPath(row, input, to)))
        return;
    if (ga < 0 && gb < 0) {
        // The pair takes the first empty mask. With 8 channels and 4 masks, two loose channels
        // leave 6 others, which fill at most 3 masks of two or more.
        for (int j = 0; j < k; ++j)
            if (M[static_cast<size_t>(j)] == 0) {
                M[static_cast<size_t>(j)] = (1u << a) | (1u << b);
                write(j);
                return;
            }
    } else if (ga < 0) {
        M[static_cast<size_t>(gb)] |= 1u << a;
        write(gb);
    } else if (gb < 0) {
        M[static_cast<size_t>(ga)] |= 1u << b;
        write(ga);
    } else {
        M[static_cast<size_t>(ga)] |= M[static_cast<size_t>(gb)];
        M[static_cast<size_t>(gb)] = 0;
        // The emptied mask is written before the merged one, so that no channel is in two stored
        // masks in between.
        write(gb);
        write(ga);
    }
}

// Like GangChannels, but for the selected function only. The masks are gang words read from and
// written to the device link, so a row without a link is left alone.
void GangPanel::GangFunctions(bool input, int row, int a, int b, bool noQuestion)
{
    const GangPanelItem* it = Row(row);
    if (!it || !it->link)
        return;
    const int n = input ? it->inputs : it->outputs;
    if (a < 0 || b < 0 || a >= n || b >= n)
        return;
    IComm::Device& link = *it->link;
    const int f = input ? selectedInputFunction : selectedOutputFunction;
    const int count = input ? 2 : 4;
    auto word = [&](int j) {
        return input ? IComm::Device::InputGangWord(f, j) : IComm::Device::OutputGangWord(f, j);
    };
    auto slotOf = [&](int c) {
        for (int j = 0; j < count; ++j)
            if (link.GangWord(word(j)) & (1u << c))
                return j;
        return -1;
    };
    const int ga = slotOf(a), gb = slotOf(b);
    // Nothing to do for a loose channel clicked twice or for two channels already in one gang.
    // Leaving here also skips the hand-over to the other devices at the end.
    if ((a == b && ga < 0) || (a != b && ga >= 0 && ga == gb))
        return;
    // A lambda, so that its early returns still reach the loop below that passes the gang state
    // on.
    [&] {
        if (a == b) {
            uint32_t m = link.GangWord(word(ga)) & ~(1u << a);
            if (m != 0 && (m & (m - 1)) == 0)
                m = 0;
            link.SetGangWord(word(ga), m);
            return;
        }
        if (input || f != 0)
            for (int g = 0; g < count; ++g) {
                const uint32_t G = link.GangWord(input ? IComm::Device::InputGroupWord(g)
                                                       : IComm::Device::OutputGroupWord(g));
                if ((G & (1u << a)) && (G & (1u << b)))
                    return;  // one channel group gangs them already
            }
        // The free slot is looked up before the question and the copy, so that no settings are
        // overwritten for a pair that has no word left.
        int freeSlot = -1;
        if (ga < 0 && gb < 0) {
            for (int j = 0; j < count && freeSlot < 0; ++j)
                if (link.GangWord(word(j)) == 0)
                    freeSlot = j;
            if (freeSlot < 0)
                return;
        }
        const int from = (ga < 0 && gb >= 0) ? b : a;
        const int to = from == a ? b : a;
        if (!noQuestion && !ConfirmCopy(input, row, from, slotOf(from) >= 0, row, to, slotOf(to) >= 0, f))
            return;
        const gum::Path fa = DevicePathOf(it->elementName) + MemberPath(row, input, from).SubPath(1);
        const gum::Path fb = DevicePathOf(it->elementName) + MemberPath(row, input, to).SubPath(1);
        if (!CopyOrStop(fa, fb))
            return;
        // Both channels are loose here, as freeSlot is set in no other case. Channels 0 and 2 give
        // the word 1 | 4 = 5.
        if (freeSlot >= 0)
            link.SetGangWord(word(freeSlot), (1u << a) | (1u << b));
        else if (ga < 0)
            link.SetGangWord(word(gb), link.GangWord(word(gb)) | (1u << a));
        else if (gb < 0)
            link.SetGangWord(word(ga), link.GangWord(word(ga)) | (1u << b));
        else {
            // The union has to be written before gb's word is cleared, because it is read from
            // that word.
            link.SetGangWord(word(ga), link.GangWord(word(ga)) | link.GangWord(word(gb)));
            link.SetGangWord(word(gb), 0);
        }
    }();
    // The row's gang state goes to the links of its inter-device gang.
    if (it->interDeviceGroup >= 0)
        for (const GangPanelItem& other : items)
            if (&other != it && other.interDeviceGroup == it->interDeviceGroup && other.link)
                other.link->CopyGanging(link);
}

// Searches the table of the current mode. A negative result means the path is in no link group.
int GangPanel::FindLinkGroup(const gum::Path& path) const
{
    return gum::FindPathGroup(mode == GangMode::Function ? interFunction : interChannel, path);
}

// Links two channels or functions of different devices. A link group gets no second path on the
// same device here: where one exists, the new channel is to be ganged with it inside that device,
// and the returned steps name the row and the two channels.
std::vector<GangLinkStep> GangPanel::LinkAcrossDevices(uint32_t source, uint32_t target)
{
    std::vector<GangLinkStep> steps;
    const bool input = PickKind(source) == kKindInput;
    const int s = PickRow(source), t = PickRow(target);
    const int a = PickChannel(source), b = PickChannel(target);
    if (!Row(s) || !Row(t) || s == t)
        return steps;
    const bool fn = mode == GangMode::Function;
    // -1 stands for the whole channel, the same value GangChannels hands to ConfirmCopy.
    const int f = fn ? (input ? selectedInputFunction : selectedOutputFunction) : -1;
    gum::PathGroups& table = fn ? interFunction : interChannel;
    const gum::Path& property =
        fn ? kPathLocalGangingInterDeviceFunction : kPathLocalGangingInterDeviceChannel;
    const gum::Path Ps = MemberPath(s, input, a);
    const gum::Path Pt = MemberPath(t, input, b);
    const int gs = FindLinkGroup(Ps), gt = FindLinkGroup(Pt);
    // Temperature and humidity go along with a whole channel and with function 1. Other functions
    // are copied without them.
    const bool environment = !fn || f == 1;

    auto copy = [&](const gum::Path& x, int rx, const gum::Path& y, int ry) {
        if (environment) {
            const gum::Path dx = DevicePathOf(items[static_cast<size_t>(rx)].elementName);
            const gum::Path dy = DevicePathOf(items[static_cast<size_t>(ry)].elementName);
            if (!CopyOrStop(dx + kPathSettingsEnvironmentTemperature,
                            dy + kPathSettingsEnvironmentTemperature) ||
                !CopyOrStop(dx + kPathSettingsEnvironmentHumidity, dy + kPathSettingsEnvironmentHumidity))
                return false;
        }
        return CopyOrStop(gum::DevicesPath + x, gum::DevicesPath + y);
    };
    // The member of a group on a row's device, or null.
    auto memberOn = [&](const gum::PathGroup& group, int row) -> const gum::Path* {
        for (const gum::Path& m : group)
            if (gum::NamesEqual(model::DevicePath::BelowDevices(m).Device(),
                                items[static_cast<size_t>(row)].elementName))
                return &m;
        return nullptr;
    };
    auto ask = [&](int fr, int fc, bool fg, int tr, int tc, bool tg) {
        return ConfirmCopy(input, fr, fc, fg, tr, tc, tg, f);
    };

    // The early returns inside leave only the lambda, so the table is written and the steps are
    // returned in every case, even after a No, when the table is unchanged.
    [&] {
        // Both items are in one link group, so both leave it. A group of four keeps two, while a
        // group of three would keep one and is dropped.
        if (gs >= 0 && gs == gt) {
            gum::PathGroup& group = table[static_cast<size_t>(gs)];
            group.erase(Ps);
            group.erase(Pt);
            if (group.size() < 2)
                table.erase(table.begin() + gs);
            return;
        }
        if (gs < 0 && gt < 0) {
            if (!ask(s, a, false, t, b, false) || !copy(Ps, s, Pt, t))
                return;
            table.push_back({Ps, Pt});
            return;
        }
        if (gs < 0) {
            // Only the target is linked, so the question and the copy run from target to source:
            // the newcomer takes the group's settings.
            if (!ask(t, b, true, s, a, false))
                return;
            gum::PathGroup& group = table[static_cast<size_t>(gt)];
            if (const gum::Path* e = memberOn(group, s)) {
                // The group already has a channel on the source's device, so the source is not
                // inserted. The caller gangs the two within that device, and that step does the
                // copying.
                steps.push_back({s, MemberChannel(*e), a});
                return;
            }
            if (!copy(Pt, t, Ps, s))
                return;
            group.insert(Ps);
            return;
        }
        if (gt < 0) {
            if (!ask(s, a, true, t, b, false))
                return;
            gum::PathGroup& group = table[static_cast<size_t>(gs)];
            if (const gum::Path* e = memberOn(group, t)) {
                steps.push_back({t, MemberChannel(*e), b});
                return;
            }
            if (!copy(Ps, s, Pt, t))
                return;
            group.insert(Pt);
            return;
        }
        if (!ask(s, a, true, t, b, true) || !copy(Ps, s, Pt, t))
            return;
        gum::PathGroup& gS = table[static_cast<size_t>(gs)];
        // A copy of the target's group, so the loop does not depend on the table while the
        // source's group grows.
        const gum::PathGroup gT = table[static_cast<size_t>(gt)];
        for (const gum::Path& m : gT) {
            const int row = RowOfName(model::DevicePath::BelowDevices(m).Device());
            if (row >= 0)
                if (const gum::Path* e = memberOn(gS, row)) {
                    // Example: merging {dev2 In C, dev3 In A} into {dev1 In A, dev2 In B} adds
                    // dev3 In A and returns the step dev2, 1, 2, which gangs In B with In C there.
                    steps.push_back({row, MemberChannel(*e), MemberChannel(m)});
                    continue;
                }
            // Members whose device has no row are moved over as well, so the merge does not lose
            // them.
            gS.insert(m);
        }
        // Comes after the last use of gS, since erasing from the table can move the group that gS
        // refers to.
        table.erase(table.begin() + gt);
    }();
    WriteGroups(property, table);
    Refresh(true);
    return steps;
}
