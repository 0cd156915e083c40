// Users and the logged-in user.
//
// UserManager keeps the users (login, display name, password, level), the
// current login and tells the LoginClient objects of logins and logouts.
// Nothing in the program logs a user in, so the level seen by the panes is
// 0 ("Guest"). The two default users' logins and passwords are settings;
// a user whose password is empty cannot log in. Passwords are never logged.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <wx/arrstr.h>
#include <wx/string.h>

#include "gum/proxy.h"

struct UserInfo {
    wxString login;  // lower case
    wxString displayName;
    wxString password;
    uint8_t level = 0;
};

class LoginClient {
public:
    // Clients join the set whether or not the UserManager exists yet.
    LoginClient();
    LoginClient(const LoginClient&);
    LoginClient& operator=(const LoginClient&) = default;
    virtual ~LoginClient();

    virtual void OnLogin() {}
    virtual void OnLogout() {}
    virtual void OnAccessRightsChanged() {}

    // The logged-in user's level; 0 when nobody (or no manager) is there.
    int GetLoginLevel() const;
    bool GetCurrentUser(UserInfo& user) const;
};

class UserManager : public gum::Proxy {
public:
    // Logins and passwords of the two default users.
    struct DefaultUsers {
        wxString administratorLogin = wxS("admin");
        wxString administratorPassword;
        wxString guestLogin = wxS("guest");
        wxString guestPassword;
    };
    static void SetDefaultUsers(const DefaultUsers& users);
    static DefaultUsers GetDefaultUsers();

    static bool Create();
    static UserManager* Get();
    static void Destroy();

    bool AddDefaultUsers();
    bool AddUser(const UserInfo& user);
    wxArrayString GetUserNames() const;
    bool GetUser(const wxString& login, UserInfo& user) const;
    bool CheckCredentials(const wxString& login, const wxString& password) const;
    bool Login(const wxString& login, const wxString& password);
    bool Logout();
    bool GetCurrentUser(UserInfo& user) const;
    int GetLoginLevel() const;
    void NotifyLogin();
    void NotifyLogout();
    void RemoveAllUsers();

    static bool AddLoginClient(LoginClient* client);
    static bool RemoveLoginClient(LoginClient* client);

private:
    UserManager() = default;
    ~UserManager() override;
    template <typename Call>
    void ForEachClient(Call call);

    wxString m_currentLogin;
    std::map<wxString, UserInfo> m_users;
};
