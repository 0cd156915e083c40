/*
 * Keeps one process-wide tree writer in an atomic pointer; a write functor looks it up when it
 * runs and does nothing while none is set.
 */
#include "comm/treewrite.h"

#include <atomic>

namespace IComm {

namespace {
std::atomic<TreeWriter*> g_writer{nullptr};
}

TreeWriter::~TreeWriter() = default;

void SetTreeWriter(TreeWriter* writer) { g_writer.store(writer); }
TreeWriter* GetTreeWriter() { return g_writer.load(); }

void TreeWriteFunctor::operator()()
{
    if (TreeWriter* w = GetTreeWriter())
        w->Write(Writer(), m_target, m_value, m_mode);
}

}  // namespace IComm
