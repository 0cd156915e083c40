// Results that write one value into the object tree, executed in the GUI
// thread. The writing itself goes through a TreeWriter: the listener
// installs a GuardedTreeWriter (the tree, through the functor's writer
// proxy at that proxy's level) when it is created over a tree; tests may
// install one of their own. Without one the functors do nothing, which
// keeps the network side testable alone.
#pragma once

#include "protocol/functor.h"

#include <wx/string.h>

#include <variant>

namespace IComm {

using TreeValue = std::variant<bool, int, float, double, wxString>;

enum class TreeWriteMode {
    Set,    // write the value; notify on change
    Force,  // write the value; the functor is never replaced in the queue (replies of reads)
    Reset,  // reset the property to its default (the value only tells the type)
};

class TreeWriter {
public:
    virtual ~TreeWriter();
    // GUI thread. `writer` is the proxy the functor was stamped with.
    virtual void Write(gum::Proxy* writer, const gum::Path& target, const TreeValue& value,
                       TreeWriteMode mode) = 0;
};

// The writer every TreeWriteFunctor uses (GUI thread; null for none).
void SetTreeWriter(TreeWriter* writer);
TreeWriter* GetTreeWriter();

// Writes into the process-wide tree through `writer` at its level with the
// guarded setter: a missing property, a level too low or a null writer
// writes nothing; a change notifies every other proxy subscribed to it.
// Set and Force store the value (converted to the property's type); Reset
// returns the property to its default.
class GuardedTreeWriter : public TreeWriter {
public:
    void Write(gum::Proxy* writer, const gum::Path& target, const TreeValue& value,
               TreeWriteMode mode) override;
};

class TreeWriteFunctor : public ProxyFunctor {
public:
    TreeWriteFunctor(const gum::Path& target, TreeValue value, TreeWriteMode mode,
                     int kind = kFunctorOrdinary)
        : ProxyFunctor(target, kind),
          m_value(std::move(value)),
          m_mode(mode)
    {
        // Forced writes carry the replies of reads: each one is applied.
        m_execAlways = mode == TreeWriteMode::Force;
    }
    void operator()() override;
    const TreeValue& Value() const { return m_value; }
    TreeWriteMode Mode() const { return m_mode; }

private:
    TreeValue m_value;
    TreeWriteMode m_mode;
};

inline FunctorPtr MakeTreeWrite(const gum::Path& target, TreeValue value,
                                TreeWriteMode mode = TreeWriteMode::Set, int kind = kFunctorOrdinary)
{
    return std::make_unique<TreeWriteFunctor>(target, std::move(value), mode, kind);
}

// Runs a call in the GUI thread, always (never replaced, never replaces).
class CallFunctor : public ProxyFunctorExecAlways {
public:
    CallFunctor(const gum::Path& target, int kind, std::function<void()> call)
        : ProxyFunctorExecAlways(target, kind),
          m_call(std::move(call))
    {}
    void operator()() override
    {
        if (m_call)
            m_call();
    }

private:
    std::function<void()> m_call;
};

}  // namespace IComm
