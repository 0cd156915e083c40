/*
 * Builds the overview page of the selected device: one strip per input and output channel, a
 * middle box with label, category, preset and health, and a bottom row of function buttons. The
 * constructor settles the page table, lets BuildPage create the controls, then marks the selection
 * and subscribes, because the handlers use those controls without checking them. Strips share
 * arrays indexed by slot, inputs first and outputs after them, and the button ids are derived from
 * the same slots. Clicks write a selection variable or the current function into the tree, and
 * change handlers read the tree back to recolour buttons and refill texts. On each resize
 * FitStrips shrinks the middle box first and the strips second, before the layout runs.
 */
#include "gui/overview/overviewpage.h"

#include <wx/dcbuffer.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/tooltip.h>

#include "gui/pane/clipboard.h"
#include "gui/overview/overviewpanel.h"
#include "gum/guarded.h"
#include "gum/health.h"
#include "gum/name.h"
#include "gum/tree.h"
#include "gumctrl/boundcontrols.h"
#include "gumctrl/boundmeters.h"
#include "model/device_model.h"
#include "model/device_path.h"
#include "model/gui_paths.h"
#include "model/names.h"
#include "widgets/button.h"
#include "widgets/popupmenu.h"
#include "widgets/resprov.h"
#include "widgets/statictext.h"
#include "widgets/textrule.h"

namespace {

using model::DevicePath;
// The highest page number used in the page table and in MarksFor. HighlightCurrentFunction leaves
// every button unmarked for a larger value, so a new page needs this raised too.
constexpr int kLastPage = 22;

// The dashboard page of each function button (by id - 6315) before a page
// adapts it to its model.
constexpr std::array<int, OverviewPage::kFunctionCount> kDefaultPageTable = {
    0, 1, 2, 3, 4, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18, 21, 22};

// Theme pictures of the buttons.
enum ButtonImage {
    kImgPreset = 10,
    kImgSettings = 11,
    kImgSecurity = 12,
    kImgGang = 13,
    kImgLocalIo = 18,
    kImgGain = 19,
    kImgDelay = 20,
    kImgDrvAlign = 21,
    kImgGeq = 22,
    kImgPeq = 23,
    kImgComp = 24,
    kImgMixMtx = 25,
    kImgRouting = 26,
    kImgXover = 27,
    kImgLimiter = 28,
};

const wxSize kFunctionButtonSize(40, 40);
const wxSize kButtonImageSize(26, 26);
// The full width of the value fields. FitStrips returns to it at the start of each resize before
// deciding whether to narrow them.
constexpr int kFieldWidth = 150;
// A strip at its full width: its label's 50 pixels and 3 on either side.
constexpr int kStripWidth = 56;
// The least width of the middle box's value fields and of the strips'
// texts' fonts when the page is narrow.
constexpr int kNarrowFieldWidth = 110;
// The font search in FitStrips ends here even if the text is still too wide.
constexpr int kLeastStripFont = 8;
// Must agree with the literal 5s in BuildPage: the gaps between strips, the outer borders of both
// strip groups and the two sides of the middle box all enter the width sum in FitStrips.
constexpr int kStripGap = 5;

// wxFont shares its data and copies it on a change, so resizing this copy leaves other users of
// the theme font alone. A pixel width of 0 lets the toolkit choose the width that suits the
// height.
wxFont SizedFont(int id, int pixels)
{
    wxFont font = ResProv::GetFont(id);
    font.SetPixelSize(wxSize(0, pixels));
    return font;
}

// A strip's channel label: "-" while the selected device has no label to
// show (none selected, or not read yet).
class StripLabelText : public GumStaticText {
public:
    using GumStaticText::GumStaticText;
    // Only a failed read gives the dash; a label that reads as empty is shown empty. SetLabelText
    // and GetLabelText are used as a pair because they take the text literally, whereas SetLabel
    // would treat an ampersand in a channel name as a mnemonic mark.
    void RefreshValue() override
    {
        wxString text;
        if (!Read(text))
            text = "-";
        if (GetLabelText() != text)
            SetLabelText(text);
    }
};

}  // namespace

// An unknown type is returned as it came, so the caller always has a name to show. The keys are
// UTF-8 and carry superscript digits, hence the explicit conversion; UpdatePaneState compares the
// result with its picture table.
wxString OverviewPage::FullModelName(const wxString& exType)
{
    const model::DeviceModelInfo* info = model::FindModelByExType(exType);
    return info ? wxString::FromUTF8(info->key) : exType;
}

const wxString& OverviewPage::LabelCharacters()
{
    // Converted once, on the first call, and kept until the program ends, so the returned
    // reference stays valid.
    static const wxString chars = wxString::FromUTF8(kLabelCharacters);
    return chars;
}

// Button events travel up from the child controls, so one handler with wxID_ANY receives the
// clicks of strips and function buttons alike and tells them apart by id.
wxBEGIN_EVENT_TABLE(OverviewPage, DecoratedPanel)
    EVT_PAINT(OverviewPage::OnPaint)
    EVT_BUTTON(wxID_ANY, OverviewPage::OnFunctionButton)
    EVT_CONTEXT_MENU(OverviewPage::OnContextMenu)
wxEND_EVENT_TABLE()

OverviewPage::OverviewPage(wxWindow* parent, int inputs, int outputs, bool k3, bool amplifier, bool atStart)
    : Pane(parent, wxID_ANY),
      m_inputs(inputs),
      m_outputs(outputs),
      m_k3(k3),
      m_amplifier(amplifier),
      m_currentPresetPath(PathSelectedDevice + kPathPresetsCurrentPreset),
      m_backupNamePath(PathSelectedDevice + kPathPresetsCurrentPresetBackupname),
      m_healthPath(PathSelectedDevice + kPathAboutHealth)
{
    // The sum is limited, not each count alone, because inputs and outputs share the same slot
    // arrays.
    wxASSERT(inputs >= 0 && outputs >= 0 && inputs + outputs <= kMaxStrips);

    // The index is the button id less kIdPresets. The changes below pick the variant of a page
    // that suits the model, and each value put in here must be accepted by MarksFor for the same
    // button, or a click would open a page without lighting its button.
    m_pageTable = kDefaultPageTable;
    if (!m_amplifier && m_k3)
        m_pageTable[4] = 5;
    // Entry 4 is Local I/O: page 4 by default, 5 with m_k3, 6 for an amplifier, whatever m_k3
    // says.
    if (m_amplifier)
        m_pageTable[4] = 6;
    if (m_inputs == 2)
        m_pageTable[5] = 7;
    if (m_amplifier)
        m_pageTable[10] = 14;
    // Entry 15 is the output gain page. Output counts other than 4 and 6 keep the default, page
    // 21.
    if (m_outputs == 4)
        m_pageTable[15] = 19;
    else if (m_outputs == 6)
        m_pageTable[15] = 20;

    BuildPage();

    // At the start the page writes the first input and output as the selection. Otherwise it only
    // reads the selection and function already in the tree and marks them, so building a page anew
    // does not lose the user's choice.
    if (atStart) {
        SelectInput(0);
        SelectOutput(0);
        // The dashboard starts on the input gain page.
        m_functions[1]->SetColourRole(kRoleHighlightSelection);
    } else {
        MarkSelects(true);
        MarkSelects(false);
        HighlightCurrentFunction();
    }

    // These paths have no branch of their own in OnWatchedProperty and end in its last one, which
    // refreshes the category and preset texts.
    Subscribe(m_currentPresetPath);
    Subscribe(m_backupNamePath);
    // Every property at any depth below Presets: a category's or a preset's
    // label renamed reaches the fields without a new selection.
    Subscribe(PathSelectedDevice + gum::Path("Presets/*", "*", true));
    Subscribe(PathDeviceSampleRate);
    Subscribe(PathGuiCurrentFunction);
    // Health has its own callback because OnWatchedProperty knows no branch for it and would
    // refresh the preset texts instead.
    Subscribe(m_healthPath, Callbacks{[this](const gum::Path&) { UpdateHealth(); }, nullptr});
    // Nothing is editable until the device state says so; "Online" and the
    // GUI mode are watched from here on.
    FinishConstruction();
}

OverviewPage::~OverviewPage() = default;

// The id passed here decides everything later: the page a click opens, when the button lights up
// and what its context menu copies. The page is the parent window, so it deletes the button.
Button* OverviewPage::MakeFunctionButton(int id, int image)
{
    auto* button = new Button(this, id, wxEmptyString, wxDefaultPosition, kFunctionButtonSize);
    button->SetImage(image);
    button->SetImageSize(kButtonImageSize);
    return button;
}

// Slots run through the inputs and then the outputs: with 4 inputs, input A is slot 0 and output 1
// is slot 4. The arrays filled here are used by every later method, so this must run before any
// marking or subscribing.
void OverviewPage::BuildPage()
{
    auto* main = new wxBoxSizer(wxVERTICAL);

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    main->Add(top, 1, wxEXPAND);
    // A grid sizer gives all its cells the same width, which lets FitStrips work with a single
    // strip width for the whole page.
    auto* inputStrips = new wxGridSizer(1, m_inputs, 0, 5);
    top->Add(inputStrips, 0, wxEXPAND | wxLEFT, 5);
    for (int i = 0; i < m_inputs; ++i) {
        wxSizer* strip = BuildChannelStrip(i, true, static_cast<char>('A' + i));
        AddDecoration(strip, kCornerTopLeft | kCornerTopRight);
        // A hidden strip keeps its place, so its neighbours do not move or widen.
        inputStrips->Add(strip, 0, wxEXPAND | wxTOP | wxRESERVE_SPACE_EVEN_IF_HIDDEN, 5);
    }
    // The two stretch spacers take the width that strips and middle box leave over in equal parts.
    top->AddStretchSpacer(1);
    wxSizer* centre = BuildCentreBox();
    top->Add(centre, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    top->AddStretchSpacer(1);
    auto* outputStrips = new wxGridSizer(1, m_outputs, 0, 5);
    top->Add(outputStrips, 0, wxEXPAND | wxRIGHT, 5);
    for (int j = 0; j < m_outputs; ++j) {
        wxSizer* strip = BuildChannelStrip(m_inputs + j, false, static_cast<char>('1' + j));
        AddDecoration(strip, kCornerTopLeft | kCornerTopRight);
        outputStrips->Add(strip, 0, wxEXPAND | wxTOP | wxRESERVE_SPACE_EVEN_IF_HIDDEN, 5);
    }

    main->Add(BuildBottomRow(), 0, wxEXPAND);
    SetSizer(main);
    m_centreBox = centre;
    // The label field keeps its height when narrowed (the toolkit would
    // make a narrow field taller for a text it cannot show).
    m_labelField->SetMinSize(wxSize(kFieldWidth, m_labelField->GetBestSize().y));
    // The strip labels keep the height of their built font: a smaller font
    // at that height is never cut (the toolkit draws a line taller than the
    // text's measured height).
    for (int k = 0; k < m_inputs + m_outputs; ++k)
        m_labels[k]->SetMinSize(wxSize(50, m_labels[k]->GetBestSize().y));
    // Every strip is built with the same fonts, so the first one stands for all. These are kept at
    // their built size because FitStrips searches downwards from them each time; starting from the
    // current font would never let the text grow back.
    if (m_inputs + m_outputs > 0) {
        m_muteFont = m_mutes[0]->GetFont();
        m_selectFont = m_selects[0]->GetFont();
        m_labelFont = m_labels[0]->GetFont();
    }
    m_stripWidth = kStripWidth;
    // Bound last: the handler needs the middle box, the strip controls and the saved fonts.
    Bind(wxEVT_SIZE, &OverviewPage::OnSize, this);
}

void OverviewPage::OnSize(wxSizeEvent& event)
{
    FitStrips(event.GetSize().x);
    // Skipped after fitting, so the toolkit's own layout then runs with the new minimum sizes.
    event.Skip();
}

// Shares out the page width. Take 4 inputs and 4 outputs, so 50 pixels of gaps, and a middle box
// 240 wide. At 600 pixels, 310 remain where 448 are wanted; the fields drop to 110, the box to
// 200, and 350 / 8 gives strips of 43. At 700 pixels, 410 remain, 38 too few, so fields of 112 are
// enough and the strips stay at 56.
void OverviewPage::FitStrips(int width)
{
    const int strips = m_inputs + m_outputs;
    // Without strips the division by their number below would fail, and there would be nothing to
    // fit.
    if (strips == 0 || !m_centreBox)
        return;
    // The middle box's fields narrow first, as far as the strips need.
    const int fixed = 4 * kStripGap + kStripGap * (std::max(m_inputs - 1, 0) + std::max(m_outputs - 1, 0));
    // Changes the width only and keeps the height that BuildPage fixed for the label field.
    auto setFields = [&](int w) {
        for (wxWindow* field : {static_cast<wxWindow*>(m_labelField), static_cast<wxWindow*>(m_category),
                                static_cast<wxWindow*>(m_preset)})
            if (field->GetMinSize().x != w)
                field->SetMinSize(wxSize(w, field->GetMinSize().y));
    };
    // Back to full width before measuring, so that the fields widen again when the page does and
    // the shortfall is counted from the same base each time.
    setFields(kFieldWidth);
    int centre = m_centreBox->CalcMin().x;
    int room = width - fixed - centre;
    if (room < strips * kStripWidth) {
        // The fields give up exactly the missing pixels, but no more than 40 in all; what is still
        // missing then comes out of the strips.
        setFields(std::max(kNarrowFieldWidth, kFieldWidth - (strips * kStripWidth - room)));
        // The box must be measured again because its minimum follows from the fields just changed.
        centre = m_centreBox->CalcMin().x;
        room = width - fixed - centre;
    }
    // In a very small window the room can be negative; the lower limit keeps the width positive.
    const int strip = std::clamp(room / strips, 1, kStripWidth);
    const bool narrow = strip < kStripWidth;
    m_stripWidth = strip;

    // The largest font, from the built one down (to 8 pixels), in which
    // every text is narrower than `space`.
    wxClientDC dc(this);
    // Returns the built font untouched at full width. Otherwise it steps down one pixel at a time,
    // and the first size that fits all texts is the largest one. If none fits, the loop ends with
    // the font at the least size.
    auto fit = [&](const wxFont& built, std::initializer_list<wxString> texts, int space) {
        wxFont font = built;
        if (!narrow)
            return font;
        for (int px = built.GetPixelSize().y; px >= kLeastStripFont; --px) {
            font.SetPixelSize(wxSize(0, px));
            // The text extent is measured in the font set on the device context, so it has to be
            // set anew for each size.
            dc.SetFont(font);
            bool fits = true;
            for (const wxString& t : texts)
                fits = fits && dc.GetTextExtent(t).x < space;
            if (fits)
                return font;
        }
        return font;
    };
    // The buttons draw a text shorter than their width less a margin (5,
    // 7 for Mute); a label may fill its width, and takes the whole strip
    // when narrow.
    const int inner = strip - 6;
    // For a strip of 43 the inner width is 37, so "Select" must be narrower than 32 pixels and
    // "Mute" narrower than 30.
    const wxFont select = fit(m_selectFont, {"Select"}, inner - 5);
    const wxFont mute = fit(m_muteFont, {"Mute"}, inner - 7);
    // One text is fitted for all labels so that they share a font size. Only these standard names
    // are measured; a longer label of the user is shortened with an ellipsis by the control's
    // style.
    wxString longest = "-";
    for (int i = 0; i < m_inputs; ++i)
        if (GetTextExtent(wxString::Format("Input %c", char('A' + i))).x > GetTextExtent(longest).x)
            longest = wxString::Format("Input %c", char('A' + i));
    for (int j = 0; j < m_outputs; ++j)
        if (GetTextExtent(wxString::Format("Output %d", j + 1)).x > GetTextExtent(longest).x)
            longest = wxString::Format("Output %d", j + 1);
    // The test in the search is a strict one, so the added 1 lets a label be exactly as wide as
    // the strip.
    const wxFont label = fit(m_labelFont, {longest}, strip + 1);

    // Runs on every resize, so each size and font is compared first and set only when it differs.
    for (int k = 0; k < strips; ++k) {
        for (wxWindow* w : {static_cast<wxWindow*>(m_selects[k]), static_cast<wxWindow*>(m_mutes[k]),
                            static_cast<wxWindow*>(m_labels[k])}) {
            // The widths given in BuildChannelStrip, to be restored at full width. Only the x is
            // used: the height comes from the control's present minimum, which keeps the label
            // height fixed in BuildPage.
            const wxSize built = w == m_labels[k] ? wxSize(50, -1) : wxSize(40, -1);
            const wxSize want(narrow ? inner : built.x, w->GetMinSize().y);
            if (w->GetMinSize() != want)
                w->SetMinSize(want);
        }
        if (m_selects[k]->GetFont() != select) {
            m_selects[k]->SetFont(select);
            m_selects[k]->Refresh();
        }
        if (m_mutes[k]->GetFont() != mute) {
            m_mutes[k]->SetFont(mute);
            m_mutes[k]->Refresh();
        }
        if (m_labels[k]->GetFont() != label)
            m_labels[k]->SetFont(label);
        // Narrow, the label spans the strip (no side borders), still 3
        // pixels below Mute.
        if (wxSizer* sizer = m_labels[k]->GetContainingSizer())
            if (wxSizerItem* item = sizer->GetItem(m_labels[k])) {
                const int sides = narrow ? 0 : (wxLEFT | wxRIGHT);
                item->SetFlag((item->GetFlag() & ~(wxLEFT | wxRIGHT)) | sides);
            }
    }
}

wxSizer* OverviewPage::BuildCentreBox()
{
    // Controls inside the box get its colour as their background, and the text colour is derived
    // from it, so both follow a change of theme role here.
    const wxColour boxColour = ResProv::GetLightColour(kRoleWidgetBackground);
    auto* box = new wxBoxSizer(wxVERTICAL);
    AddDecoration(box, kCornersAll);
    SetDecorationColour(box, boxColour);

    auto* header = new wxBoxSizer(wxHORIZONTAL);
    box->Add(header, 0, wxEXPAND | wxTOP, 5);
    auto* column = new wxBoxSizer(wxVERTICAL);
    header->Add(column);
    // A picture to begin with. UpdatePaneState replaces it once the model is known, and leaves the
    // last one standing for a model it has no picture for.
    m_picture = new StaticBitmap(this, kImageK2_48, wxDefaultPosition, kFunctionButtonSize);
    m_picture->SetBackgroundColour(boxColour);
    column->Add(m_picture, 0, wxALL, 3);
    m_health = new StaticBitmap(this, kImageNone, wxDefaultPosition, kButtonImageSize);
    m_health->SetBackgroundColour(boxColour);
    m_health->SetToolTip(wxEmptyString);
#ifdef __WXMSW__
    // Health texts have several lines: let tooltips break only at those.
    wxToolTip::SetMaxWidth(-1);
#endif
    column->Add(m_health, 0, wxALIGN_CENTER);

    // Three columns: caption, value, and a spacer 1 pixel wide and 21 high that keeps each row at
    // that height or more, whatever its text needs.
    auto* info = new wxFlexGridSizer(3, 3, 3);
    header->Add(info, 0, wxEXPAND | wxLEFT, 3);
    auto addCaption = [&](const char* text) {
        auto* t =
            new StaticText(this, wxID_STATIC, text, wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
        t->SetBackgroundColour(boxColour);
        t->SetForegroundColour(TextColourFor(boxColour));
        info->Add(t, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    };
    // Without wxST_NO_AUTORESIZE each new text would resize the field and undo the width set by
    // FitStrips; a text too long for it ends in an ellipsis.
    auto valueField = [&]() {
        auto* t = new StaticText(this, wxID_STATIC, wxEmptyString, wxDefaultPosition, wxSize(kFieldWidth, -1),
                                 wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
        t->SetFont(ResProv::GetFont(2));
        t->SetBackgroundColour(boxColour);
        t->SetForegroundColour(TextColourFor(boxColour));
        return t;
    };

    addCaption("Device:");
    m_labelField = Interactive(
        new GumTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(kFieldWidth, -1)));
    m_labelField->SetValidator(LabelValidator(kLabelMaxLength));
    // The control is bound to the path itself, while category and preset are plain texts that
    // UpdatePresetText has to fill.
    m_labelField->SetPath(PathSelectedDevice + kPathAboutLabel);
    info->Add(m_labelField, 0, wxEXPAND);
    info->Add(1, 21);

    addCaption("Category:");
    m_category = valueField();
    info->Add(m_category, 0, wxALIGN_CENTER_VERTICAL);
    info->Add(1, 21);

    addCaption("Preset:");
    m_preset = valueField();
    info->Add(m_preset, 0, wxALIGN_CENTER_VERTICAL);
    info->Add(1, 21);

    auto* buttons = new wxFlexGridSizer(4, 0, 0);
    for (int c = 0; c < 4; ++c)
        buttons->AddGrowableCol(c, 1);
    box->Add(buttons, 1, wxEXPAND | wxALL, 3);
    struct Centre {
        int id;
        int image;
        const char* caption;
        // Slots 14 to 17 follow the bottom row's 0 to 13. They are positions in m_functions and
        // not indexes into the page table, which goes by id. Marking asks each button for its id,
        // so the slot order matters only where a fixed slot is used: 1 in the constructor, 0 and
        // 13 in OnPaint.
        int slot;
    };
    const Centre centreButtons[] = {{kIdPresets, kImgPreset, "Presets", 14},
                                    {kIdGanging, kImgGang, "Ganging", 15},
                                    {kIdSettings, kImgSettings, "Settings", 16},
                                    {kIdSecurity, kImgSecurity, "Security", 17}};
    for (const Centre& c : centreButtons) {
        Button* b = MakeFunctionButton(c.id, c.image);
        b->SetBackgroundColour(boxColour);
        m_functions[c.slot] = b;
        buttons->Add(b, 0, wxALIGN_CENTER_HORIZONTAL);
    }
    // A second loop, because the grid fills row by row: all buttons have to be added before the
    // first caption.
    for (const Centre& c : centreButtons) {
        auto* caption = new IconStaticText(this, wxID_STATIC, c.caption, wxDefaultPosition, wxDefaultSize,
                                           wxALIGN_CENTRE);
        caption->SetBackgroundColour(boxColour);
        caption->SetForegroundColour(TextColourFor(boxColour));
        buttons->Add(caption, 0, wxALIGN_CENTER_HORIZONTAL);
    }
    return box;
}

// Three boxes in a row fill slots 0 to 5 with the input functions, 6 with the matrix and 7 to 13
// with the output functions.
wxSizer* OverviewPage::BuildBottomRow()
{
    const wxColour captionColour = ResProv::GetLightColour(kRoleText);
    struct Function {
        int id;
        int image;
        const char* caption;
    };
    // Fills one box: a row of buttons above a row of captions.
    auto fill = [&](wxFlexGridSizer* grid, std::initializer_list<Function> functions, int firstSlot,
                    bool rateCaptions) {
        for (int c = 0; c < static_cast<int>(functions.size()); ++c)
            grid->AddGrowableCol(c, 1);
        int slot = firstSlot;
        bool first = true;
        for (const Function& f : functions) {
            Button* b = MakeFunctionButton(f.id, f.image);
            m_functions[slot++] = b;
            // Only the first button has a left border; with one on each, the gaps between
            // neighbours would double.
            grid->Add(b, 0, wxALIGN_CENTER_HORIZONTAL | (first ? wxLEFT : 0) | wxRIGHT | wxTOP, 3);
            first = false;
        }
        int rate = 0;
        for (const Function& f : functions) {
            auto* caption = new IconStaticText(this, wxID_STATIC, f.caption, wxDefaultPosition, wxDefaultSize,
                                               wxALIGN_CENTRE);
            caption->SetForegroundColour(captionColour);
            // Keeps the captions of Delay, GEQ, PEQ and Comp, which UpdatePaneState recolours at
            // high sample rates. It goes through the whole array without a null check, so this
            // range has to fill it.
            if (rateCaptions && (f.id >= kIdInputDelay && f.id <= kIdInputComp))
                m_rateCaptions[rate++] = caption;
            grid->Add(caption, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 3);
        }
    };

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* inputs = new wxFlexGridSizer(6, 0, 0);
    fill(inputs,
         {{kIdLocalIo, kImgLocalIo, "Local I/O"},
          {kIdInputGain, kImgGain, "Gain"},
          {kIdInputDelay, kImgDelay, "Delay"},
          {kIdInputGeq, kImgGeq, "GEQ"},
          {kIdInputPeq, kImgPeq, "PEQ"},
          {kIdInputComp, kImgComp, "Comp"}},
         0, true);
    // The weights 12 and 14 stand in the ratio of 6 to 7 buttons, so a button gets about the same
    // width in both outer boxes.
    row->Add(inputs, 12, wxLEFT | wxRIGHT | wxBOTTOM, 5);
    AddDecoration(inputs, kCornerTopRight | kCornerBottomLeft | kCornerBottomRight);
    m_inputBox = inputs;
    row->AddSpacer(5);

    auto* middle = new wxFlexGridSizer(1, 0, 0);
    middle->AddGrowableCol(0, 1);
    Button* matrix = MakeFunctionButton(kIdMatrix, m_amplifier ? kImgRouting : kImgMixMtx);
    m_functions[6] = matrix;
    middle->Add(matrix, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxTOP, 3);
    auto* matrixCaption = new IconStaticText(this, wxID_STATIC, m_amplifier ? "Routing" : "Mix Mtx",
                                             wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE);
    matrixCaption->SetForegroundColour(captionColour);
    middle->Add(matrixCaption, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 3);
    row->Add(middle, 1, wxLEFT | wxRIGHT | wxBOTTOM, 5);
    AddDecoration(middle, kCornersAll);
    row->AddSpacer(5);

    auto* outputs = new wxFlexGridSizer(7, 0, 0);
    // Local I/O comes a second time with the id it has in the input box. Both buttons therefore
    // open the same page and light up together.
    fill(outputs,
         {{kIdOutputDelay, kImgDelay, "Delay"},
          {kIdDriverAlign, kImgDrvAlign, "Drv Align"},
          {kIdXover, kImgXover, "X-Over"},
          {kIdOutputPeq, kImgPeq, "PEQ"},
          {kIdOutputGain, kImgGain, "Gain"},
          {kIdLimiter, kImgLimiter, "Limiter"},
          {kIdLocalIo, kImgLocalIo, "Local I/O"}},
         7, false);
    row->Add(outputs, 14, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    AddDecoration(outputs, kCornerTopLeft | kCornerBottomLeft | kCornerBottomRight);
    m_outputBox = outputs;
    return row;
}

// The channel character makes the name used in the tree: 'A' gives "In A" and '1' gives "Out 1".
// SelectInput, SelectOutput and ContextSource build the same names, so the forms must stay alike.
wxSizer* OverviewPage::BuildChannelStrip(int slot, bool input, char channel)
{
    const wxFont fontA = ResProv::GetFont(0);
    const wxFont fontB = SizedFont(2, 10);
    const wxFont fontC = SizedFont(3, 12);
    const wxColour text = ResProv::GetLightColour(kRoleText);
    SetBackgroundColour(ResProv::GetDarkColour(kRoleWidgetBackground));

    const wxString channelName = (input ? "In " : "Out ") + wxString(channel);
    const gum::Path channelPath = DevicePath::MakeChannel(
        kNameSelectedDevice, input ? kNameInputs : kNameOutputs, gum::Intern(channelName));
    // The channel's label is kept with the device's local I/O, as "Label In A" for example, and
    // not below the channel path that the other controls use.
    const gum::Path labelPath = DevicePath::MakeLocalIo(kNameSelectedDevice, input, "Label " + channelName);
    const wxString dynamics = input ? "Compressor" : "Limiter";

    auto* strip = new wxBoxSizer(wxVERTICAL);
    auto* title = new TitleStaticText(this, wxID_STATIC, wxString(channel), wxDefaultPosition, wxDefaultSize,
                                      wxALIGN_CENTRE);
    title->SetForegroundColour(text);
    strip->Add(title, 0, wxALIGN_CENTER_HORIZONTAL, 0);

    auto* mute =
        Interactive(new GumColourToggleButton(this, wxID_ANY, "Mute", wxDefaultPosition, wxSize(40, 20)));
    mute->SetFont(fontC);
    mute->shortestLabel = "M";
    mute->SetPath(channelPath + kPathMuteMute);
    m_mutes[slot] = mute;
    strip->Add(mute, 0, wxEXPAND | wxLEFT | wxRIGHT, 3);

    auto* label = new StripLabelText(this, wxID_STATIC, "-", wxDefaultPosition, wxSize(50, -1),
                                     wxALIGN_CENTRE | wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    label->SetFont(fontB);
    label->SetForegroundColour(text);
    label->SetPath(labelPath);
    m_labels[slot] = label;
    strip->Add(label, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 3);

    auto* meters = new wxGridSizer(1, 2, 0, 3);
    strip->Add(meters, 1, wxEXPAND | wxLEFT | wxRIGHT, 4);

    GumMeter* level =
        input ? new GumMeter(this, wxID_ANY) : static_cast<GumMeter*>(new GumOutputMeter(this, wxID_ANY));
    level->style = Meter::MeterTicks;
    // Its best size was taken with the default style's labels.
    level->InvalidateBestSize();
    m_levels[slot] = level;
    meters->Add(level, 0, wxEXPAND);
    level->SetPath(channelPath + gum::Path("Meter", "Peak"));
    level->SetPeakHoldPath(channelPath + gum::Path("Meter", "Peak hold"));
    level->SetRmsPath(channelPath + gum::Path("Meter", "RMS"));

    auto* reduction = new GumMeter(this, wxID_ANY);
    reduction->style = Meter::MeterGainReduction | Meter::MeterTicks | Meter::MeterScaleLeft;
    reduction->InvalidateBestSize();
    // Starts empty: a reduction bar hangs from the top of the range.
    reduction->SetLevel(reduction->GetMaximum());
    m_reductions[slot] = reduction;
    // An input's reduction meter fills its cell. An output has a lamp above it, so both go into a
    // column, and its level meter also takes the limiter's threshold as a reference.
    if (input) {
        meters->Add(reduction, 0, wxEXPAND);
        reduction->SetPath(channelPath + gum::Path(dynamics, "Meter GR"));
    } else {
        auto* column = new wxBoxSizer(wxVERTICAL);
        meters->Add(column, 1, wxEXPAND);
        auto* lamp = new GumIndicator(this, wxID_STATIC);
        lamp->SetPath(channelPath + gum::Path(dynamics, "Peak GR"));
        column->Add(lamp, 0, wxALIGN_RIGHT | wxTOP, 5);
        column->Add(reduction, 1, wxEXPAND, 0);
        reduction->SetPath(channelPath + gum::Path(dynamics, "Meter GR"));
        // The cast holds because in this branch the level meter was created as a GumOutputMeter.
        static_cast<GumOutputMeter*>(level)->SetReferencePath(channelPath +
                                                              gum::Path(dynamics, "Peak Threshold"));
    }

    auto* caption = new StaticText(this, wxID_STATIC, input ? "Comp" : "Limit", wxDefaultPosition,
                                   wxDefaultSize, wxST_NO_AUTORESIZE);
    caption->SetFont(fontA);
    caption->SetForegroundColour(text);
    strip->Add(caption, 0, wxALIGN_RIGHT | wxRIGHT, 3);

    // The id carries the slot back to the handlers. With 4 inputs, the button of output 2 has slot
    // 5; OnFunctionButton subtracts the 4 inputs and calls SelectOutput(1).
    auto* select = new Button(this, kIdSelectFirst + slot, "Select", wxDefaultPosition, wxSize(40, 24));
    select->shortLabel = "Sel";
    select->shortestLabel = "S";
    m_selects[slot] = select;
    strip->Add(select, 0, wxEXPAND | wxALL, 3);
    return strip;
}

// Only writes the variable; the button is marked by MarkSelects when OnVariableChanged reports it.
// An index out of range is ignored, which also covers the constructor's call on a page without
// inputs.
void OverviewPage::SelectInput(int i)
{
    if (i < 0 || i >= m_inputs)
        return;
    gum::Tree::Get()->SetVariable(SelectedInputVariable(),
                                  gum::Intern(wxString::Format("In %c", static_cast<char>('A' + i))));
}

// The index counts from 0 and the names from 1, so index 0 selects "Out 1".
void OverviewPage::SelectOutput(int j)
{
    if (j < 0 || j >= m_outputs)
        return;
    gum::Tree::Get()->SetVariable(SelectedOutputVariable(),
                                  gum::Intern(wxString::Format("Out %u", static_cast<unsigned>(j + 1))));
}

void OverviewPage::OnFunctionButton(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (id >= kIdSelectFirst && id < kIdSelectFirst + m_inputs) {
        SelectInput(id - kIdSelectFirst);
    } else if (id >= kIdSelectFirst + m_inputs && id < kIdSelectFirst + m_inputs + m_outputs) {
        SelectOutput(id - kIdSelectFirst - m_inputs);
    } else if (id >= kIdPresets && id <= kIdLimiter) {
        // The write is not echoed to this page: mark the button here.
        OverviewPanel::SetCurrentFunction(this, m_pageTable[id - kIdPresets]);
        HighlightCurrentFunction();
    } else {
        event.Skip();
    }
}

// The last branch takes the current preset, the backup name and anything below Presets. A further
// subscription without its own callback would end there too, unless it gets a branch.
void OverviewPage::OnWatchedProperty(const gum::Path& path)
{
    if (path.Matches(PathGuiCurrentFunction))
        HighlightCurrentFunction();
    else if (path.Matches(PathDeviceSampleRate))
        RefreshDeviceState();
    else
        UpdatePresetText();
}

// Turns the selected channel's name back into an index: "In C" gives 2 and "Out 8" gives 7. An
// empty or unreadable name leaves -1, and an index beyond this page's channels matches no button,
// so in both cases all are shown unselected.
void OverviewPage::MarkSelects(bool inputs)
{
    const gum::PathName value =
        gum::ResolveName(gum::LookupVariable(inputs ? SelectedInputVariable() : SelectedOutputVariable()));
    const wxString text = value.Text();
    int marked = -1;
    if (!text.empty()) {
        if (inputs) {
            marked = static_cast<int>(text.Last().GetValue()) - 'A';
        } else {
            // The number after the last blank ("Out 8").
            long n = 0;
            if (text.AfterLast(' ').ToLong(&n))
                marked = static_cast<int>(n) - 1;
        }
    }
    const int first = inputs ? 0 : m_inputs;
    const int count = inputs ? m_inputs : m_outputs;
    for (int k = 0; k < count; ++k)
        m_selects[first + k]->SetColourRole(k == marked ? kRoleHighlightSelection : kRoleWidgetBody);
}

void OverviewPage::OnVariableChanged(gum::PathName variable)
{
    if (variable == SelectedInputVariable())
        MarkSelects(true);
    else if (variable == SelectedOutputVariable())
        MarkSelects(false);
    else
        Pane::OnVariableChanged(variable);
}

void OverviewPage::OnSelectedDevice()
{
    RefreshDeviceState();
    UpdatePresetText();
    UpdateHealth();
}

// Without a device the picture stays as it is and the captions return to the normal text colour,
// since highRate is only set inside the test.
void OverviewPage::UpdatePaneState()
{
    bool highRate = false;
    const gum::Path& device = PathSelectedDevice;
    if (ElementExists(device)) {
        int32_t rate = 0;
        Read(PathDeviceSampleRate, rate);
        wxString model;
        if (GetElementExType(device, model)) {
            model = FullModelName(model);
            // The names must equal the model keys that FullModelName returns, superscripts
            // included.
            static const struct {
                const char* name;
                int image;
            } kPictures[] = {{"Sorvani-K\u00b2 26", kImageK2_26}, {"Sorvani-K\u00b2 48", kImageK2_48},
                             {"Sorvani-K\u00b3 48", kImageK3_48}, {"Sorvani-M\u00b2", kImageM2},
                             {"Sorvani-T\u00b3 10", kImageT3_10}, {"Pellan W44", kImageW44}};
            for (const auto& p : kPictures) {
                if (model == wxString::FromUTF8(p.name) && m_picture->imageId != p.image) {
                    m_picture->imageId = p.image;
                    m_picture->Refresh();
                }
            }
        }
        // 176.4 kHz and 192 kHz.
        highRate = rate > 3;
    }
    const wxColour colour =
        highRate ? ResProv::GetLightColour(kRoleHighlightImportant) : ResProv::GetLightColour(kRoleText);
    for (IconStaticText* caption : m_rateCaptions) {
        if (caption->GetForegroundColour() != colour) {
            caption->SetForegroundColour(colour);
            caption->Refresh();
        }
    }
}

// The reverse of the page table: it tells whether a button stands for a page. Several pages can
// belong to one button, as 19, 20 and 21 do to output gain. Local I/O and the matrix accept only
// the pages of this page's kind of device, so page 6 lights nothing unless m_amplifier is set.
bool OverviewPage::MarksFor(int id, int page) const
{
    switch (id) {
    case kIdPresets: return page == 0;
    case kIdSettings: return page == 1;
    case kIdGanging: return page == 2;
    case kIdSecurity: return page == 3;
    case kIdLocalIo: return m_amplifier ? page == 6 : (page == 4 || page == 5);
    case kIdInputGain: return page == 7 || page == 8;
    case kIdInputDelay: return page == 9;
    case kIdInputGeq: return page == 10;
    case kIdInputPeq: return page == 11;
    case kIdInputComp: return page == 12;
    case kIdMatrix: return page == (m_amplifier ? 14 : 13);
    case kIdOutputDelay: return page == 15;
    case kIdDriverAlign: return page == 16;
    case kIdXover: return page == 17;
    case kIdOutputPeq: return page == 18;
    case kIdOutputGain: return page >= 19 && page <= 21;
    case kIdLimiter: return page == 22;
    default: return false;
    }
}

void OverviewPage::HighlightCurrentFunction()
{
    // Cleared before the read, so a failed read or an unknown page leaves no old mark behind.
    for (Button* b : m_functions)
        b->SetColourRole(kRoleWidgetBody);
    uint8_t page = 255;
    if (!gum::GuardedGet<uint8_t>(gum::Tree::Get(), GetLevel(), PathGuiCurrentFunction,
                                  &gum::Property::GetValue, page) ||
        page > kLastPage)
        return;
    for (Button* b : m_functions)
        if (MarksFor(b->GetId(), page))
            b->SetColourRole(kRoleHighlightSelection);
}

// The value packs two signed 16-bit numbers, the category above and the preset below. 131076 is
// 0x00020004: category 2 and preset 4, shown as "2/ " and "5/ " before their labels, since only
// the preset is counted from 1 on screen. The value -1 means no stored preset, and the backup name
// is then shown in brackets.
void OverviewPage::UpdatePresetText()
{
    int32_t value = -1;
    Read(m_currentPresetPath, value);
    wxString category;
    wxString preset;
    if (value == -1) {
        wxString backup;
        if (Read(m_backupNamePath, backup) && !backup.empty())
            preset = "(" + backup + ")";
    } else {
        const int c = static_cast<int16_t>(static_cast<uint32_t>(value) >> 16);
        // The cast through 16 bits restores the sign: 0xFFFF becomes -1, and a negative number
        // gets no prefix in the text.
        const int p = static_cast<int16_t>(static_cast<uint32_t>(value) & 0xFFFF);
        gum::Path categoryElement = PathSelectedDevice + gum::Path(kNamePresets);
        categoryElement.AppendFormat("Category %i", c);
        // Copied before the preset is appended, because the category's own path is still needed
        // for its label.
        gum::Path presetElement = categoryElement;
        presetElement.AppendFormat("Preset %i", p);
        wxString categoryLabel;
        wxString presetLabel;
        Read(categoryElement.WithProperty(kNameLabel), categoryLabel);
        Read(presetElement.WithProperty(kNameLabel), presetLabel);
        category = (c >= 0 ? wxString::Format("%i/ ", c) : wxString()) + categoryLabel;
        preset = (p >= 0 ? wxString::Format("%i/ ", p + 1) : wxString()) + presetLabel;
    }
    if (m_category->GetLabel() != category)
        m_category->SetLabel(category);
    if (m_preset->GetLabel() != preset)
        m_preset->SetLabel(preset);
}

// A failed read counts as no codes and clears the icon, so no warning of an earlier device stays
// on show. Level 2 gives the critical sign; any other level with codes present gives the warning.
void OverviewPage::UpdateHealth()
{
    gum::HealthCodes codes;
    if (!gum::GuardedGet<gum::HealthCodes>(gum::Tree::Get(), GetLevel(), m_healthPath,
                                           &gum::Property::GetValue, codes))
        codes.clear();
    if (codes.empty()) {
        m_health->SetToolTip(wxEmptyString);
        m_health->imageId = kImageNone;
    } else {
        m_health->SetToolTip(HealthToText(codes, 0));
        m_health->imageId = HealthLevel(codes) == 2 ? kImageSignCritical : kImageSignWarning;
    }
    m_health->Refresh(true);
}

// Painted from back to front: background, boxes, then the bar, which has to come after the boxes
// it crosses.
void OverviewPage::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    DrawBackground(dc);
    DrawDecorations(dc);
    // The connector bar joins the inputs' Local I/O button through the middle
    // box to the outputs' one; the buttons hide its ends.
    Button* from = m_functions[0];
    Button* to = m_functions[13];
    const wxRect a = from->GetRect();
    const wxRect b = to->GetRect();
    const int x = a.x + a.width / 2;
    const int y = a.y + a.height / 2;
    // One pixel inside the right button, so no gap shows at its edge. With buttons 40 wide at 20
    // and 700, the bar starts at 40, ends at 701 and is 661 long.
    const int right = b.x + 1;
    // Guards against a zero or negative length while the buttons have not been laid out yet.
    if (right > x) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(ResProv::GetMediumColour(kRoleHighlightSelection)));
        dc.DrawRectangle(x, y, right - x, 2);
    }
}

// Finds what a button's context menu works on. A Select button stands for its own whole channel,
// even if another is selected; a function button stands for that section of the selected channel
// or of the device. False means no menu, as for Presets, Settings, Ganging and Security, and
// leaves the source untouched.
bool OverviewPage::ContextSource(int id, gum::Path& source) const
{
    if (id >= kIdSelectFirst && id < kIdSelectFirst + m_inputs) {
        source = DevicePath::MakeChannel(
            kNameSelectedDevice, kNameInputs,
            gum::Intern(wxString::Format("In %c", static_cast<char>('A' + id - kIdSelectFirst))));
        return true;
    }
    if (id >= kIdSelectFirst + m_inputs && id < kIdSelectFirst + m_inputs + m_outputs) {
        source = DevicePath::MakeChannel(
            kNameSelectedDevice, kNameOutputs,
            gum::Intern(wxString::Format("Out %i", id - kIdSelectFirst - m_inputs + 1)));
        return true;
    }
    switch (id) {
    case kIdLocalIo: source = PathSelectedDevice + kPathAudioLocalIo; break;
    case kIdInputGain: source = DevicePath::SelectedInput(kNameGain); break;
    case kIdInputDelay: source = DevicePath::SelectedInput(kNameDelay); break;
    case kIdInputGeq: source = DevicePath::SelectedInput(kNameGeq); break;
    case kIdInputPeq: source = DevicePath::SelectedInput(kNamePeq); break;
    case kIdInputComp: source = DevicePath::SelectedInput(kNameCompressor); break;
    case kIdMatrix: source = PathSelectedDevice + kPathAudioMixMtx; break;
    case kIdOutputDelay: source = DevicePath::SelectedOutput(kNameDelay); break;
    case kIdDriverAlign: source = DevicePath::SelectedOutput(kNameDrvAlign); break;
    case kIdXover: source = DevicePath::SelectedOutput(kNameXOver); break;
    case kIdOutputPeq: source = DevicePath::SelectedOutput(kNamePeq); break;
    case kIdOutputGain: source = DevicePath::SelectedOutput(kNameGain); break;
    case kIdLimiter: source = DevicePath::SelectedOutput(kNameLimiter); break;
    default: return false;
    }
    return true;
}

// Context menu events travel up from the child controls, so the id tells which button was meant.
// Nothing is shown for an id without a source or when there is no clipboard.
void OverviewPage::OnContextMenu(wxContextMenuEvent& event)
{
    auto* control = wxDynamicCast(event.GetEventObject(), wxWindow);
    if (!control)
        return;
    gum::Path source;
    if (!ContextSource(event.GetId(), source) || !Clipboard::Get())
        return;
    // A local object, destroyed when the handler returns, so nothing may keep a pointer to it
    // after the popup closes.
    wxMenu menu;
    Clipboard::Get()->AppendMenuItems(source, &menu);
    // At the mouse, or from the menu key at the centre of the control.
    ShowPopupMenu(this, menu, MenuPosition(event, control));
}
