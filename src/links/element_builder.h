// The element builder of the listener: the elements of the devices found
// are built from their models' templates away from the GUI thread (a
// thousand amplifiers found at once cost seconds of building and fresh
// memory; the GUI thread then only inserts each element). A queue of
// devices, worked off by a few threads; the elements built are handed on in
// the order the devices came.
#pragma once

#include "protocol/peer.h"
#include "gum/element.h"
#include "gum/path.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace IComm {

class ElementBuilder {
public:
    static constexpr int kThreads = 3;
    // Called on a builder thread, under the builder's lock (so that the
    // order holds), once for each device added, in the order added; the
    // element is null when the model has no template.
    using HandOn = std::function<void(uint64_t id, const gum::Path& path, gum::ElementPtr element)>;

    explicit ElementBuilder(HandOn handOn);
    ~ElementBuilder();
    ElementBuilder(const ElementBuilder&) = delete;
    ElementBuilder& operator=(const ElementBuilder&) = delete;

    // Any thread: a device found, to be built.
    void Add(uint64_t id, const gum::Path& path, ModelType model);
    // Drops the devices waiting and joins the threads; nothing is handed on
    // afterwards.
    void Stop();

private:
    struct Job {
        uint64_t serial;
        uint64_t id;
        gum::Path path;
        ModelType model;
    };
    struct Built {
        uint64_t id;
        gum::Path path;
        gum::ElementPtr element;
    };
    // One of the builder's threads.
    void Run();

    HandOn m_handOn;
    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::deque<Job> m_jobs;
    uint64_t m_nextSerial = 0;
    // Built out of turn, waiting for the ones found before them.
    std::map<uint64_t, Built> m_built;
    uint64_t m_nextHandedOn = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

}  // namespace IComm
