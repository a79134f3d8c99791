/*
 * Reads the twelve counter values off a picture of the main window by drawing candidate values in
 * a hidden main window built in this process and comparing pixel areas. Each public function
 * builds its own Referencia, which lays the window out off screen before any label position is
 * taken. LeContadoresDaImagem tries each pair of column widths, then for each label tries values
 * from 0 upward until the drawn area matches the picture within kTolerancia. AbaPendencias gives
 * the click point of the second tab. MostraPendencias fills the reference list with the expected
 * lines and compares each row's area.
 */
#include "tests/e2e/LeituraContadores.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QTabBar>
#include <QTabWidget>
#include <QRegion>

#include "app/qt/MainWindow.h"

namespace velmora::test::e2e {

namespace {

struct Rotulo {
    const char* nome;   // the value label's object name
    // Member of Contadores that receives this label's reading; the same member of `limite` bounds
    // the search.
    int32_t Contadores::*campo;
    int grupo;   // 0 "Arquivos Processados com Sucesso", 1 "Arquivos com Problemas"
};

const Rotulo kRotulos[] = {
    {"lblLotesProcessados", &Contadores::iLotesProcessados, 0},
    {"lblPedidosGerados", &Contadores::iPedidosGerados, 0},
    {"lblConfirmacaoRecebida", &Contadores::iConfirmacaoRecebida, 0},
    {"lblMDFeAutorizada", &Contadores::iMDFeAutorizada, 0},
    {"lblMDFeCanceladas", &Contadores::iMDFeCancelada, 0},
    {"lblMDFeEncerradas", &Contadores::iMDFeEncerrada, 0},
    {"lblConsultasMDFe", &Contadores::iConsultasMDFe, 0},
    {"lblSolicitacaoInconsistente", &Contadores::iSolicitacaoInconsistente, 1},
    {"lblLotesErro", &Contadores::iLotesErro, 1},
    {"lblConfirmacaoErro", &Contadores::iConfirmacaoErro, 1},
    {"lblMDFeErro", &Contadores::iMDFeErro, 1},
    {"lblConsultasComErro", &Contadores::iConsultasMDFeErro, 1},
};

// Colours may differ by a shade where a window is active or not; a wrong
// digit, or a label taken from the wrong place, differs by far more.
constexpr int kTolerancia = 48;

// The largest difference of one colour channel between two pictures of the
// same size.
int Diferenca(const QImage& a, const QImage& b) {
    // 256 is above any channel difference (at most 255), so pictures of different sizes never pass
    // the tolerance.
    if (a.size() != b.size()) return 256;
    int maior = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            maior = std::max({maior, std::abs(qRed(la[x]) - qRed(lb[x])), std::abs(qGreen(la[x]) - qGreen(lb[x])),
                              std::abs(qBlue(la[x]) - qBlue(lb[x]))});
            // Callers only compare against kTolerancia, so the scan stops at the first pixel over
            // it rather than finding the true maximum.
            if (maior > kTolerancia) return maior;
        }
    }
    return maior;
}

// Digit count for the values tried here, e.g. 7 gives 1, 42 gives 2, 999 gives 3; anything from
// 1000 up counts as 4.
int Digitos(int32_t v) { return v < 10 ? 1 : v < 100 ? 2 : v < 1000 ? 3 : 4; }

// The reference window: built and laid out as the program's, never mapped.
class Referencia {
public:
    Referencia() {
        // Shown with WA_DontShowOnScreen so widgets are polished and laid out as if mapped,
        // without a visible window.
        janela_.setAttribute(Qt::WA_DontShowOnScreen);
        janela_.show();
        // Kept in kRotulos order, so index i of rotulos_ pairs with kRotulos[i] everywhere below.
        for (const Rotulo& r : kRotulos) rotulos_.push_back(janela_.findChild<QLabel*>(r.nome));
        Assenta();
    }
    ~Referencia() { janela_.hide(); }

    QLabel* RotuloDe(size_t i) const { return rotulos_[i]; }
    app::MainWindow& Janela() { return janela_; }
    void Atualiza() { Assenta(); }
    QSize Tamanho() const { return janela_.size(); }

    // The value column of each group is as wide as its widest value: every
    // label of group g shows `digitos[g]` digits.
    void Largura(const int digitos[2]) {
        for (size_t i = 0; i < rotulos_.size(); ++i)
            rotulos_[i]->setText(QString(digitos[kRotulos[i].grupo], QChar('0')));
        Assenta();
    }

    // Window coordinates, which equal the picture's because callers first check that the picture
    // has the window's size.
    QRect Area(size_t i) const { return QRect(rotulos_[i]->mapTo(&janela_, QPoint(0, 0)), rotulos_[i]->size()); }

    QImage Desenha(const QRect& area) {
        QImage imagem(area.size(), QImage::Format_RGB32);
        // Black fill gives any pixel outside the rendered region a fixed value.
        imagem.fill(Qt::black);
        QPainter pintor(&imagem);
        // render places the region's top-left at the target offset, so the image of area.size()
        // holds exactly that area.
        janela_.render(&pintor, QPoint(0, 0), QRegion(area));
        return imagem;
    }

private:
    void Assenta() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    }

    app::MainWindow janela_;
    std::vector<QLabel*> rotulos_;
};

}   // namespace

std::optional<Contadores> LeContadoresDaImagem(const QImage& foto, const Contadores& limite, std::string* motivo) {
    Referencia ref;
    // Both images are RGB32 so Diferenca can read their scanlines as QRgb.
    const QImage janela = foto.convertToFormat(QImage::Format_RGB32);
    if (janela.size() != ref.Tamanho()) {
        if (motivo)
            *motivo = "the picture is " + std::to_string(janela.width()) + "x" + std::to_string(janela.height()) +
                      ", not the main window";
        return std::nullopt;
    }
    // What went wrong where the most labels did read.
    std::string falha;
    // Index of the label that failed in the attempt that read furthest; `falha` describes that
    // failure.
    size_t maisLidos = 0;
    // The value labels move with the width of the widest value of their
    // group; each possible width is tried, and a reading counts only where
    // the widest value read has exactly that width.
    for (int d0 = 1; d0 <= 3; ++d0)
        for (int d1 = 1; d1 <= 3; ++d1) {
            const int digitos[2] = {d0, d1};
            ref.Largura(digitos);
            Contadores lidos;
            int maisLargo[2] = {0, 0};
            bool todos = true;
            for (size_t i = 0; i < std::size(kRotulos) && todos; ++i) {
                const Rotulo& r = kRotulos[i];
                const QRect area = ref.Area(i);
                const QImage alvo = janela.copy(area);
                std::optional<int32_t> achado;
                // Capped at 999 because the widest column tried holds three digits.
                const int32_t teto = std::min(limite.*r.campo, 999);
                for (int32_t v = 0; v <= teto && !achado; ++v) {
                    // A value wider than the assumed column cannot be what shows, e.g. with two
                    // digits the search stops at 100.
                    if (Digitos(v) > digitos[r.grupo]) break;
                    ref.RotuloDe(i)->setText(QString::number(v));
                    if (Diferenca(ref.Desenha(area), alvo) <= kTolerancia) achado = v;
                }
                // Restores the zeros so every later label is measured in the same layout that
                // Largura set.
                ref.RotuloDe(i)->setText(QString(digitos[r.grupo], QChar('0')));
                if (!achado) {
                    todos = false;
                    // Keeps the message from the attempt that got furthest: a failure at label 7
                    // replaces one at label 3.
                    if (falha.empty() || i > maisLidos) {
                        maisLidos = i;
                        falha = std::string(r.nome) + " shows no value from 0 to " + std::to_string(teto);
                    }
                    break;
                }
                lidos.*r.campo = *achado;
                maisLargo[r.grupo] = std::max(maisLargo[r.grupo], Digitos(*achado));
            }
            // Accepted only if the widest reading matches the assumed width: reading 5 and 12 with
            // d0 = 2 passes, but 5 and 3 with d0 = 2 does not, since the window would then have a
            // one-digit column.
            if (todos && maisLargo[0] == d0 && maisLargo[1] == d1) return lidos;
        }
    // Reached with an empty `falha` when every width read all labels but none matched its own
    // width.
    if (motivo) *motivo = falha.empty() ? "no column width fits what was read" : falha;
    return std::nullopt;
}

QPoint AbaPendencias() {
    Referencia ref;
    auto* paginas = ref.Janela().findChild<QTabWidget*>("PageControl1");
    QTabBar* abas = paginas->tabBar();
    // tabRect is in tab-bar coordinates; its centre is mapped into the window to give the click
    // point.
    return abas->mapTo(&ref.Janela(), abas->tabRect(1).center());
}

bool MostraPendencias(const QImage& foto, const std::vector<UserInterface::PendingLine>& linhas, std::string* motivo) {
    Referencia ref;
    const QImage janela = foto.convertToFormat(QImage::Format_RGB32);
    if (janela.size() != ref.Tamanho()) {
        if (motivo) *motivo = "the picture is not the main window";
        return false;
    }
    // Opens the page first so the list is laid out as it is when visible.
    ref.Janela().findChild<QTabWidget*>("PageControl1")->setCurrentIndex(1);
    ref.Janela().ShowPending(linhas, 0);
    ref.Atualiza();
    auto* lista = ref.Janela().findChild<QListWidget*>("lstPendencias");
    // An empty `linhas` still checks the first row, reported with the empty-list text.
    const size_t quantas = std::max<size_t>(linhas.size(), 1);
    for (size_t i = 0; i < quantas; ++i) {
        const QRect linha = lista->visualItemRect(lista->item(static_cast<int>(i)));
        // visualItemRect is in viewport coordinates, so it is mapped into the window to cut the
        // same area from the picture.
        const QRect area(lista->viewport()->mapTo(&ref.Janela(), linha.topLeft()), linha.size());
        if (Diferenca(ref.Desenha(area), janela.copy(area)) > kTolerancia) {
            if (motivo)
                *motivo = "line " + std::to_string(i + 1) + " is not \"" +
                          (linhas.empty() ? std::string("Nenhuma pendência.") : linhas[i].text) + "\"";
            return false;
        }
    }
    return true;
}

}   // namespace velmora::test::e2e
