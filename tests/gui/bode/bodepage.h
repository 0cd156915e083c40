// A stand-in for the equaliser and crossover pages that host the Bode
// canvas: it owns the edited system and the sibling, loads the selected
// channel's bands into them from the tree whenever they change and refreshes
// the canvas, as a page does. Shared by the canvas tests and benchmark.
#pragma once

#include <memory>

#include "dsp/cascade.h"
#include "dsp/filter_system.h"
#include "dsp/fir_filter.h"
#include "dsp/geq_system.h"
#include "gui/bode/bodecanvas.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "model/names.h"

namespace bodetest {

// Modes 1 and 2 both resolve to the selected output channel; only mode 0 reads an input. What
// tells modes 1 and 2 apart is the node that callers append afterwards.
inline gum::Path SelectedChannel(int mode)
{
    gum::Path p = gum::DevicesPath;
    p.Append(kNameSelectedDevice);
    p.Append(kNameAudio);
    p.Append(mode == 0 ? kNameInputs : kNameOutputs);
    p.Append(mode == 0 ? kNameSelectedChnIn : kNameSelectedChnOut);
    return p;
}

// Mode 0 edits twelve bells with a graphic equaliser as sibling, mode 1 edits twelve bells with a
// crossover as sibling, and mode 2 edits the crossover itself and leaves the sibling null. Tree
// changes arrive through the two overrides and go through Changed to Load, then to the canvas.
class Page : public gum::Proxy {
public:
    explicit Page(int mode_, double rate_) : mode(mode_), rate(rate_)
    {
        // Given in Hz but divided by the rate before use, because the filters work with normalised
        // frequencies: 1200 Hz at a rate of 48000 would be 0.025.
        static const double bellHz[12] = {31, 63, 125, 200, 315, 500, 800, 1250, 2000, 3150, 6300, 12500};
        system = std::make_unique<FilterSystem>();
        if (mode != 2)
            for (double hz : bellHz)
                system->AddFilter(std::make_unique<FilterBellSymm>(FilterParams{false, hz / rate, 0, 2.5}));
        // The order matters: Load reads position 0 from the high-pass node and position 1 from the
        // low-pass node.
        auto crossover = [&](FilterSystem& s) {
            s.AddFilter(
                std::make_unique<FilterButterworth>(FilterParams{false, 50 / rate, 0, 0}, 3, true, 4));
            s.AddFilter(
                std::make_unique<FilterButterworth>(FilterParams{false, 1000 / rate, 0, 0}, 3, false, 4));
        };
        if (mode == 0) {
            auto geq = std::make_unique<GEQSystem>();
            geq->SetAll(rate, false, 0, {});
            sibling = std::move(geq);
        } else if (mode == 1) {
            sibling = std::make_unique<FilterSystem>();
            crossover(*sibling);
        } else {
            crossover(*system);
        }
        gum::Path bands = SelectedChannel(mode);
        bands.Append(mode == 2 ? kNameXOver : kNamePeq);
        bands.Append(kNameWildcard);
        bands.SetProperty(kNameWildcard);
        bands.SetRecursive(true);
        // The edited system is already filled here, which Load relies on when it dereferences the
        // filters a change notice makes it update.
        Subscribe(bands);
        if (mode != 2) {
            gum::Path sib = SelectedChannel(mode);
            // The equaliser keeps its properties directly on its own node, while the crossover
            // keeps them one level down in the high-pass and low-pass nodes, hence the extra
            // wildcard in mode 1.
            sib.Append(mode == 0 ? kNameGeq : kNameXOver);
            if (mode == 1)
                sib.Append(kNameWildcard);
            sib.SetProperty(kNameWildcard);
            sib.SetRecursive(true);
            Subscribe(sib);
        }
    }

    void OnPropertyChanged(const gum::Path&) override { Changed(); }
    void OnVariableChanged(gum::PathName) override { Changed(); }

    // A change that comes while listening is off is dropped, not queued, so the systems keep their
    // old values until the next change or a direct call of Load.
    void Changed()
    {
        if (!listening)
            return;
        Load();
        if (canvas && refreshCanvas)
            canvas->Refresh(false);
    }

    template <typename T>
    bool Get(const gum::Path& p, T& v) const
    {
        return gum::GuardedGet<T>(gum::Tree::Get(), GetLevel(), p, &gum::Property::GetValue, v);
    }

    // Each value starts from a fallback before it is read: the bells' type, frequency, gain and Q
    // start from the filter's present setting, the enable flags from false.
    void Load()
    {
        // Must come before any conversion below, since both directions between Hz and normalised
        // frequency use this rate.
        if (canvas)
            rate = canvas->sampleRate;
        const gum::Path chn = SelectedChannel(mode);
        if (mode != 2) {
            for (int i = 0; i < 12; ++i) {
                gum::Path e = chn;
                e.Append(kNamePeq);
                e.Append(kNameBand[i]);
                Filter* f = system->GetFilter(i);
                int32_t type = f->GetType();
                bool enable = false;
                double hz = f->GetNormFrequency() * rate, gain = f->GetGainDb(), q = f->GetQ();
                Get(e.WithProperty(kNameType), type);
                Get(e.WithProperty(kNameEnable), enable);
                Get(e.WithProperty(kNameFrequency), hz);
                Get(e.WithProperty(kNameGain), gain);
                Get(e.WithProperty(kNameQ), q);
                // Another type needs another filter object, built from the old one; with the same
                // type the existing object is just given its new values.
                if (type != f->GetType())
                    system->SetBandFilter(i, CreateIIRFilter(f, type), hz / rate, gain, q, enable);
                else
                    system->SetBand(i, hz / rate, gain, q, enable);
            }
        }
        if (mode == 0) {
            gum::Path e = chn;
            e.Append(kNameGeq);
            bool enable = false;
            int32_t qMode = 0;
            Get(e.WithProperty(kNameEnable), enable);
            Get(e.WithProperty(kNameMode), qMode);
            std::array<double, 30> gains{};
            for (int i = 0; i < 30; ++i)
                Get(e.WithProperty(kNameBand[i]), gains[i]);
            // The cast holds because the constructor puts a GEQSystem here in mode 0, so mode must
            // not change after construction.
            static_cast<GEQSystem*>(sibling.get())->SetAll(rate, enable, qMode, gains);
        } else {
            FilterSystem& xs = mode == 1 ? *sibling : *system;
            for (int pos = 0; pos < 2; ++pos) {
                gum::Path e = chn;
                e.Append(kNameXOver);
                e.Append(pos == 0 ? kNameHighPass : kNameLowPass);
                Filter* f = xs.GetFilter(pos);
                int32_t type = f->GetXoverType();
                bool enable = false;
                double hz = f->GetNormFrequency() * rate;
                Get(e.WithProperty(kNameType), type);
                Get(e.WithProperty(kNameEnable), enable);
                Get(e.WithProperty(kNameFrequency), hz);
                // Set before the type is compared: CreateXoverFilter gets no frequency argument,
                // only the old filter, so that filter has to carry the new one by then.
                xs.SetFrequency(pos, hz / rate);
                xs.SetEnabled(pos, enable);
                if (type != f->GetXoverType())
                    xs.SetFilter(pos, CreateXoverFilter(f, type, pos == 0));
            }
        }
    }

    int mode;
    double rate;
    bool listening = true;
    bool refreshCanvas = true;
    std::unique_ptr<FilterSystem> system;
    // Null in mode 2.
    std::unique_ptr<FilterSystem> sibling;
    // Not owned. While null, Load keeps the rate given to the constructor and Changed skips the
    // refresh.
    glCanvas* canvas = nullptr;
};

}  // namespace bodetest
