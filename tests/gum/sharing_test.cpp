// Texts and choice lists shared between objects, and the compact element
// containers: a change to one object must never show in another, and the
// containers must find, order and index entries at every size.
#include "gum/choices.h"
#include "gum/element.h"
#include "gum/shared_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <thread>

namespace gum {
namespace {

wxArrayString ChoicesOf(const Property& p)
{
    wxArrayString out;
    EXPECT_TRUE(p.GetChoices(out));
    return out;
}

wxArrayString Texts(std::initializer_list<const char*> texts)
{
    wxArrayString out;
    for (const char* t : texts)
        out.Add(t);
    return out;
}

std::shared_ptr<PropertyEnum> FilterType(const wxString& name)
{
    auto p = std::make_shared<PropertyEnum>(name);
    for (const char* c : {"Bell", "Low shelf", "High shelf", "Notch"})
        p->AddChoice(c);
    p->SetValue(2);
    return p;
}

TEST(SharingTest, EqualTextsAreOneStoredTextAndStayIndependent)
{
    const SharedText a(wxString::FromUTF8("Temperature in °C"));
    const SharedText b(wxString::FromUTF8("Temperature in °C"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(&a.Text(), &b.Text());
    EXPECT_NE(a, SharedText("temperature in °C"));
    EXPECT_TRUE(SharedText(wxString()).IsEmpty());
    EXPECT_EQ(SharedText(), SharedText(""));

    // Two objects with the same description, extended type and unit: changing
    // one leaves the other as it was.
    PropertyFloat32 left("Gain", "Level"), right("Gain", "Level");
    for (PropertyFloat32* p : {&left, &right}) {
        ASSERT_TRUE(p->SetDescription("Gain of the channel"));
        ASSERT_TRUE(p->SetUnit("dB"));
    }
    EXPECT_EQ(&left.GetDescription(), &right.GetDescription());
    EXPECT_TRUE(left.SetDescription("Another text"));
    EXPECT_TRUE(left.SetExType("Other"));
    EXPECT_TRUE(left.SetUnit("%"));
    EXPECT_EQ(right.GetDescription(), "Gain of the channel");
    EXPECT_EQ(right.GetExType(), "Level");
    EXPECT_EQ(right.Unit(), "dB");
    // The same unit again is still "unchanged".
    Error err;
    EXPECT_FALSE(right.SetUnit("dB", &err));
    EXPECT_EQ(err.m_code, 405);
    // Extended types compare by text for copying.
    EXPECT_FALSE(left.CanCopy(std::make_shared<PropertyFloat32>(right)));
    EXPECT_TRUE(right.CanCopy(std::make_shared<PropertyFloat32>("x", "Level")));
}

TEST(SharingTest, EnumsWithEqualChoicesShareOneListUntilOneChanges)
{
    const auto a = FilterType("Type");
    const auto b = FilterType("Type");
    EXPECT_EQ(&a->Choices(), &b->Choices());

    // Each kind of change gives the changed property its own list; the other
    // keeps its choices, its index and its text.
    struct Case {
        const char* what;
        std::function<void(Property&)> change;
        wxArrayString changed;
    };
    const Case cases[] = {
        {"add", [](Property& p) { EXPECT_TRUE(p.AddChoice("All pass")); },
         Texts({"Bell", "Low shelf", "High shelf", "Notch", "All pass"})},
        {"remove", [](Property& p) { EXPECT_TRUE(p.RemoveChoice("Low shelf")); },
         Texts({"Bell", "High shelf", "Notch"})},
        {"clear", [](Property& p) { EXPECT_TRUE(p.ClearChoices()); }, wxArrayString()},
    };
    for (const Case& c : cases) {
        const auto original = FilterType("Type");
        const auto changed = std::static_pointer_cast<PropertyEnum>(original->Clone());
        ASSERT_EQ(&original->Choices(), &changed->Choices()) << c.what;
        c.change(*changed);
        EXPECT_EQ(ChoicesOf(*changed), c.changed) << c.what;
        EXPECT_EQ(ChoicesOf(*original), Texts({"Bell", "Low shelf", "High shelf", "Notch"})) << c.what;
        wxString text;
        ASSERT_TRUE(original->GetValue(text));
        EXPECT_EQ(text, "High shelf") << c.what;
        int32_t max = 0;
        ASSERT_TRUE(original->GetMax(max));
        EXPECT_EQ(max, 4) << c.what;
    }

    // A refused change changes nothing, and a property that comes back to the
    // same choices finds the shared list again.
    const auto c = FilterType("Type");
    EXPECT_FALSE(c->AddChoice("Bell"));
    EXPECT_FALSE(c->RemoveChoice("Peak"));
    EXPECT_EQ(&c->Choices(), &a->Choices());
    ASSERT_TRUE(c->RemoveChoice("Notch"));
    EXPECT_NE(&c->Choices(), &a->Choices());
    ASSERT_TRUE(c->AddChoice("Notch"));
    EXPECT_EQ(&c->Choices(), &a->Choices());
}

TEST(SharingTest, GivenListIsSharedAndResetsTheSelection)
{
    const ChoiceListPtr list = MakeChoiceList({"Analog", "AES-3", "Analog", "Dante"});
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 3u);  // the repeated text is left out
    EXPECT_EQ(list, MakeChoiceList({"Analog", "AES-3", "Dante"}));
    EXPECT_FALSE(MakeChoiceList({}));

    PropertyEnum a("Out 12 mode"), b("Out 34 mode");
    ASSERT_TRUE(a.AddChoice("Old"));
    ASSERT_TRUE(a.SetValue(0));
    a.SetChoices(list);
    b.SetChoices(list);
    EXPECT_EQ(&a.Choices(), &b.Choices());
    EXPECT_EQ(a.Index(), -1);
    EXPECT_EQ(a.DefaultIndex(), 0);
    EXPECT_EQ(ChoicesOf(a), Texts({"Analog", "AES-3", "Dante"}));
    ASSERT_TRUE(a.SetValue(wxString("Dante")));
    ASSERT_TRUE(a.AddChoice("ADAT"));
    EXPECT_EQ(ChoicesOf(b), Texts({"Analog", "AES-3", "Dante"}));
    EXPECT_EQ(list->size(), 3u);
    b.SetChoices(nullptr);
    EXPECT_TRUE(b.Choices().empty());
}

TEST(SharingTest, ChoiceListsGoAwayWithTheirLastProperty)
{
    const std::size_t before = SharedChoiceListCount();
    {
        auto p = std::make_shared<PropertyEnum>("Mode");
        for (const char* c : {"SharingTest one", "SharingTest two", "SharingTest three"})
            p->AddChoice(c);
        const auto clone = p->Clone();
        EXPECT_EQ(SharedChoiceListCount(), before + 1);  // the shorter lists went on the way
    }
    EXPECT_EQ(SharedChoiceListCount(), before);
}

// The container against a plain list of names, through many random
// insertions, removals, renames and moves that cross the size where the
// container starts to keep an index.
TEST(SharingTest, ContainerKeepsOrderAndFindsByNameAtEverySize)
{
    std::mt19937 random(7);
    Element parent("Devices", "Folder");
    std::vector<wxString> model;
    auto name = [](int i) { return wxString::Format("Dev %d", i); };
    auto check = [&](int step) {
        std::vector<wxString> listed;
        for (const auto& entry : parent.GetElements()) {
            listed.push_back(entry->GetName());
            ASSERT_EQ(entry.name, entry->GetNameId()) << step;
        }
        ASSERT_EQ(listed, model) << step;
        for (const wxString& n : model)
            ASSERT_TRUE(parent.GetElement(n)) << step << " " << n;
    };
    int next = 0;
    std::size_t largest = 0, smallestAfterLargest = 1000;
    for (int step = 0; step < 600; ++step) {
        // Grows past the indexed size, shrinks back below it, grows again.
        const bool growing = step < 200 || step >= 400;
        int action = static_cast<int>(random() % 10);
        if (!growing && action < 5)
            action = 5 + action % 2;
        const std::size_t size = model.size();
        if (action < 5 || size < 2) {
            const wxString n = name(next++);
            ASSERT_TRUE(parent.InsertElement(std::make_shared<Element>(n)));
            model.push_back(n);
        } else if (action < 7) {
            const std::size_t pos = random() % size;
            ASSERT_TRUE(action == 5 ? parent.RemoveElement(model[pos])
                                    : parent.RemoveElement(parent.GetElement(model[pos])));
            EXPECT_FALSE(parent.GetElement(model[pos]));
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(pos));
        } else if (action == 7) {
            const std::size_t pos = random() % size;
            const wxString renamed = name(next++);
            ASSERT_TRUE(parent.SetElementName(model[pos], renamed));
            EXPECT_FALSE(parent.GetElement(model[pos]));
            model[pos] = renamed;
        } else if (action == 8) {
            const std::size_t pos = random() % size;
            ASSERT_TRUE(parent.MoveElementLast(model[pos]));
            std::rotate(model.begin() + static_cast<std::ptrdiff_t>(pos),
                        model.begin() + static_cast<std::ptrdiff_t>(pos) + 1, model.end());
        } else {
            const std::size_t from = random() % size, to = random() % size;
            ASSERT_TRUE(parent.MoveElementBefore(model[from], model[to]));
            if (from != to) {
                const wxString moved = model[from], before = model[to];
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(from));
                model.insert(std::find(model.begin(), model.end(), before), moved);
            }
        }
        check(step);
        largest = std::max(largest, model.size());
        if (step >= 200 && step < 400)
            smallestAfterLargest = std::min(smallestAfterLargest, model.size());
        // Names never inserted, and names of removed entries, are not found.
        ASSERT_FALSE(parent.GetElement(name(next + 1)));
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(largest, 2 * Element::ElementContainer::kIndexedSize);
    EXPECT_LT(smallestAfterLargest, Element::ElementContainer::kIndexedSize);
}

// Templates may be built on several threads at once: texts and choice lists
// are made through their pools from every thread, while names are interned
// too. Run under ThreadSanitizer by scripts/tsan.
TEST(SharingTest, BuildingOnSeveralThreadsSharesTheSameTextsAndLists)
{
    constexpr int kThreads = 4;
    std::vector<ElementPtr> built(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &built] {
            auto root = std::make_shared<Element>(wxString::Format("Thread %d", t), "Folder");
            for (int band = 1; band <= 40; ++band) {
                auto e = std::make_shared<Element>(wxString::Format("Band %d", band), "PEQ band");
                e->SetDescription(wxString::Format("Band %d of the equaliser", band % 8));
                auto type = FilterType("Type");
                type->SetDescription("Filter type");
                e->InsertProperty(type);
                auto gain = std::make_shared<PropertyFloat32>("Gain");
                gain->SetUnit("dB");
                e->InsertProperty(gain);
                root->InsertElement(e);
            }
            built[t] = root;
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (int t = 1; t < kThreads; ++t) {
        const ElementPtr a = built[0]->GetElement("Band 9"), b = built[t]->GetElement("Band 9");
        ASSERT_TRUE(a && b);
        EXPECT_EQ(&a->GetDescription(), &b->GetDescription());
        EXPECT_EQ(&a->GetExType(), &b->GetExType());
        const auto ta = std::static_pointer_cast<PropertyEnum>(a->GetProperty("Type"));
        const auto tb = std::static_pointer_cast<PropertyEnum>(b->GetProperty("Type"));
        EXPECT_EQ(&ta->Choices(), &tb->Choices());
        EXPECT_EQ(&a->GetProperty("Gain")->GetDescription(), &b->GetProperty("Gain")->GetDescription());
    }
}

}  // namespace
}  // namespace gum
