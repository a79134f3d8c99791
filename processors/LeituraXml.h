#pragma once
// Reading result documents: elements are reached by name from the document
// element down, whatever the document element is called.
#include <string>
#include <pugixml.hpp>

namespace velmora {

// Loads a result document already read (`conteudo`, read through the pass's
// held folder: never a link's target, never a FIFO, never more than a result
// can be) into the pass's document, named `caminho` in the errors; an error
// when it is not a well-formed document with a document element.
void CarregaConteudoXml(pugi::xml_document& doc, const std::string& content, const std::string& path);
pugi::xml_node ElementoRaiz(const pugi::xml_document& doc);
// Text of the first child element with that name; "" when absent.
std::string Texto(const pugi::xml_node& parent, const char* name);
// The first child element with that name; an error when absent.
pugi::xml_node Container(const pugi::xml_node& parent, const char* name);

// "2015-03-10T14:25:30-03:00" -> "10.03.2015 14:25:30".
std::string ConverteDataHora(const std::string& text);

}   // namespace velmora
