/*
 * Turns the text of a result document into a pugixml tree and reads it by element name. Loading
 * throws an Error naming the path, and lookups either give text or throw when a required element
 * is absent.
 */
#include "processors/LeituraXml.h"

#include "platform/Error.h"
#include "platform/Text.h"

namespace velmora {

void CarregaConteudoXml(pugi::xml_document& doc, const std::string& content, const std::string& path) {
    pugi::xml_parse_result result = doc.load_buffer(content.data(), content.size());
    // The message carries pugixml's description and the byte offset where parsing stopped.
    if (!result)
        throw Error("Não foi possível ler o arquivo " + path + ": " + result.description() + " (posição " +
                    std::to_string(result.offset) + ")");
    if (!doc.document_element()) throw Error("O arquivo " + path + " não tem elemento raiz");
}

pugi::xml_node ElementoRaiz(const pugi::xml_document& doc) { return doc.document_element(); }

std::string Texto(const pugi::xml_node& parent, const char* name) { return parent.child(name).text().get(); }

pugi::xml_node Container(const pugi::xml_node& parent, const char* name) {
    pugi::xml_node filho = parent.child(name);
    if (!filho) throw Error(std::string("Elemento ") + name + " não encontrado no arquivo de retorno");
    return filho;
}

std::string ConverteDataHora(const std::string& text) {
    using platform::Utf8Mid;
    // Positions are 1-based: day at 9–10, month at 6–7, year at 1–4 and time at 12–19. Any zone
    // offset after position 19 is dropped.
    return Utf8Mid(text, 9, 2) + "." + Utf8Mid(text, 6, 2) + "." + Utf8Mid(text, 1, 4) + " " + Utf8Mid(text, 12, 8);
}

}   // namespace velmora
