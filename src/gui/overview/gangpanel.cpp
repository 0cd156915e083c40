// The ganging page: its model (rows, gang tables, lanes) and the pair
// operations that edit the ganging stores. Drawing and picking are in
// gangpanel_draw.cpp.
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
#include "model/gui_paths.h"
#include "model/names.h"
#include "preset/accesslocks.h"
#include "preset/presetformat.h"

namespace gang {

// Row 3 becomes 10,000,300. The row goes in unshifted here, unlike in the channel names, and
// PickRow makes the same distinction when it takes a name apart.
uint32_t DevicePick(int row)
{
    return kPickKind + 100u * static_cast<uint32_t>(row);
}
// Row and channel are each stored plus one: row 2, channel 1 gives 20,000,000 + 300 + 2 =
// 20,000,302. The channel part has two decimal digits, so channel + 1 must stay below 100, and 100
// x (row + 1) must stay below kPickKind or the name would run into the next kind.
uint32_t InputPick(int row, int channel)
{
    return 2 * kPickKind + 100u * static_cast<uint32_t>(row + 1) + static_cast<uint32_t>(channel + 1);
}
uint32_t OutputPick(int row, int channel)
{
    return 3 * kPickKind + 100u * static_cast<uint32_t>(row + 1) + static_cast<uint32_t>(channel + 1);
}
// Button names and 0 lie below kPickKind, so both give kKindButton. A caller that must tell
// "nothing" from a button has to compare the name with 0 itself.
int PickKind(uint32_t name)
{
    return static_cast<int>(name / kPickKind);
}
// Undoes the packing: 20,000,302 leaves 302 after the kind is removed, 302 / 100 is 3, and the
// shift by one makes it row 2. Device names carry no shift and return the quotient as it is.
int PickRow(uint32_t name)
{
    const int kind = PickKind(name);
    const int r = static_cast<int>((name % kPickKind) / 100);
    if (kind == kKindDevice)
        return r;
    if (kind == kKindInput || kind == kKindOutput)
        return r - 1;
    return -1;
}
// For 20,000,302 the last two digits are 02, which is channel 1 after the shift. Device and button
// names give -1.
int PickChannel(uint32_t name)
{
    const int kind = PickKind(name);
    return kind == kKindInput || kind == kKindOutput ? static_cast<int>(name % 100) - 1 : -1;
}

// Looks in the local table first and asks the model list when no name matches exactly. Rebuild
// sizes a row's gang slots from these counts, so a type unknown to both gives a row without
// channel boxes or bars.
void ChannelCounts(const wxString& model, int& inputs, int& outputs)
{
    struct Entry {
        const char* name;
        int in, out;
    };
    // The names contain superscript digits, so the comparison goes through FromUTF8 and does not
    // depend on the current locale.
    static const Entry table[] = {
        {"Sorvani-K\u00b2 26", 2, 6}, {"Sorvani-T\u00b3 10", 4, 4}, {"Pellan W44", 4, 4},
        {"Sorvani-K\u00b2 48", 4, 8}, {"Sorvani-K\u00b3 48", 4, 8}, {"Sorvani-M\u00b2", 4, 8},
    };
    inputs = outputs = 0;
    for (const Entry& e : table)
        if (model == wxString::FromUTF8(e.name)) {
            inputs = e.in;
            outputs = e.out;
            return;
        }
    // The device templates name some models by their short name ("W44").
    if (const model::DeviceModelInfo* info = model::FindModelByExType(model)) {
        inputs = static_cast<int>(info->inputs);
        outputs = static_cast<int>(info->outputs);
    }
}

// With masks {1100, 0011} in binary, 2 slots and 4 channels, channel 0 takes 0011, channel 1 finds
// nothing left that holds it, and channel 2 takes 1100, giving {0011, 1100}. An empty mask matches
// no channel and so drops out. A negative slot count is treated as 0.
std::vector<uint32_t> OrderMasks(const std::vector<uint32_t>& masks, int slots, int channels)
{
    std::vector<uint32_t> out(static_cast<size_t>(std::max(slots, 0)), 0);
    std::vector<uint32_t> remaining(masks.begin(),
                                    masks.begin() + std::min<size_t>(masks.size(), out.size()));
    size_t filled = 0;
    for (int c = 0; c < channels && c < 32 && filled < out.size(); ++c)
        for (auto it = remaining.begin(); it != remaining.end(); ++it)
            if (*it & (1u << c)) {
                out[filled++] = *it;
                // Erasing invalidates the iterator, so the loop must be left at once. Leaving it
                // also keeps a channel from placing more than one mask.
                remaining.erase(it);
                break;
            }
    return out;
}

// Binary 1010 gives {1, 3}: channel 2 lies inside the span though it is not in the mask, so users
// of the span still test the single bits. Zero has to be caught first, or the loops would shift
// past the width of the mask.
std::pair<int, int> MaskSpan(uint32_t mask)
{
    if (mask == 0)
        return {1, 0};
    int lo = 0, hi = 31;
    while (!(mask & (1u << lo)))
        ++lo;
    while (!(mask & (1u << hi)))
        --hi;
    return {lo, hi};
}

// Keeps bars that share channels or rows from being drawn on top of each other. A group alone in
// its cluster gets 0, two get -1/6 and +1/6, three get -1/4, 0 and +1/4. The drawing multiplies
// these by the 50-unit grid step, so two bars lie about 8.3 units to either side of the centre
// line.
std::vector<double> LaneOffsets(const std::vector<std::pair<int, int>>& spans)
{
    struct Cluster {
        int first, last;
        std::vector<size_t> members;
    };
    std::vector<Cluster> clusters;
    std::vector<double> out(spans.size(), 0.0);
    for (size_t i = 0; i < spans.size(); ++i) {
        const auto [first, last] = spans[i];
        if (first > last)
            continue;  // no span: alone, offset 0
        bool joined = false;
        // The test runs against the cluster's grown range, not against its single members: after
        // {0, 1} and {1, 3} the range is 0 to 3, so {3, 4} joins as third member although it does
        // not touch {0, 1}. The first cluster that overlaps is taken.
        for (Cluster& c : clusters)
            if (first <= c.last && c.first <= last) {
                c.first = std::min(c.first, first);
                c.last = std::max(c.last, last);
                c.members.push_back(i);
                joined = true;
                break;
            }
        if (!joined)
            clusters.push_back({first, last, {i}});
    }
    for (const Cluster& c : clusters) {
        const double m = static_cast<double>(c.members.size());
        for (size_t j = 0; j < c.members.size(); ++j)
            out[c.members[j]] = -(m - 1) / (2 * (m + 1)) + static_cast<double>(j) / (m + 1);
    }
    return out;
}

namespace {
// The position in these four tables is the function number kept in selectedInputFunction and
// selectedOutputFunction, so the tables of one side must keep the same order and length. Output
// function 0, the mix matrix, gets its own treatment in MemberPath and in the drawing.
const char* const kInputWords[] = {"gain", "delay", "geq", "peq", "compressor"};
const char* const kOutputWords[] = {"mix matrix", "delay", "driver align", "crossover",
                                    "peq",        "gain",  "limiter"};
// These are element names, not display text: MemberPath appends them to paths and DrawLinks
// compares them with stored group members. A changed spelling would no longer match the stores.
const char* const kInputElements[] = {"Gain", "Delay", "GEQ", "PEQ", "Compressor"};
const char* const kOutputElements[] = {"Mix Mtx", "Delay", "Drv Align", "X-over", "PEQ", "Gain", "Limiter"};
}  // namespace

// Any index outside the side's table gives "all audio", not just -1.
wxString FunctionWord(bool input, int f)
{
    if (input && f >= 0 && f < kInputFunctions)
        return kInputWords[f];
    if (!input && f >= 0 && f < kOutputFunctions)
        return kOutputWords[f];
    return "all audio";
}

wxString FunctionElement(bool input, int f)
{
    if (input && f >= 0 && f < kInputFunctions)
        return kInputElements[f];
    if (!input && f >= 0 && f < kOutputFunctions)
        return kOutputElements[f];
    return {};
}

}  // namespace gang

using namespace gang;

namespace {

// The result can be null; Rebuild and ChannelLabel test it before they read.
gum::Tree* T()
{
    return gum::Tree::Get();
}

// Built on the first call and kept, so the path is put together once and not during static
// initialization.
const gum::Path& DevicesWildcard()
{
    static const gum::Path p = gum::DevicesPath + gum::Path("*");
    return p;
}

gum::Path DevicePathOf(gum::PathName name)
{
    return gum::DevicesPath + gum::Path(name);
}

}  // namespace

// ---------------------------------------------------------------- life

GangPanel::GangPanel(wxWindow* parent) : glPanel(parent)
{
    SetName("GangPanel");
    channelGroups.assign(0, 0);
    fonts = std::make_unique<glFontCache>("arialbd.ttf", this);
    AddDrawable(new glCustomRenderer([this] { DrawScene(); }, [this] { InitGL(); }));
    // A quick second press arrives as a double-click event instead of a button-down event. Both go
    // to the same handler, or the second click of a fast pair would be lost.
    Bind(wxEVT_LEFT_DOWN, &GangPanel::OnMouseButton, this);
    Bind(wxEVT_LEFT_DCLICK, &GangPanel::OnMouseButton, this);
    Bind(wxEVT_LEFT_UP, &GangPanel::OnLeftUp, this);
    Bind(wxEVT_MOTION, &GangPanel::OnMouseMove, this);
    Bind(wxEVT_LEAVE_WINDOW, &GangPanel::OnMouseLeave, this);
    Subscribe(gum::DevicesPath + gum::Path("*/About", "Label"));
    Subscribe(gum::DevicesPath + gum::Path("*/About", "Online"));
    Subscribe(DevicesWildcard());
    Subscribe(gum::DevicesPath + gum::Path("*/Audio/Ganging", "*"));
    // Property changes reported through OnPropertyChanged keep the cached locks. This trigger
    // needs its own callback because it must drop them before the next rebuild reads the rows.
    Callbacks refresh;
    refresh.change = [this](const gum::Path&) {
        lockCache.clear();
        MarkDirty();
    };
    Subscribe(PathTriggerRefreshGanging, refresh);
}

GangPanel::~GangPanel()
{
    items.clear();
    fonts.reset();  // with the panel's context current, while it is there
}

// Sets a flag and asks for a repaint; DrawScene does the rebuild. A burst of changes between two
// paints therefore costs one rebuild, but the model is out of date until that paint.
void GangPanel::MarkDirty()
{
    rebuild = true;
    Refresh(true);
}

void GangPanel::OnVariableChanged(gum::PathName)
{
    MarkDirty();
}
void GangPanel::OnElementAdded(const gum::Path&)
{
    lockCache.clear();
    MarkDirty();
}
void GangPanel::OnElementRemoved(const gum::Path&)
{
    lockCache.clear();
    MarkDirty();
}
// A move changes the row order alone. The lock cache is keyed by element name, not by row, so its
// entries stay valid.
void GangPanel::OnElementMoved(const gum::Path&)
{
    MarkDirty();
}
void GangPanel::OnPropertyChanged(const gum::Path&)
{
    MarkDirty();
}

// ---------------------------------------------------------------- model

void GangPanel::Rebuild()
{
    // Works in three steps: parse the gang tables, fill one item and six gang cells for each
    // device, then compute the lanes of the device gang bars. The tables must come first because
    // each item stores its group's index in interDevice, and the lanes come last because they need
    // those indices for the rows.
    gum::Tree* tree = T();
    const int level = GetLevel();
    auto text = [&](const gum::Path& p) {
        wxString s;
        if (tree)
            gum::GuardedGet<wxString>(tree, level, p, &gum::Property::GetValue, s);
        return s;
    };
    gum::ParsePathGroups(interDevice, text(kPathLocalGangingInterDevice));
    gum::ParsePathGroups(interChannel, text(kPathLocalGangingInterDeviceChannel));
    gum::ParsePathGroups(interFunction, text(kPathLocalGangingInterDeviceFunction));

    wxArrayString names;
    GetElementNames(DevicesWildcard(), names);
    rowCount = static_cast<int>(names.size());
    // A row owns six consecutive cells, inputs at offset 0 and outputs at offset 2. The second
    // output slot of row 3 is cell 3 x 6 + 2 + 1 = 21. Assigning zeros also clears what an earlier
    // rebuild left, which matters for slots that are not written below.
    const size_t cells = static_cast<size_t>(rowCount) * 6;
    channelGroups.assign(cells, 0);
    channelLanes.assign(cells, 0.0);
    functionGangs.assign(cells, 0);
    functionLanes.assign(cells, 0.0);
    selectedRow = -1;
    items.clear();
    items.reserve(names.size());
    IComm::Listener* listener = IComm::Listener::Instance();

    for (int i = 0; i < rowCount; ++i) {
        GangPanelItem item;
        item.elementName = gum::Intern(names[static_cast<size_t>(i)]);
        item.name = names[static_cast<size_t>(i)];
        if (gum::NamesEqual(item.elementName, kNameSelectedDevice))
            selectedRow = i;
        const gum::Path device = DevicePathOf(item.elementName);
        wxString type;
        GetElementExType(device, type);
        ChannelCounts(type, item.inputs, item.outputs);
        if (tree) {
            gum::GuardedGet<wxString>(tree, level, device + kPathAboutLabel, &gum::Property::GetValue,
                                      item.label);
            gum::GuardedGet<bool>(tree, level, device + kPathAboutOnline, &gum::Property::GetValue,
                                  item.online);
            gum::GuardedGet<bool>(tree, level, device + kPathAboutVirtualDevice, &gum::Property::GetValue,
                                  item.isVirtual);
            gum::GuardedGet<bool>(tree, level, device + kPathAboutAdvancedGanging, &gum::Property::GetValue,
                                  item.fullGanging);
        }
        // Words 0-3 lock inputs A-D, 4-11 outputs 1-8; the device-wide
        // word is not looked at.
        auto cached = lockCache.find(item.name);
        // Emplacing returns the new entry's iterator, so the two reads after this block serve both
        // the cached and the freshly read case.
        if (cached == lockCache.end()) {
            const IComm::PresetAccessWords words = IComm::ReadPresetAccessFlags(*this, device);
            const bool in = std::any_of(words.begin(), words.begin() + 4, [](uint64_t w) { return w != 0; });
            const bool out =
                std::any_of(words.begin() + 4, words.begin() + 12, [](uint64_t w) { return w != 0; });
            cached = lockCache.emplace(item.name, std::make_pair(in, out)).first;
        }
        item.inputsLocked = cached->second.first;
        item.outputsLocked = cached->second.second;
        // A virtual device is not looked up, and without a listener no row gets a link. Users of
        // the link must therefore test it for null.
        if (!item.isVirtual && listener)
            item.link = listener->FindDevice(item.name);
        // The key is the bare element name, without the devices path in front, the same form in
        // which MemberPath starts a member.
        item.interDeviceGroup = gum::FindPathGroup(interDevice, gum::Path(item.elementName));

        // Reads both input words or all four output words whatever the model has; `place` cuts
        // them to the model's size. The values are stored signed and turned unsigned here for the
        // bit tests.
        auto readMasks = [&](bool input) {
            std::vector<uint32_t> m;
            const int count = input ? 2 : 4;
            for (int j = 0; j < count; ++j) {
                int32_t v = 0;
                if (tree)
                    gum::GuardedGet<int32_t>(
                        tree, level, device + (input ? kPathGangingInGroup[j] : kPathGangingOutGroup[j]),
                        &gum::Property::GetValue, v);
                m.push_back(static_cast<uint32_t>(v));
            }
            return m;
        };
        // A gang needs two channels, so n channels hold at most n / 2 gangs: 2 inputs use one
        // slot, 8 outputs use four. Slots beyond that keep their 0. The counts may not exceed 4
        // inputs and 8 outputs, or a row would write into its neighbour's cells.
        auto place = [&](std::vector<uint32_t>& masks, std::vector<double>& lanes,
                         const std::vector<uint32_t>& in, bool input) {
            const int n = input ? item.inputs : item.outputs;
            const std::vector<uint32_t> ordered = OrderMasks(in, n / 2, n);
            std::vector<std::pair<int, int>> spans;
            for (uint32_t m : ordered)
                spans.push_back(MaskSpan(m));
            const std::vector<double> off = LaneOffsets(spans);
            const size_t base = static_cast<size_t>(i) * 6 + (input ? 0 : 2);
            for (size_t j = 0; j < ordered.size(); ++j) {
                masks[base + j] = ordered[j];
                lanes[base + j] = off[j];
            }
        };
        place(channelGroups, channelLanes, readMasks(true), true);
        place(channelGroups, channelLanes, readMasks(false), false);

        // Function gangs come from the device link for the selected functions and are read in
        // Function mode alone. A change of mode or of a selected function therefore needs a
        // rebuild. Rows that fail this test keep zero masks and show no function bars.
        if (mode == GangMode::Function && !item.isVirtual && item.fullGanging && item.link) {
            for (bool input : {true, false}) {
                const int count = input ? 2 : 4;
                const int n = input ? item.inputs : item.outputs;
                std::vector<uint32_t> raw;
                for (int j = 0; j < count; ++j)
                    raw.push_back(item.link->GangWord(
                        input ? IComm::Device::InputGangWord(selectedInputFunction, j)
                              : IComm::Device::OutputGangWord(selectedOutputFunction, j)));
                // Takes the raw words as a writable span, and CompactGroupMasks then reads the
                // same buffer, so the two calls must stay in this order.
                no_multi_assigned(std::span<uint32_t>(raw));
                std::vector<uint32_t> compact(static_cast<size_t>(n / 2), 0);
                CompactGroupMasks(std::span<const uint32_t>(raw), std::span<uint32_t>(compact), n);
                place(functionGangs, functionLanes, compact, true == input);
            }
        }
        items.push_back(std::move(item));
    }

    // {1, 0} means "no span yet" and stays for a group none of whose devices has a row. Rows come
    // in ascending order, so moving the end is enough: members at rows 1 and 4 give {1, 1} and
    // then {1, 4}.
    std::vector<std::pair<int, int>> spans(interDevice.size(), {1, 0});
    for (int r = 0; r < rowCount; ++r) {
        const int g = items[static_cast<size_t>(r)].interDeviceGroup;
        if (g < 0)
            continue;
        auto& s = spans[static_cast<size_t>(g)];
        if (s.first > s.second)
            s = {r, r};
        else
            s.second = r;
    }
    interLanes = LaneOffsets(spans);
    rebuild = false;
}

// Null for any row out of range, -1 included, which lets the rule methods below take unchecked
// rows. The pointer goes into `items` and does not survive the next Rebuild.
const GangPanelItem* GangPanel::Row(int row) const
{
    return row >= 0 && row < static_cast<int>(items.size()) ? &items[static_cast<size_t>(row)] : nullptr;
}

int GangPanel::RowOfName(gum::PathName name) const
{
    for (size_t i = 0; i < items.size(); ++i)
        if (gum::NamesEqual(items[i].elementName, name))
            return static_cast<int>(i);
    return -1;
}

bool GangPanel::InterGanged(int row) const
{
    const GangPanelItem* it = Row(row);
    return it && it->interDeviceGroup >= 0;
}

// Both devices must be real, have full ganging and belong to no device gang. Online state and
// locks are not looked at here; ChannelSelectable tests those for the row it is asked about.
bool GangPanel::RowsLinkable(int s, int t) const
{
    const GangPanelItem* a = Row(s);
    const GangPanelItem* b = Row(t);
    return a && b && !a->isVirtual && !b->isVirtual && a->fullGanging && b->fullGanging &&
           a->interDeviceGroup < 0 && b->interDeviceGroup < 0;
}

// In Function mode a lock on either side blocks the whole row. An unknown row counts as locked.
bool GangPanel::SideLocked(int row, bool input) const
{
    const GangPanelItem* it = Row(row);
    if (!it)
        return true;
    if (mode == GangMode::Function)
        return it->inputsLocked || it->outputsLocked;
    return input ? it->inputsLocked : it->outputsLocked;
}

// A device gang covers both sides, so one locked side is enough to refuse it. While a channel is
// the pending source no device can be chosen.
bool GangPanel::DeviceSelectable(int row) const
{
    const GangPanelItem* it = Row(row);
    if (!it || !it->online || it->isVirtual || !it->fullGanging || it->inputsLocked || it->outputsLocked)
        return false;
    return sourceName == 0 || PickKind(sourceName) == kKindDevice;
}

bool GangPanel::ChannelSelectable(int row, bool input, int c) const
{
    const GangPanelItem* it = Row(row);
    if (!it || c < 0 || c >= (input ? it->inputs : it->outputs) || !it->online)
        return false;
    const int kind = input ? kKindInput : kKindOutput;
    if (sourceName != 0 && PickKind(sourceName) != kind)
        return false;
    if (SideLocked(row, input))
        return false;
    if (mode == GangMode::Function && (it->isVirtual || !it->fullGanging))
        return false;
    if (sourceName != 0) {
        // The link rule applies between two rows only. Within the source's own row it is skipped,
        // so a device that belongs to a device gang can still have its own channels ganged.
        const int s = PickRow(sourceName);
        if (s != row && !RowsLinkable(s, row))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- paths

gum::Path GangPanel::ChannelPath(int row, bool input, int c) const
{
    // A full path below the devices path, unlike MemberPath, which starts at the device's name.
    // The row is used unchecked and must be a valid index.
    gum::Path p = DevicePathOf(items[static_cast<size_t>(row)].elementName);
    p += input ? kPathIn[c] : kPathOut[c];
    return p;
}

gum::Path GangPanel::MemberPath(int row, bool input, int c) const
{
    // The form stored in the cross-device tables. Channel mode stops at the channel; Function mode
    // appends the element name, such as "Gain". The mix matrix has a path of its own for each
    // output, so it returns before anything is appended.
    gum::Path p(items[static_cast<size_t>(row)].elementName);
    if (mode == GangMode::Function && !input && selectedOutputFunction == 0) {
        p += kPathMixMtxOut[c];
        return p;
    }
    p += input ? kPathIn[c] : kPathOut[c];
    if (mode == GangMode::Function)
        p.Append(gum::Intern(FunctionElement(input, input ? selectedInputFunction : selectedOutputFunction)));
    return p;
}

wxString GangPanel::ChannelLabel(int row, bool input, int c) const
{
    wxString s;
    if (gum::Tree* tree = T())
        gum::GuardedGet<wxString>(tree, GetLevel(),
                                  DevicePathOf(items[static_cast<size_t>(row)].elementName) +
                                      (input ? kPathLocalIoInLabel[c] : kPathLocalIoOutLabel[c]),
                                  &gum::Property::GetValue, s);
    return s;
}
