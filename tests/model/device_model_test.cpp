// The six device trees against the hand-transcribed expectations.
#include "model/device_model.h"
#include "model/secrets.h"

#include "model/names.h"
#include "model/registry.h"
#include "model/templates.h"

#include "gum/guarded.h"
#include "gum/tree.h"

#include "tree_dump.h"

#include <gtest/gtest.h>

namespace {

using model_test::CountBelow;
using model_test::Counts;
using model_test::DiffLines;
using model_test::Dump;
using model_test::LoadExpected;

// One selection of a dump: an element path below the device and whether its
// whole subtree is dumped.
struct Part {
    // Relative to the device, with the components joined by "/". An empty string selects the
    // device element itself.
    const char* path;
    bool full;
};

// One expectation file and the dump parts that make it up. The parts are dumped in the order given
// and joined into one list of lines, so their order has to match the order of the text in the
// file.
struct ExpectedFile {
    const char* file;
    std::vector<Part> parts;
};

// A silent meter reads the lowest finite level: the object model refuses
// infinite values (see model::kSilentLevel).
const char* const kSilentText = "-3.40282e+38";

// One row of data for a model, from which the whole parameterised suite runs. Key and model are
// separate because they can differ: the builder registered as "Pellan W44" makes an element whose
// extended type is "W44".
struct ModelCase {
    const char* key;        // registry key
    const char* model;      // device element's extended type
    const char* modelFull;  // About:Model
    std::shared_ptr<gum::Element> (*builder)(const wxString&);
    // Two models may name the same file: Sorvani-K² 48 and Sorvani-M² do, and so do Sorvani-T³ 10
    // and Pellan W44.
    const char* localIo;
    const char* channels;
    // Path of the bus that is dumped with its whole subtree; the other buses are covered by the
    // shallow dump of Audio/Mix Mtx. It has to agree with the channels file: channels_2x6.txt goes
    // with Out 6.
    const char* lastBus;
    // The figures of a row can be cross-checked with the shared branch figures in
    // CountsPerBranchAndModel. For Sorvani-K² 26 the elements are 112 + 221 + 7 + 1 + 2 = 343 and
    // the properties 922 + 812 + 20 + 5 + 18 = 1777.
    Counts audio;  // Audio branch, Audio element included
    Counts total;  // everything below the device element
};

// Counts tallied by hand from the tables (see the report for the reading).
const ModelCase kModels[] = {
    {"Sorvani-K² 26",
     "Sorvani-K² 26",
     "Tolm Sorvani-K² 26",
     &BuildK2_26Template,
     "local_io_k2_26.txt",
     "channels_2x6.txt",
     "Audio/Mix Mtx/Out 6",
     {221, 812},
     {343, 1777}},
    {"Sorvani-K² 48",
     "Sorvani-K² 48",
     "Tolm Sorvani-K² 48",
     &BuildK2_48Template,
     "local_io_k2_48.txt",
     "channels_4x8.txt",
     "Audio/Mix Mtx/Out 8",
     {335, 1265},
     {457, 2230}},
    {"Sorvani-M²",
     "Sorvani-M²",
     "Tolm Sorvani-M²",
     &BuildM2Template,
     "local_io_k2_48.txt",
     "channels_4x8.txt",
     "Audio/Mix Mtx/Out 8",
     {335, 1265},
     {457, 2230}},
    {"Sorvani-K³ 48",
     "Sorvani-K³ 48",
     "Tolm Sorvani-K³ 48",
     &BuildK3_48Template,
     "local_io_k3_48.txt",
     "channels_4x8.txt",
     "Audio/Mix Mtx/Out 8",
     {335, 1265},
     {457, 2230}},
    {"Sorvani-T³ 10",
     "Sorvani-T³ 10",
     "Tolm Sorvani-T³ 10",
     &BuildT3_10Template,
     "local_io_4x4.txt",
     "channels_4x4.txt",
     "Audio/Mix Mtx/Out 4",
     {215, 868},
     {337, 1833}},
    {"Pellan W44",
     "W44",
     "Pellan W44",
     &BuildW44Template,
     "local_io_4x4.txt",
     "channels_4x4.txt",
     "Audio/Mix Mtx/Out 4",
     {215, 868},
     {337, 1833}},
};

// Two of the twelve files and the path of the last bus come from the model; the others are shared
// by the six models. Large branches are sampled, with one preset in category 0, one in category 9,
// one input and one output channel. A Part borrows its path pointer, which works because the paths
// are string literals.
std::vector<ExpectedFile> FilesFor(const ModelCase& m)
{
    return {
        {"device_top.txt", {{"", false}}},
        {"presets_top.txt", {{"Presets", false}}},
        {"presets_current.txt", {{"Presets/Current", true}}},
        {"presets_category0.txt", {{"Presets/Category 0", false}, {"Presets/Category 0/Preset 0", true}}},
        {"presets_category9.txt", {{"Presets/Category 9", false}, {"Presets/Category 9/Preset 5", true}}},
        {"audio_top.txt", {{"Audio", false}, {"Audio/Ganging", true}}},
        {m.localIo, {{"Audio/Local IO", true}}},
        {"input_channel.txt", {{"Audio/Inputs/In A", true}}},
        {"output_channel.txt", {{"Audio/Outputs/Out 1", true}}},
        {m.channels,
         {{"Audio/Inputs", false},
          {"Audio/Mix Mtx", false},
          {m.lastBus, true},
          {"Audio/Outputs", false},
          {"Audio/GUI", true}}},
        {"settings.txt", {{"Settings", true}}},
        {"security_about.txt", {{"Security", true}, {"About", true}}},
    };
}

// Holds no state: each test builds its own devices from the ModelCase it is given, so no test
// depends on another.
class DeviceModel : public ::testing::TestWithParam<ModelCase> {};

TEST_P(DeviceModel, DumpMatchesTheTables)
{
    const ModelCase& m = GetParam();
    const std::shared_ptr<gum::Element> device = m.builder("0A1B2C3D");
    ASSERT_TRUE(device);
    EXPECT_EQ(device->GetName(), "0A1B2C3D");
    // Values for the placeholders in the expectation files, which lets models share a file
    // although their names differ.
    const std::map<std::string, std::string> vars = {
        {"MODEL", m.model}, {"MODEL_FULL", m.modelFull}, {"SILENT", kSilentText}};
    for (const ExpectedFile& file : FilesFor(m)) {
        std::vector<std::string> actual;
        for (const Part& part : file.parts) {
            // A path without an element is expected to give an empty dump, so a misspelt part is
            // reported by its path and not just as a difference in the text.
            const auto lines = Dump(*device, part.path, part.full);
            EXPECT_FALSE(lines.empty()) << "no element " << part.path;
            actual.insert(actual.end(), lines.begin(), lines.end());
        }
        const auto expected = LoadExpected(file.file, vars);
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both lists; the output of
        // DiffLines takes their place.
        EXPECT_TRUE(expected == actual) << file.file << ":\n" << DiffLines(expected, actual);
    }
}

// Checks the size of the tree branch by branch and then as a whole. A branch mismatch tells where
// something is missing or extra, and the total catches additions outside the five branches.
TEST_P(DeviceModel, CountsPerBranchAndModel)
{
    const ModelCase& m = GetParam();
    const std::shared_ptr<gum::Element> device = m.builder("0A1B2C3D");
    struct Branch {
        const char* name;
        Counts expected;
    };
    // Audio is the one branch whose size depends on the model; the other four are expected to be
    // the same size on all six devices.
    const Branch branches[] = {
        {"Presets", {112, 922}}, {"Audio", m.audio}, {"Settings", {7, 20}},
        {"Security", {1, 5}},    {"About", {2, 18}},
    };
    for (const Branch& branch : branches) {
        const gum::ElementPtr element = device->GetElement(wxString(branch.name));
        ASSERT_TRUE(element) << branch.name;
        const Counts below = CountBelow(*element);
        // CountBelow leaves out the element it starts from, so one is added: Security has no child
        // elements, which gives 0 + 1 = 1. Properties need no such correction, since the starting
        // element's own are counted; Security reaches 5 without children.
        EXPECT_EQ(below.elements + 1, branch.expected.elements) << branch.name;
        EXPECT_EQ(below.properties, branch.expected.properties) << branch.name;
    }
    const Counts total = CountBelow(*device);
    EXPECT_EQ(total.elements, m.total.elements);
    EXPECT_EQ(total.properties, m.total.properties);
    // Properties of the device element would enter the total but none of the branches, so this
    // check is what lets the branch figures add up to it.
    EXPECT_EQ(device->PropertyCount(), 0u);
}

TEST_P(DeviceModel, TwoDevicesOfOneModelDifferOnlyInTheirName)
{
    const ModelCase& m = GetParam();
    auto first = Dump(*m.builder("00000001"), "", true);
    // The second name has spaces and a # in it, and the dumps still have to be equal, so neither
    // the name nor its form may show in the tree below.
    auto second = Dump(*m.builder("Virtual device #1"), "", true);
    EXPECT_TRUE(first == second);
    // One line for each element and property plus one for the device itself. For Sorvani-K² 26
    // that makes 343 + 1777 + 1 = 2121 lines.
    EXPECT_EQ(first.size(), m.total.elements + m.total.properties + 1);
}

TEST_P(DeviceModel, DevicesShareNothingWithEachOther)
{
    // Devices of a model are copies of one subtree: changing one device
    // must reach neither the devices built before nor those built after.
    const ModelCase& m = GetParam();
    const std::shared_ptr<gum::Element> before = m.builder("00000001");
    // Taken as text before the changes, so it keeps the original state even if a shared node were
    // altered later.
    const auto pristine = Dump(*before, "", true);
    const std::shared_ptr<gum::Element> changed = m.builder("00000002");
    const gum::ElementPtr about = changed->GetElement(wxString("About"));
    ASSERT_TRUE(about);
    // The changes cover a value, a description, a child's name and the set of children, because an
    // incomplete copy could share one of these and not the others. The ASSERTs make sure the
    // changes took place; otherwise the comparisons below would pass without testing anything.
    ASSERT_TRUE(about->GetProperty(wxString("Label"))->SetValue(wxString("Stage left")));
    ASSERT_TRUE(about->GetProperty(wxString("Label"))->SetDescription(wxString("changed")));
    ASSERT_TRUE(about->SetElementName(wxString("Version"), wxString("Versions")));
    ASSERT_TRUE(changed->RemoveElement(wxString("Presets")));
    const std::shared_ptr<gum::Element> after = m.builder("00000001");
    EXPECT_TRUE(Dump(*before, "", true) == pristine);
    EXPECT_TRUE(Dump(*after, "", true) == pristine);
    // Equal text would not reveal that two devices hold one and the same About element, so the
    // pointers are compared as well.
    EXPECT_NE(after->GetElement(wxString("About")), before->GetElement(wxString("About")));
}

// Google Test wants letters, digits and underscores in these names, hence the conversion. It
// starts from the extended type and not from the key, so the Pellan W44 case is called W44.
INSTANTIATE_TEST_SUITE_P(SixModels, DeviceModel, ::testing::ValuesIn(kModels), [](const auto& info) {
    // "Sorvani-K² 48" -> "Sorvani_K2_48"
    wxString name = wxString::FromUTF8(info.param.model);
    std::string out;
    for (wxUniChar c : name) {
        // U+00B2 and U+00B3 are the superscript two and three. The general rule below would turn
        // both into an underscore and give Sorvani-K² 48 and Sorvani-K³ 48 the same name. There,
        // IsAscii comes before std::isalnum, which is undefined for values beyond unsigned char.
        if (c == 0xB2 || c == 0xB3)
            out += c == 0xB2 ? '2' : '3';
        else
            out += c.IsAscii() && std::isalnum(static_cast<int>(c.GetValue()))
                       ? static_cast<char>(c.GetValue())
                       : '_';
    }
    return out;
});

// The choices that differ between the models, side by side.
TEST(DeviceModelChoices, MaxLevelDanteAndLayoutFollowTheModel)
{
    // The level fields are numbers of choices for Max level, dante tells whether it is offered as
    // an input mode, and layout whether Audio/Outputs has that property.
    struct Case {
        std::shared_ptr<gum::Element> (*builder)(const wxString&);
        std::size_t inputLevels;
        std::size_t outputLevels;
        bool dante;
        bool layout;
    };
    const Case cases[] = {
        {&BuildK2_26Template, 4, 4, false, false}, {&BuildK2_48Template, 4, 4, false, false},
        {&BuildM2Template, 4, 4, false, false},    {&BuildK3_48Template, 2, 2, true, false},
        {&BuildT3_10Template, 4, 4, true, true},   {&BuildW44Template, 4, 4, true, true},
    };
    for (const Case& c : cases) {
        const auto device = c.builder("D");
        const auto localIo = device->GetElement(wxString("Audio"))->GetElement(wxString("Local IO"));
        const auto inputs = localIo->GetElement(wxString("Inputs"));
        const auto outputs = localIo->GetElement(wxString("Outputs"));
        const wxString model = device->GetExType();
        wxArrayString choices;
        wxString text;
        // One array serves several calls, so the counts hold only if GetChoices replaces what an
        // earlier call left in it. With four input and four output levels, appending would give 8.
        ASSERT_TRUE(inputs->GetProperty(wxString("Max level"))->GetChoices(choices));
        EXPECT_EQ(choices.size(), c.inputLevels) << model;
        inputs->GetProperty(wxString("Max level"))->GetValue(text);
        EXPECT_EQ(text, "21 dBu") << model;
        ASSERT_TRUE(outputs->GetProperty(wxString("Max level"))->GetChoices(choices));
        EXPECT_EQ(choices.size(), c.outputLevels) << model;
        outputs->GetProperty(wxString("Max level"))->GetValue(text);
        EXPECT_EQ(text, "21 dBu") << model;
        inputs->GetProperty(wxString("In AB mode"))->GetChoices(choices);
        EXPECT_EQ(choices.Index("Dante") != wxNOT_FOUND, c.dante) << model;
        // Output pairs never offer Dante.
        outputs->GetProperty(wxString("Out 12 mode"))->GetChoices(choices);
        EXPECT_EQ(choices.Index("Dante"), wxNOT_FOUND) << model;
        gum::Error err;
        const auto layout = device->GetElement(wxString("Audio"))
                                ->GetElement(wxString("Outputs"))
                                ->GetProperty(wxString("Layout"), &err);
        EXPECT_EQ(static_cast<bool>(layout), c.layout) << model;
        // The error code matters just where the lookup has to fail: Layout exists on the last two
        // models and is reported as missing, with 404, on the other four.
        if (!c.layout) {
            EXPECT_EQ(err.GetCode(), 404);
        }
    }
}

}  // namespace

namespace {

// Walks the tree depth first and appends "path:property" for each property marked as secret. An
// element's own properties come before those of its children, and the caller's checks of the first
// and last entry rely on this order. The starting element's name is left out, so with an empty
// path the results begin like "/Presets".
void CollectSecrets(const gum::Element& element, const std::string& path, std::vector<std::string>& found)
{
    for (const auto& entry : element.GetProperties()) {
        if (model::IsSecretProperty(*entry.ptr))
            found.push_back(path + ":" + std::string(entry.ptr->GetName().utf8_str()));
    }
    for (const auto& entry : element.GetElements())
        CollectSecrets(*entry.ptr, path + "/" + std::string(entry.ptr->GetName().utf8_str()), found);
}

// The owner's password and the preset slots' passwords, and nothing else,
// carry the secret mark that logs and displays rely on.
TEST(DeviceModelSecrets, OnlyThePasswordsAreMarkedSecret)
{
    const auto device = BuildK2_48Template("D");
    std::vector<std::string> found;
    CollectSecrets(*device, "", found);
    // One password in Presets/Current, one in Security and one in each of 100 preset slots. The
    // ASSERT also keeps front() and back() from being called on an empty list.
    ASSERT_EQ(found.size(), 1u + 1u + 100u);
    EXPECT_EQ(found.front(), "/Presets/Current:Password");
    EXPECT_EQ(found.back(), "/Security:Password");
    for (const std::string& path : found)
        EXPECT_NE(path.find(":Password"), std::string::npos) << path;

    const auto password = device->GetElement(wxString("Security"))->GetProperty(wxString("Password"));
    ASSERT_TRUE(password->SetValue(wxString("s3cret")));
    // The mask has eight characters while the password has six, so it does not show the length.
    // The property decides, not the text: the owner's name below comes back unchanged.
    EXPECT_EQ(model::DisplayValue(*password, "s3cret"), "********");
    const auto owner = device->GetElement(wxString("Security"))->GetProperty(wxString("Owner"));
    EXPECT_EQ(model::DisplayValue(*owner, "Tolm"), "Tolm");
}

}  // namespace

namespace {

// Creating an element by extended type goes through the registry, which the
// program fills with one explicit call at start-up: using the model's name
// constants registers nothing.
TEST(TemplateRegistry, TheStartUpCallRegistersEveryTemplateAndModelUnderItsKey)
{
    gum::Init();
    // The registry as a program has it before its start-up call.
    for (const wxString& type : gum::Tree::TemplateTypes())
        gum::Tree::UnregisterTemplate(type);
    gum::Error refused;
    // With the registry emptied, this request fails with code 2 and a message that names the type.
    // Once the templates are registered, an unknown type such as "Preset" gives a plain element
    // instead, as the last rows of the table expect.
    EXPECT_FALSE(gum::Tree::CreateElement("0x1", wxString::FromUTF8("Sorvani-K² 26"), &refused));
    EXPECT_EQ(refused.m_code, 2);
    EXPECT_TRUE(refused.m_message.Contains(wxString::FromUTF8("Sorvani-K² 26"))) << refused.m_message;

    model::RegisterTemplates();
    model::RegisterTemplates();  // a second call keeps what is there
    for (const wxString& type : gum::Tree::TemplateTypes())
        EXPECT_TRUE(gum::Tree::HasTemplate(type)) << type;
    const struct {
        const char* key;
        // Type the element ends up with. A template may set one that differs from its key, as
        // "Pellan W44" does; for an unregistered type it is the requested text.
        const char* exType;
        std::size_t properties;  // of the built element itself
        std::size_t children;
    } cases[] = {
        {"Network adapter", "Network adapter", 7, 0},
        {"GEQ", "GEQ", 32, 0},
        {"PEQ", "PEQ", 1, 12},
        {"X-over", "X-over", 0, 2},
        {"Compressor", "Compressor", 11, 0},
        {"Limiter", "Limiter", 8, 0},
        {"FIR filter", "FIR filter", 4, 0},
        {"Sorvani-K² 26", "Sorvani-K² 26", 0, 5},
        {"Sorvani-K² 48", "Sorvani-K² 48", 0, 5},
        {"Sorvani-K³ 48", "Sorvani-K³ 48", 0, 5},
        {"Sorvani-T³ 10", "Sorvani-T³ 10", 0, 5},
        {"Pellan W44", "W44", 0, 5},
        {"Sorvani-M²", "Sorvani-M²", 0, 5},
        // Not registered: plain elements.
        {"Preset", "Preset", 0, 0},
        {"geq", "geq", 0, 0},
        {"W44", "W44", 0, 0},
    };
    // The lookup is exact: "geq" misses the GEQ template, and "W44" is an extended type but no
    // key, so both give empty elements.
    for (const auto& c : cases) {
        gum::Error err;
        const gum::ElementPtr element = gum::Tree::CreateElement("Name", wxString::FromUTF8(c.key), &err);
        ASSERT_TRUE(element) << c.key << ": " << err.GetMessage();
        EXPECT_EQ(element->GetName(), "Name");
        EXPECT_EQ(element->GetExType(), wxString::FromUTF8(c.exType)) << c.key;
        EXPECT_EQ(element->PropertyCount(), c.properties) << c.key;
        EXPECT_EQ(element->ElementCount(), c.children) << c.key;
    }
    gum::Shutdown();
}

}  // namespace

namespace {

// Who may write what, through the guarded setter as panes (5), the
// communication layer (6) and internal code (7) do.
TEST(DeviceModelAccess, WriteLevelsKeepMeasuredValuesToTheCommunicationLayer)
{
    gum::Init();
    gum::Tree* tree = gum::Tree::Get();
    const gum::ElementPtr devices = tree->GetElement(gum::DevicesPath);
    // GuardedSet finds its target by path in the tree, so the device and the network adapter have
    // to be inserted first.
    ASSERT_TRUE(gum::Tree::InsertElement(*devices, BuildK3_48Template("00ABCDEF")));
    ASSERT_TRUE(
        gum::Tree::InsertElement(*tree->GetElement(gum::LocalPath), BuildNetworkAdapterTemplate("eth0")));
    const gum::Path device = gum::DevicesPath + gum::Path("00ABCDEF");
    // A row is one write attempt: the target, the writer's level and whether the write may pass.
    // Two rows on one path show where access starts; About:Online refuses level 4 and accepts 5.
    const struct {
        gum::Path path;
        int level;
        bool allowed;
    } cases[] = {
        {device + gum::Path("Audio/Inputs/In A/Meter", "Peak"), 5, false},
        {device + gum::Path("Audio/Inputs/In A/Meter", "Peak"), 6, true},
        {device + gum::Path("Audio/Inputs/In A/Compressor", "Meter GR"), 5, false},
        {device + gum::Path("Audio/Outputs/Out 8/Limiter", "Peak GR"), 5, false},
        {device + gum::Path("Audio/Outputs/Out 8/Limiter", "Peak GR"), 6, true},
        {device + kPathSettingsAudioSyncCurrentSrc, 5, false},
        {device + kPathSettingsAudioSyncSyncOk, 5, false},
        {device + kPathSettingsNetworkMacAddress, 5, false},
        {device + kPathSettingsNetworkMacAddress, 6, true},
        {device + kPathAboutDeviceId, 5, false},
        {device + kPathAboutTemperature, 5, false},
        {device + kPathAboutVersionArm, 5, false},
        {device + kPathAboutOnline, 5, true},
        {device + kPathAboutOnline, 4, false},
        {device + kPathAboutAdvancedGanging, 5, true},
        {device + gum::Path("About", "Model"), 6, false},
        {device + gum::Path("About", "Model"), 7, true},
        {device + kPathIn[0] + kPathGainGain, 0, true},
        {device + kPathSettingsAudioSyncSourcesPrimary, 0, true},
        {gum::LocalPath + gum::Path("eth0", "IP address"), 0, false},
        {gum::LocalPath + gum::Path("eth0", "IP address"), 5, true},
        {gum::LocalPath + gum::Path("eth0", "Comm"), 0, true},
    };
    for (const auto& c : cases) {
        const gum::PropertyPtr property = tree->GetProperty(c.path);
        ASSERT_TRUE(property) << c.path.ToString();
        // A value the property does not hold yet, of its own type.
        wxString text;
        property->GetValue(text);
        bool flag = false;
        const bool isBool = property->GetTypeId() == gum::kTypeBool;
        if (isBool)
            property->GetValue(flag);
        gum::Error err;
        bool ok;
        // The value has to differ from the stored one, because writing the same value also fails,
        // with code 405, and would look like a missing right. A bool is inverted, a string gets an
        // "x" appended and a number is set to 1.
        if (isBool)
            ok = gum::GuardedSet<bool>(tree, c.level, nullptr, c.path, &gum::Property::SetValue, !flag, &err);
        else if (property->GetTypeId() == gum::kTypeString)
            ok = gum::GuardedSet<wxString>(tree, c.level, nullptr, c.path, &gum::Property::SetValue,
                                           text + "x", &err);
        else
            ok = gum::GuardedSet<int32_t>(tree, c.level, nullptr, c.path, &gum::Property::SetValue, 1, &err);
        EXPECT_EQ(ok, c.allowed) << c.path.ToString() << " at level " << c.level << ": " << err.GetMessage();
        if (!c.allowed) {
            // A refusal because of the level has code 411, which tells it from one caused by the
            // value or the path.
            EXPECT_EQ(err.GetCode(), 411) << c.path.ToString();
        }
    }
    gum::Shutdown();
}

}  // namespace
