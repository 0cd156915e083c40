/*
 * Defines the shared result constants and turns an escaped exception into a result record. Guarded
 * calls ReportException from its catch handlers, which in turn uses FileBaseName to shorten the
 * source path.
 */
#include "gum/error.h"

#include "gum/path.h"  // GUM_EARLY_INIT

namespace gum {

// A record nobody has written to already reads as success.
Error::Error() : m_code(kSuccess), m_message(wxS("No message")) {}
Error::Error(int code, const wxString& message) : m_code(code), m_message(message) {}
Error::~Error() = default;

GUM_EARLY_INIT const Error Error::Success(kSuccess, wxS("success"));
GUM_EARLY_INIT const Error Error::ElementNotFound(kNotFound, wxS("element not found"));
GUM_EARLY_INIT const Error Error::PropertyNotFound(kNotFound, wxS("property not found"));
GUM_EARLY_INIT const Error Error::InsufficientAccessRights(kInsufficientAccessRights,
                                                           wxS("insufficient access rights"));
GUM_EARLY_INIT const Error Error::ValueOutOfRange(kValueOutOfRange, wxS("value out of range"));
GUM_EARLY_INIT const Error Error::IncompatibleType(kIncompatibleType, wxS("incompatible type"));
GUM_EARLY_INIT const Error Error::InvalidParameter(kInvalidParameter, wxS("invalid parameter"));
GUM_EARLY_INIT const Error Error::ValueUnchanged(kValueUnchanged, wxS("value unchanged"));
// Has the same code as InvalidParameter, so only the message tells them apart.
GUM_EARLY_INIT const Error Error::InternalError(kInvalidParameter, wxS("internal error"));

namespace detail {

// Returns a pointer into the given text, without allocating: "src/gum/element.cpp" gives
// "element.cpp", and a path without separators comes back whole. The path must not be null.
const char* FileBaseName(const char* path)
{
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    return base;
}

void ReportException(Error* err, const char* operation, const char* file, const std::exception* e)
{
    if (!err)
        return;
    err->m_code = kInvalidParameter;
    // The text is copied into the record, so it outlives the exception.
    if (e)
        err->m_message = wxString::FromUTF8(e->what());
    else
        err->m_message =
            wxString::Format(wxS("an unhandled exception occurs in %s in file %s"),
                             wxString::FromUTF8(operation), wxString::FromUTF8(FileBaseName(file)));
}

}  // namespace detail
}  // namespace gum
