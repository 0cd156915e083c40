/*
 * Shows lock states of the selected device as a grid of padlocks and writes new ones back to the
 * tree. Build lays out the scene and fills m_cells, which ties a padlock either to a tree path or
 * to a row-button action. RefreshLocks then copies the tree's levels into the path cells, so it
 * has to follow a Build. Clicks go through OnMouse to ToggleCell or the row setters, which change
 * the tree and not the pictures; the cells are read again afterwards. Changes reported by the tree
 * take a slower path, through ScheduleRefresh, while a change of the selected device may rebuild
 * the scene.
 */
#include "gumctrl/securitymatrix.h"

#include <wx/dcbuffer.h>

#include "links/listener.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "korvel/grid.h"
#include "korvel/images.h"
#include "korvel/shapes.h"
#include "korvel/text.h"
#include "model/device_model.h"
#include "model/device_path.h"
#include "model/gui_paths.h"
#include "model/names.h"
#include "widgets/resprov.h"

using namespace korvel;

namespace {

// Indexed by the Block enum, so the order here must match the enum's order. The placeholders must
// also match the arguments BlockPath passes: a letter or number for the channel, then a second
// number for the two band blocks only.
const char* const kBlockFormats[SecurityMatrix::kBlockCount] = {
    "/Global/Project/Devices/$SELECTED_DEVICE/Audio/Inputs/In %c/Gain",
    "/Global/Project/Devices/$SELECTED_DEVICE/Audio/Inputs/In %c/Polarity",
    "/Global/Project/Devices/$SELECTED_DEVICE/Audio/Inputs/In %c/Delay",
    "/Global/Project/Devices/$SELECTED_DEVICE/Audio/Inputs/In %c/GEQ",
    "/Global/Project/Devices/$SELECTED_DEVICE/Audio/Inputs/In %c/PEQ/Band %i",
    "/Global/Project/Devices/$SELECTED_DEVICE/Audio/Inputs/In %c/Compressor",
    "/Global/Project/Devices/$SELECTED_DEVICE/Audio/Mix Mtx/Out %i",
    "/Global/Project/Devices/$SELECTED_DEVICE/Audio/Outputs/Out %i/Delay",
    "/Global/Project/Devices/$SELECTED_DEVICE/Audio/Outputs/Out %i/Drv Align",
    "/Global/Project/Devices/$SELECTED_DEVICE/Audio/Outputs/Out %i/FIR filter",
    "/Global/Project/Devices/$SELECTED_DEVICE/Audio/Outputs/Out %i/X-over/High-pass",
    "/Global/Project/Devices/$SELECTED_DEVICE/Audio/Outputs/Out %i/X-over/Low-pass",
    "/Global/Project/Devices/$SELECTED_DEVICE/Audio/Outputs/Out %i/PEQ/Band %i",
    "/Global/Project/Devices/$SELECTED_DEVICE/Audio/Outputs/Out %i/Gain",
    "/Global/Project/Devices/$SELECTED_DEVICE/Audio/Outputs/Out %i/Polarity",
    "/Global/Project/Devices/$SELECTED_DEVICE/Audio/Outputs/Out %i/Limiter",
    "/Global/Project/Devices/$SELECTED_DEVICE/Audio/Local IO/Inputs",
    "/Global/Project/Devices/$SELECTED_DEVICE/Audio/Local IO/Outputs",
};

// Used both for drawing and for writing whole channels. The band sub-grid in Build has 6 by 2
// places, exactly this many.
constexpr int kBands = 12;
// Compared with the device's type text only when the model table has no entry for it; see
// SelectedLayout.
const wxString kModelK2_26 = wxString::FromUTF8("Sorvani-K\u00b2 26");

// Relies on the input blocks standing next to each other in the enum, from kInGain to
// kInCompressor. An input block added outside that run would be given an output number instead of
// a letter.
bool IsInputBlock(int block)
{
    return block >= SecurityMatrix::kInGain && block <= SecurityMatrix::kInCompressor;
}

korCellSpec Spec(unsigned column, unsigned row, korAnchor anchor = korANCHOR_CENTRE)
{
    korCellSpec s;
    s.column = column;
    s.row = row;
    s.anchor = anchor;
    return s;
}

// The least pixel heights of the matrix's texts: the headings and legend
// stay readable where the matrix is drawn small (a 1024 x 700 window), the
// texts on the padlocks as far as the padlocks leave room.
constexpr int kLeastTextHeight = 12;
constexpr int kLeastPadlockTextHeight = 9;

// The object is created for the canvas but not placed; the caller adds it to a grid. Ellipsizing
// is turned off, so a label in a narrow cell is not shortened to dots.
korText* Text(korCanvas* canvas, const wxString& label, int font, korAnchor alignment,
              int leastHeight = kLeastTextHeight)
{
    auto* t = new korText(canvas);
    t->m_label = label;
    t->m_font = ResProv::GetFont(font);
    t->m_alignment = alignment;
    // Dark text on the light matrix and the padlocks: the medium shade was
    // grey on grey.
    t->m_colour = ResProv::GetDarkColour(kRoleText);
    t->m_leastHeight = leastHeight;
    t->m_ellipsize = false;
    return t;
}

korBitmap* Icon(korCanvas* canvas, int image)
{
    auto* b = new korBitmap(canvas);
    b->SetImage(image);
    b->SetKeepAspect(true);
    b->SetMaxSize(40, 40);
    return b;
}

korRectangle* Shade(korCanvas* canvas, const wxColour& colour)
{
    auto* r = new korRectangle(canvas);
    r->m_pen = *wxTRANSPARENT_PEN;
    r->m_brush = wxBrush(colour);
    return r;
}

// The channel names of ganging: "In A".."In D" and "Out 1".."Out 8".
wxString ChannelName(bool input, int n)
{
    // The reverse of the letter and digit arithmetic in ToggleCell: n = 2 gives "In C" or "Out 3".
    return input ? wxString::Format("In %c", 'A' + n) : wxString::Format("Out %d", n + 1);
}

}  // namespace

// Channel and band are zero-based here and one-based in the text: BlockPath(kInPeqBand, 1, 4) ends
// in "In B/PEQ/Band 5", and BlockPath(kOutGain, 2) in "Out 3/Gain". Only the block is
// range-checked, with an empty path as the result; channel and band are the caller's duty.
gum::Path SecurityMatrix::BlockPath(int block, int channel, int band)
{
    if (block < 0 || block >= kBlockCount)
        return gum::Path();
    const wxString format = kBlockFormats[block];
    wxString text;
    // The band block must be tested before IsInputBlock, which is true for it as well and would
    // leave its second placeholder without an argument.
    if (block == kInPeqBand)
        text = wxString::Format(format, 'A' + channel, band + 1);
    else if (IsInputBlock(block))
        text = wxString::Format(format, 'A' + channel);
    else if (block == kOutPeqBand)
        text = wxString::Format(format, channel + 1, band + 1);
    else if (block >= kLocalIoInputs)
        text = format;
    else
        text = wxString::Format(format, channel + 1);
    return gum::Path(text);
}

// Free is 0/0, Read-only 0/4 and Hidden 4/4 (read/write). ToggleCell writes the same pairs from
// its own constants, so a change of the numbers has to be made in both places.
void SecurityMatrix::LevelsOf(int kind, uint32_t* read, uint32_t* write)
{
    *read = kind == kLockHidden ? 4 : 0;
    *write = kind == kLockReadOnly || kind == kLockHidden ? 4 : 0;
}

// --- construction -------------------------------------------------------------

SecurityMatrix::SecurityMatrix(wxWindow* parent, bool editable, wxWindowID id, const wxPoint& pos,
                               const wxSize& size)
{
    wxWindow::Create(parent, id, pos, size, wxBORDER_NONE | wxWANTS_CHARS, "SecurityMatrix");
    // wxAutoBufferedPaintDC in OnPaint needs this style; the system then leaves the background
    // alone and OnPaint clears it.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (parent)
        SetBackgroundColour(parent->GetBackgroundColour());
    korCanvas::SetSize(1, 1);
    // Must be set before Build, which reads the flag to decide whether the row buttons and their
    // two columns exist.
    m_flags = editable ? 0 : kReadOnly;

    // These values stay in force when no device can be read, because SelectedLayout leaves its
    // outputs untouched on failure.
    int inputs = 4, outputs = 8;
    SelectedLayout(&inputs, &outputs);
    Build(inputs, outputs);
    RefreshLocks();
    SetInitialSize(size);

    // One recursive wildcard subscription takes in the elements and properties below the device's
    // Audio element, instead of one subscription per cell. The sample rate has its own path and is
    // subscribed separately.
    gum::Path audio = PathSelectedDevice;
    audio.Append(gum::Intern("Audio"));
    audio.Append(gum::WildcardName());
    audio.SetProperty(gum::WildcardName());
    audio.SetRecursive(true);
    Subscribe(audio);
    Subscribe(PathDeviceSampleRate);

    Bind(wxEVT_SIZE, &SecurityMatrix::OnSize, this);
    Bind(wxEVT_PAINT, &SecurityMatrix::OnPaint, this);
    if (editable)
        BindMouse(true);
}

SecurityMatrix::~SecurityMatrix()
{
    // The scene is emptied here, while m_pictures still exists. Members are destroyed before the
    // base classes, and the padlocks hold a pointer to m_pictures.
    DeleteAll();
}

void SecurityMatrix::BindMouse(bool bind)
{
    // The double click is in the list because the second press of a quick pair arrives as
    // wxEVT_LEFT_DCLICK and not as wxEVT_LEFT_DOWN; without it, fast clicking would lose every
    // other step. Unbind needs the same event, method and object as Bind to find the handler.
    for (const wxEventTypeTag<wxMouseEvent>& t :
         {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_DCLICK, wxEVT_LEFT_UP, wxEVT_LEAVE_WINDOW}) {
        if (bind)
            Bind(t, &SecurityMatrix::OnMouse, this);
        else
            Unbind(t, &SecurityMatrix::OnMouse, this);
    }
}

void SecurityMatrix::SetReadOnly(bool readOnly)
{
    // Besides saving a rebuild, this keeps the handlers from being bound twice, which would run
    // OnMouse twice per event and advance a cell by two states per click.
    if (readOnly == IsReadOnly())
        return;
    BindMouse(!readOnly);
    m_flags = readOnly ? (m_flags | kReadOnly) : (m_flags & ~kReadOnly);
    // The row buttons and columns follow the form: build again.
    const int inputs = m_inputs, outputs = m_outputs;
    // Emptying the scene first is what forces the rebuild: Build returns early when cells exist
    // and the layout is unchanged, and here the layout is the same.
    DeleteAll();
    Build(inputs, outputs);
    RefreshLocks();
    Refresh();
}

// Callers must preset both counts, since they are written only on success. A type missing from the
// model table still succeeds, with 2 x 6 for the one type named above and 4 x 8 for the rest.
bool SecurityMatrix::SelectedLayout(int* inputs, int* outputs) const
{
    wxString type;
    if (!GetElementExType(PathSelectedDevice, type))
        return false;
    if (const model::DeviceModelInfo* info = model::FindModelByExType(type)) {
        *inputs = static_cast<int>(info->inputs);
        *outputs = static_cast<int>(info->outputs);
    } else {
        *inputs = type == kModelK2_26 ? 2 : 4;
        *outputs = type == kModelK2_26 ? 6 : 8;
    }
    return true;
}

// --- scene --------------------------------------------------------------------

void SecurityMatrix::DeleteAll()
{
    // The map holds plain pointers to the scene's padlocks, so it is cleared, and the grid pointer
    // reset, before the scene goes.
    m_cells.clear();
    m_grid = nullptr;
    korContainer::DeleteAll();
}

// The entry keeps input and output at -1, which is what marks it as a path cell. For a padlock
// already in the map the first path stays.
bool SecurityMatrix::AddCell(LockWidget* cell, const gum::Path& path)
{
    if (!cell || m_cells.count(cell))
        return false;
    CellInfo info;
    info.path = path;
    m_cells.emplace(cell, info);
    return true;
}

void SecurityMatrix::Build(int inputs, int outputs)
{
    // Brings the counts to one of three layouts: 2 x 6, 4 x 4 or 4 x 8. For example, 2 and 8
    // become 2 x 6, and 3 and 5 become 4 x 8. This comes before the comparison below so that odd
    // counts do not cause needless rebuilds.
    if (inputs != 2)
        inputs = 4;
    if (inputs == 2)
        outputs = 6;
    else if (outputs != 4)
        outputs = 8;
    if (!m_cells.empty() && inputs == m_inputs && outputs == m_outputs)
        return;
    DeleteAll();
    m_inputs = inputs;
    m_outputs = outputs;
    ++m_buildCount;
    // e is 1 in the editable form and shifts the columns to make room for the row buttons. Block j
    // sits in column j + 1 + e, between the input letters in column 0 and the output numbers in
    // column 17 + 2 * e. kOutLimiter (15) is thus in column 16, or 17 when editable.
    const int e = IsReadOnly() ? 0 : 1;
    const wxColour shaded = ResProv::GetMediumColour(kRoleWidgetBackground);
    const wxColour light = ResProv::GetLightColour(kRoleWidgetBackground);

    // Added first but sized last: its size is known only after FitToChildren at the end of the
    // function.
    auto* background = new korRectangle(this);
    background->m_cornerFactor = 5.0;
    background->m_pen = *wxTRANSPARENT_PEN;
    background->m_brush = wxBrush(light);
    Add(background);

    m_grid = new korGrid(this, 18 + 2 * e, 9, 520, 270);
    m_grid->SetSpacing(2.0);
    // The wide columns are those of the two band blocks, kInPeqBand (4) and kOutPeqBand (12),
    // which hold six padlocks side by side.
    m_grid->SetColumnWidth(5 + e, 120.0);
    m_grid->SetColumnWidth(13 + e, 120.0);
    Add(m_grid);
    korGrid* grid = m_grid;

    // Gives a padlock with no entry in m_cells. Without an entry it is neither refreshed nor hit
    // by the mouse, which is what the legend needs.
    auto lock = [this](const wxColour& bg, int state = kLockFree) {
        auto* cell = new LockWidget(this);
        cell->m_pictures = &m_pictures;
        cell->SetKeepAspect(true);
        cell->m_background = bg;
        cell->m_state = state;
        return cell;
    };
    // Places the padlock in a grid and enters its path, so that refreshing and clicking reach it.
    // It starts as Free and shows the real state only after RefreshLocks.
    auto pathCell = [&](korGrid* g, const korCellSpec& spec, const gum::Path& path, const wxColour& bg) {
        LockWidget* cell = lock(bg);
        g->AddCell(cell, spec);
        AddCell(cell, path);
        return cell;
    };
    auto label = [&](korGrid* g, unsigned column, unsigned row, const wxString& text, double top,
                     double bottom) {
        korCellSpec s = Spec(column, row);
        s.top = top;
        s.bottom = bottom;
        g->AddCell(Text(this, text, 3, korANCHOR_CENTRE, kLeastPadlockTextHeight), s);
    };
    // The twelve bands of a channel as a 6 by 2 sub-grid.
    auto bands = [&](unsigned column, unsigned row, int block, int channel, const wxColour& bg) {
        auto* sub = new korGrid(this, 6, 2, 1, 1);
        sub->SetSpacing(2.0);
        grid->AddCell(sub, column, row);
        for (int b = 0; b < kBands; ++b) {
            // Bands fill the upper row first: b = 7 lands in column 1 of the second row, is
            // labelled 8 and has the path of "Band 8".
            const unsigned c = b % 6, r = b / 6;
            pathCell(sub, Spec(c, r), BlockPath(block, channel, b), bg);
            korCellSpec s = Spec(c, r);
            s.left = s.right = 0.05;
            s.top = 0.46;
            s.bottom = 0.086;
            sub->AddCell(
                Text(this, wxString::Format("%i", b + 1), 3, korANCHOR_CENTRE, kLeastPadlockTextHeight), s);
        }
    };
    // Three row buttons (Free, Read-only, Hidden) stacked in one cell.
    auto rowButtons = [&](unsigned column, unsigned row, int input, int output, const wxColour& bg) {
        auto* sub = new korGrid(this, 1, 3, 1, 1);
        sub->SetSpacing(1.0);
        grid->AddCell(sub, column, row);
        for (int state = 0; state < 3; ++state) {
            LockWidget* cell = lock(bg, state);
            sub->AddCell(cell, 0, state);
            // Entered directly, because AddCell makes path cells only. The loop index is both the
            // picture shown and the state a click applies; RefreshLocks skips these cells, so the
            // picture never changes. Exactly one of input and output is 0 or more.
            CellInfo info;
            info.input = input;
            info.output = output;
            info.kind = state;
            m_cells.emplace(cell, info);
        }
    };

    // Header: the block icons.
    const struct {
        // The columns are counted from 1 for the read-only form; the loop below turns them into
        // grid columns. Column 13 has no entry because image 27 spans the high-pass and low-pass
        // columns.
        unsigned column;
        int image;
    } header[] = {{2, 19},  {3, 14},  {4, 20},  {5, 22},  {6, 23},  {7, 24},  {8, 25}, {9, 20},
                  {10, 21}, {11, 29}, {12, 27}, {14, 23}, {15, 19}, {16, 14}, {17, 28}};
    for (const auto& h : header) {
        korCellSpec s = Spec(h.column - 1 + e, 0);
        if (h.image == 27)
            s.columnSpan = 2;
        grid->AddCell(Icon(this, h.image), s);
    }

    // Input rows.
    for (int i = 0; i < inputs; ++i) {
        const unsigned r = i + 1;
        // Inputs shade the odd rows and outputs the even ones, so the two halves alternate against
        // each other. The padlocks get the same colour as the strip behind them through bg.
        const bool shade = r % 2 == 1;
        const wxColour bg = shade ? shaded : light;
        if (shade) {
            korCellSpec s = Spec(0, r);
            s.columnSpan = 7 + e;
            grid->AddCell(Shade(this, shaded), s);
        }
        for (int j = kInGain; j <= kInCompressor; ++j) {
            const unsigned column = j + 1 + e;
            if (j == kInPeqBand)
                bands(column, r, j, i, bg);
            else
                pathCell(grid, Spec(column, r), BlockPath(j, i), bg);
        }
    }

    // Output rows (only those the amplifier has).
    for (int o = 1; o <= outputs; ++o) {
        const unsigned r = o;
        const bool shade = o % 2 == 0;
        const wxColour bg = shade ? shaded : light;
        if (shade) {
            korCellSpec s = Spec(7 + e, r);
            // Reaches from the first output block to the last one, and over the row buttons when
            // editable: columns 7 to 16, or 8 to 18.
            s.columnSpan = 10 + e;
            grid->AddCell(Shade(this, shaded), s);
        }
        for (int j = kMixMtxOut; j <= kOutLimiter; ++j) {
            const unsigned column = j + 1 + e;
            if (j == kOutPeqBand) {
                bands(column, r, j, o - 1, bg);
            } else {
                pathCell(grid, Spec(column, r), BlockPath(j, o - 1), bg);
                if (j == kOutHighPass || j == kOutLowPass)
                    label(grid, column, r, j == kOutHighPass ? "HPF" : "LPF", 0.505, 0.242);
            }
        }
    }

    // Channel names and, when editable, the row buttons.
    auto channelLabel = [&](unsigned column, unsigned row, const wxString& text, bool bounded) {
        korText* t = Text(this, text, 4, korANCHOR_CENTRE);
        if (bounded)
            t->SetMaxSize(40, 40);
        korCellSpec s = Spec(column, row);
        s.left = s.right = 0.05;
        s.top = s.bottom = 0.28;
        grid->AddCell(t, s);
    };
    for (int i = 0; i < inputs; ++i) {
        channelLabel(0, i + 1, wxString::Format("%c", 'A' + i), true);
        if (e)
            rowButtons(1, i + 1, i, -1, (i + 1) % 2 == 1 ? shaded : light);
    }
    for (int o = 1; o <= outputs; ++o) {
        channelLabel(17 + 2 * e, o, wxString::Format("%u", static_cast<unsigned>(o)), false);
        if (e)
            rowButtons(18, o, -1, o - 1, o % 2 == 0 ? shaded : light);
    }

    // Local inputs and outputs, and the sample rate, at the lower left.
    grid->AddCell(Icon(this, 18), 0, 7);
    pathCell(grid, Spec(1, 7), BlockPath(kLocalIoInputs), light);
    label(grid, 1, 7, "IN", 0.5, 0.25);
    pathCell(grid, Spec(2, 7), BlockPath(kLocalIoOutputs), light);
    label(grid, 2, 7, "OUT", 0.5, 0.25);
    grid->AddCell(Icon(this, 17), 0, 8);
    pathCell(grid, Spec(1, 8), PathDeviceSampleRate, light);
    label(grid, 1, 8, "SR", 0.5, 0.25);

    // Legend.
    {
        const unsigned column = 5 + e;
        korText* title = Text(this, "Legend", 3, korANCHOR_MIDDLE_LEFT);
        korCellSpec s = Spec(column, 6);
        s.top = 0.7;
        grid->AddCell(title, s);
        double legendW = 0;
        grid->GetColumnWidth(column, &legendW);
        // Built at the legend's own width so that the padlock column keeps its
        // 20 units beside the texts when the grid stretches it.
        auto* sub = new korGrid(this, 2, 3, legendW, 60);
        sub->SetSpacing(6.0);
        sub->SetColumnWidth(0, 20.0);
        korCellSpec subSpec = Spec(column, 7);
        subSpec.rowSpan = 2;
        grid->AddCell(sub, subSpec);
        const char* const names[] = {"Free", "Read-only", "Hidden"};
        for (int state = 0; state < 3; ++state) {
            korCellSpec ls = Spec(0, state, korANCHOR_MIDDLE_RIGHT);
            ls.top = ls.bottom = 0.2;
            // Made with lock and not pathCell, so the legend's padlocks keep their fixed state and
            // ignore clicks.
            sub->AddCell(lock(light, state), ls);
            korCellSpec ts = Spec(1, state, korANCHOR_MIDDLE_LEFT);
            ts.top = ts.bottom = 0.2;
            sub->AddCell(Text(this, names[state], 0, korANCHOR_MIDDLE_LEFT), ts);
        }
    }

    // The order matters: the fit sets the canvas size, the background takes that size, and only
    // then is the scene scaled to the window. A rebuild brings no size event, so the pixel size is
    // set here again.
    FitToChildren();
    double w, h;
    korCanvas::GetSize(&w, &h);
    background->SetPosition(0, 0);
    background->SetSize(w, h);
    const wxSize client = GetClientSize();
    SetPixelSize(client.x, client.y);
}

// --- levels -------------------------------------------------------------------

bool SecurityMatrix::ReadLevels(const gum::Path& path, uint32_t* read, uint32_t* write) const
{
    *read = *write = 0;
    if (path.IsElementPath()) {
        const bool r = GetElementReadLevel(path, *read);
        const bool w = GetElementWriteLevel(path, *write);
        if (!r)
            *read = 0;
        if (!w)
            *write = 0;
        return r && w;
    }
    const bool r = GetPropertyReadLevel(path, *read);
    const bool w = GetPropertyWriteLevel(path, *write);
    if (!r)
        *read = 0;
    if (!w)
        *write = 0;
    return r && w;
}

void SecurityMatrix::WriteLevels(const gum::Path& path, uint32_t read, uint32_t write)
{
    // A refused write leaves the block as it is; the cells show what the tree
    // really holds after the next refresh.
    if (path.IsElementPath()) {
        SetElementReadLevel(path, read);
        SetElementWriteLevel(path, write);
    } else {
        SetPropertyReadLevel(path, read);
        SetPropertyWriteLevel(path, write);
    }
}

void SecurityMatrix::RefreshLocks()
{
    for (auto& [cell, info] : m_cells) {
        if (!info.IsPathCell())
            continue;
        uint32_t r = 0, w = 0;
        ReadLevels(info.path, &r, &w);
        // The read level is tested first because a hidden block has both levels set: 4/4 shows
        // Hidden, 0/4 Read-only, 0/0 Free.
        cell->m_state = r > 0 ? kLockHidden : w > 0 ? kLockReadOnly : kLockFree;
    }
}

bool SecurityMatrix::ToggleCell(const gum::Path& path)
{
    // The present state comes from the tree and not from the padlock's picture, which may lag
    // behind until the next refresh. The steps are 0/0 to 0/4, to 4/4, and back to 0/0.
    uint32_t r = 0, w = 0;
    ReadLevels(path, &r, &w);
    uint32_t nr, nw;
    if (r > 3) {
        nr = nw = 0;
    } else if (w <= 3) {
        nr = 0;
        nw = 4;
    } else {
        nr = nw = 4;
    }
    // A lock on the device ends its inter-device ganging; without the network
    // side there is nothing to leave.
    if (nw > 0)
        if (IComm::Listener* listener = IComm::Listener::Instance())
            listener->RemoveFromInterDeviceGanging("$SELECTED_DEVICE");

    // Channel-gang companions: the same block of every channel in the
    // clicked channel's gang group.
    const model::DevicePath clicked(path);
    if (clicked.InChannel()) {
        const wxString channel = gum::ResolveName(clicked.Channel()).Text();
        const bool input = clicked.IsInput();
        // The position in the gang mask is taken from the channel's name: "In C" has 'C' at index
        // 3 and gives 2, "Out 5" has '5' at index 4 and gives 4. The length tests protect the
        // indexing. A name that yields no valid position leaves bit out of range, and only the
        // clicked block is written.
        int bit = -1;
        if (input && channel.length() >= 4)
            bit = static_cast<int>(channel[3].GetValue()) - 'A';
        else if (!input && channel.length() >= 5)
            bit = static_cast<int>(channel[4].GetValue()) - '1';
        const int channels = input ? 4 : 8;
        if (bit >= 0 && bit < channels) {
            gum::Path ganging = PathSelectedDevice;
            ganging.Append(gum::Intern("Audio"));
            ganging.Append(gum::Intern("Ganging"));
            int mask = 0;
            const int groups = input ? 2 : 4;
            // The first group containing the channel wins. With a mask of 5 (binary 0101) the
            // group holds channels 0 and 2, so a click on "In C" (bit 2, value 4) matches. A group
            // that cannot be read counts as empty.
            for (int g = 0; g < groups; ++g) {
                int m = 0;
                const gum::Path p = ganging.WithProperty(
                    gum::Intern(wxString::Format(input ? "In group %d" : "Out group %d", g)));
                if (!gum::GuardedGet<int>(gum::Tree::Get(), GetLevel(), p, &gum::Property::GetValue, m))
                    m = 0;
                if (m & (1 << bit)) {
                    mask = m;
                    break;
                }
            }
            if (mask) {
                for (int n = 0; n < channels; ++n) {
                    if (!(mask & (1 << n)))
                        continue;
                    // The companions all receive the clicked block's new state, whatever theirs
                    // was, so a gang that had drifted apart is level again. The clicked channel is
                    // in the mask itself, hence the return without a further write.
                    WriteLevels(clicked.WithChannel(gum::Intern(ChannelName(input, n))), nr, nw);
                }
                return true;
            }
        }
    }
    WriteLevels(path, nr, nw);
    return true;
}

void SecurityMatrix::SetInputLocks(int input, int kind)
{
    // An index beyond the layout shown is ignored, for example input 2 on a 2 x 6 device. The
    // padlocks are not updated here; OnMouse and SetAllLocks read them again afterwards.
    if (input >= 0 && input < m_inputs)
        SetChannelLocks(input, kInGain, kInCompressor, kInPeqBand, kind);
}

void SecurityMatrix::SetOutputLocks(int output, int kind)
{
    if (output >= 0 && output < m_outputs)
        SetChannelLocks(output, kMixMtxOut, kOutLimiter, kOutPeqBand, kind);
}

// An input takes 17 writes (five blocks and twelve bands) and an output 21 (nine and twelve),
// bracketed as one update of the tree. Without a tree object the bracket is left out.
void SecurityMatrix::SetChannelLocks(int channel, int firstBlock, int lastBlock, int peqBlock, int kind)
{
    uint32_t r, w;
    LevelsOf(kind, &r, &w);
    gum::Tree* tree = gum::Tree::Get();
    if (tree)
        tree->BeginUpdate();
    for (int j = firstBlock; j <= lastBlock; ++j) {
        if (j == peqBlock)
            for (int b = 0; b < kBands; ++b)
                WriteLevels(BlockPath(j, channel, b), r, w);
        else
            WriteLevels(BlockPath(j, channel), r, w);
    }
    if (tree)
        tree->EndUpdate(this);
}

void SecurityMatrix::SetAllLocks(int kind)
{
    uint32_t r, w;
    LevelsOf(kind, &r, &w);
    gum::Tree* tree = gum::Tree::Get();
    // Encloses the brackets opened by SetChannelLocks for each channel, so BeginUpdate and
    // EndUpdate nest here and must stay paired. On a 4 x 8 device this covers 4 * 17 + 8 * 21 + 3
    // = 239 writes.
    if (tree)
        tree->BeginUpdate();
    for (int i = 0; i < m_inputs; ++i)
        SetInputLocks(i, kind);
    for (int o = 0; o < m_outputs; ++o)
        SetOutputLocks(o, kind);
    WriteLevels(BlockPath(kLocalIoInputs), r, w);
    WriteLevels(BlockPath(kLocalIoOutputs), r, w);
    WriteLevels(PathDeviceSampleRate, r, w);
    if (tree)
        tree->EndUpdate(this);
    RefreshLocks();
    Refresh();
}

// --- lookups ------------------------------------------------------------------

LockWidget* SecurityMatrix::FindCell(const gum::Path& path) const
{
    // The map is ordered by pointer, so a search by path has to walk it.
    for (const auto& [cell, info] : m_cells)
        if (info.IsPathCell() && info.path == path)
            return cell;
    return nullptr;
}

LockWidget* SecurityMatrix::FindRowButton(int input, int output, int kind) const
{
    // The unused index must be given as -1: the Hidden button of the third input is found with 2,
    // -1 and kLockHidden.
    for (const auto& [cell, info] : m_cells)
        if (!info.IsPathCell() && info.input == input && info.output == output && info.kind == kind)
            return cell;
    return nullptr;
}

// --- tree notifications ---------------------------------------------------------

void SecurityMatrix::OnVariableChanged(gum::PathName variable)
{
    if (variable != kNameSelectedDevice)
        return;
    int inputs = 4, outputs = 8;
    // With no readable device, the scene shown last stays as it is.
    if (!SelectedLayout(&inputs, &outputs))
        return;
    Build(inputs, outputs);
    // Needed even when Build changed nothing: the same paths now lead to another device, with
    // levels of its own.
    RefreshLocks();
    Refresh();
}

void SecurityMatrix::ScheduleRefresh()
{
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    // Dropped with the window's pending events when it goes first.
    CallAfter([this] {
        // Cleared before the reading, so that a change arriving during the refresh queues another
        // one and is not lost.
        m_refreshPending = false;
        RefreshLocks();
        Refresh();
    });
}

void SecurityMatrix::OnElementChanged(const gum::Path&)
{
    ScheduleRefresh();
}

void SecurityMatrix::OnAccessChanged(const gum::Path&)
{
    ScheduleRefresh();
}

// --- painting and mouse -----------------------------------------------------------

void SecurityMatrix::Redraw()
{
    // A client context is unreliable on GTK3: ask for a paint and flush it.
    Refresh();
    wxWindow::Update();
}

void SecurityMatrix::OnSize(wxSizeEvent& event)
{
    const wxSize size = GetClientSize();
    // Scales the scene to the new client area; the layout in grid units stays the same. Skip lets
    // wxWidgets do its own size handling as well.
    SetPixelSize(size.x, size.y);
    event.Skip();
}

void SecurityMatrix::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    korCanvas::Draw(dc);
}

void SecurityMatrix::OnMouse(wxMouseEvent& event)
{
    // Hit tests need the geometry of the current size even before a paint.
    UpdateLayout();
    const int px = event.GetX(), py = event.GetY();
    const bool leaving = event.GetEventType() == wxEVT_LEAVE_WINDOW;
    LockWidget* target = nullptr;
    const CellInfo* targetInfo = nullptr;
    bool hoverChanged = false;
    for (auto& [cell, info] : m_cells) {
        // At most one padlock is hit, as the search stops matching once a target is found. When
        // the pointer leaves the window nothing is hit, which clears the last hover. The loop
        // still visits the remaining cells to reset theirs.
        const bool hit = !leaving && !target && cell->IsShown() && cell->korPrimitive::HitTest(px, py);
        if (hit) {
            target = cell;
            targetInfo = &info;
        }
        if (cell->IsHovered() != hit)
            hoverChanged = true;
        cell->SetHovered(hit);
    }
    const wxEventType type = event.GetEventType();
    if (target && (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK)) {
        // A copy, because targetInfo points into m_cells and the calls below change the tree; a
        // rebuild in answer to that would empty the map under the pointer.
        const CellInfo info = *targetInfo;
        if (info.input >= 0)
            SetInputLocks(info.input, info.kind);
        else if (info.output >= 0)
            SetOutputLocks(info.output, info.kind);
        else
            ToggleCell(info.path);
        // Read again at once, so the click shows without waiting for the refresh the tree's
        // notifications may queue.
        RefreshLocks();
        Redraw();
    } else if (hoverChanged) {
        Redraw();
    }
}
