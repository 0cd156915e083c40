#include "protocol/treewrite.h"

#include "gum/guarded.h"
#include "gum/proxy.h"
#include "gum/tree.h"

#include <atomic>

namespace IComm {

namespace {
std::atomic<TreeWriter*> g_writer{nullptr};
}

TreeWriter::~TreeWriter() = default;

void SetTreeWriter(TreeWriter* writer)
{
    g_writer.store(writer);
}
TreeWriter* GetTreeWriter()
{
    return g_writer.load();
}

void TreeWriteFunctor::operator()()
{
    if (TreeWriter* w = GetTreeWriter())
        w->Write(Writer(), m_target, m_value, m_mode);
}

void GuardedTreeWriter::Write(gum::Proxy* writer, const gum::Path& target, const TreeValue& value,
                              TreeWriteMode mode)
{
    gum::Tree* tree = gum::Tree::Get();
    if (!writer || !tree)
        return;
    const int32_t level = writer->GetLevel();
    std::visit(
        [&](const auto& v) {
            using T = std::conditional_t<std::is_same_v<std::decay_t<decltype(v)>, int>, int32_t,
                                         std::decay_t<decltype(v)>>;
            T write = v;
            // A reset stores the default like any value, so a property
            // already at rest is not reported as changed again (the
            // supervision repeats its resets every second).
            if (mode == TreeWriteMode::Reset &&
                !gum::GuardedGet<T>(tree, level, target, &gum::Property::GetDefault, write)) {
                tree->ResetProperty(level, writer, target);
                return;
            }
            gum::GuardedSet<T>(tree, level, writer, target, &gum::Property::SetValue, write);
        },
        value);
}

}  // namespace IComm
