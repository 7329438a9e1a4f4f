// The coupon's roads through the manager server: settings, send, resolve,
// re-send, discard and the print request.
#include "edoc/cupom/cupom_edoc.h"

#include "edoc/cupom/comum_cupom.h"

#include "core/data_module.h"
#include "edoc/log_edoc.h"
#include "edoc/tx2.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/net/net_error.h"
#include "platform/ui/prompts.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace ne::edoc::cupom {
using namespace detalhe;
namespace {

// A NULL column becomes an empty string, so callers can test every text column with isEmpty() and
// need no separate null check.
QString Texto(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

// The manager has the coupon in hand and may still authorise it.
bool AindaNoServidor(const QString& situacao)
{
    // ReenviarNFCe tests these same four states before it calls ResolverNFCe, which uses this
    // function. A state added to one place alone would be sent to the resolve and refused there,
    // or never reach it.
    return situacao == u"P" || situacao == u"REGISTRADA" || situacao == u"ENVIADA" || situacao == u"RECEBIDA";
}

} // namespace

// With no database passed in, the one registered under the application's alias serves. The object
// keeps a bare pointer either way, so the database has to outlive it.
CupomEdoc::CupomEdoc(data::Database* banco)
    : banco_(banco ? banco : &data::Database::ByAlias(core::AliasBanco(), QStringLiteral("cupom fiscal")))
{
}

// ---- settings -------------------------------------------------------------------

void CupomEdoc::setarParametrosEDocNFCe(double empresa, TTipoConexao tipoConexao, double sequencialPdv,
                                        TOrigemEnvio_Log origem)
{
    // Nothing of the previous company may serve this one.
    cliente_ = ClienteManager();
    // The reset comes before the query, so the early returns below leave an empty client and blank
    // parameters, not the settings of the company configured before.
    parametros_ = ParametrosCupom();
    grupo_.clear();
    origem_ = origem;

    // PDV 0 means no particular station: the join then takes all stations of the company, and the
    // ordering keeps the one with the lowest SEQUENCIAL_PDV. The left joins still give a row for a
    // company with no station or no sales parameters, with those columns null.
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("EMPRESA")).SetAsFloat(empresa);
    params.CreateParam(data::ftFloat, QStringLiteral("PDV")).SetAsFloat(sequencialPdv);
    const std::vector<QVariant> linha = banco_->SelectRow(
        QStringLiteral("SELECT P.EDOC_HOST, P.EDOC_PORTA, P.EDOC_GRUPO, P.EDOC_USUARIO, P.EDOC_SENHA, "
                       "P.EDOC_DELIMITADOR, VORNA_PDV.SO_NUMERO(E.CGC) CNPJ, P.VERSAO_XML_NFCE, P.VERSAO_XML, "
                       "P.IMPRESSORAS_EDOC, D.NFCE_IMPRESSORA, D.FORMA_IMPRESSAO, D.SERIE_NOTA, V.SERIE SERIE_NFE, "
                       "D.CONTINGENCIA_FORMA, D.TIPO_EMISSAO_CONTINGENCIA, D.CONTINGENCIA_MOTIVO, "
                       "P.EDOC_MOTIVOS_CONTINGENCIA "
                       "FROM VORNA_PDV.PARAMETROS P "
                       "JOIN VORNA_PDV.EMPRESA E ON E.CODIGO_EMPRESA = P.CODIGO_EMPRESA "
                       "LEFT JOIN VORNA_PDV.PARAMETROS_VENDA V ON V.CODIGO_EMPRESA = P.CODIGO_EMPRESA "
                       "LEFT JOIN VORNA_PDV.PDV D ON D.CODIGO_EMPRESA = P.CODIGO_EMPRESA "
                       "AND (D.SEQUENCIAL_PDV = :PDV OR :PDV = 0) "
                       "WHERE P.CODIGO_EMPRESA = :EMPRESA ORDER BY D.SEQUENCIAL_PDV FETCH FIRST 1 ROWS ONLY"),
        params);
    // For tcBDE the connection settings come from LeConfiguracaoManager, so what decides is
    // whether VORNA_NFE.PARAMETROS has a row for the company. Without one the method returns
    // quietly, with the client left unconfigured.
    if (tipoConexao == TTipoConexao::tcBDE) {
        data::Params empresaParam;
        empresaParam.CreateParam(data::ftFloat, QStringLiteral("EMPRESA")).SetAsFloat(empresa);
        const auto existe = data::Database::ByAlias(core::AliasBanco(), QStringLiteral("cupom fiscal"))
                                .SelectRow(QStringLiteral("SELECT COUNT(*) FROM VORNA_NFE.PARAMETROS "
                                                          "WHERE CODIGO_EMPRESA = :EMPRESA"),
                                           empresaParam);
        if (existe.empty() || existe.front().toInt() == 0)
            return;
    } else if (linha.empty()) {
        // For the other connection types the row itself holds the connection settings, so no row
        // means nothing to configure. This return is silent too, whereas a row with a blank
        // setting throws further down.
        return;
    }
    // Columns are read by position, so the numbers used here and in the list of required settings
    // must follow the SELECT: 0 is EDOC_HOST, 6 the CNPJ, 17 EDOC_MOTIVOS_CONTINGENCIA. A column
    // inserted in the middle shifts all that come after it. For tcBDE the row may be missing, and
    // then each column reads as empty.
    const auto v = [&](int i) { return linha.empty() ? QString() : Texto(linha[size_t(i)]).trimmed(); };
    if (!linha.empty()) {
        parametros_.cnpj = v(6);
        parametros_.versaoXmlNfce = v(7);
        parametros_.versaoXml = v(8);
        parametros_.impressorasEdoc = v(9);
        parametros_.nfceImpressora = v(10);
        parametros_.formaImpressao = v(11);
        parametros_.serieNota = v(12);
        parametros_.serieNfe = v(13);
        parametros_.contingenciaForma = v(14);
        // An empty, zero or non-numeric column gives toInt() == 0 and falls back to emission type
        // 9, the offline contingency of the NFC-e. A stored 4 stays 4.
        parametros_.tipoEmissaoContingencia = v(15).toInt() == 0 ? 9 : v(15).toInt();
        parametros_.contingenciaMotivo =
            v(16).isEmpty() ? QStringLiteral("Contingência OFFLINE configurada automaticamente pelo sistema") : v(16);
        parametros_.motivosContingencia = v(17);
    }
    if (tipoConexao == TTipoConexao::tcBDE) {
        const ConfiguracaoManager c = LeConfiguracaoManager(empresa);
        grupo_ = c.grupo;
        cliente_.Configura(c);
        return;
    }
    // Checked in column order, so the first blank setting is the one reported. The test uses the
    // trimmed text: a password or delimiter made of blanks alone counts as not configured.
    const std::pair<int, const char*> exigidos[] = {
        {0, "Atenção! Host não configurado!"},  {1, "Atenção! Porta não configurada!"},
        {2, "Atenção! Grupo não configurado!"}, {3, "Atenção! Usuario não configurado!"},
        {4, "Atenção! Senha não configurada!"}, {5, "Atenção! Delimitador não configurado!"},
    };
    for (const auto& [coluna, mensagem] : exigidos)
        if (v(coluna).isEmpty())
            throw std::runtime_error(mensagem);
    ConfiguracaoManager c;
    c.host = v(0);
    c.porta = v(1);
    c.grupo = v(2);
    c.usuario = v(3);
    // Password and delimiter are taken untrimmed, unlike the other settings, because a blank at
    // either end may be part of the value.
    c.senha = Texto(linha[4]);
    c.delimitador = Texto(linha[5]);
    c.cnpj = parametros_.cnpj;
    c.codigoEmpresa = empresa;
    grupo_ = c.grupo;
    cliente_.Configura(c);
}

// ---- tape ---------------------------------------------------------------------------

void CupomEdoc::Linha(ui::RoadLog& fita, double idCupom, const QString& texto)
{
    // The three colour helpers pass both the tape and the coupon's id. An id of 0 is how
    // ResolverNFCe keeps its lines out of the coupon's log.
    RegistrarLogNFCe(texto, fita, idCupom, ui::LogColor::Black);
}

void CupomEdoc::Verde(ui::RoadLog& fita, double idCupom, const QString& texto)
{
    RegistrarLogNFCe(texto, fita, idCupom, ui::LogColor::Green);
}

void CupomEdoc::Vermelha(ui::RoadLog& fita, double idCupom, const QString& texto)
{
    RegistrarLogNFCe(texto, fita, idCupom, ui::LogColor::Red);
}

// ---- the server's answers -------------------------------------------------------------

core::TRetornoManager CupomEdoc::consultarNFCeManager(const QString& chave, TTipoEnvioNFCe tipo, double idCupom)
{
    // Asks for one record, filtered by the access key. The reply is read with the client's own
    // delimiter, so the client must have been configured by setarParametrosEDocNFCe first.
    const QString resposta = cliente_.Get(
        Caminho(tipo, QStringLiteral("consulta")),
        {{QStringLiteral("limite"), QStringLiteral("1")},
         {QStringLiteral("Campos"), CamposConsultaNFCe().join(u',')},
         {QStringLiteral("Visao"), Visao(tipo)},
         {QStringLiteral("Filtro"), FiltroConsulta({{QStringLiteral("chave"), chave}}), true}});
    // A failure the server answers (credentials, its own error) is no news
    // of the coupon: it must not read as a key the server does not know.
    validaException(resposta, cliente_.Delimitador());
    core::TRetornoManager r = lerRetornoConsultaNFCe(resposta, idCupom, cliente_.Delimitador(),
                                                     [this](const QString& s) { return descricaoSituacaoNFCe(s); });
    // An authorisation gets one fixed wording whatever text the server sent. SEFAZ code 100 is
    // authorised and 150 is authorised after the deadline; the late wording is used for the NFC-e
    // alone, so an NF-e with 150 reads "Autorizado o uso da NFe".
    if (r.descricaoRetorno == u"100" || r.codigoRetorno == u"100" || r.codigoRetorno == u"150") {
        if (tipo != TTipoEnvioNFCe::teNFCE)
            r.descricaoRetorno = QStringLiteral("Autorizado o uso da NFe");
        else if (r.codigoRetorno != u"150")
            r.descricaoRetorno = QStringLiteral("Autorizado o uso da NFCe");
        else
            r.descricaoRetorno = QStringLiteral("Autorizado o uso da NFCe, Autorização Fora Do Prazo");
    }
    return r;
}

// Parses the status text by walking it once from left to right. Each step cuts the text just past
// a marker, so the steps must follow the order of the markers: AMBIENTE=, MODOATUAL=, SCAN=,
// NORMAL=. If one marker is missing the remaining text becomes empty, and the fields read after it
// come out empty as well.
TStatusNFCe ValidarStatusNFCe(const QString& retorno, TStatusNFCe status)
{
    QString s = retorno;
    s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    s = s.trimmed();
    // The parameter is a copy, so replacing the separators here does not touch the text still to
    // be parsed.
    const auto limpo = [](QString t) { return t.replace(u'|', u' ').replace(u';', u' ').trimmed(); };
    const auto apos = [&](const QString& marca, int pular) {
        const qsizetype i = s.indexOf(marca);
        s = i < 0 ? QString() : s.mid(i + marca.size() + pular);
    };
    // When the closing marker is missing, the whole remainder is taken as the value.
    const auto antes = [&](const QString& marca) {
        const qsizetype i = s.indexOf(marca);
        return limpo(i < 0 ? s : s.left(i));
    };
    // For "AMBIENTE=2 - Homologação|MODOATUAL=Normal", this cuts to "2 -
    // Homologação|MODOATUAL=Normal", and the next line keeps what stands before MODOATUAL with the
    // bar stripped: "2 - Homologação".
    apos(QStringLiteral("AMBIENTE="), 0);
    status.Ambiente = antes(QStringLiteral("MODOATUAL"));
    apos(QStringLiteral("MODOATUAL="), 0);
    const QString modo = antes(QStringLiteral("NORMAL="));
    // The value runs up to NORMAL= and so still carries the SCAN= part behind the mode's name,
    // which is why prefixes are compared and not whole words. A mode that matches none leaves
    // status.Modo as the caller passed it.
    if (modo.startsWith(QStringLiteral("Normal")))
        status.Modo = 0;
    else if (modo.startsWith(QStringLiteral("FSDA")) || modo.startsWith(QStringLiteral("FS")))
        status.Modo = 1;
    else if (modo.startsWith(QStringLiteral("DPEC")))
        status.Modo = 2;
    else if (modo.startsWith(QStringLiteral("SCAN")))
        status.Modo = 3;
    // Three characters after the equals sign are skipped before the situation is read, here and
    // for NORMAL= below.
    apos(QStringLiteral("SCAN="), 3);
    status.SitScan = antes(QStringLiteral("NORMAL="));
    apos(QStringLiteral("NORMAL="), 3);
    status.SitSefaz = antes(QStringLiteral("[Estatística]"));
    return status;
}

TStatusNFCe CupomEdoc::ConsultarStatusNFCe()
{
    return ValidarStatusNFCe(cliente_.Status(QStringLiteral("nfce")));
}

// Takes the configured environment if there is one and asks the server only when it is blank. The
// server's answer is not stored, so with a blank setting each call makes a new request.
QString CupomEdoc::LetraAmbiente()
{
    QString texto = ambiente.trimmed();
    if (texto.isEmpty())
        texto = ConsultarStatusNFCe().Ambiente;
    // "2 - Homologação": the environment's name gives the letter.
    for (const QChar c : texto)
        if (c.isLetter())
            return QString(c.toUpper());
    // Reached when neither source contains a letter, for instance a bare "2" or an empty status.
    return QStringLiteral("P");
}

// Reads the server's configuration as name=value lines and throws if NumeroAutomatico is 1.
// enviarLote calls it before taking a lot number or building the text, so a refusal leaves the
// coupon untouched.
void CupomEdoc::RecusaNumeracaoAutomatica(TTipoEnvioNFCe tipo)
{
    const QString configuracao = cliente_.Modo(FamiliaServidor(tipo), {{QStringLiteral("GetConfig"), QStringLiteral("1")}});
    for (QString linha : configuracao.split(u'\n')) {
        // Lines may end in CR LF; the split removes just the LF.
        linha.remove(u'\r');
        if (linha.section(u'=', 0, 0).trimmed().compare(u"NumeroAutomatico", Qt::CaseInsensitive) == 0 &&
            linha.section(u'=', 1).trimmed() == u"1")
            throw std::runtime_error(QStringLiteral("Atenção! Operação não permitida!\n"
                                                    "    O ducumento %1 está com numeração\n"
                                                    "      automática ativa no ManagerEdoc.")
                                         .arg(tipo == TTipoEnvioNFCe::teNFCE ? QStringLiteral("NFC-e")
                                                                             : QStringLiteral("NF-e"))
                                         .toStdString());
    }
}

// ---- the coupon -------------------------------------------------------------------

CupomEdoc::Cupom CupomEdoc::LeCupom(double idCupom)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("P_ID_CUPOM")).SetAsFloat(idCupom);
    const auto linha = banco_->SelectRow(
        QStringLiteral("SELECT SITUACAO, CHAVE_ACESSO, TIPO_EMISSAO_NFCE, SITUACAO_CUPOM_IGNORADO, SEQUENCIAL_PDV, "
                       "CRIACAO_DATA FROM VORNA_PDV.CUPOM WHERE ID_CUPOM = :P_ID_CUPOM"),
        params);
    // An id with no row returns this default coupon. Its empty situation matches neither "D" nor
    // "P", so both validations refuse it, and its empty key makes ReenviarNFCe stop at once.
    Cupom c;
    if (linha.empty())
        return c;
    c.situacao = Texto(linha[0]).trimmed();
    c.chave = Texto(linha[1]).trimmed();
    // A NULL emission type reads as 0, which differs from the normal type 1, so EnviarNFCe then
    // tries to write the requested type.
    c.tipoEmissao = linha[2].toInt();
    c.ignorado = Texto(linha[3]).trimmed();
    c.sequencialPdv = linha[4].toDouble();
    c.criacao = linha[5].toDateTime();
    return c;
}

bool CupomEdoc::validarSituacaoEnvioNFCe(const Cupom& cupom, const TFormaEmissao& forma, ui::RoadLog& fita)
{
    // Both checks are told at once, so the cashier mends everything before
    // the next try instead of meeting the second refusal then.
    bool valido = true;
    if (cupom.situacao != u"D") {
        fita.Ask({.text = QStringLiteral("Atenção! Somente é permitido enviar NFCe em Digitação!\n"
                                         "Utilize o botão resolver caso tenha NFCe em Processamento."),
                  .icon = ui::mtWarning, .buttons = ui::mbOK, .unattended = ui::mrOk});
        valido = false;
    }
    // Code 1 is normal emission and needs no reason; any other code does. A coupon in "P" sent
    // with code 9 and a blank reason therefore raises both warnings and returns false once.
    if (forma.codigo != 1 && forma.MotivoContingencia.trimmed().isEmpty()) {
        fita.Ask({.text = QStringLiteral("Atenção! Informe o motivo da Contingência para prosseguir! "),
                  .icon = ui::mtWarning, .buttons = ui::mbOK, .unattended = ui::mrOk});
        valido = false;
    }
    return valido;
}

bool CupomEdoc::validarSituacaoResolveNFCe(double idCupom, ui::RoadLog& fita)
{
    // Reads the situation fresh from the database, so what counts is the stored state and not what
    // a screen may still show.
    if (LeCupom(idCupom).situacao == u"P")
        return true;
    fita.Ask({.text = QStringLiteral("Atenção! Somente é permitido resolver NFCe em Processamento!\n"
                                     "Utilize o botão enviar caso tenha NFCe em Digitação."),
              .icon = ui::mtWarning, .buttons = ui::mbOK, .unattended = ui::mrOk});
    return false;
}

// ---- the roads ----------------------------------------------------------------------

bool CupomEdoc::ReenviarNFCe(double idCupom, ui::RoadLog& fita, TFormaEmissao& forma, const QString& usuario,
                             TTipoEnvioNFCe tipo, int docPendente)
{
    // Lets the server's view of the key decide: authorised or cancelled is copied into the system,
    // still pending is resolved, and an unknown key leads to a new send. This reading is a
    // snapshot; the tests below use the situation as it was on entry, even after a setar call has
    // changed the row.
    const Cupom cupom = LeCupom(idCupom);
    if (cupom.chave.isEmpty())
        return false;
    // There is no handler around this query on purpose of the flow: a failure leaves the method
    // before anything is written and cannot be taken for an unknown key, which would end in a
    // second send.
    core::TRetornoManager r = consultarNFCeManager(cupom.chave, tipo, idCupom);
    const QString s = r.situacao;
    if (s == u"A") {
        // The server's XML of a coupon authorised while this station did not
        // hear it: kept before the coupon reads authorised, as a send keeps it.
        GuardarXMLAutorizado(r, idCupom);
        if (cupom.situacao != u"A") {
            Linha(fita, idCupom,
                  QStringLiteral("O Cupom está AUTORIZADO na SEFAZ e no sistema não. Será feita a atualização da "
                                 "situação no sistema."));
            setarNFCeAutorizada(r);
            Linha(fita, idCupom, QStringLiteral("Atualização realizada!"));
            Linha(fita, idCupom, r.descricaoRetorno);
        }
        return true;
    }
    // A cancelled coupon returns false even when the system is brought up to date, since it is not
    // an issued coupon for the caller.
    if (s == u"C") {
        Linha(fita, idCupom,
              QStringLiteral("O Cupom está CANCELADO na SEFAZ e no sistema não. Será feita a atualização da situação "
                             "no sistema."));
        if (cupom.situacao != u"C") {
            setarNFCeCancelada(r.dataCancelamento, QStringLiteral("Cancelamento da NFCe"), usuario, idCupom);
            if (!r.protocoloCancelamento.trimmed().isEmpty())
                gravarProtocoloCancelamentoCupom(idCupom, r.protocoloCancelamento.trimmed());
            Linha(fita, idCupom, QStringLiteral("Atualização realizada!"));
            Linha(fita, idCupom, r.descricaoRetorno);
        }
        return false;
    }
    if (s == u"RECEBIDA" || s == u"ENVIADA" || s == u"REGISTRADA" || s == u"P") {
        // ResolverNFCe reports through its text and the stored situation, not a success flag. An
        // empty text means nothing was posted or no answer came, and TratarRejeicaoManagerNFCe
        // then finds nothing to match.
        const QString resposta = ResolverNFCe(idCupom, cupom.chave, fita, tipo);
        if (docPendente == 1)
            TratarRejeicaoManagerNFCe(resposta, idCupom);
        // Asked again because the resolve may have changed the state. The new answer decides the
        // return value, and the XML is kept before the situation is recorded, the same order as in
        // the authorised case above.
        r = consultarNFCeManager(cupom.chave, tipo, idCupom);
        if (r.situacao == u"A")
            GuardarXMLAutorizado(r, idCupom);
        gravarSituacaoNFCe(r, fita, tipo);
        return r.situacao == u"A";
    }
    // Any other state still means that the server holds this key, so the coupon is not sent again
    // from here.
    if (!s.isEmpty()) {
        r = consultarNFCeManager(cupom.chave, tipo, idCupom);
        Linha(fita, idCupom, r.descricaoRetorno);
        return !r.descricaoRetorno.contains(QStringLiteral("EXCEPTION"), Qt::CaseInsensitive);
    }
    // The server does not know the key.
    if (cupom.situacao == u"P")
        setarNFCeDigitacao(idCupom);
    // An unknown key on a coupon in situation "I" whose ignored mark is "N" closes it as not
    // transmitted, and it must not go on to the send below.
    if (cupom.ignorado == u"N" && cupom.situacao == u"I") {
        setarNFCeNaoTransmitida(idCupom);
        Linha(fita, idCupom, QStringLiteral("Documento Não encontrado. Cupom foi ANULADA"));
        return false;
    }
    // EnviarNFCe reads the coupon again, so it validates the row as left by the calls above and
    // not this method's snapshot.
    return EnviarNFCe(idCupom, fita, forma, tipo);
}

bool CupomEdoc::EnviarNFCe(double idCupom, ui::RoadLog& fita, TFormaEmissao& forma, TTipoEnvioNFCe tipo)
{
    // Read before the update below. That is enough for the validation, which looks at the coupon's
    // situation and takes the emission type from forma.
    const Cupom cupom = LeCupom(idCupom);
    if (cupom.tipoEmissao != forma.codigo) {
        // A coupon ever transmitted keeps the emission type of its key.
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("ID_CUPOM")).SetAsFloat(idCupom);
        params.CreateParam(data::ftInteger, QStringLiteral("TIPO")).SetAsInteger(forma.codigo);
        banco_->ExecSQL(QStringLiteral("UPDATE VORNA_PDV.CUPOM SET TIPO_EMISSAO_NFCE = :TIPO WHERE ID_CUPOM = :ID_CUPOM "
                                       "AND NVL(ID_TRANSMITIDO, 0) = 0"),
                        params);
    }
    atualizarDataEmissaoNFCe(idCupom);
    if (!validarSituacaoEnvioNFCe(cupom, forma, fita))
        return false;
    // This type has no send here; it returns before any lot is built or coupon marked.
    if (tipo == TTipoEnvioNFCe::TeCFE)
        return false;
    bool postado = false;
    // enviarLote turns std::exception failures into the description it returns, so the text must
    // be inspected here. The match is case-sensitive and catches the server's exception names,
    // such as EspdManNFCeStandByException.
    const core::TRetornoManager r = enviarLote(fita, forma, tipo, idCupom, postado);
    if (r.descricaoRetorno.contains(QStringLiteral("Exception")))
        return false;
    // enviarLote stores the outcome in the database, so the coupon is read again instead of
    // relying on the copy taken at the top.
    const QString situacao = LeCupom(idCupom).situacao;
    if (situacao == u"A" || situacao == u"G")
        return true;
    // Issued in contingency once its lot went out; a lot never posted issued nothing.
    return forma.codigo != 1 && postado;
}

// Runs in a fixed order: refuse automatic numbering, build the text, mark the coupon as in
// processing, post, query by key, record the situation, print. The closing lines are written on
// success and on failure alike, because the handlers end here and do not rethrow.
core::TRetornoManager CupomEdoc::enviarLote(ui::RoadLog& fita, const TFormaEmissao& forma, TTipoEnvioNFCe tipo,
                                            double idCupom, bool& postado)
{
    const bool nfce = tipo == TTipoEnvioNFCe::teNFCE;
    const QString palavra = Palavra(tipo);
    core::TRetornoManager r;
    r.id_documento = idCupom;
    try {
        RecusaNumeracaoAutomatica(tipo);
        QStringList lote{tx2::kFormato, tx2::LinhaNumeroLote(GerarNFCeNumeroLote(tipo))};
        if (nfce)
            Linha(fita, idCupom, QString());
        Linha(fita, idCupom, kTracos);
        Linha(fita, idCupom, QStringLiteral("Início do Envio da %1 a SEFAZ").arg(palavra));
        Linha(fita, idCupom, QStringLiteral(" "));
        // The text is built before the coupon is marked: a build that stops
        // leaves the coupon in typing, since nothing left.
        TNFCe documento;
        documento.id_NFCe = idCupom;
        documento.TipoEnvio = tipo;
        documento.motivoContingencia = forma.MotivoContingencia;
        gerarTX2NFCe(documento, fita);
        lote << documento.NFCe;
        // Read after the build so that the key used below, for the mode check and the query, is
        // the one stored by then.
        const Cupom cupom = LeCupom(idCupom);
        // Position 35 of the access key, index 34, is the emission type. A key with 9 there
        // belongs to offline contingency; sent now with another code such as 1, it needs the extra
        // line in the lot. The size test keeps a short or empty key from being indexed past its
        // end.
        if (nfce && cupom.chave.size() >= 35 && cupom.chave.at(34) == u'9' && forma.codigo != 9)
            lote << tx2::kIgnorarModo;
        documento.NFCe = lote;
        if (registrarContingenciaCupom)
            registrarContingenciaCupom(forma.codigo, forma.MotivoContingencia, idCupom);
        // Marked before the post: if the connection drops, the coupon stays in processing and can
        // be resolved, since the server may have received it. None of the handlers below puts it
        // back in typing.
        setarNFCeProcessamento(idCupom);
        gravarTX2Cupom(documento);

        Linha(fita, idCupom, QStringLiteral("   Enviando arquivo..."));
        Linha(fita, idCupom, QStringLiteral("   Aguardando retorno da SEFAZ..."));
        // Set before the call, not after it, so a post that fails midway still counts as posted.
        // With a contingency code EnviarNFCe can then report the coupon as issued.
        postado = true;
        const QString respostaEnvio =
            cliente_.Post(Caminho(tipo, QStringLiteral("envia")), {{QStringLiteral("arquivo"), tx2::Texto(lote)}});
        // The outcome is read from this query and not from the reply to the post. Descending
        // handle puts the newest record for the key first.
        const QString consulta = cliente_.Get(
            Caminho(tipo, QStringLiteral("consulta")),
            {{QStringLiteral("Campos"), CamposConsultaNFCe().join(u',')},
             {QStringLiteral("Visao"), Visao(tipo)},
             {QStringLiteral("Filtro"), FiltroConsulta({{QStringLiteral("chave"), cupom.chave}}), true},
             {QStringLiteral("Ordem"), QStringLiteral("handle desc")}});
        Linha(fita, idCupom, QStringLiteral("   Processando retorno da SEFAZ..."));
        r = processarRetornoEnvioNFCe(consulta, forma.descricao, tipo, idCupom);
        GravarXMLRetornoSefaz(r.xmlDestinatario, consulta, idCupom);
        gravarSituacaoNFCe(r, fita, tipo);
        // Checked after the situation is recorded, so an error raised here reaches the tape
        // without losing what the query already established.
        if (r.situacao != u"A")
            validaException(nfce ? respostaEnvio : r.descricaoRetorno + respostaEnvio, cliente_.Delimitador());
        if (r.situacao == u"A") {
            Verde(fita, idCupom, QStringLiteral("   Autorizado o uso da %1").arg(palavra));
            PrimeiraImpressao(r.chaveAcesso, tipo, fita, idCupom);
        } else if (forma.codigo != 1 && (r.situacao == u"R" || r.situacao == u"ENVIADA" || r.situacao == u"REGISTRADA")) {
            // In contingency, one of these three situations is enough to issue and print the
            // coupon before SEFAZ authorises it. With normal emission the same situations go to
            // the red line below.
            Verde(fita, idCupom, QStringLiteral("   ") + r.descricaoRetorno);
            PrimeiraImpressao(r.chaveAcesso, tipo, fita, idCupom);
        } else {
            Vermelha(fita, idCupom, QStringLiteral("   ") + r.descricaoRetorno);
        }
    } catch (const LoteCupomInterrompido& e) {
        // The build wrote its red line already.
        r.descricaoRetorno = Mensagem(e);
        if (nfce)
            exceptionStandBy = false;
    } catch (const std::exception& e) {
        const QString mensagem = Mensagem(e);
        Vermelha(fita, idCupom, QStringLiteral("   ") + mensagem);
        r.descricaoRetorno = mensagem;
        if (nfce)
            exceptionStandBy = mensagem.contains(QStringLiteral("EspdManNFCeStandByException"), Qt::CaseInsensitive);
    }
    Linha(fita, idCupom, QStringLiteral(" "));
    Linha(fita, idCupom, QStringLiteral("Término do Envio da %1 a SEFAZ").arg(palavra));
    Linha(fita, idCupom, kTracos);
    return r;
}

// The first print of an issued coupon: a print that fails is a line of its
// own and leaves the coupon issued.
void CupomEdoc::PrimeiraImpressao(const QString& chave, TTipoEnvioNFCe tipo, ui::RoadLog& fita, double idCupom)
{
    // The catch has to be here: enviarLote calls this inside its own try, and its handler would
    // replace the authorisation's description with the printer's error.
    try {
        ImprimirNFe_NFCeManagerEdoc(chave, tipo, QStringLiteral("I"));
    } catch (const std::exception& e) {
        Vermelha(fita, idCupom, QStringLiteral("   Não foi possível imprimir o documento: ") + Mensagem(e));
    }
}

// Reads the query's answer and, if the send was made in contingency, rewrites the result to say
// so. modo is the description of the emission form, compared exactly, so "FS-DA" and "FSDA" are
// different cases.
core::TRetornoManager CupomEdoc::processarRetornoEnvioNFCe(const QString& resposta, const QString& modo,
                                                           TTipoEnvioNFCe tipo, double idCupom)
{
    try {
        const QString t = resposta.toUpper();
        bool contingencia = false;
        // FS-DA, DPEC and OFFLINE need evidence in the uppercased answer; the last two names are
        // taken as contingency without looking at it. An OFFLINE answer without REGISTRADA keeps
        // the ordinary reading.
        if (modo == u"FS-DA")
            contingencia = t.contains(QStringLiteral("REGISTRADA")) && t.contains(QStringLiteral("999"));
        else if (modo == u"DPEC")
            contingencia = t.contains(QStringLiteral("DPEC")) && t.contains(QStringLiteral("124")) &&
                           t.contains(QStringLiteral("RECEBIDO"));
        else if (modo == u"OFFLINE")
            contingencia = t.contains(QStringLiteral("REGISTRADA"));
        else if (modo == u"FSDA" || modo == u"Contingencia Offline")
            contingencia = true;
        core::TRetornoManager r = lerRetornoConsultaNFCe(resposta, idCupom, cliente_.Delimitador(),
                                                         [this](const QString& s) { return descricaoSituacaoNFCe(s); });
        if (contingencia) {
            if (modo == u"FS-DA") {
                r.codigoRetorno = QStringLiteral("999");
            } else if (modo == u"DPEC") {
                r.codigoRetorno = QStringLiteral("124");
            } else if (modo == u"OFFLINE") {
                // For example, OFFLINE with an answer containing "REGISTRADA" gives situation "R",
                // which enviarLote accepts as issued in contingency and prints.
                r.situacao = QStringLiteral("R");
                r.descricaoSituacao = QStringLiteral("Em Digitação");
            } else if (r.situacao != u"REGISTRADA") {
                r.situacao = QStringLiteral("P");
                r.descricaoSituacao = QStringLiteral("Processamento");
            }
            r.descricaoRetorno = (tipo == TTipoEnvioNFCe::TeNFE ? QStringLiteral("NFe emitida em Contingência ")
                                                                 : QStringLiteral("NFCe emitida em Contingência ")) +
                                 modo;
            r.descricaoFormaEmissao = modo;
        }
        r.protocoloCancelamento.clear();
        r.id_documento = idCupom;
        return r;
    } catch (const std::exception& e) {
        // Rethrown with a heading for the cashier; enviarLote catches it and writes the whole
        // message as its red line.
        throw std::runtime_error(
            (QStringLiteral("Atenção! O Manager eDoc encontrou problemas com esta NFCe! Verifique! \n") + Mensagem(e))
                .toStdString());
    }
}

QString CupomEdoc::ResolverNFCe(double idCupom, const QString& chave, ui::RoadLog& fita, TTipoEnvioNFCe tipo)
{
    // Stays empty unless the server answers the resolve request, so the caller can tell an answer
    // from silence.
    QString resultado;
    const QString palavra = Palavra(tipo);
    // The resolve writes the tape only: the coupon's log keeps its sendings.
    Linha(fita, 0, kTracos);
    Linha(fita, 0, QStringLiteral("Consultando a %1...").arg(palavra));
    try {
        core::TRetornoManager r = consultarNFCeManager(chave, tipo, idCupom);
        // The server's state is checked before posting, not the system's. A rejected document may
        // be resolved as well, besides the four pending states.
        if (!AindaNoServidor(r.situacao) && r.situacao != u"REJEITADA") {
            Linha(fita, 0,
                  QStringLiteral("Somente os Cupons com a situação em: Processamento, Registrado, Enviado ou Recebido "
                                 "podem ser resolvidos!"));
        } else {
            Linha(fita, 0, QStringLiteral("Resolvendo..."));
            const QString resposta = cliente_.Post(Caminho(tipo, QStringLiteral("resolve")),
                                                   {{QStringLiteral("chaveNota"), chave}});
            // Accents are removed because TratarRejeicaoManagerNFCe searches for unaccented text
            // such as "EMISSAO". Assigned before the answer is checked, so the caller receives the
            // text even when the check throws.
            resultado = tx2::TrocaAcentos(resposta);
            validaException(resposta, cliente_.Delimitador());
            // The reply to the resolve is not taken as the new state; the key is queried again and
            // that result is recorded.
            r = consultarNFCeManager(chave, tipo, idCupom);
            gravarSituacaoNFCe(r, fita, tipo);
            Linha(fita, 0, r.descricaoRetorno);
        }
    } catch (const net::ENetError& e) {
        // No answer is no news: SEFAZ may have the coupon, so it stays in
        // processing and nothing is discarded; the next resolve finishes it.
        Linha(fita, 0, QStringLiteral("   ") + Mensagem(e));
        exceptionStandBy = false;
    } catch (const std::exception& e) {
        const QString mensagem = Mensagem(e);
        Linha(fita, 0, QStringLiteral("   ") + mensagem);
        exceptionStandBy = mensagem.contains(QStringLiteral("EspdManNFCeStandByException"), Qt::CaseInsensitive);
        // These three answers skip the discard, but the coupon still goes back to typing, as it
        // does after a discard that succeeds. If DescartarNFCe throws, the exception leaves this
        // handler and the line that returns the coupon to typing is not reached.
        if (!mensagem.contains(QStringLiteral("EspdManNFCeHandleNotFoundException")) &&
            !mensagem.contains(QStringLiteral("O ManagerEdoc está em modo de contingência")) &&
            !mensagem.contains(QStringLiteral("EspdManNFCeStandByException")))
            DescartarNFCe(idCupom, chave, fita, tipo);
        setarNFCeDigitacao(idCupom);
    }
    Linha(fita, 0, kTracos);
    return resultado;
}

// Failure is reported by exception, whether the request fails or the server answers with an error;
// returning normally means the discard went through both checks.
void CupomEdoc::DescartarNFCe(double idCupom, const QString& chave, ui::RoadLog& fita, TTipoEnvioNFCe tipo)
{
    Linha(fita, idCupom, kTracos);
    Linha(fita, idCupom, QStringLiteral("   Descartando %1...").arg(Palavra(tipo)));
    QString resposta;
    try {
        resposta = cliente_.Post(Caminho(tipo, QStringLiteral("descarta")), {{QStringLiteral("chaveNota"), chave}});
    } catch (const std::exception& e) {
        throw std::runtime_error((QStringLiteral("Problemas ao descartar no Manager e-Doc! ") + Mensagem(e)).toStdString());
    }
    // Written before the check, so the server's own words are on the tape even if the check
    // throws.
    Linha(fita, idCupom, QStringLiteral("   ") + resposta);
    validaException(resposta, cliente_.Delimitador());
    Linha(fita, idCupom, kTracos);
}

// Takes the coupon out of offline-contingency resolving for two answers: a late emission date or
// the server in stand-by. Any other text, including an empty one, changes nothing, and the WHERE
// clause leaves rows whose flag is not 1 alone.
void CupomEdoc::TratarRejeicaoManagerNFCe(const QString& retorno, double idCupom)
{
    const QString r = retorno.toUpper();
    if (!r.contains(QStringLiteral("DATA-HORA DE EMISSAO ATRASADA")) &&
        !r.contains(QStringLiteral("ESPDMANNFCESTANDBYEXCEPTION")))
        return;
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("ID_CUPOM")).SetAsFloat(idCupom);
    banco_->ExecSQL(QStringLiteral("UPDATE VORNA_PDV.CUPOM SET RESOLVER_CONTINGENCIA_OFFLINE = 0 "
                                   "WHERE RESOLVER_CONTINGENCIA_OFFLINE = 1 AND ID_CUPOM = :ID_CUPOM"),
                    params);
}

// tipoImpressao is "I" for the first print and "R" for a reprint. The returned text is the
// server's answer for reprints in forms "E" and "P"; the other paths return an empty string, so
// empty does not mean failure.
QString CupomEdoc::ImprimirNFe_NFCeManagerEdoc(const QString& chave, TTipoEnvioNFCe tipo, const QString& tipoImpressao)
{
    const QString k = chave.trimmed();
    if (k.isEmpty())
        return {};
    if (tipo != TTipoEnvioNFCe::teNFCE) {
        // The DANFE's PDF, downloaded into the session's temporary folder for
        // the preview to open.
        BaixaPdf(k, Caminho(tipo, QStringLiteral("imprime")),
                 {{QStringLiteral("chavenota"), k},
                  {QStringLiteral("url"), QStringLiteral("1")},
                  {QStringLiteral("ModoImpressao"), QStringLiteral("PDF")}});
        return {};
    }
    const QString forma = parametros_.formaImpressao;
    const bool reimpressao = tipoImpressao == u"R";
    // The manager prints the second copy with this free text as it stands.
    const ArgumentoManager segundaVia{QStringLiteral("TextoLivre"), QStringLiteral("SEGUNDA%20VIA"), true};
    // Forms "E" and "P" act on reprints only; a first print in either form falls through to the
    // end with no request made from here.
    if (forma == u"E" && reimpressao) {
        std::vector<ArgumentoManager> argumentos{{QStringLiteral("ChaveNota"), k},
                                                 {QStringLiteral("Url"), QStringLiteral("0")},
                                                 {QStringLiteral("ModoImpressao"), QStringLiteral("impressora")}};
        // Without a configured printer the argument is left out of the request instead of being
        // sent empty.
        if (!parametros_.nfceImpressora.isEmpty())
            argumentos.push_back({QStringLiteral("Impressora"), parametros_.nfceImpressora});
        argumentos.push_back({QStringLiteral("quantidade"), QStringLiteral("1")});
        argumentos.push_back(segundaVia);
        return cliente_.Get(Caminho(tipo, QStringLiteral("imprime")), argumentos);
    }
    if (forma == u"P" && reimpressao)
        return cliente_.Post(QStringLiteral("/ManagerAPIWeb/printmanager"),
                             {{QStringLiteral("chave"), k},
                              {QStringLiteral("Visao"), QStringLiteral("TspdNFCe")},
                              {QStringLiteral("sincronizadopm"), QStringLiteral("0")},
                              {QStringLiteral("cnpj"), parametros_.cnpj},
                              {QStringLiteral("grupo"), grupo_}});
    // This form prints at the station itself, first copy and reprint alike: the PDF is downloaded
    // and handed to the local spooler, and a reprint just adds the second-copy text.
    if (forma == u"L") {
        std::vector<ArgumentoManager> argumentos{{QStringLiteral("chavenota"), k}, {QStringLiteral("url"), QStringLiteral("1")}};
        if (reimpressao)
            argumentos.push_back(segundaVia);
        ImprimeNaEstacao(BaixaPdf(k, Caminho(tipo, QStringLiteral("imprime")), argumentos));
    }
    return {};
}

// spool must be set before this runs. Errors are thrown: on a first print PrimeiraImpressao turns
// them into a red line, while on a reprint they reach the caller.
void CupomEdoc::ImprimeNaEstacao(const QString& arquivo)
{
    // The station's configured printer wins; a blank one falls back to the system default, and
    // having neither is an error.
    const QString impressora =
        parametros_.nfceImpressora.trimmed().isEmpty() ? spool->DefaultPrinter() : parametros_.nfceImpressora.trimmed();
    if (impressora.isEmpty())
        throw std::runtime_error("Nenhuma impressora informada para o PDV e nenhuma impressora padrão na estação.");
    const int trabalho = spool->Submit(impressora, arquivo, 1, QFileInfo(arquivo).fileName());
    // Bounded: a printer that never finishes must not hold the point of sale.
    const int limite = office::PrintWaitMs();
    // Only a timeout is raised as an error here; other results end the method normally. The limit
    // is in milliseconds and the message shows whole seconds, so 45500 would read as 45.
    if (office::WaitForJob(*spool, impressora, trabalho, limite) == office::WaitResult::TimedOut)
        throw std::runtime_error(QStringLiteral("A impressão de %1 em %2 não terminou em %3 segundos e foi retirada da fila.")
                                     .arg(QFileInfo(arquivo).fileName(), impressora)
                                     .arg(limite / 1000)
                                     .toStdString());
}

} // namespace ne::edoc::cupom
