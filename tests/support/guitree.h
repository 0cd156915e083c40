// The object tree with the GUI settings, and a shell proxy that writes on
// the test's behalf. A fixture takes it in as a base, calls StartGuiTree in
// its SetUp and StopGuiTree last in its TearDown, and reads and writes
// properties at the GUI's level.
#pragma once

#include "model/gui_settings.h"

#include "gum/guarded.h"
#include "gum/proxy.h"
#include "gum/tree.h"

#include <memory>

namespace testsupport {

class GuiTreeSetup {
protected:
    void StartGuiTree()
    {
        gum::Init();
        shell = std::make_unique<gum::Proxy>();
        model::BuildGuiSettings(*shell);
    }
    void StopGuiTree()
    {
        shell.reset();
        gum::Shutdown();
    }

    // The property's value, or T{} when it cannot be read.
    template <typename T>
    T Get(const gum::Path& path)
    {
        T value{};
        gum::GuardedGet(gum::Tree::Get(), gum::kLevelGui, path, &gum::Property::GetValue, value);
        return value;
    }
    // Writes through the shell; whether the tree took the value.
    template <typename T>
    bool Put(const gum::Path& path, const T& value)
    {
        return gum::GuardedSet<T>(gum::Tree::Get(), gum::kLevelGui, shell.get(), path,
                                  &gum::Property::SetValue, value);
    }

    std::unique_ptr<gum::Proxy> shell;
};

}  // namespace testsupport
