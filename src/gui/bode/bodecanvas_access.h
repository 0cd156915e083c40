// What the files of the Bode canvas share: its reads and writes of the tree
// at the canvas's access level and the path of a channel of the selected
// device. Included by bodecanvas.cpp (the data model), bodecanvas_draw.cpp,
// bodecanvas_tree.cpp and bodecanvas_mouse.cpp only.
#pragma once

#include "gui/bode/bodecanvas.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "model/gui_paths.h"
#include "model/names.h"

namespace bodecanvas {

inline gum::Path ChannelPath(bool input, int index)
{
    gum::Path p = gum::DevicesPath;
    p.Append(kNameSelectedDevice);
    p += input ? kPathIn[index] : kPathOut[index];
    p.SetProperty(gum::PathName());
    p.SetRecursive(false);
    return p;
}

}  // namespace bodecanvas

template <typename T>
bool glCanvas::Read(const gum::Path& path, T& value) const
{
    gum::Tree* tree = gum::Tree::Get();
    return tree && gum::GuardedGet<T>(tree, GetLevel(), path, &gum::Property::GetValue, value);
}

template <typename T>
bool glCanvas::Write(const gum::Path& path, const T& value, bool& refused)
{
    gum::Tree* tree = gum::Tree::Get();
    gum::Error err;
    const bool ok =
        tree && gum::GuardedSet<T>(tree, GetLevel(), this, path, &gum::Property::SetValue, value, &err);
    refused = !ok && err.GetCode() != gum::kValueUnchanged;
    return ok;
}
