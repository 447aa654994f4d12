/*
 * Sends HTTP requests through the browser's fetch. Each Send allocates a Pending that keeps the
 * request's memory in place until Finish, which turns the outcome into a response, queues it for
 * Poll and frees the Pending. The list of pending requests lets the destructor detach those still
 * under way, so that their late answers do not touch a client that is gone.
 */
#ifdef __EMSCRIPTEN__

#include <emscripten/fetch.h>

#include <cstring>
#include <deque>

#include "platform/net/HttpClient.h"

namespace orbit {

namespace {

/// The browser's fetch: it answers on the main thread between frames; `Poll` hands the answers
/// on, so they reach the game where the desktop's do. The page cannot read the "Date" header of
/// another origin, so `date` stays empty.
class FetchHttpClient final : public HttpClient {
public:
    ~FetchHttpClient() override {
        // The fetch still points at p, so it is only detached here; Finish deletes it later.
        for (Pending* p : pending_)
            p->owner = nullptr;
    }

    void Send(HttpRequest request, Done done) override {
        auto* p = new Pending{this, std::move(request), std::move(done), {}};
        for (const auto& [name, value] : p->request.headers) {
            // These point into the strings held by p, so the headers must not change after this.
            p->headerPointers.push_back(name.c_str());
            p->headerPointers.push_back(value.c_str());
        }
        // The list alternates names and values and ends with a null pointer.
        p->headerPointers.push_back(nullptr);
        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        // The attributes were zeroed by the init call, so copying at most size - 1 characters
        // leaves the text terminated.
        std::strncpy(attr.requestMethod, p->request.method.c_str(), sizeof attr.requestMethod - 1);
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
        attr.requestHeaders = p->headerPointers.data();
        attr.requestData = p->request.body.data();
        attr.requestDataSize = p->request.body.size();
        attr.timeoutMSecs = static_cast<unsigned long>(kTimeoutSeconds * 1000);
        attr.userData = p;
        attr.onsuccess = &Finish;
        attr.onerror = &Finish;
        // Listed before the fetch starts, so Finish finds it however soon it is called.
        pending_.push_back(p);
        emscripten_fetch(&attr, p->request.url.c_str());
    }

    void Poll() override {
        std::deque<std::pair<HttpResponse, Done>> ready;
        // Answers that arrive while the callbacks run go to the emptied done_ and wait for the
        // next Poll.
        ready.swap(done_);
        for (auto& [response, done] : ready)
            done(std::move(response));
    }

private:
    struct Pending {
        FetchHttpClient* owner;
        HttpRequest request;
        Done done;
        std::vector<const char*> headerPointers;
    };

    static void Finish(emscripten_fetch_t* fetch) {
        auto* p = static_cast<Pending*>(fetch->userData);
        if (FetchHttpClient* owner = p->owner) {
            HttpResponse response;
            // HTTP errors such as 404 also come through onerror, but with their status; only 0
            // means that no answer came.
            if (fetch->status == 0) {
                response.error = "no answer from the server";
            } else if (fetch->numBytes > kMaxResponseBytes) {
                response.error = "the answer is too large";
            } else {
                response.status = fetch->status;
                response.body.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
            }
            std::erase(owner->pending_, p);
            owner->done_.emplace_back(std::move(response), std::move(p->done));
        }
        // Frees the fetch's data, so the body has to be copied before this.
        emscripten_fetch_close(fetch);
        delete p;
    }

    std::vector<Pending*> pending_;
    std::deque<std::pair<HttpResponse, Done>> done_;
};

}  // namespace

std::unique_ptr<HttpClient> HttpClient::Make() {
    return std::make_unique<FetchHttpClient>();
}

}  // namespace orbit

#endif
