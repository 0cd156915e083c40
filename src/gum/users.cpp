/*
 * Keeps the user table and the current login, and tells registered clients when that login
 * changes. The manager is a single heap object that exists between Create and Destroy, while the
 * client set and the default users live outside it and outlast it. A login is checked against the
 * table, stored in lower case and then announced; level queries look the stored login up again, so
 * they follow the table as it stands.
 */
#include "gum/users.h"

#include <set>
#include <vector>

namespace {

UserManager* g_manager = nullptr;

std::set<LoginClient*>& Clients()
{
    // Allocated on first use and never freed, so clients with static lifetime can register and
    // unregister at any point of startup or exit.
    static auto* clients = new std::set<LoginClient*>;
    return *clients;
}

UserManager::DefaultUsers& Defaults()
{
    static auto* defaults = new UserManager::DefaultUsers;
    return *defaults;
}

// Compares two passwords in a time that depends only on their lengths'
// maximum, not on where they first differ.
bool SamePassword(const wxString& a, const wxString& b)
{
    const wxScopedCharBuffer x = a.utf8_str(), y = b.utf8_str();
    const std::size_t n = std::max(x.length(), y.length());
    // Starting from the length difference keeps a shorter text from matching one that merely
    // continues with zero bytes, since missing bytes are read as 0 below.
    unsigned diff = x.length() != y.length() ? 1u : 0u;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char cx = i < x.length() ? static_cast<unsigned char>(x.data()[i]) : 0;
        const unsigned char cy = i < y.length() ? static_cast<unsigned char>(y.data()[i]) : 0;
        // Differences pile up without an early exit: "abc" against "abd" leaves 0x63 ^ 0x64 = 7,
        // so the result is false.
        diff |= static_cast<unsigned>(cx ^ cy);
    }
    return diff == 0;
}

}  // namespace

// ---------------------------------------------------------------- LoginClient

LoginClient::LoginClient()
{
    Clients().insert(this);
}
// A copy has its own address and must register itself; a defaulted copy constructor would skip
// that.
LoginClient::LoginClient(const LoginClient&)
{
    Clients().insert(this);
}
LoginClient::~LoginClient()
{
    Clients().erase(this);
}

int LoginClient::GetLoginLevel() const
{
    return g_manager ? g_manager->GetLoginLevel() : 0;
}

bool LoginClient::GetCurrentUser(UserInfo& user) const
{
    return g_manager && g_manager->GetCurrentUser(user);
}

// ---------------------------------------------------------------- UserManager

void UserManager::SetDefaultUsers(const DefaultUsers& users)
{
    Defaults() = users;
}
UserManager::DefaultUsers UserManager::GetDefaultUsers()
{
    return Defaults();
}

bool UserManager::Create()
{
    if (g_manager)
        return false;
    g_manager = new UserManager;
    return true;
}

UserManager* UserManager::Get()
{
    return g_manager;
}

// Sends no OnLogout. Clients stay registered, so a manager created later reaches them too.
void UserManager::Destroy()
{
    delete g_manager;
    g_manager = nullptr;
}

UserManager::~UserManager() = default;

bool UserManager::AddDefaultUsers()
{
    const DefaultUsers& d = Defaults();
    UserInfo admin{d.administratorLogin.Lower(), wxS("Administrator"), d.administratorPassword, 3};
    UserInfo guest{d.guestLogin.Lower(), wxS("Guest"), d.guestPassword, 0};
    // Both calls run before the results are combined, so a rejected administrator doesn't keep the
    // guest from being added.
    const bool first = AddUser(admin);
    const bool second = AddUser(guest);
    return first && second;
}

bool UserManager::AddUser(const UserInfo& user)
{
    if (user.login.empty())
        return false;
    // emplace leaves an existing entry untouched, so a duplicate login returns false and the first
    // user stays.
    return m_users.emplace(user.login, user).second;
}

wxArrayString UserManager::GetUserNames() const
{
    wxArrayString names;
    for (const auto& [login, user] : m_users)
        names.Add(login);
    return names;
}

bool UserManager::GetUser(const wxString& login, UserInfo& user) const
{
    const auto it = m_users.find(login.Lower());
    if (it == m_users.end())
        return false;
    user = it->second;
    return true;
}

bool UserManager::CheckCredentials(const wxString& login, const wxString& password) const
{
    const auto it = m_users.find(login.Lower());
    // Compare all the same when the login is unknown, so the answer takes as
    // long either way; an empty stored password never matches.
    const wxString stored = it == m_users.end() ? wxString() : it->second.password;
    const bool same = SamePassword(stored, password);
    return it != m_users.end() && !stored.empty() && same;
}

bool UserManager::Login(const wxString& login, const wxString& password)
{
    if (!CheckCredentials(login, password))
        return false;
    // Set before the notification, so a client asking for the level inside OnLogin gets the new
    // user's.
    m_currentLogin = login.Lower();
    NotifyLogin();
    return true;
}

bool UserManager::Logout()
{
    if (m_currentLogin.empty())
        return false;
    m_currentLogin.clear();
    NotifyLogout();
    return true;
}

bool UserManager::GetCurrentUser(UserInfo& user) const
{
    return !m_currentLogin.empty() && GetUser(m_currentLogin, user);
}

int UserManager::GetLoginLevel() const
{
    if (m_currentLogin.empty())
        return 0;
    const auto it = m_users.find(m_currentLogin);
    return it == m_users.end() ? 0 : it->second.level;
}

template <typename Call>
void UserManager::ForEachClient(Call call)
{
    // A client may go away while another one is being told.
    const std::vector<LoginClient*> snapshot(Clients().begin(), Clients().end());
    // The live set is checked before each call, so a pointer whose client was destroyed during
    // this round is never dereferenced. Clients that join meanwhile wait for the next round.
    for (LoginClient* client : snapshot)
        if (Clients().count(client))
            call(*client);
}

void UserManager::NotifyLogin()
{
    ForEachClient([](LoginClient& c) { c.OnLogin(); });
}

void UserManager::NotifyLogout()
{
    ForEachClient([](LoginClient& c) { c.OnLogout(); });
}

void UserManager::RemoveAllUsers()
{
    m_users.clear();
    NotifyLogout();
}

bool UserManager::AddLoginClient(LoginClient* client)
{
    if (!client)
        return false;
    return Clients().insert(client).second;
}

bool UserManager::RemoveLoginClient(LoginClient* client)
{
    return Clients().erase(client) > 0;
}
