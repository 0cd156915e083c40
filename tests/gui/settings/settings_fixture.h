// The fixture of the Settings page tests: an object tree with the /Local/GUI
// settings, a user manager, a writer standing for the device link, and the
// page filling the test frame.
#pragma once

#include <memory>

#include "gui/settings/settingspanel.h"
#include "tests/gui/gui_test_util.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "gum/users.h"
#include "model/gui_paths.h"
#include "model/gui_settings.h"
#include "support/devicetree.h"

namespace settingstest {

inline const wxString kSelected = "/Global/Project/Devices/$SELECTED_DEVICE";

inline gum::Path Sel(const wxString& element, const wxString& property = wxString())
{
    return gum::Path(kSelected + (element.empty() ? wxString() : "/" + element), property);
}

class SettingsTreeTest : public guitest::DeviceTreeTest {
protected:
    wxSize FrameSize() const override { return wxSize(1000, 640); }

    void SetUp() override
    {
        DeviceTreeTest::SetUp();
        UserManager::Create();
        writer = std::make_unique<gum::Proxy>();
        writer->SetLevel(7);
        model::BuildGuiSettings(*writer);
    }
    void TearDown() override
    {
        FrameTest::TearDown();  // the page goes first
        writer.reset();
        UserManager::Destroy();
        gum::Shutdown();
    }

    // The page, filling the frame.
    SettingsPanel* MakePage()
    {
        page = new SettingsPanel(panel);
        FillPanel(page);
        guitest::Pump();
        return page;
    }

    // Adds a device of the model and selects it.
    gum::Path AddAndSelect(int modelIndex, const wxString& name = "DEV1", bool online = true)
    {
        const gum::Path path = AddDevice(modelIndex, name);
        EXPECT_TRUE(path.Size());
        Set(gum::Path("/Global/Project/Devices/" + name + "/About", "Online"), online);
        Select(name);
        return path;
    }
    void Select(const wxString& name)
    {
        gum::Tree::Get()->SetVariable(gum::Intern("$SELECTED_DEVICE"), gum::Intern(name));
        guitest::Pump();
    }
    // Writes as the device link would; the page hears it.
    template <typename T>
    bool Set(const gum::Path& path, const T& value)
    {
        return guitest::LinkWrite(writer.get(), path, value);
    }
    template <typename T>
    T Get(const gum::Path& path)
    {
        T value{};
        guitest::LinkRead(path, value);
        return value;
    }
    // Sets the read or write level of an element and everything below, as
    // the lock editors do.
    void ElementLevel(const gum::Path& element, bool write, int32_t level)
    {
        gum::Tree* tree = gum::Tree::Get();
        const gum::Path resolved = element.Resolved();
        if (write)
            ASSERT_TRUE(tree->SetElementWriteLevelRecursive(7, writer.get(), resolved, level,
                                                            tree->GetElement(resolved)));
        else
            ASSERT_TRUE(tree->SetElementReadLevelRecursive(7, writer.get(), resolved, level,
                                                           tree->GetElement(resolved)));
        guitest::Pump();
    }

    guitest::InSourceDir inSource;
    std::unique_ptr<gum::Proxy> writer;
    SettingsPanel* page = nullptr;
};

}  // namespace settingstest
