/*
 * Turns element trees into vectors of text lines and reads the expected lines from files in the
 * same form, so that a test compares two vectors. Dump finds the starting element by its path and
 * hands it to DumpInto, which writes the element's line, then its properties, then its children,
 * in the order the containers give them. LoadExpected resolves includes and variables before it
 * returns, so its result can be compared directly. Both the comparison and DiffLines go by
 * position, which makes the order of properties and children part of what is tested.
 */
#include "tree_dump.h"

#include "gum/types.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace model_test {
namespace {

std::string Utf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

// The quotes keep an empty text, "", apart from the bare dash that marks a column without content.
// Quotes inside the text are not escaped.
std::string Quoted(const wxString& text)
{
    return "\"" + Utf8(text) + "\"";
}

std::string OrDash(const wxString& text)
{
    return text.empty() ? std::string("-") : Utf8(text);
}

// %g keeps six significant digits, so a float 0.1 widened to double prints as 0.1 and not with its
// rounding tail. Values that differ only beyond the sixth digit give the same text; an infinite
// limit prints as inf.
std::string Number(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

std::string Integer(int64_t value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%" PRId64, value);
    return buffer;
}

const char* TypeName(int32_t type)
{
    switch (type) {
    case gum::kTypeInt8: return "Int8";
    case gum::kTypeInt16: return "Int16";
    case gum::kTypeInt32: return "Int32";
    case gum::kTypeInt64: return "Int64";
    case gum::kTypeFloat32: return "Float32";
    case gum::kTypeFloat64: return "Float64";
    case gum::kTypeString: return "String";
    case gum::kTypeTrigger: return "Trigger";
    case gum::kTypeBool: return "Bool";
    case gum::kTypeEnum: return "Enum";
    case gum::kTypeVectorFloat32: return "Vector";
    case gum::kTypeHealth: return "Health";
    default: return "?";
    }
}

std::string Levels(const gum::Object& object)
{
    return std::to_string(object.GetReadLevel()) + "/" + std::to_string(object.GetWriteLevel());
}

// An empty parent path adds no slash: "" and "PEQ" give "PEQ", "PEQ" and "Band 1" give "PEQ/Band
// 1".
std::string Join(const std::string& a, const std::string& b)
{
    return a.empty() ? b : a + "/" + b;
}

// Without `full` the children get their own line only and the recursion stops there. The starting
// element shows an empty path as ".", but its properties keep the empty path, so their lines begin
// with "P :".
void DumpInto(const gum::Element& element, const std::string& path, bool full,
              std::vector<std::string>& lines)
{
    lines.push_back(ElementLine(element, path.empty() ? "." : path));
    for (const auto& entry : element.GetProperties())
        lines.push_back(PropertyLine(*entry.ptr, path));
    for (const auto& entry : element.GetElements()) {
        const std::string childPath = Join(path, Utf8(entry.ptr->GetName()));
        if (full)
            DumpInto(*entry.ptr, childPath, true, lines);
        else
            lines.push_back(ElementLine(*entry.ptr, childPath));
    }
}

}  // namespace

std::string ElementLine(const gum::Element& element, const std::string& path)
{
    return "E " + path + " | " + OrDash(element.GetExType()) + " | " + Levels(element) + " | " +
           Quoted(element.GetDescription());
}

std::string PropertyLine(const gum::Property& property, const std::string& elementPath)
{
    const int32_t type = property.GetTypeId();
    // A column that does not apply to the type keeps its dash; a type that no branch handles, such
    // as a trigger, shows dashes for value, default, limits and choices.
    std::string value = "-", def = "-", limits = "-", unit = "-", choices = "-";
    if (type == gum::kTypeBool) {
        bool v = false, d = false;
        property.GetValue(v);
        property.GetDefault(d);
        value = v ? "true" : "false";
        def = d ? "true" : "false";
    } else if (type == gum::kTypeEnum) {
        int32_t v = 0, d = 0;
        property.GetValue(v);
        property.GetDefault(d);
        value = Integer(v);
        def = Integer(d);
        wxArrayString list;
        property.GetChoices(list);
        choices = "[";
        for (std::size_t i = 0; i < list.size(); ++i)
            choices += (i ? "; " : "") + Utf8(list[i]);
        choices += "]";
    } else if (type == gum::kTypeString) {
        wxString v, d;
        property.GetValue(v);
        property.GetDefault(d);
        value = Quoted(v);
        def = Quoted(d);
    } else if (type == gum::kTypeFloat32 || type == gum::kTypeFloat64) {
        // Read through the class: an infinite limit does not fit the typed
        // getters' range test.
        double v = 0, d = 0, lo = 0, hi = 0;
        // The two classes are tried in turn, as the type of the limits follows the class; float
        // values widen to double without loss.
        if (const auto* f = dynamic_cast<const gum::PropertyNumeric<float>*>(&property)) {
            v = f->Value(), d = f->Default(), lo = f->Min(), hi = f->Max();
        } else if (const auto* f = dynamic_cast<const gum::PropertyNumeric<double>*>(&property)) {
            v = f->Value(), d = f->Default(), lo = f->Min(), hi = f->Max();
        }
        value = Number(v);
        def = Number(d);
        limits = Number(lo) + ".." + Number(hi);
    } else if (gum::IsNumericType(static_cast<uint32_t>(type))) {
        // The float types were taken by the branch above, so 64 bits are wide enough for the
        // integer types listed in TypeName.
        int64_t v = 0, d = 0, lo = 0, hi = 0;
        property.GetValue(v);
        property.GetDefault(d);
        property.GetMin(lo);
        property.GetMax(hi);
        value = Integer(v);
        def = Integer(d);
        limits = Integer(lo) + ".." + Integer(hi);
    } else if (type == gum::kTypeVectorFloat32) {
        std::vector<float> v;
        property.GetValue(v);
        value = "[";
        for (std::size_t i = 0; i < v.size(); ++i)
            value += (i ? ", " : "") + Number(v[i]);
        value += "]";
    } else if (type == gum::kTypeHealth) {
        // A std::set iterates in ascending order, so the text does not depend on the order in
        // which the codes were raised.
        std::set<int> codes;
        property.GetValue(codes);
        value = "{";
        bool first = true;
        for (int code : codes) {
            value += (first ? "" : ", ") + Integer(code);
            first = false;
        }
        value += "}";
    }
    // A dash means that there is no unit; a unit with an empty text shows as "".
    if (property.HasUnit()) {
        wxString text;
        property.GetUnit(text);
        unit = Quoted(text);
    }
    return "P " + elementPath + ":" + Utf8(property.GetName()) + " | " + TypeName(type) + " | " +
           OrDash(property.GetExType()) + " | " + Levels(property) + " | " + value + " | " + def + " | " +
           limits + " | " + unit + " | " + choices + " | " + Quoted(property.GetDescription());
}

std::vector<std::string> Dump(const gum::Element& device, const std::string& relPath, bool full)
{
    std::vector<std::string> lines;
    const gum::Element* element = &device;
    std::stringstream parts(relPath);
    std::string part;
    // Owns the element that the raw pointer refers to. On each step GetElement runs on the old
    // element before the assignment releases it.
    gum::ElementPtr holder;
    while (!relPath.empty() && std::getline(parts, part, '/')) {
        holder = element->GetElement(wxString::FromUTF8(part.c_str()));
        if (!holder)
            return lines;
        element = holder.get();
    }
    // The lines carry relPath in front, so a subtree's paths stay relative to the device and not
    // to the starting element.
    DumpInto(*element, relPath, full, lines);
    return lines;
}

std::vector<std::string> LoadExpected(const std::string& file, const std::map<std::string, std::string>& vars)
{
    // Without the variable the folder is looked up from the current working directory.
    const char* root = std::getenv("SD_SOURCE_DIR");
    const std::string dir = std::string(root ? root : ".") + "/tests/model/expected/";
    std::ifstream in(dir + file);
    if (!in)
        throw std::runtime_error("cannot read expectation file " + dir + file);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        // Only a '#' in the first column marks a comment; later in a line it is ordinary text.
        if (line.empty() || line[0] == '#')
            continue;
        // rfind with position 0 tests for the prefix only. "@include " has nine characters, hence
        // the substr(9) below.
        if (line.rfind("@include ", 0) == 0) {
            std::istringstream words(line.substr(9));
            std::string other;
            words >> other;
            std::string prefix;
            // The prefix is the rest of the line and may hold blanks: "@include peq.txt Out A/PEQ"
            // reads peq.txt with ${P} as "Out A/PEQ". It is taken as written, and without one ${P}
            // becomes empty.
            std::getline(words >> std::ws, prefix);
            // A copy, so the new P holds for the included file only, while the other variables
            // pass through to it.
            auto inner = vars;
            inner["P"] = prefix;
            for (const std::string& included : LoadExpected(other, inner))
                lines.push_back(included);
            continue;
        }
        for (const auto& [name, text] : vars) {
            const std::string key = "${" + name + "}";
            // The search resumes behind the inserted text; a value that contains its own key would
            // otherwise be replaced without end.
            for (std::size_t at = line.find(key); at != std::string::npos;
                 at = line.find(key, at + text.size()))
                line.replace(at, key.size(), text);
        }
        lines.push_back(line);
    }
    return lines;
}

std::string DiffLines(const std::vector<std::string>& expected, const std::vector<std::string>& actual)
{
    std::ostringstream out;
    int shown = 0;
    const std::size_t n = std::max(expected.size(), actual.size());
    for (std::size_t i = 0; i < n && shown < 8; ++i) {
        const std::string e = i < expected.size() ? expected[i] : "<none>";
        const std::string a = i < actual.size() ? actual[i] : "<none>";
        if (e != a) {
            out << "line " << i + 1 << "\n  expected: " << e << "\n  actual:   " << a << "\n";
            ++shown;
        }
    }
    if (expected.size() != actual.size())
        out << expected.size() << " lines expected, " << actual.size() << " dumped\n";
    return out.str();
}

// Starts with the element's own properties but adds 1 only for each child. An element with 2
// properties and one child with 3 gives 1 element and 5 properties.
Counts CountBelow(const gum::Element& element)
{
    Counts counts;
    counts.properties = element.PropertyCount();
    for (const auto& entry : element.GetElements()) {
        const Counts below = CountBelow(*entry.ptr);
        counts.elements += 1 + below.elements;
        counts.properties += below.properties;
    }
    return counts;
}

}  // namespace model_test
