// The device security editor with its "Preset library" model and padlock
// renderer.
#include <algorithm>

#include <wx/app.h>
#include <wx/sizer.h>

#include "links/listener.h"
#include "gui/settings/securityeditors.h"
#include "gui/settings/securitypanel.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "gumctrl/boundcontrols.h"
#include "gumctrl/boundmeters.h"
#include "gumctrl/decoratedpanel.h"
#include "model/gui_paths.h"
#include "widgets/button.h"
#include "widgets/resprov.h"
#include "model/names.h"

namespace {

// Categories 1 to 9 are listed: kCategories is an exclusive bound and number 0 is left out.
// Presets do count from 0, so the model holds 9 categories and 9 x 10 = 90 presets.
constexpr int kFirstListedCategory = 1;
constexpr int kCategories = 10;
constexpr int kPresetsPerCategory = 10;

// Model columns.
enum { kColName, kColOwner, kColRecall, kColModify, kColErase, kColumnCount };

// Indexed by the column enum, so both must keep the same order. GetValue and SetValue use it to
// turn a column into the property name they read or write.
const char* const kColumnProperty[kColumnCount] = {"Label", "Owner", "Recall", "Modify", "Erase"};

// The string is built on first use and then shared. RefreshState compares the device type with it
// to decide whether the front panel controls are shown.
const wxString& ModelM2()
{
    static const wxString name = wxString::FromUTF8("Sorvani-M\u00b2");
    return name;
}

}  // namespace

// --- PresetModel ---------------------------------------------------------------------

PresetModel::PresetModel(const gum::Path& device)
{
    gum::Path presets = device;
    presets.Append(gum::Intern("Presets"));
    for (int c = kFirstListedCategory; c < kCategories; ++c) {
        auto category = std::make_unique<Node>();
        category->parent = &m_root;
        category->path = presets;
        category->path.Append(gum::Intern(wxString::Format("Category %u", unsigned(c))));
        for (int p = 0; p < kPresetsPerCategory; ++p) {
            auto preset = std::make_unique<Node>();
            preset->parent = category.get();
            preset->path = category->path;
            preset->path.Append(gum::Intern(wxString::Format("Preset %u", unsigned(p))));
            category->children.push_back(std::move(preset));
        }
        m_root.children.push_back(std::move(category));
    }

    // The names, owners and rights the device reports after the editor asked
    // for them.
    gum::Path watched = presets;
    // One recursive wildcard subscription covers every property of all 99 nodes, instead of one
    // subscription per node and column.
    watched.Append(gum::WildcardName());
    watched.SetProperty(gum::WildcardName());
    watched.SetRecursive(true);
    gum::Proxy::Callbacks callbacks;
    callbacks.change = [this](const gum::Path&) { ScheduleRefresh(); };
    Subscribe(watched, callbacks);
}

PresetModel::~PresetModel() = default;

// The three rights columns must report "bool", the variant type PadlockRenderer is registered for.
wxString PresetModel::GetColumnType(unsigned int column) const
{
    return column == kColName || column == kColOwner ? "string" : "bool";
}

// Reads straight from the tree on each call; the model caches no values. The root, an invalid item
// or an unknown column leaves the variant as it was.
void PresetModel::GetValue(wxVariant& variant, const wxDataViewItem& item, unsigned int column) const
{
    const Node* node = NodeOf(item);
    if (!node || node == &m_root || column >= kColumnCount)
        return;
    gum::Path path = node->path;
    path.SetProperty(gum::Intern(kColumnProperty[column]));
    gum::Tree* tree = gum::Tree::Get();
    if (column == kColName || column == kColOwner) {
        wxString text;
        if (!gum::GuardedGet<wxString>(tree, GetLevel(), path, &gum::Property::GetValue, text))
            text.clear();
        variant = text;
    } else {
        // The tree stores whether a right is granted, while the column shows whether it is locked,
        // hence the inversion. A right granted as true gives false, an open padlock. A failed read
        // counts as not granted and shows as locked.
        bool granted = false;
        if (!gum::GuardedGet<bool>(tree, GetLevel(), path, &gum::Property::GetValue, granted))
            granted = false;
        variant = !granted;
    }
}

// Takes the padlock state and writes its inverse as the right: locking (true) stores false. Only
// the rights columns can be written; label and owner are refused, as are the root and invalid
// items.
bool PresetModel::SetValue(const wxVariant& variant, const wxDataViewItem& item, unsigned int column)
{
    const Node* node = NodeOf(item);
    if (!node || node == &m_root || column < kColRecall || column >= kColumnCount)
        return false;
    gum::Path path = node->path;
    path.SetProperty(gum::Intern(kColumnProperty[column]));
    const bool granted = !variant.GetBool();
    gum::Error err;
    // A value the tree already holds is reported as an error, but the wanted state is in place, so
    // it counts as success.
    return gum::GuardedSet<bool>(gum::Tree::Get(), GetLevel(), this, path, &gum::Property::SetValue, granted,
                                 &err) ||
           err.GetCode() == gum::kValueUnchanged;
}

// The root is never handed to the view as an item. A category therefore answers with the invalid
// item, which is how wxDataViewCtrl denotes the invisible root.
wxDataViewItem PresetModel::GetParent(const wxDataViewItem& item) const
{
    const Node* node = NodeOf(item);
    if (!node || node == &m_root || node->parent == &m_root)
        return wxDataViewItem();
    return wxDataViewItem(node->parent);
}

bool PresetModel::IsContainer(const wxDataViewItem& item) const
{
    // The invalid item stands for the root and must be a container, or the view would ask for no
    // rows at all. Presets have no children and so are leaves.
    const Node* node = NodeOf(item);
    return !node || !node->children.empty();
}

// The items are bare pointers to nodes the model owns, so they must not be used after the model is
// gone.
unsigned int PresetModel::GetChildren(const wxDataViewItem& item, wxDataViewItemArray& children) const
{
    const Node* node = NodeOf(item);
    if (!node)
        node = &m_root;
    for (const auto& child : node->children)
        children.Add(wxDataViewItem(child.get()));
    return static_cast<unsigned int>(node->children.size());
}

wxDataViewItem PresetModel::CategoryItem(int category) const
{
    // Category numbers start at 1 and vector positions at 0: category 3 is child 2. Numbers 0 and
    // 10 fall outside and give the invalid item.
    const int index = category - kFirstListedCategory;
    if (index < 0 || index >= int(m_root.children.size()))
        return wxDataViewItem();
    return wxDataViewItem(m_root.children[size_t(index)].get());
}

// Preset numbers start at 0 and equal the position, so category 3, preset 7 is child 7 of child 2.
// A bad category needs no check of its own, as its invalid item yields a null node.
wxDataViewItem PresetModel::PresetItem(int category, int preset) const
{
    const Node* node = NodeOf(CategoryItem(category));
    if (!node || preset < 0 || preset >= int(node->children.size()))
        return wxDataViewItem();
    return wxDataViewItem(node->children[size_t(preset)].get());
}

// Gathers a burst of change notices into one refresh: the first queues it and later ones return at
// once while it is pending. The queued call runs from the event loop, not inside the tree's
// notification.
void PresetModel::ScheduleRefresh()
{
    if (m_refreshPending || !wxTheApp)
        return;
    m_refreshPending = true;
    IncRef();  // the model stays until the refresh has run
    wxTheApp->CallAfter([this] {
        // Cleared before the view is told, so that a change arriving during ItemsChanged queues
        // another refresh instead of being lost.
        m_refreshPending = false;
        wxDataViewItemArray rows;
        for (const auto& category : m_root.children) {
            rows.Add(wxDataViewItem(category.get()));
            for (const auto& preset : category->children)
                rows.Add(wxDataViewItem(preset.get()));
        }
        ItemsChanged(rows);
        ++m_refreshCount;
        // Must stay the last statement: it may release the final reference and delete the model,
        // after which no member can be touched.
        DecRef();
    });
}

// --- PadlockRenderer -----------------------------------------------------------------

PadlockRenderer::PadlockRenderer()
    : wxDataViewCustomRenderer("bool", wxDATAVIEW_CELL_ACTIVATABLE,
                               wxALIGN_CENTRE_HORIZONTAL | wxALIGN_CENTRE_VERTICAL)
{}

// One renderer draws its whole column. The view sets the value before it draws each cell, so
// m_value belongs to the cell handled last.
bool PadlockRenderer::SetValue(const wxVariant& value)
{
    m_value = value.GetBool();
    return true;
}

bool PadlockRenderer::GetValue(wxVariant& value) const
{
    value = m_value;
    return true;
}

bool PadlockRenderer::Render(wxRect cell, wxDC* dc, int)
{
    // The image is a square as large as the shorter side allows: a cell of 65 x 20 shrinks to 61 x
    // 16 and gets a 16 pixel padlock at its top left.
    cell.Deflate(2);
    const int side = std::min(cell.width, cell.height);
    ResProv::DrawImage(m_value ? kImagePadlockRed : kImagePadlockGreen, *dc, cell.x, cell.y, side, side);
    return true;
}

bool PadlockRenderer::ActivateCell(const wxRect&, wxDataViewModel* model, const wxDataViewItem& item,
                                   unsigned int column, const wxMouseEvent*)
{
    if (!model)
        return false;
    // The current state is read from the model, because m_value may still be that of another cell.
    wxVariant current;
    model->GetValue(current, item, column);
    m_value = !current.IsNull() && current.GetBool();
    const wxVariant toggled(!m_value);
    // ChangeValue calls the model's SetValue and, if that succeeds, notifies the view. On refusal
    // m_value keeps the state just read, so the padlock does not flip.
    if (!model->ChangeValue(toggled, item, column))
        return false;
    m_value = !m_value;
    return true;
}

// --- DeviceSecurityEditor --------------------------------------------------------------

DeviceSecurityEditor::DeviceSecurityEditor(wxWindow* parent, const wxString& title)
    : SecurityEditor(parent, title, wxSize(485, 600), ResProv::GetDarkColour(kRoleWidgetBackground),
                     ResProv::GetLightColour(kRoleText), PathSecurityOwner(), PathSecurityPassword())
{
    // The rights shown below come from the device; ask for all of them again.
    if (IComm::Listener* listener = IComm::Listener::Instance())
        listener->RequestAllPresetInfo(kNameSelectedDevice.Text());

    const wxColour text = ResProv::GetLightColour(kRoleText);

    // Front panel lock and its two exceptions; they keep their room when a
    // model has no front panel to lock.
    wxBoxSizer* front = NewBox(wxString());
    m_frontLock = new GumPadlockBool(m_panel, "Front panel", 2);
    wxFont padlockFont = ResProv::GetFont(3);
    m_frontLock->SetFont(padlockFont);
    m_frontLock->SetForegroundColour(text);
    m_frontLock->SetInitialSize(wxDefaultSize);
    m_frontLock->SetPath(PathSecurityFrontLocked());
    front->Add(m_frontLock, 0, wxALL | wxRESERVE_SPACE_EVEN_IF_HIDDEN, 5);
    m_allowMute = new GumCheckBox(m_panel, wxID_ANY, "Allow mute (with front locked)");
    m_allowRecall = new GumCheckBox(m_panel, wxID_ANY, "Allow preset recall (with front locked)");
    for (GumCheckBox* check : {m_allowMute, m_allowRecall}) {
        check->SetForegroundColour(text);
        front->Add(check, 0, wxLEFT | wxBOTTOM | wxRESERVE_SPACE_EVEN_IF_HIDDEN, 10);
    }
    m_allowMute->SetPath(PathSecurityAllowMute());
    m_allowRecall->SetPath(PathSecurityAllowRecall());
    m_boxes->Add(front, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    // Locks of the settings.
    wxBoxSizer* settings = NewBox("Settings");
    auto* settingsRow = new wxBoxSizer(wxHORIZONTAL);
    m_networkLock = new GumPadlock(m_panel, "Network", 1);
    m_sourcesLock = new GumPadlock(m_panel, "Audio sync sources", 3);
    for (GumPadlock* lock : {m_networkLock, m_sourcesLock}) {
        lock->SetForegroundColour(text);
        lock->SetInitialSize(wxDefaultSize);
        settingsRow->Add(lock, 0, wxALL, 5);
    }
    m_networkLock->SetMode(1);
    m_sourcesLock->SetMode(3);
    m_networkLock->SetPath(PathSettingsNetwork());
    m_sourcesLock->SetPath(PathSettingsSyncSources());
    settings->Add(settingsRow, 0, wxLEFT | wxBOTTOM, 5);
    m_boxes->Add(settings, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    // Rights of the stored presets.
    wxBoxSizer* library = NewBox("Preset library");
    m_view = new wxDataViewCtrl(m_panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxDV_HORIZ_RULES | wxDV_VERT_RULES, wxDefaultValidator, "dataviewCtrl");
    m_view->SetRowHeight(20);
    // The new model starts with one reference, which the editor keeps, and AssociateModel adds the
    // view's own. The destructor gives back the editor's.
    m_model = new PresetModel(PathSelectedDevice);
    m_view->AssociateModel(m_model);
    m_view->AppendTextColumn("Preset", kColName, wxDATAVIEW_CELL_INERT, 160, wxALIGN_LEFT,
                             wxDATAVIEW_COL_RESIZABLE);
    m_view->AppendTextColumn("Owner", kColOwner, wxDATAVIEW_CELL_INERT, 80, wxALIGN_LEFT,
                             wxDATAVIEW_COL_RESIZABLE);
    // 65 pixels, or as wide as the header needs.
    const char* rights[] = {"Recall", "Overwrite", "Erase"};
    for (int i = 0; i < 3; ++i) {
        const int width = std::max(65, m_view->GetTextExtent(rights[i]).x + 24);
        // The headers follow the enum from kColRecall on, so "Overwrite" shows the Modify
        // property. Every column needs a renderer of its own, since the column takes ownership of
        // it. On the width: a header text of 50 pixels gives 74, one of 30 stays at 65.
        m_view->AppendColumn(new wxDataViewColumn(rights[i], new PadlockRenderer, unsigned(kColRecall + i),
                                                  width, wxALIGN_LEFT, 0));
    }
    library->Add(m_view, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    m_boxes->Add(library, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    FinishLayout();
    // RefreshState touches nearly all the controls made above, so it can run only once they exist.
    RefreshState();
}

DeviceSecurityEditor::~DeviceSecurityEditor()
{
    // Drops only the editor's reference. The view is a child window destroyed after this body and
    // still holds its own until then.
    if (m_model)
        m_model->DecRef();
}

void DeviceSecurityEditor::RefreshState()
{
    const bool online = IsOnline();
    wxString type;
    // If the type cannot be read, the device is treated as having a front panel and the three
    // controls stay visible.
    const bool m2 = GetElementExType(PathSelectedDevice, type) && type == ModelM2();
    m_frontLock->Show(!m2);
    m_allowMute->Show(!m2);
    m_allowRecall->Show(!m2);
    m_owner->Enable(online);
    m_frontLock->Enable(online);
    m_allowRecall->Enable(online);
    m_allowMute->Enable(online);
    m_sourcesLock->Enable(online);
    m_changePassword->Enable(online);
    m_view->Enable(online);
    // Showing or hiding controls does not move anything by itself, so the layout is run again.
    Layout();
}
