// The download through libcurl.
#include "platform/Download.h"

#include <exception>
#include <memory>
#include <mutex>
#include <curl/curl.h>

namespace velmora::platform {

namespace {

struct CurlCleanup {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A transfer on a multi handle of its own, so that the window's messages can
// be dispatched between two waits on the network (never from inside one of
// curl's callbacks, through which an exception must not pass).
class Transfer {
public:
    explicit Transfer(CURL* easy) : easy_(easy), multi_(curl_multi_init()) {
        if (multi_ && curl_multi_add_handle(multi_, easy_) == CURLM_OK) added_ = true;
    }
    ~Transfer() {
        if (added_) curl_multi_remove_handle(multi_, easy_);
        if (multi_) curl_multi_cleanup(multi_);
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Runs the transfer to its end; `pump` runs about ten times a second
    // meanwhile, and what it throws abandons the transfer.
    CURLcode Run(const DownloadPump& pump) {
        if (!added_) return CURLE_OUT_OF_MEMORY;
        for (;;) {
            int running = 0;
            if (curl_multi_perform(multi_, &running) != CURLM_OK) return CURLE_RECV_ERROR;
            if (running == 0) break;
            if (pump) pump();
            if (curl_multi_poll(multi_, nullptr, 0, 100, nullptr) != CURLM_OK) return CURLE_RECV_ERROR;
        }
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left))
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy_) return message->data.result;
        return CURLE_RECV_ERROR;
    }

private:
    CURL* easy_;
    CURLM* multi_;
    bool added_ = false;
};

// What the callbacks share with the transfer. A callback that returns a
// count other than the one it was given makes curl end the transfer with
// CURLE_WRITE_ERROR; the flags say why.
struct State {
    CURL* curl;
    DownloadSink& sink;
    std::uint64_t maxBytes;
    std::uint64_t received = 0;
    bool headSent = false;
    bool stopped = false;
    bool tooBig = false;
    std::exception_ptr thrown{};
};

std::optional<std::uint64_t> ContentLength(CURL* curl) {
    curl_off_t length = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length < 0) return std::nullopt;
    return static_cast<std::uint64_t>(length);
}

// The sink hears of the head when its last line (the blank one) arrives; an
// interim 1xx head is not the answer.
size_t OnHeader(char* data, size_t size, size_t count, void* userData) {
    auto* state = static_cast<State*>(userData);
    const size_t bytes = size * count;
    const std::string_view line(data, bytes);
    if (state->headSent || (line != "\r\n" && line != "\n")) return bytes;
    long status = 0;
    curl_easy_getinfo(state->curl, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200) return bytes;
    state->headSent = true;
    try {
        if (!state->sink.Head(static_cast<int>(status), ContentLength(state->curl))) {
            state->stopped = true;
            return 0;
        }
    } catch (...) {
        state->thrown = std::current_exception();
        return 0;
    }
    return bytes;
}

size_t OnBody(char* data, size_t size, size_t count, void* userData) {
    auto* state = static_cast<State*>(userData);
    const size_t bytes = size * count;
    // CURLOPT_MAXFILESIZE stops only an answer that announces its size.
    if (state->received + bytes > state->maxBytes) {
        state->tooBig = true;
        return 0;
    }
    try {
        if (!state->sink.Body(std::string_view(data, bytes))) {
            state->stopped = true;
            return 0;
        }
    } catch (...) {
        state->thrown = std::current_exception();
        return 0;
    }
    state->received += bytes;
    return bytes;
}

DownloadResult Failure(const std::string& detail) {
    DownloadResult result;
    result.outcome = DownloadOutcome::Failed;
    result.detail = detail;
    return result;
}

}   // namespace

DownloadResult Download(const std::string& url, const DownloadOptions& options, DownloadSink& sink,
                        const DownloadPump& pump) {
    InitCurlOnce();

    std::unique_ptr<CURL, CurlCleanup> curl(curl_easy_init());
    if (!curl) return Failure("sem memória para a transferência");

    std::unique_ptr<curl_slist, SlistFree> headers;
    for (const std::string& header : options.headers) {
        curl_slist* appended = curl_slist_append(headers.get(), header.c_str());
        if (!appended) return Failure("sem memória para a transferência");
        headers.release();
        headers.reset(appended);
    }

    State state{curl.get(), sink, options.maxBytes};
    char error[CURL_ERROR_SIZE] = "";
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_PROXY, "");   // straight to the server, whatever the environment says
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options.caFile.c_str());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, options.connectSeconds);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, options.stalledSeconds);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, options.totalSeconds);
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);

    const CURLcode code = Transfer(c).Run(pump);
    if (state.thrown) std::rethrow_exception(state.thrown);

    DownloadResult result;
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    result.status = static_cast<int>(status);
    result.contentLength = ContentLength(c);
    result.received = state.received;
    result.detail = *error ? error : curl_easy_strerror(code);
    if (state.stopped) result.outcome = DownloadOutcome::Stopped;
    else if (state.tooBig || code == CURLE_FILESIZE_EXCEEDED) result.outcome = DownloadOutcome::TooBig;
    else if (code == CURLE_OK) result.outcome = DownloadOutcome::Done;
    else if (code == CURLE_PEER_FAILED_VERIFICATION) result.outcome = DownloadOutcome::CertificateNotVerified;
    else if (code == CURLE_OPERATION_TIMEDOUT) result.outcome = DownloadOutcome::TimedOut;
    else if (code == CURLE_PARTIAL_FILE && result.contentLength) result.outcome = DownloadOutcome::Truncated;
    else result.outcome = DownloadOutcome::Failed;
    return result;
}

}   // namespace velmora::platform
