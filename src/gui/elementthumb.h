// The picture of one amplifier in the device side bar: its name, model
// picture, health sign, a status text ("VIRTUAL DEVICE" or "OFFLINE") and a
// strip with one column per input and output (mute mark, letter or number,
// level meter; the output meters show the headroom to the limiter).
//
// A thumbnail's items are drawn on the side bar's canvas. They are kept
// together in one group, so that the side bar can draw only the thumbnails
// in view and take a thumbnail's items off the canvas in one step. The
// thumbnail never repaints by itself: every change to an item only marks
// the side bar for a redraw at its next tick.
#pragma once

#include <array>

#include <wx/colour.h>
#include <wx/string.h>

#include "gum/path.h"
#include "gum/proxy.h"

namespace korvel {
class korBitmap;
class korButton;
class korPrimitive;
class korContainer;
class korRectangle;
class korText;
class korVertMeter;
}  // namespace korvel

class ElementSelector;

// What the side bar uses of a thumbnail.
class ElementThumb {
public:
    explicit ElementThumb(const gum::Path& devicePath) : m_path(devicePath) {}
    virtual ~ElementThumb() = default;

    // The device's element path, /Global/Project/Devices/<name>.
    virtual gum::Path GetPath() const { return m_path; }
    virtual void SetPath(const gum::Path& path) { m_path = path; }

    virtual bool IsLocating() const = 0;
    virtual bool CanLocate() const = 0;
    virtual wxString GetLabel() const = 0;
    virtual void SetLabel(const wxString& text) = 0;
    virtual int GetImage() const = 0;
    virtual void SetImage(int imageId) = 0;
    virtual bool IsHovered() const = 0;
    virtual void SetHovered(bool on) = 0;
    virtual bool IsFocused() const = 0;
    virtual void SetFocused(bool on) = 0;
    virtual int GetColourRole() const = 0;
    virtual void SetColourRole(const int& role) = 0;
    // Pixel hit test of the thumbnail's body (unscrolled canvas pixels,
    // edges included).
    virtual bool HitTest(int x, int y) const = 0;
    virtual bool IsVirtual() const = 0;
    // Reads everything shown again.
    virtual void Refresh() = 0;

protected:
    gum::Path m_path;
};

// The thumbnail of all six amplifier models; they differ in the model
// picture and in the numbers of inputs (2 or 4) and outputs (4, 6 or 8).
class ThumbSorvaniK : public ElementThumb, public gum::Proxy {
public:
    static constexpr unsigned kMaxInputs = 4;
    static constexpr unsigned kMaxOutputs = 8;
    // Model picture of the one model that cannot locate (Sorvani-M²).
    static constexpr int kImageNoLocate = 49;
    static constexpr int kImageWarning = 61;
    static constexpr int kImageCritical = 60;

    // Builds the items in the rectangle (canvas units) and subscribes. With
    // a null owner the thumbnail has no items and no subscriptions.
    ThumbSorvaniK(ElementSelector* owner, const gum::Path& devicePath, int modelImage, unsigned inputs,
                  unsigned outputs, double x, double y, double w, double h);
    ~ThumbSorvaniK() override;

    bool IsLocating() const override { return m_canLocate && m_locate; }
    bool CanLocate() const override { return m_canLocate; }
    wxString GetLabel() const override;
    void SetLabel(const wxString& text) override;
    int GetImage() const override;
    void SetImage(int imageId) override;
    bool IsHovered() const override;
    void SetHovered(bool on) override;
    bool IsFocused() const override;
    void SetFocused(bool on) override;
    int GetColourRole() const override;
    void SetColourRole(const int& role) override;
    bool HitTest(int x, int y) const override;
    bool IsVirtual() const override { return m_virtual; }
    void Refresh() override;

    void OnPropertyChanged(const gum::Path& path) override;

    void RefreshStatus();
    void RefreshMeters();
    void RefreshHealth();
    void RefreshLabel();
    void ApplyHealthIcon();
    void UpdateMeterVisibility();

    // The group holding every item (null without an owner). Drawn by the
    // side bar.
    korvel::korContainer* GetGroup() const { return m_group; }

    // What the thumbnail shows, for tests.
    unsigned InputCount() const { return m_inputs; }
    unsigned OutputCount() const { return m_outputs; }
    bool OfflineShown() const;
    bool VirtualShown() const;
    bool MuteShown(bool output, unsigned channel) const;
    wxColour ChannelLabelColour(bool output, unsigned channel) const;
    bool MeterShown(bool output, unsigned channel) const;
    double MeterLevel(bool output, unsigned channel) const;
    // Canvas x of the channel's column.
    double ColumnX(bool output, unsigned channel) const;
    // The health sign's picture, or -1 when it is hidden.
    int HealthImage() const;
    int HealthLevelShown() const { return m_healthLevel; }

private:
    template <typename T>
    bool Read(const gum::Path& path, T& value) const;
    void Changed();
    void Add(korvel::korPrimitive* item);
    void ShowMute(korvel::korRectangle* mark, korvel::korText* label, bool muted);
    void ReadInputMeter(unsigned i);
    void ReadOutputMeter(unsigned j, bool keepOnFailure);

    unsigned m_inputs;
    unsigned m_outputs;
    ElementSelector* m_owner;
    korvel::korContainer* m_group = nullptr;
    korvel::korButton* m_frame = nullptr;
    std::array<korvel::korRectangle*, kMaxInputs> m_inMute{};
    std::array<korvel::korRectangle*, kMaxOutputs> m_outMute{};
    korvel::korText* m_name = nullptr;
    korvel::korText* m_offline = nullptr;
    korvel::korText* m_virtualText = nullptr;
    std::array<korvel::korText*, kMaxInputs> m_inLabel{};
    std::array<korvel::korText*, kMaxOutputs> m_outLabel{};
    korvel::korBitmap* m_picture = nullptr;
    korvel::korBitmap* m_health = nullptr;
    std::array<korvel::korVertMeter*, kMaxInputs> m_inMeter{};
    std::array<korvel::korVertMeter*, kMaxOutputs> m_outMeter{};

    gum::Path m_namePath, m_firstInitPath, m_onlinePath, m_virtualPath, m_locatePath;
    std::array<gum::Path, kMaxInputs> m_inMutePath;
    std::array<gum::Path, kMaxOutputs> m_outMutePath;
    std::array<gum::Path, kMaxInputs> m_inMeterPath;
    std::array<gum::Path, kMaxOutputs> m_outMeterPath;
    std::array<gum::Path, kMaxOutputs> m_outThresholdPath;
    gum::Path m_healthPath;

    bool m_firstInit = false;
    bool m_online = false;
    bool m_locate = false;
    bool m_virtual = false;
    bool m_canLocate = false;
    int m_healthLevel = 0;
};
