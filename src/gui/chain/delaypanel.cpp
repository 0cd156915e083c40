/*
 * Builds rows of controls that all edit one stored distance in metres and differ only in the value
 * transforms each control carries. The constructor builds the rows first, then either fixes the
 * speed of sound for alignment or adds the Environment group. From then on a new device,
 * temperature or humidity leads through UpdateSpeed to SetTimeConversions, which swaps the
 * transforms of the millisecond controls and refreshes them without writing a distance. Row
 * visibility and the enabled state take separate paths, through UpdatePaneState and AllowsEnable.
 */
#include "gui/chain/delaypanel.h"

#include <array>

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "dsp/conversions.h"
#include "gumctrl/boundcontrols.h"
#include "model/gui_paths.h"
#include "widgets/resprov.h"
#include "widgets/scale.h"
#include "widgets/sidebysidesizer.h"
#include "widgets/statictext.h"
#include "model/names.h"

namespace {

// Wide enough for the caption "Milliseconds" over the column.
constexpr int kFieldWidth = 84;
constexpr long kFieldStyle = wxSP_ARROW_KEYS | wxALIGN_RIGHT;
// The row's fader: its scale and arrows only (the millisecond field beside
// it shows the value), never narrower than the arrows, the knob and a
// readable scale need, and as high at every window size: 40 pixels, where
// its scale labels are about 11 pixels high (at 30 they would be 8, their
// tops cut).
constexpr int kFaderStyle = FADER_NO_PLATES | FADER_NO_TITLE | FADER_NO_VALUE_BOX;
constexpr int kFaderHeight = 40;
constexpr int kFaderMinWidth = 200;

// The length units of the value columns, by caption: to metres and back.
struct LengthUnit {
    const char* name;
    // Null functions mean that the value is in metres already. The two go together: BuildRow tests
    // toMetres alone before it installs both.
    ValueTransform toMetres, fromMetres;
};

// Finds a unit by its exact caption, so a caption reworded in a DelayPanelConfig without a
// matching change here loses its conversion and the field shows plain metres. "Milliseconds" is
// absent because its conversion depends on the speed of sound; null is returned for it and for
// unknown names.
const LengthUnit* FindLengthUnit(const wxString& name)
{
    // The factors of each pair are reciprocal, so a value survives the way to metres and back:
    // 39.37 inches * 100 / 3937 is 1 metre, and 1 * 3937 / 100 is 39.37 again.
    static const LengthUnit units[] = {
        {"Metres", nullptr, nullptr},
        {"Feet", [](double x) { return x * DelayPanel::kMetresPerFoot; },
         [](double x) { return x * DelayPanel::kFeetPerMetre; }},
        {"Centimetres", [](double x) { return x / 100; }, [](double x) { return x * 100; }},
        {"Inches", [](double x) { return x * 100 / 3937; }, [](double x) { return x * 3937 / 100; }},
    };
    for (const LengthUnit& unit : units)
        if (name == unit.name)
            return &unit;
    return nullptr;
}

wxString SpeedText(double speed, const char* unit)
{
    // "." whatever the locale, as every number the program shows.
    return wxString::FromCDouble(speed, 2) + " " + unit;
}

}  // namespace

wxBEGIN_EVENT_TABLE(DelayPanel, Pane)
    EVT_CONTEXT_MENU(DelayPanel::OnContextMenu)
wxEND_EVENT_TABLE()

double DelayPanel::MillisecondsToMetres(double ms, double speed)
{
    // Speed is in metres per second, hence the division: 100 ms at 343 m/s is 34.3 m.
    return ms / 1000 * speed;
}

double DelayPanel::MetresToMilliseconds(double metres, double speed)
{
    // Speed 0 is the state before the first UpdateSpeed; answering 0 then avoids a division by
    // zero. Otherwise 10.29 m at 343 m/s gives 30 ms.
    return speed == 0 ? 0.0 : metres * 1000 / speed;
}

DelayPanel::DelayPanel(wxWindow* parent, const DelayPanelConfig& config)
    : Pane(parent, wxID_ANY),
      m_hasEnvironment(config.speedOfSound),
      m_watchSampleRate(config.needsSampleRate)
{
    // A negative count becomes 0, which gives a page without rows. The vectors get their full size
    // here because BuildRow stores its controls by index instead of appending them.
    const int channels = std::max(0, config.channelCount);
    m_labels.resize(channels);
    m_faders.resize(channels);
    m_timeFields.resize(channels);
    m_unit2Fields.resize(channels);
    m_unit3Fields.resize(channels);
    m_enableButtons.resize(channels);
    m_rows.resize(channels);
    // Both path arrays of the record must hold at least channelCount entries, since nothing here
    // checks their length.
    for (int i = 0; i < channels; ++i)
        m_channelPaths.push_back(PathSelectedDevice + config.channelPaths[i]);

    const wxColour text = ResProv::GetLightColour(kRoleText);
    // The Environment box stands beside the rows, or below them when the
    // page is too narrow for both side by side.
    m_mainSizer = new SideBySideSizer;
    auto* column = new wxBoxSizer(wxVERTICAL);
    AddDecoration(column, kCornersAll);
    m_mainSizer->Add(column, 1, wxEXPAND | wxALL, 5);

    auto* title = new TitleStaticText(this, wxID_STATIC, config.title, wxDefaultPosition, wxDefaultSize,
                                      wxALIGN_CENTRE_HORIZONTAL);
    title->SetForegroundColour(text);
    column->Add(title, 0, wxEXPAND | wxALL, 5);

    // Captions over the three value columns.
    auto* header = new wxBoxSizer(wxHORIZONTAL);
    header->AddStretchSpacer(1);
    std::vector<StaticText*> captions;
    // Captions follow the number of names, while BuildRow makes three fields whatever that number
    // is. A record should therefore name three units, in the order of its ranges.
    for (const wxString& unit : config.unitNames) {
        auto* caption = new StaticText(this, wxID_ANY, unit, wxDefaultPosition, wxSize(kFieldWidth, -1),
                                       wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
        caption->SetForegroundColour(text);
        header->Add(caption, 0, wxRIGHT, 5);
        captions.push_back(caption);
    }
    auto* rows = new wxGridSizer(1, 0, 0);
    for (int i = 0; i < channels; ++i)
        BuildRow(config, i, rows);
    // Each caption over its column of fields, as wide as they are.
    if (channels > 0) {
        // The fields may have grown beyond kFieldWidth to hold their longest value, so this has to
        // wait until the rows are built. The first row stands for all, as a column has the same
        // range in each row.
        const std::array<GumSpinCtrlDouble*, 3> first = {m_timeFields[0], m_unit2Fields[0], m_unit3Fields[0]};
        for (std::size_t c = 0; c < captions.size() && c < first.size(); ++c)
            if (first[c])
                captions[c]->SetMinSize(wxSize(first[c]->GetMinSize().x, -1));
    }
    // Keeps the captions clear of the "Enable" buttons: the button's width plus its border of 5
    // pixels on either side.
    if (channels > 0)
        header->AddSpacer(m_enableButtons[0]->GetBestSize().x + 10);
    column->Add(header, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    column->Add(rows, 1, wxEXPAND, 0);

    // Has to follow the row loop, because SetTimeConversions uses every row's fader and time field
    // without a null check.
    if (!m_hasEnvironment)
        SetTimeConversions(kAlignmentSpeed);
    else
        BuildEnvironment(config);

    SetSizer(m_mainSizer);
    FinishConstruction();
    // AllowsEnable reads the sample rate only on such a page, so other pages need no notice of its
    // changes.
    if (m_watchSampleRate)
        Subscribe(PathDeviceSampleRate);
}

void DelayPanel::BuildRow(const DelayPanelConfig& config, int i, wxSizer* grid)
{
    const wxColour rowColour = ResProv::GetMediumColour(kRoleWidgetBody);
    const wxFont font = ResProv::GetFont(2);
    // Each row takes five consecutive ids: the fader, the three fields at +1 to +3 and the button
    // at +4. With firstId 6399, row 2 starts at 6409.
    const int id = config.firstId + 5 * i;
    const gum::Path element = m_channelPaths[i] + gum::Path(config.delayName);
    const gum::Path distance = element.WithProperty(gum::Intern("Distance"));

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // The sizer is kept so that UpdatePaneState can show or hide the row's controls together.
    m_rows[i] = row;
    AddDecoration(row, kCornersAll);
    SetDecorationColour(row, rowColour);
    grid->Add(row, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    // Counts on from the first label's character code: 'A' + 2 is "C", '1' + 7 is "8". Digits
    // therefore reach no further than nine rows.
    auto* caption = new TitleStaticText(this, wxID_STATIC, wxString(wxUniChar(config.firstChannel + i)),
                                        wxDefaultPosition, wxSize(24, -1), wxALIGN_CENTRE_HORIZONTAL);
    caption->SetForegroundColour(*wxBLACK);
    caption->SetBackgroundColour(rowColour);
    row->Add(caption, 0, wxALIGN_CENTRE_VERTICAL | wxLEFT, 5);

    auto* label = new GumStaticText(this, wxID_STATIC, "-", wxDefaultPosition, wxSize(90, -1),
                                    wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    label->SetFont(font);
    label->SetForegroundColour(*wxBLACK);
    label->SetBackgroundColour(rowColour);
    m_labels[i] = label;
    label->SetPath(PathSelectedDevice + config.labelPaths[i]);
    row->Add(label, 0, wxALIGN_CENTRE_VERTICAL | wxLEFT, 5);

    auto* fader = Interactive(new GumHorizFader(this, id, 0.0, 0.0, config.ranges[0].maximum, Law::kExp, "ms",
                                                wxDefaultPosition, wxSize(-1, kFaderHeight), kFaderStyle));
    fader->SetBackgroundColour(rowColour);
    // The marks have to suit the range: up to 1500 ms on the pages with an environment, up to 30
    // ms for driver alignment.
    fader->SetScaleMarks(ScaleTable(m_hasEnvironment ? kScaleDelayLong : kScaleDelayShort));
    fader->SetPrecision(config.ranges[0].decimals);
    static_cast<wxWindow*>(fader)->SetMinSize(wxSize(kFaderMinWidth, kFaderHeight));
    m_faders[i] = fader;
    // The property holds metres while the fader's range is in milliseconds. The conversion between
    // them comes later, from SetTimeConversions, which also refreshes the value.
    fader->SetPath(distance);
    // Across the row's free width, as high however high the row grows in a
    // large window.
    row->Add(fader, 1, wxALIGN_CENTRE_VERTICAL | wxALL, 2);

    auto field = [&](int column, int fieldId) {
        const DelayUnitRange& range = config.ranges[column];
        auto* f = Interactive(new GumSpinCtrlDouble(this, fieldId, wxString(), wxDefaultPosition,
                                                    wxSize(kFieldWidth, -1), kFieldStyle, 0.0, range.maximum,
                                                    0.0, range.increment));
        f->SetDigits(range.decimals);
        // As wide as the longest value of the column (the end of its range)
        // needs beside the arrows, with the field's padding.
        f->SetMinSize(wxSize(std::max(kFieldWidth, f->WidthFor(f->Format(range.maximum))), -1));
        // Column 0 is left out because its conversion changes with the speed of sound. A column in
        // metres passes the lookup but has no functions, so its field shows the stored value as it
        // is.
        if (column > 0 && column < int(config.unitNames.size()))
            if (const LengthUnit* unit = FindLengthUnit(config.unitNames[column]); unit && unit->toMetres)
                f->SetTransforms(unit->toMetres, unit->fromMetres);
        f->SetPath(distance);
        row->Add(f, 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 5);
        return f;
    };
    m_timeFields[i] = field(0, id + 1);
    m_unit2Fields[i] = field(1, id + 2);
    m_unit3Fields[i] = field(2, id + 3);

    auto* enable = Interactive(new GumColourToggleButton(this, id + 4, "Enable"));
    enable->SetOnColourRole(kRoleHighlightEnabled);
    enable->SetBackgroundColour(rowColour);
    m_enableButtons[i] = enable;
    enable->SetPath(element.WithProperty(gum::Intern("Enable")));
    row->Add(enable, 0, wxALIGN_CENTRE_VERTICAL | wxALL, 5);
}

void DelayPanel::BuildEnvironment(const DelayPanelConfig& config)
{
    const wxColour text = ResProv::GetLightColour(kRoleText);
    // The environment's three ids follow those of the last row: with four channels from 6399 they
    // are 6419 to 6421. A page's id block must leave room for them.
    const int id = config.firstId + 5 * std::max(0, config.channelCount);
    m_temperaturePath = PathSelectedDevice + kPathSettingsEnvironmentTemperature;
    m_humidityPath = PathSelectedDevice + kPathSettingsEnvironmentHumidity;

    auto* box = new wxBoxSizer(wxVERTICAL);
    AddDecoration(box, kCornersAll);
    m_mainSizer->Add(box, 0, wxEXPAND | wxTOP | wxRIGHT | wxBOTTOM, 5);
    auto* title = new TitleStaticText(this, wxID_STATIC, "Environment", wxDefaultPosition, wxDefaultSize,
                                      wxALIGN_CENTRE_HORIZONTAL);
    title->SetForegroundColour(text);
    box->Add(title, 0, wxEXPAND | wxALL, 5);

    // Five columns: caption, field, unit, second field, second unit. Each line must add exactly
    // five items, so the shorter ones are filled up with spacers; one too few would shift
    // everything after it.
    auto* grid = new wxFlexGridSizer(5, 5, 5);
    auto caption = [&](const wxString& s, int align = wxALIGN_RIGHT) {
        auto* t = new StaticText(this, wxID_ANY, s);
        t->SetForegroundColour(text);
        grid->Add(t, 0, wxALIGN_CENTRE_VERTICAL | align);
        return t;
    };
    auto field = [&](int fieldId, double min, double max, double initial, const gum::Path& path) {
        auto* f =
            Interactive(new GumSpinCtrlDouble(this, fieldId, wxString(), wxDefaultPosition,
                                              wxSize(kFieldWidth, -1), kFieldStyle, min, max, initial, 0.1));
        f->SetDigits(1);
        return std::make_pair(f, path);
    };

    caption("Temperature:");
    auto celsius = field(id, -20, 50, 21, m_temperaturePath);
    m_celsiusField = celsius.first;
    m_celsiusField->SetPath(m_temperaturePath);
    grid->Add(m_celsiusField, 0, wxALIGN_CENTRE_VERTICAL);
    caption(wxString::FromUTF8("\u00b0C"), wxALIGN_LEFT);
    // Bound to the same Celsius property as the field before it. Its limits are that field's
    // converted: -20 °C is -4 °F, 50 °C is 122 °F, and the initial 21 °C is 69.8 °F.
    m_fahrenheitField = field(id + 1, -4, 122, 69.8, m_temperaturePath).first;
    m_fahrenheitField->SetTransforms([](double f) { return (f - 32) * 5 / 9; },
                                     [](double c) { return c * 1.8 + 32; });
    m_fahrenheitField->SetPath(m_temperaturePath);
    grid->Add(m_fahrenheitField, 0, wxALIGN_CENTRE_VERTICAL);
    caption(wxString::FromUTF8("\u00b0F"), wxALIGN_LEFT);

    caption("Relative humidity:");
    m_humidityField = field(id + 2, 0, 100, 50, m_humidityPath).first;
    m_humidityField->SetPath(m_humidityPath);
    grid->Add(m_humidityField, 0, wxALIGN_CENTRE_VERTICAL);
    caption("%", wxALIGN_LEFT);
    grid->AddSpacer(1);
    grid->AddSpacer(1);

    caption("Speed of sound:");
    m_speedMetresLabel = new StaticText(this, wxID_ANY, SpeedText(344.30, "m/s"));
    m_speedMetresLabel->SetFont(ResProv::GetFont(2));
    m_speedMetresLabel->SetForegroundColour(text);
    grid->Add(m_speedMetresLabel, 0, wxALIGN_CENTRE_VERTICAL);
    grid->AddSpacer(1);
    m_speedFeetLabel = new StaticText(this, wxID_ANY, SpeedText(1129.60, "ft/s"));
    m_speedFeetLabel->SetFont(ResProv::GetFont(2));
    m_speedFeetLabel->SetForegroundColour(text);
    grid->Add(m_speedFeetLabel, 0, wxALIGN_CENTRE_VERTICAL);
    grid->AddSpacer(1);

    box->Add(grid, 0, wxALL, 5);
    box->AddSpacer(5);
    Subscribe(m_temperaturePath);
    Subscribe(m_humidityPath);
}

void DelayPanel::SetTimeConversions(double speed)
{
    m_speed = speed;
    // The functions outlive this call inside the controls, so they hold the speed by value. A
    // later speed needs new functions; changing m_speed alone would not reach the controls.
    auto to = [speed](double ms) { return MillisecondsToMetres(ms, speed); };
    auto from = [speed](double metres) { return MetresToMilliseconds(metres, speed); };
    for (std::size_t i = 0; i < m_faders.size(); ++i) {
        m_faders[i]->SetTransforms(to, from);
        // The stored metres have not changed, but their time has: 34.3 m reads 100 ms at 343 m/s
        // and 98 ms at 350 m/s.
        m_faders[i]->RefreshValue();
        m_timeFields[i]->SetTransforms(to, from);
        m_timeFields[i]->RefreshValue();
    }
}

void DelayPanel::UpdateSpeed()
{
    if (!m_hasEnvironment)
        return;
    double temperature = 21.0, humidity = 50.0;
    Read(m_temperaturePath, temperature);
    Read(m_humidityPath, humidity);
    // The :: is needed because, inside the class, the plain name finds the member that merely
    // returns m_speed.
    const float speed = ::SpeedOfSound(float(temperature), float(humidity));
    m_speedMetresLabel->SetLabel(SpeedText(speed, "m/s"));
    m_speedFeetLabel->SetLabel(SpeedText(speed * kFeetPerMetre, "ft/s"));
    SetTimeConversions(double(speed));
}

bool DelayPanel::RowShown(int channel) const
{
    // A row counts as shown as soon as one of its controls is. An index outside the rows answers
    // false.
    return channel >= 0 && channel < int(m_rows.size()) && m_rows[channel]->AreAnyItemsShown();
}

void DelayPanel::OnSelectedDevice()
{
    UpdateEnable();
    // Another device has its own temperature and humidity, so the times have to be converted anew.
    UpdateSpeed();
}

void DelayPanel::OnWatchedProperty(const gum::Path& path)
{
    // Without the Environment group both paths are still empty, so they are not compared.
    if (m_hasEnvironment && (path.Matches(m_temperaturePath) || path.Matches(m_humidityPath)))
        UpdateSpeed();
    else
        UpdateEnable();
}

void DelayPanel::UpdatePaneState()
{
    // A row shows a channel the selected amplifier has; with no amplifier
    // the rows stay as they are.
    if (!ElementExists(PathSelectedDevice))
        return;
    bool changed = false;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const bool show = ElementExists(m_channelPaths[i]);
        // Only a row whose state differs is touched, which spares the page a new layout when the
        // channels stay the same.
        if (show != m_rows[i]->AreAnyItemsShown()) {
            m_rows[i]->ShowItems(show);
            changed = true;
        }
    }
    if (changed)
        Layout();
}

bool DelayPanel::AllowsEnable()
{
    if (!m_watchSampleRate)
        return true;
    // Starts at an index that allows editing; 3 still does, 4 disables the page.
    int32_t rate = 0;
    Read(PathDeviceSampleRate, rate);
    return rate <= 3;  // 44.1 to 96 kHz
}

void DelayPanel::OnContextMenu(wxContextMenuEvent& event)
{
    ShowFaderMenu(event);
}
