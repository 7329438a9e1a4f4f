// The NF-e roads through the company's e-document manager server: the ticked
// notes sent as one lot and their results read back by the lot's
// consultation, an EPEC note sent again on its own, and notes left in
// processing resolved at the server.
#include "edoc/nfe/envio_nfe_servidor.h"

#include "core/data_module.h"
#include "edoc/documento_processado.h"
#include "edoc/log_edoc.h"
#include "edoc/manager_cliente.h"
#include "edoc/nfe/cancelamento_nfe.h"
#include "edoc/nfe/envio_nfe.h"
#include "edoc/nfe/ganchos_nfe.h"
#include "edoc/nfe/pagamento_tx2_nfe.h"
#include "edoc/situacao_nota.h"
#include "edoc/tx2.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/ui/prompts.h"

#include <algorithm>
#include <stdexcept>

namespace ne::edoc::nfe {
namespace {

const QString kTipo = QStringLiteral("nfe");

MontagemLoteServidor& Montagem()
{
    static MontagemLoteServidor montagem;
    return montagem;
}

QString Mensagem(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

[[noreturn]] void Falha(const QString& prefixo, const std::exception& e)
{
    throw std::runtime_error((prefixo + u'\n' + Mensagem(e)).toStdString());
}

data::Database& Banco()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("envio de NF-e pelo gerenciador"));
}

QString TextoNumero(double numero)
{
    return QString::number(qlonglong(numero));
}

// One send or resolve of the window's notes.
struct Estrada {
    const ClienteManager& cliente;
    const PedidoNFe& pedido;
    ui::RoadLog& log;
    const MontagemLoteServidor& montagem;

    OpcoesTX2NFe Opcoes() const { return {CaminhoEmissao::Servidor, pedido.ambiente, pedido.impressora}; }
    QString Modo() const { return pedido.forma.descricao; }
};

// A note the lot has touched, and whether the lot gave it the window's
// form: what to give back when the lot fails before anything left.
struct NotaDoLote {
    NotaSelecionadaNFe nota;
    bool formaAplicada = false;
};

// Notes marked in processing whose lot never left: back in typing with the
// form they had. A failure here only adds its own red line.
void DevolveADigitacao(Estrada& e, const std::vector<NotaDoLote>& marcadas)
{
    for (const NotaDoLote& m : marcadas) {
        try {
            SetarNFeDigitacao(m.nota.idNotaFiscal);
            if (m.formaAplicada)
                SetarFormaEmissaoNota(m.nota.idNotaFiscal, m.nota.formaEmissao, QString());
        } catch (const std::exception& falha) {
            e.log.Write(Mensagem(falha), ui::LogColor::Red);
        }
    }
}

// The failure of a note's build, the note named.
[[noreturn]] void FalhaDaNota(const NotaSelecionadaNFe& nota, const std::exception& falha)
{
    throw std::runtime_error((QStringLiteral("NFe ") + nota.numeroDocumento + QStringLiteral(": ") + Mensagem(falha))
                                 .toStdString());
}

QStringList CamposLote()
{
    return {QStringLiteral("nprotenvio"),     QStringLiteral("chave"),         QStringLiteral("cstat"),
            QStringLiteral("xmotivo"),        QStringLiteral("situacao"),      QStringLiteral("envemail"),
            QStringLiteral("email"),          QStringLiteral("dtCancelamento"), QStringLiteral("dtAutorizacao"),
            QStringLiteral("nnf"),            QStringLiteral("serie"),         QStringLiteral("nprotcanc"),
            QStringLiteral("xmldestinatario")};
}

QStringList CamposNota()
{
    return {QStringLiteral("nprotenvio"),     QStringLiteral("chave"),         QStringLiteral("cstat"),
            QStringLiteral("motivo"),         QStringLiteral("situacao"),      QStringLiteral("envemail"),
            QStringLiteral("email"),          QStringLiteral("dtCancelamento"), QStringLiteral("dtAutorizacao"),
            QStringLiteral("numero"),         QStringLiteral("serie"),         QStringLiteral("nprotcanc")};
}

// The answer lines of the lot's consultation, blank ones left out. Each line
// is checked on its own: one note's failure must not cost the others theirs.
QStringList LinhasDoLote(const Estrada& e, double numeroLote)
{
    const QString resposta = e.cliente.Get(
        QStringLiteral("/ManagerAPIWeb/nfe/consulta"),
        {{QStringLiteral("Campos"), CamposLote().join(u',')},
         {QStringLiteral("Visao"), QStringLiteral("TspdNFe")},
         {QStringLiteral("Filtro"), FiltroConsulta({{QStringLiteral("lote"), TextoNumero(numeroLote)}}), true}});
    QStringList linhas;
    for (QString linha : resposta.split(u'\n')) {
        linha.remove(u'\r');
        if (!linha.trimmed().isEmpty())
            linhas << linha;
    }
    return linhas;
}

core::TRetornoManager ConsultarNFeManager(const Estrada& e, const QString& chave, double id)
{
    const QString resposta =
        e.cliente.Consulta(kTipo, CamposNota(), {}, FiltroConsulta({{QStringLiteral("chave"), chave}}), 1);
    return LerRetornoConsulta(resposta.section(u'\n', 0, 0).remove(u'\r'), id, e.cliente.Delimitador(),
                              AbaManager::NFe, DescricaoSituacaoNFe);
}

// A server answer into a result, with the contingency rules of the mode the
// note was sent in; `consultar`: the note is queried again by key.
core::TRetornoManager ProcessarRetornoManager(const Estrada& e, double id, const QString& chave, bool consultar,
                                              const QString& modo, const QString& linha)
{
    try {
        const bool contingencia = EmContingencia(modo, linha);
        core::TRetornoManager r = consultar ? ConsultarNFeManager(e, chave, id)
                                            : LerRetornoConsulta(linha, id, e.cliente.Delimitador(), AbaManager::NFe,
                                                                 DescricaoSituacaoNFe);
        AplicaRegrasContingencia(r, modo, contingencia);
        return r;
    } catch (const std::exception& falha) {
        Falha(QStringLiteral("Atenção! O Manager eDoc encontrou problemas com esta NFe! Verifique! "), falha);
    }
}

// The authorised note's XML: the one the answer brought, else the server's
// copy; a copy the server cannot give is stored as two blanks, and so is
// anything that is not the processed note of its key with its protocol (a
// stub would later be exported and printed as the note).
QString XmlAutorizado(const Estrada& e, const core::TRetornoManager& r)
{
    if (DocumentoProcessado(r.xmlDestinatario, r.chaveAcesso))
        return r.xmlDestinatario;
    try {
        const QString xml =
            e.cliente.Get(QStringLiteral("/ManagerAPIWeb/nfe/xml"), {{QStringLiteral("ChaveNota"), r.chaveAcesso}});
        if (validaExceptionSemRetornarExcecao(xml))
            return QStringLiteral("  ");
        if (!DocumentoProcessado(xml, r.chaveAcesso)) {
            e.log.Write(QStringLiteral("O Manager eDoc não devolveu o XML processado da NF-e %1: o XML não foi "
                                       "gravado.")
                            .arg(r.numero_documento.trimmed().isEmpty() ? r.chaveAcesso : r.numero_documento),
                        ui::LogColor::Red);
            return QStringLiteral("  ");
        }
        return xml;
    } catch (const std::exception& falha) {
        Falha(QStringLiteral(" Falha ao obter o XML da NFe!"), falha);
    }
}

// 'A', the protocol, the authorisation date and the XML in one commit, so
// that no later rollback can leave an authorised note without its XML.
void GravarNFeAutorizada(const Estrada& e, const core::TRetornoManager& r)
{
    SetarNFeAutorizada(r.id_documento, r, XmlAutorizado(e, r));
}

void EnviarNFe(Estrada& e, double id, const QString& chave);

// Writes the result on its note by its situation.
void GravarSituacaoNFe(Estrada& e, const core::TRetornoManager& r, bool reenviarEPEC)
{
    const double id = r.id_documento;
    if (r.situacao == u"A") {
        GravarNFeAutorizada(e, r);
    } else if (r.situacao == u"G") {
        SetarNFeDenegada(id);
    } else if (r.situacao == u"C") {
        // Cancelled at the server (a cancellation whose closing failed, or
        // one made elsewhere): closed as a cancellation closes it.
        FecharNFeCancelada(id, r.protocoloCancelamento, r.dataCancelamento,
                           XmlCancelamentoNFeServidor(e.cliente, r.chaveAcesso));
    } else if (r.situacao == u"P") {
        SetarNFeProcessamento(id);
        ValidarRegraTransportadora(id);
        if (r.EPEC && reenviarEPEC) {
            e.cliente.Descarta(kTipo, r.chaveAcesso);
            EnviarNFe(e, id, r.chaveAcesso);
        }
    } else if (r.situacao == u"D") {
        e.cliente.Descarta(kTipo, r.chaveAcesso);
        SetarNFeDigitacao(id);
        SetarFormaEmissaoNota(id, 1, e.pedido.motivoContingencia);
    }
}

// The note's TX2 built into `lote`; answers the note's key.
QString MontaNota(Estrada& e, const NotaSelecionadaNFe& nota, QStringList& lote)
{
    TNFe tnfe;
    tnfe.id_nota = int(nota.idNotaFiscal);
    tnfe.descricaoFormaEmissao = e.Modo();
    e.montagem.montar(tnfe, e.Opcoes(), e.log);
    if (tnfe.NFe)
        lote << *tnfe.NFe;
    return tnfe.chave_acesso.isEmpty() ? nota.chaveAcesso : tnfe.chave_acesso;
}

// The single send of one note (an EPEC note again, after its discard): the
// lot's last line tells the server to take it in the mode it has.
void EnviarNFe(Estrada& e, double id, const QString& chave)
{
    e.log.Write(QStringLiteral("Envio NFe..."));
    std::vector<NotaSelecionadaNFe> lida = LeNotasSelecionadasNFe({id});
    if (lida.empty())
        throw std::runtime_error(QStringLiteral("Atenção! NFe %1 não encontrada.").arg(chave).toStdString());
    const NotaDoLote marcada{lida.front()};
    const double numeroLote = e.montagem.numeroLote();
    QStringList lote = e.montagem.cabecalho(numeroLote);
    try {
        SetarNFeProcessamento(id);
        MontaNota(e, marcada.nota, lote);
    } catch (const std::exception& falha) {
        DevolveADigitacao(e, {marcada});
        FalhaDaNota(marcada.nota, falha);
    }
    lote << QStringLiteral("ignorarmodo=true");
    e.log.Write(QStringLiteral("Enviando NFe...aguardando retorno da SEFAZ"));
    e.cliente.Envia(kTipo, tx2::Texto(lote));
    e.log.Write(QStringLiteral("Processando retorno..."));
    const QStringList linhas = LinhasDoLote(e, numeroLote);
    if (linhas.isEmpty())
        return;
    validaException(linhas.front(), e.cliente.Delimitador());
    const core::TRetornoManager r = ProcessarRetornoManager(e, id, chave, false, e.Modo(), linhas.front());
    GravarSituacaoNFe(e, r, false);
    ExibirRetornoDocumento(e.log, r, QStringLiteral("NFe"));
}

// The server's NF-e configuration numbers the notes itself: the system's
// numbers would clash with its own.
void RecusaNumeracaoAutomatica(const Estrada& e)
{
    const QString configuracao = e.cliente.Modo(kTipo, {{QStringLiteral("GetConfig"), QStringLiteral("1")}});
    for (QString linha : configuracao.split(u'\n')) {
        linha.remove(u'\r');
        if (linha.section(u'=', 0, 0).trimmed().compare(u"NumeroAutomatico", Qt::CaseInsensitive) == 0 &&
            linha.section(u'=', 1).trimmed() == u"1")
            throw std::runtime_error(QStringLiteral("Atenção! Operação não permitida!\n"
                                                    "    O ducumento NF-e está com numeração\n"
                                                    "      automática ativa no ManagerEdoc.")
                                         .toStdString());
    }
}

// The lot: each note in processing, checked and numbered, its TX2 added;
// the lot posted and each answer line written on its own note.
void EnviarLoteNFe(Estrada& e, std::vector<NotaSelecionadaNFe> notas)
{
    RecusaNumeracaoAutomatica(e);
    if (e.pedido.aba == AbaNFe::OrdemCompra) {
        bool saida = false, entrada = false;
        for (const NotaSelecionadaNFe& n : notas)
            (n.tipoDocumento == 1 ? saida : entrada) = true;
        if (saida && entrada) {
            e.log.Ask({.text = QStringLiteral("Por favor, selecione e envie primeiro a Nota de Entrada e depois a Nota "
                                              "de Devolução!"),
                       .icon = ui::mtError,
                       .buttons = ui::mbOK,
                       .unattended = ui::mrOk});
            return;
        }
    }
    e.log.Write(QStringLiteral("Montando lote de envio NFe..."));
    const double numeroLote = e.montagem.numeroLote();
    QStringList lote = e.montagem.cabecalho(numeroLote);
    std::vector<NotaDoLote> marcadas;
    for (NotaSelecionadaNFe& nota : notas) {
        try {
            marcadas.push_back({nota, nota.formaEmissao == 1});
            if (marcadas.back().formaAplicada)
                SetarFormaEmissaoNota(nota.idNotaFiscal, e.pedido.forma.codigo, e.pedido.motivoContingencia);
            SetarNFeProcessamento(nota.idNotaFiscal);
            ValidarRegraTransportadora(nota.idNotaFiscal);
            // The number, series and key are given at this point.
            const std::vector<NotaSelecionadaNFe> atual = LeNotasSelecionadasNFe({nota.idNotaFiscal});
            if (!atual.empty())
                nota = atual.front();
            nota.chaveAcesso = MontaNota(e, nota, lote);
        } catch (const std::exception& falha) {
            DevolveADigitacao(e, marcadas);
            FalhaDaNota(nota, falha);
        }
        e.log.Write(QStringLiteral("NFe ") + nota.numeroDocumento + QStringLiteral(" adicionado ao lote."));
    }

    // From here on the lot may have reached the server: its notes stay in
    // processing until their answer or a resolve.
    e.log.Write(QStringLiteral("Enviando Lote...aguardando retorno da SEFAZ"));
    e.cliente.Envia(kTipo, tx2::Texto(lote));
    e.log.Write(QStringLiteral("Processando retorno..."));
    const QString delimitador = e.cliente.Delimitador();
    for (const QString& linha : LinhasDoLote(e, numeroLote)) {
        try {
            validaException(linha, delimitador);
            const QString chave = linha.section(delimitador, 1, 1);
            const auto nota = std::find_if(notas.begin(), notas.end(),
                                           [&](const NotaSelecionadaNFe& n) { return n.chaveAcesso == chave; });
            if (nota == notas.end())
                continue;
            const core::TRetornoManager r =
                ProcessarRetornoManager(e, nota->idNotaFiscal, chave, false, e.Modo(), linha);
            GravarSituacaoNFe(e, r, true);
            ExibirRetornoDocumento(e.log, r, QStringLiteral("NFe"));
        } catch (const std::exception& falha) {
            e.log.Write(Mensagem(falha), ui::LogColor::Red);
        }
    }
}

// The server answered the resolve that it has no such note, or the
// company's certificate has expired: nothing of it can be at SEFAZ.
bool NadaNaSefaz(const QString& mensagem)
{
    return mensagem.contains(QStringLiteral("EspdManNFeHandleNotFoundException")) ||
           mensagem.toUpper().contains(QStringLiteral("CERTIFICADO VENCIDO"));
}

// One note's resolve: still pending at the server, resolved there and
// queried again; then its result written.
void ResolverNFe(Estrada& e, double id, const QString& chave)
{
    e.log.Write(QStringLiteral("Consultando NFe ..."));
    core::TRetornoManager r = ConsultarNFeManager(e, chave, id);
    const QString s = r.situacao;
    if (s == u"P" || s.isEmpty() || s == u"REGISTRADA" || s == u"ENVIADA" || s == u"RECEBIDA") {
        e.log.Write(QStringLiteral("Setando parâmetros ..."));
        e.log.Write(QStringLiteral("Resolvendo NFe..."));
        try {
            e.cliente.Resolve(kTipo, chave);
        } catch (const std::exception& falha) {
            // Any other failure may hide a note SEFAZ authorised: it stays in
            // processing for the next resolve, the server's copy kept.
            if (NadaNaSefaz(Mensagem(falha)))
                SetarNFeDigitacao(id);
            throw;
        }
        r = ProcessarRetornoManager(e, id, chave, true, {}, {});
    }
    e.log.Write(QStringLiteral("Processando retorno..."));
    GravarSituacaoNFe(e, r, true);
    ExibirRetornoDocumento(e.log, r, QStringLiteral("NFe"));
}

ClienteManager ClienteDaEmpresa(double codigoEmpresa)
{
    ClienteManager cliente;
    cliente.Configura(codigoEmpresa);
    return cliente;
}

} // namespace

const MontagemLoteServidor& MontagemLoteServidorAtual()
{
    return Montagem();
}

UsaMontagemLoteServidor::UsaMontagemLoteServidor(MontagemLoteServidor montagem) : anterior_(Montagem())
{
    Montagem() = std::move(montagem);
}

UsaMontagemLoteServidor::~UsaMontagemLoteServidor()
{
    Montagem() = std::move(*anterior_);
}

void EnviarNFeServidor(const PedidoNFe& pedido, ui::RoadLog& log)
{
    const ClienteManager cliente = ClienteDaEmpresa(pedido.codigoEmpresa);
    Estrada e{cliente, pedido, log, MontagemLoteServidorAtual()};
    const bool romaneio = pedido.aba == AbaNFe::Romaneio;
    try {
        if (romaneio) {
            ExecutaGancho(GanchoNFe::PagamentosAntesEnvio, pedido, log);
            ConsultarPreAutorizacaoCartao(pedido.idsNotas, log);
        }
        EnviarLoteNFe(e, LeNotasSelecionadasNFe(pedido.idsNotas));
        if (romaneio) {
            ExecutaGancho(GanchoNFe::PagamentosAposEnvio, pedido, log);
            CapturarVendasCartao(pedido.idsNotas, log);
        }
        log.Write(QString());
        ExecutaGancho(GanchoNFe::BoletosAposEnvio, pedido, log);
        // The voucher is a convenience print: its failure costs nothing of the send.
        try {
            ExecutaGancho(GanchoNFe::ValePallet, pedido, log);
        } catch (const std::exception&) {
        }
        ExecutaGancho(GanchoNFe::MonitoramentoViagem, pedido, log);
    } catch (const std::exception& falha) {
        log.Write(QString(), ui::LogColor::Red);
        log.Write(Mensagem(falha), ui::LogColor::Red);
    }
    if (romaneio) {
        ExecutaGancho(GanchoNFe::EmailTransportadora, pedido, log);
        ExecutaGancho(GanchoNFe::ArquivoExpedicao, pedido, log);
    }
}

void ResolverNFeServidor(const PedidoNFe& pedido, ui::RoadLog& log)
{
    if (pedido.forma.codigo != 1) {
        log.Ask({.text = QStringLiteral("Atenção! Somente é possível utilizar o Resolve no modo Normal!"),
                 .icon = ui::mtWarning,
                 .buttons = ui::mbOK,
                 .unattended = ui::mrOk});
        return;
    }
    const ClienteManager cliente = ClienteDaEmpresa(pedido.codigoEmpresa);
    Estrada e{cliente, pedido, log, MontagemLoteServidorAtual()};
    try {
        for (const NotaSelecionadaNFe& nota : LeNotasSelecionadasNFe(pedido.idsNotas)) {
            try {
                if (nota.chaveAcesso.trimmed().isEmpty()) {
                    log.Write(QStringLiteral("Resolvendo NFe..."));
                    SetarNFeDigitacao(nota.idNotaFiscal);
                    log.Write(QStringLiteral("NFe Resolvida!!"));
                } else {
                    ResolverNFe(e, nota.idNotaFiscal, nota.chaveAcesso);
                }
            } catch (const std::exception& falha) {
                log.Write(Mensagem(falha), ui::LogColor::Red);
            }
        }
        log.Write(QString());
        if (pedido.aba == AbaNFe::Romaneio) {
            // The card capture before the Supplier Pay steps: a refused
            // Supplier Pay cancellation there stops the rest of the resolve.
            CapturarVendasCartao(pedido.idsNotas, log);
            ExecutaGancho(GanchoNFe::PagamentosAposResolve, pedido, log);
        }
    } catch (const std::exception& falha) {
        log.Write(Mensagem(falha), ui::LogColor::Red);
    }
}

} // namespace ne::edoc::nfe
