// Crossover filters: cascades of first- and second-order sections
// (Butterworth of order 1..8, Linkwitz-Riley 2/4/6/8, Bessel 2..8).
#pragma once

#include "dsp/filter.h"

#include <memory>
#include <vector>

// Crossover type indices: 0..7 Butterworth order 1..8, 8..11 Linkwitz-Riley
// order 2, 4, 6, 8, 12..18 Bessel order 2..8.
inline constexpr int kXoverTypeCount = 19;

// A filter made of sections evaluated in series. The sections are built by
// Design (which always starts from scratch) on the first evaluation after a
// frequency change; gain and Q do not affect a cascade.
class FilterIIRCascade : public Filter {
public:
    void Response(const ComplexVector& grid, ComplexVector& out) override;
    std::complex<double> ResponseAt(std::complex<double> z) override;
    // Sum of the sections' phases: not wrapped, it runs over several turns.
    void Phase(const ComplexVector& grid, std::vector<double>& out) override;
    double PhaseAt(std::complex<double> z) override;
    void GroupDelay(const ComplexVector& grid, std::vector<double>& out) override;
    bool HasGain() const override { return false; }
    bool HasQ() const override { return false; }
    int GetType() const override { return kFilterTypeComposite; }
    double GetSlopeFactor() const override { return -2.0; }
    void Reset() override;
    double Process(double sample) override;

    // The sections in series order (designing first when they are stale).
    const std::vector<std::unique_ptr<Filter>>& GetSections();

protected:
    explicit FilterIIRCascade(const FilterParams& params) : Filter(params) {}
    // Appends a designed section with the given coefficients.
    void AddSection(std::vector<double> numerator, std::vector<double> denominator);
    void AddSection(std::unique_ptr<Filter> section) { m_sections.push_back(std::move(section)); }
    void ClearSections() { m_sections.clear(); }

private:
    std::vector<std::unique_ptr<Filter>> m_sections;
};

// The common design of Butterworth and Linkwitz-Riley filters (a
// Linkwitz-Riley filter uses every Butterworth section twice).
class FilterButterworthLinkwitzRiley : public FilterIIRCascade {
public:
    int GetXoverType() const override { return m_xoverType; }
    bool IsLinkwitzRiley() const { return m_linkwitzRiley; }
    bool IsHighPass() const { return m_highPass; }
    int GetOrder() const { return m_order; }
    void Design() override;

    FilterButterworthLinkwitzRiley(const FilterParams& params, int xoverType, bool linkwitzRiley,
                                   bool highPass, int order);

private:
    int m_xoverType;
    bool m_linkwitzRiley;
    bool m_highPass;
    int m_order;  // the total order, also for Linkwitz-Riley
};

class FilterButterworth : public FilterButterworthLinkwitzRiley {
public:
    FilterButterworth(const FilterParams& params, int xoverType, bool highPass, int order)
        : FilterButterworthLinkwitzRiley(params, xoverType, false, highPass, order)
    {}
};

class FilterLinkwitzRiley : public FilterButterworthLinkwitzRiley {
public:
    FilterLinkwitzRiley(const FilterParams& params, int xoverType, bool highPass, int order)
        : FilterButterworthLinkwitzRiley(params, xoverType, true, highPass, order)
    {}
};

// Bessel filter, -3 dB at its frequency: the bilinear transform, pre-warped to
// the filter frequency, of the analog prototype's poles.
class FilterBessel : public FilterIIRCascade {
public:
    FilterBessel(const FilterParams& params, int xoverType, bool highPass, int order);
    int GetXoverType() const override { return m_xoverType; }
    bool IsHighPass() const { return m_highPass; }
    int GetOrder() const { return m_order; }
    void Design() override;

private:
    int m_xoverType;
    bool m_highPass;
    int m_order;  // 1..8
};

// A new crossover filter of the given type index with the prototype's
// parameters. An unknown index gives a first-order Butterworth that reports
// that index; a null prototype gives null.
std::unique_ptr<Filter> CreateXoverFilter(const Filter* prototype, int type, bool highPass);
