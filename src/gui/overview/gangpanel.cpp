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

uint32_t DevicePick(int row) { return kPickKind + 100u * static_cast<uint32_t>(row); }
uint32_t InputPick(int row, int channel)
{
    return 2 * kPickKind + 100u * static_cast<uint32_t>(row + 1) + static_cast<uint32_t>(channel + 1);
}
uint32_t OutputPick(int row, int channel)
{
    return 3 * kPickKind + 100u * static_cast<uint32_t>(row + 1) + static_cast<uint32_t>(channel + 1);
}
int PickKind(uint32_t name) { return static_cast<int>(name / kPickKind); }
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
int PickChannel(uint32_t name)
{
    const int kind = PickKind(name);
    return kind == kKindInput || kind == kKindOutput ? static_cast<int>(name % 100) - 1 : -1;
}

void ChannelCounts(const wxString& model, int& inputs, int& outputs)
{
    struct Entry {
        const char* name;
        int in, out;
    };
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

std::vector<uint32_t> OrderMasks(const std::vector<uint32_t>& masks, int slots, int channels)
{
    std::vector<uint32_t> out(static_cast<size_t>(std::max(slots, 0)), 0);
    std::vector<uint32_t> remaining(masks.begin(), masks.begin() + std::min<size_t>(masks.size(), out.size()));
    size_t filled = 0;
    for (int c = 0; c < channels && c < 32 && filled < out.size(); ++c)
        for (auto it = remaining.begin(); it != remaining.end(); ++it)
            if (*it & (1u << c)) {
                out[filled++] = *it;
                remaining.erase(it);
                break;
            }
    return out;
}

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
const char* const kInputWords[] = {"gain", "delay", "geq", "peq", "compressor"};
const char* const kOutputWords[] = {"mix matrix", "delay", "driver align", "crossover", "peq", "gain", "limiter"};
const char* const kInputElements[] = {"Gain", "Delay", "GEQ", "PEQ", "Compressor"};
const char* const kOutputElements[] = {"Mix Mtx", "Delay", "Drv Align", "X-over", "PEQ", "Gain", "Limiter"};
}  // namespace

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

gum::Tree* T() { return gum::Tree::Get(); }

const gum::Path& DevicesWildcard()
{
    static const gum::Path p = gum::DevicesPath + gum::Path("*");
    return p;
}

gum::Path DevicePathOf(gum::PathName name) { return gum::DevicesPath + gum::Path(name); }

wxString ChannelElementName(bool input, int c)
{
    return input ? wxString::Format("In %c", static_cast<char>('A' + c)) : wxString::Format("Out %d", c + 1);
}

// Channel of a member path (/{device}/Audio/{Inputs|Outputs|Mix Mtx}/{In x|Out n}...).
int MemberChannel(const gum::Path& p)
{
    if (p.Size() < 4)
        return -1;
    const wxString n = gum::ResolveName(p.GetComponent(3)).Text();
    if (n.length() == 4 && n.StartsWith("In "))
        return n[3] - 'A';
    if (n.length() == 5 && n.StartsWith("Out "))
        return n[4] - '1';
    return -1;
}

}  // namespace

// ---------------------------------------------------------------- life

GangPanel::GangPanel(wxWindow* parent) : glPanel(parent)
{
    SetName("GangPanel");
    channelGroups.assign(0, 0);
    fonts = std::make_unique<glFontCache>("arialbd.ttf", this);
    AddDrawable(new glCustomRenderer([this] { DrawScene(); }, [this] { InitGL(); }));
    Bind(wxEVT_LEFT_DOWN, &GangPanel::OnMouseButton, this);
    Bind(wxEVT_LEFT_DCLICK, &GangPanel::OnMouseButton, this);
    Bind(wxEVT_LEFT_UP, &GangPanel::OnLeftUp, this);
    Bind(wxEVT_MOTION, &GangPanel::OnMouseMove, this);
    Bind(wxEVT_LEAVE_WINDOW, &GangPanel::OnMouseLeave, this);
    Subscribe(gum::DevicesPath + gum::Path("*/About", "Label"));
    Subscribe(gum::DevicesPath + gum::Path("*/About", "Online"));
    Subscribe(DevicesWildcard());
    Subscribe(gum::DevicesPath + gum::Path("*/Audio/Ganging", "*"));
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

void GangPanel::MarkDirty()
{
    rebuild = true;
    Refresh(true);
}

void GangPanel::OnVariableChanged(gum::PathName) { MarkDirty(); }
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
void GangPanel::OnElementMoved(const gum::Path&) { MarkDirty(); }
void GangPanel::OnPropertyChanged(const gum::Path&) { MarkDirty(); }

// ---------------------------------------------------------------- model

void GangPanel::Rebuild()
{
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
            gum::GuardedGet<wxString>(tree, level, device + kPathAboutLabel, &gum::Property::GetValue, item.label);
            gum::GuardedGet<bool>(tree, level, device + kPathAboutOnline, &gum::Property::GetValue, item.online);
            gum::GuardedGet<bool>(tree, level, device + kPathAboutVirtualDevice, &gum::Property::GetValue,
                                  item.isVirtual);
            gum::GuardedGet<bool>(tree, level, device + kPathAboutAdvancedGanging, &gum::Property::GetValue,
                                  item.fullGanging);
        }
        // Words 0-3 lock inputs A-D, 4-11 outputs 1-8; the device-wide
        // word is not looked at.
        auto cached = lockCache.find(item.name);
        if (cached == lockCache.end()) {
            const IComm::PresetAccessWords words = IComm::ReadPresetAccessFlags(*this, device);
            const bool in = std::any_of(words.begin(), words.begin() + 4, [](uint64_t w) { return w != 0; });
            const bool out = std::any_of(words.begin() + 4, words.begin() + 12, [](uint64_t w) { return w != 0; });
            cached = lockCache.emplace(item.name, std::make_pair(in, out)).first;
        }
        item.inputsLocked = cached->second.first;
        item.outputsLocked = cached->second.second;
        if (!item.isVirtual && listener)
            item.link = listener->FindDevice(item.name);
        item.interDeviceGroup = gum::FindPathGroup(interDevice, gum::Path(item.elementName));

        auto readMasks = [&](bool input) {
            std::vector<uint32_t> m;
            const int count = input ? 2 : 4;
            for (int j = 0; j < count; ++j) {
                int32_t v = 0;
                if (tree)
                    gum::GuardedGet<int32_t>(tree, level,
                                             device + (input ? kPathGangingInGroup[j] : kPathGangingOutGroup[j]),
                                             &gum::Property::GetValue, v);
                m.push_back(static_cast<uint32_t>(v));
            }
            return m;
        };
        auto place = [&](std::vector<uint32_t>& masks, std::vector<double>& lanes, const std::vector<uint32_t>& in,
                         bool input) {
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

        if (mode == GangMode::Function && !item.isVirtual && item.fullGanging && item.link) {
            for (bool input : {true, false}) {
                const int count = input ? 2 : 4;
                const int n = input ? item.inputs : item.outputs;
                std::vector<uint32_t> raw;
                for (int j = 0; j < count; ++j)
                    raw.push_back(item.link->GangWord(input ? IComm::Device::InputGangWord(selectedInputFunction, j)
                                                           : IComm::Device::OutputGangWord(selectedOutputFunction, j)));
                no_multi_assigned(std::span<uint32_t>(raw));
                std::vector<uint32_t> compact(static_cast<size_t>(n / 2), 0);
                CompactGroupMasks(std::span<const uint32_t>(raw), std::span<uint32_t>(compact), n);
                place(functionGangs, functionLanes, compact, true == input);
            }
        }
        items.push_back(std::move(item));
    }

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

bool GangPanel::RowsLinkable(int s, int t) const
{
    const GangPanelItem* a = Row(s);
    const GangPanelItem* b = Row(t);
    return a && b && !a->isVirtual && !b->isVirtual && a->fullGanging && b->fullGanging && a->interDeviceGroup < 0 &&
           b->interDeviceGroup < 0;
}

bool GangPanel::SideLocked(int row, bool input) const
{
    const GangPanelItem* it = Row(row);
    if (!it)
        return true;
    if (mode == GangMode::Function)
        return it->inputsLocked || it->outputsLocked;
    return input ? it->inputsLocked : it->outputsLocked;
}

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
        const int s = PickRow(sourceName);
        if (s != row && !RowsLinkable(s, row))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- paths

gum::Path GangPanel::ChannelPath(int row, bool input, int c) const
{
    gum::Path p = DevicePathOf(items[static_cast<size_t>(row)].elementName);
    p += input ? kPathIn[c] : kPathOut[c];
    return p;
}

gum::Path GangPanel::MemberPath(int row, bool input, int c) const
{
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

// A copy of settings onto a joining member. An equal value is no failure;
// any other refusal is logged and stops the operation.
bool GangPanel::CopyOrStop(const gum::Path& from, const gum::Path& to)
{
    gum::Error err;
    if (Copy(from, to, &err) || err.GetCode() == gum::kValueUnchanged)
        return true;
    wxLogError("Ganging failed: %s", err.GetMessage());
    return false;
}

bool GangPanel::CopyDeviceSettings(int from, int to)
{
    const gum::Path a = DevicePathOf(items[static_cast<size_t>(from)].elementName);
    const gum::Path b = DevicePathOf(items[static_cast<size_t>(to)].elementName);
    static const gum::Path audio("Audio");
    if (!CopyOrStop(a + kPathSettingsEnvironmentTemperature, b + kPathSettingsEnvironmentTemperature) ||
        !CopyOrStop(a + kPathSettingsEnvironmentHumidity, b + kPathSettingsEnvironmentHumidity) ||
        !CopyOrStop(a + audio, b + audio))
        return false;
    const auto& ls = items[static_cast<size_t>(from)].link;
    const auto& lt = items[static_cast<size_t>(to)].link;
    if (ls && lt)
        lt->CopyGanging(*ls);
    return true;
}

void GangPanel::WriteGroups(const gum::Path& property, const gum::PathGroups& groups)
{
    if (gum::Tree* tree = T())
        gum::GuardedSet<wxString>(tree, GetLevel(), this, property, &gum::Property::SetValue,
                                  gum::PathGroupsToString(groups));
}

// ---------------------------------------------------------------- clicks

void GangPanel::OnMouseButton(wxMouseEvent& event)
{
    event.Skip();
    // A press where the mouse has not been seen moving picks there first.
    if (event.GetX() != lastX || event.GetY() != lastY)
        PickAt(event.GetX(), event.GetY());
    pressed = true;
    pressedName = hoveredName;
    Click(hoveredName);
}

void GangPanel::Click(uint32_t n)
{
    if (rebuild)
        Rebuild();
    if (n >= kPickInputFunction && n < kPickInputFunction + kInputFunctions) {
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
            sourceName = n;
        } else if (PickKind(sourceName) != kind) {
            sourceName = 0;
        } else if (kind == kKindDevice) {
            // The source stays pending (and green) while a question is open.
            DeviceOperation(PickRow(sourceName), row);
            sourceName = 0;
        } else {
            const bool input = kind == kKindInput;
            const int s = PickRow(sourceName);
            const int a = PickChannel(sourceName);
            if (s == row) {
                if (mode == GangMode::Channel)
                    GangChannels(input, row, a, ch, false);
                else
                    GangFunctions(input, row, a, ch, false);
            } else {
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
    rebuild = true;
    Refresh(true);
}

// ---------------------------------------------------------------- devices

void GangPanel::DeviceOperation(int s, int t)
{
    if (!Row(s) || !Row(t))
        return;
    const int gS = items[static_cast<size_t>(s)].interDeviceGroup;
    const int gT = items[static_cast<size_t>(t)].interDeviceGroup;
    const wxString& labelS = items[static_cast<size_t>(s)].label;
    const wxString& labelT = items[static_cast<size_t>(t)].label;
    const gum::Path pS(items[static_cast<size_t>(s)].elementName);
    const gum::Path pT(items[static_cast<size_t>(t)].elementName);
    auto ask = [this](const wxString& message) {
        return wxMessageBox(message, "Overwrite all settings?", wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this) ==
               wxYES;
    };
    auto removeT = [&](int g) {
        gum::PathGroup& group = interDevice[static_cast<size_t>(g)];
        for (auto it = group.begin(); it != group.end();)
            if (it->Size() == 1 && gum::NamesEqual(it->GetComponent(0), pT.GetComponent(0)))
                it = group.erase(it);
            else
                ++it;
        if (group.size() < 2)
            interDevice.erase(interDevice.begin() + g);
    };

    if (s == t || (gS >= 0 && gS == gT)) {
        if (gT < 0)
            return;
        removeT(gT);
    } else if (gS < 0 && gT < 0) {
        if (!ask(wxString::Format("Copy all audio settings of device\n\n  %s\n\nto device\n\n  %s", labelS, labelT)))
            return;
        if (!CopyDeviceSettings(s, t))
            return;
        interDevice.push_back({pS, pT});
    } else if (gS < 0) {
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
                "Copy all audio settings of the group containing device\n\n  %s\n\nto devices\n\n  %s", labelS, list)))
            return;
        if (items[static_cast<size_t>(s)].link)
            for (int r : rowsT)
                if (!CopyDeviceSettings(s, r))
                    return;
        for (const gum::Path& m : interDevice[static_cast<size_t>(gT)])
            interDevice[static_cast<size_t>(gS)].insert(m);
        interDevice.erase(interDevice.begin() + gT);
    }
    WriteGroups(kPathLocalGangingInterDevice, interDevice);
}

// ---------------------------------------------------------------- channels

bool GangPanel::ConfirmCopy(bool input, int fromRow, int fromChannel, bool fromGroup, int toRow, int toChannel,
                            bool toGroup, int function)
{
    const wxString word = FunctionWord(input, function);
    const wxString message = wxString::Format(
        "Copy %s settings of%s\n\n  %s - %s \"%s\"\n\nto%s\n\n  %s - %s \"%s\"", word,
        fromGroup ? " the group including" : "", items[static_cast<size_t>(fromRow)].label,
        ChannelElementName(input, fromChannel), ChannelLabel(fromRow, input, fromChannel),
        toGroup ? " the group including" : "", items[static_cast<size_t>(toRow)].label,
        ChannelElementName(input, toChannel), ChannelLabel(toRow, input, toChannel));
    return wxMessageBox(message, wxString::Format("Overwrite %s settings?", word),
                        wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this) == wxYES;
}

void GangPanel::GangChannels(bool input, int row, int a, int b, bool noQuestion)
{
    const GangPanelItem* it = Row(row);
    if (!it)
        return;
    const int n = input ? it->inputs : it->outputs;
    const int k = n / 2;
    if (a < 0 || b < 0 || a >= n || b >= n)
        return;
    gum::Tree* tree = T();
    const gum::Path device = DevicePathOf(it->elementName);
    auto maskPath = [&](int j) { return device + (input ? kPathGangingInGroup[j] : kPathGangingOutGroup[j]); };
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
    auto single = [](uint32_t m) { return m != 0 && (m & (m - 1)) == 0; };
    const int ga = slotOf(a), gb = slotOf(b);
    if (a == b) {
        if (ga < 0)
            return;
        uint32_t& m = M[static_cast<size_t>(ga)];
        m &= ~(1u << a);
        if (single(m))
            m = 0;
        write(ga);
        return;
    }
    if (ga >= 0 && ga == gb)
        return;
    const int from = (ga < 0 && gb >= 0) ? b : a;
    const int to = from == a ? b : a;
    if (!noQuestion && !ConfirmCopy(input, row, from, slotOf(from) >= 0, row, to, slotOf(to) >= 0, -1))
        return;
    if (!CopyOrStop(ChannelPath(row, input, from), ChannelPath(row, input, to)))
        return;
    if (ga < 0 && gb < 0) {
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
        write(gb);
        write(ga);
    }
}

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
    if ((a == b && ga < 0) || (a != b && ga >= 0 && ga == gb))
        return;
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
        if (freeSlot >= 0)
            link.SetGangWord(word(freeSlot), (1u << a) | (1u << b));
        else if (ga < 0)
            link.SetGangWord(word(gb), link.GangWord(word(gb)) | (1u << a));
        else if (gb < 0)
            link.SetGangWord(word(ga), link.GangWord(word(ga)) | (1u << b));
        else {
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

// ---------------------------------------------------------------- links

int GangPanel::FindLinkGroup(const gum::Path& path) const
{
    return gum::FindPathGroup(mode == GangMode::Function ? interFunction : interChannel, path);
}

std::vector<GangLinkStep> GangPanel::LinkAcrossDevices(uint32_t source, uint32_t target)
{
    std::vector<GangLinkStep> steps;
    const bool input = PickKind(source) == kKindInput;
    const int s = PickRow(source), t = PickRow(target);
    const int a = PickChannel(source), b = PickChannel(target);
    if (!Row(s) || !Row(t) || s == t)
        return steps;
    const bool fn = mode == GangMode::Function;
    const int f = fn ? (input ? selectedInputFunction : selectedOutputFunction) : -1;
    gum::PathGroups& table = fn ? interFunction : interChannel;
    const gum::Path& property = fn ? kPathLocalGangingInterDeviceFunction : kPathLocalGangingInterDeviceChannel;
    const gum::Path Ps = MemberPath(s, input, a);
    const gum::Path Pt = MemberPath(t, input, b);
    const int gs = FindLinkGroup(Ps), gt = FindLinkGroup(Pt);
    const bool environment = !fn || f == 1;

    auto copy = [&](const gum::Path& x, int rx, const gum::Path& y, int ry) {
        if (environment) {
            const gum::Path dx = DevicePathOf(items[static_cast<size_t>(rx)].elementName);
            const gum::Path dy = DevicePathOf(items[static_cast<size_t>(ry)].elementName);
            if (!CopyOrStop(dx + kPathSettingsEnvironmentTemperature, dy + kPathSettingsEnvironmentTemperature) ||
                !CopyOrStop(dx + kPathSettingsEnvironmentHumidity, dy + kPathSettingsEnvironmentHumidity))
                return false;
        }
        return CopyOrStop(gum::DevicesPath + x, gum::DevicesPath + y);
    };
    // The member of a group on a row's device, or null.
    auto memberOn = [&](const gum::PathGroup& group, int row) -> const gum::Path* {
        for (const gum::Path& m : group)
            if (m.Size() > 0 && gum::NamesEqual(m.GetComponent(0), items[static_cast<size_t>(row)].elementName))
                return &m;
        return nullptr;
    };
    auto ask = [&](int fr, int fc, bool fg, int tr, int tc, bool tg) {
        return ConfirmCopy(input, fr, fc, fg, tr, tc, tg, f);
    };

    [&] {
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
            if (!ask(t, b, true, s, a, false))
                return;
            gum::PathGroup& group = table[static_cast<size_t>(gt)];
            if (const gum::Path* e = memberOn(group, s)) {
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
        const gum::PathGroup gT = table[static_cast<size_t>(gt)];
        for (const gum::Path& m : gT) {
            const int row = RowOfName(m.GetComponent(0));
            if (row >= 0)
                if (const gum::Path* e = memberOn(gS, row)) {
                    steps.push_back({row, MemberChannel(*e), MemberChannel(m)});
                    continue;
                }
            gS.insert(m);
        }
        table.erase(table.begin() + gt);
    }();
    WriteGroups(property, table);
    Refresh(true);
    return steps;
}
