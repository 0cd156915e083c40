// The filters of one signal path in series (the graphic-EQ bands of an input,
// the parametric bands and crossover of an output, ...), evaluated together on
// a shared frequency grid. Each filter keeps its own response buffer, which is
// recomputed only after that filter changed; the product is recomputed only
// after something changed.
#pragma once

#include "dsp/filter.h"

#include <memory>
#include <vector>

class FilterSystem {
public:
    FilterSystem() = default;
    virtual ~FilterSystem();
    FilterSystem(const FilterSystem&) = delete;
    FilterSystem& operator=(const FilterSystem&) = delete;

    // Appends a filter (taking ownership) with a zeroed response buffer of the
    // grid's length; returns its index. A null filter is refused (-1).
    int AddFilter(std::unique_ptr<Filter> filter);
    // Evaluates on the frequencies (Hz) at the given sample rate from now on;
    // every filter is redesigned at its next evaluation.
    void SetGrid(const std::vector<double>& frequencies, double sampleRate);
    // Replaces the filter at the index (the old one is deleted). A null
    // filter is refused.
    void SetFilter(int index, std::unique_ptr<Filter> filter);

    int GetFilterCount() const { return static_cast<int>(m_filters.size()); }
    // The filter at the index, or null.
    Filter* GetFilter(int index) const;
    const ComplexVector& GetGrid() const { return m_grid; }

    // Indexed setters; an index out of range changes nothing. A filter is
    // marked for redesign only when it uses the parameter and it changed.
    void SetFrequency(int index, double normFrequency);
    void SetGain(int index, double gainDb);
    void SetQ(int index, double q);
    void SetParams(int index, double normFrequency, double gainDb, double q);
    void SetEnabled(int index, bool enabled);
    void SetBand(int index, double normFrequency, double gainDb, double q, bool enabled);
    void SetBandFilter(int index, std::unique_ptr<Filter> filter, double normFrequency, double gainDb,
                       double q, bool enabled);

    // The same, applied to the selected filter; nothing without a selection.
    void SetSelectedFrequency(double normFrequency);
    void SetSelectedGain(double gainDb);
    void SetSelectedQ(double q);

    void SelectFilter(int index);
    void UnselectFilter() { m_hasSelection = false; }
    bool HasSelection() const { return m_hasSelection; }
    int GetSelected() const { return m_selected; }

    // A whole-system flag kept for the owner; nothing here reads it.
    bool IsSystemEnabled() const { return m_enabled; }
    void SetSystemEnabled(bool enabled) { m_enabled = enabled; }

    // Product of the enabled filters' responses at every grid point.
    const ComplexVector& Update();
    // The selected filter's response buffer, brought up to date. Callers use
    // it only while a filter is selected.
    const ComplexVector& SelectedResponse();
    std::vector<double> SelectedPhase();
    std::vector<double> SelectedGroupDelay();
    // Sum of the enabled filters' phases: the unwrapped phase of the system.
    std::vector<double> TotalPhase();
    // Sum of the enabled filters' group delays in samples; of several enabled
    // FIR filters only the first is counted.
    std::vector<double> TotalGroupDelay();

    // Every result above holds, at grid points at or above the Nyquist
    // frequency, the value of the last point below it.
    //
    // Each filter's phase and group delay are kept beside its response and
    // computed again only after the filter changed, like the response.

private:
    // A filter's phase and group delay over the grid, valid until its
    // response is computed again.
    struct Derived {
        std::vector<double> phase;
        std::vector<double> groupDelay;
        bool phaseValid = false;
        bool groupDelayValid = false;
    };

    bool ValidIndex(int index) const { return index >= 0 && index < GetFilterCount(); }
    void ComputeBuffer(std::size_t index);
    // Brings the filter's response buffer up to date when its parameters
    // changed, so that evaluating its phase (which designs the filter and
    // clears its redesign flag) never leaves a stale response behind.
    void Refresh(std::size_t index);
    const std::vector<double>& PhaseOf(std::size_t index);
    const std::vector<double>& GroupDelayOf(std::size_t index);

    ComplexVector m_response;
    bool m_changed = true;
    ComplexVector m_grid;
    std::vector<std::unique_ptr<Filter>> m_filters;
    std::vector<ComplexVector> m_responses;
    std::vector<Derived> m_derived;
    bool m_enabled = true;
    bool m_hasSelection = false;
    int m_selected = 0;
};
