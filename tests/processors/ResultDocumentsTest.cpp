// Result documents as the processors read them, in both suites: under Wine
// the C++ runtime, the character type and the XML parser's build are
// Windows' own, and a result must read the same there.
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "processors/LeituraXml.h"
#include "processors/Pastas.h"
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
    // sizeof kRecibo - 1 leaves out the array's terminating null byte, so the parser sees exactly
    // the bytes the transmitter writes, byte-order mark and CR LF included.
    ASSERT_TRUE(doc.load_buffer(kRecibo, sizeof kRecibo - 1));
    const pugi::xml_node raiz = doc.document_element();
    EXPECT_STREQ(raiz.name(), "retConsReciMDFe");
    // child() looks only at direct children: the root's cStat 104 is the answer's own status,
    // while infProt further down carries its own cStat 100, read separately below.
    EXPECT_STREQ(raiz.child("cStat").text().get(), "104");
    EXPECT_STREQ(raiz.child("nRec").text().get(), "359000011934294");
    EXPECT_EQ(platform::ToInt32(raiz.child("cStat").text().get()), 104);
    const pugi::xml_node infProt = raiz.child("protMDFe").child("infProt");
    ASSERT_TRUE(infProt);
    EXPECT_STREQ(infProt.child("cStat").text().get(), "100");
    EXPECT_STREQ(infProt.child("chMDFe").text().get(), "41261212345678000199580010000001231123456787");
    // Utf8Mid counts from 1: in 2026-12-10T10:16:00-03:00 the characters 12 to 19 are 10:16:00,
    // while a zero-based start of 12 would give 0:16:00- instead.
    EXPECT_EQ(platform::Utf8Mid(infProt.child("dhRecbto").text().get(), 12, 8), "10:16:00");
    EXPECT_STREQ(infProt.child("digVal").text().get(), "");   // absent is empty, not an error
    // An element that is not there gives a null node, which converts to false; infRec belongs to
    // another kind of answer.
    EXPECT_FALSE(raiz.child("infRec"));
}

// The same reason text comes as UTF-8, as ISO-8859-1 declared in the prolog, or as numeric
// character references, and each must parse to the identical UTF-8 bytes of motivo, so the parser
// has to honour the declared encoding and expand the references.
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
    // A fresh xml_document for each case keeps nothing from one encoding in the next.
    for (const auto& c : cases) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_buffer(c.document.data(), c.document.size())) << c.what;
        EXPECT_EQ(doc.document_element().child("xMotivo").text().get(), motivo) << c.what;

        // Written out and read back, the text is the same.
        std::ostringstream written;
        // format_raw adds no indentation or line breaks, and saving uses pugixml's default UTF-8
        // output, so the ISO-8859-1 case comes back as UTF-8 and must still read as motivo.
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
        // Both the load result and a document element are required, so input that holds no root
        // element counts as no document even when the parser reports no error.
        const bool loaded = doc.load_buffer(text.data(), text.size()) && doc.document_element();
        EXPECT_FALSE(loaded) << text;
    }
}

// Reading goes through HeldFolder with the kMaxTreeFileBytes limit, and CarregaConteudoXml reports
// a bad file by throwing Error rather than by a flag to check.
TEST(ResultDocuments, AResultIsReadThroughTheHeldFolder) {
    test::TempDir dir;
    dir.Write("1-pro-rec.xml", "\xEF\xBB\xBF<retConsReciMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\">"
                               "<cStat>104</cStat><protMDFe><infProt><dhRecbto>2026-12-10T10:16:00-03:00"
                               "</dhRecbto></infProt></protMDFe></retConsReciMDFe>\r\n");
    const platform::HeldFolder retorno(dir.str());
    pugi::xml_document doc;
    CarregaConteudoXml(doc, retorno.Read("1-pro-rec.xml", kMaxTreeFileBytes), "1-pro-rec.xml");
    pugi::xml_node root = ElementoRaiz(doc);
    EXPECT_EQ(Texto(root, "cStat"), "104");
    // Container steps into protMDFe and then infProt; ConverteDataHora reorders the date to
    // day.month.year and drops the offset.
    EXPECT_EQ(ConverteDataHora(Texto(Container(Container(root, "protMDFe"), "infProt"), "dhRecbto")),
              "10.12.2026 10:16:00");
    dir.Write("2-pro-rec.xml", "<retConsReciMDFe><cStat>10");
    // The truncated second file is loaded into the same doc and must throw Error.
    EXPECT_THROW(CarregaConteudoXml(doc, retorno.Read("2-pro-rec.xml", kMaxTreeFileBytes), "2-pro-rec.xml"), Error);
}

}   // namespace
}   // namespace velmora
