#include "gum/property_handle.h"

namespace gum {

void PropertyHandle::Reset(const Path& path)
{
    m_path = path;
    m_property = nullptr;
    m_treeSerial = 0;
    m_deliveries.Forget();
}

Property* PropertyHandle::Get()
{
    const Tree* tree = Tree::Get();
    if (!tree) {
        m_property = nullptr;
        m_treeSerial = 0;
        return nullptr;
    }
    const uint64_t removals = StructureRemovals();
    const uint64_t variables = VariablesGeneration();
    if (m_treeSerial == tree->Serial() && m_removals == removals && m_variables == variables &&
        (m_property || m_insertions == StructureInsertions()))
        return m_property;
    m_treeSerial = tree->Serial();
    m_removals = removals;
    m_variables = variables;
    m_insertions = StructureInsertions();
    m_property = tree->FindProperty(m_path);
    return m_property;
}

Property* PropertyHandle::Checked(int32_t level, bool write, Error* err)
{
    Property* p = Get();
    if (!p) {
        // The walk once more, for the error of the lookup, only where the
        // caller asked for it: a result for a channel the model does not have
        // arrives with every metering report and would pay a second walk each
        // time.
        if (err == nullptr)
            return nullptr;
        if (Tree* tree = Tree::Get())
            tree->GetProperty(m_path, err);
        else
            SetError(err, Error::InternalError);
        return nullptr;
    }
    return AccessGranted(*p, level, write, err) ? p : nullptr;
}

}  // namespace gum
