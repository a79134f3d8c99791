// The updater download against real servers on loopback.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "maintenance/Atualizacao.h"
#include "platform/Journal.h"
#include "platform/NewFile.h"
#include "tests/maintenance/LocalServers.h"
#include "tests/maintenance/ProgramaWindows.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

using namespace std::string_literals;

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::HttpAnswer;
using test::HttpTestServer;

// Limits of the test's own: how long a stall and the whole transfer may
// last, the size, and the authorities to trust.
platform::DownloadOptions Limits(long stalledSeconds, long totalSeconds, std::uint64_t maxBytes,
                                 std::string caFile = "") {
    // Only these four fields are set here; any other field of DownloadOptions keeps the value its
    // default construction gives it.
    platform::DownloadOptions limits;
    limits.stalledSeconds = stalledSeconds;
    limits.totalSeconds = totalSeconds;
    limits.maxBytes = maxBytes;
    limits.caFile = std::move(caFile);
    return limits;
}

// Short limits, so that a silent or trickling server is given up on soon.
struct ShortLimits {
    // The default here is a 1 second stall, 3 seconds in all and 256 * 1024 = 262144 bytes, which
    // is the "maior que 262144 bytes" the size refusals below expect; SetDownloadLimits applies to
    // every BaixaArquivo call until it is set again.
    explicit ShortLimits(platform::DownloadOptions limits = Limits(1, 3, 256 * 1024)) { SetDownloadLimits(limits); }
    // Setting empty options on scope exit hands the next test the download limits of a default
    // DownloadOptions, even when an ASSERT leaves the test early.
    ~ShortLimits() { SetDownloadLimits({}); }
};

// The journal of one download, in a folder of its own.
class Journal {
public:
    Journal() { platform::journal::OpenAt(dir_.str()); }
    ~Journal() { platform::journal::Close(); }
    std::string Text() {
        // The journal is closed before reading so that what it has written is in monitor.log; the
        // destructor then calls Close once more.
        platform::journal::Close();
        return dir_.Read("monitor.log");
    }

private:
    test::TempDir dir_;
};

// Every refusal line begins with this prefix, and each case below matches the prefix followed by
// its own refusal text.
constexpr const char* kRecusado = "atualização: download recusado: ";

// Offset 0x3C of the MZ header holds e_lfanew, the offset of the PE signature; 0x1000 lies past
// the end of the 1024-byte test program.
std::string WithPeAt(uint32_t at) {
    std::string exe = test::ProgramaWindows();
    test::Put32(exe, 0x3C, at);
    return exe;
}

TEST(BaixaArquivo, OnlyAWholeWindowsProgramAnsweredWith200IsKept) {
    const std::string exe = test::ProgramaWindows();
    std::string notPe = exe;
    // ProgramaWindows puts its PE signature at 0x40, where its e_lfanew points, so writing "NE"
    // over two bytes there keeps the MZ header but loses the signature.
    notPe.replace(0x40, 2, "NE");
    struct Case {
        const char* name;
        HttpAnswer answer;
        std::string refusal;   // what the journal says after kRecusado; empty when the file is kept
    };
    // The sizes are traced from the 1024-byte program: 0x300 is 768 bytes against the 1024 its
    // headers declare, Announcing(2048) makes 1024 of 2048 arrive, and Announcing(512) stops the
    // transfer inside the declared content.
    const Case cases[] = {
        {"a Windows program", {200, exe, {}}, ""},
        {"the same without Content-Length", HttpAnswer{200, exe, {}}.WithoutContentLength(), ""},
        {"a captive portal's page",
         {200, "<html><body>Faça login para navegar</body></html>", {}},
         "não é um programa Windows (sem o cabeçalho MZ)"},
        {"an empty body", {200, "", {}}, "resposta vazia"},
        {"cut short without Content-Length", HttpAnswer{200, exe.substr(0, 0x300), {}}.WithoutContentLength(),
         "programa Windows incompleto (768 bytes, o conteúdo declarado vai até 1024)"},
        {"cut inside the MZ header", HttpAnswer{200, exe.substr(0, 0x30), {}}.WithoutContentLength(),
         "não é um programa Windows (sem o cabeçalho MZ)"},
        {"e_lfanew past the end",
         {200, WithPeAt(0x1000), {}},
         "não é um programa Windows (e_lfanew aponta para fora do arquivo)"},
        {"no PE signature where e_lfanew points",
         {200, notPe, {}},
         "não é um programa Windows (sem a assinatura PE em e_lfanew)"},
        {"less than the Content-Length arrives", HttpAnswer{200, exe, {}}.Announcing(2048),
         "resposta incompleta (1024 de 2048 bytes anunciados)"},
        {"a Content-Length that stops half-way", HttpAnswer{200, exe, {}}.Announcing(512),
         "programa Windows incompleto (512 bytes, o conteúdo declarado vai até 1024)"},
        {"not found", {404, "<html>not here</html>", {}}, "status HTTP 404"},
        {"server error", {500, exe, {}}, "status HTTP 500"},
        {"redirection is not followed", {302, "moved", {"Location: /elsewhere"}}, "status HTTP 302"},
        {"another success status", {203, exe, {}}, "status HTTP 203"},
        {"no content", {204, "", {}}, "status HTTP 204"},
        {"more than the size limit announced", HttpAnswer{200, exe, {}}.Announcing(1024 * 1024),
         "maior que 262144 bytes"},
        {"an endless body", HttpAnswer{200, std::string(64 * 1024, 'x'), {}}.Endless(), "maior que 262144 bytes"},
        {"server accepts and stays silent", {200, "", {}, true}, "tempo esgotado ("},
        {"a body that keeps moving but never ends in time", HttpAnswer{200, exe, {}}.Trickling(200),
         "tempo esgotado ("},
    };
    // One set of short limits covers the whole loop, so the silent and trickling servers hit the 3
    // second total and give "tempo esgotado (".
    ShortLimits limits;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        Journal journal;
        // The server gives the case's answer to any request, whatever its path.
        HttpTestServer server([&](const std::string&) { return c.answer; });
        const bool kept = c.refusal.empty();

        // The call returns true only when the body was accepted and written under the destination
        // name.
        EXPECT_EQ(BaixaArquivo(server.Url() + "/update/x.exe", dir.str() + "baixando.exe"), kept);
        if (kept) {
            EXPECT_EQ(dir.Read("baixando.exe"), exe);
        } else {
            EXPECT_FALSE(dir.Exists("baixando.exe"));   // nothing of a refused body stays
        }
        // Every case, refused or not, is expected to cost exactly one request, with no retry and
        // no redirect followed.
        EXPECT_EQ(server.Requests().size(), 1u);
        const std::string log = journal.Text();
        if (kept) {
            // A kept download is expected to write no "atualização: download" line at all.
            EXPECT_EQ(log.find("atualização: download"), std::string::npos) << log;
        } else {
            EXPECT_NE(log.find(kRecusado + c.refusal), std::string::npos) << log;
        }
    }
}

TEST(BaixaArquivo, SendsOneHttp11GetWithTheFixedHeaders) {
    test::TempDir dir;
    HttpTestServer server([](const std::string&) { return HttpAnswer{200, test::ProgramaWindows(), {}}; });
    ASSERT_TRUE(BaixaArquivo(server.Url() + "/update/Atualizacao/velmora%20Empresa/a.exe", dir.str() + "a.exe"));

    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& head = requests[0];
    // The path is sent as given, the %20 kept encoded, on an HTTP/1.1 request line.
    EXPECT_EQ(head.substr(0, head.find("\r\n")), "GET /update/Atualizacao/velmora%20Empresa/a.exe HTTP/1.1");
    // Each header is searched with the CRLF on both sides, so it must be a whole header line and
    // not part of another one.
    for (const char* header : {"\r\nContent-Type: application/json\r\n", "\r\nContent-Encoding: utf-8\r\n",
                               "\r\nAccept: text/javascript\r\n"})
        EXPECT_NE(head.find(header), std::string::npos) << header << " missing from\n" << head;
    // The expected headers replace the Accept the HTTP client would otherwise send.
    EXPECT_EQ(head.find("Accept: */*"), std::string::npos);
}

TEST(BaixaArquivo, FailsWhenNothingListens) {
    test::TempDir dir;
    Journal journal;
    // FreePort gives a port nothing listens on, so the connection itself fails; that is journaled
    // as "download falhou", not as a refusal.
    EXPECT_FALSE(BaixaArquivo("http://127.0.0.1:" + std::to_string(test::FreePort()) + "/a.exe", dir.str() + "a.exe"));
    EXPECT_FALSE(dir.Exists("a.exe"));
    EXPECT_NE(journal.Text().find("atualização: download falhou: "), std::string::npos);
}

// The name the download is written under lies in a folder every workstation
// writes: whatever is found there is not ours, is never followed and never
// replaced, and nothing is asked of the server.
TEST(BaixaArquivo, ANameAlreadyTakenIsLeftAloneAndNothingIsSent) {
    struct Case {
        const char* name;
        std::function<void(test::TempDir&)> plant;
    };
    const Case cases[] = {
        {"a file from before", [](test::TempDir& d) { d.Write("baixando.exe", "stale content from before"); }},
        {"a link to a file elsewhere",
         [](test::TempDir& d) {
             d.Write("elsewhere/precious.dat", "someone's data");
             fs::create_symlink(d.path() / "elsewhere/precious.dat", d.path() / "baixando.exe");
         }},
        {"a link to where nothing is yet",
         [](test::TempDir& d) { fs::create_symlink(d.path() / "elsewhere/new.dat", d.path() / "baixando.exe"); }},
        {"a folder", [](test::TempDir& d) { fs::create_directories(d.path() / "baixando.exe"); }},
        {"no folder to create it in", [](test::TempDir& d) { fs::remove_all(d.path() / "sub"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        fs::create_directories(dir.path() / "elsewhere");
        fs::create_directories(dir.path() / "sub");
        c.plant(dir);
        // Only the last case removes "sub", and only that case aims the destination inside it;
        // every other case aims at the planted name.
        const std::string destino = dir.str() + (fs::exists(dir.path() / "sub") ? "" : "sub/") + "baixando.exe";
        HttpTestServer server([](const std::string&) { return HttpAnswer{200, test::ProgramaWindows(), {}}; });

        // BaixaArquivo must throw FileCreateError before sending anything, and no return value is
        // checked.
        try {
            BaixaArquivo(server.Url() + "/a.exe", destino);
            ADD_FAILURE() << "no error";
        } catch (const platform::FileCreateError& e) {
            // The type name is the one this error reports through TypeName.
            EXPECT_STREQ(e.TypeName(), "EFCreateError");
        }
        // No request reaches the server, since the destination is refused before the download
        // starts.
        EXPECT_TRUE(server.Requests().empty());
        // When the planted link pointed at this file, the file's content must be untouched.
        if (dir.Exists("elsewhere/precious.dat")) {
            EXPECT_EQ(dir.Read("elsewhere/precious.dat"), "someone's data");
        }
        // The dangling link must not have created its target.
        EXPECT_FALSE(dir.Exists("elsewhere/new.dat"));
        // symlink_status looks at the name itself without following a link, so this check runs
        // only in the case that planted a regular file.
        if (fs::is_regular_file(fs::symlink_status(dir.path() / "baixando.exe"))) {
            EXPECT_EQ(dir.Read("baixando.exe"), "stale content from before");
        }
        // What was planted is still there.
        EXPECT_EQ(fs::exists(fs::symlink_status(dir.path() / "baixando.exe")),
                  std::string(c.name) != "no folder to create it in");
    }
}

// The three cases differ only in the certificate the test server presents; only one issued by the
// test authority for this host is expected to be accepted.
TEST(BaixaArquivo, HttpsNeedsACertificateTheAuthoritiesVouchForNamingTheServer) {
    struct Case {
        const char* name;
        test::Certificado certificado;
        bool kept;
    };
    const Case cases[] = {
        {"self-signed", test::Certificado::AutoAssinado, false},
        {"issued for another host", test::Certificado::DaCaDeTesteOutroNome, false},
        {"issued for this host", test::Certificado::DaCaDeTeste, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        Journal journal;
        dir.Write("site/velmoraAtualizador.exe", test::ProgramaWindows());
        test::HttpsTestServer server(dir.path() / "site", c.certificado);
        // The self-signed case meets the system's own authorities.
        ShortLimits limits(Limits(30, 120, 64ull << 20, server.CaFile()));

        EXPECT_EQ(BaixaArquivo(server.Url() + "/velmoraAtualizador.exe", dir.str() + "baixado.exe"), c.kept);
        EXPECT_EQ(dir.Exists("baixado.exe"), c.kept);
        if (c.kept) {
            EXPECT_EQ(dir.Read("baixado.exe"), test::ProgramaWindows());
        }
        const std::string log = journal.Text();
        // The certificate refusal appears exactly in the cases where the file is not kept.
        EXPECT_EQ(log.find(kRecusado + "certificado do servidor não verificado ("s) != std::string::npos, !c.kept)
            << log;
    }
}

// Start-up waits on the download with the window still answering; the end
// of the program chosen there abandons the download and goes up as it came.
TEST(BaixaArquivo, TheWindowAnswersWhileItWaitsAndItsEndAbandonsTheDownload) {
    ShortLimits limits;
    test::TempDir dir;
    int pumps = 0;
    {
        HttpTestServer silent([](const std::string&) { return HttpAnswer{200, "", {}, true}; });
        // The silent server keeps the transfer waiting until the 3 second limit, and the callback
        // is expected to run more than once during that wait.
        EXPECT_FALSE(BaixaArquivo(silent.Url() + "/a.exe", dir.str() + "a.exe", [&] { ++pumps; }));
        EXPECT_GT(pumps, 1);
    }

    struct Sair {};
    pumps = 0;
    HttpTestServer trickling([](const std::string&) {
        return HttpAnswer{200, test::ProgramaWindows(), {}}.Trickling(20);
    });
    // An exception thrown from the callback on its fifth call is expected to leave BaixaArquivo
    // unchanged.
    EXPECT_THROW(BaixaArquivo(trickling.Url() + "/a.exe", dir.str() + "b.exe",
                              [&] {
                                  if (++pumps == 5) throw Sair{};
                              }),
                 Sair);
    EXPECT_EQ(pumps, 5);
    // A download abandoned this way is expected to leave no partial b.exe.
    EXPECT_FALSE(dir.Exists("b.exe"));
}

TEST(EnderecoSite, BuiltInAddressUnlessTheEnvironmentNamesAnother) {
    {
        // A nullopt value makes ScopedEnv unset the variable for this block, so the built-in
        // address is used.
        test::ScopedEnv unset("VELMORA_UPDATE_URL", std::nullopt);
        EXPECT_EQ(EnderecoSite(), "https://atualizacao.velmora.com.br");
    }
    {
        // A technician's plain http mirror is taken as given.
        test::ScopedEnv mirror("VELMORA_UPDATE_URL", "http://espelho.example:8080/");
        // The trailing slash of the environment value is dropped, and the scheme and port are
        // kept.
        EXPECT_EQ(EnderecoSite(), "http://espelho.example:8080");
    }
}

}   // namespace
}   // namespace velmora
