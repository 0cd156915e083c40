/*
 * Keeps one copied element as a child of a fixed tree node and writes it back onto other elements.
 * Copying resolves the path's variables, checks that the source can be read, empties the node and
 * duplicates the source into it; pasting takes the first child found there and copies it onto the
 * target. The menu builder offers both operations and binds handlers that look the instance up
 * again when chosen. The single instance and the count of held menu ids are plain statics without
 * locking.
 */
#include "gui/pane/clipboard.h"

#include "model/gui_paths.h"

#include "gum/name.h"
#include "gum/object.h"
#include "gum/tree.h"

#include <memory>

#include <wx/debug.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/window.h>

Clipboard* Clipboard::s_instance = nullptr;

namespace {

// A copy of the path naming what its variables name now.
gum::Path ResolvedNow(const gum::Path& path)
{
    // The path is rebuilt component by component, so a component such as $SELECTED_DEVICE is
    // replaced by the name it stands for at this moment. The property and the recursive flag are
    // not components and have to be carried over separately.
    gum::Path resolved;
    for (const gum::PathName& component : path.GetComponents())
        resolved.Append(gum::Intern(gum::ResolveName(component).Text()));
    resolved.SetProperty(path.GetProperty());
    resolved.SetRecursive(path.IsRecursive());
    return resolved;
}

// Raised and lowered by two per MenuIds object, whether or not the toolkit had ids to give.
std::size_t s_heldMenuIds = 0;

// Two window ids taken from the toolkit for one menu's items; given back
// when the last handler holding them goes, that is when the menu is
// destroyed with its bindings.
class MenuIds {
public:
    // NewControlId reserves each id until it is explicitly unreserved, so the destructor has to
    // return both; wxID_NONE means that none was obtained and there is nothing to return.
    MenuIds() : copy(wxWindow::NewControlId()), paste(wxWindow::NewControlId()) { s_heldMenuIds += 2; }
    ~MenuIds()
    {
        s_heldMenuIds -= 2;
        if (copy != wxID_NONE)
            wxWindow::UnreserveControlId(copy);
        if (paste != wxID_NONE)
            wxWindow::UnreserveControlId(paste);
    }
    // A copy would unreserve the same ids a second time and lower the count twice, so the handlers
    // share one object through a shared_ptr instead.
    MenuIds(const MenuIds&) = delete;
    MenuIds& operator=(const MenuIds&) = delete;

    const wxWindowID copy;
    const wxWindowID paste;
};

}  // namespace

std::size_t Clipboard::HeldMenuIds()
{
    return s_heldMenuIds;
}

void Clipboard::Init()
{
    wxASSERT_MSG(!s_instance, "Clipboard::Init() called twice !");
    // Tested again besides the assertion, so that a second call keeps the existing instance where
    // assertions are compiled out or continued.
    if (!s_instance)
        s_instance = new Clipboard();
}

Clipboard* Clipboard::Get()
{
    wxASSERT_MSG(s_instance, "Call Init() first !");
    return s_instance;
}

void Clipboard::Shutdown()
{
    delete s_instance;
    // Menu handlers that outlive the instance test this pointer, so it must be null once the
    // object is gone.
    s_instance = nullptr;
}

Clipboard::Clipboard()
{
    // The element may exist from an earlier instance; it is kept then.
    AddElement(PathClipboard, wxString());
    SetElementDescription(PathClipboard, "Place holder for copy/paste");
    // Set last, so the two calls above still run at the level the proxy starts with; later
    // operations run at Guest.
    SetLevel(gum::kLevelGuest);
}

Clipboard::~Clipboard() = default;

bool Clipboard::SourceReadable(const gum::Path& source, gum::Error& err) const
{
    gum::Tree* tree = gum::Tree::Get();
    if (!tree || source.IsRoot()) {
        err = gum::Error::InternalError;
        return false;
    }
    // A path without a property name denotes an element, one with a name a property; the choice
    // decides both the lookup and the text of the 404 error.
    const bool element = gum::IsEmptyName(source.GetProperty());
    const gum::Object* object = element ? static_cast<const gum::Object*>(tree->GetElement(source).get())
                                        : static_cast<const gum::Object*>(tree->GetProperty(source).get());
    if (!object) {
        err = gum::Error(404, element ? "source element not found" : "source property not found");
        return false;
    }
    // A read level equal to the clipboard's own passes: at level 0 an object with read level 0 is
    // accepted and one with read level 1 is refused. Only the named object is tested here, not
    // what lies below it.
    if (static_cast<int32_t>(object->GetReadLevel()) > GetLevel()) {
        err = gum::Error::InsufficientAccessRights;
        return false;
    }
    return true;
}

bool Clipboard::Copy(const gum::Path& source)
{
    // Resolved once, so the check and the duplication below work on the same element.
    const gum::Path from = ResolvedNow(source);

    // What the clipboard holds stays when there is nothing to copy.
    gum::Error err;
    if (!SourceReadable(from, err)) {
        wxLogStatus("Copy to clipboard failed: %s", err.GetMessage());
        return false;
    }

    gum::Error clearErr;
    // Properties and child elements are removed by two separate wildcard calls. A failure of
    // either is logged and the copy still goes on.
    if (!RemoveProperty(PathClipboard.WithProperty(gum::WildcardName()), &clearErr))
        wxLogError("Clipboard clear failed: %s", clearErr.GetMessage());
    gum::Path children = PathClipboard;
    children.Append(gum::WildcardName());
    // Reset so that a message from the second removal cannot carry the error of the first.
    clearErr = gum::Error();
    if (!RemoveElement(children, &clearErr))
        wxLogError("Clipboard clear failed: %s", clearErr.GetMessage());

    // By now the old content has been cleared, so a failure here does not bring it back.
    if (!Duplicate(from, PathClipboard, &err)) {
        wxLogStatus("Copy to clipboard failed: %s", err.GetMessage());
        return false;
    }
    return true;
}

bool Clipboard::FirstElement(gum::Path& path)
{
    gum::Path children = PathClipboard;
    children.Append(gum::WildcardName());
    wxArrayString names;
    // Returns before `path` is assigned, so the caller's path is unchanged when nothing is held.
    if (!GetElementNames(children, names) || names.empty())
        return false;
    path = PathClipboard;
    path.Append(gum::Intern(names[0]));
    return true;
}

bool Clipboard::Paste(const gum::Path& target)
{
    gum::Error err;
    gum::Path first;
    if (!FirstElement(first)) {
        wxLogStatus("Paste from clipboard failed: %s", err.GetMessage());
        return false;
    }
    // Qualified because Clipboard::Copy, which fills the clipboard, hides the proxy's own Copy
    // from one path to another.
    if (!gum::Proxy::Copy(first, target, &err)) {
        wxLogStatus("Paste from clipboard failed: %s", err.GetMessage());
        return false;
    }
    return true;
}

bool Clipboard::CanPaste(const gum::Path& target)
{
    wxString targetType, heldType;
    gum::Path first;
    // The order matters: FirstElement fills `first` before its type is read, and && stops at the
    // first step that fails.
    return GetElementExType(target, targetType) && FirstElement(first) && GetElementExType(first, heldType) &&
           targetType == heldType;
}

void Clipboard::AppendMenuItems(const gum::Path& source, wxMenu* menu)
{
    if (!menu)
        return;

    wxString copyLabel = "Copy", pasteLabel = "Paste";
    // Both items are appended in any case. If the type of `source` cannot be read they keep the
    // plain labels and stay disabled; if another type is held, the paste item names that type but
    // is disabled.
    bool canCopy = false, canPaste = false;
    wxString sourceType;
    if (GetElementExType(source, sourceType)) {
        copyLabel = "Copy " + sourceType;
        canCopy = true;
        gum::Path first;
        wxString heldType;
        if (FirstElement(first) && GetElementExType(first, heldType)) {
            pasteLabel = "Paste " + heldType;
            canPaste = heldType == sourceType;
        }
    }

    // The handlers find the clipboard when chosen (it may have been shut
    // down since) and keep their own copy of the path, variables unresolved.
    const auto ids = std::make_shared<MenuIds>();
    // Each handler holds a reference to the shared ids, so they stay reserved after this function
    // returns and until the menu drops its bindings.
    menu->Bind(
        wxEVT_MENU,
        [ids, source](wxCommandEvent&) {
            if (s_instance)
                s_instance->Copy(source);
        },
        ids->copy);
    menu->Bind(
        wxEVT_MENU,
        [ids, source](wxCommandEvent&) {
            if (s_instance)
                s_instance->Paste(source);
        },
        ids->paste);

    menu->Append(ids->copy, copyLabel)->Enable(canCopy);
    menu->Append(ids->paste, pasteLabel)->Enable(canPaste);
}
