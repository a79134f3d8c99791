#pragma once
// One GET of an http or https address, its body handed to the caller piece
// by piece. The transport and nothing else: what an answer must be to be
// kept (its status, its size, its content) is for the caller to decide; the
// outcome says by its kind what happened, so that the caller never has to
// read the transport's words.
//
// Whatever the back end: no redirection is followed, no proxy is used (the
// environment's or the system's), and over https the server must offer TLS
// 1.2 at least and a certificate that an authority vouches for and that
// names the host of the address.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::platform {

struct DownloadOptions {
    std::vector<std::string> headers;   // "Name: value" lines sent with the request
    long connectSeconds = 15;
    // No byte for this long (POSIX: less than a byte a second) gives up.
    long stalledSeconds = 30;
    // The whole transfer, however it moves.
    long totalSeconds = 120;
    // An answer announcing more, or sending more, is given up on.
    std::uint64_t maxBytes = 64ull << 20;
    // Certificate authorities to trust instead of the system's (tests). Only
    // the POSIX back end honours it: on Windows the system's certificate
    // store decides, and a certificate it does not trust is refused anyway.
    std::string caFile;
};

// How a download ended.
enum class DownloadOutcome {
    Done,                     // the answer came whole (whatever its status)
    Stopped,                  // the sink asked to stop
    CertificateNotVerified,   // https: the server did not prove it is the one named
    TimedOut,                 // no connection, a stall, or the total time passed
    TooBig,                   // more than maxBytes announced or sent
    Truncated,                // the connection ended before the Content-Length announced
    Failed,                   // anything else of the transport (refused, unresolved, reset...)
};

struct DownloadResult {
    DownloadOutcome outcome = DownloadOutcome::Failed;
    int status = 0;                               // the HTTP status; 0 when no answer came
    std::optional<std::uint64_t> contentLength;   // as announced; none when not
    std::uint64_t received = 0;                   // body bytes handed to the sink
    std::string detail;                           // the transport's own words, for the journal
};

// Where the answer goes. Both calls come on the caller's thread; false from
// either stops the transfer (outcome Stopped). What they throw abandons the
// transfer and goes on up to the caller of Download.
class DownloadSink {
public:
    virtual ~DownloadSink() = default;
    // The answer's head, once, before any of its body.
    virtual bool Head(int status, std::optional<std::uint64_t> contentLength) = 0;
    // The next piece of the body.
    virtual bool Body(std::string_view bytes) = 0;
};

// Runs about ten times a second while the download waits (the window's
// messages); what it throws abandons the transfer and goes on up.
using DownloadPump = std::function<void()>;

// Downloads `url` (http or https only) into `sink`.
DownloadResult Download(const std::string& url, const DownloadOptions& options, DownloadSink& sink,
                        const DownloadPump& pump = {});

}   // namespace velmora::platform
