// Host-side model of the amplifiers' filters. The program does not process
// audio: it keeps one model per device filter to draw its magnitude, phase and
// group delay over a frequency grid (see dsp/response.h).
//
// Units inside the models: frequency as a fraction of the sample rate (f/fs,
// 0.5 is Nyquist), gain in dB, phase in radians, group delay in samples.
#pragma once

#include "dsp/response.h"

#include <complex>
#include <memory>
#include <vector>

// The four user parameters every filter carries.
struct FilterParams {
    bool enabled = false;
    double normFrequency = 0.0;
    double gainDb = 0.0;
    double q = 0.0;
};

// Filter type ids: the values of an equaliser band's "Type" property.
enum FilterTypeId {
    kFilterBellSymm = 0,
    kFilterBellASymm = 1,
    kFilterNotch = 2,
    kFilterLowShelf1 = 3,
    kFilterLowShelf2 = 4,
    kFilterHighShelf1 = 5,
    kFilterHighShelf2 = 6,
    kFilterAllPass1 = 7,
    kFilterAllPass2 = 8,
    kFilterHighpass1 = 9,
    kFilterHighpass2 = 10,
    kFilterHighpass2VariQ = 11,
    kFilterLowpass1 = 12,
    kFilterLowpass2 = 13,
    kFilterLowpass2VariQ = 14,
    kFilterBandpass2 = 15,
    kFilterTypeCount = 16,
    kFilterTypeCustom = -1,
    kFilterTypeComposite = 100,  // cascades and FIR filters
};

// Abstract model of one filter. Parameters are written by the owner (usually a
// FilterSystem) through the setters below, which mark the filter for redesign
// only when a parameter the kind uses really changed; the next evaluation then
// designs the coefficients once.
class Filter {
public:
    virtual ~Filter() = default;
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

    // H at every grid point; out is resized to the grid.
    virtual void Response(const ComplexVector& grid, ComplexVector& out) = 0;
    virtual std::complex<double> ResponseAt(std::complex<double> z) = 0;
    // Phase in radians at every grid point; out is resized to the grid.
    virtual void Phase(const ComplexVector& grid, std::vector<double>& out) = 0;
    virtual double PhaseAt(std::complex<double> z) = 0;
    // Group delay in samples; out is resized to the grid. Never NaN or
    // infinite at Nyquist points (they repeat the last value below Nyquist).
    virtual void GroupDelay(const ComplexVector& grid, std::vector<double>& out) = 0;

    virtual bool HasFrequency() const { return true; }
    virtual bool HasGain() const = 0;
    virtual bool HasQ() const = 0;
    virtual int GetType() const = 0;
    // -2 for the pass and cut kinds, 0 for bells, notch, shelves and all-passes.
    virtual double GetSlopeFactor() const { return 0.0; }
    virtual int GetXoverType() const { return -1; }
    virtual int GetFirType() const { return -1; }
    virtual bool IsIIR() const { return true; }
    virtual bool IsFIR() const { return false; }

    // Sample processing (transposed direct form II); Process needs a Reset first.
    virtual void Reset() = 0;
    virtual double Process(double sample) = 0;

    // Computes the coefficients from the parameters.
    virtual void Design() = 0;

    bool IsEnabled() const { return m_enabled; }
    double GetNormFrequency() const { return m_normFrequency; }
    double GetGainDb() const { return m_gainDb; }
    double GetQ() const { return m_q; }
    FilterParams GetParams() const { return {m_enabled, m_normFrequency, m_gainDb, m_q}; }

    // Parameter setters: store the value; set the redesign flag when the kind
    // uses the parameter and the value differs. They never clear the flag.
    void SetFrequency(double normFrequency);
    void SetGain(double gainDb);
    void SetQ(double q);
    // Stores the enable flag; returns true when it changed.
    bool SetEnabled(bool enabled);

    bool NeedsRedesign() const { return m_redesign; }
    void MarkForRedesign() { m_redesign = true; }

protected:
    explicit Filter(const FilterParams& params);
    // Runs Design once when the parameters changed since the last design.
    void DesignIfNeeded();

private:
    bool m_enabled;
    double m_normFrequency;
    double m_gainDb;
    double m_q;
    bool m_redesign = true;
};

// One section given by numerator and denominator coefficients, both ordered
// (z^0, z^-1, z^-2). First-order kinds keep a zero third coefficient so both
// polynomials always have the same length.
class FilterIIRSingle : public Filter {
public:
    void Response(const ComplexVector& grid, ComplexVector& out) override;
    std::complex<double> ResponseAt(std::complex<double> z) override;
    void Phase(const ComplexVector& grid, std::vector<double>& out) override;
    double PhaseAt(std::complex<double> z) override;
    void GroupDelay(const ComplexVector& grid, std::vector<double>& out) override;
    void Reset() override;
    double Process(double sample) override;

    // The designed coefficients (designing first when they are stale).
    const std::vector<double>& GetNumerator();
    const std::vector<double>& GetDenominator();

protected:
    explicit FilterIIRSingle(const FilterParams& params);
    void SetCoefficients(std::vector<double> numerator, std::vector<double> denominator);

    std::vector<double> m_denominator;
    std::vector<double> m_numerator;

private:
    std::vector<double> m_state;
};

// The sixteen single-section kinds of the device's equaliser bands.
#define SD_DECLARE_SECTION(Name, gain, q, slope, id)                                                         \
    class Name : public FilterIIRSingle {                                                                    \
    public:                                                                                                  \
        explicit Name(const FilterParams& params = {}) : FilterIIRSingle(params) {}                          \
        bool HasGain() const override { return gain; }                                                       \
        bool HasQ() const override { return q; }                                                             \
        int GetType() const override { return id; }                                                          \
        double GetSlopeFactor() const override { return slope; }                                             \
        void Design() override;                                                                              \
    }

SD_DECLARE_SECTION(FilterBellSymm, true, true, 0.0, kFilterBellSymm);
SD_DECLARE_SECTION(FilterBellASymm, true, true, 0.0, kFilterBellASymm);
SD_DECLARE_SECTION(FilterNotch, false, true, 0.0, kFilterNotch);
SD_DECLARE_SECTION(FilterLowShelf1, true, false, 0.0, kFilterLowShelf1);
SD_DECLARE_SECTION(FilterLowShelf2, true, false, 0.0, kFilterLowShelf2);
SD_DECLARE_SECTION(FilterHighShelf1, true, false, 0.0, kFilterHighShelf1);
SD_DECLARE_SECTION(FilterHighShelf2, true, false, 0.0, kFilterHighShelf2);
SD_DECLARE_SECTION(FilterAllPass1, false, false, 0.0, kFilterAllPass1);
SD_DECLARE_SECTION(FilterHighpass1, false, false, -2.0, kFilterHighpass1);
SD_DECLARE_SECTION(FilterHighpass2, false, false, -2.0, kFilterHighpass2);
SD_DECLARE_SECTION(FilterHighpass2VariQ, false, true, -2.0, kFilterHighpass2VariQ);
SD_DECLARE_SECTION(FilterLowpass1, false, false, -2.0, kFilterLowpass1);
SD_DECLARE_SECTION(FilterLowpass2, false, false, -2.0, kFilterLowpass2);
SD_DECLARE_SECTION(FilterLowpass2VariQ, false, true, -2.0, kFilterLowpass2VariQ);
SD_DECLARE_SECTION(FilterBandpass2, false, true, -2.0, kFilterBandpass2);

#undef SD_DECLARE_SECTION

// Second-order all-pass: its phase runs continuously from 0 to -2*pi over the
// band, so principal values above 0 are moved down by one turn.
class FilterAllPass2 : public FilterIIRSingle {
public:
    explicit FilterAllPass2(const FilterParams& params = {}) : FilterIIRSingle(params) {}
    bool HasGain() const override { return false; }
    bool HasQ() const override { return true; }
    int GetType() const override { return kFilterAllPass2; }
    void Design() override;
    void Phase(const ComplexVector& grid, std::vector<double>& out) override;
    double PhaseAt(std::complex<double> z) override;
};

// A section whose coefficients its owner writes (any length, numerator and
// denominator of equal length). Its response does not depend on the
// parameters, so Design only clears the redesign flag.
class FilterCustom : public FilterIIRSingle {
public:
    explicit FilterCustom(const FilterParams& params = {}) : FilterIIRSingle(params) {}
    bool HasFrequency() const override { return false; }
    bool HasGain() const override { return false; }
    bool HasQ() const override { return false; }
    int GetType() const override { return kFilterTypeCustom; }
    double GetSlopeFactor() const override { return -2.0; }
    void Design() override {}

    using FilterIIRSingle::SetCoefficients;
};

// A new filter of the kind with the given type id (0..15), with the
// prototype's parameters and marked for redesign. Any other id gives a
// FilterBellSymm; a null prototype gives null.
std::unique_ptr<Filter> CreateIIRFilter(const Filter* prototype, int type);
