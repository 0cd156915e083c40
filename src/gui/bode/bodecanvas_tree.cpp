// The Bode canvas and the object tree: the bands, crossovers and graphic
// equalisers of the selected device read into the canvas's own copy of each
// channel, and the changes of the tree, the selection variables and the
// access rights that make the canvas reload or redraw.
#include "gui/bode/bodecanvas.h"
#include "gui/bode/bodecanvas_access.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <FTGL/ftgl.h>
#include <GL/gl.h>
#include <GL/glu.h>
#include <wx/log.h>

#include "dsp/cascade.h"
#include "dsp/conversions.h"
#include "dsp/filter_system.h"
#include "dsp/geq_system.h"
#include "gl/glutil.h"
#include "gui/bode/bodeaxes.h"
#include "gui/bode/bodetraces.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "gum/utils.h"
#include "model/device_path.h"
#include "model/gui_paths.h"
#include "model/names.h"
#include "widgets/law.h"
#include "widgets/resprov.h"

using bodecanvas::ChannelPath;

// Builds the element path of a band on the edited channel. Use out only when the result is true,
// because it is overwritten before the index is checked in full. Mode 2 has two elements, 0 for
// the high pass and 1 for the low pass, and the other modes accept 0 to 29.
bool glCanvas::BandElement(int index, gum::Path& out) const
{
    if (index < 0)
        return false;
    out = bandPath;
    if (mode == 2) {
        if (index > 1)
            return false;
        out.Append(index == 0 ? kNameHighPass : kNameLowPass);
        return true;
    }
    if (index >= 30)
        return false;
    out.Append(kNameBand[index]);
    return true;
}

bool glCanvas::IsBandReadable(int index) const
{
    gum::Path p;
    if (!BandElement(index, p))
        return false;
    uint32_t level = 0;
    if (!GetElementReadLevel(p, level))
        return true;  // nothing in the tree restricts it
    // Both sides are widened to a signed 64-bit type, so that the unsigned level cannot distort
    // the comparison.
    return static_cast<int64_t>(GetLoginLevel()) >= static_cast<int64_t>(level);
}

bool glCanvas::IsBandWritable(int index) const
{
    gum::Path p;
    if (!BandElement(index, p))
        return false;
    uint32_t level = 0;
    // The opposite of IsBandReadable: when no write level is found, the band counts as not
    // writable.
    if (!GetElementWriteLevel(p, level))
        return false;
    return static_cast<int64_t>(GetLoginLevel()) >= static_cast<int64_t>(level);
}

// The common first step of the Apply methods: finds the system of a channel and reads whether the
// element is enabled. It returns null for a channel out of range, including the -1 of a name that
// matched nothing in OnPropertyChanged. The system stays owned by channelSystems.
FilterSystem* glCanvas::ChannelElement(const gum::Path& element, int chn, bool& enable) const
{
    enable = false;
    if (chn < 0 || chn >= static_cast<int>(channelSystems.size()))
        return nullptr;
    uint32_t readLevel = 0;
    const bool hidden =
        GetElementReadLevel(element, readLevel) && static_cast<int64_t>(readLevel) > GetLoginLevel();
    Read(element.WithProperty(kNameEnable), enable);
    // An element above the login level is treated as switched off, so it adds nothing to the curve
    // that its reader could infer its settings from.
    if (hidden)
        enable = false;
    return channelSystems[chn].get();
}

// The offset is where the bands begin in the channel's system: 30 in mode 0 and 0 in mode 1, so
// band 4 of an input is filter 34. Returns without a change if the channel or the filter does not
// exist.
void glCanvas::ApplyBand(const gum::Path& element, int chn, int band, int offset)
{
    bool enable = false;
    FilterSystem* sys = ChannelElement(element, chn, enable);
    const int index = band + offset;
    Filter* f = sys ? sys->GetFilter(index) : nullptr;
    if (!f)
        return;
    // The values start as the filter's present ones, so a read that stores nothing leaves that
    // setting as it was.
    int32_t type = f->GetType();
    double hz = f->GetNormFrequency() * sampleRate, gain = f->GetGainDb(), q = f->GetQ();
    Read(element.WithProperty(kNameType), type);
    Read(element.WithProperty(kNameFrequency), hz);
    Read(element.WithProperty(kNameGain), gain);
    Read(element.WithProperty(kNameQ), q);
    // The filter object is replaced only when its type changes, and otherwise just gets new
    // parameters.
    if (type == f->GetType())
        sys->SetBand(index, hz / sampleRate, gain, q, enable);
    else
        sys->SetBandFilter(index, CreateIIRFilter(f, type), hz / sampleRate, gain, q, enable);
}

// Position 0 is the high pass and 1 the low pass. The offset is 12 in mode 1, where the crossover
// follows twelve bands, and 0 in mode 2, where it stands alone. With allowed false the filter is
// still kept up to date but stays disabled.
void glCanvas::ApplyCrossover(const gum::Path& element, int chn, int position, int offset, bool allowed)
{
    bool enable = false;
    FilterSystem* sys = ChannelElement(element, chn, enable);
    const int index = offset + position;
    Filter* f = sys ? sys->GetFilter(index) : nullptr;
    if (!f)
        return;
    int32_t type = f->GetXoverType();
    double hz = f->GetNormFrequency() * sampleRate;
    Read(element.WithProperty(kNameType), type);
    Read(element.WithProperty(kNameFrequency), hz);
    sys->SetFrequency(index, hz / sampleRate);
    sys->SetEnabled(index, enable && allowed);
    // By now the old filter has the new frequency and enable state, and it is handed in that
    // condition to CreateXoverFilter when the type differs.
    if (f->GetXoverType() != type)
        sys->SetFilter(index, CreateXoverFilter(f, type, position == 0));
}

void glCanvas::ApplyGeq(const gum::Path& element, int chn, bool allowed)
{
    bool enable = false;
    // The cast gives null both for a missing channel and for a system that is not a graphic
    // equaliser, so one test covers the two.
    auto* geq = dynamic_cast<GEQSystem*>(ChannelElement(element, chn, enable));
    if (!geq)
        return;
    int32_t qMode = geq->GetQMode();
    Read(element.WithProperty(kNameMode), qMode);
    // Starts with zeros, so a band that cannot be read or is not finite is taken as flat.
    std::array<double, GEQSystem::kBandCount> gains{};
    for (int i = 0; i < geq->GetBandCount(); ++i) {
        double g = 0;
        if (Read(element.WithProperty(kNameBand[i]), g) && std::isfinite(g))
            gains[i] = g;
    }
    // The whole equaliser is handed over in one call, even when a single gain has changed.
    geq->SetAll(sampleRate, enable && allowed, qMode, gains);
}

void glCanvas::ApplyAllCrossovers()
{
    // The crossover accompanies the bands in mode 1 only. In mode 2 it is what is being edited and
    // does not depend on showSibling.
    if (mode != 1)
        return;
    for (int k = 0; k < 8; ++k)
        for (int pos = 0; pos < 2; ++pos) {
            gum::Path p = ChannelPath(false, k);
            // The elements are read again as well, so switching the crossover on shows the tree's
            // present values.
            p.Append(kNameXOver);
            p.Append(pos == 0 ? kNameHighPass : kNameLowPass);
            ApplyCrossover(p, k, pos, 12, showSibling);
        }
}

void glCanvas::ApplyAllGeqs()
{
    // Only the inputs of mode 0 have an equaliser beside their bands.
    if (mode != 0)
        return;
    for (int i = 0; i < 4; ++i) {
        gum::Path p = ChannelPath(true, i);
        p.Append(kNameGeq);
        ApplyGeq(p, i, showSibling);
    }
}

// Fills the copy of each channel from the tree, not just the channel shown. The filter layout set
// here must match the offsets used in Reapply and OnPropertyChanged: bands from 30 in mode 0,
// bands from 0 and crossovers from 12 in mode 1, crossovers from 0 in mode 2.
void glCanvas::ReloadAll()
{
    needsReload = false;
    if (mode == 0) {
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 12; ++j) {
                gum::Path p = ChannelPath(true, i);
                p.Append(kNamePeq);
                p.Append(kNameBand[j]);
                ApplyBand(p, i, j, 30);
            }
            gum::Path g = ChannelPath(true, i);
            g.Append(kNameGeq);
            ApplyGeq(g, i, showSibling);
        }
    } else if (mode == 1 || mode == 2) {
        for (int k = 0; k < 8; ++k) {
            if (mode == 1)
                for (int j = 0; j < 12; ++j) {
                    gum::Path p = ChannelPath(false, k);
                    p.Append(kNamePeq);
                    p.Append(kNameBand[j]);
                    ApplyBand(p, k, j, 0);
                }
            for (int pos = 0; pos < 2; ++pos) {
                gum::Path p = ChannelPath(false, k);
                p.Append(kNameXOver);
                p.Append(pos == 0 ? kNameHighPass : kNameLowPass);
                ApplyCrossover(p, k, pos, mode == 1 ? 12 : 0, mode == 1 ? showSibling : true);
            }
        }
    }
}

void glCanvas::ApplySampleRate(double rate)
{
    // Written as a negated comparison so that NaN is turned away together with zero and negative
    // rates.
    if (!(rate > 0) || !std::isfinite(rate))
        return;
    // Filters store frequency divided by the sample rate, so keeping the Hz means scaling by old
    // over new. From 48 to 96 kHz the ratio is 0.5, and 1 kHz goes from 0.02083 to 0.01042. It
    // must be taken before sampleRate is overwritten at the end.
    const double ratio = sampleRate / rate;
    auto rescale = [&](FilterSystem& s) {
        for (int i = 0; i < s.GetFilterCount(); ++i)
            s.SetFrequency(i, s.GetFilter(i)->GetNormFrequency() * ratio);
    };
    // Rescaled separately from channelSystems, so system must not be one of those objects, or the
    // ratio would be applied to it twice.
    if (system)
        rescale(*system);
    for (auto& s : channelSystems) {
        rescale(*s);
        // The equaliser also gets the rate itself, besides the scaled frequencies.
        if (auto* geq = dynamic_cast<GEQSystem*>(s.get()))
            geq->SetSampleRate(rate);
        s->SetGrid(gridFrequencies, rate);
    }
    if (system)
        system->SetGrid(gridFrequencies, rate);
    if (siblingSystem)
        siblingSystem->SetGrid(gridFrequencies, rate);
    sampleRate = rate;
}

void glCanvas::SetSampleRate(double rate)
{
    if (rate != sampleRate)
        ApplySampleRate(rate);
}

void glCanvas::SetFunctionEnabled(bool enabled)
{
    functionEnabled = enabled;
    curvesChanged = true;
    Refresh(false);
}

void glCanvas::UpdateAnalyserScales()
{
    double top = 120, ref = 0;
    Read(PathSpectrumScaleTop, top);
    Read(PathTransferScaleRef, ref);
    // The spectrum hangs from its own top value but spans as many dB as the magnitude axis: a top
    // of 120 and an axis of -20 to 20 give 80 to 120.
    spectrum->SetRange(static_cast<float>(top - (magMax - magMin)), static_cast<float>(top));
    tfn->SetRange(static_cast<float>(magMin - ref), static_cast<float>(magMax - ref));
    Refresh(false);
}

// The first matching path decides, and later branches are not tried. The notification carries just
// the path, so each branch reads the value it needs from the tree. Changes to bands and crossovers
// go into the copy of the channel they name, even if it is not the one shown.
void glCanvas::OnPropertyChanged(const gum::Path& path)
{
    // The locks are looked at only while a band is being edited, so no redraw is needed for them.
    if (path.Matches(PathBodeMagnitudeLock)) {
        Read(PathBodeMagnitudeLock, magnitudeLock);
    } else if (path.Matches(PathBodeFrequencyLock)) {
        Read(PathBodeFrequencyLock, frequencyLock);
    } else if (path.Matches(PathBodeQLock)) {
        Read(PathBodeQLock, qLock);
    } else if (path.Matches(PathAnalyserRun) || path.Matches(PathAnalyserMode)) {
        bool run = false;
        int32_t m = 0;
        Read(PathAnalyserRun, run);
        Read(PathAnalyserMode, m);
        // Both properties are read whichever one changed. At most one analyser can be on, because
        // they ask for different modes.
        spectrum->enabled = run && m == 0;
        tfn->enabled = run && m == 1;
        Refresh(false);
    } else if (path.Matches(PathAnalyserFreeze)) {
        bool freeze = false;
        Read(PathAnalyserFreeze, freeze);
        // Freezing works by dropping the two subscriptions that deliver new data, so the traces
        // keep what they last received.
        if (freeze) {
            Unsubscribe(PathSpectrumMagnitude);
            Unsubscribe(PathTransferCoherence);
        } else {
            Subscribe(PathSpectrumMagnitude);
            Subscribe(PathTransferCoherence);
        }
    } else if (path.Matches(PathSpectrumMagnitude)) {
        gum::FloatVector f, m;
        // A change of the magnitude is the signal to fetch the frequencies too, so both vectors
        // are taken at the same moment.
        Read(PathSpectrumFrequency, f);
        Read(PathSpectrumMagnitude, m);
        spectrum->SetData(std::vector<float>(f.begin(), f.end()), std::vector<float>(m.begin(), m.end()));
        Refresh(false);
    } else if (path.Matches(PathTransferCoherence)) {
        // The coherence plays the same part for the transfer function: its change makes the canvas
        // fetch the five vectors together.
        gum::FloatVector f, m, p, g, c;
        Read(PathTransferFrequency, f);
        Read(PathTransferMagnitude, m);
        Read(PathTransferPhase, p);
        Read(PathTransferGroupDelay, g);
        Read(PathTransferCoherence, c);
        tfn->SetData({f.begin(), f.end()}, {m.begin(), m.end()}, {p.begin(), p.end()}, {g.begin(), g.end()},
                     {c.begin(), c.end()});
        Refresh(false);
    } else if (path.Matches(PathTransferInvert)) {
        bool inv = tfn->invert;
        Read(PathTransferInvert, inv);
        tfn->SetInvert(inv);
        Refresh(false);
    } else if (path.Matches(PathTransferCoherenceThreshold)) {
        float t = tfn->coherenceThreshold;
        Read(PathTransferCoherenceThreshold, t);
        tfn->SetCoherenceThreshold(t);
    } else if (path.Matches(PathSpectrumScaleTop) || path.Matches(PathTransferScaleRef)) {
        UpdateAnalyserScales();
    } else if (path.Matches(deviceBodePath) || path.Matches(gainPath)) {
        Refresh(false);
    } else if (path.Matches(viewOptionsPath)) {
        const gum::PathName name = path.GetProperty();
        auto readFlag = [&](bool& flag) { Read(path, flag); };
        if (gum::NamesEqual(name, kNameMagnitude)) {
            readFlag(showMagnitude);
            // The left margin is fitted to the labels of the views that are on, so each switch
            // that changes them has the labels measured again.
            labelsDirty = true;
        } else if (gum::NamesEqual(name, kNamePhase)) {
            readFlag(showPhase);
            labelsDirty = true;
        } else if (gum::NamesEqual(name, kNamePhaseUnwrapped)) {
            readFlag(phaseUnwrapped);
            labelsDirty = true;
        } else if (gum::NamesEqual(name, kNameGroupDelay)) {
            readFlag(showGroupDelay);
            labelsDirty = true;
        } else if (gum::NamesEqual(name, kNameGroupDelayExpand)) {
            readFlag(groupDelayExpand);
            labelsDirty = true;
        } else if (gum::NamesEqual(name, kNameXOver)) {
            readFlag(showSibling);
            // showSibling is passed on as the allowed flag, so the filters have to be applied
            // again before the switch shows.
            ApplyAllCrossovers();
        } else if (gum::NamesEqual(name, kNameGeq)) {
            readFlag(showSibling);
            ApplyAllGeqs();
        } else if (gum::NamesEqual(name, kNameGain)) {
            readFlag(includeGain);
        }
        Refresh(false);
    } else if (path.Matches(PathDeviceSampleRate)) {
        int32_t index = 3;
        Read(PathDeviceSampleRate, index);
        SetSampleRate(SampleRateFromIndex(index));
        Refresh(false);
    } else if (path.Matches(allBandsPath)) {
        const model::DevicePath band(path);
        // A path that names no band or crossover part leaves nothing to apply.
        if (gum::IsEmptyName(band.Part()))
            return;
        const gum::PathName chnName = gum::ResolveName(band.Channel());
        const gum::PathName bandName = gum::ResolveName(band.Part());
        const gum::Path element = path.ElementPath();
        if (mode == 0) {
            // Stays at -1 if no input has this name, and ChannelElement then finds no system.
            int chn = -1;
            for (int i = 0; i < 4; ++i)
                if (chnName == kNameIn[i])
                    chn = i;
            ApplyBand(element, chn, gum::BandIndex(bandName), 30);
        } else {
            int chn = -1;
            for (int i = 0; i < 8; ++i)
                if (chnName == kNameOut[i])
                    chn = i;
            if (mode == 1)
                ApplyBand(element, chn, gum::BandIndex(bandName), 0);
            else
                ApplyCrossover(element, chn, bandName == kNameHighPass ? 0 : 1, 0, true);
        }
        // Runs for a change on another channel too, as the copy has been updated either way.
        Update();
    } else if (!allSiblingPath.IsRoot() && path.Matches(allSiblingPath)) {
        const model::DevicePath sibling(path);
        if (gum::IsEmptyName(sibling.Element()))
            return;
        const gum::PathName chnName = gum::ResolveName(sibling.Channel());
        if (mode == 0) {
            int chn = -1;
            for (int i = 0; i < 4; ++i)
                if (chnName == kNameIn[i])
                    chn = i;
            // A change of any property of the equaliser, one gain included, reads the whole of it
            // again.
            ApplyGeq(path.ElementPath(), chn, showSibling);
        } else if (!gum::IsEmptyName(sibling.Part())) {
            int chn = -1;
            for (int i = 0; i < 8; ++i)
                if (chnName == kNameOut[i])
                    chn = i;
            const gum::PathName pos = gum::ResolveName(sibling.Part());
            // Offset 12 places the crossover after the twelve bands, as ReloadAll does.
            ApplyCrossover(path.ElementPath(), chn, pos == kNameHighPass ? 0 : 1, 12, showSibling);
        }
        Update();
    }
}

void glCanvas::OnVariableChanged(gum::PathName variable)
{
    if (variable == kNameSelectedDevice) {
        int32_t index = 3;  // 96 kHz when the device has no readable rate
        if (!Read(PathDeviceSampleRate, index))
            index = 3;
        // The rate has to be settled before ReloadAll, because ApplyBand and ApplyCrossover divide
        // the Hz they read by sampleRate.
        const double rate = SampleRateFromIndex(index);
        if (rate != sampleRate)
            ApplySampleRate(rate);
        ReloadAll();
    }
    Refresh(false);
}

void glCanvas::OnElementChanged(const gum::Path&)
{
    // Only marks the copies as out of date. The mark stays until ReloadAll clears it, so a run of
    // changes can be met by a single reload.
    needsReload = true;
    Refresh(false);
}

void glCanvas::OnAccessRightsChanged()
{
    // ChannelElement switches off what the login may not read, so a change of rights alters the
    // curves even when no value in the tree has changed.
    needsReload = true;
    Refresh(false);
}

bool glCanvas::Enable(bool enable)
{
    // Dropping the selection also stops a drag or wheel edit, since OnMotion and OnMouseWheel
    // return when system has none.
    if (!enable && system)
        system->UnselectFilter();
    return glPanel::Enable(enable);
}
