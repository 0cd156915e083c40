// The "Ganging" page of the dashboard: every device of the project as one
// row beside its input channels ("A" to "D") and output channels ("1" to
// "8"), with bars over the rows and grids for what is ganged:
//
//   level     inside one device                 across devices
//   device    -                                 /Local/Ganging "InterDevice"
//   channel   Audio/Ganging "In/Out group j"    /Local/Ganging "InterDevice channel"
//   function  the device link's gang state      /Local/Ganging "InterDevice function"
//
// The page edits these stores by a pair of clicks: the first click makes
// an item the pending source (drawn green), the second gangs, links,
// merges or separates it with the item clicked. Whatever joins a gang first
// receives the settings of the side it joins, after a Yes/No question; a
// copy the tree refuses stops the change (logged "Ganging failed: ...").
// Applying gangs to value changes is the communication layer's business;
// the page only edits the stores and redraws.
//
// Drawing is OpenGL 1.1 in a 920-unit wide scene scaled to the window;
// picking uses GL selection mode with one pick name per selectable item.
// GUI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "gl/panel.h"
#include "gum/pathgroups.h"
#include "gum/proxy.h"

class wxMouseEvent;
namespace IComm {
class Device;
}

enum class GangMode { Channel, Function };

// One device row.
struct GangPanelItem {
    std::shared_ptr<IComm::Device> link;  // null: virtual, or not known to the link layer
    gum::PathName elementName;            // the device element's name
    wxString name;                        // the same as text
    wxString label;                       // About "Label"
    bool online = false;
    bool isVirtual = false;
    bool fullGanging = false;  // About "Advanced ganging"
    bool inputsLocked = false;
    bool outputsLocked = false;
    int interDeviceGroup = -1;  // index into the "InterDevice" groups
    int inputs = 0;
    int outputs = 0;
};

// A local gang operation that a cross-device link hands back: gang channel
// a with channel b on `row` (one side), without a question.
struct GangLinkStep {
    int row = 0;
    int a = 0;
    int b = 0;
    bool operator==(const GangLinkStep&) const = default;
};

namespace gang {

// Pick names: 0 nothing; 2 "Function", 3 "Channel"; 4..8 input function
// buttons; 9..15 output function buttons; kind x 10,000,000 plus the row
// (and channel) for rows and channels, so every row has a name.
constexpr uint32_t kPickKind = 10'000'000;
constexpr uint32_t kPickFunctionMode = 2;
constexpr uint32_t kPickChannelMode = 3;
constexpr uint32_t kPickInputFunction = 4;
constexpr uint32_t kPickOutputFunction = 9;
constexpr int kInputFunctions = 5;
constexpr int kOutputFunctions = 7;
constexpr int kKindButton = 0, kKindDevice = 1, kKindInput = 2, kKindOutput = 3;

uint32_t DevicePick(int row);
uint32_t InputPick(int row, int channel);
uint32_t OutputPick(int row, int channel);
int PickKind(uint32_t name);
// Row of a device or channel name; channel of a channel name (-1 else).
int PickRow(uint32_t name);
int PickChannel(uint32_t name);

// Channel counts by model name; a type that is no model has none.
void ChannelCounts(const wxString& modelName, int& inputs, int& outputs);

// Orders group masks into `slots` slots: for channel c = 0, 1, ... (c below
// `channels`) the first remaining mask holding c takes the next slot. Only
// the first `slots` masks take part; slots left over are 0.
std::vector<uint32_t> OrderMasks(const std::vector<uint32_t>& masks, int slots, int channels);
// Lane offsets of groups with spans [first, last] (first > last: no span,
// offset 0), clustered by overlap in the order given: member j of m gets
// -(m-1)/(2(m+1)) + j/(m+1).
std::vector<double> LaneOffsets(const std::vector<std::pair<int, int>>& spans);
// [lowest, highest] set bit; {1, 0} for 0.
std::pair<int, int> MaskSpan(uint32_t mask);

// The word of a function in messages ("gain", "mix matrix", ...); "all
// audio" for -1.
wxString FunctionWord(bool input, int function);
// Element name of a function under its channel ("Gain", "X-over", ...).
wxString FunctionElement(bool input, int function);

}  // namespace gang

class GangPanel : public glPanel, public gum::Proxy {
public:
    explicit GangPanel(wxWindow* parent);
    ~GangPanel() override;

    // --- the model (read by the drawing and by tests)
    void Rebuild();
    void MarkDirty();
    void OnVariableChanged(gum::PathName variable) override;
    void OnElementAdded(const gum::Path& path) override;
    void OnElementRemoved(const gum::Path& path) override;
    void OnElementMoved(const gum::Path& path) override;
    void OnPropertyChanged(const gum::Path& path) override;

    // --- the operations (public for tests; the mouse calls them)
    void OnMouseButton(wxMouseEvent& event);
    // The second click of a pair (or a button) with pick name n.
    void Click(uint32_t n);
    void DeviceOperation(int s, int t);
    bool ConfirmCopy(bool input, int fromRow, int fromChannel, bool fromGroup, int toRow, int toChannel,
                     bool toGroup, int function);
    void GangChannels(bool input, int row, int a, int b, bool noQuestion);
    void GangFunctions(bool input, int row, int a, int b, bool noQuestion);
    std::vector<GangLinkStep> LinkAcrossDevices(uint32_t source, uint32_t target);
    int FindLinkGroup(const gum::Path& path) const;

    // --- drawing and picking
    void SetProjection() override;
    void InitGL();
    void DrawScene();
    void OnMouseMove(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMouseLeave(wxMouseEvent& event);
    // Picks at a window position (the context is made current); returns the
    // hovered name and stores it. 0 without OpenGL.
    uint32_t PickAt(int x, int y);

    // Selectability by the page's rules at the current state.
    bool DeviceSelectable(int row) const;
    bool ChannelSelectable(int row, bool input, int channel) const;

    // Scene point of a pick name's item (its centre), in scene units, and
    // the window point of a scene point at the current scale.
    wxPoint WindowPointOf(uint32_t name) const;
    // The scene is kSceneWidth units wide, centred in the window.
    static constexpr double kSceneWidth = 960.0;

    // --- state
    GangMode mode = GangMode::Channel;
    int selectedInputFunction = 0;
    int selectedOutputFunction = 5;
    uint32_t sourceName = 0;
    uint32_t hoveredName = 0;
    uint32_t pressedName = 0;
    bool pressed = false;
    bool picking = false;
    bool rebuild = true;
    int lastX = 0, lastY = 0;
    int selectedRow = -1;
    float scale = 1.0f;
    int rowCount = 0;
    std::vector<GangPanelItem> items;
    // Per row 6 masks (2 input slots, 4 output slots) and their lane offsets.
    std::vector<uint32_t> channelGroups;
    std::vector<double> channelLanes;
    std::vector<uint32_t> functionGangs;
    std::vector<double> functionLanes;
    std::vector<double> interLanes;  // one per "InterDevice" group
    gum::PathGroups interDevice, interChannel, interFunction;

private:
    const GangPanelItem* Row(int row) const;
    int RowOfName(gum::PathName name) const;
    bool InterGanged(int row) const;
    bool RowsLinkable(int s, int t) const;
    bool SideLocked(int row, bool input) const;
    bool CopyOrStop(const gum::Path& from, const gum::Path& to);
    bool CopyDeviceSettings(int from, int to);
    void WriteGroups(const gum::Path& property, const gum::PathGroups& groups);
    gum::Path ChannelPath(int row, bool input, int channel) const;
    gum::Path MemberPath(int row, bool input, int channel) const;
    wxString ChannelLabel(int row, bool input, int channel) const;
    bool IsFunctionMember(int row, bool input, int channel) const;

    void DrawButtons();
    void DrawDeviceColumn();
    void DrawGrid(bool input);
    void DrawLinks(bool input);
    void DrawGangBars(bool input, const std::vector<uint32_t>& masks, const std::vector<double>& lanes,
                      bool context);
    void DrawInterDeviceBars();
    void DrawText(int size, const wxString& text, double x, double y, int align);
    void Box(int list, double x, double y, const wxColour& colour, double brightness);
    void Brightness(double b);

    // Whether a row is shown at the pick point (picking skips the others).
    bool RowNearPick(int row) const;

    // The lock state of each device (inputs, outputs) by element name. Reading
    // it walks every audio element of the device, so it is kept until the
    // "Refresh ganging panel" trigger (fired whenever locks change) or a
    // device element comes or goes.
    std::map<wxString, std::pair<bool, bool>> lockCache;
    double ambient = -1.0;  // the global ambient light set last
    // Boxes of one part of the scene, gathered and drawn in two batches
    // (triangles, outlines) instead of one display list call each.
    void FlushBoxes();
    std::vector<float> boxTriangles;  // x, y, r, g, b
    std::vector<float> boxLines;      // x, y
    std::vector<std::pair<double, double>> boxPadlocks;
    std::vector<std::pair<double, double>> boxOutline;
    int boxSegments = -1;
    std::unique_ptr<glFontCache> fonts;
    unsigned listBase = 0;
    unsigned selectBuffer[512] = {};
    bool glReady = false;
};
