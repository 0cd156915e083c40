/*
 * Builds device elements on several threads and still hands them on in the order the devices were
 * added. Add numbers each job; Run takes the front one, builds its element without the lock and
 * files it under its number, then hands on whatever now continues the sequence. Stop ends the
 * threads and drops what is left; the destructor calls it, since the threads use the members.
 */
#include "links/element_builder.h"

#include "platform/threads.h"
#include "gum/tree.h"
#include "model/device_model.h"

namespace IComm {

ElementBuilder::ElementBuilder(HandOn handOn) : m_handOn(std::move(handOn))
{
    for (int i = 0; i < kThreads; ++i)
        m_threads.emplace_back([this] { Run(); });
}

ElementBuilder::~ElementBuilder()
{
    Stop();
}

void ElementBuilder::Add(uint64_t id, const gum::Path& path, ModelType model)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back({m_nextSerial++, id, path, model});
    }
    m_cond.notify_one();
}

void ElementBuilder::Run()
{
    platform::SetCurrentThreadName("sd-elements");
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_cond.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_stopping)
            return;
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        // The templates are only read, so a copy may be made on any thread;
        // the element is the tree's once the GUI thread has inserted it.
        gum::ElementPtr element;
        // A model outside the table leaves the element null, but the job keeps its number: a gap
        // would hold up all later ones.
        if (job.model >= 0 && job.model < static_cast<int>(model::kDeviceModelCount))
            element = gum::Tree::CreateElement(job.path.GetLast().Text(),
                                               wxString::FromUTF8(model::kDeviceModels[job.model].key));
        lock.lock();
        if (m_stopping)
            return;
        m_built.emplace(job.serial, Built{job.id, job.path, std::move(element)});
        // If jobs 1 and 2 are done before job 0, they wait here; once 0 is filed, 0, 1 and 2 go
        // out in turn.
        for (auto it = m_built.begin(); it != m_built.end() && it->first == m_nextHandedOn;
             it = m_built.erase(it), ++m_nextHandedOn)
            m_handOn(it->second.id, it->second.path, std::move(it->second.element));
    }
}

void ElementBuilder::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_jobs.clear();
    }
    m_cond.notify_all();
    for (std::thread& t : m_threads)
        if (t.joinable())
            t.join();
    m_built.clear();
}

}  // namespace IComm
