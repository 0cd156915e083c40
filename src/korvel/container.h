// Containers of the scene toolkit: the owning list of children, the root
// canvas that maps the scene to the window, and the interaction mix-in.
#pragma once

#include <vector>

#include "korvel/primitive.h"

namespace korvel {

// Owns its children; draws them in list order (later ones on top), skipping
// those that are not shown and bringing dirty ones up to date first.
class korContainer : public korPrimitive {
public:
    explicit korContainer(korCanvas* parent);
    ~korContainer() override;

    void Invalidate() override;
    // Updates the shown children whose layout is dirty; children that are up
    // to date keep their cached geometry, so a repaint costs only the drawing.
    void Update() override;
    void Draw(wxDC& dc) override;

    // False when the child is null or already held; does not set the child's
    // parent and does not invalidate.
    virtual bool Add(korPrimitive* child);
    // Hands the child back without deleting it; false when absent.
    virtual bool Remove(korPrimitive* child);
    virtual void DeleteAll();

    // Position and size become the bounding box of all children (all 0 when
    // there is none). No Invalidate.
    void FitToChildren();

    const std::vector<korPrimitive*>& GetChildren() const { return m_children; }

protected:
    std::vector<korPrimitive*> m_children;
};

// The root of a scene and the base of every control built on the toolkit.
// Its own position and size are the region of canvas units that fills the
// window; its pixel size is the window's client size.
class korCanvas : public korContainer {
public:
    korCanvas();
    ~korCanvas() override;

    // The root is never laid out by a parent.
    void Update() override {}

    // Stretches the canvas region over the pixel size, each axis by its own
    // factor, and marks the whole scene dirty. A canvas or window without
    // area maps everything to nothing (all scales 0) instead of dividing by 0.
    void SetPixelSize(int pw, int ph);
    // Window pixel to canvas units (the canvas origin while nothing is mapped).
    void PixelToRelative(int px, int py, double* x, double* y) const;
    // Lays out now whatever changed since the last paint, so that hit tests
    // made before the next paint see the current geometry.
    void UpdateLayout() { korContainer::Update(); }

    const korMatrix& GetMatrix() const { return m_matrix; }

protected:
    korMatrix m_matrix;
};

// Mix-in of interactive primitives: enabled, hovered and focused bits, set by
// the owning control and read by the drawing.
class korWidget {
public:
    enum : unsigned char { ENABLED = 1, HOVERED = 2, FOCUSED = 4 };

    korWidget() = default;
    virtual ~korWidget() = default;

    virtual void SetEnabled(bool on) { SetBit(ENABLED, on); }
    virtual void SetHovered(bool on) { SetBit(HOVERED, on); }
    virtual void SetFocused(bool on) { SetBit(FOCUSED, on); }

    bool IsEnabled() const { return (m_flags & ENABLED) != 0; }
    bool IsHovered() const { return (m_flags & HOVERED) != 0; }
    bool IsFocused() const { return (m_flags & FOCUSED) != 0; }

protected:
    void SetBit(unsigned char bit, bool on)
    {
        m_flags = on ? static_cast<unsigned char>(m_flags | bit) : static_cast<unsigned char>(m_flags & ~bit);
    }
    unsigned char m_flags = ENABLED;
};

}  // namespace korvel
