// The NF-e roads through the native engine: the ticked notes sent as one lot
// (at once or by receipt, or registered in EPEC), and notes left in
// processing brought to SEFAZ's state. Every database step commits on its
// own before or after a SEFAZ call, never across one: the engine keeps each
// signed note before it leaves, so a session that never heard the answer
// leaves notes in 'P' that the resolve finishes from SEFAZ.
#include "edoc/nfe/envio_nfe_componente.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "edoc/componentes_fiscais.h"
#include "edoc/gerenciador_edoc.h"
#include "edoc/log_edoc.h"
#include "edoc/nfe/cancelamento_nfe.h"
#include "edoc/nfe/envio_nfe.h"
#include "edoc/nfe/ganchos_nfe.h"
#include "edoc/nfe/pagamento_tx2_nfe.h"
#include "edoc/retornos_sefaz.h"
#include "edoc/situacao_nota.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/ui/form_busy.h"
#include "platform/ui/prompts.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace ne::edoc::nfe {
namespace {

using core::TRetornoManager;
using core::TRetornoRecibo;

// Settings read from an ini file by hand: a wait or a count out of reason
// must not hold the window for hours.
constexpr int kMaiorIntervaloConsultaMs = 60000;
constexpr int kMaisTentativas = 20;

data::Database& Banco()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("envio de NF-e"));
}

void EsperaComJanela(int ms)
{
    QEventLoop espera;
    QTimer::singleShot(ms, &espera, &QEventLoop::quit);
    espera.exec(QEventLoop::ExcludeUserInputEvents);
}

ServicosEnvioNFe& Servicos()
{
    static ServicosEnvioNFe servicos = ServicosEnvioNFePadrao();
    return servicos;
}

void Passa(EtapaEnvioNFe etapa, double idNota = 0)
{
    if (Servicos().aoPassar)
        Servicos().aoPassar(etapa, idNota);
}

QString NumeroDaNota(double idNota)
{
    const auto notas = LeNotasSelecionadasNFe({idNota});
    return notas.empty() ? QString() : notas.front().numeroDocumento;
}

// The text of the first element `nome` of an answer read as text.
QString Elemento(const QString& texto, const QString& nome)
{
    return ExtraiTextoEntre(texto, u'<' + nome, QStringLiteral("</") + nome).section(u'>', -1);
}

QString ArquivoProcessado(const IComponenteNFe& componente, const QString& chave)
{
    return QDir(componente.DiretorioXmlDestinatario()).filePath(chave + QStringLiteral("-nfe.xml"));
}

QString LeArquivoProcessado(const IComponenteNFe& componente, const QString& chave)
{
    if (chave.isEmpty())
        return {};
    QFile arquivo(ArquivoProcessado(componente, chave));
    return arquivo.open(QIODevice::ReadOnly) ? QString::fromUtf8(arquivo.readAll()) : QString();
}

// ---------------------------------------------------------------- writers

// The receipt is the session's own correction of a posted note: the
// replication does not send it back to the branches.
void GravarReciboNFe(double idNota, const QString& recibo)
{
    data::Database& db = Banco();
    data::Params nenhum;
    data::Params params = ParametroNota(idNota);
    params.CreateParam(data::ftString, QStringLiteral("RECIBO")).SetAsString(recibo);
    const auto modoReplicacao = [&](bool ligado) {
        db.ExecSQL(ligado ? QStringLiteral("BEGIN VORNA.PKG_RPL.ENABLE_REPLICATION_MODE; END;")
                          : QStringLiteral("BEGIN VORNA.PKG_RPL.DISABLE_REPLICATION_MODE; END;"),
                   nenhum);
    };
    const bool propria = !db.InTransaction();
    try {
        if (propria)
            db.StartTransaction();
        modoReplicacao(true);
        db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET NUMERO_RECIBO = :RECIBO WHERE ID_NOTA_FISCAL = :ID_NOTA"),
                   params);
        db.Commit();
        modoReplicacao(false);
    } catch (const std::exception& e) {
        if (propria && db.InTransaction())
            db.Rollback();
        try {
            modoReplicacao(false);
        } catch (const std::exception&) {
            // the failure that matters is the one raised below
        }
        throw std::runtime_error(
            (QStringLiteral("Problemas ao setar o recibo na NFe! ") + u'\n' + QString::fromUtf8(e.what())).toStdString());
    }
}

// The key the lot carries goes on the note before the lot leaves, so that a
// session that never hears the answer leaves a note the resolve can ask for.
void GravarChaveNFe(double idNota, const QString& chave)
{
    if (chave.isEmpty())
        return;
    data::Params params = ParametroNota(idNota);
    params.CreateParam(data::ftString, QStringLiteral("CHAVE")).SetAsString(chave);
    GravaComCommit(QStringLiteral("Problemas ao setar a chave de acesso na NFe!"),
                 QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET CHAVE_ACESSO = :CHAVE WHERE ID_NOTA_FISCAL = :ID_NOTA "
                                "AND (CHAVE_ACESSO IS NULL OR CHAVE_ACESSO <> :CHAVE)"),
                 std::move(params));
}

// The EPEC event SEFAZ registered, kept whole on the note (the signed
// event with its answer, as the engine filed it): the proof of the
// contingency until the note itself is authorised.
void GravarEventoEpecNFe(const IComponenteNFe& componente, double idNota, const QString& chave)
{
    if (chave.size() != 44)
        return;
    QFile arquivo(QDir(componente.DiretorioXmlDestinatario()).filePath(chave + QStringLiteral("-epec.xml")));
    if (!arquivo.open(QIODevice::ReadOnly))
        return;
    data::Params params = ParametroNota(idNota);
    params.CreateParam(data::ftMemo, QStringLiteral("XML")).SetAsMemo(QString::fromUtf8(arquivo.readAll()));
    GravaComCommit(QStringLiteral("Problemas ao gravar o evento EPEC na NFe!"),
                   QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET XML_EPEC = :XML WHERE ID_NOTA_FISCAL = :ID_NOTA"),
                   std::move(params));
}

// ---------------------------------------------------------------- results

// A protocol entry (SEFAZ's code in `situacao`) made into the note's result.
TRetornoManager CompletarRetornoNFe(const TRetornoManager& entrada, double idNota)
{
    TRetornoManager r;
    r.id_documento = idNota;
    try {
        const QString chave = entrada.chaveAcesso;
        r.chaveAcesso = chave;
        r.digitoChaveAcesso = chave.right(1);
        r.modeloDocumento = chave.mid(20, 2);
        r.serie_documento = chave.mid(22, 3);
        r.numero_documento = chave.mid(25, 9);
        r.formaEmissao = chave.mid(34, 1);
        r.EPEC = r.modeloDocumento == u"55" &&
                 (entrada.descricaoSituacao.contains(QStringLiteral(" EPEC ")) || r.formaEmissao == u"4");
        r.codigoRetorno = entrada.situacao;
        r.descricaoRetorno = entrada.descricaoSituacao;
        r.protocolo = entrada.protocolo;
        r.dataAutorizacao = entrada.dataAutorizacao;
        r.dataCancelamento = entrada.dataCancelamento;
        r.protocoloCancelamento = entrada.protocoloCancelamento;
        r.protocoloEncerramento = entrada.protocoloEncerramento;
        r.dataEncerramento = entrada.dataEncerramento;
        r.recibo = entrada.recibo;
        if (entrada.XML)
            r.xmlDestinatario = entrada.XML->join(u'\n');
        r.XML = entrada.XML;
        bool numero = false;
        const int codigo = entrada.situacao.trimmed().toInt(&numero);
        if (!numero)
            throw std::runtime_error(
                QStringLiteral("Código de retorno inválido: \"%1\"").arg(entrada.situacao).toStdString());
        r.situacao = SituacaoPorCodigoRetorno(codigo);
        if (!r.situacao.isEmpty())
            r.descricaoSituacao = DescricaoSituacaoNFe(r.situacao);
    } catch (const std::exception& e) {
        throw std::runtime_error((QStringLiteral("Atenção! O Manager eDoc encontrou problemas com este documento! "
                                                 "Verifique! \r") +
                                  QString::fromUtf8(e.what()))
                                     .toStdString());
    }
    return r;
}

// The result of a note from its entry in a lot's answer, a registration in
// contingency counting as processing.
TRetornoManager MontarRetornoNFe(double idNota, const TRetornoManager& entrada, const QString& modo)
{
    const QString motivo = entrada.descricaoSituacao.toUpper();
    QString codigoRegistro;
    if (modo == u"FS-DA" && motivo.contains(u"REGISTRADA") && motivo.contains(u"999"))
        codigoRegistro = QStringLiteral("999");
    else if (modo == u"CONTINGENCIA" && motivo.contains(u"REGISTRADA"))
        codigoRegistro = QStringLiteral("999");
    else if (modo == u"DPEC" && motivo.contains(u"DPEC") && motivo.contains(u"124") && motivo.contains(u"RECEBIDO"))
        codigoRegistro = QStringLiteral("124");
    else if (modo == u"EPEC" && motivo.contains(u"EPEC") && motivo.contains(u"124") &&
             (motivo.contains(u"RECEBIDO") || motivo.contains(u"ENVIAD")))
        codigoRegistro = QStringLiteral("124");
    TRetornoManager r;
    try {
        r = CompletarRetornoNFe(entrada, idNota);
    } catch (const std::exception& e) {
        throw std::runtime_error((QStringLiteral("Atenção! O Manager eDoc encontrou problemas com esta NFe! Verifique! \r") +
                                  QString::fromUtf8(e.what()))
                                     .toStdString());
    }
    r.descricaoFormaEmissao = modo;
    if (r.EPEC && r.codigoRetorno.trimmed() == u"468")
        r.descricaoRetorno += QStringLiteral("\rPor Favor Aguarde o Compartilhamento do Evento EPEC pela Sefaz Nacional "
                                             "e Realize a Trasmissão da NFe Novamente.");
    if (!codigoRegistro.isEmpty()) {
        r.codigoRetorno = codigoRegistro;
        r.situacao = QStringLiteral("P");
        r.descricaoSituacao = QStringLiteral("Processamento");
        r.descricaoRetorno = modo == u"CONTINGENCIA" ? QStringLiteral("MDFe emitido em Contingência")
                                                     : QStringLiteral("NFe emitida em Contingência ") + modo;
    }
    return r;
}

struct Envio;
void EnviarNFeIgnorandoModo(Envio& envio, double idNota);

// The engine of one road and what the road was asked.
struct Envio {
    const PedidoNFe& pedido;
    ui::RoadLog& log;
    ui::FormBusy* ocupado;
    std::unique_ptr<IComponenteNFe> componente;

    void Espera(int ms)
    {
        // The window stays busy over the wait: its timers keep their ticks
        // for the end of the road, its log goes on painting.
        const std::optional<ui::FormBusy::Vez> vez =
            ocupado && !ocupado->Ocupado() ? ocupado->Inicia() : std::nullopt;
        if (ms > 0)
            Servicos().espera(ms);
    }
    OpcoesTX2NFe Opcoes() const { return {CaminhoEmissao::Componente, pedido.ambiente, {}}; }
};

// Stores a result by its situation letter; a note SEFAZ registered in EPEC
// is sent at once when `reenviar`.
void GravarRetornoNFe(Envio& envio, const TRetornoManager& r, bool reenviar)
{
    const double id = r.id_documento;
    if (r.situacao == u"A") {
        SetarNFeAutorizada(id, r, LeArquivoProcessado(*envio.componente, r.chaveAcesso));
    } else if (r.situacao == u"G") {
        SetarNFeDenegada(id);
    } else if (r.situacao == u"C") {
        // Cancelled at SEFAZ (a cancellation whose closing failed, or one
        // made elsewhere): closed as a cancellation closes it.
        FecharNFeCancelada(id, r.protocoloCancelamento, r.dataCancelamento,
                           XmlCancelamentoNFeComponente(*envio.componente, r.chaveAcesso));
    } else if (r.situacao == u"P") {
        SetarNFeProcessamento(id);
        Servicos().validarRegraTransportadora(id);
        if (r.EPEC && reenviar)
            EnviarNFeIgnorandoModo(envio, id);
    } else if (r.situacao == u"D") {
        SetarNFeDigitacao(id);
        // A note registered in EPEC that SEFAZ cannot match yet (468) keeps
        // its form and its key: its DANFE already travels with the goods and
        // SEFAZ waits for that very note.
        if (!(r.EPEC && r.codigoRetorno.trimmed() == u"468"))
            Servicos().setarFormaEmissao(id, 1, {});
    }
}

// The line of a result still in processing: not a failure, only where the
// note stands.
void ExibeRetornoPendente(ui::RoadLog& log, const TRetornoManager& r)
{
    log.Write(QStringLiteral("NFe: %1 : Código %2  %3").arg(r.numero_documento, r.codigoRetorno.trimmed(), r.descricaoRetorno));
}

// Finishes SEFAZ's answer for one note: stored and its line written. A
// failure is written in red and the road goes on.
void ProcessarRetornoNFe(Envio& envio, TRetornoManager lido)
{
    try {
        static const QStringList pendentes{QStringLiteral("P"), QString(), QStringLiteral("REGISTRADA"),
                                           QStringLiteral("ENVIADA"), QStringLiteral("RECEBIDA")};
        const bool pendente = pendentes.contains(lido.situacao);
        if (pendente) {
            envio.log.Write(QStringLiteral("Setando parâmetros ..."));
            envio.log.Write(QStringLiteral("Resolvendo NFe..."));
            // SEFAZ has not decided yet: the note stays in processing as it
            // was read, for a later resolve.
            lido.situacao = QStringLiteral("P");
        }
        envio.log.Write(QStringLiteral("Processando retorno..."));
        Passa(EtapaEnvioNFe::AntesDoResultado, lido.id_documento);
        GravarRetornoNFe(envio, lido, true);
        if (pendente)
            ExibeRetornoPendente(envio.log, lido);
        else
            ExibirRetornoDocumento(envio.log, lido, QStringLiteral("NFe"));
    } catch (const std::exception& e) {
        envio.log.Write(QString::fromUtf8(e.what()), ui::LogColor::Red);
    }
}

// A note's answer to a synchronous send or a status query.
TRetornoManager LerRetornoSincrono(const QString& resposta, double idNota)
{
    TRetornoManager entrada;
    try {
        entrada = LerRetornoConsultaSituacao(resposta);
    } catch (const std::exception&) {
        if (!resposta.contains(QStringLiteral("cStat")))
            throw;
        // Not readable as XML: the values cut out of the text.
        entrada.XML = std::make_shared<QStringList>(resposta.split(u'\n'));
        entrada.protocolo = Elemento(resposta, QStringLiteral("nProt"));
        entrada.chaveAcesso = Elemento(resposta, QStringLiteral("chNFe"));
        entrada.descricaoSituacao = Elemento(resposta, QStringLiteral("xMotivo"));
        // The note's own code is the last one (the protocol's after the lot's).
        entrada.situacao = Elemento(resposta.mid(resposta.lastIndexOf(QStringLiteral("<cStat"))), QStringLiteral("cStat"));
    }
    return CompletarRetornoNFe(entrada, idNota);
}

TRetornoManager ConsultarNFe(Envio& envio, const QString& chave, double idNota)
{
    TRetornoManager r = LerRetornoSincrono(QString::fromUtf8(envio.componente->ConsultarNF(chave)), idNota);
    if (r.chaveAcesso.isEmpty())
        r.chaveAcesso = chave;
    return r;
}

// A note SEFAZ registered in EPEC, transmitted at once in the normal form.
void EnviarNFeIgnorandoModo(Envio& envio, double idNota)
{
    envio.log.Write(QStringLiteral("Envio NFe..."));
    SetarNFeProcessamento(idNota);
    TNFe nota;
    nota.id_nota = int(idNota);
    nota.NFe = std::make_shared<QStringList>();
    nota.descricaoFormaEmissao = envio.pedido.forma.descricao;
    Servicos().montarTX2(nota, envio.Opcoes(), envio.log);
    GravarChaveNFe(idNota, nota.chave_acesso);
    QStringList tx2 = *nota.NFe;
    tx2 << QStringLiteral("ignorarmodo=true");
    envio.log.Write(QStringLiteral("Enviando NFe...aguardando retorno da SEFAZ"));
    const QByteArray xml = envio.componente->AssinarNota(envio.componente->ConverterLoteParaXml(tx2.join(QStringLiteral("\r\n"))));
    const TRetornoManager enviado = LerRetornoEnvioLote(QString::fromUtf8(envio.componente->EnviarNF(QStringLiteral("1"), xml)));
    envio.log.Write(QStringLiteral("Processando retorno..."));
    if (enviado.situacao != u"103") {
        TRetornoManager linha = enviado;
        linha.numero_documento = NumeroDaNota(idNota);
        linha.codigoRetorno = enviado.situacao;
        linha.descricaoRetorno = enviado.descricaoSituacao;
        linha.situacao = QStringLiteral("D");
        ExibirRetornoDocumento(envio.log, linha, QStringLiteral("NFe"));
        return;
    }
    const TRetornoRecibo recibo =
        LerRetornoConsultaRecibo(QString::fromUtf8(envio.componente->ConsultarRecibo(enviado.recibo)), 1);
    for (const TRetornoManager& entrada : recibo.protNFe) {
        if (entrada.chaveAcesso.isEmpty())
            continue;
        GravarReciboNFe(idNota, enviado.recibo);
        const TRetornoManager r = MontarRetornoNFe(idNota, entrada, envio.pedido.forma.descricao);
        GravarRetornoNFe(envio, r, true);
        ExibirRetornoDocumento(envio.log, r, QStringLiteral("NFe"));
    }
}

// ---------------------------------------------------------------- the lot

// A note of the lot being built, and the form it had before this run.
struct NotaDoLote {
    double id = 0;
    int formaAnterior = 1;
    QString numero;
    QString chave;
};

// Nothing of the lot left: this run's notes go back to typing in the form
// they had, so that they can be sent again once the fault is mended.
void DevolveADigitacao(const std::vector<NotaDoLote>& marcadas, ui::RoadLog& log)
{
    for (const NotaDoLote& n : marcadas) {
        try {
            SetarNFeDigitacao(n.id);
            Servicos().setarFormaEmissao(n.id, n.formaAnterior, {});
        } catch (const std::exception& e) {
            log.Write(QString::fromUtf8(e.what()), ui::LogColor::Red);
        }
    }
}

// The EPEC events of the lot: a note registered (135, 136) stays in
// processing in form 4 for its transmission later; a refused one goes back
// to typing in the normal form, SEFAZ's reason in red.
template <typename AntesDeSair>
void EnviarEPEC(Envio& envio, const std::vector<NotaDoLote>& lote, const QByteArray& xmlLote,
                const AntesDeSair& antesDeSair)
{
    const QString uf = CarregaParametrosEdoc(envio.pedido.codigoEmpresa).uf;
    const QString fuso = RetornaFusoHorario(uf);
    const QString momento = DataHoraNoFuso(core::DataHoraServidor(), fuso);
    IComponenteNFe& c = *envio.componente;
    QByteArray assinados;
    try {
        assinados = c.AssinarEPEC(c.MontarEPEC(QStringLiteral("1"), xmlLote, momento, fuso));
    } catch (const std::exception&) {
        DevolveADigitacao(lote, envio.log);
        throw;
    }
    const QString resposta = antesDeSair([&] { return QString::fromUtf8(c.EnviarEPEC(assinados)); });
    envio.log.Write(QStringLiteral("Finalizada transmissao EPEC"));
    const QStringList eventos = resposta.split(QStringLiteral("<retEvento"));
    for (const NotaDoLote& n : lote) {
        const auto evento = std::find_if(eventos.begin() + 1, eventos.end(), [&](const QString& e) {
            return Elemento(e, QStringLiteral("chNFe")) == n.chave;
        });
        if (evento == eventos.end()) {
            envio.log.Write(QStringLiteral("NFe %1: evento EPEC sem resposta da SEFAZ; a nota permanece em processamento.")
                                .arg(n.numero),
                            ui::LogColor::Red);
            continue;
        }
        const QString cStat = Elemento(*evento, QStringLiteral("cStat"));
        const QString motivo = Elemento(*evento, QStringLiteral("xMotivo"));
        if (cStat == u"135" || cStat == u"136") {
            envio.log.Write(QStringLiteral("NFe: %1 : %2").arg(n.numero, motivo), ui::LogColor::Green);
            try {
                GravarEventoEpecNFe(*envio.componente, n.id, n.chave);
            } catch (const std::exception& e) {
                envio.log.Write(QString::fromUtf8(e.what()), ui::LogColor::Red);
            }
            continue;
        }
        try {
            SetarNFeDigitacao(n.id);
            Servicos().setarFormaEmissao(n.id, 1, {});
        } catch (const std::exception& e) {
            envio.log.Write(QString::fromUtf8(e.what()), ui::LogColor::Red);
        }
        envio.log.Write(QStringLiteral("NFe: %1 : Código %2  %3").arg(n.numero, cStat, motivo), ui::LogColor::Red);
    }
}

bool EnvioSincrono(const Envio& envio, const QString& modelo, int quantidade)
{
    if (quantidade > 1)
        return false;
    const QDateTime inicio = Servicos().inicioEnvioSincrono(modelo, LetraAmbiente(envio.pedido.ambiente),
                                                            envio.pedido.codigoEmpresa);
    return inicio.isValid() && inicio.date() >= QDate(2025, 1, 1) && QDate::currentDate() >= inicio.date();
}

// The receipt's answer after the waits: the first query after SEFAZ's
// moment, then one more per attempt while the lot is not processed. A query
// that fails counts as an attempt and keeps what the last one read.
TRetornoRecibo ConsultaRecibo(Envio& envio, const QString& numeroRecibo, int quantidade)
{
    TRetornoRecibo recibo;
    const int tentativas = std::clamp(envio.pedido.numeroTentativas, 0, kMaisTentativas);
    const int intervalo = std::clamp(envio.pedido.intervaloConsultaMs, 0, kMaiorIntervaloConsultaMs);
    for (int consulta = 0; consulta <= tentativas; ++consulta) {
        envio.Espera(consulta == 0 ? Servicos().esperaPrimeiraConsultaMs : intervalo);
        try {
            recibo = LerRetornoConsultaRecibo(QString::fromUtf8(envio.componente->ConsultarRecibo(numeroRecibo)),
                                              quantidade);
        } catch (const std::exception&) {
        }
        if (recibo.cStat == u"104")
            break;
    }
    return recibo;
}

// A selection that cannot go as one lot, told to the user: a remittance on
// behalf of a buyer whose sale key is missing, or entry notes and their
// returns chosen together.
bool SelecaoRecusada(Envio& envio, const std::vector<NotaSelecionadaNFe>& notas)
{
    const PedidoNFe& pedido = envio.pedido;
    ui::RoadLog& log = envio.log;
    if (pedido.aba == AbaNFe::Romaneio && VerificaChaveNotaVendaAdquirente(pedido.sequencialRomaneio, log)) {
        log.Write(core::MensagemErroPacote(QStringLiteral(
                      "Não foi possível transmitir a nota. Para faturamentos do tipo Remessa por Conta e Ordem é "
                      "necessário informar a Chave de Acesso da Nota de Venda do Adquirente no Fechamento do Romaneio e "
                      "Fechar a Remessa.")),
                  ui::LogColor::Red);
        return true;
    }
    if (pedido.aba == AbaNFe::OrdemCompra) {
        const auto entradas = std::count_if(notas.begin(), notas.end(), [](const auto& n) { return n.tipoDocumento == 0; });
        if (entradas > 0 && entradas < qsizetype(notas.size())) {
            log.Ask({.text = QStringLiteral("Por favor, selecione e envie primeiro a Nota de Entrada e depois a Nota de "
                                            "Devolução!"),
                     .icon = ui::mtError,
                     .buttons = ui::mbOK,
                     .unattended = ui::mrOk});
            return true;
        }
    }
    return false;
}

struct LoteMontado {
    std::vector<NotaDoLote> notas;
    QString modelo = QStringLiteral("55");
    QByteArray xml;
    QByteArray assinado;
};

// One note into the lot: in processing in the lot's form, its TX2 written
// and its key stored; the lot keeps the number and key the note now has.
void AcrescentaAoLote(Envio& envio, const NotaSelecionadaNFe& n, LoteMontado& lote, QStringList& tx2)
{
    const PedidoNFe& pedido = envio.pedido;
    TNFe tnfe;
    tnfe.id_nota = int(n.idNotaFiscal);
    tnfe.NFe = std::make_shared<QStringList>();
    if (n.formaEmissao == 1) {
        tnfe.descricaoFormaEmissao = pedido.forma.descricao;
        Servicos().setarFormaEmissao(n.idNotaFiscal, pedido.forma.codigo, pedido.motivoContingencia);
    }
    SetarNFeProcessamento(n.idNotaFiscal);
    Servicos().validarRegraTransportadora(n.idNotaFiscal);
    Passa(EtapaEnvioNFe::NotaEmProcessamento, n.idNotaFiscal);
    Servicos().montarTX2(tnfe, envio.Opcoes(), envio.log);
    GravarChaveNFe(n.idNotaFiscal, tnfe.chave_acesso);
    const auto lida = LeNotasSelecionadasNFe({n.idNotaFiscal});
    lote.notas.back().numero = lida.empty() ? n.numeroDocumento : lida.front().numeroDocumento;
    lote.notas.back().chave = lida.empty() ? tnfe.chave_acesso : lida.front().chaveAcesso;
    tx2 << *tnfe.NFe;
    envio.log.Write(QStringLiteral("NFe %1 adicionado ao lote.").arg(lote.notas.back().numero));
    lote.modelo = ModeloDocumentoNota(n.idNotaFiscal);
}

// The lot's XML, signed. Any failure puts this run's notes back in typing;
// one met while a note was being built names the note.
LoteMontado MontaLote(Envio& envio, const std::vector<NotaSelecionadaNFe>& notas)
{
    LoteMontado lote;
    QStringList tx2{QStringLiteral("NumLote=1"), QStringLiteral("Formato=tx2")};
    bool montando = false;  // the last note of the lot is being built
    try {
        for (const NotaSelecionadaNFe& n : notas) {
            lote.notas.push_back({n.idNotaFiscal, n.formaEmissao, n.numeroDocumento, {}});
            montando = true;
            AcrescentaAoLote(envio, n, lote, tx2);
        }
        montando = false;
        envio.log.Write(QStringLiteral("Enviando Lote...aguardando retorno da SEFAZ"));
        lote.xml = envio.componente->ConverterLoteParaXml(tx2.join(QStringLiteral("\r\n")));
        // Signed in EPEC too: the note registered is the one its DANFE
        // prints from and the one transmitted later.
        lote.assinado = envio.componente->AssinarNota(lote.xml);
        if (envio.pedido.forma.codigo != 4)
            Passa(EtapaEnvioNFe::LoteAssinado);
    } catch (const LoteInterrompido&) {
        // The builder told why in red; nothing of the lot left.
        DevolveADigitacao(lote.notas, envio.log);
        throw;
    } catch (const std::exception& e) {
        DevolveADigitacao(lote.notas, envio.log);
        if (montando)
            throw std::runtime_error(
                QStringLiteral("NFe %1: %2").arg(lote.notas.back().numero, QString::fromUtf8(e.what())).toStdString());
        throw;
    }
    return lote;
}

// The lot's result: the synchronous answer itself, else the receipt asked
// for until SEFAZ has processed the lot. The receipt is stored on the notes
// as soon as it exists: a session that dies now leaves the lot to be asked
// for by it.
TRetornoRecibo ReciboDoLote(Envio& envio, const std::vector<NotaDoLote>& lote, const TRetornoManager& enviado,
                            bool sincrono)
{
    if (!enviado.recibo.isEmpty()) {
        for (const NotaDoLote& n : lote)
            GravarReciboNFe(n.id, enviado.recibo);
        Passa(EtapaEnvioNFe::ReciboGravado);
    }
    if (!sincrono)
        return ConsultaRecibo(envio, enviado.recibo, int(lote.size()));
    TRetornoRecibo recibo;
    recibo.nRec = enviado.recibo;
    recibo.cStat = enviado.situacao;
    recibo.xMotivo = enviado.descricaoSituacao;
    recibo.dhRecbto = enviado.dataAutorizacao;
    return recibo;
}

// Each protocol of a processed lot stored on its note on its own: a failing
// one is told and the others go on.
void GravaProtocolosDoLote(Envio& envio, const std::vector<NotaDoLote>& lote, const TRetornoRecibo& recibo)
{
    for (const TRetornoManager& entrada : recibo.protNFe) {
        const auto nota = std::find_if(lote.begin(), lote.end(),
                                       [&](const NotaDoLote& n) { return !n.chave.isEmpty() && n.chave == entrada.chaveAcesso; });
        if (nota == lote.end())
            continue;
        try {
            const TRetornoManager r = MontarRetornoNFe(nota->id, entrada, envio.pedido.forma.descricao);
            Passa(EtapaEnvioNFe::AntesDoResultado, nota->id);
            GravarRetornoNFe(envio, r, true);
            ExibirRetornoDocumento(envio.log, r, QStringLiteral("NFe"));
        } catch (const std::exception& e) {
            envio.log.Write(QString::fromUtf8(e.what()), ui::LogColor::Red);
        }
    }
}

void AvaliaRetornoDoLote(Envio& envio, const std::vector<NotaDoLote>& lote, bool sincrono, const QString& resposta,
                         const TRetornoManager& enviado, const TRetornoRecibo& recibo)
{
    // A synchronous answer that carries the note's protocol is the note's
    // result, whatever SEFAZ decided (authorised, denied, rejected).
    static const QStringList autorizadoSincrono{QStringLiteral("104"), QStringLiteral("100"), QStringLiteral("150")};
    if (sincrono && (autorizadoSincrono.contains(recibo.cStat) || !enviado.chaveAcesso.isEmpty())) {
        envio.log.Write(QStringLiteral("Processando Retorno Sincrono NFe ..."));
        ProcessarRetornoNFe(envio, LerRetornoSincrono(resposta, lote.front().id));
    } else if (recibo.cStat == u"104") {
        GravaProtocolosDoLote(envio, lote, recibo);
    } else if (sincrono) {
        envio.log.Write(recibo.cStat + u' ' + recibo.xMotivo, ui::LogColor::Red);
    } else {
        // Still not processed after the last attempt: the notes stay in
        // processing for the resolve.
        envio.log.Write(recibo.xMotivo);
    }
}

// Builds, sends and evaluates one lot. False when nothing was sent for a
// reason already told.
bool EnviarLoteNFe(Envio& envio, const std::vector<NotaSelecionadaNFe>& notas)
{
    if (SelecaoRecusada(envio, notas) || notas.empty())
        return false;
    ui::RoadLog& log = envio.log;
    log.Write(QStringLiteral("Montando lote de envio NFe..."));
    // The engine first: a certificate that cannot sign leaves every note as it was.
    envio.componente = Servicos().criaComponente(envio.pedido.codigoEmpresa);
    const LoteMontado lote = MontaLote(envio, notas);

    // From here a request may have reached SEFAZ: the notes stay in
    // processing unless an answer says otherwise, or the engine says it
    // refused the lot before it left.
    const auto antesDeSair = [&](const auto& envia) {
        try {
            return envia();
        } catch (const ERecusadoAntesDoEnvio&) {
            DevolveADigitacao(lote.notas, log);
            throw;
        }
    };
    if (envio.pedido.forma.codigo == 4) {
        EnviarEPEC(envio, lote.notas, lote.xml, antesDeSair);
        return false;
    }
    const bool sincrono = EnvioSincrono(envio, lote.modelo, int(lote.notas.size()));
    const QString resposta = antesDeSair([&] {
        return QString::fromUtf8(sincrono ? envio.componente->EnviarNFSincrono(QStringLiteral("1"), lote.assinado)
                                          : envio.componente->EnviarNF(QStringLiteral("1"), lote.assinado));
    });
    Passa(EtapaEnvioNFe::RespostaRecebida);
    const TRetornoManager enviado = LerRetornoEnvioLote(resposta);
    log.Write(QStringLiteral("Processando retorno..."));
    if (!sincrono && enviado.recibo.isEmpty()) {
        // The lot was refused as a whole: no receipt to ask for.
        log.Write(enviado.situacao + u' ' + enviado.descricaoSituacao, ui::LogColor::Red);
        return false;
    }
    AvaliaRetornoDoLote(envio, lote.notas, sincrono, resposta, enviado,
                        ReciboDoLote(envio, lote.notas, enviado, sincrono));
    return true;
}

} // namespace

ServicosEnvioNFe ServicosEnvioNFePadrao()
{
    ServicosEnvioNFe s;
    s.montarTX2 = MontarTX2NFe;
    s.inicioEnvioSincrono = [](const QString& modelo, const QString& ambiente, double empresa) {
        return DataVigenciaNotaTecnica(QStringLiteral("2025.001"), modelo, ambiente, 1.01, empresa);
    };
    s.criaComponente = [](double empresa) { return CriaComponenteEmissaoNFe(CarregaParametrosEdoc(empresa)); };
    s.setarFormaEmissao = SetarFormaEmissaoNota;
    s.validarRegraTransportadora = ValidarRegraTransportadora;
    s.espera = EsperaComJanela;
    return s;
}

ServicosEnvioNFe TrocaServicosEnvioNFe(ServicosEnvioNFe servicos)
{
    return std::exchange(Servicos(), std::move(servicos));
}

std::unique_ptr<IComponenteNFe> ComponenteNFeDaEmpresa(double codigoEmpresa)
{
    return Servicos().criaComponente(codigoEmpresa);
}

bool VerificaChaveNotaVendaAdquirente(double sequencialRomaneio, ui::RoadLog& log)
{
    try {
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("ROMANEIO")).SetAsFloat(sequencialRomaneio);
        const auto linha = Banco().SelectRow(
            QStringLiteral("SELECT COUNT(*) FROM VORNA_VEN.PEDIDO P "
                           "JOIN VORNA_VEN.CATEGORIA_PEDIDO C ON C.SEQUENCIAL_CATEGORIA_PEDIDO = P.SEQUENCIAL_CATEGORIA_PEDIDO "
                           "JOIN VORNA_VEN.NOTA_VENDA_ADQUIRENTE A ON A.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO "
                           "LEFT JOIN VORNA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = A.SEQUENCIAL_ROMANEIO "
                           "WHERE P.SEQUENCIAL_ROMANEIO = :ROMANEIO AND P.SITUACAO NOT IN ('C', 'R') "
                           "AND NVL(C.EXIGIR_CHAVE_ADIQUIRENTE_ROMAN, 0) = 1 "
                           "AND (A.CHAVE_ACESSO_NOTA_VENDA IS NULL OR R.DATA_FECHAMENTO_REMESSA IS NULL)"),
            params);
        return !linha.empty() && linha.front().toInt() > 0;
    } catch (const std::exception& e) {
        log.Write(core::MensagemErroPacote(QString::fromUtf8(e.what())), ui::LogColor::Red);
        return false;
    }
}

void EnviarNFeComponente(const PedidoNFe& pedido, ui::RoadLog& log, ui::FormBusy* ocupado)
{
    Envio envio{pedido, log, ocupado, nullptr};
    const bool romaneio = pedido.aba == AbaNFe::Romaneio;
    try {
        if (romaneio) {
            ExecutaGancho(GanchoNFe::PagamentosAntesEnvio, pedido, log);
            ConsultarPreAutorizacaoCartao(pedido.idsNotas, log);
        }
        const bool enviado = EnviarLoteNFe(envio, LeNotasSelecionadasNFe(pedido.idsNotas));
        if (enviado)
            ExecutaGancho(GanchoNFe::EmailAposEnvio, pedido, log);
        if (romaneio) {
            ExecutaGancho(GanchoNFe::PagamentosAposEnvio, pedido, log);
            CapturarVendasCartao(pedido.idsNotas, log);
        }
        log.Write({});
        ExecutaGancho(GanchoNFe::BoletosAposEnvio, pedido, log);
        ExecutaGancho(GanchoNFe::ValePallet, pedido, log);
        ExecutaGancho(GanchoNFe::MonitoramentoViagem, pedido, log);
    } catch (const LoteInterrompido&) {
    } catch (const std::exception& e) {
        log.Write({}, ui::LogColor::Red);
        log.Write(QString::fromUtf8(e.what()), ui::LogColor::Red);
    }
    if (romaneio) {
        ExecutaGancho(GanchoNFe::EmailTransportadora, pedido, log);
        ExecutaGancho(GanchoNFe::ArquivoExpedicao, pedido, log);
    }
}

namespace {

// A note of the lot that the first selected note's receipt names.
struct NotaDoRecibo {
    double id;
    QString chave;
    QString situacao;
    // Authorised once and in processing again: its cancellation may be
    // registered, which the lot's receipt cannot tell.
    bool cancelamentoPendente;
};

// The receipt of a note still in processing; empty when it has none.
QString ReciboEmProcessamento(const NotaSelecionadaNFe& nota)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("NOTA")).SetAsFloat(nota.idNotaFiscal);
    const auto linha = Banco().SelectRow(
        QStringLiteral("SELECT NUMERO_RECIBO FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :NOTA"), params);
    const QString numeroRecibo = linha.empty() ? QString() : linha.front().toString();
    return nota.situacao == u"P" ? numeroRecibo : QString();
}

// Only the company's own notes: another company's lot may carry the same
// receipt number.
std::vector<NotaDoRecibo> NotasDoRecibo(const QString& numeroRecibo, double codigoEmpresa)
{
    data::Params doRecibo;
    doRecibo.CreateParam(data::ftString, QStringLiteral("P_RECIBO")).SetAsString(numeroRecibo);
    doRecibo.CreateParam(data::ftFloat, QStringLiteral("EMPRESA")).SetAsFloat(codigoEmpresa);
    auto cursor = Banco().OpenQuery(
        QStringLiteral("SELECT ID_NOTA_FISCAL, CHAVE_ACESSO, SITUACAO, JUSTIFICATIVA_CANCELAMENTO, "
                       "NUMERO_PROTOCOLO FROM VORNA_NFE.NOTA_FISCAL "
                       "WHERE NUMERO_RECIBO = :P_RECIBO AND CODIGO_EMPRESA = :EMPRESA"),
        doRecibo);
    std::vector<NotaDoRecibo> doLote;
    std::vector<QVariant> linha;
    while (cursor->Fetch(linha))
        doLote.push_back({linha[0].toDouble(), linha[1].toString(), linha[2].toString(),
                          !linha[3].toString().trimmed().isEmpty() || !linha[4].toString().trimmed().isEmpty()});
    return doLote;
}

// Each note of the lot still in processing takes its protocol from the
// receipt's answer, or is asked on its own when a cancellation may hang on
// it; a failing note is told and the others go on.
void ResolveNotasDoRecibo(Envio& envio, const std::vector<NotaDoRecibo>& doLote, const TRetornoRecibo& recibo)
{
    for (const TRetornoManager& entrada : recibo.protNFe) {
        const auto nota = std::find_if(doLote.begin(), doLote.end(), [&](const NotaDoRecibo& n) {
            return !n.chave.isEmpty() && n.chave == entrada.chaveAcesso;
        });
        if (nota == doLote.end() || nota->situacao != u"P")
            continue;
        try {
            if (nota->cancelamentoPendente) {
                envio.log.Write(QStringLiteral("Consultando NFe ..."));
                ProcessarRetornoNFe(envio, ConsultarNFe(envio, nota->chave, nota->id));
            } else {
                ProcessarRetornoNFe(envio, CompletarRetornoNFe(entrada, nota->id));
            }
        } catch (const std::exception& e) {
            envio.log.Write(QString::fromUtf8(e.what()), ui::LogColor::Red);
        }
    }
}

// The lot of the first note at once, when SEFAZ has processed it and the
// user wants all its notes resolved from that one answer. False leaves the
// notes to be resolved one by one.
bool ResolvePeloRecibo(Envio& envio, const std::vector<NotaSelecionadaNFe>& notas)
{
    bool resolvido = false;
    try {
        const QString numeroRecibo = ReciboEmProcessamento(notas.front());
        if (numeroRecibo.isEmpty())
            return false;
        const std::vector<NotaDoRecibo> doLote = NotasDoRecibo(numeroRecibo, envio.pedido.codigoEmpresa);
        if (doLote.size() <= 1)
            return false;
        const TRetornoRecibo recibo = LerRetornoConsultaRecibo(
            QString::fromUtf8(envio.componente->ConsultarRecibo(numeroRecibo)), int(doLote.size()));
        if (recibo.cStat != u"104" ||
            envio.log.Ask({.text = QStringLiteral("Deseja resolver todos os documentos em \"Processamento\" deste "
                                                  "mesmo Lote/Recibo?"),
                           .icon = ui::mtConfirmation,
                           .buttons = ui::mbYesNo,
                           .unattended = ui::mrNo}) != ui::mrYes)
            return false;
        resolvido = true;
        ResolveNotasDoRecibo(envio, doLote, recibo);
    } catch (const std::exception&) {
        // A receipt that cannot be asked leaves the notes to be asked one by one.
    }
    return resolvido;
}

// Each note on its own: an EPEC note sent now in the normal form, a note
// with a key asked at SEFAZ, one without back to typing.
void ResolveUmaAUma(Envio& envio, const std::vector<NotaSelecionadaNFe>& notas)
{
    const PedidoNFe& pedido = envio.pedido;
    ui::RoadLog& log = envio.log;
    try {
        for (const NotaSelecionadaNFe& n : notas) {
            if (!n.chaveAcesso.isEmpty() && pedido.forma.descricao == u"Normal" && n.formaEmissao == 4) {
                PedidoNFe umaNota = pedido;
                umaNota.idsNotas = {n.idNotaFiscal};
                Envio reenvio{umaNota, log, envio.ocupado, nullptr};
                EnviarLoteNFe(reenvio, LeNotasSelecionadasNFe({n.idNotaFiscal}));
                log.Write({});
            } else if (!n.chaveAcesso.isEmpty()) {
                log.Write(QStringLiteral("Consultando NFe ..."));
                ProcessarRetornoNFe(envio, ConsultarNFe(envio, n.chaveAcesso, n.idNotaFiscal));
            } else {
                log.Write(QStringLiteral("Resolvendo NFe..."));
                SetarNFeDigitacao(n.idNotaFiscal);
                log.Write(QStringLiteral("NFe Resolvida!!"));
            }
            log.Write({});
        }
    } catch (const std::exception& e) {
        log.Write(QString::fromUtf8(e.what()), ui::LogColor::Red);
    }
}

void GanchosAposResolve(const PedidoNFe& pedido, ui::RoadLog& log)
{
    try {
        if (pedido.aba == AbaNFe::Romaneio)
            ExecutaGancho(GanchoNFe::PagamentosAposResolve, pedido, log);
        ExecutaGancho(GanchoNFe::BoletosAposEnvio, pedido, log);
        if (pedido.aba == AbaNFe::Romaneio)
            CapturarVendasCartao(pedido.idsNotas, log);
    } catch (const std::exception& e) {
        log.Write(QString::fromUtf8(e.what()), ui::LogColor::Red);
    }
}

} // namespace

void ResolverNFeComponente(const PedidoNFe& pedido, ui::RoadLog& log, ui::FormBusy* ocupado)
{
    if (pedido.forma.codigo != 1 && pedido.forma.codigo != 3)
        ui::Stop(log, QStringLiteral("Atenção! Somente é possível utilizar o Resolve no modo Normal!"), ui::mtWarning);
    const std::vector<NotaSelecionadaNFe> notas = LeNotasSelecionadasNFe(pedido.idsNotas);
    if (notas.empty())
        return;
    Envio envio{pedido, log, ocupado, Servicos().criaComponente(pedido.codigoEmpresa)};
    if (!ResolvePeloRecibo(envio, notas))
        ResolveUmaAUma(envio, notas);
    GanchosAposResolve(pedido, log);
}

} // namespace ne::edoc::nfe
