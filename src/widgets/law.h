// Value laws: map a control's travel (position 0 at the bottom or left end,
// 1 at the top or right end) to the value it edits, and back.
#pragma once

#include <memory>

class Law {
public:
    enum Type { kLinear = 0, kLog = 1, kExp = 2, kSpline = 3 };

    virtual ~Law() = default;

    // A new law of the given type, or null for an unknown type.
    static Law* Create(int type, double min, double mid, double max);
    static std::unique_ptr<Law> Make(int type, double min, double mid, double max)
    {
        return std::unique_ptr<Law>(Create(type, min, mid, max));
    }

    // Position -> value; positions at or below 0 give min, at or above 1 max.
    virtual double ToValue(double position) const = 0;
    // Value -> position; values at or below min give 0, at or above max 1.
    virtual double ToPosition(double value) const = 0;

    int GetType() const { return m_type; }
    double GetMin() const { return m_min; }
    double GetMid() const { return m_mid; }
    double GetMax() const { return m_max; }

protected:
    Law(int type, double min, double mid, double max) : m_type(type), m_min(min), m_mid(mid), m_max(max) {}

    int m_type;
    double m_min, m_mid, m_max;
};

class LinearLaw : public Law {
public:
    LinearLaw(double min, double mid, double max);
    double ToValue(double position) const override;
    double ToPosition(double value) const override;

private:
    double m_scale;
};

// Logarithmic travel: fine steps at the low end.
class LogLaw : public Law {
public:
    LogLaw(double min, double mid, double max);
    double ToValue(double position) const override;
    double ToPosition(double value) const override;

private:
    double m_scale;
    double m_k = 7.0;
};

// Exponential travel: fine steps at the low end, coarse at the top.
class ExpLaw : public Law {
public:
    ExpLaw(double min, double mid, double max);
    double ToValue(double position) const override;
    double ToPosition(double value) const override;

private:
    double m_scale;
    double m_k = 4.0;
};

// A natural cubic spline through (0, min), (0.45, y1), (0.5, mid), (1, max):
// the middle value sits at the middle of the travel.
class SplineLaw : public Law {
public:
    SplineLaw(double min, double mid, double max);
    double ToValue(double position) const override;
    double ToPosition(double value) const override;

    double Y1() const { return m_y[1]; }
    // The spline's value at p without clamping.
    double Spline(double p) const;

private:
    double m_x[4] = {0.0, 0.45, 0.5, 1.0};
    double m_h[3] = {0.45, 0.05, 0.5};
    double m_y[4];
    double m_m[4];
};
