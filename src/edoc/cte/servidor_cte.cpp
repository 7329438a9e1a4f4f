// The CT-e roads of the manager server: send, resolve, discard, XML and mode.
#include "edoc/cte/servidor_cte.h"

#include "edoc/cte/cancelamento_cte.h"
#include "edoc/cte/consultas_cte.h"
#include "edoc/cte/envio_cte.h"
#include "edoc/cte/situacao_cte.h"
#include "edoc/cte/tx2_cte.h"
#include "edoc/log_edoc.h"
#include "edoc/manager_cliente.h"
#include "edoc/tx2.h"
#include "platform/net/net_error.h"
#include "platform/ui/prompts.h"

#include <algorithm>
#include <stdexcept>

namespace ne::edoc::cte {
namespace {

const QString kTipo = QStringLiteral("cte");
const QString kCamposLote = QStringLiteral(
    "nprotenvio,chave,cstat,xmotivo,situacao,envemail,emailtomador,dtCancelamento,dtAutorizacao,nct,serie,nprotcanc,"
    "xmlcteautorizado");
const QString kCamposChave = QStringLiteral(
    "nprotenvio,chave,cstat,motivo,situacao,envemail,emailtomador,dtCancelamento,dtAutorizacao,numero,serie");

QString TextoDaFalha(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

QString DescricaoSituacaoCTe(const QString& letra)
{
    data::Params params;
    params.CreateParam(data::ftString, QStringLiteral("S")).SetAsString(letra);
    const std::vector<QVariant> linha = BancoCTe().SelectRow(
        QStringLiteral("SELECT SUBSTR(VORNA_FIS.PKG_CTE.DESCRICAO_SITUACAO(:S), 1, 100) FROM DUAL"), params);
    return linha.empty() ? letra : linha.front().toString();
}

bool Layout400(double codigoEmpresa)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("EMPRESA")).SetAsFloat(codigoEmpresa);
    const std::vector<QVariant> linha = BancoCTe().SelectRow(
        QStringLiteral("SELECT VERSAO_CTE_MODAL FROM VORNA_NFE.PARAMETROS WHERE CODIGO_EMPRESA = :EMPRESA"), params);
    return !linha.empty() && linha.front().toString().trimmed() == u"4.00";
}

// A server that numbers the CT-e itself would clash with the numbers the
// database gave them.
void ExigeNumeracaoManual(const ClienteManager& cliente)
{
    const QString configuracao = cliente.Modo(kTipo, {{QStringLiteral("GetConfig"), QStringLiteral("1")}});
    for (QString linha : configuracao.split(u'\n')) {
        linha.remove(u'\r');
        if (linha.section(u'=', 0, 0).trimmed().compare(u"NumeroAutomatico", Qt::CaseInsensitive) == 0 &&
            linha.section(u'=', 1).trimmed() == u"1")
            throw std::runtime_error(QStringLiteral("Atenção! Operação não permitida!\n"
                                                    "    O ducumento CT-e está com numeração\n"
                                                    "      automática ativa no ManagerEdoc.")
                                         .toStdString());
    }
}

// The CT-e's mode, 'P' and its text: the key comes back from the text, as the
// mode is part of it.
TCTe PreparaCTe(ContextoCTeServidor& contexto, const CTeServidor& c)
{
    TCTe cte;
    cte.id_cte = int(c.id);
    cte.chave_acesso = c.chave;
    cte.descricaoFormaEmissao = contexto.forma.descricao;
    SetarFormaEmissaoCTe(c.id, contexto.forma.codigo, contexto.motivoContingencia);
    SetarSituacaoCTeProcessamento(c.id);
    MontarTX2CTe(cte, CaminhoCTe::Servidor, contexto.log);
    return cte;
}

// An answer that could not be written: the CT-e keeps the mode it went in.
void FalhaAoGravar(ContextoCTeServidor& contexto, double id, const std::exception& falha)
{
    try {
        SetarFormaEmissaoCTe(id, contexto.forma.codigo, contexto.motivoContingencia);
    } catch (const std::exception&) {
    }
    contexto.log.Write(TextoDaFalha(falha), ui::LogColor::Red);
}

core::TRetornoManager EnviaLote(ContextoCTeServidor& contexto, const std::vector<CTeServidor>& selecao)
{
    const ClienteManager& cliente = contexto.cliente;
    core::TRetornoManager ultimo;
    contexto.log.Write(QStringLiteral("Montando lote de envio CTe..."));
    QStringList texto{tx2::kFormato};
    const double lote = MontarLoteCTe(texto, selecao.front().codigoEmpresa);
    std::vector<TCTe> enviados;
    for (const CTeServidor& c : selecao) {
        if (!ValidarCTe(QStringLiteral("CTe ") + c.numero, c.id, contexto.log))
            continue;
        const TCTe cte = PreparaCTe(contexto, c);
        texto << *cte.CTe;
        enviados.push_back(cte);
        contexto.log.Write(QStringLiteral("CTe ") + c.numero + QStringLiteral(" adicionado ao lote."));
    }
    // A batch of nothing but its header would only be refused.
    if (enviados.empty()) {
        contexto.log.Write(QStringLiteral("Nenhum CTe passou na validação: o lote não foi enviado."), ui::LogColor::Red);
        return ultimo;
    }
    contexto.log.Write(QStringLiteral("Enviando Lote...aguardando retorno da SEFAZ"));
    validaException(cliente.Post(QStringLiteral("/ManagerAPIWeb/cte/envia"), {{QStringLiteral("arquivo"), tx2::Texto(texto)}}),
                    cliente.Delimitador());
    const QString resposta =
        cliente.Get(QStringLiteral("/ManagerAPIWeb/cte/consulta"),
                    {{QStringLiteral("Campos"), kCamposLote},
                     {QStringLiteral("Visao"), QStringLiteral("TspdCTe")},
                     {QStringLiteral("Filtro"),
                      FiltroConsulta({{QStringLiteral("lote"), QString::number(qint64(lote))}}), true}});
    const QString delimitador = cliente.Delimitador();
    for (QString linha : resposta.split(u'\n')) {
        linha.remove(u'\r');
        const QString chave = linha.section(delimitador, 1, 1).trimmed();
        const auto cte = std::find_if(enviados.begin(), enviados.end(),
                                      [&](const TCTe& x) { return !chave.isEmpty() && x.chave_acesso == chave; });
        if (cte == enviados.end())
            continue;
        try {
            validaException(linha, delimitador);
            const core::TRetornoManager r = LerRetornoCTeServidor(linha, cte->id_cte, delimitador, contexto.forma.descricao);
            AtualizarSituacaoCTeServidor(contexto, r, false);
            ExibirRetornoCTe(r, contexto.log);
            ultimo = r;
        } catch (const std::exception& e) {
            FalhaAoGravar(contexto, cte->id_cte, e);
        }
    }
    return ultimo;
}

core::TRetornoManager EnviaUmAUm(ContextoCTeServidor& contexto, const std::vector<CTeServidor>& selecao)
{
    const ClienteManager& cliente = contexto.cliente;
    core::TRetornoManager ultimo;
    for (const CTeServidor& c : selecao) {
        // A CT-e that fails the check is not posted: the server would only
        // refuse an empty text.
        if (!ValidarCTe(QStringLiteral("CTe ") + c.numero, c.id, contexto.log))
            continue;
        const TCTe cte = PreparaCTe(contexto, c);
        contexto.log.Write(QStringLiteral("CTe ") + c.numero + QStringLiteral(" enviado a SEFAZ."));
        contexto.log.Write(QStringLiteral("CTe ") + c.numero + QStringLiteral(" aguardando retorno da SEFAZ"));
        QStringList texto{tx2::kFormato};
        texto << *cte.CTe;
        validaException(cliente.Post(QStringLiteral("/ManagerAPIWeb/cte/envia"), {{QStringLiteral("arquivo"), tx2::Texto(texto)}}),
                        cliente.Delimitador());
        try {
            core::TRetornoManager r = ConsultarCTeServidor(cliente, cte.chave_acesso, c.id);
            r.descricaoFormaEmissao = contexto.forma.descricao;
            if (r.numero_documento.isEmpty())
                r.numero_documento = c.numero;
            // Only an authorisation is final here; the others stay in
            // processing for the resolve, and the clerk is told each.
            if (r.situacao == u"A")
                AtualizarSituacaoCTeServidor(contexto, r, false);
            ExibirRetornoCTe(r, contexto.log);
            contexto.log.Write({});
            ultimo = r;
        } catch (const std::exception& e) {
            FalhaAoGravar(contexto, c.id, e);
        }
    }
    return ultimo;
}

} // namespace

FormaEmissaoCTe FormaEmissaoCTeServidor(int posicao)
{
    switch (posicao) {
    case 1:
        return {kFormaEmissaoFSDA, QStringLiteral("FS-DA")};
    case 2:
        return {7, QStringLiteral("SVC-RS")};
    case 3:
        return {8, QStringLiteral("SVC-SP")};
    default:
        return {};
    }
}

std::vector<CTeServidor> LeCTeServidor(const std::vector<double>& ids)
{
    std::vector<CTeServidor> selecao;
    for (const double id : ids) {
        const std::vector<QVariant> l = BancoCTe().SelectRow(
            QStringLiteral("SELECT NUMERO_CTE, CHAVE_ACESSO, CODIGO_EMPRESA FROM VORNA_FIS.CTE WHERE ID_CTE = :ID_CTE"),
            ParametroCTe(id));
        if (!l.empty())
            selecao.push_back({id, tx2::ValorTexto(l[0]).toString(), l[1].toString().trimmed(), l[2].toDouble()});
    }
    return selecao;
}

core::TRetornoManager EnviarLoteCTeServidor(ContextoCTeServidor& contexto, const std::vector<CTeServidor>& selecao)
{
    ExigeNumeracaoManual(contexto.cliente);
    if (selecao.empty())
        return {};
    return Layout400(selecao.front().codigoEmpresa) ? EnviaUmAUm(contexto, selecao) : EnviaLote(contexto, selecao);
}

bool SefazParalisada(const QString& resposta, ui::RoadLog& log)
{
    const bool paralisado = resposta.toUpper().contains(QStringLiteral("PARALISADO"));
    if (paralisado && resposta.contains(QStringLiteral("108"))) {
        log.Write(QStringLiteral("SEFAZ: Serviço paralizado Momentaneamente"), ui::LogColor::Red);
        return true;
    }
    if (paralisado && resposta.contains(QStringLiteral("109"))) {
        log.Write(QStringLiteral("SEFAZ: Serviço paralizado sem Previsão"), ui::LogColor::Red);
        return true;
    }
    return false;
}

core::TRetornoManager ResolverCTeServidor(ContextoCTeServidor& contexto, double id, const QString& chave)
{
    core::TRetornoManager r;
    try {
        contexto.log.Write(QStringLiteral("Consultando CTe ..."));
        r = ConsultarCTeServidor(contexto.cliente, chave, id);
        if (!SemDesfechoNoManager(r)) {
            if (r.descricaoRetorno.trimmed().isEmpty())
                r.descricaoRetorno = QStringLiteral("CTe Resolvido, faça as correções e transmita novamente");
        } else {
            contexto.log.Write(QStringLiteral("Setando parâmetros ..."));
            contexto.log.Write(QStringLiteral("Resolvendo CTe..."));
            QString resposta;
            try {
                resposta = contexto.cliente.Post(QStringLiteral("/ManagerAPIWeb/cte/resolve"),
                                                 {{QStringLiteral("chaveNota"), chave}});
            } catch (const net::ENetError& e) {
                // No answer is no outcome: SEFAZ may have authorised the
                // CT-e, which stays in processing for the next resolve.
                contexto.log.Write(QStringLiteral("CTe ") + chave + QStringLiteral(" continua em processamento: ") +
                                       TextoDaFalha(e),
                                   ui::LogColor::Red);
                return r;
            }
            try {
                if (SefazParalisada(resposta, contexto.log))
                    throw std::runtime_error(resposta.trimmed().toStdString());
                validaException(resposta, contexto.cliente.Delimitador());
            } catch (const std::exception& e) {
                // The server refused the CT-e: typed again, and discarded
                // unless the server holds no handle of it.
                if (!TextoDaFalha(e).contains(QStringLiteral("EspdManCTeHandleNotFoundException")))
                    DescartarCTe(contexto.cliente, chave);
                SetarSituacaoCTeDigitacao(id);
                throw;
            }
            r = ConsultarCTeServidor(contexto.cliente, chave, id);
        }
        contexto.log.Write(QStringLiteral("Processando retorno..."));
        AtualizarSituacaoCTeServidor(contexto, r, true);
        ExibirRetornoCTe(r, contexto.log);
    } catch (const std::exception& e) {
        contexto.log.Write(TextoDaFalha(e), ui::LogColor::Red);
    }
    return r;
}

core::TRetornoManager LerRetornoCTeServidor(const QString& linha, double id, const QString& delimitador,
                                            const QString& descricaoForma)
{
    core::TRetornoManager r = LerRetornoConsulta(linha, id, delimitador, AbaManager::CTe, DescricaoSituacaoCTe);
    AplicaRegrasContingencia(r, descricaoForma, EmContingencia(descricaoForma, linha));
    r.descricaoFormaEmissao = descricaoForma;
    return r;
}

core::TRetornoManager ConsultarCTeServidor(const ClienteManager& cliente, const QString& chave, double id)
{
    const QString resposta =
        cliente.Get(QStringLiteral("/ManagerAPIWeb/cte/consulta"),
                    {{QStringLiteral("limite"), QStringLiteral("1")},
                     {QStringLiteral("Campos"), kCamposChave},
                     {QStringLiteral("Filtro"), FiltroConsulta({{QStringLiteral("chave"), chave}}), true}});
    validaException(resposta, cliente.Delimitador());
    return LerRetornoConsulta(resposta.section(u'\n', 0, 0).remove(u'\r'), id, cliente.Delimitador(), AbaManager::CTe,
                              DescricaoSituacaoCTe);
}

void GravarXMLCTe(ContextoCTeServidor& contexto, const core::TRetornoManager& r)
{
    QString xml = r.xmlDestinatario;
    if (xml.trimmed().isEmpty()) {
        try {
            xml = contexto.cliente.Xml(kTipo, r.chaveAcesso.trimmed());
        } catch (const std::exception&) {
            xml.clear();
        }
    }
    // An error text of the server is no XML: the stored one stays.
    if (xml.trimmed().isEmpty() || xml.contains(QStringLiteral("EXCEPTION"), Qt::CaseInsensitive))
        return;
    SetarXmlCTe(xml.trimmed(), r.id_documento);
}

void DescartarCTe(const ClienteManager& cliente, const QString& chave)
{
    QString resposta;
    try {
        resposta = cliente.Post(QStringLiteral("/ManagerAPIWeb/cte/descarta"), {{QStringLiteral("chaveNota"), chave}});
        validaException(resposta, cliente.Delimitador());
    } catch (const std::exception& e) {
        if (resposta.contains(QStringLiteral("não foi encontrad")))
            return;
        throw std::runtime_error("Problemas ao descartar CTe do Manager e-Doc!" + std::string(e.what()));
    }
}

void AtualizarSituacaoCTeServidor(ContextoCTeServidor& contexto, const core::TRetornoManager& r, bool descartar)
{
    GravarXMLCTe(contexto, r);
    if (r.situacao == u"A") {
        SetarSituacaoCTeAutorizado(r);
    } else if (r.situacao == u"G") {
        SetarSituacaoCTeDenegado(r.id_documento);
    } else if (r.situacao == u"C") {
        FecharCTeCanceladoServidor(contexto.cliente, r.id_documento, r.chaveAcesso.trimmed(), contexto.log);
    } else if (r.situacao == u"P") {
        SetarSituacaoCTeProcessamento(r.id_documento);
    } else if (r.situacao == u"D" && descartar) {
        DescartarCTe(contexto.cliente, r.chaveAcesso.trimmed());
        SetarSituacaoCTeDigitacao(r.id_documento);
    }
}

void AlterarModoCTe(ContextoCTeServidor& contexto, const QString& modo)
{
    contexto.log.Write(QStringLiteral("Solicitando alteração de modo ..."));
    const QString resposta =
        contexto.cliente.Modo(kTipo, {{QStringLiteral("Modo"), QString(modo).remove(u'-').trimmed()}});
    contexto.log.Write(QStringLiteral("recuperando retorno ..."));
    const QString delimitador = contexto.cliente.Delimitador();
    const qsizetype d = resposta.indexOf(delimitador);
    contexto.log.Write((d >= 0 ? resposta.mid(d + delimitador.size()) : resposta).trimmed());
}

QString RetornaModoCTe(const ClienteManager& cliente, QString& ambiente)
{
    const QString resposta = cliente.Modo(kTipo, {{QStringLiteral("getconfig"), QString()}});
    const QString maiusculas = resposta.toUpper();
    if (!maiusculas.contains(QStringLiteral("MODOOPERACAO=FSDA")))
        return QStringLiteral("NORMAL");
    const qsizetype a = maiusculas.indexOf(QStringLiteral("AMBIENTE="));
    ambiente = a >= 0 && resposta.mid(a + 9, 1) == u"2" ? QStringLiteral("Homologação") : QStringLiteral("Produção");
    return QStringLiteral("CONTINGENCIA");
}

} // namespace ne::edoc::cte
