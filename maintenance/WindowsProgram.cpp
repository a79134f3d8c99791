/*
 * Decides whether a downloaded body is a whole Windows program by reading little-endian PE header
 * fields from its first bytes. The furthest byte that the headers, sections and signature declare
 * is then compared with the body's full size. The result is a reason, or empty when the body
 * passes.
 */
#include "maintenance/WindowsProgram.h"

#include <algorithm>
#include <string>

namespace velmora {

namespace {

std::uint32_t Le16(std::string_view bytes, size_t at) {
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}
// Built from two 16-bit reads, so the caller must keep at + 3 inside bytes.
std::uint32_t Le32(std::string_view bytes, size_t at) { return Le16(bytes, at) | Le16(bytes, at + 2) << 16; }

}   // namespace

std::string WhyNotAWindowsProgram(std::string_view inicio, std::uint64_t tamanho) {
    if (inicio.size() < 0x40 || inicio.substr(0, 2) != "MZ") return "não é um programa Windows (sem o cabeçalho MZ)";
    const std::uint64_t pe = Le32(inicio, 0x3C);
    constexpr const char* kLonge = "não é um programa Windows (cabeçalho PE além dos primeiros 64 KiB)";
    // A header beyond the whole body means no program, while one inside the body but past the head
    // only means the head was too short.
    if (pe + 4 > tamanho) return "não é um programa Windows (e_lfanew aponta para fora do arquivo)";
    if (pe + 4 > inicio.size()) return kLonge;
    if (inicio.substr(pe, 4) != std::string_view("PE\0\0", 4))
        return "não é um programa Windows (sem a assinatura PE em e_lfanew)";

    // 4 signature bytes plus the 20-byte file header give 24.
    const std::uint64_t opcional = pe + 24;   // after the signature and the file header
    const auto incompleto = [&](std::uint64_t fim) {
        return "programa Windows incompleto (" + std::to_string(tamanho) + " bytes, o conteúdo declarado vai até " +
               std::to_string(fim) + ")";
    };
    if (opcional > tamanho) return incompleto(opcional);
    if (opcional > inicio.size()) return kLonge;
    const std::uint32_t secoes = Le16(inicio, pe + 6);
    const std::uint32_t tamanhoOpcional = Le16(inicio, pe + 20);
    const std::uint64_t tabela = opcional + tamanhoOpcional;
    // Each section header is 40 bytes: with pe = 0x80, 224 optional bytes and 3 sections, the
    // table runs from 352 to 472.
    const std::uint64_t fimTabela = tabela + 40ull * secoes;
    if (fimTabela > tamanho) return incompleto(fimTabela);
    if (fimTabela > inicio.size()) return kLonge;

    std::uint64_t fim = fimTabela;
    for (std::uint32_t i = 0; i < secoes; ++i) {
        const std::uint64_t secao = tabela + 40ull * i;
        const std::uint64_t bytes = Le32(inicio, secao + 16), posicao = Le32(inicio, secao + 20);
        if (bytes > 0) fim = std::max(fim, posicao + bytes);
    }
    // The signature (the security directory, a file position) comes last in
    // a signed program.
    if (tamanhoOpcional >= 2) {
        const std::uint32_t magic = Le16(inicio, opcional);
        // PE32 (0x10b) keeps the directory count at 92 and the directories at 96, and PE32+
        // (0x20b) at 108 and 112. The security directory is entry 4 (bytes 32 to 39), so the count
        // must exceed 4.
        const std::uint64_t contagem = magic == 0x20b ? 108 : 92, diretorios = magic == 0x20b ? 112 : 96;
        if ((magic == 0x10b || magic == 0x20b) && contagem + 4 <= tamanhoOpcional &&
            Le32(inicio, opcional + contagem) > 4 && diretorios + 40 <= tamanhoOpcional) {
            const std::uint64_t posicao = Le32(inicio, opcional + diretorios + 32);
            const std::uint64_t bytes = Le32(inicio, opcional + diretorios + 36);
            if (posicao > 0 && bytes > 0) fim = std::max(fim, posicao + bytes);
        }
    }
    if (fim > tamanho) return incompleto(fim);
    return "";
}

}   // namespace velmora
