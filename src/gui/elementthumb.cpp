/*
 * Builds the picture of one amplifier out of canvas items and keeps it in step with the device
 * tree. The constructor reads the starting values, places the items and subscribes to the
 * properties behind them. A later change comes in through OnPropertyChanged, or through a callback
 * of its own for the health codes, is read again from the tree and written into the item
 * concerned. Nothing is drawn here: Changed only asks the owner for a repaint. The online, first
 * init and virtual flags together decide which parts share the lower half of the thumbnail.
 */
#include "gui/elementthumb.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gui/elementselector.h"
#include "gum/guarded.h"
#include "gum/health.h"
#include "korvel/images.h"
#include "korvel/meter.h"
#include "korvel/shapes.h"
#include "korvel/text.h"
#include "widgets/resprov.h"

namespace {

gum::PathName Name(const char* text)
{
    return gum::Intern(text);
}

// The device path followed by element names, with a property.
gum::Path Below(const gum::Path& device, std::initializer_list<gum::PathName> elements,
                gum::PathName property)
{
    // Works on a copy, so one device path can serve as the base for every property path of the
    // thumbnail.
    gum::Path p = device.ElementPath();
    for (gum::PathName e : elements)
        p.Append(e);
    p.SetProperty(property);
    return p;
}

// Stands for the level of a peak that could not be read and of a channel that does not exist.
constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();

// Output meters show how close the peak is to the limiter threshold, not the peak itself: a peak
// of -20 with a threshold of -5 gives -15. At or above the threshold the result stays 0, and a
// peak of minus infinity with a finite threshold ends at -80.
double Headroom(double peak, double threshold)
{
    return std::clamp(peak - threshold, -80.0, 0.0);
}

}  // namespace

// Callers either test the result or give value a sensible start before the call, because a read
// can fail. Keep to one of the two when adding a read.
template <typename T>
bool ThumbSorvaniK::Read(const gum::Path& path, T& value) const
{
    return gum::GuardedGet<T>(gum::Tree::Get(), GetLevel(), path, &gum::Property::GetValue, value);
}

// Channels beyond kMaxInputs and kMaxOutputs get no column and no subscription. The position is
// the top left corner of the thumbnail, and the items are placed at fixed offsets from it.
ThumbSorvaniK::ThumbSorvaniK(ElementSelector* owner, const gum::Path& devicePath, int modelImage,
                             unsigned inputs, unsigned outputs, double x, double y, double w, double h)
    : ElementThumb(devicePath),
      m_inputs(std::min(inputs, kMaxInputs)),
      m_outputs(std::min(outputs, kMaxOutputs)),
      m_owner(owner)
{
    // Without an owner there is no canvas, so no item is made and nothing is subscribed. This is
    // why the methods below test m_owner or an item pointer before they touch an item.
    if (!m_owner)
        return;
    // Static, so the names are interned once, by the first thumbnail built with an owner, and then
    // shared by the later ones.
    static const gum::PathName about = Name("About"), audio = Name("Audio"), ins = Name("Inputs"),
                               outs = Name("Outputs"), mute = Name("Mute"), meter = Name("Meter"),
                               limiter = Name("Limiter");
    static const gum::PathName label = Name("Label"), firstInit = Name("First init"), online = Name("Online"),
                               virt = Name("Virtual device"), locate = Name("Locate"), peak = Name("Peak"),
                               threshold = Name("Peak Threshold"), health = Name("Health");

    korvel::korCanvas* canvas = m_owner->GetCanvas();
    // The group has to exist before the first call of Add, which puts each item into it. The
    // destructor then has a single object to take off the canvas.
    m_group = new korvel::korContainer(canvas);
    canvas->Add(m_group);

    // 1. The body.
    m_frame = new korvel::korButton(canvas);
    m_frame->SetPosition(x, y);
    m_frame->SetSize(w, h);
    m_frame->m_colourRole = 3;
    Add(m_frame);

    // 2. The name.
    m_namePath = Below(m_path, {about}, label);
    m_name = new korvel::korText(canvas);
    // The placeholder stays only when the name cannot be read; a name that is read but empty
    // replaces it.
    m_name->m_label = "No name";
    wxString text;
    if (Read(m_namePath, text))
        m_name->m_label = text;
    m_name->SetPosition(x + 70, y + 7);
    m_name->SetSize(165, 14);
    m_name->m_alignment = korvel::korANCHOR_CENTRE;
    m_name->m_font = ResProv::GetFont(2);
    m_name->m_colour = *wxBLACK;
    Add(m_name);
    Subscribe(m_namePath);

    // 3. The model picture.
    m_picture = new korvel::korBitmap(canvas);
    m_picture->SetPosition(x + 5, y + 5);
    m_picture->SetSize(60, 60);
    m_picture->m_imageId = modelImage;
    m_picture->SetKeepAspect(true);
    m_picture->SetMaxSize(100, 100);
    Add(m_picture);

    // 4. "VIRTUAL DEVICE".
    m_virtualPath = Below(m_path, {about}, virt);
    Read(m_virtualPath, m_virtual);
    m_virtualText = new korvel::korText(canvas);
    m_virtualText->m_label = "VIRTUAL DEVICE";
    m_virtualText->SetPosition(x + 75, y + 45);
    m_virtualText->SetSize(156, 18);
    m_virtualText->m_alignment = korvel::korANCHOR_CENTRE;
    m_virtualText->m_font = ResProv::GetFont(3);
    m_virtualText->m_colour = ResProv::GetColour(3);
    m_virtualText->Show(m_virtual);
    Add(m_virtualText);
    Subscribe(m_virtualPath);

    // 5. "OFFLINE".
    m_onlinePath = Below(m_path, {about}, online);
    m_firstInitPath = Below(m_path, {about}, firstInit);
    Read(m_onlinePath, m_online);
    Read(m_firstInitPath, m_firstInit);
    m_offline = new korvel::korText(canvas);
    m_offline->m_label = "OFFLINE";
    // Same place and size as "VIRTUAL DEVICE". The two never show together, because this text also
    // requires that the device is not virtual.
    m_offline->SetPosition(x + 75, y + 45);
    m_offline->SetSize(156, 18);
    m_offline->m_alignment = korvel::korANCHOR_CENTRE;
    m_offline->m_font = ResProv::GetFont(3);
    m_offline->m_colour = ResProv::GetColour(12);
    m_offline->Show(!m_firstInit && !m_online && !m_virtual);
    Add(m_offline);
    Subscribe(m_onlinePath);
    Subscribe(m_firstInitPath);

    // 6. Locate.
    m_canLocate = modelImage != kImageNoLocate;
    m_locate = false;
    if (m_canLocate) {
        m_locatePath = Below(m_path, {about}, locate);
        Read(m_locatePath, m_locate);
        Subscribe(m_locatePath);
    }

    // 7. The channel strip, centred under the name with one empty column
    // between inputs and outputs.
    const unsigned n = m_inputs + m_outputs;
    // Half a column, 6 units, is taken off per channel. With x = 0, two inputs and two outputs, x0
    // is 147 - 24 = 123; the inputs stand at 123 and 135, the gap at 147, the outputs at 159 and
    // 171. The strip runs from 123 to 182, and its middle, 152.5, is also that of the name field
    // (70 to 235).
    const int x0 = static_cast<int>(x + 75 + 72 - 6.0 * n);
    const int markRow = static_cast<int>(y + 27), labelRow = static_cast<int>(y + 28),
              meterRow = static_cast<int>(y + 40);
    // The meters cover y + 40 to y + 65 and so overlap the two status texts. The three conditions
    // exclude each other: a virtual device shows its text, another one shows meters when online or
    // in first init, and "OFFLINE" otherwise. Change them together, here and in RefreshStatus and
    // UpdateMeterVisibility.
    const bool metersShown = (m_online || m_firstInit) && !m_virtual;
    for (unsigned c = 0; c < n; ++c) {
        // One loop serves both kinds: c runs through the inputs and then the outputs, while k
        // starts again at 0 for the outputs and is the index into the member arrays.
        const bool output = c >= m_inputs;
        const unsigned k = output ? c - m_inputs : c;
        // The extra 1 for outputs skips the empty column. With two inputs, c = 3 is the second
        // output: k = 1, so it takes column 4, which is 48 units right of x0.
        const int column = x0 + 12 * static_cast<int>(output ? m_inputs + 1 + k : k);
        gum::Path mutePath, meterPath;
        wxString channelText;
        if (output) {
            // These names are part of the property path and must match the tree: outputs count
            // from "Out 1", inputs go by letter from "In A". The label shows just the number or
            // the letter.
            const gum::PathName channel = gum::Intern(wxString::Format("Out %u", k + 1));
            mutePath = Below(m_path, {audio, outs, channel, mute}, mute);
            meterPath = Below(m_path, {audio, outs, channel, meter}, peak);
            // Only outputs have a threshold path; input meters show the peak as it is read.
            m_outThresholdPath[k] = Below(m_path, {audio, outs, channel, limiter}, threshold);
            channelText = wxString::Format("%u", k + 1);
        } else {
            const gum::PathName channel = gum::Intern(wxString::Format("In %c", char('A' + k)));
            mutePath = Below(m_path, {audio, ins, channel, mute}, mute);
            meterPath = Below(m_path, {audio, ins, channel, meter}, peak);
            channelText = wxString::Format("%c", char('A' + k));
        }
        bool muted = false;
        Read(mutePath, muted);

        auto* mark = new korvel::korRectangle(canvas);
        mark->SetPosition(column, markRow);
        mark->SetSize(11, 10);
        mark->m_cornerFactor = 2;
        mark->m_pen = *wxTRANSPARENT_PEN;
        mark->m_brush = wxBrush(ResProv::GetColour(13));
        mark->Show(muted);
        Add(mark);
        Subscribe(mutePath);

        auto* channelLabel = new korvel::korText(canvas);
        channelLabel->SetPosition(column, labelRow);
        channelLabel->SetSize(11, 10);
        channelLabel->m_alignment = korvel::korANCHOR_CENTRE;
        channelLabel->m_label = channelText;
        channelLabel->m_colour = muted ? *wxWHITE : *wxBLACK;
        Add(channelLabel);

        auto* levelMeter = new korvel::korVertMeter(canvas);
        levelMeter->SetPosition(column + 3, meterRow);
        levelMeter->SetSize(5, 25);
        levelMeter->Show(metersShown);
        Add(levelMeter);

        // The level itself is not read here. It arrives with the first change of the peak or with
        // a call of RefreshMeters.
        Subscribe(meterPath);
        if (output) {
            Subscribe(m_outThresholdPath[k]);
            m_outMutePath[k] = mutePath;
            m_outMeterPath[k] = meterPath;
            m_outMute[k] = mark;
            m_outLabel[k] = channelLabel;
            m_outMeter[k] = levelMeter;
        } else {
            m_inMutePath[k] = mutePath;
            m_inMeterPath[k] = meterPath;
            m_inMute[k] = mark;
            m_inLabel[k] = channelLabel;
            m_inMeter[k] = levelMeter;
        }
    }

    // 8. The health sign.
    m_healthPath = Below(m_path, {about}, health);
    gum::HealthCodes codes;
    Read(m_healthPath, codes);
    m_healthLevel = HealthLevel(codes);
    m_health = new korvel::korBitmap(canvas);
    m_health->SetPosition(x + 212, y + 5);
    m_health->SetSize(21, 21);
    m_health->SetKeepAspect(true);
    m_health->SetMaxSize(50, 50);
    Add(m_health);
    // Needs both m_healthLevel and m_health, so it has to come after the read and after the item
    // is made.
    ApplyHealthIcon();
    gum::Proxy::Callbacks callbacks;
    // The callback holds this, so the subscription must end before the thumbnail does. Health has
    // no branch in OnPropertyChanged because it is handled here.
    callbacks.change = [this](const gum::Path&) { RefreshHealth(); };
    Subscribe(m_healthPath, callbacks);
}

ThumbSorvaniK::~ThumbSorvaniK()
{
    // Off the tree first, so that no notification reaches a half-deleted
    // thumbnail; then the items go with their group.
    UnsubscribeAll();
    if (m_owner && m_group) {
        // The group leaves the canvas before it is deleted, so the canvas keeps no pointer to it.
        // The owner is used here and must therefore outlive its thumbnails.
        m_owner->GetCanvas()->Remove(m_group);
        delete m_group;
    }
}

void ThumbSorvaniK::Add(korvel::korPrimitive* item)
{
    m_group->Add(item);
}

void ThumbSorvaniK::Changed()
{
    if (m_owner)
        m_owner->SetRedrawNeeded();
}

wxString ThumbSorvaniK::GetLabel() const
{
    return m_name ? m_name->m_label : wxString();
}

// Changes the text on the canvas only; the name in the device tree is not written.
void ThumbSorvaniK::SetLabel(const wxString& text)
{
    if (!m_name)
        return;
    m_name->m_label = text;
    m_name->Invalidate();
    Changed();
}

int ThumbSorvaniK::GetImage() const
{
    return m_picture ? m_picture->GetImage() : -1;
}

void ThumbSorvaniK::SetImage(int imageId)
{
    if (!m_picture)
        return;
    m_picture->SetImage(imageId);
    Changed();
}

bool ThumbSorvaniK::IsHovered() const
{
    return m_frame && m_frame->IsHovered();
}

void ThumbSorvaniK::SetHovered(bool on)
{
    if (!m_frame)
        return;
    m_frame->SetHovered(on);
    m_frame->Invalidate();
    Changed();
}

bool ThumbSorvaniK::IsFocused() const
{
    return m_frame && m_frame->IsFocused();
}

void ThumbSorvaniK::SetFocused(bool on)
{
    if (!m_frame)
        return;
    m_frame->SetFocused(on);
    m_frame->Invalidate();
    Changed();
}

int ThumbSorvaniK::GetColourRole() const
{
    return m_frame ? m_frame->m_colourRole : -1;
}

// Setting the role it already has returns early and asks for no repaint.
void ThumbSorvaniK::SetColourRole(const int& role)
{
    if (!m_frame || m_frame->m_colourRole == role)
        return;
    m_frame->m_colourRole = role;
    m_frame->Invalidate();
    Changed();
}

bool ThumbSorvaniK::HitTest(int x, int y) const
{
    if (!m_frame)
        return false;
    // A hit test may come before the first paint lays the body out.
    if (!m_frame->IsLayoutValid())
        m_frame->Update();
    return m_frame->HitTest(x, y);
}

void ThumbSorvaniK::RefreshLabel()
{
    wxString text;
    Read(m_namePath, text);  // empty when it cannot be read
    SetLabel(text);
}

// Reads name, status, levels and mutes again without waiting for notifications. The health sign is
// not part of this; RefreshHealth looks after it.
void ThumbSorvaniK::Refresh()
{
    if (!m_owner)
        return;
    RefreshLabel();
    RefreshStatus();
    RefreshMeters();
    UpdateMeterVisibility();
}

// Callers must have checked m_owner: the channel counts are set even without an owner, but the
// meters are not made then.
void ThumbSorvaniK::UpdateMeterVisibility()
{
    const bool shown = (m_online || m_firstInit) && !m_virtual;
    for (unsigned i = 0; i < m_inputs; ++i)
        m_inMeter[i]->Show(shown);
    for (unsigned j = 0; j < m_outputs; ++j)
        m_outMeter[j]->Show(shown);
}

// Reads all the flags again whichever one changed, since what is visible depends on their
// combination. A device going online, for example, hides "OFFLINE" and shows the meters in one
// step.
void ThumbSorvaniK::RefreshStatus()
{
    if (!m_owner)
        return;
    Read(m_onlinePath, m_online);
    Read(m_firstInitPath, m_firstInit);
    Read(m_virtualPath, m_virtual);
    if (m_canLocate)
        Read(m_locatePath, m_locate);
    m_offline->Show(!m_firstInit && !m_online && !m_virtual);
    m_virtualText->Show(m_virtual);
    UpdateMeterVisibility();
    Changed();
}

// Mark and label colour must change together, as the muted label is white to stand out on its
// mark.
void ThumbSorvaniK::ShowMute(korvel::korRectangle* mark, korvel::korText* label, bool muted)
{
    mark->Show(muted);
    label->m_colour = muted ? *wxWHITE : *wxBLACK;
}

// A failed read drops the meter to minus infinity, unlike the change handler, which keeps the last
// level.
void ThumbSorvaniK::ReadInputMeter(unsigned i)
{
    double level = kMinusInfinity;
    Read(m_inMeterPath[i], level);
    m_inMeter[i]->m_level = level;
}

// With keepOnFailure set, both reads must succeed or the last level stays. Without it the starting
// values fill in: an unreadable peak gives -80 with a finite threshold, and an unreadable
// threshold counts as 0, so a peak of -20 shows as -20.
void ThumbSorvaniK::ReadOutputMeter(unsigned j, bool keepOnFailure)
{
    double peak = kMinusInfinity, threshold = 0;
    // The single & is deliberate in effect: both values are read even when the first read fails,
    // whereas && would skip the threshold.
    const bool ok = Read(m_outMeterPath[j], peak) & Read(m_outThresholdPath[j], threshold);
    if (ok || !keepOnFailure)
        m_outMeter[j]->m_level = Headroom(peak, threshold);
}

// A full refresh shows no stale values: meters that cannot be read fall back to the bottom, and
// each mute starts from off before its read.
void ThumbSorvaniK::RefreshMeters()
{
    if (!m_owner)
        return;
    for (unsigned i = 0; i < m_inputs; ++i) {
        ReadInputMeter(i);
        bool muted = false;
        Read(m_inMutePath[i], muted);
        ShowMute(m_inMute[i], m_inLabel[i], muted);
    }
    for (unsigned j = 0; j < m_outputs; ++j) {
        ReadOutputMeter(j, false);
        bool muted = false;
        Read(m_outMutePath[j], muted);
        ShowMute(m_outMute[j], m_outLabel[j], muted);
    }
    Changed();
}

void ThumbSorvaniK::ApplyHealthIcon()
{
    if (!m_health)
        return;
    if (m_healthLevel == 1)
        m_health->SetImage(kImageWarning);
    else if (m_healthLevel == 2)
        m_health->SetImage(kImageCritical);
    // At level 0 the last picture stays in the item and is merely hidden, which is why HealthImage
    // tests visibility before it reports an image.
    m_health->Show(m_healthLevel != 0);
}

void ThumbSorvaniK::RefreshHealth()
{
    if (!m_owner)
        return;
    gum::HealthCodes codes;
    Read(m_healthPath, codes);
    m_healthLevel = HealthLevel(codes);
    ApplyHealthIcon();
    Changed();
}

// Finds the item by comparing the changed path with the stored ones, and the first match ends the
// search. In the channel branches a failed read leaves the item as it was.
void ThumbSorvaniK::OnPropertyChanged(const gum::Path& path)
{
    if (!m_owner)
        return;
    if (path.Matches(m_namePath)) {
        RefreshLabel();
        return;
    }
    if (path.Matches(m_onlinePath) || path.Matches(m_firstInitPath) || path.Matches(m_virtualPath)) {
        RefreshStatus();
        return;
    }
    if (m_canLocate && path.Matches(m_locatePath)) {
        RefreshStatus();
        return;
    }
    for (unsigned i = 0; i < m_inputs; ++i) {
        if (path.Matches(m_inMeterPath[i])) {
            double level;
            if (Read(m_inMeterPath[i], level))
                m_inMeter[i]->m_level = level;
            Changed();
            return;
        }
        if (path.Matches(m_inMutePath[i])) {
            bool muted;
            if (Read(m_inMutePath[i], muted))
                ShowMute(m_inMute[i], m_inLabel[i], muted);
            Changed();
            return;
        }
    }
    for (unsigned j = 0; j < m_outputs; ++j) {
        // Either value moves the bar, since it shows their difference: with a peak of -20, a
        // threshold going from -5 to -10 lifts the level from -15 to -10.
        if (path.Matches(m_outMeterPath[j]) || path.Matches(m_outThresholdPath[j])) {
            ReadOutputMeter(j, true);
            Changed();
            return;
        }
        if (path.Matches(m_outMutePath[j])) {
            bool muted;
            if (Read(m_outMutePath[j], muted))
                ShowMute(m_outMute[j], m_outLabel[j], muted);
            Changed();
            return;
        }
    }
}

bool ThumbSorvaniK::OfflineShown() const
{
    return m_offline && m_offline->IsShown();
}
bool ThumbSorvaniK::VirtualShown() const
{
    return m_virtualText && m_virtualText->IsShown();
}

// The index is tested against the channel count before the array is touched, so a channel that
// does not exist counts as not shown. The accessors below work the same way.
bool ThumbSorvaniK::MuteShown(bool output, unsigned c) const
{
    const korvel::korRectangle* mark =
        output ? (c < m_outputs ? m_outMute[c] : nullptr) : (c < m_inputs ? m_inMute[c] : nullptr);
    return mark && mark->IsShown();
}

wxColour ThumbSorvaniK::ChannelLabelColour(bool output, unsigned c) const
{
    const korvel::korText* t =
        output ? (c < m_outputs ? m_outLabel[c] : nullptr) : (c < m_inputs ? m_inLabel[c] : nullptr);
    return t ? t->m_colour : wxColour();
}

bool ThumbSorvaniK::MeterShown(bool output, unsigned c) const
{
    const korvel::korVertMeter* m =
        output ? (c < m_outputs ? m_outMeter[c] : nullptr) : (c < m_inputs ? m_inMeter[c] : nullptr);
    return m && m->IsShown();
}

// Minus infinity does not prove that the channel is missing, as an input whose peak could not be
// read by ReadInputMeter reports it too.
double ThumbSorvaniK::MeterLevel(bool output, unsigned c) const
{
    const korvel::korVertMeter* m =
        output ? (c < m_outputs ? m_outMeter[c] : nullptr) : (c < m_inputs ? m_inMeter[c] : nullptr);
    return m ? m->m_level : kMinusInfinity;
}

// Takes the left edge from the mute mark, which has a position even while hidden; -1 means there
// is no such channel.
double ThumbSorvaniK::ColumnX(bool output, unsigned c) const
{
    const korvel::korRectangle* mark =
        output ? (c < m_outputs ? m_outMute[c] : nullptr) : (c < m_inputs ? m_inMute[c] : nullptr);
    double x = -1, y = 0;
    if (mark)
        mark->GetPosition(&x, &y);
    return x;
}

int ThumbSorvaniK::HealthImage() const
{
    return m_health && m_health->IsShown() ? m_health->GetImage() : -1;
}
