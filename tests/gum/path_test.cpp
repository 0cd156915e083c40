/*
 * Checks how Path parses, prints, matches, validates, edits and orders. A path is a list of
 * interned components plus a property name and a recursive flag, and a component may be a wildcard
 * or a "$" variable. Variables stay unresolved inside the path and are looked up in a shared store
 * when it is matched, validated or printed in resolved form, so one constant path changes its
 * meaning with the selection. Ordering deliberately ignores those values, which is what allows
 * paths to serve as map keys.
 */
#include "gum/path.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace gum {
namespace {

class PathTest : public ::testing::Test {
protected:
    // The variable store outlives a single test, so it is emptied on both sides. A device left
    // selected would change the expectations below that rely on an unset variable.
    void SetUp() override { ClearVariables(); }
    void TearDown() override { ClearVariables(); }
    static void Select(const char* device) { StoreVariable(Intern("$SELECTED_DEVICE"), Intern(device)); }
};

TEST_F(PathTest, ParseAndPrint)
{
    struct Case {
        const char* element;
        const char* property;
        std::size_t components;
        const char* printed;   // ToString
        const char* resolved;  // ToResolvedString
    };
    // Parsing trims outer whitespace, then drops one leading and one trailing slash before
    // splitting. So "a//" becomes "a/", which splits into "a" and an empty component. ToString
    // appends ":" and the property and keeps variables as written; ToResolvedString starts with a
    // slash, leaves the property out and puts in the variable values, an unset one giving the
    // empty component in "//Audio".
    const Case cases[] = {
        {"  /Global/Project/Devices \t", "", 3, "Global/Project/Devices:", "/Global/Project/Devices"},
        {"Global/Project/Devices", "", 3, "Global/Project/Devices:", "/Global/Project/Devices"},
        {"/", "", 0, "<empty>:", ""},
        {"", " Gain ", 0, "<empty>:Gain", ""},
        {"Audio/", "", 1, "Audio:", "/Audio"},
        {"Audio/Inputs", "", 2, "Audio/Inputs:", "/Audio/Inputs"},
        {"Audio/Inputs/In A/Gain", "Gain", 4, "Audio/Inputs/In A/Gain:Gain", "/Audio/Inputs/In A/Gain"},
        {"a//b", "", 3, "a//b:", "/a//b"},  // empty component between two slashes
        {"a//", "", 2, "a/:", "/a/"},       // two at the end give one empty component
        {"a:b", "", 1, "a:b:", "/a:b"},     // ":" is an ordinary character
        {"$SELECTED_DEVICE/Audio", "", 2, "$SELECTED_DEVICE/Audio:", "//Audio"},
    };
    for (const Case& c : cases) {
        const Path p(c.element, c.property);
        EXPECT_EQ(p.Size(), c.components) << c.element;
        EXPECT_EQ(p.ToString(), c.printed) << c.element;
        EXPECT_EQ(p.ToResolvedString(), c.resolved) << c.element;
        EXPECT_FALSE(p.IsRecursive());
    }
    EXPECT_EQ(Path("Audio/Inputs/In A/Gain", "Gain").GetProperty(), Intern("Gain"));
    EXPECT_EQ(DevicesPath.ToResolvedString(), "/Global/Project/Devices");
    EXPECT_EQ(SelectedDeviceTreePath.ToResolvedString(), "/Global/Project/Devices//*");
    Select("A1");
    // The constant itself was not touched: the value is fetched at the time of printing.
    EXPECT_EQ(SelectedDeviceTreePath.ToResolvedString(), "/Global/Project/Devices/A1/*");
}

TEST_F(PathTest, MatchingWithWildcardsAndVariables)
{
    Select("A1");
    const Path device("/Global/Project/Devices/A1");
    const Path deviceB("/Global/Project/Devices/B2");
    const Path gain("/Global/Project/Devices/A1/Audio/Inputs/In A/Gain", "Gain");
    const Path gainB("/Global/Project/Devices/B2/Audio/Inputs/In A/Gain", "Gain");
    const Path audio("/Global/Project/Devices/A1/Audio");
    const Path online("/Global/Project/Devices/A1/About", "Online");
    const Path deviceProperty("/Global/Project/Devices/A1", "Model");
    const Path network("/Global/Project/Devices/A1/Settings/Network");
    const Path networkIp("/Global/Project/Devices/A1/Settings/Network", "IP");
    const Path belowNetwork("/Global/Project/Devices/A1/Settings/Network/Adapter", "IP");
    // The third argument is the recursive flag. With it, the closing "*" covers the element in its
    // place and whatever lies below that.
    const Path anyRecursive("/Global/Project/Devices/*", "", true);

    // Reference members avoid copying the constants. The temporaries in the rows below are bound
    // by brace initialization, which extends their lifetime to that of the array.
    struct Case {
        const Path& a;
        const Path& b;
        bool match;
        const char* what;
    };
    // Without recursion the component counts must agree. With it, a final "*" needs at least one
    // component in its place: the selected tree has five components with "*" as the fifth, so the
    // eight-component gain path matches while the device node with four does not. A recursive path
    // whose last component is a plain name, as in the network filter, reaches nothing below it. An
    // empty property matches element paths only, while "*" matches property paths and element
    // paths alike.
    const Case cases[] = {
        {AnyDevicePath, device, true, "any device matches a device node"},
        {AnyDevicePath, deviceB, true, "and every device node"},
        {AnyDevicePath, DevicesPath, false, "not the devices folder"},
        {AnyDevicePath, audio, false, "not an element below a device"},
        {AnyDevicePath, deviceProperty, false, "not a property path"},
        {anyRecursive, audio, true, "recursive: elements below a device"},
        {anyRecursive, device, true, "recursive: the device itself"},
        {anyRecursive, DevicesPath, false, "recursive: not the folder"},
        {anyRecursive, gain, false, "recursive element path: not a property"},
        {SelectedDeviceTreePath, gain, true, "selected tree: property below"},
        {SelectedDeviceTreePath, audio, true, "selected tree: element below"},
        {SelectedDeviceTreePath, device, false, "selected tree: not the node"},
        {SelectedDeviceTreePath, online, true, "selected tree: deeper property"},
        {SelectedDeviceTreePath, deviceProperty, false, "selected tree: not the node's own properties"},
        {SelectedDeviceTreePath, gainB, false, "selected tree: not another device"},
        {AnyDeviceNetworkPath, network, true, "network element"},
        {AnyDeviceNetworkPath, networkIp, true, "network property"},
        {AnyDeviceNetworkPath, belowNetwork, false, "nothing below network"},
        {gain, Path("/Global/Project/Devices/A1/Audio/Inputs/In A/Gain"), false, "property vs element"},
        {gain, Path("/Global/Project/Devices/$SELECTED_DEVICE/Audio/Inputs/In A/Gain", "Gain"), true,
         "variable component"},
        {AnyElementPath, audio, true, "any element"},
        {AnyElementPath, gain, false, "any element: not a property"},
        {RootPath, gain, false, "root never matches a longer path"},
        {Path("", "Gain"), Path("", "Gain"), true, "property-only paths"},
        {Path("/Global/*", "*"), Path("/Global/Local"), true, "property * matches the empty property"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.Matches(c.b), c.match) << c.what;
        // Matching is symmetric, so a caller may pass filter and concrete path in either order.
        EXPECT_EQ(c.b.Matches(c.a), c.match) << c.what << " (swapped)";
        EXPECT_EQ(c.a.DiffersFrom(c.b), !c.match) << c.what;
    }
    // Selecting another device moves the selected-device filter with it.
    Select("B2");
    EXPECT_FALSE(SelectedDeviceTreePath.Matches(gain));
    EXPECT_TRUE(SelectedDeviceTreePath.Matches(gainB));
}

TEST_F(PathTest, Validity)
{
    Path longComponent("/Global");
    // Append takes the interned name as it is, without cutting or refusing it, so the overlong
    // component gets in and is left for IsValid to find.
    longComponent.Append(Intern(wxString('x', 65)));
    struct Case {
        Path path;
        bool valid;
        const char* what;
    };
    // Validity is stricter than matching: an element wildcard is accepted in the last position
    // only, so some of the filter constants match well and are still invalid as paths. Each kind
    // of failure gives the same code, 410.
    const Case cases[] = {
        {AnyDevicePath, true, "wildcard last"},
        {AnyDeviceNetworkPath, false, "wildcard before the last position"},
        {AnyDevicePresetsPath, false, "wildcard before the last position"},
        {SelectedDeviceTreePath, false, "unset variable"},
        {Path("/Global", "*"), true, "property wildcard"},
        {Path("/Global", "Ga$n"), false, "forbidden property name"},
        {longComponent, false, "component of 65 characters"},
        {RootPath, true, "root"},
        {Path("a//b"), false, "empty component"},
    };
    for (const Case& c : cases) {
        Error e;
        EXPECT_EQ(c.path.IsValid(&e), c.valid) << c.what;
        EXPECT_EQ(e.m_code, c.valid ? 0 : 410) << c.what;
        EXPECT_EQ(e.m_message, c.valid ? "valid path" : "invalid path") << c.what;
    }
    // Validation looks at the resolved components, so the constant refused above becomes valid
    // once its variable has a value.
    Select("A1");
    EXPECT_TRUE(SelectedDeviceTreePath.IsValid());
}

TEST_F(PathTest, SubPathsAndEditing)
{
    const Path withProperty = DevicesPath.WithProperty(Intern("Gain"));
    struct Case {
        std::size_t first;
        int count;
        const char* printed;
    };
    // A count of -1 takes everything from the first index on. A range that runs past the end gives
    // the empty path and not a shortened one: first 2 and count 2 would need four components, but
    // there are three. The property is dropped in each case.
    const Case cases[] = {
        {0, -1, "Global/Project/Devices:"},
        {1, 1, "Project:"},
        {1, 2, "Project/Devices:"},
        {3, -1, "<empty>:"},
        {2, 2, "<empty>:"},
        {0, 0, "<empty>:"},
    };
    for (const Case& c : cases) {
        const Path sub = withProperty.SubPath(c.first, c.count);
        EXPECT_EQ(sub.ToString(), c.printed) << c.first << "," << c.count;
        EXPECT_FALSE(sub.IsRecursive());
    }
    // The string variant differs from SubPath in keeping the property, even when no component is
    // left.
    EXPECT_EQ(withProperty.SubPathToString(3, -1), "<empty>:Gain");
    EXPECT_EQ(withProperty.SubPathToString(1, 1), "Project:Gain");

    // Composition of the selected-device filter.
    Path composed = DevicesPath;
    // Appending joins the components, 3 + 2 = 5, and here the result also takes over the property
    // and the recursive flag of the right-hand side.
    composed += Path("$SELECTED_DEVICE/*", "*", true);
    EXPECT_EQ(composed, SelectedDeviceTreePath);
    EXPECT_EQ(composed.Size(), 5u);
    EXPECT_EQ(composed.GetProperty(), WildcardName());
    EXPECT_TRUE(composed.IsRecursive());

    Path self("a/b");
    // The right-hand side is the object being extended, so the append must not read from storage
    // it is growing, nor run on over components it has just added.
    self += self;
    EXPECT_EQ(self.ToString(), "a/b/a/b:");

    Path out("Audio/Outputs");
    out.AppendFormat("Out %u", 3u);
    EXPECT_EQ(out.GetLast(), Intern("Out 3"));
    EXPECT_EQ(out.WithoutLast().ToString(), "Audio/Outputs:");
    // The root has no last component. Asking for it gives the empty name, and removing it leaves
    // the root as it is.
    EXPECT_EQ(RootPath.GetLast(), EmptyName());
    Path root;
    root.RemoveLast();
    EXPECT_TRUE(root.IsRoot());

    StoreVariable(Intern("$SELECTED_CHN_IN"), Intern("In B"));
    // Resolved returns a path with the variable's value written in, which no longer follows later
    // changes of the variable.
    EXPECT_EQ(Path("Audio/Inputs/$SELECTED_CHN_IN", "Gain").Resolved(), Path("Audio/Inputs/In B", "Gain"));
    EXPECT_TRUE(AnyDevicePath.HasWildcard());
    EXPECT_FALSE(DevicesPath.HasWildcard());
}

TEST_F(PathTest, OrderingIsStableWhileVariablesChange)
{
    EXPECT_TRUE(Path("a/b") < Path("a/b/c"));
    // The number of components is compared before the names, so two components sort ahead of three
    // even though "z" comes after "a".
    EXPECT_TRUE(Path("z/z") < Path("a/a/a"));
    // The recursive flag takes no part in the ordering. Two paths that differ in nothing else are
    // one key, and the second is lost on insertion.
    std::set<Path> set{Path("a/b", "", false), Path("a/b", "", true)};
    EXPECT_EQ(set.size(), 1u);

    // Keys written with a variable keep their place in a map whatever the
    // variable's value, so lookups stay correct across selection changes.
    std::map<Path, int> map;
    const Path byVariable("/Global/Project/Devices/$SELECTED_DEVICE");
    const Path a("/Global/Project/Devices/A1");
    const Path b("/Global/Project/Devices/B2");
    map[a] = 1;
    map[b] = 2;
    map[byVariable] = 3;
    for (const char* selected : {"A1", "B2", "C3"}) {
        // With "A1" selected, byVariable resolves to the same location as a, yet the map must
        // still hold three separate entries. Comparing by value would reorder keys already stored
        // in the map and make its lookups fail.
        Select(selected);
        EXPECT_EQ(map.size(), 3u);
        EXPECT_EQ(map.at(a), 1);
        EXPECT_EQ(map.at(b), 2);
        EXPECT_EQ(map.at(byVariable), 3);
        EXPECT_TRUE(std::is_sorted(map.begin(), map.end(),
                                   [](const auto& x, const auto& y) { return x.first < y.first; }));
    }
}

TEST_F(PathTest, RootConstants)
{
    struct Case {
        const Path& path;
        const char* printed;
        bool recursive;
    };
    // A bare ":" at the end marks a path for elements, ":*" one that covers properties too.
    // AnyDevicePath is the one wildcard constant here that is not recursive, so it stands for
    // device nodes without their contents.
    const Case cases[] = {
        {RootPath, "<empty>:", false},
        {GlobalPath, "Global:", false},
        {ProjectPath, "Global/Project:", false},
        {UsersPath, "Global/Project/Users:", false},
        {DevicesPath, "Global/Project/Devices:", false},
        {GangsPath, "Global/Project/Gangs:", false},
        {LocalPath, "Local:", false},
        {PreferencesPath, "Local/Preferences:", false},
        {TempPath, "Local/Temp:", false},
        {TempClipboardPath, "Local/Temp/Clipboard:", false},
        {AnyElementPath, "*:", true},
        {AnyDevicePath, "Global/Project/Devices/*:", false},
        {SelectedDeviceTreePath, "Global/Project/Devices/$SELECTED_DEVICE/*:*", true},
        {AnyDevicePresetsPath, "Global/Project/Devices/*/Presets/*:*", true},
        {AnyDeviceNetworkPath, "Global/Project/Devices/*/Settings/Network:*", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.path.ToString(), c.printed);
        EXPECT_EQ(c.path.IsRecursive(), c.recursive) << c.printed;
    }
}

}  // namespace
}  // namespace gum
