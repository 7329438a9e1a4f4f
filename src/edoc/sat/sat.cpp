// The CF-e SAT driver: settings and their checks, the SAT manager's
// requests, its answers read, and the coupon row kept up to date.
#include "edoc/sat/sat.h"

#include "core/data_module.h"
#include "core/u_vorna_desktop.h"
#include "edoc/manager_cliente.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/net/net_error.h"
#include "platform/util/settings.h"

#include <QDateTime>

namespace ne::edoc::sat {
namespace {

// Talks over HTTP to a point of sale's SAT manager and keeps the coupon's row in step with what it
// answers. The constructor loads and checks the settings; the send builds, stores and posts the
// TX2 text, then ends in the offline query, whose status decides the situation written to the
// coupon. Every request goes through Requisita on a client built for it, and its answer is tested
// for an exception before its fields are trusted. The status, key and description members hold the
// latest answer read, so a later call on the same driver overwrites them.
const QString kCaminhoEnvio = QStringLiteral("/ManagerAPIWeb/nfce/envia");
const QString kCaminhoConsulta = QStringLiteral("/ManagerAPIWeb/nfce/consultaoffline");
const QString kCaminhoCancelamento = QStringLiteral("/ManagerAPIWeb/nfce/cancela");
const QString kCaminhoImpressao = QStringLiteral("/ManagerAPIWeb/nfce/imprime");

bool ImpressoraDaEstacao(const QString& arquivo)
{
    return core::ImprimeArquivo(arquivo);
}

// The printing function lives in a local static, built at the first call and shared by the whole
// process. DefineImpressaoArquivo assigns through the returned reference, so a change also reaches
// drivers that already exist.
ImpressaoArquivo& Impressao()
{
    static ImpressaoArquivo impressao = ImpressoraDaEstacao;
    return impressao;
}

// A null column and one holding only blanks both come out empty, so the settings checks need
// nothing more than isEmpty().
QString Texto(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString().trimmed();
}

// The noreturn mark lets a function end in this call without a return value, as the catch of
// enviarCFESat does. The text travels as UTF-8, and Mensagem turns it back the same way, so
// accents survive a failure that is wrapped in another.
[[noreturn]] void Falha(const QString& mensagem)
{
    throw std::runtime_error(mensagem.toStdString());
}

QString Mensagem(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

data::Database& Banco(cupom::TTipoConexao tipo, data::Database* banco)
{
    // The given connection counts only together with tcDBE; every other combination goes to the
    // module's database. The driver keeps a pointer to the result, so a connection passed in must
    // outlive the driver.
    if (tipo == cupom::TTipoConexao::tcDBE && banco)
        return *banco;
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("CF-e SAT"));
}

// The answer cut at the delimiter; without one the SAT and the system
// disagree on it.
QStringList Campos(const QString& resposta, const QString& delimitador)
{
    // The empty delimiter is tested on its own because any text contains the empty string, and a
    // split on it would cut between characters.
    if (delimitador.isEmpty() || !resposta.contains(delimitador))
        Falha(QStringLiteral("O Delimitador de arquivo, para documentos do tipo CFE, configurado no sitema está "
                             "diferente do Delimitador configurado no NeverStop, por favor verifique."));
    return resposta.split(delimitador);
}

// What follows the first `n` fields, from the delimiter that ends them.
QString Resto(const QStringList& campos, int n, const QString& delimitador)
{
    // The delimiters are put back as they stood: "a|b|c|d|e" with n = 3 gives "|d|e". With exactly
    // n fields, or fewer, the result is empty.
    return campos.size() > n ? delimitador + campos.mid(n).join(delimitador) : QString();
}

const QString kSemComunicacao = QStringLiteral(
    "Os parâmetros de comunicação do SAT não estão informados na Tela Parametros de PDV, aba SAT.");

} // namespace

void DefineImpressaoArquivo(ImpressaoArquivo impressao)
{
    // An empty function would throw when called, so it is replaced here by the default and
    // ImprimirCFE can call without a test.
    Impressao() = impressao ? std::move(impressao) : ImpressoraDaEstacao;
}

QString ReplaceCaracteres(const QString& valor)
{
    return tx2::TrocaAcentos(valor);
}

void GerarTags(QStringList& arquivo, const tx2::LinhaTX2& linha)
{
    tx2::OpcoesCampos opcoes;
    opcoes.colunaParada = QStringLiteral("FIM");
    opcoes.semAcentos = true;
    tx2::EscreveCampos(arquivo, linha, opcoes);
}

// ---- the answers ----------------------------------------------------------------

void verificarExcecaoSAT(const QString& resposta, const QString& delimitador)
{
    // Only a copy is upper-cased for the search; the message raised below keeps the answer's own
    // case.
    if (!resposta.toUpper().contains(QStringLiteral("EXCEPTION")))
        return;
    // With "|", the answer "EXCEPTION|12|Sem papel|A4" raises " Sem papel|A4". Fewer than three
    // fields raise the whole answer. An empty delimiter also does, which matters for a driver made
    // by DoPdv: it has none.
    const QStringList campos = delimitador.isEmpty() ? QStringList{resposta} : resposta.split(delimitador);
    Falha(QStringLiteral(" ") + (campos.size() > 2 ? campos.mid(2).join(delimitador) : resposta));
}

RetornoEnvioSat lerRetornoEnvioSAT(const QString& resposta, const QString& delimitador)
{
    // The fields are protocol, key and status, in that order. value() gives an empty text for a
    // field that is not there, so a short answer ends as an unknown status rather than a read past
    // the list.
    const QStringList c = Campos(resposta, delimitador);
    return {c.value(0), c.value(1), c.value(2), Resto(c, 3, delimitador)};
}

RetornoCancelamentoSat lerRetornoCancelamentoSAT(const QString& resposta, const QString& delimitador)
{
    // This answer carries no key, so the status is the second field here and the third in the
    // answer to a send.
    const QStringList c = Campos(resposta, delimitador);
    return {c.value(0), c.value(1), Resto(c, 2, delimitador)};
}

RetornoConsultaSat lerRetornoConsultaSAT(const QString& resposta, const QString& delimitador)
{
    // The fields are taken by position (0, 2, 4, 5, 6 and 9) and the others are ignored. A missing
    // one comes out empty.
    const QStringList c = Campos(resposta, delimitador);
    RetornoConsultaSat r;
    r.chave = c.value(0);
    r.status = c.value(2);
    // Dashes are dropped so that both "2024-03-05" and "20240305" become "05/03/2024". A date that
    // cannot be read becomes empty, and the coupon is then updated without an authorisation time
    // from this answer.
    const QDate data = QDate::fromString(c.value(4).remove(u'-').trimmed(), QStringLiteral("yyyyMMdd"));
    r.dataEmissao = data.isValid() ? data.toString(QStringLiteral("dd/MM/yyyy")) : QString();
    r.horaEmissao = c.value(5).trimmed();
    r.numeroCupom = c.value(6).trimmed();
    r.descricao = c.value(9);
    return r;
}

// ---- the driver -------------------------------------------------------------------

TSAT::TSAT(double idCupom, cupom::TTipoConexao tipoConexao, data::Database* banco)
    : banco_(&Banco(tipoConexao, banco)), idCupom_(idCupom), idCupomTexto_(QString::number(idCupom, 'f', 0))
{
    // The settings tables are joined with LEFT JOIN so that a coupon without its point of sale or
    // parameters still gives a row. The checks below can then name the missing setting instead of
    // reporting the coupon as not found. The columns are read by position, so the SELECT and the
    // indexes change together.
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(idCupom);
    const std::vector<QVariant> l = banco_->SelectRow(
        QStringLiteral("SELECT C.NUMERO_CUPOM, D.NFCE_IMPRESSORA, P.SAT_DELIMITADOR, D.SAT_SERIE, "
                       "D.SAT_PORTA, D.SAT_IP, PE.CNPJ_SOFTWARE_HOUSE, D.SAT_VERSAO, D.SAT_ID_MODELO_DOCUMENTO, "
                       "D.SAT_SIGN_AC, D.FORMA_IMPRESSAO, CASE WHEN C.CPF = '00000000000' THEN 0 ELSE 1 END, "
                       "CASE WHEN C.ID_PROPRIEDADE_RURAL IS NULL THEN CL.ENDERECO ELSE PR.ENDERECO END, "
                       "CASE WHEN C.ID_PROPRIEDADE_RURAL IS NULL THEN CL.BAIRRO ELSE PR.BAIRRO END, "
                       "CASE WHEN C.ID_PROPRIEDADE_RURAL IS NULL THEN NVL(CL.CIDADE, CI.DESCRICAO) ELSE CI.DESCRICAO END, "
                       "CI.UF "
                       "FROM VORNA_PDV.CUPOM C "
                       "LEFT JOIN VORNA_PDV.PDV D ON D.CODIGO_EMPRESA = C.CODIGO_EMPRESA "
                       "AND D.SEQUENCIAL_PDV = C.SEQUENCIAL_PDV "
                       "LEFT JOIN VORNA_PDV.PARAMETROS P ON P.CODIGO_EMPRESA = C.CODIGO_EMPRESA "
                       "LEFT JOIN VORNA_PDV.PARAMETRO_EMPRESA PE ON PE.CODIGO_EMPRESA = C.CODIGO_EMPRESA "
                       "LEFT JOIN VORNA_PDV.CLIENTE CL ON CL.CODIGO_CLIENTE = C.CODIGO_CLIENTE "
                       "LEFT JOIN VORNA_PDV.PROPRIEDADE_RURAL PR ON PR.ID_PROPRIEDADE_RURAL = C.ID_PROPRIEDADE_RURAL "
                       "LEFT JOIN VORNA_PDV.CEP CE ON CE.CEP = "
                       "CASE WHEN C.ID_PROPRIEDADE_RURAL IS NULL THEN CL.CEP ELSE PR.CEP END "
                       "LEFT JOIN VORNA_PDV.CIDADE CI ON CI.CODIGO_CIDADE = CE.CODIGO_CIDADE "
                       "WHERE C.ID_CUPOM = :ID"),
        params);
    // This must come before the first v(i), which indexes the row without a bounds check.
    if (l.empty())
        Falha(QStringLiteral("O cupom %1 não foi encontrado.").arg(idCupomTexto_));
    const auto v = [&](int i) { return Texto(l[size_t(i)]); };
    numeroCupom_ = v(0);
    nomeImpressora_ = v(1);
    // Not trimmed, unlike the other settings: a delimiter may itself be a blank or a tab, and
    // trimming would make it look missing.
    delimitador_ = l[2].isNull() ? QString() : l[2].toString();
    serie_ = v(3);
    portaSat_ = v(4);
    ipSat_ = v(5);
    formaImpressao_ = v(10);
    // The order of the list is the order in which missing settings are reported. The first entry
    // has no text of its own because its message is the one shared with DoPdv. Columns 6 to 9 are
    // only checked here; the TX2 header reads them again from the database.
    const std::pair<bool, const char*> exigidos[] = {
        {portaSat_.isEmpty() || ipSat_.isEmpty(), nullptr},
        {delimitador_.isEmpty(), "O delimitador de campo utilizado na leitura do arquivo de retorno não está "
                                 "configurado na vorna_pdv.parametros campo sat_delimitador."},
        {v(6).isEmpty(), "O CNPJ da Software House não está parametrizado."},
        {v(7).isEmpty(), "A versão do SAT utilizado não está parametrizada."},
        {v(8).isEmpty(), "O modelo de documento utilizado para o SAT não está parametrizado."},
        {v(9).isEmpty(), "A assinatura do SAT não está parametrizada."},
    };
    for (const auto& [falta, mensagem] : exigidos)
        if (falta)
            Falha(mensagem ? QString::fromUtf8(mensagem) : kSemComunicacao);
    // Column 11 is 0 for the document of eleven zeros, and such a coupon is accepted without an
    // address.
    if (l[11].toInt() != 1)
        return;
    // Checked from the state back to the street. Column 15 comes only from the city found through
    // the CEP, so an unregistered CEP stops at the first message, which points the clerk to it.
    const std::pair<int, const char*> doCliente[] = {
        {15, "A UF do cliente não foi informada. Por favor verifique se o CEP do cliente está cadastrado."},
        {14, "O município do cliente não foi informado. Por favor verifique se o município está informado no "
             "cadastro do cliente."},
        {13, "O bairro do cliente não foi informado. Por favor verifique se o bairro está informado no cadastro do "
             "cliente."},
        {12, "O endereço do cliente não foi informado. Por favor verifique se o endereço está informado no cadastro "
             "do cliente."},
    };
    for (const auto& [coluna, mensagem] : doCliente)
        if (v(coluna).isEmpty())
            Falha(QString::fromUtf8(mensagem));
}

TSAT TSAT::DoPdv(double sequencialPdv, data::Database* banco)
{
    // This driver keeps coupon id 0 and an empty delimiter. It can print, since the exception test
    // copes with an empty delimiter, but a call that cuts an answer into fields raises the
    // delimiter message.
    TSAT sat;
    sat.banco_ = &Banco(cupom::TTipoConexao::tcDBE, banco);
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("PDV")).SetAsFloat(sequencialPdv);
    const std::vector<QVariant> l = sat.banco_->SelectRow(
        QStringLiteral("SELECT SAT_PORTA, SAT_IP, NFCE_IMPRESSORA, SAT_SERIE, FORMA_IMPRESSAO "
                       "FROM VORNA_PDV.PDV WHERE SEQUENCIAL_PDV = :PDV"),
        params);
    // The empty row is tested first, as the other two conditions index it. A missing point of
    // sale, port or address all give the same message.
    if (l.empty() || Texto(l[0]).isEmpty() || Texto(l[1]).isEmpty())
        Falha(kSemComunicacao);
    sat.portaSat_ = Texto(l[0]);
    sat.ipSat_ = Texto(l[1]);
    sat.nomeImpressora_ = Texto(l[2]);
    sat.serie_ = Texto(l[3]);
    sat.formaImpressao_ = Texto(l[4]);
    return sat;
}

ClienteManager TSAT::Cliente() const
{
    // The credentials are read at each call, so that a changed password
    // takes effect at once and none stays in a driver.
    ConfiguracaoManager c;
    c.host = QStringLiteral("http://") + ipSat_;
    c.porta = portaSat_;
    c.cnpj = InstallationSetting("NE_SAT_CNPJ", QStringLiteral("sat/cnpj"));
    c.grupo = InstallationSetting("NE_SAT_GRUPO", QStringLiteral("sat/grupo"));
    c.usuario = InstallationSetting("NE_SAT_USUARIO", QStringLiteral("sat/usuario"));
    c.senha = InstallationSetting("NE_SAT_SENHA", QStringLiteral("sat/senha"));
    c.delimitador = delimitador_;
    ClienteManager cliente;
    cliente.Configura(std::move(c));
    // Without limits set on the driver, the client keeps its own.
    if (limites_)
        cliente.DefineLimites(*limites_);
    return cliente;
}

QString TSAT::Requisita(const QByteArray& metodo, const QString& caminho, const QByteArray& consulta,
                        const QByteArray* corpo) const
{
    const RespostaManager resposta = Cliente().Requisita(metodo, caminho, consulta, corpo);
    // Anything outside 200 to 299 raises before the body is looked at, so the readers of answers
    // never see the page of an HTTP error.
    if (resposta.status < 200 || resposta.status > 299)
        throw net::ENetError(net::ENetError::Kind::Http, QStringLiteral("O SAT respondeu HTTP %1.").arg(resposta.status));
    return resposta.Texto();
}

core::TRetornoManager TSAT::enviarCFESat(cupom::TNFCe& cfe)
{
    try {
        // The lines go into the caller's cfe at once, so they are there even when storing or
        // posting them fails.
        cfe.NFCe = GerarTX2Sat();
        const QString texto = tx2::Texto(cfe.NFCe);
        const QByteArray corpo = CodificaValorFormulario(texto);
        // Kept before it leaves: a session lost while the SAT issues the
        // CF-e must still leave the text it was issued from.
        gravarTX2CupomSAT(texto);
        const QString resposta = Requisita("POST", kCaminhoEnvio, {}, &corpo);
        // Tested before the fields are cut, so that the manager's own error is raised rather than
        // a complaint about the delimiter. An empty answer passes this test and gets its own
        // message next.
        verificarExcecaoSAT(resposta, delimitador_);
        if (resposta.trimmed().isEmpty())
            Falha(QStringLiteral("Problema ao Enviar CFe ao SAT: O retorno não foi preenchido pelo SAT"));
        const RetornoEnvioSat envio = lerRetornoEnvioSAT(resposta, delimitador_);
        protocolo_ = envio.protocolo;
        chave_ = envio.chave;
        stat_ = envio.status;
        descricao_ = envio.descricao;
        // Only "06000" goes on to the query. Any other status raises with the whole answer, while
        // the members set above keep its parts for the caller.
        if (stat_ != u"06000")
            Falha(QStringLiteral("Problema ao Enviar CFe ao SAT: ") + resposta);
        // The answer to the send brings the key but neither the number nor the date of issue. The
        // query fetches these and writes the coupon's row.
        return ConsultarCFeSAT();
    } catch (const std::exception& e) {
        // Every standard exception comes out as a plain runtime_error, even the
        // TRegistroNaoEncontrado of the closing query. The failure may also come after the SAT
        // accepted the coupon, so it does not prove that nothing was issued; ConsultarCFeSAT can
        // tell.
        Falha(QStringLiteral("Ocorreu um erro ao enviar o CF-e ao SAT. Segue abaixo o erro retornado.\n") + Mensagem(e));
    }
}

core::TRetornoManager TSAT::ConsultarCFeSAT()
{
    // The filter is the coupon's id, the same value GerarTX2Sat writes in the "IdIntegracao="
    // line. Both must stay equal or the query will not find what was sent.
    const QString resposta = Requisita(
        "GET", kCaminhoConsulta, "consulta=sat&filtro=idintegracao=" + CodificaValorFormulario(idCupomTexto_));
    if (resposta.trimmed().isEmpty())
        Falha(QStringLiteral("Problema ao Consultar CFe no SAT: O retorno não foi preenchido pelo SAT"));
    // Tested before the exception check and the cut, so that an unknown coupon keeps its own
    // exception type and callers can tell it from a SAT that failed.
    if (resposta.contains(QStringLiteral("Nenhum registro foi encontrado"), Qt::CaseInsensitive))
        throw TRegistroNaoEncontrado("O Cupom Consultado não foi encontrado no SAT.");
    verificarExcecaoSAT(resposta, delimitador_);
    const RetornoConsultaSat consulta = lerRetornoConsultaSAT(resposta, delimitador_);
    // The query's values replace those of the constructor and of the send; numeroCupom_ held the
    // coupon's own NUMERO_CUPOM until now.
    chave_ = consulta.chave;
    stat_ = consulta.status;
    numeroCupomConsulta_ = consulta.numeroCupom;
    numeroCupom_ = consulta.numeroCupom;
    dataEmissao_ = consulta.dataEmissao;
    horaEmissao_ = consulta.horaEmissao;
    descricao_ = consulta.descricao;

    core::TRetornoManager r;
    r.id_documento = idCupom_;
    r.numero_documento = numeroCupomConsulta_;
    r.chaveAcesso = chave_;
    // "06000" gives situation "A" with code 100, "07000" gives "C" with code 101. Any other status
    // sets no situation, code or description, and the caller finds the SAT's status in Stat().
    if (stat_ == u"06000") {
        r.situacao = QStringLiteral("A");
        r.codigoRetorno = QStringLiteral("100");
        r.descricaoRetorno = QStringLiteral("Autorizado o uso da CFe pelo SAT.");
    } else if (stat_ == u"07000") {
        r.situacao = QStringLiteral("C");
        r.codigoRetorno = QStringLiteral("101");
        r.descricaoRetorno = QStringLiteral("Cancelamento Homologado pelo SAT.");
    }
    // The row is written before the result is returned, so a database failure raises even though
    // the SAT did answer.
    atualizarCupomSAT(r.situacao);
    return r;
}

core::TRetornoManager TSAT::CancelarCFESAT(const QString& chaveAcesso)
{
    const QByteArray corpo = FormularioManager({{QStringLiteral("chavenota"), chaveAcesso}});
    const QString resposta = Requisita("POST", kCaminhoCancelamento, {}, &corpo);
    verificarExcecaoSAT(resposta, delimitador_);
    const RetornoCancelamentoSat cancelamento = lerRetornoCancelamentoSAT(resposta, delimitador_);
    protocolo_ = cancelamento.protocolo;
    stat_ = cancelamento.status;
    descricao_ = cancelamento.descricao;
    core::TRetornoManager r;
    r.id_documento = idCupom_;
    r.chaveAcesso = chaveAcesso;
    // A refusal is not raised: it returns with no situation set and the status and text in the
    // description. The caller must test for "C" before it marks the coupon cancelled.
    if (stat_ == u"07000") {
        r.situacao = QStringLiteral("C");
        r.descricaoRetorno = descricao_;
    } else {
        r.descricaoRetorno = QStringLiteral("\n Problema ao Cancelar CFe pelo SAT. \n") + stat_ + QStringLiteral(": ") +
                             descricao_;
    }
    return r;
}

QString TSAT::ImprimirCFE(const QString& chaveAcesso)
{
    std::vector<ArgumentoManager> argumentos{{QStringLiteral("ChaveNota"), chaveAcesso}};
    // With "E" the manager does the printing and its answer is returned as it is. A coupon without
    // a named printer leaves the argument out.
    if (formaImpressao_ == u"E") {
        argumentos.push_back({QStringLiteral("Url"), QStringLiteral("0")});
        argumentos.push_back({QStringLiteral("ModoImpressao"), QStringLiteral("impressora")});
        if (!nomeImpressora_.isEmpty())
            argumentos.push_back({QStringLiteral("Impressora"), nomeImpressora_});
        argumentos.push_back({QStringLiteral("quantidade"), QStringLiteral("1")});
        const QString resposta = Requisita("GET", kCaminhoImpressao, ConsultaManager(argumentos));
        verificarExcecaoSAT(resposta, delimitador_);
        return resposta;
    }
    // Here the answer is the address of a PDF. It is downloaded under the key's name and handed to
    // the printing function, and the address is returned once that function reports success.
    argumentos.push_back({QStringLiteral("Url"), QStringLiteral("1")});
    argumentos.push_back({QStringLiteral("ModoImpressao"), QStringLiteral("PDF")});
    const QString endereco = Requisita("GET", kCaminhoImpressao, ConsultaManager(argumentos));
    verificarExcecaoSAT(endereco, delimitador_);
    const QString arquivo = Cliente().Baixa(endereco, chaveAcesso + QStringLiteral(".pdf"));
    if (!Impressao()(arquivo))
        Falha(QStringLiteral("Não foi possível imprimir o arquivo %1.").arg(arquivo));
    return endereco;
}

void TSAT::atualizarCupomSAT(const QString& situacao)
{
    // A status that is neither authorised nor cancelled arrives here as an empty situation and
    // leaves the row as it was.
    if (situacao.isEmpty())
        return;
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(idCupom_);
    params.CreateParam(data::ftString, QStringLiteral("SITUACAO")).SetAsString(situacao);
    params.CreateParam(data::ftString, QStringLiteral("CHAVE")).SetAsString(chave_);
    auto& numero = params.CreateParam(data::ftFloat, QStringLiteral("NUMERO"));
    bool ok = false;
    // "001234" is stored as 1234; an empty or non-numeric text stores null rather than 0.
    const double n = numeroCupomConsulta_.toDouble(&ok);
    if (ok)
        numero.SetAsFloat(n);
    else
        numero.Clear();
    params.CreateParam(data::ftString, QStringLiteral("SERIE")).SetAsString(serie_);
    QString sql = QStringLiteral("UPDATE VORNA_PDV.CUPOM SET SITUACAO = :SITUACAO, CHAVE_ACESSO = :CHAVE, "
                                 "NUMERO_DOCUMENTO = :NUMERO, SERIE_NFE = :SERIE");
    // Only an authorisation touches the date; a cancellation leaves it alone. An unreadable date
    // or time becomes null, and the NVL then keeps whatever the row had.
    if (situacao == u"A") {
        // The authorisation's time, once kept, stays.
        const QDateTime emissao = QDateTime::fromString(dataEmissao_ + u' ' + horaEmissao_,
                                                        QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        params.CreateParam(data::ftDateTime, QStringLiteral("DATA")).SetValue(emissao.isValid() ? QVariant(emissao)
                                                                                                 : QVariant());
        sql += QStringLiteral(", DATA_AUTORIZACAO = NVL(DATA_AUTORIZACAO, :DATA)");
    }
    // A coupon already in this situation is not written again, so repeated queries are harmless to
    // it. The null test is needed because in SQL a null compared with <> is never true, and a
    // coupon without a situation would be skipped.
    sql += QStringLiteral(" WHERE ID_CUPOM = :ID AND (SITUACAO IS NULL OR SITUACAO <> :SITUACAO)");
    try {
        banco_->ExecSQL(sql, params);
    } catch (const std::exception& e) {
        Falha(QStringLiteral("Falha ao atualizar o cupom! ") + Mensagem(e));
    }
}

// Each send replaces the text of the one before. A failure raises before the request leaves, so no
// coupon is posted whose text could not be kept.
void TSAT::gravarTX2CupomSAT(const QString& texto)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(idCupom_);
    params.CreateParam(data::ftMemo, QStringLiteral("TXT2")).SetAsString(texto);
    try {
        banco_->ExecSQL(QStringLiteral("UPDATE VORNA_PDV.CUPOM SET TXT2 = :TXT2 WHERE ID_CUPOM = :ID"), params);
    } catch (const std::exception& e) {
        Falha(QStringLiteral("Erro ao atualizar o TX2!\n") + Mensagem(e));
    }
}

} // namespace ne::edoc::sat
