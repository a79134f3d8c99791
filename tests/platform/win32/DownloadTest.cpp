// The Win32 back end of the download service: WinHTTP against a small HTTP
// server of the test's own on loopback (Winsock, a port the system picks),
// run under Wine: what each kind of answer comes out as, that the request is
// the one the updater sends, that the pump runs while it waits and what it
// throws goes up. The POSIX back end (curl) is tested through the update's
// own download against local servers (tests/maintenance/BaixaArquivoTest.cpp),
// which the Linux suite runs.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Download.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using platform::DownloadOutcome;

class Winsock {
public:
    Winsock() {
        WSADATA data;
        ok_ = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~Winsock() {
        if (ok_) ::WSACleanup();
    }
    Winsock(const Winsock&) = delete;
    Winsock& operator=(const Winsock&) = delete;

private:
    bool ok_ = false;
};

class Socket {
public:
    explicit Socket(SOCKET s = INVALID_SOCKET) : s_(s) {}
    ~Socket() {
        if (s_ != INVALID_SOCKET) ::closesocket(s_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    SOCKET Get() const { return s_; }

private:
    SOCKET s_;
};

// A listening socket on 127.0.0.1 and the port the system gave it.
SOCKET Listen(int& port) {
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    int size = sizeof address;
    if (s == INVALID_SOCKET || ::bind(s, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(s, 8) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ADD_FAILURE() << "no listening socket: " << ::WSAGetLastError();
        return s;
    }
    port = ntohs(address.sin_port);
    return s;
}

// True when `s` can be read within `ms` milliseconds.
bool Readable(SOCKET s, int ms) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval wait{ms / 1000, (ms % 1000) * 1000};
    return ::select(0, &set, nullptr, nullptr, &wait) > 0;
}

// One canned answer: `head` (the status line and headers, without the blank
// line), then `body`, then the connection closes.
struct Answer {
    std::string head;
    std::string body;
    int trickleMs = 0;      // one byte of the body, then this pause, and so on
    bool endless = false;   // the body again and again until the client leaves
    bool silent = false;    // read the request and never answer
};

class Server {
public:
    explicit Server(Answer answer) : answer_(std::move(answer)), listener_(Listen(port_)) {
        thread_ = std::thread([this] { Serve(); });
    }
    ~Server() {
        stop_ = true;
        thread_.join();
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    std::vector<std::string> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void Serve() {
        while (!stop_) {
            if (!Readable(listener_.Get(), 50)) continue;
            Socket client(::accept(listener_.Get(), nullptr, nullptr));
            if (client.Get() == INVALID_SOCKET) continue;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos && !stop_) {
                if (!Readable(client.Get(), 50)) continue;
                const int got = ::recv(client.Get(), buffer, sizeof buffer, 0);
                if (got <= 0) break;
                request.append(buffer, static_cast<size_t>(got));
            }
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(request);
            }
            Answer(client.Get());
        }
    }
    bool Send(SOCKET s, const std::string& bytes) {
        return bytes.empty() ||
               ::send(s, bytes.data(), static_cast<int>(bytes.size()), 0) == static_cast<int>(bytes.size());
    }
    void Answer(SOCKET s) {
        if (answer_.silent) {
            // Until the client gives up (its end closes) or the test ends.
            char byte;
            while (!stop_)
                if (Readable(s, 50) && ::recv(s, &byte, 1, 0) <= 0) return;
            return;
        }
        if (!Send(s, answer_.head + "\r\n\r\n")) return;
        if (answer_.endless) {
            while (!stop_ && Send(s, answer_.body)) {}
        } else if (answer_.trickleMs > 0) {
            for (char c : answer_.body) {
                if (stop_ || !Send(s, std::string(1, c))) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(answer_.trickleMs));
            }
        } else {
            Send(s, answer_.body);
        }
        ::shutdown(s, SD_SEND);
    }

    struct Answer answer_;
    int port_ = 0;
    Socket listener_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

// Keeps what comes; refuses at the head when told to.
class Keeper : public platform::DownloadSink {
public:
    explicit Keeper(bool refuseHead = false) : refuseHead_(refuseHead) {}
    bool Head(int status, std::optional<std::uint64_t> length) override {
        ++heads;
        headStatus = status;
        headLength = length;
        return !refuseHead_;
    }
    bool Body(std::string_view bytes) override {
        body.append(bytes);
        return true;
    }
    int heads = 0;
    int headStatus = 0;
    std::optional<std::uint64_t> headLength;
    std::string body;

private:
    bool refuseHead_;
};

platform::DownloadOptions Short() {
    platform::DownloadOptions options;
    options.headers = {"Content-Type: application/json", "Content-Encoding: utf-8", "Accept: text/javascript"};
    options.connectSeconds = 5;
    options.stalledSeconds = 1;
    options.totalSeconds = 3;
    options.maxBytes = 64 * 1024;
    return options;
}

std::string Length(size_t n) { return "\r\nContent-Length: " + std::to_string(n); }

TEST(Download, EachKindOfAnswerEndsAsItShould) {
    Winsock winsock;
    const std::string page = "<html><body>not here</body></html>";
    const std::string program = "MZ" + std::string(3000, '\x90');
    struct Case {
        const char* name;
        Answer answer;
        DownloadOutcome outcome;
        int status;                            // 0: no answer came
        std::optional<std::uint64_t> length;   // announced
        std::optional<std::string> body;       // what reached the sink; none: cut off somewhere
    };
    const Case cases[] = {
        {"200 with its Content-Length",
         {"HTTP/1.1 200 OK" + Length(program.size()), program},
         DownloadOutcome::Done,
         200,
         program.size(),
         program},
        {"200 ended by the connection",
         {"HTTP/1.1 200 OK\r\nConnection: close", program},
         DownloadOutcome::Done,
         200,
         std::nullopt,
         program},
        {"a 404 page",
         {"HTTP/1.1 404 Not Found" + Length(page.size()), page},
         DownloadOutcome::Done,
         404,
         page.size(),
         page},
        {"a redirection is not followed",
         {"HTTP/1.1 302 Found\r\nLocation: /elsewhere" + Length(5), "moved"},
         DownloadOutcome::Done,
         302,
         5,
         "moved"},
        {"less than the Content-Length, then the end",
         {"HTTP/1.1 200 OK" + Length(2 * program.size()), program},
         DownloadOutcome::Truncated,
         200,
         2 * program.size(),
         program},
        {"more than the cap announced",
         {"HTTP/1.1 200 OK" + Length(1 << 20), program},
         DownloadOutcome::TooBig,
         200,
         1u << 20,
         ""},
        {"an endless body past the cap",
         {"HTTP/1.1 200 OK\r\nConnection: close", std::string(16 * 1024, 'x'), 0, true},
         DownloadOutcome::TooBig,
         200,
         std::nullopt,
         std::nullopt},
        {"a trickle past the total limit",
         {"HTTP/1.1 200 OK" + Length(page.size()), page, 200},
         DownloadOutcome::TimedOut,
         200,
         page.size(),
         std::nullopt},
        {"accepted and never answered", {"", "", 0, false, true}, DownloadOutcome::TimedOut, 0, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Server server(c.answer);
        Keeper sink;
        int pumps = 0;
        const auto result = platform::Download(server.Url("/update/x.exe"), Short(), sink, [&] { ++pumps; });

        EXPECT_EQ(result.outcome, c.outcome) << result.detail;
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.contentLength, c.length);
        EXPECT_EQ(sink.heads, c.status ? 1 : 0);
        EXPECT_EQ(sink.headStatus, c.status);
        EXPECT_EQ(sink.headLength, c.length);
        if (c.body) {
            EXPECT_EQ(sink.body, *c.body);
        } else {
            // Cut off somewhere: whatever came is the start of what was sent
            // (the body, again and again when endless), within the cap.
            EXPECT_LE(sink.body.size(), Short().maxBytes);
            for (size_t i = 0; i < sink.body.size(); ++i)
                ASSERT_EQ(sink.body[i], c.answer.body[i % c.answer.body.size()]) << "at " << i;
        }
        EXPECT_EQ(result.received, sink.body.size());
        if (c.outcome != DownloadOutcome::Done) {
            EXPECT_FALSE(result.detail.empty());
        }
        if (c.outcome == DownloadOutcome::TimedOut) {
            EXPECT_GT(pumps, 1);   // the window answered meanwhile
        }
        EXPECT_EQ(server.Requests().size(), 1u);
    }
}

TEST(Download, SendsOneHttp11GetWithTheGivenHeadersStraightToTheServer) {
    Winsock winsock;
    Server server({"HTTP/1.1 200 OK" + Length(2), "MZ"});
    Keeper sink;
    const auto result =
        platform::Download(server.Url("/update/Atualizacao/velmora%20Empresa/a.exe?v=1"), Short(), sink);
    ASSERT_EQ(result.outcome, DownloadOutcome::Done) << result.detail;

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& head = requests[0];
    EXPECT_EQ(head.substr(0, head.find("\r\n")), "GET /update/Atualizacao/velmora%20Empresa/a.exe?v=1 HTTP/1.1");
    for (const char* header : {"\r\nContent-Type: application/json\r\n", "\r\nContent-Encoding: utf-8\r\n",
                               "\r\nAccept: text/javascript\r\n", "\r\nHost: 127.0.0.1:"})
        EXPECT_NE(head.find(header), std::string::npos) << header << " missing from\n" << head;
    EXPECT_EQ(head.find("Accept: */*"), std::string::npos) << head;
}

TEST(Download, TheSinkAndThePumpStopIt) {
    Winsock winsock;
    {
        // A sink that refuses the head hears nothing of the body.
        Server server({"HTTP/1.1 404 Not Found" + Length(4), "gone"});
        Keeper sink(true);
        const auto result = platform::Download(server.Url("/a.exe"), Short(), sink);
        EXPECT_EQ(result.outcome, DownloadOutcome::Stopped);
        EXPECT_EQ(result.status, 404);
        EXPECT_EQ(sink.body, "");
        EXPECT_EQ(result.received, 0u);
    }
    {
        // What the pump throws (the program's end chosen meanwhile) goes up
        // as it came, and the transfer is abandoned.
        struct Sair {};
        Server server({"HTTP/1.1 200 OK" + Length(500), std::string(500, 'x'), 20});
        Keeper sink;
        int pumps = 0;
        EXPECT_THROW(platform::Download(server.Url("/a.exe"), Short(), sink,
                                        [&] {
                                            if (++pumps == 5) throw Sair{};
                                        }),
                     Sair);
        EXPECT_EQ(pumps, 5);
        // The trickle was handed on as it came, and no more of it once the
        // pump threw.
        EXPECT_GT(sink.body.size(), 0u);
        EXPECT_LT(sink.body.size(), 500u);
    }
}

TEST(Download, FailsWhenNothingListensOrTheAddressIsNotHttp) {
    Winsock winsock;
    int port = 0;
    { Socket closed(Listen(port)); }   // a port that was free a moment ago
    for (const std::string& url :
         {"http://127.0.0.1:" + std::to_string(port) + "/a.exe", std::string("ftp://127.0.0.1/a.exe")}) {
        SCOPED_TRACE(url);
        Keeper sink;
        const auto result = platform::Download(url, Short(), sink);
        EXPECT_EQ(result.outcome, DownloadOutcome::Failed);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(sink.heads, 0);
        EXPECT_FALSE(result.detail.empty());
    }
}

// Starts a program of the machine under Wine, which runs an ELF file as the
// Unix process it is; Wine gives no handle for such a process, so what it
// makes is waited for by its effects.
bool StartUnix(const std::wstring& program, const std::wstring& arguments) {
    std::wstring commandLine = program + L" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const std::wstring path = L"Z:" + program;
    if (!::CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process))
        return false;
    if (process.hThread) ::CloseHandle(process.hThread);
    if (process.hProcess) ::CloseHandle(process.hProcess);
    return true;
}

// Waits (at most about a minute, for a loaded machine) until `ready` holds.
template <typename Ready>
bool WaitFor(Ready ready) {
    for (int i = 0; i < 600; ++i) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

bool Accepts(int port) {
    Socket s(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port));
    return ::connect(s.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

// The updater's server must prove who it is: a certificate no authority of
// the system vouches for is refused, even one made for the very address.
// The server is openssl's, run as the Unix program it is, and ended by
// `timeout` whatever the test does.
TEST(Download, HttpsRefusesACertificateNoAuthorityVouchesFor) {
    Winsock winsock;
    std::mt19937_64 random{std::random_device{}()};
    const std::string name = "velmora-tls-" + std::to_string(random());
    const std::wstring unixFolder = L"/tmp/" + std::wstring(name.begin(), name.end());
    const fs::path folder = fs::path(L"Z:" + unixFolder);
    fs::create_directories(folder);
    struct Remove {
        fs::path path;
        ~Remove() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } remove{folder};

    ASSERT_TRUE(
        StartUnix(L"/usr/bin/openssl",
                  L"req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 -subj /CN=127.0.0.1 "
                  L"-addext subjectAltName=IP:127.0.0.1 -keyout " +
                      unixFolder + L"/key.pem -out " + unixFolder + L"/cert.pem"));
    // Wine gives no handle to wait on: the certificate is there once its
    // last line is (the key is written before it).
    const auto whole = [&] {
        std::ifstream in(folder / "cert.pem");
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        return text.find("-----END CERTIFICATE-----") != std::string::npos;
    };
    ASSERT_TRUE(WaitFor(whole));

    int port = 0;
    { Socket free(Listen(port)); }
    ASSERT_TRUE(
        StartUnix(L"/usr/bin/timeout", L"60 /usr/bin/openssl s_server -quiet -www -naccept 2 -accept 127.0.0.1:" +
                                           std::to_wstring(port) + L" -cert " + unixFolder + L"/cert.pem -key " +
                                           unixFolder + L"/key.pem"));
    ASSERT_TRUE(WaitFor([&] { return Accepts(port); }));   // the first of its two connections

    Keeper sink;
    const auto result = platform::Download("https://127.0.0.1:" + std::to_string(port) + "/", Short(), sink);
    EXPECT_EQ(result.outcome, DownloadOutcome::CertificateNotVerified) << result.detail;
    EXPECT_EQ(sink.heads, 0);
    EXPECT_EQ(sink.body, "");
}

}   // namespace
}   // namespace velmora
