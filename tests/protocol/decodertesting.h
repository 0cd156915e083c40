// The record decoder as the listener thread runs it, without the listener:
// the writer proxies of the listener and of the device links (both at the
// communication level), a functor queue that hands each flushed batch to
// `batch`, and the decoder over them. Shared by the decoder's tests, its
// benchmark and its fuzzer. Create it after the object tree (gum::Init)
// when the results are to reach the tree: the proxies register with the
// tree when they are made.
#pragma once

#include "protocol/decode.h"
#include "protocol/functor.h"
#include "protocol/recentchanges.h"
#include "gum/proxy.h"

#include <memory>

namespace decodertest {

struct DecoderRig {
    DecoderRig()
    {
        listener = std::make_unique<gum::Proxy>();
        comm = std::make_unique<gum::Proxy>();
        listener->SetLevel(6);
        comm->SetLevel(6);
        queue = std::make_unique<IComm::FunctorQueue>(
            [this](std::unique_ptr<IComm::FunctorBatch> b) { batch = std::move(b); });
        queue->SetWriter(listener.get());
        decoder = std::make_unique<IComm::RecordDecoder>(*queue, recent, comm.get());
    }

    // Flushes and executes what is queued, batch by batch, for at most
    // `rounds` flushes.
    void ExecuteQueued(int rounds = 100)
    {
        for (int i = 0; i < rounds && queue->Size() > 0; ++i) {
            queue->Flush();
            if (batch) {
                queue->Execute(*batch);
                batch.reset();
            }
        }
    }

    // Destroyed in reverse: the decoder before the queue, the queue before
    // the proxies it writes through.
    std::unique_ptr<gum::Proxy> listener;
    std::unique_ptr<gum::Proxy> comm;
    std::unique_ptr<IComm::FunctorQueue> queue;
    std::unique_ptr<IComm::FunctorBatch> batch;
    IComm::RecentChanges recent;
    std::unique_ptr<IComm::RecordDecoder> decoder;
};

}  // namespace decodertest
