/*
 * Evaluates a chain of filters on one frequency grid, doing the work only when a result is asked
 * for. Three vectors run in parallel, so one index names a filter, its response buffer and its
 * cached phase and group delay. Setters pass values on to a filter, whose redesign flag tells the
 * evaluating methods that its buffer is out of date; m_changed says the same of the product.
 * Update recomputes flagged buffers and then multiplies them, while the phase and group delay
 * methods go through Refresh first.
 */
#include "dsp/filter_system.h"

FilterSystem::~FilterSystem() = default;

int FilterSystem::AddFilter(std::unique_ptr<Filter> filter)
{
    if (!filter)
        return -1;
    filter->MarkForRedesign();  // its buffer starts empty, whatever the filter did before
    m_filters.push_back(std::move(filter));
    m_responses.emplace_back(m_grid.size(), std::complex<double>(0.0, 0.0));
    m_derived.emplace_back();
    return GetFilterCount() - 1;
}

void FilterSystem::SetGrid(const std::vector<double>& frequencies, double sampleRate)
{
    // Must compare before m_grid is replaced below. Entries that survive the resize still belong
    // to the old grid until each filter is evaluated again.
    if (frequencies.size() != m_grid.size()) {
        m_response.resize(frequencies.size(), {1.0, 0.0});
        for (auto& buffer : m_responses)
            buffer.resize(frequencies.size(), {1.0, 0.0});
    }
    m_grid = MakeGridPoints(frequencies, sampleRate);
    m_changed = true;
    for (auto& filter : m_filters)
        filter->MarkForRedesign();
}

void FilterSystem::SetFilter(int index, std::unique_ptr<Filter> filter)
{
    if (!ValidIndex(index) || !filter || filter.get() == m_filters[index].get())
        return;
    filter->MarkForRedesign();  // the buffer still holds the old filter's response
    m_filters[index] = std::move(filter);
}

Filter* FilterSystem::GetFilter(int index) const
{
    return ValidIndex(index) ? m_filters[index].get() : nullptr;
}

// m_changed is not raised here: Update notices the change through the filter's redesign flag, so
// several setter calls in a row cost one recomputation.
void FilterSystem::SetFrequency(int index, double normFrequency)
{
    if (ValidIndex(index))
        m_filters[index]->SetFrequency(normFrequency);
}

void FilterSystem::SetGain(int index, double gainDb)
{
    if (ValidIndex(index))
        m_filters[index]->SetGain(gainDb);
}

void FilterSystem::SetQ(int index, double q)
{
    if (ValidIndex(index))
        m_filters[index]->SetQ(q);
}

void FilterSystem::SetParams(int index, double normFrequency, double gainDb, double q)
{
    SetFrequency(index, normFrequency);
    SetGain(index, gainDb);
    SetQ(index, q);
}

void FilterSystem::SetEnabled(int index, bool enabled)
{
    if (ValidIndex(index) && m_filters[index]->SetEnabled(enabled))
        m_changed = true;
}

void FilterSystem::SetBand(int index, double normFrequency, double gainDb, double q, bool enabled)
{
    SetParams(index, normFrequency, gainDb, q);
    SetEnabled(index, enabled);
}

void FilterSystem::SetBandFilter(int index, std::unique_ptr<Filter> filter, double normFrequency,
                                 double gainDb, double q, bool enabled)
{
    // Replace first, so that the values reach the new filter and not the one being deleted. If the
    // filter is null, the values go to the one already in place.
    SetFilter(index, std::move(filter));
    SetBand(index, normFrequency, gainDb, q, enabled);
}

void FilterSystem::SetSelectedFrequency(double normFrequency)
{
    if (m_hasSelection)
        SetFrequency(m_selected, normFrequency);
}

void FilterSystem::SetSelectedGain(double gainDb)
{
    if (m_hasSelection)
        SetGain(m_selected, gainDb);
}

void FilterSystem::SetSelectedQ(double q)
{
    if (m_hasSelection)
        SetQ(m_selected, q);
}

void FilterSystem::SelectFilter(int index)
{
    // A bad index leaves the earlier selection as it was.
    if (!ValidIndex(index))
        return;
    m_selected = index;
    m_hasSelection = true;
}

void FilterSystem::ComputeBuffer(std::size_t index)
{
    m_filters[index]->Response(m_grid, m_responses[index]);
    HoldAtNyquistPoints(m_grid, m_responses[index], {1.0, 0.0});
    m_derived[index].phaseValid = false;
    m_derived[index].groupDelayValid = false;
}

void FilterSystem::Refresh(std::size_t index)
{
    if (!m_filters[index]->NeedsRedesign())
        return;
    ComputeBuffer(index);
    // Evaluating cleared the redesign flag, so Update can no longer see this change; without
    // m_changed it would return the old product. A disabled filter is not part of the product.
    if (m_filters[index]->IsEnabled())
        m_changed = true;
}

const std::vector<double>& FilterSystem::PhaseOf(std::size_t index)
{
    // Has to come before the flag is tested, because Refresh is what invalidates a phase computed
    // from older parameters.
    Refresh(index);
    Derived& d = m_derived[index];
    if (!d.phaseValid) {
        m_filters[index]->Phase(m_grid, d.phase);
        d.phaseValid = true;
    }
    // Refers into m_derived, so adding a filter may invalidate it; the callers here copy or sum it
    // at once.
    return d.phase;
}

const std::vector<double>& FilterSystem::GroupDelayOf(std::size_t index)
{
    Refresh(index);
    Derived& d = m_derived[index];
    if (!d.groupDelayValid) {
        m_filters[index]->GroupDelay(m_grid, d.groupDelay);
        d.groupDelayValid = true;
    }
    return d.groupDelay;
}

const ComplexVector& FilterSystem::Update()
{
    for (std::size_t i = 0; i < m_filters.size(); ++i) {
        // A disabled filter keeps its flag and is computed once it is enabled.
        if (m_filters[i]->NeedsRedesign() && m_filters[i]->IsEnabled()) {
            ComputeBuffer(i);
            m_changed = true;
        }
    }
    if (m_changed) {
        // Starts from 1, the neutral factor, so with no filter enabled the response is 1 at every
        // point.
        m_response.assign(m_grid.size(), {1.0, 0.0});
        for (std::size_t i = 0; i < m_filters.size(); ++i)
            if (m_filters[i]->IsEnabled())
                MultiplyInPlace(m_response, m_responses[i]);
        m_changed = false;
    }
    return m_response;
}

const ComplexVector& FilterSystem::SelectedResponse()
{
    if (m_hasSelection && ValidIndex(m_selected))
        Refresh(static_cast<std::size_t>(m_selected));
    // Static because the method returns a reference, which must outlive the call.
    static const ComplexVector kNone;
    return ValidIndex(m_selected) ? m_responses[m_selected] : kNone;
}

std::vector<double> FilterSystem::SelectedPhase()
{
    std::vector<double> out(m_grid.size(), 0.0);
    if (ValidIndex(m_selected)) {
        out = PhaseOf(static_cast<std::size_t>(m_selected));
        // Applied to the copy; the cached phase stays as the filter produced it, which is what
        // TotalPhase sums.
        HoldAtNyquistPoints(m_grid, out, 0.0);
    }
    return out;
}

std::vector<double> FilterSystem::SelectedGroupDelay()
{
    std::vector<double> out(m_grid.size(), 0.0);
    if (ValidIndex(m_selected))
        out = GroupDelayOf(static_cast<std::size_t>(m_selected));
    return out;
}

std::vector<double> FilterSystem::TotalPhase()
{
    std::vector<double> total(m_grid.size(), 0.0);
    // Phases add where responses multiply. Summing keeps whole turns: -4 and -4 rad give -8, while
    // the angle of the product would show about -1.72.
    for (std::size_t i = 0; i < m_filters.size(); ++i)
        if (m_filters[i]->IsEnabled())
            AddInPlace(total, PhaseOf(i));
    HoldAtNyquistPoints(m_grid, total, 0.0);
    return total;
}

std::vector<double> FilterSystem::TotalGroupDelay()
{
    std::vector<double> total(m_grid.size(), 0.0);
    bool firCounted = false;
    for (std::size_t i = 0; i < m_filters.size(); ++i) {
        const Filter& filter = *m_filters[i];
        if (!filter.IsEnabled())
            continue;
        // Reached only by enabled filters, so a disabled FIR does not use up the single place.
        // Delays of 3 (not FIR), 100 (FIR) and 50 (FIR) samples total 103.
        if (filter.IsFIR()) {
            if (firCounted)
                continue;
            firCounted = true;
        }
        AddInPlace(total, GroupDelayOf(i));
    }
    return total;
}
