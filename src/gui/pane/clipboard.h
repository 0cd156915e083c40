// The settings clipboard: copies one element of the object tree (a device's
// audio section, a channel, a function block such as an equaliser or a
// limiter) with everything below it, and pastes its values onto another
// element of the same extended type, on the same or another device.
//
// The copy lives in the tree itself, as the one child of /Local/Clipboard,
// so every proxy can watch it. The clipboard acts at level 0 ("Guest"):
// what it copies must be readable and what it pastes onto writable by
// anyone. A copy or paste that did not happen is a status record: a line in
// the log and the same text in the main window's status bar, where the user
// who chose it looks; no dialog is shown. A failed clearing only logs.
//
// GUI thread only, like the tree.
#pragma once

#include <cstddef>

#include "gum/path.h"
#include "gum/proxy.h"

class wxMenu;

class Clipboard : private gum::Proxy {
public:
    // Makes the one instance (a second call changes nothing).
    static void Init();
    // The instance; null before Init and after Shutdown.
    static Clipboard* Get();
    // Deletes the instance. /Local/Clipboard and its content stay in the
    // tree.
    static void Shutdown();

    ~Clipboard() override;

    // Copies the element named by `source`, its `$` variables resolved now,
    // into the clipboard in place of what it held. A source that does not
    // exist or cannot be read at level 0 leaves the clipboard as it was.
    bool Copy(const gum::Path& source);
    // Copies the clipboard element's values onto the element named by
    // `target` (same extended type, writable at level 0). Properties locked
    // above level 0 keep their values; the paste still succeeds.
    bool Paste(const gum::Path& target);
    // True when the clipboard holds an element of the target's extended type.
    bool CanPaste(const gum::Path& target);
    // Appends "Copy <type>" and "Paste <type>" items for `source` to a
    // context menu. The items resolve the path's variables when chosen; their
    // window ids and handlers are given back when the menu is destroyed.
    void AppendMenuItems(const gum::Path& source, wxMenu* menu);
    // Window ids held by the items of menus that still exist (two per menu).
    static std::size_t HeldMenuIds();

private:
    Clipboard();
    // The first element held, or false when the clipboard is empty.
    bool FirstElement(gum::Path& path);
    bool SourceReadable(const gum::Path& source, gum::Error& err) const;

    static Clipboard* s_instance;
};
