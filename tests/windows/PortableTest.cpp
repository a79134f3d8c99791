// The portable part of the tree, built by the Windows compiler and run under
// Wine, where the C++ runtime, the character type and the XML parser's build
// are Windows' own: result documents, read from memory and through the
// Win32 back end, and the journal's library. (The platform's contract tests,
// tests/platform/, run in both suites.)
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <spdlog/logger.h>
#include <spdlog/sinks/basic_file_sink.h>

#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "platform/backend/FileSystem.h"
#include "processors/LeituraXml.h"
#include "tests/support/TempDir.h"

namespace velmora {
namespace {

// An authorised answer to a receipt query, as the transmitter writes it: a
// byte-order mark, a declaration, CR LF line ends.
const char kRecibo[] = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                       "<retConsReciMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">\r\n"
                       "<tpAmb>2</tpAmb><verAplic>RS20261201120000</verAplic><nRec>359000011934294</nRec>"
                       "<cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>41</cUF>\r\n"
                       "<protMDFe versao=\"3.00\"><infProt Id=\"MDFe941260000000001\"><tpAmb>2</tpAmb>"
                       "<chMDFe>41261212345678000199580010000001231123456787</chMDFe>"
                       "<dhRecbto>2026-12-10T10:16:00-03:00</dhRecbto><nProt>941260000000001</nProt>"
                       "<cStat>100</cStat><xMotivo>Autorizado o uso do MDF-e</xMotivo></infProt></protMDFe>\r\n"
                       "</retConsReciMDFe>\r\n";

TEST(ResultDocuments, AnAuthorisedAnswerIsReadByElementName) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(kRecibo, sizeof kRecibo - 1));
    const pugi::xml_node raiz = doc.document_element();
    EXPECT_STREQ(raiz.name(), "retConsReciMDFe");
    EXPECT_STREQ(raiz.child("cStat").text().get(), "104");
    EXPECT_STREQ(raiz.child("nRec").text().get(), "359000011934294");
    EXPECT_EQ(platform::ToInt32(raiz.child("cStat").text().get()), 104);
    const pugi::xml_node infProt = raiz.child("protMDFe").child("infProt");
    ASSERT_TRUE(infProt);
    EXPECT_STREQ(infProt.child("cStat").text().get(), "100");
    EXPECT_STREQ(infProt.child("chMDFe").text().get(), "41261212345678000199580010000001231123456787");
    EXPECT_EQ(platform::Utf8Mid(infProt.child("dhRecbto").text().get(), 12, 8), "10:16:00");
    EXPECT_STREQ(infProt.child("digVal").text().get(), "");   // absent is empty, not an error
    EXPECT_FALSE(raiz.child("infRec"));
}

TEST(ResultDocuments, PortugueseTextSurvivesEveryEncodingTheTransmitterUses) {
    const std::string motivo = "Rejei\xC3\xA7\xC3\xA3o: Duplicidade de MDF-e [Emiss\xC3\xA3o n\xC2\xBA 5]";
    struct Case {
        const char* what;
        std::string document;
    } cases[] = {
        {"UTF-8",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><retEventoMDFe><xMotivo>" + motivo + "</xMotivo></retEventoMDFe>"},
        {"ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><retEventoMDFe><xMotivo>"
                       "Rejei\xE7\xE3o: Duplicidade de MDF-e [Emiss\xE3o n\xBA 5]</xMotivo></retEventoMDFe>"},
        {"character references", "<retEventoMDFe><xMotivo>Rejei&#231;&#xE3;o: Duplicidade de MDF-e "
                                 "[Emiss&#227;o n&#186; 5]</xMotivo></retEventoMDFe>"},
    };
    for (const auto& c : cases) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_buffer(c.document.data(), c.document.size())) << c.what;
        EXPECT_EQ(doc.document_element().child("xMotivo").text().get(), motivo) << c.what;

        // Written out and read back, the text is the same.
        std::ostringstream written;
        doc.save(written, "", pugi::format_raw);
        pugi::xml_document again;
        const std::string text = written.str();
        ASSERT_TRUE(again.load_buffer(text.data(), text.size())) << c.what;
        EXPECT_EQ(again.document_element().child("xMotivo").text().get(), motivo) << c.what;
    }
}

TEST(ResultDocuments, WhatIsNoDocumentFailsToLoad) {
    const std::string broken[] = {
        "",
        "<retConsReciMDFe><cStat>104</cStat>",
        "<retConsReciMDFe><cStat>104</xStat></retConsReciMDFe>",
        "cStat=104",
    };
    for (const auto& text : broken) {
        pugi::xml_document doc;
        const bool loaded = doc.load_buffer(text.data(), text.size()) && doc.document_element();
        EXPECT_FALSE(loaded) << text;
    }
}

// spdlog and fmt come header-only from Debian's headers, through the build's
// staging folder; the journal's lines are UTF-8 and must reach the file byte
// for byte, whatever the C runtime's text mode or code page would make of them.
TEST(JournalLibrary, WritesUtf8LinesByteForByte) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("velmora-portable-" + std::to_string(std::random_device{}()));
    ASSERT_TRUE(fs::create_directory(folder));
    const std::string line = "Emiss\xC3\xA3o n\xC2\xBA 5: a\xC3\xA7\xC3\xA3o conclu\xC3\xAD"
                             "da \xE2\x82\xAC";
    {
        spdlog::logger logger("portable",
                              std::make_shared<spdlog::sinks::basic_file_sink_st>((folder / "journal.log").native()));
        logger.set_pattern("%v");
        logger.info(line);
        logger.info("{} {}", 104, "Lote processado");
        logger.flush();
    }
    std::ifstream in(folder / "journal.log", std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const std::string eol = spdlog::details::os::default_eol;
    EXPECT_EQ(written, line + eol + "104 Lote processado" + eol);
    fs::remove_all(folder);
}

TEST(Win32Documents, AResultIsReadThroughTheBackEnd) {
    test::TempDir dir;
    const std::string file =
        dir.Write("1-pro-rec.xml", "\xEF\xBB\xBF<retConsReciMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\">"
                                   "<cStat>104</cStat><protMDFe><infProt><dhRecbto>2026-12-10T10:16:00-03:00"
                                   "</dhRecbto></infProt></protMDFe></retConsReciMDFe>\r\n");
    pugi::xml_document doc;
    CarregaXml(doc, file);
    pugi::xml_node root = ElementoRaiz(doc);
    EXPECT_EQ(Texto(root, "cStat"), "104");
    EXPECT_EQ(ConverteDataHora(Texto(Container(Container(root, "protMDFe"), "infProt"), "dhRecbto")),
              "10.12.2026 10:16:00");
    const std::string broken = dir.Write("2-pro-rec.xml", "<retConsReciMDFe><cStat>10");
    EXPECT_THROW(CarregaXml(doc, broken), Error);
}

}   // namespace
}   // namespace velmora
