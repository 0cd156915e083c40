// The property dialog.
#include <cmath>
#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "browser_fixture.h"
#include "gumctrl/gumpropertydialog.h"

namespace gctest {
namespace {

using gum::GumPropertyDialog;

// Exercises the property dialog against a property tree: a test seeds the model through the
// writer, opens the dialog on a path, edits fields and calls TransferDataFromWindow, which plays
// the part of OK. A path that already has a property gives edit mode; a free path gives add mode.
// Outcomes are read back from the fields, from the model and from the records gathered in the log.
// The log lasts for the whole test, so a step that follows a refused save clears it before
// comparing records.
class PropertyDialog : public BrowserTest {
protected:
    // The dialog isn't shown here, so the init event with which wxWidgets would load the fields
    // never comes; the explicit TransferDataToWindow takes its place. The caller owns the dialog,
    // which is deleted with the pointer.
    std::unique_ptr<GumPropertyDialog> Open(const gum::Path& path)
    {
        auto d = std::make_unique<GumPropertyDialog>(frame, path);
        d->TransferDataToWindow();
        return d;
    }
    // The user picks a type in the list.
    static void PickType(GumPropertyDialog& d, int type)
    {
        // SetSelection sends no event, so the selection alone would leave the dialog unaware of
        // the new type; the event is built and sent by hand below.
        d.TypeList()->SetSelection(type);
        wxCommandEvent e(wxEVT_COMBOBOX, GumPropertyDialog::ID_TYPE);
        e.SetInt(type);
        e.SetEventObject(d.TypeList());
        d.TypeList()->ProcessWindowEvent(e);
    }
    // "current min max default" as the numeric fields show them.
    static wxString Numbers(const GumPropertyDialog& d)
    {
        // Compares the displayed text and not the numbers, so the count of decimals is tested too:
        // "-100.0" differs from "-100".
        return d.CurrentField()->GetTextValue() + " " + d.MinField()->GetTextValue() + " " +
               d.MaxField()->GetTextValue() + " " + d.DefaultField()->GetTextValue();
    }
    // The model's own message for an operation.
    template <typename Op>
    static wxString MessageOf(Op op)
    {
        // The operation really runs, so it must be one that the model refuses; a successful one
        // would change the tree before the dialog is opened. Taking the text from the model keeps
        // its wording out of the tests.
        gum::Error e;
        op(&e);
        return e.GetMessage();
    }
    ErrorLog log;
};

TEST_F(PropertyDialog, LoadsEachValueGroupInEditMode)
{
    // The limits go in before the values, and -10..20 holds both 5 and 3. The four numbers all
    // differ, so a field loaded from the wrong getter shows up in "5 -10 20 3".
    ASSERT_TRUE(Set<int64_t>(P("I8"), -10, &gum::Property::SetMin));
    ASSERT_TRUE(Set<int64_t>(P("I8"), 20, &gum::Property::SetMax));
    ASSERT_TRUE(Set<int64_t>(P("I8"), 5));
    ASSERT_TRUE(Set<int64_t>(P("I8"), 3, &gum::Property::SetDefault));
    ASSERT_TRUE(writer->SetPropertyUnit(P("I8"), "dB"));
    ASSERT_TRUE(writer->SetPropertyDescription(P("I8"), "A small number"));
    ASSERT_TRUE(writer->SetPropertyWriteLevel(P("I8"), 4));
    ASSERT_TRUE(Set<wxString>(P("Text"), "now"));
    ASSERT_TRUE(Set<wxString>(P("Text"), "then", &gum::Property::SetDefault));
    ASSERT_TRUE(Set<bool>(P("Flag"), false));
    ASSERT_TRUE(Set<double>(P("F64"), 2.5));

    const struct {
        const char* name;
        int type;
        bool numbers, texts;
        const char* shown;  // numeric fields, or "current|default" of the text fields
    } cases[] = {
        {"I8", 0, true, false, "5 -10 20 3"}, {"F64", 5, true, false, "2.5 -100.0 100.0 0.0"},
        {"Text", 6, false, true, "now|then"}, {"Flag", 9, false, true, "false|true"},
        {"Mode", 10, true, false, "0 0 0 0"},  // no value fields: as created
    };
    for (const auto& c : cases) {
        auto d = Open(P(c.name));
        EXPECT_EQ(d->GetTitle(), "Edit property") << c.name;
        EXPECT_FALSE(d->IsAddMode());
        EXPECT_FALSE(d->TypeList()->IsEnabled());
        EXPECT_EQ(d->TypeList()->GetSelection(), c.type) << c.name;
        EXPECT_EQ(d->NameField()->GetValue(), c.name);
        EXPECT_EQ(d->IsNumberGroupShown(), c.numbers) << c.name;
        EXPECT_EQ(d->IsStringGroupShown(), c.texts) << c.name;
        const wxString shown =
            c.texts ? d->TextCurrentField()->GetValue() + "|" + d->TextDefaultField()->GetValue()
                    : Numbers(*d);
        EXPECT_EQ(shown, c.shown) << c.name;
    }
    auto d = Open(P("I8"));
    EXPECT_EQ(d->UnitField()->GetValue(), "dB");
    EXPECT_EQ(d->DescriptionField()->GetValue(), "A small number");
    EXPECT_EQ(d->WriteField()->GetTextValue(), "4");
    // The read level was never set, so it shows 0 beside the 4 of the write level; swapped fields
    // would fail.
    EXPECT_EQ(d->ReadField()->GetTextValue(), "0");
    // Current and Default stay inside the property's limits.
    EXPECT_EQ(d->CurrentField()->GetMin(), -10);
    EXPECT_EQ(d->DefaultField()->GetMax(), 20);
    // OK without a change closes and logs nothing.
    EXPECT_TRUE(d->TransferDataFromWindow());
    // The log hasn't been cleared since the start, so this also demands that opening a dialog for
    // each case above was silent.
    EXPECT_TRUE(log.Records().empty());
    EXPECT_EQ(Get<int64_t>(P("I8")), 5);
}

TEST_F(PropertyDialog, AddsAPropertyOfTheChosenType)
{
    auto d = Open(P("Added"));
    EXPECT_EQ(d->GetTitle(), "Add a property");
    EXPECT_TRUE(d->IsAddMode());
    EXPECT_TRUE(d->TypeList()->IsEnabled());
    EXPECT_EQ(d->TypeList()->GetValue(), "8-bit integer");
    EXPECT_TRUE(d->IsNumberGroupShown());
    // The limits start as the full range of the chosen type, here -128..127 for 8 bits.
    EXPECT_EQ(Numbers(*d), "0 -128 127 0");
    EXPECT_EQ(d->ReadField()->GetTextValue() + " " + d->WriteField()->GetTextValue(), "0 0");

    // Kept to show that the dialog is resized when the text fields replace the numeric ones.
    const wxSize numeric = d->GetSize();
    PickType(*d, 6);
    EXPECT_TRUE(d->IsStringGroupShown());
    EXPECT_FALSE(d->IsNumberGroupShown());
    EXPECT_NE(d->GetSize(), numeric);
    PickType(*d, 1);
    EXPECT_TRUE(d->IsNumberGroupShown());
    EXPECT_EQ(d->MinField()->GetTextValue() + " " + d->MaxField()->GetTextValue(), "-32768 32767");
    PickType(*d, 4);
    EXPECT_EQ(d->CurrentField()->GetIncrement(), 0.1);
    EXPECT_EQ(d->CurrentField()->GetDigits(), 1u);
    EXPECT_EQ(d->CurrentField()->GetTextValue(), "0.0");
    PickType(*d, 3);
    EXPECT_EQ(d->CurrentField()->GetIncrement(), 1);
    EXPECT_EQ(d->CurrentField()->GetDigits(), 0u);
    // This is 2^63 - 1. A double would round it up to 9223372036854775808, so the field has to
    // handle integers without going through one.
    EXPECT_EQ(d->MaxField()->GetTextValue(), "9223372036854775807");

    PickType(*d, 5);
    d->NameField()->SetValue("Added");
    d->ExTypeField()->SetValue("Level");
    d->UnitField()->SetValue("V");
    // The value has two decimals although a fresh floating-point field shows one; it must reach
    // the model as 1.25, not rounded.
    d->CurrentField()->CommitText("1.25");
    d->ReadField()->CommitText("2");
    ASSERT_TRUE(d->TransferDataFromWindow());
    // Starting at 99 makes sure that the expected 5 and 2 come from the getters.
    uint32_t type = 99, read = 99;
    ASSERT_TRUE(writer->GetPropertyType(P("Added"), type));
    EXPECT_EQ(type, 5u);
    EXPECT_EQ(Get<double>(P("Added")), 1.25);
    ASSERT_TRUE(writer->GetPropertyReadLevel(P("Added"), read));
    EXPECT_EQ(read, 2u);
    wxString unit;
    ASSERT_TRUE(writer->GetPropertyUnit(P("Added"), unit));
    EXPECT_EQ(unit, "V");
    EXPECT_TRUE(log.Records().empty());
}

TEST_F(PropertyDialog, TheValuesFollowTheLimits)
{
    auto d = Open(P("New"));
    d->CurrentField()->CommitText("5");
    d->DefaultField()->CommitText("-3");
    d->MinField()->CommitText("10");  // raises Current and Default
    EXPECT_EQ(Numbers(*d), "10 10 127 10");
    // The lower bound of the Max field moves along with Min, which is why the 0 committed next
    // ends up as 10.
    EXPECT_EQ(d->MaxField()->GetMin(), 10);
    d->MaxField()->CommitText("0");  // never below Min
    EXPECT_EQ(d->MaxField()->GetTextValue(), "10");
    d->MaxField()->CommitText("50");
    d->CurrentField()->CommitText("60");  // never above Max
    EXPECT_EQ(d->CurrentField()->GetTextValue(), "50");
    // Current stands at 50 and is pulled down to 20; Default is 10, already inside 10..20, and
    // stays.
    d->MaxField()->CommitText("20");  // lowers it
    EXPECT_EQ(Numbers(*d), "20 10 20 10");
    d->MinField()->CommitText("30");  // never above Max
    EXPECT_EQ(d->MinField()->GetTextValue(), "20");
}

TEST_F(PropertyDialog, ReportsWhatItCouldNotSaveAndStaysOpen)
{
    const wxString prefix = "Error while updating the property: ";
    // A name in use: the step's record and the closing record; then a retry.
    {
        // Tries the same rename directly to learn the message. It is refused, so I8 keeps its name
        // and the dialog can open on it.
        const wxString taken =
            MessageOf([&](gum::Error* e) { return writer->SetPropertyName(P("I8"), "I16", e); });
        auto d = Open(P("I8"));
        d->NameField()->SetValue("I16");
        EXPECT_FALSE(d->TransferDataFromWindow());
        EXPECT_EQ(log.Count(prefix + taken), 2) << taken;
        EXPECT_TRUE(tree->PropertyExists(P("I8")));
        // The retry uses the same dialog, which must still refer to I8 after the refused save. Its
        // path follows the name only once the rename succeeds.
        d->NameField()->SetValue("Byte");
        log.Clear();
        EXPECT_TRUE(d->TransferDataFromWindow());
        EXPECT_EQ(d->GetPath(), P("Byte"));
        EXPECT_TRUE(log.Records().empty());
    }
    // Adding a name in use.
    {
        const wxString taken =
            MessageOf([&](gum::Error* e) { return writer->AddProperty(kBrowser, 6, "Text", "", e); });
        auto d = Open(P("Fresh"));
        // The taken name is entered after opening, because opening on P("Text") itself would give
        // edit mode.
        d->NameField()->SetValue("Text");
        log.Clear();
        EXPECT_FALSE(d->TransferDataFromWindow());
        EXPECT_EQ(log.Records(), std::vector<wxString>{"Error while creating a new property: " + taken});
    }
    // A property the dialog may not write: nothing written, all reported.
    {
        ASSERT_TRUE(writer->SetPropertyWriteLevel(P("Text"), gum::kLevelInternal));
        auto d = Open(P("Text"));
        d->DescriptionField()->SetValue("changed");
        log.Clear();
        EXPECT_FALSE(d->TransferDataFromWindow());
        const wxString denied = prefix + "insufficient access rights";
        EXPECT_EQ(log.Records(), (std::vector<wxString>{denied, denied, denied}));
        // The "?" covers a failing getter as well: an empty result proves both that the
        // description was read and that it wasn't changed.
        wxString description = "?";
        writer->GetPropertyDescription(P("Text"), description);
        EXPECT_EQ(description, "");
    }
    // A write level above the dialog's own locks nobody out.
    {
        auto d = Open(P("F32"));
        d->WriteField()->CommitText("7");
        d->CurrentField()->CommitText("12.5");
        log.Clear();
        // A refused step makes the result false but doesn't stop the others: the level stays 0
        // while 12.5 is written.
        EXPECT_FALSE(d->TransferDataFromWindow());
        EXPECT_TRUE(log.Contains(prefix + "can't change the access right to a higher level than your own"));
        uint32_t level = 99;
        ASSERT_TRUE(writer->GetPropertyWriteLevel(P("F32"), level));
        EXPECT_EQ(level, 0u);
        EXPECT_EQ(Get<float>(P("F32")), 12.5f);           // what could be saved, is
        EXPECT_EQ(d->WriteField()->GetTextValue(), "7");  // the user's input stays
        // The dialog's own level lies between the two inputs: 7 was refused, 5 is accepted. The
        // same dialog can save again after the correction.
        d->WriteField()->CommitText("5");
        EXPECT_TRUE(d->TransferDataFromWindow());
        ASSERT_TRUE(writer->GetPropertyWriteLevel(P("F32"), level));
        EXPECT_EQ(level, 5u);
    }
}

TEST_F(PropertyDialog, KeepsNumbersExactAndWritesLimitsInAWorkingOrder)
{
    // 2^60 + 1 needs 61 bits, more than the 53 of a double, which would drop the final 1 and give
    // 1152921504606846976.
    const int64_t big = (int64_t(1) << 60) + 1;
    ASSERT_TRUE(Set<float>(P("F32"), 0.123456789f));
    ASSERT_TRUE(Set<double>(P("F64"), 0.123456789));
    ASSERT_TRUE(Set<int64_t>(P("I64"), big));
    // Each dialog is saved untouched; a value rounded for display and then written back would be
    // caught below.
    for (const char* name : {"F32", "F64", "I64"}) {
        auto d = Open(P(name));
        EXPECT_TRUE(d->TransferDataFromWindow()) << name;
    }
    // Exact comparison is intended here: a tolerance would hide the rounding this test looks for.
    EXPECT_EQ(Get<float>(P("F32")), 0.123456789f);
    EXPECT_EQ(Get<double>(P("F64")), 0.123456789);
    EXPECT_EQ(Get<int64_t>(P("I64")), big);
    EXPECT_EQ(Open(P("F64"))->CurrentField()->GetTextValue(), "0.123456789");
    EXPECT_EQ(Open(P("I64"))->CurrentField()->GetTextValue(), "1152921504606846977");

    // A float without limits keeps them open (the model gives no value for
    // an open limit; the field shows the type's end instead).
    ASSERT_TRUE(writer->AddProperty(kBrowser, 4, "Open", ""));
    EXPECT_TRUE(Open(P("Open"))->TransferDataFromWindow());
    // Reads the limits from the property object, where an open limit is an infinity. The cast
    // gives null for another type, hence the assertion before use.
    const auto open = std::dynamic_pointer_cast<gum::PropertyFloat32>(tree->GetProperty(P("Open")));
    ASSERT_TRUE(open);
    EXPECT_TRUE(std::isinf(open->Min()) && std::isinf(open->Max()));

    // 0..10 to 20..30: the maximum goes first.
    ASSERT_TRUE(Set<int64_t>(P("I32"), 0, &gum::Property::SetMin));
    ASSERT_TRUE(Set<int64_t>(P("I32"), 10, &gum::Property::SetMax));
    auto d = Open(P("I32"));
    // Max is entered first because the Min field can't pass the current maximum of 10. Saving has
    // the same constraint: writing 20 as minimum while the maximum is still 10 would cross the
    // limits.
    d->MaxField()->CommitText("30");
    d->MinField()->CommitText("20");
    ASSERT_TRUE(d->TransferDataFromWindow());
    EXPECT_EQ(Get<int64_t>(P("I32"), &gum::Property::GetMin), 20);
    EXPECT_EQ(Get<int64_t>(P("I32"), &gum::Property::GetMax), 30);
    // No current value was entered; it was raised to the new minimum.
    EXPECT_EQ(Get<int64_t>(P("I32")), 20);
    // And back down: the minimum first.
    d = Open(P("I32"));
    // Going from 20..30 to -5..-1, a maximum of -1 written first would fall below the old minimum
    // of 20.
    d->MinField()->CommitText("-5");
    // ChangeValue sends no text event, so the "-1" is still uncommitted when the save starts and
    // has to be picked up there.
    d->MaxField()->GetText()->ChangeValue("-1");  // typed, OK pressed before leaving the field
    ASSERT_TRUE(d->TransferDataFromWindow());
    EXPECT_EQ(Get<int64_t>(P("I32"), &gum::Property::GetMin), -5);
    EXPECT_EQ(Get<int64_t>(P("I32"), &gum::Property::GetMax), -1);
    EXPECT_TRUE(log.Records().empty());
}

TEST_F(PropertyDialog, ShowsSecretsInPasswordFieldsOnly)
{
    const gum::Path password = device + gum::Path("Security", "Password");
    ASSERT_TRUE(Set<wxString>(password, "hunter2"));
    auto d = Open(password);
    EXPECT_TRUE(d->AreValuesMasked());
    EXPECT_TRUE(d->TextCurrentField()->HasFlag(wxTE_PASSWORD));
    EXPECT_TRUE(d->TextDefaultField()->HasFlag(wxTE_PASSWORD));
    EXPECT_TRUE(d->IsStringGroupShown());
    EXPECT_TRUE(d->TextCurrentField()->IsShown());
    EXPECT_EQ(d->TextCurrentField()->GetValue(), "hunter2");
    d->TextCurrentField()->SetValue("swordfish");
    ASSERT_TRUE(d->TransferDataFromWindow());
    EXPECT_EQ(Get<wxString>(password), "swordfish");
    // Records as such are allowed, but none may contain the new value.
    for (const wxString& r : log.Records())
        EXPECT_EQ(r.Find("swordfish"), wxNOT_FOUND);

    // A property being added as a secret.
    auto a = Open(P("Pin"));
    PickType(*a, 6);
    EXPECT_FALSE(a->AreValuesMasked());
    // SetValue sends a text event, so the dialog reacts as it would to typing. The text type alone
    // left the values unmasked; this field turns masking on before anything is saved.
    a->ExTypeField()->SetValue("Password");
    // The field is asked for again after the switch, so the checks apply to whichever control the
    // dialog now uses.
    EXPECT_TRUE(a->AreValuesMasked());
    EXPECT_TRUE(a->TextCurrentField()->HasFlag(wxTE_PASSWORD));
    EXPECT_TRUE(a->TextCurrentField()->IsShown());
}

TEST_F(PropertyDialog, RunsModallyThroughTheHook)
{
    guitest::ModalAnswers answers;
    int shown = 0;
    // The handler stands in for the user, and its return value is the button pressed. It captures
    // locals by reference, so they must outlive the Run calls.
    answers.OnDialog([&](wxDialog* dialog) {
        auto* d = dynamic_cast<GumPropertyDialog*>(dialog);
        // Any other kind of dialog is cancelled and not counted.
        if (!d)
            return wxID_CANCEL;
        ++shown;
        d->TransferDataToWindow();
        d->NameField()->SetValue("I16");  // taken: OK keeps the dialog open
        if (d->TransferDataFromWindow())
            return wxID_OK;
        d->NameField()->SetValue("Renamed");
        return d->TransferDataFromWindow() ? wxID_OK : wxID_CANCEL;
    });
    gum::Path path = P("I8");
    EXPECT_EQ(GumPropertyDialog::Run(path, frame), wxID_OK);
    // One showing for two save attempts proves that the refused name was corrected in the same
    // dialog.
    EXPECT_EQ(shown, 1);
    // Run takes the path by reference and updates it to the new name after OK; the cancelled run
    // below must leave it alone.
    EXPECT_EQ(path, P("Renamed"));
    EXPECT_TRUE(tree->PropertyExists(P("Renamed")));

    // Cancel writes nothing.
    answers.OnDialog([&](wxDialog* dialog) {
        auto* d = dynamic_cast<GumPropertyDialog*>(dialog);
        d->TransferDataToWindow();
        // The new name stays in the field, since this handler never calls TransferDataFromWindow.
        d->NameField()->SetValue("Other");
        return wxID_CANCEL;
    });
    EXPECT_EQ(GumPropertyDialog::Run(path, frame), wxID_CANCEL);
    EXPECT_EQ(path, P("Renamed"));
    EXPECT_TRUE(tree->PropertyExists(P("Renamed")));
}

TEST_F(PropertyDialog, Screenshots)
{
    auto add = std::make_unique<GumPropertyDialog>(frame, P("Output trim"));
    add->TransferDataToWindow();
    add->NameField()->SetValue("Output trim");
    add->ExTypeField()->SetValue("Gain");
    add->DescriptionField()->SetValue("Trim of the output stage");
    add->UnitField()->SetValue("dB");
    // A capture needs a window that is really on screen, so this dialog is shown; pumping then
    // lets pending layout and paint events run before the picture is taken.
    add->Show();
    guitest::Pump();
    EXPECT_TRUE(guitest::MatchesShot(guitest::Capture(add.get()), "property-dialog-add",
                                     guitest::kFocusDependentShot));
    // Hidden before the next dialog appears, because the pictures depend on focus; the object
    // itself lives until the test ends.
    add->Hide();

    // Gives the edit picture contents that differ from a new property, including a negative number
    // with two decimals.
    ASSERT_TRUE(Set<float>(P("F32"), -3.75f));
    ASSERT_TRUE(writer->SetPropertyUnit(P("F32"), "dB"));
    ASSERT_TRUE(writer->SetPropertyExType(P("F32"), "Gain"));
    ASSERT_TRUE(writer->SetPropertyDescription(P("F32"), "Input gain"));
    ASSERT_TRUE(writer->SetPropertyWriteLevel(P("F32"), gum::kLevelPowerUser));
    auto edit = std::make_unique<GumPropertyDialog>(frame, P("F32"));
    edit->TransferDataToWindow();
    edit->Show();
    guitest::Pump();
    EXPECT_TRUE(guitest::MatchesShot(guitest::Capture(edit.get()), "property-dialog-edit",
                                     guitest::kFocusDependentShot));
}

}  // namespace
}  // namespace gctest
