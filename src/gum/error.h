// Result records of the object model.
//
// Operations of the tree report their outcome through their return value
// and, when the caller passes one, through a gum::Error record given as the
// last parameter (null is always accepted). The record is written on success
// as well as on failure.
#pragma once

#include <exception>
#include <wx/string.h>

namespace gum {

// Result codes shared by the whole object model.
enum ErrorCode : int {
    kSuccess = 0,
    kTruncatedLimits = 1,
    kInvalidParameter = 2,  // also internal errors and operation refusals
    kInvalidName = 3,
    kNameAlreadyUsed = 4,
    kTextTooLong = 5,
    kAlreadyInserted = 6,
    kNotFound = 404,
    kValueUnchanged = 405,
    kIncompatibleType = 406,
    kValueOutOfRange = 407,
    kProxyAlreadyRegistered = 408,
    kProxyNotRegistered = 409,
    kInvalidPath = 410,
    kInsufficientAccessRights = 411,
};

class Error {
public:
    Error();  // code 0, "No message"
    Error(int code, const wxString& message);
    Error(const Error&) = default;
    Error& operator=(const Error&) = default;  // self-assignment is harmless
    virtual ~Error();

    void SetMessage(const wxString& message) { m_message = message; }
    int GetCode() const { return m_code; }
    const wxString& GetMessage() const { return m_message; }
    bool IsSuccess() const { return m_code == kSuccess; }

    int m_code;
    wxString m_message;

    // The shared constants (read-only, alive for the whole process).
    static const Error Success;                   // 0   "success"
    static const Error ElementNotFound;           // 404 "element not found"
    static const Error PropertyNotFound;          // 404 "property not found"
    static const Error InsufficientAccessRights;  // 411 "insufficient access rights"
    static const Error ValueOutOfRange;           // 407 "value out of range"
    static const Error IncompatibleType;          // 406 "incompatible type"
    static const Error InvalidParameter;          // 2   "invalid parameter"
    static const Error ValueUnchanged;            // 405 "value unchanged"
    static const Error InternalError;             // 2   "internal error"
};

// Writes into an optional record.
inline void SetError(Error* err, int code, const wxString& message)
{
    if (err) {
        err->m_code = code;
        err->m_message = message;
    }
}
// Texts given as literals are only turned into a wxString when there is a
// record to write: most callers pass none, and the tree's hot paths (inserting
// thousands of properties while a device is built) report success each time.
inline void SetError(Error* err, int code, const wchar_t* message)
{
    if (err) {
        err->m_code = code;
        err->m_message = message;
    }
}
// A UTF-8 text.
inline void SetError(Error* err, int code, const char* message)
{
    if (err) {
        err->m_code = code;
        err->m_message = wxString::FromUTF8(message);
    }
}
inline void SetError(Error* err, const Error& value)
{
    if (err)
        *err = value;
}

namespace detail {

// Base name of a source file, for the messages of unexpected exceptions.
const char* FileBaseName(const char* path);

// Records an exception that escaped a tree operation: a standard exception
// gives code 2 with its own text, anything else code 2 with the operation and
// source file named.
void ReportException(Error* err, const char* operation, const char* file, const std::exception* e);

}  // namespace detail

// Runs `body` so that no exception leaves it: an exception is turned into
// code 2 in `err` and `failure` is returned. What the body did before the
// exception stays done.
template <typename Body, typename Result>
Result Guarded(const char* operation, const char* file, Error* err, Result failure, Body&& body)
{
    try {
        return body();
    } catch (const std::exception& e) {
        detail::ReportException(err, operation, file, &e);
    } catch (...) {
        detail::ReportException(err, operation, file, nullptr);
    }
    return failure;
}

}  // namespace gum
