// A device side bar in a shown frame, over the object tree with the device
// models; its timer is stopped so the tests drive the ticks by hand.
#pragma once

#include <set>

#include "gui/elementselector.h"
#include "gui/elementthumb.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "support/devicetree.h"
#include "tests/gui/gui_test_util.h"

namespace sidebartest {

// Writes with a level that reaches every property, as the device link does;
// the tree tells every proxy.
template <typename T>
bool Put(const gum::Path& path, const T& value)
{
    return gum::GuardedSet<T>(gum::Tree::Get(), 100, nullptr, path, &gum::Property::SetValue, value);
}

template <typename T>
T Value(const gum::Path& path, T fallback = T())
{
    T value = fallback;
    gum::GuardedGet<T>(gum::Tree::Get(), 100, path, &gum::Property::GetValue, value);
    return value;
}

inline gum::Path At(const gum::Path& device, const wxString& elements, const wxString& property)
{
    gum::Path p = device.ElementPath() + gum::Path(elements);
    p.SetProperty(gum::Intern(property));
    return p;
}

inline gum::Path About(const gum::Path& device, const wxString& property)
{
    return At(device, "About", property);
}

inline wxString SelectedVariable()
{
    return gum::LookupVariable(gum::Intern("$SELECTED_DEVICE")).Text();
}

class SideBarTest : public guitest::DeviceTreeTest {
protected:
    wxSize FrameSize() const override { return wxSize(520, 640); }

    void SetUp() override
    {
        guitest::DeviceTreeTest::SetUp();
        m_dir = std::make_unique<guitest::InSourceDir>();
        bar = new ElementSelector(panel, wxID_ANY, wxPoint(0, 0), wxSize(250, 600));
        bar->StopTimer();
        guitest::Pump();
    }
    void TearDown() override
    {
        guitest::DeviceTreeTest::TearDown();
        m_dir.reset();
    }

    // Adds devices and lets the side bar rebuild.
    gum::Path Device(int model, const wxString& name, bool online = false)
    {
        const gum::Path path = AddDevice(model, name);
        if (online)
            Put(About(path, "Online"), true);
        guitest::Pump();
        return path;
    }

    ThumbSorvaniK* Thumb(int i) const { return static_cast<ThumbSorvaniK*>(bar->GetThumbs().at(i).get()); }
    int Count() const { return static_cast<int>(bar->GetThumbs().size()); }
    // Names of the device elements in the tree's order.
    std::vector<wxString> Order() const
    {
        wxArrayString names;
        gum::Tree::Get()->GetElementNames(100, gum::Path(wxS("/Global/Project/Devices/*")), names);
        return std::vector<wxString>(names.begin(), names.end());
    }
    std::vector<wxString> ThumbOrder() const
    {
        std::vector<wxString> names;
        for (const auto& t : bar->GetThumbs())
            names.push_back(t->GetPath().GetLast().Text());
        return names;
    }
    // Centre of thumbnail i in window pixels (scrolled to the top).
    wxPoint Centre(int i) const
    {
        const double sy = bar->GetMatrix().sy, sx = bar->GetMatrix().sx;
        return wxPoint(static_cast<int>(125 * sx), static_cast<int>((5 + 75 * i + 35) * sy));
    }

    ElementSelector* bar = nullptr;

private:
    std::unique_ptr<guitest::InSourceDir> m_dir;
};

}  // namespace sidebartest
