#include "services/http/asyncHttp.h"

#include <algorithm>

namespace qh::http {

AsyncHttp::AsyncHttp(const HttpClient& client) : client_(client), worker_([this] { work(); }) {}

AsyncHttp::~AsyncHttp() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        abortRunning_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

AsyncHttp::RequestId AsyncHttp::get(Request request, Done done) {
    request.method = "GET";
    request.body.clear();
    return send(std::move(request), std::move(done));
}

AsyncHttp::RequestId AsyncHttp::send(Request request, Done done) {
    std::lock_guard<std::mutex> lock(mutex_);
    const RequestId id = nextId_++;
    jobs_.push_back(Job{id, std::move(request), std::move(done)});
    wake_.notify_all();
    return id;
}

bool AsyncHttp::cancel(RequestId id) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto queued = std::find_if(jobs_.begin(), jobs_.end(), [id](const Job& j) { return j.id == id; });
    if (queued != jobs_.end()) {
        jobs_.erase(queued);
        return true;
    }
    if (running_ == id) {
        abortRunning_ = true;  // the worker throws the answer away
        return true;
    }
    const auto ready = std::find_if(done_.begin(), done_.end(), [id](const Finished& f) { return f.id == id; });
    if (ready != done_.end()) {
        done_.erase(ready);
        return true;
    }
    return false;
}

std::size_t AsyncHttp::poll() {
    std::deque<Finished> ready;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ready.swap(done_);
    }
    // Outside the lock: a callback may well queue the next request.
    for (auto& f : ready)
        if (f.done) f.done(f.response);
    return ready.size();
}

std::size_t AsyncHttp::pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return jobs_.size() + done_.size() + (running_ != 0 ? 1 : 0);
}

bool AsyncHttp::waitForAnswer(std::chrono::milliseconds atMost) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return finished_.wait_for(lock, atMost, [this] { return !done_.empty(); });
}

void AsyncHttp::work() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            running_ = job.id;
            abortRunning_ = false;
        }
        // One flag stops the transfer for both reasons: the owner going away, or this request
        // cancelled. It is cleared under the lock before each job, so a late cancel of the
        // previous job cannot hit this one.
        job.request.abort = &abortRunning_;
        Response response = client_.perform(job.request);
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = 0;
        if (stopping_) return;
        if (abortRunning_) continue;
        done_.push_back(Finished{job.id, std::move(response), std::move(job.done)});
        finished_.notify_all();
    }
}

}  // namespace qh::http
