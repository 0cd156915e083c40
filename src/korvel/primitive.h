// Retained-mode scene toolkit: the base of every drawable object.
//
// A primitive keeps its geometry in canvas units (doubles) and is mapped to
// window pixels by the transform of its parent canvas. Mapping is lazy: every
// setter only marks the primitive dirty, and the owning container brings it
// up to date (Update) right before it draws it.
#pragma once

class wxDC;

namespace korvel {

class korCanvas;
class korMatrix;

// A point of a box, used for scaling about a point, placing a grid cell's
// item and aligning texts. Values above 8 are accepted and treated as the
// centre (scaling) or the top left (cell placement), as each user documents.
enum korAnchor : int {
    korANCHOR_TOP_LEFT = 0,
    korANCHOR_TOP_CENTRE = 1,
    korANCHOR_TOP_RIGHT = 2,
    korANCHOR_MIDDLE_LEFT = 3,
    korANCHOR_CENTRE = 4,
    korANCHOR_MIDDLE_RIGHT = 5,
    korANCHOR_BOTTOM_LEFT = 6,
    korANCHOR_BOTTOM_CENTRE = 7,
    korANCHOR_BOTTOM_RIGHT = 8,
};

// Every conversion from canvas units to pixels truncates toward zero.
inline int ToPixel(double v)
{
    return static_cast<int>(v);
}

class korPrimitive {
public:
    explicit korPrimitive(korCanvas* parent);
    virtual ~korPrimitive();

    korPrimitive(const korPrimitive&) = delete;
    korPrimitive& operator=(const korPrimitive&) = delete;

    virtual void GetPosition(double* x, double* y) const;
    virtual void SetPosition(double x, double y);
    virtual void GetSize(double* w, double* h) const;
    // Negative sizes become 0; keep-aspect shrinks the dimension that exceeds
    // the ratio; a positive lower bound wins over a smaller upper bound.
    virtual void SetSize(double w, double h);
    virtual void Move(double dx, double dy);
    // Scales the size about the anchor point (above 8: the centre). The new
    // size is stored without bounds or aspect.
    virtual void Scale(double fx, double fy, korAnchor anchor);
    virtual void Map(const korMatrix& m);
    virtual void GetMinSize(double* w, double* h) const;
    // A bound is stored only when it is not larger than the current size.
    virtual void SetMinSize(double w, double h);
    virtual void GetMaxSize(double* w, double* h) const;
    // A bound is stored when negative (no bound) or not smaller than the size.
    virtual void SetMaxSize(double w, double h);
    virtual bool GetKeepAspect() const;
    virtual void SetKeepAspect(bool keep);
    virtual double GetAspectRatio() const;
    virtual void SetAspectRatio(double ratio);
    // Canvas-unit hit test, edges included.
    virtual bool Contains(double x, double y) const;
    virtual void GetPixelSize(int* w, int* h) const;
    virtual void GetPixelPosition(int* x, int* y) const;
    // Pixel hit test against the last layout, edges included.
    virtual bool HitTest(int x, int y) const;
    virtual bool IsLayoutValid() const;
    virtual void Invalidate();
    virtual void Validate();
    // Computes the pixel rectangle from the parent canvas's transform.
    virtual void Layout();
    // Recomputes everything the object caches for drawing. Leaves call Layout
    // first and Validate last.
    virtual void Update() = 0;
    // Draws with the cached pixel geometry.
    virtual void Draw(wxDC& dc) = 0;

    korCanvas* GetParent() const { return m_parent; }
    bool IsShown() const { return m_shown; }
    // Hiding or showing does not invalidate: a hidden primitive is neither
    // updated nor drawn by its container, so its pixel rectangle stays as it
    // was until it is shown and laid out again.
    void Show(bool show = true) { m_shown = show; }
    void Hide() { m_shown = false; }

protected:
    // Applies the size bounds to a width and a height (canvas units or pixels).
    void ApplyBounds(double* w, double* h) const;

    korCanvas* m_parent;
    double m_x = 0, m_y = 0;
    double m_w = 0, m_h = 0;
    double m_minW = -1, m_minH = -1;
    double m_maxW = -1, m_maxH = -1;
    double m_aspectRatio = 1.0;
    int m_px = 0, m_py = 0, m_pw = 0, m_ph = 0;
    bool m_keepAspect = false;
    bool m_shown = true;
    bool m_layoutDirty = true;
};

// Maps canvas units to pixels: pixel = unit * s + t on each axis.
class korMatrix {
public:
    korMatrix() = default;
    korMatrix(double sx_, double sy_, double tx_, double ty_) : sx(sx_), sy(sy_), tx(tx_), ty(ty_) {}
    virtual ~korMatrix() = default;
    korMatrix(const korMatrix&) = default;
    korMatrix& operator=(const korMatrix&) = default;

    double sx = 1, sy = 1, tx = 0, ty = 0;
};

}  // namespace korvel
