/*
 * Builds the two pages on which the equaliser's bands are edited: a scrolling table of all bands
 * and a page of knobs for the selected one. Values travel through bound controls that are given a
 * tree path, so no handler here copies frequency, gain or Q. The table's geometry goes through
 * Layout, which picks the arrangement, limits the scroll offset and places the headings; resizing
 * and scrolling both end there. The band page follows the band variable in its paths and handles
 * by hand the filter type, its lock and the choice between Q and bandwidth. ShowBandParameters
 * reads the filters of the graph's system, so these must be up to date before it is called.
 */
#include "gui/filters/peqpages.h"

#include <algorithm>

#include <wx/arrstr.h>
#include <wx/gbsizer.h>
#include <wx/scrolbar.h>
#include <wx/sizer.h>

#include "dsp/conversions.h"
#include "dsp/filter_system.h"
#include "gui/bode/bodecanvas.h"
#include "gui/filters/filterdialog.h"
#include "gui/bode/grapheq.h"
#include "gui/pane/pane.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "gumctrl/boundcontrols.h"
#include "gumctrl/boundmeters.h"
#include "model/device_path.h"
#include "model/gui_paths.h"
#include "model/names.h"
#include "model/templates.h"
#include "widgets/resprov.h"
#include "widgets/scale.h"
#include "widgets/statictext.h"

namespace peq {

// The list is built on the first call and kept for the life of the program. Its order is that of
// the "Type" values, since UpdateTypeButton uses the value as the index after checking it against
// kTypes; the list must therefore never hold fewer than kTypes names.
const wxArrayString& TypeNames()
{
    static const wxArrayString names = [] {
        wxArrayString list;
        for (std::size_t t = 0; t < kPeqFilterTypeCount; ++t)
            list.Add(wxString::FromUTF8(PeqFilterTypeNames[t]));
        return list;
    }();
    return names;
}

gum::Path PeqPath(int output)
{
    return output ? model::DevicePath::SelectedOutput(kNamePeq) : model::DevicePath::SelectedInput(kNamePeq);
}

// The last element is the band variable's name and not a fixed band. Controls bound below this
// path move to another band when the variable is set, without being given a new path.
gum::Path SelectedBandPath(int output)
{
    gum::Path path = PeqPath(output);
    path.Append(output ? kNameSelectedPeqBandOut : kNameSelectedPeqBandIn);
    return path;
}

}  // namespace peq

namespace {

// The two button ids tie the buttons to the event table of PEQBandPanel; the same constants must
// be used in both places.
constexpr int kIdTypeButton = 7725;
constexpr int kIdWidthModeButton = 7727;
constexpr int kIdFreqKnob = 7728;
constexpr int kIdGainKnob = 7729;
constexpr int kIdWidthKnob = 7730;

const gum::PathName& TypeName()
{
    static const gum::PathName name = gum::Intern("Type");
    return name;
}

}  // namespace

// --- overview ------------------------------------------------------------------

PEQOvwPanel::PEQOvwPanel(wxWindow* parent, GraphEq* graph, int output)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      m_graph(graph)
{
    const wxColour background = ResProv::GetDarkColour(kRoleWidgetBackground);
    SetBackgroundColour(background);
    // Named so that tools that walk the window tree know that it shows a
    // part of the rows at a time.
    m_view = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER,
                         "viewport");
    m_view->SetBackgroundColour(background);
    // The rows are a child of the view, so the view clips whatever does not fit and the headings
    // above it are never painted over.
    m_rows = new wxPanel(m_view, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    m_rows->SetBackgroundColour(background);
    m_rows->SetDoubleBuffered(true);
    m_bar = new wxScrollBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
    m_bar->Hide();

    const wxColour text = ResProv::GetLightColour(kRoleText);
    wxFont font = ResProv::GetFont(1);
    font.MakeBold();
    // Shared by the headings, which belong to this panel, and the band numbers, which belong to
    // the rows' window; the owner decides whether the text scrolls.
    auto label = [&](wxWindow* owner, const wxString& caption, long style = 0, wxSize size = wxDefaultSize) {
        auto* l = new StaticText(owner, wxID_STATIC, caption, wxDefaultPosition, size, style);
        l->SetForegroundColour(text);
        l->SetFont(font);
        return l;
    };

    const gum::Path prefix = peq::PeqPath(output);
    auto* box = new wxBoxSizer(wxVERTICAL);
    m_grid = new wxGridBagSizer(0, 0);
    box->Add(m_grid, 0, wxALIGN_CENTRE_HORIZONTAL | wxBOTTOM, 5);
    // Column 8 is the gap between the groups: the first uses columns 0 to 7 and the second 9 to
    // 16. The width is stored with the spacer because Arrange sets it to 0 and must be able to
    // restore it.
    m_secondGroupSpacers.emplace_back(m_grid->Add(18, 0, wxGBPosition(0, 8)), 18);

    // The headings live above the rows and do not scroll; row 0 of the grid
    // holds a spacer as wide as each heading, so that every column is wide
    // enough for its heading, and the headings are placed over their columns
    // after each layout.
    auto heading = [&](const wxString& caption, int column, int span, int margin, bool right) {
        wxWindow* l = label(this, caption, right ? wxALIGN_RIGHT : 0);
        const int width = l->GetBestSize().x + 2 * margin;
        wxSizerItem* spacer = m_grid->Add(width, 0, wxGBPosition(0, column), wxGBSpan(1, span), wxEXPAND);
        // Columns from 9 on belong to the second group. Their spacers are remembered, since they
        // would hold the empty columns open when the bands are stacked.
        if (column >= 9)
            m_secondGroupSpacers.emplace_back(spacer, width);
        m_headings.push_back({l, column, right});
        m_headingWindows.push_back(l);
    };
    static const char* const kHeads[] = {"Filter type", "Freq. (Hz)", "Gain (dB)", "Q", "BW (oct.)"};
    for (int b = 0; b < 2; ++b) {
        // The first group starts at column 0 and the second at 9. "Band" spans two columns, the
        // padlock's and the number's, so "En" is at c + 2 and the five value headings fill c + 3
        // to c + 7.
        const int c = 9 * b;
        heading("Band", c, 2, 0, true);
        heading("En", c + 2, 1, 8, false);
        for (int h = 0; h < 5; ++h)
            heading(kHeads[h], c + 3 + h, 1, 5, false);
    }

    const long fieldStyle = wxSP_ARROW_KEYS | wxALIGN_RIGHT;
    // The fields' text in the labels' size, so that six rows fit the
    // editor area; widths leave room for the widest value beside the arrows.
    const wxFont fieldFont = ResProv::GetFont(1);
    // Hidden fields keep their cells, so a band whose filter has no gain, for example, does not
    // pull its column out of line.
    const int fieldFlags = wxALIGN_CENTRE_VERTICAL | wxTOP | wxLEFT | wxRESERVE_SPACE_EVEN_IF_HIDDEN;
    for (int n = 1; n <= peq::kBands; ++n) {
        const std::size_t i = std::size_t(n - 1);
        // Six bands per group, with row 0 left to the spacers. Band 8 gives c = 9 * (7 / 6) = 9
        // and row = 1 + 7 % 6 = 2, the second row of the second group.
        const int c = 9 * ((n - 1) / 6);
        const int row = 1 + (n - 1) % 6;
        gum::Path band = prefix;
        band.Append(gum::Intern(wxString::Format("Band %u", unsigned(n))));
        auto at = [&](const char* property) { return band.WithProperty(gum::Intern(property)); };

        auto* padlock = new GumPadlock(m_rows, wxString(), 0, wxID_STATIC, wxDefaultPosition, wxSize(12, 12));
        // The padlock is bound to the band element itself, without a property, and is read-only:
        // here it only displays the state.
        padlock->SetReadOnly(true);
        padlock->SetPath(band);
        m_grid->Add(padlock, wxGBPosition(row, c), wxDefaultSpan, wxALIGN_CENTRE_VERTICAL | wxTOP | wxLEFT,
                    5);

        m_grid->Add(label(m_rows, wxString::Format("%u", unsigned(n)), wxALIGN_RIGHT | wxST_NO_AUTORESIZE,
                          wxSize(20, -1)),
                    wxGBPosition(row, c + 1), wxDefaultSpan, wxALIGN_CENTRE_VERTICAL | wxALIGN_RIGHT | wxTOP,
                    5);

        m_enable[i] = new GumCheckBox(m_rows, wxID_ANY, wxString());
        m_enable[i]->SetPath(at("Enable"));
        m_grid->Add(m_enable[i], wxGBPosition(row, c + 2), wxDefaultSpan, wxALIGN_CENTRE | wxTOP, 5);

        // A read-only list: no text field, so no caret.
        m_type[i] = new GumChoice(m_rows, wxID_ANY, wxDefaultPosition, wxDefaultSize, peq::TypeNames());
        m_type[i]->SetFont(fieldFont);
        m_type[i]->SetPath(at("Type"));
        m_grid->Add(m_type[i], wxGBPosition(row, c + 3), wxDefaultSpan, wxEXPAND | wxTOP, 5);

        auto field = [&](int width, double min, double max, double initial, double inc, unsigned digits) {
            auto* f = new GumSpinCtrlDouble(m_rows, wxID_ANY, wxString(), wxDefaultPosition,
                                            wxSize(width, -1), fieldStyle, min, max, initial, inc);
            f->SetDigits(digits);
            f->SetFont(fieldFont);
            // The inner text field is a window of its own and needs the font and background style
            // set separately; GetText() is tested since it may give none.
            if (f->GetText())
                f->GetText()->SetFont(fieldFont);
            f->SetBackgroundStyle(wxBG_STYLE_PAINT);
            if (f->GetText())
                f->GetText()->SetBackgroundStyle(wxBG_STYLE_PAINT);
            return f;
        };
        m_frequency[i] = field(84, 10, 22000, 1000, 0.1, 1);
        m_frequency[i]->SetPath(at("Frequency"));
        m_gain[i] = field(72, -40, 15, 0, 0.1, 1);
        m_gain[i]->SetPath(at("Gain"));
        m_q[i] = field(72, 0.1, 48, 2.5, 0.01, 2);
        m_q[i]->SetPath(at("Q"));
        // Bandwidth falls as Q rises, so the limits swap: the largest Q, 48, gives the smallest
        // bandwidth and 0.1 the largest. The field is bound to "Q" like its neighbour, and the
        // transforms convert between what is typed and what is stored, so no separate bandwidth
        // value can drift from Q.
        m_bandwidth[i] = field(72, QToBandwidth(48), QToBandwidth(0.1), QToBandwidth(2.5), 0.001, 3);
        m_bandwidth[i]->SetTransforms(BandwidthToQ, QToBandwidth);
        m_bandwidth[i]->SetPath(at("Q"));
        m_grid->Add(m_frequency[i], wxGBPosition(row, c + 4), wxDefaultSpan, fieldFlags, 5);
        m_grid->Add(m_gain[i], wxGBPosition(row, c + 5), wxDefaultSpan, fieldFlags, 5);
        m_grid->Add(m_q[i], wxGBPosition(row, c + 6), wxDefaultSpan, fieldFlags, 5);
        m_grid->Add(m_bandwidth[i], wxGBPosition(row, c + 7), wxDefaultSpan, fieldFlags, 5);
        // The index in this list is the column within the group, from 0 for the padlock to 7 for
        // the bandwidth. Arrange relies on that order, so a new column must be added here at its
        // place. The number's label is fetched back from the grid because no pointer to it was
        // kept.
        m_bandRow[i] = {padlock,        m_grid->FindItemAtPosition(wxGBPosition(row, c + 1))->GetWindow(),
                        m_enable[i],    m_type[i],
                        m_frequency[i], m_gain[i],
                        m_q[i],         m_bandwidth[i]};
    }
    m_rows->SetSizer(box);

    Bind(wxEVT_SIZE, &PEQOvwPanel::OnSize, this);
    // Every kind of scroll event goes to one handler. Several may report the same position in
    // succession, which ScrollRowsTo ignores.
    m_bar->Bind(wxEVT_SCROLL_TOP, &PEQOvwPanel::OnScroll, this);
    m_bar->Bind(wxEVT_SCROLL_BOTTOM, &PEQOvwPanel::OnScroll, this);
    m_bar->Bind(wxEVT_SCROLL_LINEUP, &PEQOvwPanel::OnScroll, this);
    m_bar->Bind(wxEVT_SCROLL_LINEDOWN, &PEQOvwPanel::OnScroll, this);
    m_bar->Bind(wxEVT_SCROLL_PAGEUP, &PEQOvwPanel::OnScroll, this);
    m_bar->Bind(wxEVT_SCROLL_PAGEDOWN, &PEQOvwPanel::OnScroll, this);
    m_bar->Bind(wxEVT_SCROLL_THUMBTRACK, &PEQOvwPanel::OnScroll, this);
    m_bar->Bind(wxEVT_SCROLL_THUMBRELEASE, &PEQOvwPanel::OnScroll, this);
    m_bar->Bind(wxEVT_SCROLL_CHANGED, &PEQOvwPanel::OnScroll, this);
    // A wheel turned over a row's control that does not use it reaches the
    // rows' window (the toolkit passes it up to the parent).
    Bind(wxEVT_MOUSEWHEEL, &PEQOvwPanel::OnWheel, this);
    m_view->Bind(wxEVT_MOUSEWHEEL, &PEQOvwPanel::OnWheel, this);
    m_rows->Bind(wxEVT_MOUSEWHEEL, &PEQOvwPanel::OnWheel, this);
    m_rows->Bind(wxEVT_CHILD_FOCUS, &PEQOvwPanel::OnChildFocus, this);
    Layout();
}

// The tallest heading plus 6 pixels, which leaves 3 above and 3 below when Layout centres it.
// Hidden headings count too, so the height does not change with the arrangement.
int PEQOvwPanel::HeadingHeight() const
{
    int h = 0;
    for (const Heading& heading : m_headings)
        h = std::max(h, heading.label->GetBestSize().y);
    return h + 6;
}

void PEQOvwPanel::Arrange(bool stacked)
{
    if (stacked == m_stacked)
        return;
    m_stacked = stacked;
    // Bands 7-12 move to rows 7-12 of the first group's columns, or back to
    // rows 1-6 of the second group's: the cells they move to are free.
    for (int n = 7; n <= peq::kBands; ++n) {
        const std::vector<wxWindow*>& row = m_bandRow[std::size_t(n - 1)];
        for (std::size_t k = 0; k < row.size(); ++k) {
            // Band 8, for instance, moves between row 8, column k and row 2, column 9 + k.
            const wxGBPosition to = stacked ? wxGBPosition(n, int(k)) : wxGBPosition(n - 6, 9 + int(k));
            m_grid->SetItemPosition(row[k], to);
        }
    }
    // With a width of 0 the emptied second group takes no room; otherwise the grid would stay as
    // wide as both groups and stacking would gain nothing.
    for (auto& [spacer, width] : m_secondGroupSpacers)
        spacer->SetMinSize(stacked ? 0 : width, 0);
    for (const Heading& heading : m_headings)
        if (heading.column >= 9)
            heading.label->Show(!stacked);
}

bool PEQOvwPanel::Layout()
{
    // The toolkit can ask for a layout while the constructor is still running, before the rows
    // have their sizer.
    if (!m_rows || !m_rows->GetSizer())
        return false;
    const wxSize client = GetClientSize();
    const int top = HeadingHeight();
    // A bar lower than its own least length cannot be drawn (its arrows and
    // slider would not fit); the wheel and the focus still scroll then.
    const wxSize bar = m_bar->GetBestSize();
    // Both groups of bands side by side where they fit across (beside a
    // scroll bar, should the rows need one), else one below the other. The
    // groups' columns hold the same controls, so side by side they take
    // twice one group's width and the gap between them.
    {
        // CalcMin measures the arrangement in force, so the side-by-side width is worked out from
        // it without moving anything. If one group is 450 wide, the stacked grid yields 2 * 450 +
        // 18 = 918; with a bar 17 wide, a panel of 935 holds both groups and one of 934 stacks
        // them. The bar's width is counted even when no bar is shown, so its appearance cannot
        // change the arrangement.
        const int least = m_rows->GetSizer()->CalcMin().x;
        const int sideBySide = m_stacked ? 2 * least + 18 : least;
        Arrange(sideBySide + bar.x > client.x);
    }
    // Measured again because Arrange may just have changed the number of rows and columns.
    const wxSize need = m_rows->GetSizer()->CalcMin();
    const int height = std::max(0, client.y - top);
    const bool scroll = need.y > height;
    const bool showBar = scroll && height >= bar.y;
    const int barWidth = showBar ? bar.x : 0;
    const int width = std::max(0, client.x - barWidth);
    // The callers of ScrollRowsTo pass unchecked offsets, even negative ones, and they are limited
    // here. With rows 200 high in a view of 150 the offset stays within 0 to 50. A view that grows
    // also pulls the offset back, so no empty strip is left below the last row.
    m_offset = std::clamp(m_offset, 0, std::max(0, need.y - height));

    m_view->SetSize(0, top, width, height);
    m_rows->SetSize(0, -m_offset, width, std::max(need.y, height));
    m_rows->Layout();
    if (showBar) {
        m_bar->SetSize(width, top, barWidth, height);
        // All values are in pixels. The thumb is as long as the view, so the bar's last position
        // is need.y - height, the same limit as the clamp above. A page is 20 pixels less than the
        // view to keep some of the old rows in sight, and at least 1 in a very low view.
        m_bar->SetScrollbar(m_offset, height, need.y, std::max(1, height - 20));
    }
    m_bar->Show(showBar);

    // Each heading over its column: the row-0 spacer spans the column.
    const int rowsLeft = m_view->GetPosition().x + m_rows->GetPosition().x;
    for (const Heading& heading : m_headings) {
        wxSizerItem* cell = m_grid->FindItemAtPosition(wxGBPosition(0, heading.column));
        if (!cell)
            continue;
        const wxRect r = cell->GetRect();
        const wxSize best = heading.label->GetBestSize();
        // GetRight() is the last pixel inside the cell, hence the + 1. For a cell at 10 that is 60
        // wide and a heading of 40, right alignment gives 69 + 1 - 40 = 30 and centring gives 10 +
        // 20 / 2 = 20.
        const int x = heading.right ? r.GetRight() + 1 - best.x : r.x + (r.width - best.x) / 2;
        heading.label->SetSize(rowsLeft + x, (top - best.y) / 2, best.x, best.y);
    }
    return true;
}

// Stores the offset as given and lets Layout limit it and move the windows, so m_offset is within
// range again on return.
void PEQOvwPanel::ScrollRowsTo(int offset)
{
    if (offset == m_offset)
        return;
    m_offset = offset;
    Layout();
}

void PEQOvwPanel::OnSize(wxSizeEvent& event)
{
    Layout();
    // Skipped so that the toolkit's own size handling still runs.
    event.Skip();
}

void PEQOvwPanel::OnScroll(wxScrollEvent& event)
{
    // The position is already a pixel offset, since Layout sets the bar's range in pixels.
    ScrollRowsTo(event.GetPosition());
}

void PEQOvwPanel::OnWheel(wxMouseEvent& event)
{
    // A horizontal wheel is passed on, and so is a delta of 0 or less, which would make the
    // division below fail.
    if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || event.GetWheelDelta() <= 0) {
        event.Skip();
        return;
    }
    // Three lines of 10 pixels a notch, up for a positive rotation.
    const int notches = event.GetWheelRotation() / event.GetWheelDelta();
    // One notch down with three lines per action adds 30 to the offset. The event is not skipped,
    // so the view and the panel, which are bound to the same handler, do not scroll again for the
    // same turn.
    ScrollRowsTo(m_offset - notches * std::max(1, event.GetLinesPerAction()) * 10);
}

void PEQOvwPanel::OnChildFocus(wxChildFocusEvent& event)
{
    event.Skip();
    wxWindow* focused = event.GetWindow();
    if (!focused || focused == m_rows)
        return;
    // The focused control's rows, in the rows' own coordinates.
    const wxRect r = focused->GetScreenRect();
    const int y = m_rows->ScreenToClient(r.GetTopLeft()).y;
    const int height = m_view->GetClientSize().y;
    // Scrolls by no more than is needed, plus a margin of 5. With an offset of 40, a field at 20
    // moves the offset to 15. In a view 150 high, a field at 180 that is 22 high ends at 202,
    // below 40 + 150, so the offset becomes 202 + 5 - 150 = 57.
    if (y < m_offset)
        ScrollRowsTo(y - 5);
    else if (y + r.height > m_offset + height)
        ScrollRowsTo(y + r.height + 5 - height);
}

// The base class is not called and the panel itself stays enabled, so the scroll bar and the wheel
// work while the fields are disabled. The result is the requested state, not whether anything
// changed.
bool PEQOvwPanel::Enable(bool enable)
{
    for (std::size_t i = 0; i < peq::kBands; ++i) {
        m_enable[i]->Enable(enable);
        m_type[i]->Enable(enable);
        m_frequency[i]->Enable(enable);
        m_gain[i]->Enable(enable);
        m_q[i]->Enable(enable);
        m_bandwidth[i]->Enable(enable);
    }
    return enable;
}

void PEQOvwPanel::ShowBandParameters()
{
    FilterSystem* system = m_graph && m_graph->canvas ? m_graph->canvas->system : nullptr;
    if (!system)
        return;
    bool changed = false;
    // Remembers whether any field really changed, so that the frequent calls after band changes do
    // not lay out the table for nothing.
    auto show = [&changed](wxWindow* w, bool on) {
        if (w->IsShown() != on) {
            w->Show(on);
            changed = true;
        }
    };
    // Bounded by both the rows and the filters, as the system may hold fewer filters than the
    // table has rows.
    for (int i = 0; i < peq::kBands && i < system->GetFilterCount(); ++i) {
        const Filter* f = system->GetFilter(i);
        const std::size_t k = std::size_t(i);
        show(m_frequency[k], f->HasFrequency());
        show(m_gain[k], f->HasGain());
        show(m_q[k], f->HasQ());
        // The bandwidth field is a second view of Q, so it is shown and hidden with it.
        show(m_bandwidth[k], f->HasQ());
    }
    if (changed)
        Layout();
}

// --- one band --------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(PEQBandPanel, wxPanel)
    EVT_BUTTON(kIdTypeButton, PEQBandPanel::OnTypeButton)
    EVT_BUTTON(kIdWidthModeButton, PEQBandPanel::OnWidthModeButton)
wxEND_EVENT_TABLE()

PEQBandPanel::PEQBandPanel(wxWindow* parent, int output)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel")
{
    // Set before anything else because the guarded tree accesses below, and later in the handlers,
    // pass GetLevel().
    SetLevel(Pane::kLevel);
    SetDoubleBuffered(true);
    SetBackgroundColour(ResProv::GetDarkColour(kRoleWidgetBackground));
    const gum::Path band = peq::SelectedBandPath(output);
    m_typePath = band.WithProperty(TypeName());

    auto* main = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    main->Add(left, 0, wxEXPAND);
    left->AddStretchSpacer(1);
    m_typeButton = new Button(this, kIdTypeButton, wxString(), wxDefaultPosition, wxSize(40, 40));
    m_typeButton->SetImage(peq::kFirstTypeImage);
    m_typeButton->SetImageSize(wxSize(28, 28));
    left->Add(m_typeButton, 0, wxALIGN_CENTRE_HORIZONTAL | wxTOP | wxLEFT | wxRIGHT, 5);
    m_typeLabel = new IconStaticText(this, wxID_STATIC, "Bell-Sym", wxDefaultPosition, wxSize(100, 40),
                                     wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    m_typeLabel->SetForegroundColour(ResProv::GetLightColour(kRoleText));
    left->Add(m_typeLabel, 0, wxALIGN_CENTRE_HORIZONTAL | wxLEFT | wxRIGHT, 5);
    left->AddStretchSpacer(1);

    auto* knobs = new wxGridSizer(1, 3, 0, 10);
    main->Add(knobs, 1, wxEXPAND);
    // Builds one knob, adds it to the grid and binds it to a property of the selected band. Its
    // cell is reserved, so a knob hidden for a filter type without that value does not shift the
    // others.
    auto knob = [&](int id, double min, double mid, double max, const wxString& caption, int scale,
                    const char* property) {
        auto* k = new GumRotary(this, id, min, mid, max, Law::kSpline, caption, wxDefaultPosition,
                                wxSize(200, 200));
        k->SetScaleMarks(ScaleTable(scale));
        knobs->Add(k, 1, wxEXPAND | wxRESERVE_SPACE_EVEN_IF_HIDDEN);
        k->SetPath(band.WithProperty(gum::Intern(property)));
        return k;
    };
    m_freqKnob = knob(kIdFreqKnob, 10, 1000, 22000, "Freq. (Hz)", kScaleFrequency, "Frequency");
    m_gainKnob = knob(kIdGainKnob, -40, 0, 15, "Gain (dB)", kScalePeqGain, "Gain");
    m_gainKnob->SetOptions(Rotary::ArcFromMid);
    m_widthKnob = knob(kIdWidthKnob, 0.1, 2.5, 48, "Q", kScaleQ, "Q");
    m_widthKnob->SetStep(0.01);
    m_widthKnob->SetPrecision(2);
    m_widthKnob->SetIncrement(0.01);

    m_widthModeButton = new Button(this, kIdWidthModeButton, "BW");
    main->Add(m_widthModeButton, 0, wxALIGN_CENTRE_VERTICAL | wxALL | wxRESERVE_SPACE_EVEN_IF_HIDDEN, 5);

    // If the property cannot be read, the member's initial false remains and the page starts with
    // Q.
    gum::GuardedGet<bool>(gum::Tree::Get(), GetLevel(), PathBodeBandwidthMode, &gum::Property::GetValue,
                          m_bandwidthMode);
    UpdateBandwidthMode();

    SetSizer(main);
    // Subscribed last, since the change handlers use the buttons and knobs made above.
    Subscribe(m_typePath);
    Subscribe(PathBodeBandwidthMode);
}

PEQBandPanel::~PEQBandPanel() = default;

// The button for the width's unit is left out: it changes how the value is shown and not the band,
// so it stays usable when editing is not allowed.
bool PEQBandPanel::Enable(bool enable)
{
    m_typeButton->Enable(enable);
    m_freqKnob->Enable(enable);
    m_gainKnob->Enable(enable);
    m_widthKnob->Enable(enable);
    return enable;
}

// The knob stays bound to "Q" in both modes; range, scale, step and transforms are exchanged
// together so that they always speak of the same unit. The button's caption names the unit it
// would switch to, not the one shown.
void PEQBandPanel::UpdateBandwidthMode()
{
    if (m_bandwidthMode) {
        m_widthKnob->SetRange(QToBandwidth(48), 0.5, QToBandwidth(0.1));
        m_widthKnob->SetScaleMarks(ScaleTable(kScaleBandwidthOct));
        m_widthKnob->SetLabel("BW (oct.)");
        m_widthKnob->SetStep(0.001);
        m_widthKnob->SetPrecision(3);
        m_widthKnob->SetIncrement(0.001);
        m_widthKnob->SetTransforms(BandwidthToQ, QToBandwidth);
        m_widthModeButton->SetLabel("Q");
    } else {
        m_widthKnob->SetRange(0.1, 2.5, 48);
        m_widthKnob->SetScaleMarks(ScaleTable(kScaleQ));
        m_widthKnob->SetLabel("Q");
        m_widthKnob->SetStep(0.01);
        m_widthKnob->SetPrecision(2);
        m_widthKnob->SetIncrement(0.01);
        // Empty transforms replace those of the bandwidth mode; left in place, they would convert
        // a value that is now meant to be plain Q.
        m_widthKnob->SetTransforms(ValueTransform(), ValueTransform());
        m_widthModeButton->SetLabel("BW");
    }
    // The knob quantises what it shows to its step.
    m_widthKnob->RefreshValue();
    m_widthModeButton->Refresh();
}

void PEQBandPanel::OnWidthModeButton(wxCommandEvent&)
{
    // The knob is switched at once and the choice is then written to the tree, from where the
    // other equaliser page picks it up.
    m_bandwidthMode = !m_bandwidthMode;
    UpdateBandwidthMode();
    gum::GuardedSet<bool>(gum::Tree::Get(), GetLevel(), this, PathBodeBandwidthMode, &gum::Property::SetValue,
                          m_bandwidthMode);
}

void PEQBandPanel::OnPropertyChanged(const gum::Path& path)
{
    if (path.Matches(m_typePath)) {
        UpdateTypeButton();
    } else if (path.Matches(PathBodeBandwidthMode)) {
        // Reset first, so that a failed read falls back to Q instead of keeping the old mode.
        m_bandwidthMode = false;
        gum::GuardedGet<bool>(gum::Tree::Get(), GetLevel(), PathBodeBandwidthMode, &gum::Property::GetValue,
                              m_bandwidthMode);
        UpdateBandwidthMode();
    }
}

void PEQBandPanel::RefreshLock()
{
    // Levels that cannot be found stay 0. The type is locked if the user's level is below either
    // one: level 1 with read 0 and write 2 is locked. The button is redrawn afterwards because
    // UpdateTypeButton goes by m_locked.
    const int level = GetLoginLevel();
    uint32_t read = 0, write = 0;
    GetPropertyReadLevel(m_typePath, read);
    GetPropertyWriteLevel(m_typePath, write);
    m_locked = level < int(write) || level < int(read);
    UpdateTypeButton();
}

// Whichever variable changed, the type path may now lead to another band or device with other
// access levels, so they are read again.
void PEQBandPanel::OnVariableChanged(gum::PathName)
{
    RefreshLock();
}

void PEQBandPanel::OnAccessChanged(const gum::Path& path)
{
    if (path.Matches(m_typePath))
        RefreshLock();
}

void PEQBandPanel::UpdateTypeButton()
{
    if (m_locked) {
        m_typeButton->SetImage(peq::kPadlockImage);
        m_typeButton->SetImageSize(wxSize(18, 18));
        m_typeButton->Refresh();
        m_typeLabel->SetLabel(wxString());
        m_typeLabel->Refresh();
        return;
    }
    // A failed read or a value outside 0 to kTypes - 1 leaves the previous picture and name, which
    // also keeps the index into TypeNames() valid. Type 3 shows picture 30 + 3 = 33.
    int32_t type = 0;
    if (!gum::GuardedGet<int32_t>(gum::Tree::Get(), GetLevel(), m_typePath, &gum::Property::GetValue, type) ||
        type < 0 || type >= peq::kTypes)
        return;
    m_typeButton->SetImage(peq::kFirstTypeImage + type);
    m_typeButton->SetImageSize(wxSize(28, 28));
    m_typeButton->Refresh();
    m_typeLabel->SetLabel(peq::TypeNames()[std::size_t(type)]);
    m_typeLabel->Refresh();
}

void PEQBandPanel::OnTypeButton(wxCommandEvent&)
{
    if (m_locked)
        return;
    int32_t type = 0;
    if (!gum::GuardedGet<int32_t>(gum::Tree::Get(), GetLevel(), m_typePath, &gum::Property::GetValue, type) ||
        type < 0 || type >= peq::kTypes)
        return;
    int result = -1;
    {
        // The inner block destroys the dialog before the type is written, so the changes that
        // follow from the write run with it gone.
        FilterDialog dialog;
        if (!dialog.Create(this, wxID_ANY, type, "Filter type selection", wxDefaultPosition, wxDefaultSize,
                           wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX))
            return;
        dialog.CentreOnScreen();
        result = dialog.ShowModal();
    }
    // A result that is no type (the dialog closed without a choice) is
    // refused by the enumeration: the type stays.
    gum::GuardedSet<int32_t>(gum::Tree::Get(), GetLevel(), this, m_typePath, &gum::Property::SetValue,
                             result);
    // Read back from the tree instead of taken from the dialog, so that a refused value shows the
    // type still in force.
    UpdateTypeButton();
}
