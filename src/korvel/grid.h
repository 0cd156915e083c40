// Column-and-row layout of the scene toolkit. A grid holds its items only as
// cells; columns always fill the grid's width and rows its height.
#pragma once

#include <cstdint>
#include <vector>

#include "korvel/container.h"

namespace korvel {

struct korCellSpec {
    uint32_t column = 0;
    uint32_t row = 0;
    uint32_t columnSpan = 1;
    uint32_t rowSpan = 1;
    korAnchor anchor = korANCHOR_CENTRE;
    // Margins, each a fraction of the spanned box.
    double left = 0, right = 0, top = 0, bottom = 0;
};

class korGrid : public korContainer {
public:
    struct Band {
        double position;
        double size;
    };
    struct Cell {
        korPrimitive* item;
        korCellSpec spec;
    };

    korGrid(korCanvas* parent, double x, double y, double w, double h, unsigned columns, unsigned rows);
    korGrid(korCanvas* parent, unsigned columns, unsigned rows, double w, double h);
    ~korGrid() override;

    void SetPosition(double x, double y) override;
    // Negative sizes become 0; stored without bounds or aspect, then the
    // columns and rows are stretched to the new size and the cells re-placed.
    void SetSize(double w, double h) override;
    void Invalidate() override;
    void Update() override;
    void Draw(wxDC& dc) override;

    // A grid takes items only through AddCell.
    bool Add(korPrimitive* child) override;
    void DeleteAll() override;

    // False when the item is null or already one of the cells.
    bool AddCell(korPrimitive* item, const korCellSpec& spec);
    bool AddCell(korPrimitive* item, unsigned column, unsigned row);

    void SetSpacing(double spacing);
    double GetSpacing() const { return m_spacing; }
    // The column takes the width (at most the grid's width); the others share
    // the rest in proportion to their widths.
    bool SetColumnWidth(unsigned column, double width);
    bool GetColumnWidth(unsigned column, double* width) const;
    bool GetRowHeight(unsigned row, double* height) const;
    bool GetCellSize(unsigned column, unsigned row, double* w, double* h) const;
    bool GetCellPosition(unsigned column, unsigned row, double* x, double* y) const;

    unsigned GetColumnCount() const { return static_cast<unsigned>(m_columns.size()); }
    unsigned GetRowCount() const { return static_cast<unsigned>(m_rows.size()); }
    const std::vector<Cell>& GetCells() const { return m_cells; }

    // The three steps of the layout, public so that owners can run them after
    // changing columns or rows.
    void Normalize();
    void UpdatePositions();
    void LayoutCells();

private:
    void Init(unsigned columns, unsigned rows);

    double m_spacing = 0;
    std::vector<Band> m_columns;
    std::vector<Band> m_rows;
    std::vector<Cell> m_cells;
};

}  // namespace korvel
