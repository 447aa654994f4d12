/*
 * Performs HTTP requests through libcurl on a background thread, in builds other than Emscripten.
 * Send queues a job under the mutex, the worker takes jobs oldest first and runs each through
 * Perform and Transfer, and the answer waits in a second queue until Poll hands it to its
 * callback. Callbacks therefore run on the thread that calls Poll, and none run without it. The
 * mutex guards both queues and the stop flag, while a separate atomic flag lets a running transfer
 * notice the shutdown.
 */
#ifndef __EMSCRIPTEN__

#include <curl/curl.h>

#include <atomic>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>

#include "platform/net/HttpClient.h"

namespace orbit {

namespace {

/// A server that does not take the connection within this many seconds is taken for unreachable.
/// Its answer may take longer: the leaderboard answers a run once it has played it.
constexpr long kConnectSeconds = 3;
/// The longest the worker waits on the network before it looks whether it should stop.
constexpr int kPollMs = 1000;

/// One worker thread takes the requests in turn; the main thread only queues and collects. A
/// transfer under way when the client goes is dropped at once, so nothing waits for a silent
/// server at the exit.
class CurlHttpClient final : public HttpClient {
public:
    CurlHttpClient() : multi_(curl_multi_init()), worker_([this] { Work(); }) {}

    // Requests still queued, and answers not yet collected by Poll, are dropped without their
    // callbacks being called.
    ~CurlHttpClient() override {
        {
            // Set under the mutex so that the worker cannot check the flag, miss the notification
            // and then sleep for good.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        abort_ = true;
        wake_.notify_one();
        // Cuts short a wait in curl_multi_poll; without it the join could take up to kPollMs
        // longer.
        if (multi_)
            curl_multi_wakeup(multi_);
        // The worker uses multi_ until it returns, so the join has to come before the cleanup.
        worker_.join();
        if (multi_)
            curl_multi_cleanup(multi_);
    }

    void Send(HttpRequest request, Done done) override {
        {
            std::lock_guard lock(mutex_);
            todo_.push_back({std::move(request), std::move(done)});
        }
        wake_.notify_one();
    }

    void Poll() override {
        std::deque<Finished> ready;
        {
            // Swapping the queue out lets the callbacks run without the lock, so a callback may
            // call Send without deadlocking. Answers that arrive meanwhile wait for the next Poll.
            std::lock_guard lock(mutex_);
            ready.swap(done_);
        }
        for (Finished& f : ready)
            f.done(std::move(f.response));
    }

private:
    struct Job {
        HttpRequest request;
        Done done;
    };
    struct Finished {
        HttpResponse response;
        Done done;
    };

    void Work() {
        CURL* curl = curl_easy_init();
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !todo_.empty(); });
                // Stopping is tested before the queue is read, since the wait may have ended with
                // no job there.
                if (stopping_)
                    break;
                job = std::move(todo_.front());
                todo_.pop_front();
            }
            HttpResponse response = curl && multi_ ? Perform(curl, job.request) : HttpResponse{};
            // Without either handle each request still gets an answer, carrying this error, so its
            // callback is not left waiting.
            if (!curl || !multi_)
                response.error = "cannot start libcurl";
            std::lock_guard lock(mutex_);
            done_.push_back({std::move(response), std::move(job.done)});
        }
        curl_easy_cleanup(curl);
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto* body = static_cast<std::string*>(user);
        const size_t n = size * count;
        // Refusing the whole chunk makes the transfer fail, and Perform then discards what was
        // gathered so far.
        if (body->size() + n > kMaxResponseBytes)
            return 0;  // libcurl stops the transfer
        body->append(data, n);
        return n;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        const std::string line(data, size * count);
        constexpr std::string_view kDate = "date:";
        // The data has no terminating null, hence the explicit length above. Header names are
        // case-insensitive, so "Date: x" and "date: x" both give "x", with the line ending
        // trimmed.
        if (line.size() > kDate.size() && line.size() < 256) {
            std::string name = line.substr(0, kDate.size());
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (name == kDate) {
                std::string value = line.substr(kDate.size());
                const size_t first = value.find_first_not_of(" \t");
                const size_t last = value.find_last_not_of(" \t\r\n");
                *static_cast<std::string*>(user) =
                    first == std::string::npos ? "" : value.substr(first, last - first + 1);
            }
        }
        return size * count;
    }

    /// Runs the transfer on the multi handle, which `curl_multi_wakeup` interrupts when the
    /// client goes.
    CURLcode Transfer(CURL* curl) {
        if (curl_multi_add_handle(multi_, curl) != CURLM_OK)
            return CURLE_FAILED_INIT;
        // This result stands if abort_ ends the loop before libcurl reports completion.
        CURLcode result = CURLE_ABORTED_BY_CALLBACK;
        for (bool done = false; !done && !abort_;) {
            int running = 0;
            if (curl_multi_perform(multi_, &running) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
            int left = 0;
            while (const CURLMsg* message = curl_multi_info_read(multi_, &left))
                if (message->msg == CURLMSG_DONE) {
                    result = message->data.result;
                    done = true;
                }
            // Returns early on socket activity or a wakeup, so kPollMs does not delay an answer.
            if (!done && !abort_)
                curl_multi_poll(multi_, nullptr, 0, kPollMs, nullptr);
        }
        curl_multi_remove_handle(multi_, curl);
        return result;
    }

    HttpResponse Perform(CURL* curl, const HttpRequest& request) {
        HttpResponse response;
        // Clears the previous request's options, such as its body pointer, while keeping live
        // connections for reuse.
        curl_easy_reset(curl);
        curl_slist* headers = nullptr;
        for (const auto& [name, value] : request.headers)
            headers = curl_slist_append(headers, (name + ": " + value).c_str());
        curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (request.method != "GET") {
            // libcurl does not copy the body, so the request must outlive Transfer; the job in
            // Work holds it. The explicit size lets the body contain zero bytes.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(request.body.size()));
        }
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTimeoutSeconds);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
        // Keeps libcurl from using signals for timeouts, which is unsuitable off the main thread.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &response.date);
        const CURLcode code = Transfer(curl);
        // The list is read during the transfer, so it can be freed only now.
        curl_slist_free_all(headers);
        // Only transport failures land here, and any partial body or date is cleared. A 404 is a
        // completed transfer: it comes back with status 404 and no error set here.
        if (code != CURLE_OK) {
            response = {};
            response.error = curl_easy_strerror(code);
            return response;
        }
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        response.status = static_cast<int>(status);
        return response;
    }

    CURLM* multi_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> todo_;
    std::deque<Finished> done_;
    bool stopping_ = false;
    std::atomic<bool> abort_ = false;
    // Declared last because members are initialised in this order: the thread starts at once and
    // uses all those above.
    std::thread worker_;
};

}  // namespace

std::unique_ptr<HttpClient> HttpClient::Make() {
    return std::make_unique<CurlHttpClient>();
}

}  // namespace orbit

#endif
