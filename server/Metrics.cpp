/*
 * Counts requests, verdicts, storage errors, connections and parked waits for the whole process
 * and renders them as Prometheus text. Request and Verified update maps under one mutex, while the
 * plain counters are atomics changed without it. Text takes the same mutex and builds its output
 * from Head, which announces a metric, and Sample, which adds one line of it. Histograms keep a
 * separate count per bucket, summed up only when they are written.
 */
#include "server/Metrics.h"

#include <cstdio>

namespace orbit::server {

namespace {

/// Seconds: board reads take milliseconds, a submission waits for its verdict up to two minutes.
const std::vector<double> kRequestBounds{0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25,
                                         0.5,   1,      2.5,   5,    10,    30,   120};
/// Seconds: a one-minute run verifies in a fraction of a second, a 30-minute one in seconds.
const std::vector<double> kVerifyBounds{0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10, 30, 60};

// Fifteen digits hide the noise of binary fractions, and %g drops trailing zeros: 0.0025 gives
// "0.0025" and 120 gives "120".
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

/// A label's value, escaped as the format asks.
std::string Quoted(std::string_view value) {
    // A newline becomes a backslash and an "n", so that a value can end neither its quotes nor its
    // line.
    std::string out = "\"";
    for (const char c : value) {
        if (c == '\\' || c == '"')
            out.push_back('\\');
        if (c == '\n')
            out += "\\n";
        else
            out.push_back(c);
    }
    return out + "\"";
}

// Goes once before the samples of a metric, which the format wants together in one group.
void Head(std::string& out, const char* name, const char* type, const char* help) {
    out.append("# HELP ").append(name).append(" ").append(help).append("\n");
    out.append("# TYPE ").append(name).append(" ").append(type).append("\n");
}

// `labels` comes ready as name="value" pairs joined by commas; when it is empty the braces are
// left out.
void Sample(std::string& out, std::string_view name, const std::string& labels, double value) {
    out.append(name);
    if (!labels.empty())
        out.append("{").append(labels).append("}");
    out.append(" ").append(Number(value)).append("\n");
}

// `H` is a parameter because Metrics::Histogram is private and cannot be named here. Each
// histogram must have been made with these same `bounds`, since its counts are read by their
// index.
template <typename H>
void Histograms(std::string& out, const char* name, const char* label,
                const std::map<std::string, H>& histograms, const std::vector<double>& bounds) {
    for (const auto& [key, h] : histograms) {
        const std::string own = std::string(label) + "=" + Quoted(key);
        long long cumulated = 0;
        for (size_t i = 0; i < bounds.size(); ++i) {
            // The format wants a bucket to hold everything up to its bound: counts of 2, 0 and 3
            // are written as 2, 2 and 5.
            cumulated += h.counts[i];
            Sample(out, std::string(name) + "_bucket", own + ",le=" + Quoted(Number(bounds[i])),
                   static_cast<double>(cumulated));
        }
        // Taken from `count`, because values above the last bound are in no bucket.
        Sample(out, std::string(name) + "_bucket", own + ",le=\"+Inf\"",
               static_cast<double>(h.count));
        Sample(out, std::string(name) + "_sum", own, h.sum);
        Sample(out, std::string(name) + "_count", own, static_cast<double>(h.count));
    }
}

}  // namespace

Metrics& Metrics::Get() {
    static Metrics metrics;
    return metrics;
}

void Metrics::Histogram::Observe(const std::vector<double>& bounds, double value) {
    // The first bound that holds the value counts it: of the request bounds, 0.03 s falls to 0.05.
    // A value above the last one, such as 130 s, raises only the count and the sum.
    for (size_t i = 0; i < bounds.size(); ++i)
        if (value <= bounds[i]) {
            ++counts[i];
            break;
        }
    ++count;
    sum += value;
}

void Metrics::Request(std::string_view route, std::string_view method, int status, double seconds) {
    std::lock_guard lock(mutex_);
    ++requests_[{std::string(route), std::string(method), status}];
    // The histogram is made on a route's first request; later calls get the one already there.
    requestSeconds_.try_emplace(std::string(route), kRequestBounds)
        .first->second.Observe(kRequestBounds, seconds);
}

void Metrics::Verified(Reason verdict, double seconds) {
    // None has an empty code, so accepted runs need a label of their own.
    const std::string name = verdict == Reason::None ? "accepted" : std::string(Code(verdict));
    std::lock_guard lock(mutex_);
    ++verifications_[name];
    verifySeconds_.try_emplace(name, kVerifyBounds).first->second.Observe(kVerifyBounds, seconds);
}

std::string Metrics::Text(const QueueState* queue, const Durability& durability) const {
    std::string out;
    // Keeps the maps still while they are printed. The atomics are loaded one by one and may be
    // from slightly different moments.
    std::lock_guard lock(mutex_);
    Head(out, "orbit_http_requests_total", "counter", "Requests answered, by route and status.");
    for (const auto& [key, n] : requests_) {
        const auto& [route, method, status] = key;
        Sample(out, "orbit_http_requests_total",
               "route=" + Quoted(route) + ",method=" + Quoted(method) +
                   ",status=" + Quoted(std::to_string(status)),
               static_cast<double>(n));
    }
    Head(out, "orbit_http_request_duration_seconds", "histogram",
         "Time from a request read to its answer, by route.");
    Histograms(out, "orbit_http_request_duration_seconds", "route", requestSeconds_,
               kRequestBounds);
    Head(out, "orbit_verifications_total", "counter", "Runs verified, by verdict.");
    for (const auto& [verdict, n] : verifications_)
        Sample(out, "orbit_verifications_total", "verdict=" + Quoted(verdict),
               static_cast<double>(n));
    Head(out, "orbit_verification_duration_seconds", "histogram",
         "Time a run took to verify, by verdict.");
    Histograms(out, "orbit_verification_duration_seconds", "verdict", verifySeconds_,
               kVerifyBounds);
    Head(out, "orbit_storage_errors_total", "counter",
         "Storage operations that failed (its file, its connection).");
    Sample(out, "orbit_storage_errors_total", "", static_cast<double>(storageErrors_.load()));
    Head(out, "orbit_open_connections", "gauge", "HTTP connections open.");
    Sample(out, "orbit_open_connections", "", static_cast<double>(connections_.load()));
    Head(out, "orbit_parked_waits", "gauge",
         "Reads of a run's state waiting for its verdict, holding no thread.");
    Sample(out, "orbit_parked_waits", "", static_cast<double>(parked_.load()));
    Head(out, "orbit_storage_durable", "gauge",
         "1 when an acknowledged write survives a crash of the storage.");
    Sample(out, "orbit_storage_durable", "", durability.durable ? 1 : 0);
    // Without an answer from the storage both gauges are left out, since a 0 would read as an
    // empty queue.
    if (queue) {
        Head(out, "orbit_queued_runs", "gauge", "Runs waiting to be verified, or being verified.");
        Sample(out, "orbit_queued_runs", "", static_cast<double>(queue->runs));
        Head(out, "orbit_queue_oldest_age_seconds", "gauge",
             "How long the oldest queued run has waited.");
        Sample(out, "orbit_queue_oldest_age_seconds", "", queue->oldestSeconds);
    }
    return out;
}

}  // namespace orbit::server
