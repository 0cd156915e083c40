/*
 * Derives an amplifier's channel counts from its model index and sets up the Peer state, with a
 * replaceable clock.
 */
#include "protocol/peer.h"

#include "protocol/clock.h"

namespace IComm {

int InputCount(ModelType model)
{
    if (model == 0)
        return 2;
    return model >= 1 && model <= 5 ? 4 : 0;
}

int OutputCount(ModelType model)
{
    if (model == 0)
        return 6;
    if (model >= 1 && model <= 3)
        return 8;
    return model == 4 || model == 5 ? 4 : 0;
}

Peer::Peer(ModelType model, gum::PathName nodeName, uint32_t magic, std::function<int64_t()> clockMicros)
    : m_magic(magic),
      m_model(model),
      m_inputs(InputCount(model)),
      m_outputs(OutputCount(model)),
      m_nodeName(nodeName),
      m_clockMicros(std::move(clockMicros))
{
    // The array has no initializer in the class, and before C++20 a default-constructed atomic
    // holds no defined value.
    for (auto& w : m_gang)
        w.store(0);
}

int64_t Peer::NowMicros() const
{
    // Calling an empty std::function would throw, hence the test.
    return m_clockMicros ? m_clockMicros() : SteadyMicros();
}

}  // namespace IComm
