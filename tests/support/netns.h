// Network namespaces that a test makes and removes itself (Linux, as root,
// with the `ip` command): a small LAN of its own on which adapters really
// appear, get addresses and go, while the host's network stays untouched.
// A thread enters a namespace to make its sockets there; threads it starts
// afterwards are made in it too.
#pragma once

#include <string>

namespace guitest {

// Why namespaces cannot be made here (not root, no `ip` command, not
// Linux); empty when they can.
std::string NamespacesUnavailable();

// Runs `ip` with these arguments, quietly; true when it succeeded.
bool Ip(const std::string& arguments);

// A named namespace, made on construction and removed on destruction.
class NetNamespace {
public:
    // `name` gets the process id appended, so parallel test programs never
    // share one.
    explicit NetNamespace(const std::string& name);
    ~NetNamespace();
    NetNamespace(const NetNamespace&) = delete;
    NetNamespace& operator=(const NetNamespace&) = delete;

    bool Ok() const { return m_fd >= 0; }
    const std::string& Name() const { return m_name; }
    // `ip -n <name> <arguments>`.
    bool Ip(const std::string& arguments) const;
    // Moves the calling thread into the namespace.
    bool Enter() const;

private:
    std::string m_name;
    int m_fd = -1;
};

// Moves the calling thread into a namespace for its life and back to the
// one it was in when it goes.
class InNamespace {
public:
    explicit InNamespace(const NetNamespace& ns);
    ~InNamespace();
    InNamespace(const InNamespace&) = delete;
    InNamespace& operator=(const InNamespace&) = delete;
    bool Ok() const { return m_ok; }

private:
    int m_home = -1;
    bool m_ok = false;
};

}  // namespace guitest
