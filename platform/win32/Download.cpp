// The download through WinHTTP.
//
// WinHTTP's calls are made synchronously on a thread of the download's own;
// the caller's thread waits for what that thread hands over (the head, the
// body in pieces, the end), feeds it to the sink and runs the pump in
// between, so the window keeps answering and the sink is only ever called
// where the caller is. Giving up (the sink says stop, the total time passes,
// the pump or the sink throws) closes the request, which ends a call that is
// still waiting on the network (under Wine the call goes on to its own
// limit, a stall at most), and waits for the thread to finish.
//
// The certificate authorities come from the system's store: the option
// naming a file of them cannot be honoured here, and WinHTTP's certificate
// checks are never switched off.
#include "platform/Download.h"

#include <chrono>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/win32/SystemLibrary.h"
#include "platform/win32/Wide.h"

#include <winhttp.h>

namespace velmora::platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kPiece = 64 * 1024;
// How much of the body may wait for the caller before the reading pauses.
constexpr size_t kQueued = 1024 * 1024;
constexpr auto kPumpEvery = std::chrono::milliseconds(100);
// WSAETIMEDOUT: Wine's WinHTTP passes the socket's own code on where Windows
// says ERROR_WINHTTP_TIMEOUT.
constexpr DWORD kSocketTimedOut = 10060;

// WinHTTP, loaded from the system folder at its first use (see
// platform/win32/SystemLibrary.h): the program imports nothing of it.
struct WinHttpApi {
    decltype(&::WinHttpCloseHandle) CloseHandle;
    decltype(&::WinHttpConnect) Connect;
    decltype(&::WinHttpCrackUrl) CrackUrl;
    decltype(&::WinHttpOpen) Open;
    decltype(&::WinHttpOpenRequest) OpenRequest;
    decltype(&::WinHttpQueryDataAvailable) QueryDataAvailable;
    decltype(&::WinHttpQueryHeaders) QueryHeaders;
    decltype(&::WinHttpReadData) ReadData;
    decltype(&::WinHttpReceiveResponse) ReceiveResponse;
    decltype(&::WinHttpSendRequest) SendRequest;
    decltype(&::WinHttpSetOption) SetOption;
    decltype(&::WinHttpSetTimeouts) SetTimeouts;
};

const WinHttpApi& WinHttp() {
    static const WinHttpApi loaded = [] {
        const HMODULE module = win32::SystemLibrary(L"winhttp.dll");
        WinHttpApi api;
        api.CloseHandle = win32::SystemFunction<decltype(&::WinHttpCloseHandle)>(module, "WinHttpCloseHandle");
        api.Connect = win32::SystemFunction<decltype(&::WinHttpConnect)>(module, "WinHttpConnect");
        api.CrackUrl = win32::SystemFunction<decltype(&::WinHttpCrackUrl)>(module, "WinHttpCrackUrl");
        api.Open = win32::SystemFunction<decltype(&::WinHttpOpen)>(module, "WinHttpOpen");
        api.OpenRequest = win32::SystemFunction<decltype(&::WinHttpOpenRequest)>(module, "WinHttpOpenRequest");
        api.QueryDataAvailable =
            win32::SystemFunction<decltype(&::WinHttpQueryDataAvailable)>(module, "WinHttpQueryDataAvailable");
        api.QueryHeaders = win32::SystemFunction<decltype(&::WinHttpQueryHeaders)>(module, "WinHttpQueryHeaders");
        api.ReadData = win32::SystemFunction<decltype(&::WinHttpReadData)>(module, "WinHttpReadData");
        api.ReceiveResponse =
            win32::SystemFunction<decltype(&::WinHttpReceiveResponse)>(module, "WinHttpReceiveResponse");
        api.SendRequest = win32::SystemFunction<decltype(&::WinHttpSendRequest)>(module, "WinHttpSendRequest");
        api.SetOption = win32::SystemFunction<decltype(&::WinHttpSetOption)>(module, "WinHttpSetOption");
        api.SetTimeouts = win32::SystemFunction<decltype(&::WinHttpSetTimeouts)>(module, "WinHttpSetTimeouts");
        return api;
    }();
    return loaded;
}

// A WinHTTP handle, closed when it goes.
inline void CloseInternet(HINTERNET handle) { WinHttp().CloseHandle(handle); }
using Internet = win32::UniqueResource<HINTERNET, CloseInternet>;

// WinHTTP's own words for one of its error codes (they live in winhttp.dll,
// not in the system's table), with the call that failed and the code.
std::string Describe(const char* call, DWORD code) {
    std::string text;
    wchar_t* buffer = nullptr;
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM |
                             FORMAT_MESSAGE_IGNORE_INSERTS,
                         ::GetModuleHandleW(L"winhttp.dll"), code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length > 0 && buffer) {
        std::wstring wide(buffer, length);
        while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' ')) wide.pop_back();
        text = win32::Narrow(wide);
    }
    if (buffer) ::LocalFree(buffer);
    if (text.empty()) text = "erro";
    return std::string(call) + ": " + text + " (" + std::to_string(code) + ")";
}

bool IsCertificateError(DWORD code) {
    switch (code) {
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
    // No secure channel: the server did not prove who it is either way. Wine
    // reports a certificate it does not trust this way, its own reason lost.
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR: return true;
    default: return false;
    }
}

// A limit in WinHTTP's terms: milliseconds, -1 for none.
int Milliseconds(long seconds) {
    if (seconds <= 0) return -1;
    return seconds > 2'000'000L ? 2'000'000'000 : static_cast<int>(seconds) * 1000;
}

// What the network thread hands the caller's thread, and the caller's word
// to stop.
struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    // From the network thread.
    bool headReady = false;
    int status = 0;
    std::optional<std::uint64_t> contentLength;
    std::deque<std::string> pieces;
    size_t queued = 0;
    bool finished = false;
    DownloadOutcome outcome = DownloadOutcome::Failed;
    std::string detail;
    // From the caller's thread.
    bool cancel = false;
    HINTERNET request = nullptr;   // closed by whoever stops first
};

class Fetch {
public:
    Fetch(const std::string& url, const DownloadOptions& options, Shared& shared)
        : url_(url), options_(options), shared_(shared) {}

    void Run() { Finish(Transfer()); }

private:
    struct End {
        DownloadOutcome outcome;
        std::string detail;
    };
    End Fail(const char* call) {
        const DWORD code = ::GetLastError();
        if (Cancelled()) return {DownloadOutcome::Stopped, "interrompido"};
        if (code == ERROR_WINHTTP_TIMEOUT || code == kSocketTimedOut)
            return {DownloadOutcome::TimedOut, Describe(call, code)};
        if (IsCertificateError(code)) return {DownloadOutcome::CertificateNotVerified, Describe(call, code)};
        return {DownloadOutcome::Failed, Describe(call, code)};
    }
    // A read that failed after `read` bytes: the connection ended under a
    // promise that was not kept, unless it was stopped or timed out.
    End ReadFailure(const char* call, std::uint64_t read, std::optional<std::uint64_t> length) {
        End end = Fail(call);
        if (end.outcome == DownloadOutcome::Failed && length && read < *length)
            end.outcome = DownloadOutcome::Truncated;
        return end;
    }
    bool Cancelled() {
        std::lock_guard lock(shared_.mutex);
        return shared_.cancel;
    }
    void Finish(End end) {
        std::lock_guard lock(shared_.mutex);
        shared_.finished = true;
        shared_.outcome = end.outcome;
        shared_.detail = std::move(end.detail);
        shared_.changed.notify_all();
    }

    End Transfer() {
        const std::wstring url = win32::Widen(url_);
        URL_COMPONENTS parts{};
        parts.dwStructSize = sizeof parts;
        parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength =
            static_cast<DWORD>(-1);
        if (!WinHttp().CrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) return Fail("WinHttpCrackUrl");
        if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)
            return {DownloadOutcome::Failed, "protocolo não suportado: " + url_};
        const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
        const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
        std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
        path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
        if (path.empty()) path = L"/";

        // No proxy, whatever the system or the environment says.
        Internet session(WinHttp().Open(L"velmoraMonitorMDFe", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                        WINHTTP_NO_PROXY_BYPASS, 0));
        if (!session) return Fail("WinHttpOpen");
        // A stall is a send or a receive that waits this long for a byte.
        const int connect = Milliseconds(options_.connectSeconds), stall = Milliseconds(options_.stalledSeconds);
        if (!WinHttp().SetTimeouts(session.Get(), connect, connect, stall, stall)) return Fail("WinHttpSetTimeouts");
        DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
        if (!WinHttp().SetOption(session.Get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) {
            // Systems from before TLS 1.3 refuse its flag.
            protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
            if (!WinHttp().SetOption(session.Get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols))
                return Fail("WinHttpSetOption(WINHTTP_OPTION_SECURE_PROTOCOLS)");
        }

        Internet connection(WinHttp().Connect(session.Get(), host.c_str(), parts.nPort, 0));
        if (!connection) return Fail("WinHttpConnect");
        Internet request(WinHttp().OpenRequest(connection.Get(), L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                               WINHTTP_DEFAULT_ACCEPT_TYPES, secure ? WINHTTP_FLAG_SECURE : 0));
        if (!request) return Fail("WinHttpOpenRequest");
        // The wait for the answer's head is a stall too (Wine, unlike
        // Windows, waits for it without end unless told).
        DWORD headWait = static_cast<DWORD>(stall);
        if (!WinHttp().SetOption(request.Get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &headWait, sizeof headWait))
            return Fail("WinHttpSetOption(WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT)");
        DWORD disabled = WINHTTP_DISABLE_REDIRECTS;
        if (!WinHttp().SetOption(request.Get(), WINHTTP_OPTION_DISABLE_FEATURE, &disabled, sizeof disabled))
            return Fail("WinHttpSetOption(WINHTTP_OPTION_DISABLE_FEATURE)");
        std::wstring headers;
        for (const std::string& header : options_.headers) headers += win32::Widen(header) + L"\r\n";

        {
            // From here on the caller's thread may close the request to end
            // a call that waits on the network.
            std::lock_guard lock(shared_.mutex);
            if (shared_.cancel) return {DownloadOutcome::Stopped, "interrompido"};
            shared_.request = request.Get();
        }
        // The request's handle is closed once: by the caller when it took it
        // from `shared`, otherwise by `request` as it goes.
        struct Handover {
            Shared& shared;
            Internet& request;
            ~Handover() {
                std::lock_guard lock(shared.mutex);
                if (shared.request) shared.request = nullptr;
                else request.Release();
            }
        };
        Handover handover{shared_, request};
        return Exchange(request.Get(), headers);
    }

    End Exchange(HINTERNET request, const std::wstring& headers) {
        if (!WinHttp().SendRequest(request, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                                   headers.empty() ? 0 : static_cast<DWORD>(-1L), WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
            return Fail("WinHttpSendRequest");
        if (!WinHttp().ReceiveResponse(request, nullptr)) return Fail("WinHttpReceiveResponse");

        DWORD status = 0, size = sizeof status;
        if (!WinHttp().QueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                    WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
            return Fail("WinHttpQueryHeaders(status)");
        std::optional<std::uint64_t> length;
        wchar_t text[32] = L"";
        size = sizeof text;
        if (WinHttp().QueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, text, &size,
                                   WINHTTP_NO_HEADER_INDEX)) {
            std::uint64_t value = 0;
            bool digits = text[0] != L'\0';
            for (const wchar_t* c = text; *c && digits; ++c) {
                if (*c < L'0' || *c > L'9' || value > (UINT64_MAX - 9) / 10) digits = false;
                else value = value * 10 + static_cast<std::uint64_t>(*c - L'0');
            }
            // A length that is no number is no promise.
            if (digits) length = value;
        }
        {
            std::lock_guard lock(shared_.mutex);
            shared_.status = static_cast<int>(status);
            shared_.contentLength = length;
            shared_.headReady = true;
            shared_.changed.notify_all();
        }
        if (length && *length > options_.maxBytes)
            return {DownloadOutcome::TooBig, "Content-Length " + std::to_string(*length)};

        std::uint64_t read = 0;
        std::string piece;
        for (;;) {
            // Waits for the next bytes, not for a piece to fill (Wine's read
            // would wait for all it was asked for): a trickle is handed on as
            // it comes, and a stop is heard between two of its bytes.
            DWORD available = 0;
            if (!WinHttp().QueryDataAvailable(request, &available))
                return ReadFailure("WinHttpQueryDataAvailable", read, length);
            if (available == 0) break;   // the body's end
            piece.resize(std::min<size_t>(available, kPiece));
            DWORD got = 0;
            if (!WinHttp().ReadData(request, piece.data(), static_cast<DWORD>(piece.size()), &got))
                return ReadFailure("WinHttpReadData", read, length);
            if (got == 0) break;
            read += got;
            if (read > options_.maxBytes) return {DownloadOutcome::TooBig, std::to_string(read) + " bytes"};
            piece.resize(got);
            std::unique_lock lock(shared_.mutex);
            shared_.changed.wait(lock, [&] { return shared_.cancel || shared_.queued < kQueued; });
            if (shared_.cancel) return {DownloadOutcome::Stopped, "interrompido"};
            shared_.queued += piece.size();
            shared_.pieces.push_back(std::move(piece));
            shared_.changed.notify_all();
            piece = std::string();
        }
        if (length && read < *length)
            return {DownloadOutcome::Truncated, std::to_string(read) + " de " + std::to_string(*length) + " bytes"};
        return {DownloadOutcome::Done, ""};
    }

    const std::string& url_;
    const DownloadOptions& options_;
    Shared& shared_;
};

// The network thread, told to stop and waited for when it goes, whatever
// the caller's thread is leaving by.
class Worker {
public:
    Worker(const std::string& url, const DownloadOptions& options, Shared& shared)
        : shared_(shared), fetch_(url, options, shared), thread_([this] { fetch_.Run(); }) {}
    ~Worker() {
        Stop();
        thread_.join();
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Closing the request ends a WinHTTP call that waits on the network.
    void Stop() {
        std::lock_guard lock(shared_.mutex);
        shared_.cancel = true;
        if (shared_.request) WinHttp().CloseHandle(std::exchange(shared_.request, nullptr));
        shared_.changed.notify_all();
    }

private:
    Shared& shared_;
    Fetch fetch_;
    std::thread thread_;
};

}   // namespace

DownloadResult Download(const std::string& url, const DownloadOptions& options, DownloadSink& sink,
                        const DownloadPump& pump) {
    Shared shared;
    DownloadResult result;
    const auto deadline =
        options.totalSeconds > 0 ? Clock::now() + std::chrono::seconds(options.totalSeconds) : Clock::time_point::max();
    auto lastPump = Clock::now();
    bool headGiven = false, stopped = false, timedOut = false;
    {
        Worker worker(url, options, shared);
        std::unique_lock lock(shared.mutex);
        for (;;) {
            shared.changed.wait_for(lock, kPumpEvery, [&] {
                return (shared.headReady && !headGiven) || !shared.pieces.empty() || shared.finished;
            });
            if (shared.headReady && !headGiven) {
                headGiven = true;
                result.status = shared.status;
                result.contentLength = shared.contentLength;
                lock.unlock();
                stopped = !sink.Head(result.status, result.contentLength);
                lock.lock();
            }
            while (!stopped && !shared.pieces.empty()) {
                std::string piece = std::move(shared.pieces.front());
                shared.pieces.pop_front();
                shared.queued -= piece.size();
                shared.changed.notify_all();
                lock.unlock();
                stopped = !sink.Body(piece);
                if (!stopped) result.received += piece.size();
                lock.lock();
            }
            if (stopped) break;
            if (shared.finished && shared.pieces.empty()) break;
            if (Clock::now() >= deadline) {
                timedOut = true;
                break;
            }
            if (pump && Clock::now() - lastPump >= kPumpEvery) {
                lock.unlock();
                pump();
                lastPump = Clock::now();
                lock.lock();
            }
        }
        lock.unlock();
        worker.Stop();
    }   // the network thread has ended here

    if (stopped) {
        result.outcome = DownloadOutcome::Stopped;
    } else if (timedOut) {
        result.outcome = DownloadOutcome::TimedOut;
        result.detail = "a transferência passou de " + std::to_string(options.totalSeconds) + " s";
    } else {
        result.outcome = shared.outcome;
        result.detail = shared.detail;
    }
    return result;
}

}   // namespace velmora::platform
