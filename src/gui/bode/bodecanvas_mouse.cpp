// Editing bands with the mouse on the Bode canvas: picking a handle or a Q
// arrow, dragging frequency, gain and Q, the wheel and double clicks, each
// edit written into the selected device's tree.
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
#include "model/gui_paths.h"
#include "model/names.h"
#include "widgets/law.h"
#include "widgets/resprov.h"

namespace {

// Squared pixels, to compare with squared distances without a root: a click counts for a handle
// when it is less than 12 pixels from its centre.
constexpr double kHandlePick2 = 144.0;

// Also squared, giving a radius of 18 pixels around an arrow of the selected band.
constexpr double kArrowPick2 = 324.0;

}  // namespace

// Looks first at the selected band, whose Q arrows can be grabbed as well as its handle, and only
// if that starts no drag at the nearest handle drawn. The result is dragMode: 0 for none, 1 for
// moving frequency and gain, 2 for Q. OnMotion acts on it together with the offsets stored here.
void glCanvas::OnLeftDown(wxMouseEvent& event)
{
    event.Skip();
    const double x = event.GetX(), y = event.GetY();
    const double W = plotWidth;
    // Half the width of a handle as a fraction of the plot width: for 850 pixels and a text scale
    // of 1 it is 17 / 1700 = 0.01.
    const double k = W > 0 ? 17 * textScale / (2 * W) : 0.0;
    Filter* sel = system && system->HasSelection() ? system->GetFilter(system->GetSelected()) : nullptr;
    auto filterWindowPos = [&](Filter* f) {
        return MagnitudeToWindow(FrequencyToX(f->GetNormFrequency() * sampleRate),
                                 f->HasGain() ? f->GetGainDb() : 0.0);
    };

    // The order of the tests matters: the range of selectedBand is checked before it indexes
    // handleDrawn, and sel before it is used.
    if (selectedBand >= 0 && selectedBand < kMaxHandles && sel && selectedBand == system->GetSelected() &&
        sel->HasQ() && handleDrawn[selectedBand] && IsBandWritable(selectedBand)) {
        const double t = qLaw->ToPosition(QToBandwidth(sel->GetQ()));
        // Distance in pixels from the handle to its arrow. With W at 850 and k at 0.01 it runs
        // from 12.75 for t = 0 to 72.25 for t = 1. OnMotion inverts this formula.
        const double a = (k + 0.005 + t * (0.08 - k)) * W;
        const auto [hx, hy] = handlePos[selectedBand];
        dragLeftArrow = hx > x;
        // A click left of the handle is mirrored to the right, so one arrow position serves both:
        // with the handle at 400, a click at 370 is treated as one at 430.
        const double xm = dragLeftArrow ? 2 * hx - x : x;
        const double C = (xm - hx) * (xm - hx) + (y - hy) * (y - hy);
        const double m = xm - (hx + a);
        const double D = y - hy;
        const double E = m * m + D * D;
        if (C < kHandlePick2 || E < kArrowPick2) {
            // Where the two areas overlap, the nearer target wins, and a tie goes to the handle.
            if (E < C) {
                dragMode = 2;
                dragOffsetX = m;
                dragOffsetY = D;
            } else {
                dragMode = 1;
                const auto [fx, fy] = filterWindowPos(sel);
                // Remembers how far the click was from the band's exact point, so that the first
                // motion does not make the band jump to the pointer.
                dragOffsetX = x - fx;
                dragOffsetY = y - fy;
            }
        }
    }

    if (dragMode == 0) {
        int best = -1;
        double bestD = std::numeric_limits<double>::infinity();
        for (int i = 0; i < kMaxHandles; ++i) {
            if (!handleDrawn[i])
                continue;
            const double dx = handlePos[i].first - x, dy = handlePos[i].second - y;
            const double d = dx * dx + dy * dy;
            if (d < bestD) {
                bestD = d;
                best = i;
            }
        }
        if (best >= 0 && bestD < kHandlePick2 && IsBandReadable(best) && system && system->GetFilter(best)) {
            system->SelectFilter(best);
            selectedBand = best;
            const auto [fx, fy] = filterWindowPos(system->GetFilter(best));
            dragOffsetX = x - fx;
            dragOffsetY = y - fy;
            // A band that may be read but not written is still selected, so its curve can be
            // looked at, but it cannot be dragged.
            dragMode = IsBandWritable(best) ? 1 : 0;
        } else {
            if (system)
                system->UnselectFilter();
            selectedBand = -1;
            dragMode = 0;
        }
        // Publishes the selection for the current side, with an empty name when no band is
        // selected. Mode 2 has no such variable.
        if (gum::Tree* tree = gum::Tree::Get(); tree && mode != 2) {
            const gum::PathName value =
                selectedBand >= 0 && selectedBand < 12 ? kNameBand[selectedBand] : gum::PathName();
            tree->SetVariable(mode == 0 ? kNameSelectedPeqBandIn : kNameSelectedPeqBandOut, value);
        }
    }
    curvesChanged = true;
    Refresh(false);
}

void glCanvas::OnLeftUp(wxMouseEvent& event)
{
    dragMode = 0;
    event.Skip();
}

void glCanvas::OnLeaveWindow(wxMouseEvent&)
{
    // The button may be released outside the window, where OnLeftUp need not hear of it, so
    // leaving ends the drag.
    dragMode = 0;
}

// The mouse edits system, while channelSystems holds a separate copy of each channel. This reads
// the element back from the tree into that copy, at the place where ReloadAll puts it.
void glCanvas::Reapply(const gum::Path& element)
{
    if (mode == 2)
        ApplyCrossover(element, channel, selectedBand, 0, true);
    else
        ApplyBand(element, channel, selectedBand, mode == 0 ? 30 : 0);
}

// Undoes an edit the tree has refused. The stored value is preferred, and the one from before the
// edit is used when the stored one cannot be read or is not finite.
void glCanvas::RestoreSelected(gum::PathName what, double fallback)
{
    gum::Path element;
    if (!system || !system->HasSelection() || !BandElement(system->GetSelected(), element))
        return;
    double v = fallback;
    if (!Read(element.WithProperty(what), v) || !std::isfinite(v))
        v = fallback;
    const int i = system->GetSelected();
    if (what == kNameGain)
        system->SetGain(i, v);
    else if (what == kNameQ)
        system->SetQ(i, v);
    else if (what == kNameFrequency)
        system->SetFrequency(i, v / sampleRate);
}

void glCanvas::OnMotion(wxMouseEvent& event)
{
    gum::Path element;
    Filter* f = system && system->HasSelection() ? system->GetFilter(system->GetSelected()) : nullptr;
    // A drag goes on only while the canvas and system agree on the selected band, since a change
    // of selection or a reload may come between two motions.
    if (dragMode == 0 || !f || selectedBand != system->GetSelected() || !BandElement(selectedBand, element))
        return;
    // The channel of the drawn frame is the one edited.
    const double mx = event.GetX(), my = event.GetY();
    bool refused = false;
    if (dragMode == 1) {
        const auto [X, Y] = WindowToMagnitude(mx - dragOffsetX, my - dragOffsetY);
        // The locks do not apply in mode 2. A position that gives no finite level is skipped
        // rather than written.
        if (!(magnitudeLock && mode != 2) && f->HasGain() && std::isfinite(Y)) {
            const double old = f->GetGainDb();
            // The canvas's own filter is changed before the tree, and a refusal is undone
            // afterwards. Write does not count an unchanged value as refused.
            system->SetSelectedGain(Y);
            curvesChanged = true;
            Write(element.WithProperty(kNameGain), Y, refused);
            if (refused)
                RestoreSelected(kNameGain, old);
            Reapply(element);
            // The write's notifications may have replaced the filter.
            f = system->HasSelection() ? system->GetFilter(system->GetSelected()) : nullptr;
            if (!f)
                return;
        }
        if (!(frequencyLock && mode != 2) && f->HasFrequency() && std::isfinite(X)) {
            const double old = f->GetNormFrequency() * sampleRate;
            const double hz = XToFrequency(X);
            system->SetSelectedFrequency(hz / sampleRate);
            curvesChanged = true;
            Write(element.WithProperty(kNameFrequency), hz, refused);
            if (refused)
                RestoreSelected(kNameFrequency, old);
            Reapply(element);
        }
    } else if (dragMode == 2 && !(qLock && mode != 2) && f->HasQ() && selectedBand < kMaxHandles) {
        const double hx = handlePos[selectedBand].first;
        // The side was fixed when the button went down, so dragging an arrow across the handle
        // does not swap sides but holds Q at the end of its range.
        const double xm = dragLeftArrow ? 2 * hx - mx : mx;
        const double W = plotWidth;
        const double k = W > 0 ? 17 * textScale / (2 * W) : 0.0;
        // The inverse of the arrow position in OnLeftDown. With W at 850, k at 0.01 and no offset,
        // a pointer 42.5 pixels from the handle gives (0.05 - 0.015) / 0.07 = 0.5.
        double t = W > 0 ? ((xm - hx - dragOffsetX) / W - k - 0.005) / (0.08 - k) : 0.0;
        t = std::clamp(std::isfinite(t) ? t : 0.0, 0.0, 1.0);
        const double q = std::clamp(BandwidthToQ(qLaw->ToValue(t)), 0.01, 48.0);
        const double old = f->GetQ();
        system->SetSelectedQ(q);
        curvesChanged = true;
        Write(element.WithProperty(kNameQ), q, refused);
        if (refused)
            RestoreSelected(kNameQ, old);
        Reapply(element);
    }
    if (curvesChanged)
        Update();
}

void glCanvas::OnMouseWheel(wxMouseEvent& event)
{
    gum::Path element;
    if (selectedBand == -1 || !IsBandWritable(selectedBand) || (qLock && mode != 2) ||
        !BandElement(selectedBand, element))
        return;
    Filter* f = system && system->HasSelection() ? system->GetFilter(system->GetSelected()) : nullptr;
    if (!f || !f->HasQ() || system->GetSelected() != selectedBand)
        return;
    const double old = f->GetQ();
    // Turning the wheel down raises Q by a tenth and turning it up divides by the same factor, so
    // a step each way returns to the start except at the limits.
    const double q = std::clamp(event.GetWheelRotation() < 0 ? old * 1.1 : old / 1.1, 0.01, 48.0);
    system->SetSelectedQ(q);
    curvesChanged = true;
    bool refused = false;
    Write(element.WithProperty(kNameQ), q, refused);
    if (refused)
        RestoreSelected(kNameQ, old);
    Refresh(false);
}

void glCanvas::OnLeftDoubleClick(wxMouseEvent& event)
{
    event.Skip();
    gum::Path element;
    if (selectedBand != -1 && system && IsBandWritable(selectedBand) && BandElement(selectedBand, element)) {
        Filter* f = system->GetFilter(selectedBand);
        const bool old = f ? f->IsEnabled() : false;
        // Without a filter to ask, the band is switched on.
        const bool enabled = f ? !old : true;
        system->SetEnabled(selectedBand, enabled);
        bool refused = false;
        Write(element.WithProperty(kNameEnable), enabled, refused);
        if (refused) {
            // After a refusal the stored state is shown again, with the state from before the
            // click as the starting value.
            bool stored = old;
            Read(element.WithProperty(kNameEnable), stored);
            system->SetEnabled(selectedBand, stored);
        }
    }
    dragMode = 0;
    curvesChanged = true;
    Refresh(false);
}
