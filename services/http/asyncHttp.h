#pragma once
// Asynchronous GET for callers that must not stall a frame (the ad service client). Requests run
// one after another on a worker thread through HttpClient; their answers wait in a queue until
// the main thread calls poll(), which runs the callbacks there. So a callback always runs on the
// main thread, between frames, like every other event of the game.
//
// Wiring: call poll() once a frame, for example from engine.enterFrame. Destroying the object
// aborts the transfer under way and drops every answer not yet delivered: no callback runs after
// the owner has gone.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "services/http/httpClient.h"

namespace qh::http {

class AsyncHttp {
public:
    using Done = std::function<void(const Response&)>;
    using RequestId = uint64_t;

    explicit AsyncHttp(const HttpClient& client);
    ~AsyncHttp();
    AsyncHttp(const AsyncHttp&) = delete;
    AsyncHttp& operator=(const AsyncHttp&) = delete;

    // Queues a GET (the request's method is ignored). done runs later, from poll().
    RequestId get(Request request, Done done);
    // Queues the request as it is, method and body included (a Graph upload is a POST).
    RequestId send(Request request, Done done);
    // Drops a request: its callback will not run. Returns false when it was already delivered.
    bool cancel(RequestId id);

    // Main thread: runs the callbacks of every finished request; returns how many ran.
    std::size_t poll();
    // Requests queued, running or finished but not yet delivered.
    std::size_t pending() const;
    // Blocks until an answer is ready to deliver or the time is up; for shutdown and tests that
    // must wait for the loopback round trip. Returns whether one is ready.
    bool waitForAnswer(std::chrono::milliseconds atMost) const;

private:
    struct Job {
        RequestId id = 0;
        Request request;
        Done done;
    };
    struct Finished {
        RequestId id = 0;
        Response response;
        Done done;
    };

    void work();

    const HttpClient& client_;
    mutable std::mutex mutex_;
    mutable std::condition_variable wake_;      // the worker: a job or the end
    mutable std::condition_variable finished_;  // waitForAnswer: an answer
    std::deque<Job> jobs_;
    std::deque<Finished> done_;
    RequestId running_ = 0;
    RequestId nextId_ = 1;
    bool stopping_ = false;
    std::atomic<bool> abortRunning_{false};
    std::thread worker_;
};

}  // namespace qh::http
