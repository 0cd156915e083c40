// The common base of every node of the object tree: elements and properties.
#pragma once

#include <cstdint>
#include <wx/string.h>

#include "gum/error.h"
#include "gum/name.h"
#include "gum/shared_text.h"

namespace gum {

enum ObjectKind : int32_t { kElementKind = 0, kPropertyKind = 1 };

// Access levels. A caller at level L may read an object whose read level is
// at most L and write one whose write level is at most L. Objects accept
// levels 0 to 8 (8 is above every caller).
enum AccessLevel : uint32_t {
    kLevelGuest = 0,
    kLevelUser = 1,
    kLevelPowerUser = 2,
    kLevelAdministrator = 3,
    kLevelPresetOwner = 4,
    kLevelGui = 5,
    kLevelCommunication = 6,
    kLevelInternal = 7,
    kLevelAboveAll = 8,
};

// Display names "Guest" .. "Internal"; other values give "Level %u".
wxString GetLevelName(uint32_t level);

// Text rules of names, extended types and descriptions.
constexpr std::size_t kMaxNameLength = 64;
constexpr std::size_t kMaxExTypeLength = 64;
constexpr std::size_t kMaxDescriptionLength = 256;

class Object {
public:
    // Never fails: the name and extended type are repaired (white space trimmed,
    // cut to 64 characters, "/", "\", "?", "*" and "$" replaced by "_"). The
    // description starts empty. Levels are stored as given.
    Object(int32_t kind, const wxString& name, const wxString& exType, uint32_t readLevel,
           uint32_t writeLevel);
    Object(const Object&) = default;
    Object& operator=(const Object&) = default;
    virtual ~Object();

    // Validators: 1 to 64 characters without forbidden characters (code 3);
    // extended type at most 64 characters (code 5) without forbidden characters
    // (code 3); description at most 256 characters (code 5). Texts are tested
    // as given, without trimming.
    static bool IsNameValid(const wxString& name, Error* err = nullptr);
    static bool IsExTypeValid(const wxString& exType, Error* err = nullptr);
    static bool IsDescriptionValid(const wxString& description, Error* err = nullptr);

    // Setters trim white space, validate and store; invalid input leaves the
    // field unchanged. A level equal to the current one answers 405 and false;
    // levels above 8 are refused with code 2.
    bool SetName(const wxString& name, Error* err = nullptr);
    bool SetExType(const wxString& exType, Error* err = nullptr);
    bool SetDescription(const wxString& description, Error* err = nullptr);
    bool SetReadLevel(uint32_t level, Error* err = nullptr);
    bool SetWriteLevel(uint32_t level, Error* err = nullptr);

    int32_t GetKind() const { return m_kind; }
    bool IsElement() const { return m_kind == kElementKind; }
    bool IsProperty() const { return m_kind == kPropertyKind; }
    const wxString& GetName() const { return m_name.Text(); }
    // The name as an interned name, for comparisons by identity.
    PathName GetNameId() const { return m_name; }
    const wxString& GetExType() const { return m_exType.Text(); }
    const wxString& GetDescription() const { return m_description.Text(); }
    // The extended type as a shared text, for comparisons by identity.
    SharedText GetExTypeId() const { return m_exType; }
    uint32_t GetReadLevel() const { return m_readLevel; }
    uint32_t GetWriteLevel() const { return m_writeLevel; }

protected:
    // Renames without validation; for containers that keep their own index in
    // step (the text has been validated by the caller).
    void StoreName(PathName name) { m_name = name; }

private:
    // The extended type and description are shared with every object that
    // carries the same text (see gum/shared_text.h).
    PathName m_name;
    SharedText m_exType;
    SharedText m_description;
    int32_t m_kind;
    uint32_t m_readLevel;
    uint32_t m_writeLevel;
};

// "Element", "Property", anything else "Unknown".
wxString ObjectKindName(int32_t kind);

}  // namespace gum
