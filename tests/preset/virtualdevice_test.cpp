// Preset images of devices in the process-wide tree, and virtual devices.
#include "preset/virtualdevice.h"

#include "preset/presetformat.h"
#include "preset/presettree.h"
#include "gum/guarded.h"
#include "gum/proxy.h"
#include "gum/tree.h"
#include "model/device_model.h"
#include "model/registry.h"

#include <gtest/gtest.h>

namespace {

const gum::Path kDevices("/Global/Project/Devices");

gum::Path DevicePath(const char* name)
{
    // Append changes the path in place, so it works on a copy of the constant base path.
    gum::Path p = kDevices;
    p.Append(gum::Intern(name));
    return p;
}

// Hears the value changes below one device.
class Listener : public gum::Proxy {
public:
    // Element and property are both wildcards and the filter is recursive, so changes at any depth
    // below the device are heard, from About:Label down to a channel's gain.
    explicit Listener(const gum::Path& device)
    {
        gum::Path filter = device;
        filter.Append(gum::Intern("*"));
        filter.SetProperty(gum::Intern("*"));
        filter.SetRecursive(true);
        Subscribe(filter);
    }
    void OnPropertyChanged(const gum::Path& p) override { changed.push_back(p.ToString()); }
    std::vector<wxString> changed;
};

class VirtualDeviceTest : public testing::Test {
protected:
    // The library has to be up before the proxy is made and the templates are registered. Setting
    // up anew for each test also lets the numbering of virtual devices be checked from 0.
    void SetUp() override
    {
        gum::Init();
        writer_ = std::make_unique<gum::Proxy>();
        model::RegisterTemplates();
    }
    void TearDown() override
    {
        // The proxy goes first, while the library it belongs to is still running.
        writer_.reset();
        gum::Shutdown();
    }

    // Reads through the process-wide tree at the internal level. A failed read is recorded and the
    // test goes on with T{}.
    template <class T>
    T Get(const gum::Path& device, const char* element, const char* property)
    {
        T v{};
        EXPECT_TRUE(gum::GuardedGet(gum::Tree::Get(), gum::kLevelInternal,
                                    device + gum::Path(element, property), &gum::Property::GetValue, v))
            << element << ":" << property;
        return v;
    }
    // The type of v selects the SetValue overload, so callers pass exact types such as wxString or
    // std::int64_t. The proxy writer_ takes part in each write, so this works only between SetUp
    // and TearDown.
    template <class T>
    void Set(const gum::Path& device, const char* element, const char* property, const T& v)
    {
        EXPECT_TRUE(gum::GuardedSet(gum::Tree::Get(), gum::kLevelInternal, writer_.get(),
                                    device + gum::Path(element, property), &gum::Property::SetValue, v))
            << element << ":" << property;
    }
    bool Exists(const gum::Path& p) { return writer_->ElementExists(p); }

    std::unique_ptr<gum::Proxy> writer_;
};

TEST_F(VirtualDeviceTest, VirtualDevicesAreNumberedFromZeroAndHoldTheDefaultImage)
{
    // Model 1 is created before model 0 to show that names follow the order of creation: "#0" is a
    // model 1 and "#1" a model 0.
    ASSERT_TRUE(CreateVirtualDevice(1));
    ASSERT_TRUE(CreateVirtualDevice(0));
    // Models run from 0 to 5, so 6 is refused.
    EXPECT_FALSE(CreateVirtualDevice(6));
    const gum::Path first = DevicePath("Virtual device #0"), second = DevicePath("Virtual device #1");
    ASSERT_TRUE(Exists(first));
    ASSERT_TRUE(Exists(second));
    wxString type;
    ASSERT_TRUE(writer_->GetElementExType(second, type));
    EXPECT_EQ(PresetModelFromType(type), 0);
    for (const gum::Path& d : {first, second}) {
        EXPECT_EQ(Get<wxString>(d, "About", "Label"), "Default");
        EXPECT_EQ(Get<wxString>(d, "Presets/Current", "Label"), "Default");
        EXPECT_TRUE(Get<bool>(d, "About", "Virtual device"));
        EXPECT_TRUE(Get<bool>(d, "About", "Online"));
    }
    EXPECT_EQ(NextVirtualDeviceName(), "Virtual device #2");  // a refused model takes no name
}

TEST_F(VirtualDeviceTest, ADeviceCapturedAndAppliedToAnotherOfItsModelGetsItsSettingsAndTellsTheOthers)
{
    const gum::Path a = DevicePath("0xa"), b = DevicePath("0xb");
    ASSERT_TRUE(writer_->AddElement(a, PresetModelTypeName(2)));
    ASSERT_TRUE(writer_->AddElement(b, PresetModelTypeName(2)));
    Set(a, "About", "Label", wxString("Main L"));
    Set(a, "Audio/Inputs/In C/Gain", "Gain", -12.0f);
    Set(a, "Audio/Outputs/Out 8/X-over/Low-pass", "Frequency", 2500.0f);
    Set(a, "Audio/Mix Mtx/Out 3/In D", "Route", true);
    // The time stamp must not be 0: capturing would then put in the current time, and the two
    // captures compared at the end could differ.
    Set(a, "Presets/Current", "Timestamp", std::int64_t{0x01D0000012345678});

    const PresetFileData data = ReadPresetImageFromDevice(a, false);
    ASSERT_EQ(data.model, 2);
    ASSERT_EQ(data.size(), PresetImageSize(2));

    // Subscribing after the setup and just before the apply means that the list holds changes made
    // by the apply.
    Listener others(b);
    ASSERT_TRUE(ApplyPresetImage(b, data, "file:/tmp/a.svp", false));
    EXPECT_EQ(Get<wxString>(b, "About", "Label"), "Main L");
    EXPECT_NEAR(Get<double>(b, "Audio/Inputs/In C/Gain", "Gain"), -12.0, 1e-4);
    EXPECT_EQ(Get<double>(b, "Audio/Outputs/Out 8/X-over/Low-pass", "Frequency"), 2500.0);
    EXPECT_TRUE(Get<bool>(b, "Audio/Mix Mtx/Out 3/In D", "Route"));
    EXPECT_EQ(Get<wxString>(b, "About", "Preset source"), "file:/tmp/a.svp");
    // Recorded paths begin with the location of the device, so only their ends are compared.
    const auto heard = [&](const wxString& suffix) {
        return std::any_of(others.changed.begin(), others.changed.end(),
                           [&](const wxString& p) { return p.EndsWith(suffix); });
    };
    EXPECT_TRUE(heard("In C/Gain:Gain"));
    EXPECT_TRUE(heard("About:Label"));

    // Both trees now read back as the same preset.
    EXPECT_EQ(ReadPresetImageFromDevice(b, false).bytes, ReadPresetImageFromDevice(a, false).bytes);
}

TEST_F(VirtualDeviceTest, PresetsWithoutAModelOrTargetsOfNoModelAreRefused)
{
    PresetFileData unknown;
    // The data is not empty, but model 7 does not exist. Refusing it must also leave the tree
    // alone, so no element may appear under the target's name.
    unknown.bytes.assign(100, 0);
    unknown.format = 9;
    unknown.model = 7;
    EXPECT_FALSE(ApplyPresetImage(DevicePath("0xc"), unknown, wxString(), false));
    EXPECT_FALSE(Exists(DevicePath("0xc")));

    // Here the preset names a valid model, and it is the target that fits none: the element
    // exists, but its type is not that of a device.
    ASSERT_TRUE(writer_->AddElement(DevicePath("0xd"), "Folder"));
    auto image = std::make_unique<PresetImage>();
    InitPresetImage(*image, 4);
    EXPECT_FALSE(ApplyPresetImage(DevicePath("0xd"), BuildPresetFileData(*image, 1), wxString(), false));

    // Reading reports the same problem as empty data with model -1, and a path without any element
    // gives empty data as well.
    const PresetFileData none = ReadPresetImageFromDevice(DevicePath("0xd"), false);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.model, -1);
    EXPECT_TRUE(ReadPresetImageFromDevice(DevicePath("0xmissing"), false).empty());
}

}  // namespace
