/*
 * Divides a rectangle into columns and rows and fits each item into the box of the bands it spans.
 * A layout runs in three steps, each reading what the one before stored: Normalize scales the band
 * sizes to the grid, UpdatePositions adds them up into positions, LayoutCells sizes and places the
 * items. Changes to the grid run the steps from the first one they affect. Items live in m_cells
 * and not in the inherited child list, so the walks over children are overridden here.
 */
#include "korvel/grid.h"

#include <algorithm>

namespace korvel {

korGrid::korGrid(korCanvas* parent, double x, double y, double w, double h, unsigned columns, unsigned rows)
    : korContainer(parent)
{
    m_x = x;
    m_y = y;
    m_w = w;
    m_h = h;
    Init(columns, rows);
}

korGrid::korGrid(korCanvas* parent, unsigned columns, unsigned rows, double w, double h)
    : korContainer(parent)
{
    m_w = w;
    m_h = h;
    Init(columns, rows);
}

void korGrid::Init(unsigned columns, unsigned rows)
{
    // With a count of 0 the body never runs, so the division by the count is not reached.
    for (unsigned i = 0; i < columns; ++i)
        m_columns.push_back({0, m_w / columns});
    for (unsigned i = 0; i < rows; ++i)
        m_rows.push_back({0, m_h / rows});
    LayoutCells();
}

korGrid::~korGrid()
{
    // The base destructor deletes only m_children, which holds none of the items, so the cells
    // have to be deleted here.
    DeleteAll();
}

void korGrid::SetPosition(double x, double y)
{
    m_x = x;
    m_y = y;
    // Moving the grid changes no band size, so Normalize is not needed.
    UpdatePositions();
    LayoutCells();
}

void korGrid::SetSize(double w, double h)
{
    m_w = std::max(w, 0.0);
    m_h = std::max(h, 0.0);
    Normalize();
    UpdatePositions();
    LayoutCells();
}

void korGrid::Invalidate()
{
    for (Cell& c : m_cells)
        c.item->Invalidate();
    korPrimitive::Invalidate();
}

void korGrid::Update()
{
    for (Cell& c : m_cells)
        if (c.item->IsShown() && !c.item->IsLayoutValid())
            c.item->Update();
    Validate();
}

void korGrid::Draw(wxDC& dc)
{
    for (Cell& c : m_cells) {
        if (!c.item->IsShown())
            continue;
        if (!c.item->IsLayoutValid())
            c.item->Update();
        c.item->Draw(dc);
    }
}

// Refuses every item, so the caller keeps ownership of what it passed.
bool korGrid::Add(korPrimitive*)
{
    return false;
}

void korGrid::DeleteAll()
{
    std::vector<Cell> cells;
    cells.swap(m_cells);
    for (Cell& c : cells)
        delete c.item;
}

bool korGrid::AddCell(korPrimitive* item, const korCellSpec& spec)
{
    if (!item)
        return false;
    for (const Cell& c : m_cells)
        if (c.item == item)
            return false;
    // From here on the grid owns the item and DeleteAll deletes it; after a false return it still
    // belongs to the caller.
    m_cells.push_back({item, spec});
    Normalize();
    UpdatePositions();
    LayoutCells();
    return true;
}

bool korGrid::AddCell(korPrimitive* item, unsigned column, unsigned row)
{
    korCellSpec spec;
    spec.column = column;
    spec.row = row;
    return AddCell(item, spec);
}

void korGrid::SetSpacing(double spacing)
{
    if (spacing == m_spacing)
        return;
    m_spacing = spacing;
    LayoutCells();
}

bool korGrid::SetColumnWidth(unsigned column, double width)
{
    if (column >= m_columns.size())
        return false;
    // The inner max keeps the upper bound from falling below 0, because std::clamp requires its
    // bounds in order.
    width = std::clamp(width, 0.0, std::max(m_w, 0.0));
    double others = 0;
    for (unsigned i = 0; i < m_columns.size(); ++i)
        if (i != column)
            others += m_columns[i].size;
    // Widths 100, 100 and 200 in a grid of 400, with the first set to 160: the others sum to 300
    // and share 240, so the factor is 0.8 and they become 80 and 160.
    const double factor = others > 0 ? (m_w - width) / others : 0.0;
    for (unsigned i = 0; i < m_columns.size(); ++i)
        m_columns[i].size = i == column ? width : m_columns[i].size * factor;
    UpdatePositions();
    LayoutCells();
    return true;
}

bool korGrid::GetColumnWidth(unsigned column, double* width) const
{
    if (column >= m_columns.size())
        return false;
    if (width)
        *width = m_columns[column].size;
    return true;
}

bool korGrid::GetRowHeight(unsigned row, double* height) const
{
    if (row >= m_rows.size())
        return false;
    if (height)
        *height = m_rows[row].size;
    return true;
}

bool korGrid::GetCellSize(unsigned column, unsigned row, double* w, double* h) const
{
    if (column >= m_columns.size() || row >= m_rows.size())
        return false;
    if (w)
        *w = m_columns[column].size;
    if (h)
        *h = m_rows[row].size;
    return true;
}

bool korGrid::GetCellPosition(unsigned column, unsigned row, double* x, double* y) const
{
    if (column >= m_columns.size() || row >= m_rows.size())
        return false;
    // Positions are in canvas units and already include the grid's own origin, since Place starts
    // adding from it.
    if (x)
        *x = m_columns[column].position;
    if (y)
        *y = m_rows[row].position;
    return true;
}

namespace {
// Keeps the proportions: sizes 30 and 10 stretched to a total of 80 become 60 and 20.
void Stretch(std::vector<korGrid::Band>& bands, double total)
{
    double sum = 0;
    for (const auto& b : bands)
        sum += b.size;
    const double factor = sum > 0 ? total / sum : 0.0;
    for (auto& b : bands)
        b.size *= factor;
}

void Place(std::vector<korGrid::Band>& bands, double start)
{
    for (auto& b : bands) {
        b.position = start;
        start += b.size;
    }
}

// Sum of the sizes of the bands first .. first + span - 1 that exist.
double SpanSize(const std::vector<korGrid::Band>& bands, uint32_t first, uint32_t span)
{
    double sum = 0;
    // The end is computed in 64 bits so that a huge span cannot wrap around. A span running past
    // the last band is cut there: first 2 and span 5 of three bands gives the size of band 2
    // alone.
    for (uint64_t i = first; i < static_cast<uint64_t>(first) + span && i < bands.size(); ++i)
        sum += bands[i].size;
    return sum;
}
}  // namespace

void korGrid::Normalize()
{
    Stretch(m_columns, m_w);
    Stretch(m_rows, m_h);
}

void korGrid::UpdatePositions()
{
    Place(m_columns, m_x);
    Place(m_rows, m_y);
}

void korGrid::LayoutCells()
{
    const double s = m_spacing;
    for (Cell& c : m_cells) {
        const korCellSpec& sp = c.spec;
        const double W = SpanSize(m_columns, sp.column, sp.columnSpan);
        const double H = SpanSize(m_rows, sp.row, sp.rowSpan);
        double X0 = 0, Y0 = 0;
        // A cell whose column or row does not exist is placed from 0, 0 instead of reading past
        // the bands.
        if (sp.column < m_columns.size() && sp.row < m_rows.size()) {
            X0 = m_columns[sp.column].position;
            Y0 = m_rows[sp.row].position;
        }
        // Half the spacing goes on each side of the box: a column at 100, 200 wide, with spacing
        // 10 and no margins gives X 105 and Wi 190, which leaves neighbouring items 10 apart.
        const double X = X0 + s / 2 + sp.left * W;
        const double Y = Y0 + s / 2 + sp.top * H;
        const double Wi = (W - s) * (1 - sp.left - sp.right);
        const double Hi = (H - s) * (1 - sp.top - sp.bottom);
        c.item->SetSize(Wi, Hi);
        // The item may settle on another size than the one offered, for instance to keep its
        // aspect, so the size is read back before anchoring.
        double w, h;
        c.item->GetSize(&w, &h);
        double x = X, y = Y;
        const int a = static_cast<int>(sp.anchor);
        // Anchors 0 to 8 run row by row from the top left: the remainder by 3 picks left, centre
        // or right, the quotient top, middle or bottom. Anchor 4 gives 1 and 1, the centre. Other
        // values leave the item at the top left.
        if (a >= 0 && a <= 8) {
            switch (a % 3) {
            case 1: x = X + (Wi - w) / 2; break;
            case 2: x = X + Wi - w; break;
            default: break;
            }
            switch (a / 3) {
            case 1: y = Y + (Hi - h) / 2; break;
            case 2: y = Y + Hi - h; break;
            default: break;
            }
        }
        c.item->SetPosition(x, y);
    }
}

}  // namespace korvel
