#include "edoc/gerenciador_host.h"

#include "core/entry_points.h"
#include "core/u_vorna_db.h"
#include "edoc/gerenciador_edoc.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <stdexcept>

namespace ne::edoc {
namespace {

struct Entrada {
    const char* nome;
    EntradaGerenciador entrada;
    int chave;  // 0: the document is the entry's argument
};

// The keys are the ones the manager's lists read; the NFS-e's is the
// caller's choice, one no other list of the manager uses.
constexpr Entrada kEntradas[] = {
    {"nfe", EntradaGerenciador::NFe, 0},          {"dfe", EntradaGerenciador::DFe, 0},
    {"romaneio", EntradaGerenciador::Romaneio, 14}, {"cte", EntradaGerenciador::CTe, 15},
    {"viagem", EntradaGerenciador::Viagem, 14},   {"mdfe", EntradaGerenciador::MDFe, 16},
    {"nfse", EntradaGerenciador::NFSe, 11},       {"ordem-compra", EntradaGerenciador::OrdemCompra, 0},
};

const Entrada& DadosDa(EntradaGerenciador entrada)
{
    for (const Entrada& e : kEntradas)
        if (e.entrada == entrada)
            return e;
    throw std::logic_error("entrada do gerenciador sem cadastro");
}

} // namespace

std::optional<EntradaGerenciador> EntradaPeloNome(const QString& nome)
{
    for (const Entrada& e : kEntradas)
        if (nome == QLatin1String(e.nome))
            return e.entrada;
    return std::nullopt;
}

const QStringList& NomesDasEntradas()
{
    static const QStringList nomes = [] {
        QStringList n;
        for (const Entrada& e : kEntradas)
            n << QString::fromLatin1(e.nome);
        return n;
    }();
    return nomes;
}

std::optional<int> ChaveClausulaInDaEntrada(EntradaGerenciador entrada)
{
    const int chave = DadosDa(entrada).chave;
    return chave ? std::optional<int>(chave) : std::nullopt;
}

ResultadoEntrada GerenciaEntrada(EntradaGerenciador entrada, double codigoEmpresa, int documento,
                                 const std::function<void(QWidget&)>& naJanela)
{
    const std::unique_ptr<IImplementsEdoc> gerenciador = CriaGerenciadorEdoc(0, codigoEmpresa);
    ResultadoEntrada resultado;
    // The entries say nothing of whether the window showed: it is watched
    // from the modal loop the entry runs.
    QPointer<QWidget> janela = dynamic_cast<QWidget*>(gerenciador.get());
    QTimer vigia;
    vigia.setInterval(20);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        if (!janela || !janela->isVisible() || QApplication::activeModalWidget() != janela)
            return;
        vigia.stop();
        resultado.janelaMostrada = true;
        if (naJanela)
            naJanela(*janela);
    });
    vigia.start();
    switch (entrada) {
    case EntradaGerenciador::NFe:
        resultado.nfe = gerenciador->gerenciarNFe(documento);
        break;
    case EntradaGerenciador::DFe:
        gerenciador->fncSetIdentificador(IdentificadorNotaEntrada());
        resultado.nfe = gerenciador->gerenciarNFe(documento);
        break;
    case EntradaGerenciador::Romaneio:
        gerenciador->gerenciarRomaneio();
        break;
    case EntradaGerenciador::CTe:
        gerenciador->gerenciarCTe();
        break;
    case EntradaGerenciador::Viagem:
        gerenciador->gerenciarViagem();
        break;
    case EntradaGerenciador::MDFe:
        gerenciador->gerenciarMDFe();
        break;
    case EntradaGerenciador::NFSe:
        gerenciador->gerenciarNFSe(DadosDa(entrada).chave);
        break;
    case EntradaGerenciador::OrdemCompra:
        gerenciador->gerenciarOrdemCompra(documento);
        break;
    }
    return resultado;
}

} // namespace ne::edoc

// The host's "edoc ENTRADA": an entry of the e-document manager for the
// company (0: the session's), on the documents the caller listed under the
// entry's key or on `documento`. With `imagem` (a host without a display)
// the window is painted into that PNG file and closed. Each line for the
// user goes to `relato`. Returns 1 when the manager's window showed, 0 when
// the entry refused; the error, if any, through NE_UltimoErro.
extern "C" __attribute__((visibility("default"))) int NE_GerenciadorEdoc(const char* entrada, double codigoEmpresa,
                                                                         int documento, const char* imagem,
                                                                         void (*relato)(const char* linha))
{
    int mostrada = 0;
    ne::core::NaFronteiraDoHost([&] {
        ne::core::InicializaModulo();
        const QString nome = QString::fromUtf8(entrada ? entrada : "");
        const std::optional<ne::edoc::EntradaGerenciador> qual = ne::edoc::EntradaPeloNome(nome);
        if (!qual)
            throw std::invalid_argument(QStringLiteral("Entrada do gerenciador e-Doc desconhecida: %1 (%2).")
                                            .arg(nome, ne::edoc::NomesDasEntradas().join(QStringLiteral(", ")))
                                            .toStdString());
        const auto diz = [relato](const QString& linha) {
            if (relato)
                relato(linha.toUtf8().constData());
        };
        const QString arquivo = QString::fromUtf8(imagem ? imagem : "");
        std::function<void(QWidget&)> naJanela;
        bool gravada = false;
        if (!arquivo.isEmpty())
            naJanela = [&](QWidget& janela) {
                QApplication::processEvents();
                gravada = janela.grab().save(arquivo, "PNG");
                janela.close();
            };
        const double empresa = codigoEmpresa > 0 ? codigoEmpresa : double(ne::core::EmpresaAtual());
        const ne::edoc::ResultadoEntrada r = ne::edoc::GerenciaEntrada(*qual, empresa, documento, naJanela);
        mostrada = r.janelaMostrada ? 1 : 0;
        if (r.janelaMostrada && !arquivo.isEmpty()) {
            if (!gravada)
                throw std::runtime_error(
                    QStringLiteral("Não foi possível gravar a imagem do gerenciador em %1.").arg(arquivo).toStdString());
            diz(QStringLiteral("Imagem do gerenciador e-Doc gravada em %1.").arg(QFileInfo(arquivo).absoluteFilePath()));
        }
        if (r.janelaMostrada && (*qual == ne::edoc::EntradaGerenciador::NFe || *qual == ne::edoc::EntradaGerenciador::DFe) &&
            r.nfe.id_nota != 0)
            diz(QStringLiteral("Nota %1: situação %2 - %3").arg(r.nfe.id_nota).arg(r.nfe.situacao, r.nfe.descricao_situacao));
    });
    return mostrada;
}
