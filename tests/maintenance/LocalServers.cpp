/*
 * Runs real loopback servers for the download tests. The HTTP server is one background thread that
 * handles one connection at a time: it reads the request head, records it, asks the handler for an
 * HttpAnswer and writes that answer out. The https server is an openssl s_server child process,
 * started after openssl commands have written a certificate into the served folder. The test and
 * the HTTP thread share stop_ and the mutex-guarded request list. Every blocking wait polls in 50
 * ms steps, so the destructor's stop_ is seen soon after it is set.
 */
#include "tests/maintenance/LocalServers.h"

#include <cerrno>
#include <fcntl.h>
#include <chrono>
#include <fstream>
#include <string_view>
#include <stdexcept>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/EndChild.h"

// Declared so that Spawn hands the test process's own environment to each child unchanged.
extern char** environ;

namespace velmora::test {

namespace {

// Port 0 lets the kernel choose a free port at bind time, which BoundPort then reads back.
sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

// Throws instead of returning a port when getsockname fails.
int BoundPort(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("getsockname failed");
    return ntohs(address.sin_port);
}

// True when poll reports any event within the timeout, including hang-up. A timeout, an error or
// EINTR gives false, so callers re-check stop_ and loop again.
bool WaitReadable(int fd, int milliseconds) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, milliseconds) > 0;
}

// send may write only part of the data, so this loops. MSG_NOSIGNAL turns a closed peer into an
// error instead of a SIGPIPE that would kill the test. An error or a zero-byte send returns false.
bool SendAll(int fd, std::string_view data) {
    size_t sent = 0;
    while (sent < data.size()) {
        ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// The child changes to folder when one is given, and has stdin, stdout and stderr on /dev/null so
// it stays out of the test output. posix_spawnp searches PATH for argv[0]. Throws if the spawn
// fails; the caller must reap the returned pid.
pid_t Spawn(const std::vector<std::string>& argv, const std::filesystem::path& folder) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    // The pointers stay valid because argv outlives the spawn. The const_cast only satisfies the
    // exec signature.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
    return pid;
}

// Retries when a signal interrupts waitpid. Returns -1 for a child killed by a signal or when
// waitpid fails.
int Wait(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}   // namespace

// Binding port 0 keeps parallel tests apart. SOCK_CLOEXEC keeps this socket out of children
// started by Spawn.
HttpTestServer::HttpTestServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 8) != 0)
        throw std::runtime_error("cannot listen on loopback");
    port_ = BoundPort(listener_);
    // Started last, so Serve sees a listening socket and Url() already has its port.
    thread_ = std::thread([this] { Serve(); });
}

// The loops see stop_ within about 50 ms. join comes before close so the thread never uses a
// closed descriptor.
HttpTestServer::~HttpTestServer() {
    stop_ = true;
    thread_.join();
    close(listener_);
}

std::string HttpTestServer::Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

// Returns a copy taken under the lock because the server thread may be appending.
std::vector<std::string> HttpTestServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// Connections are served one after another, so a hanging or trickling answer delays any later
// client until it ends.
void HttpTestServer::Serve() {
    while (!stop_) {
        if (!WaitReadable(listener_, 50)) continue;
        int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        Answer(client);
        close(client);
    }
}

// Bytes read past the blank line stay in the recorded head. If stop_ ends the read early, the
// partial head is still recorded and answered.
void HttpTestServer::Answer(int client) {
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos && !stop_) {
        if (!WaitReadable(client, 50)) continue;
        ssize_t n = recv(client, buffer, sizeof buffer, 0);
        // A client that closes before the head is complete is neither recorded nor answered.
        if (n <= 0) return;
        head.append(buffer, static_cast<size_t>(n));
    }
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(head);
    }
    // The handler sees only the request line, for example "GET /a.exe HTTP/1.1".
    HttpAnswer answer = handler_(head.substr(0, head.find("\r\n")));
    if (answer.hang) {
        // Silent until the client gives up (or the test ends).
        while (!stop_) {
            // Reads and discards data until the client closes or errors, or until stop_ is set.
            if (WaitReadable(client, 50) && recv(client, buffer, sizeof buffer, 0) <= 0) return;
        }
        return;
    }
    std::string response = "HTTP/1.1 " + std::to_string(answer.status) + " Test\r\n";
    for (const auto& header : answer.headers) response += header + "\r\n";
    // For example, Announcing(100) with a 10-byte body sends "Content-Length: 100" and then closes
    // after 10 bytes, so the client sees a short body.
    if (!answer.noContentLength)
        response += "Content-Length: " + std::to_string(answer.contentLength.value_or(answer.body.size())) + "\r\n";
    // Closing the connection is what ends the body when no length is sent.
    response += "Connection: close\r\n\r\n";
    if (!SendAll(client, response)) return;
    // The body is sent once, or repeated while endless is set. A failed send after the client
    // leaves ends the loop. The continue jumps to the loop condition.
    do {
        if (answer.trickleMs == 0) {
            if (!SendAll(client, answer.body)) return;
            continue;
        }
        // A 10-byte body with trickleMs 100 takes about one second, and stop_ is checked before
        // each byte.
        for (char byte : answer.body) {
            if (stop_ || !SendAll(client, std::string_view(&byte, 1))) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(answer.trickleMs));
        }
    } while (answer.endless && !stop_);
}

int FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot bind on loopback");
    int port = BoundPort(fd);
    close(fd);
    return port;
}

int RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& folder) {
    return Wait(Spawn(argv, folder));
}

// key.pem and cert.pem are written into folder, which is also the folder that gets served.
HttpsTestServer::HttpsTestServer(const std::filesystem::path& folder, Certificado certificado) {
    const auto key = (folder / "key.pem").string();
    const auto certificate = (folder / "cert.pem").string();
    const auto make = [](const std::vector<std::string>& argv) {
        if (RunProgram(argv) != 0) throw std::runtime_error("openssl could not make a certificate");
    };
    // A single command makes a self-signed certificate, and caFile_ stays empty.
    if (certificado == Certificado::AutoAssinado) {
        make({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", certificate, "-days",
              "1", "-subj", "/CN=localhost"});
    } else {
        // An authority of the test's own, and a certificate it issues for
        // the loopback address (or for a name the address is not).
        caFile_ = (folder / "ca.pem").string();
        const auto caKey = (folder / "ca-key.pem").string();
        const auto request = (folder / "request.pem").string();
        const auto extensions = (folder / "extensions.cnf").string();
        make({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", caKey, "-out", caFile_, "-days",
              "1", "-subj", "/CN=Velmora Test CA"});
        make({"openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", request, "-subj",
              certificado == Certificado::DaCaDeTeste ? "/CN=127.0.0.1" : "/CN=outro.example"});
        std::ofstream(extensions) << (certificado == Certificado::DaCaDeTeste ? "subjectAltName=IP:127.0.0.1\n"
                                                                              : "subjectAltName=DNS:outro.example\n");
        make({"openssl", "x509", "-req", "-in", request, "-CA", caFile_, "-CAkey", caKey, "-set_serial", "1", "-out",
              certificate, "-days", "1", "-extfile", extensions});
    }

    // The port is picked in advance because s_server must be told where to listen.
    port_ = FreePort();
    // folder becomes the working directory, which is where -WWW serves files from.
    pid_ = Spawn({"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port_), "-cert", certificate, "-key",
                  key, "-WWW", "-quiet"},
                 folder);

    // Ready once it accepts a connection.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Tries to connect every 50 ms for up to 10 s, and closes each probe connection at once.
    while (std::chrono::steady_clock::now() < deadline) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = Loopback(port_);
        bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        if (connected) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A constructor that throws never gets its destructor run, so the child is ended here.
    EndChild(pid_);
    throw std::runtime_error("openssl s_server did not start");
}

HttpsTestServer::~HttpsTestServer() { EndChild(pid_); }

std::string HttpsTestServer::Url() const { return "https://127.0.0.1:" + std::to_string(port_); }

}   // namespace velmora::test
