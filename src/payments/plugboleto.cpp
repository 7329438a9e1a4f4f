/*
 * Registers bank slips at the PlugBoleto HTTP service, fetches their PDFs and records the outcome
 * in the database. IncluirBoletos checks the certificate, builds the batch and sends one slip per
 * request, storing the id the service gives it. ImprimirBoletos uses that id to query the slip,
 * request its PDF, poll for the file and, for some screens, store it. The helpers read the current
 * row of titulos, so the cursor must stay put while one title is handled. An exception ends an
 * inclusion run, whereas printing records it and goes on to the next title.
 */
#include "payments/plugboleto.h"

#include "payments/boleto_campos.h"
#include "platform/net/http_request.h"
#include "platform/net/net_error.h"
#include "platform/ui/dialogs.h"
#include "platform/util/settings.h"

#include <QCoreApplication>
#include <QDate>
#include <QEventLoop>
#include <QTimer>
#include <QUrlQuery>

namespace ne::payments::boleto {
namespace {

// Red marks failures in the caller's log, green the slips included.
const QColor kVermelho(Qt::red);
const QColor kVerde(0, 128, 0);

// Trimmed so that blanks around a configured value do not end up in an address or a header.
QString Definicao(const char* variavel, const char* chave)
{
    return InstallationSetting(variavel, QString::fromLatin1(chave)).trimmed();
}

// Text of an answer for the history. A body LeResposta cannot read, such as an HTML error page, is
// kept as it came instead of being lost.
QString Texto(const QByteArray& corpo)
{
    try {
        return QString::fromStdString(LeResposta(corpo).dump());
    } catch (const std::exception&) {
        return QString::fromUtf8(corpo);
    }
}

// A missing column reads as empty text, so optional columns need no check by the caller.
QString Campo(const data::DataSet& dados, const char* nome)
{
    const data::Field* f = dados.FindField(QString::fromLatin1(nome));
    return f ? f->AsString() : QString();
}

// Follows nested keys and gives null as soon as a step is not an object or lacks the key. The
// result points into raiz, so the parsed answer has to outlive it; callers keep it in a named
// variable. A key holding JSON null still gives a pointer, to that null.
const ordered_json* Caminho(const ordered_json& raiz, std::initializer_list<const char*> chaves)
{
    const ordered_json* atual = &raiz;
    for (const char* chave : chaves) {
        if (!atual->is_object() || !atual->contains(chave))
            return nullptr;
        atual = &(*atual)[chave];
    }
    return atual;
}

// A string is taken without its JSON quotes, which dump would add; a number such as 123 becomes
// "123".
QString TextoJson(const ordered_json& valor)
{
    return valor.is_string() ? QString::fromStdString(valor.get<std::string>()) : QString::fromStdString(valor.dump());
}

void AdicionarLinhaLog(const LogBoleto& log, const QString& texto, const QColor& cor)
{
    if (log)
        log(texto, cor);
}

// Lets the window repaint between slips. User input is held back, so a click cannot start a second
// run in the middle of this one.
void Bombeia()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

ConfiguracaoPlugBoleto ConfiguracaoPlugBoleto::Instalacao()
{
    ConfiguracaoPlugBoleto c;
    c.urlApiProducao = Definicao("NE_PLUGBOLETO_URL_PRODUCAO", "plugboleto/url_producao");
    c.urlApiHomologacao = Definicao("NE_PLUGBOLETO_URL_HOMOLOGACAO", "plugboleto/url_homologacao");
    c.urlPdfProducao = Definicao("NE_PLUGBOLETO_URL_PDF_PRODUCAO", "plugboleto/url_pdf_producao");
    c.urlPdfHomologacao = Definicao("NE_PLUGBOLETO_URL_PDF_HOMOLOGACAO", "plugboleto/url_pdf_homologacao");
    c.cnpjSoftwareHouse = Definicao("NE_PLUGBOLETO_CNPJ_SH", "plugboleto/cnpj_sh");
    c.tokenSoftwareHouse = Definicao("NE_PLUGBOLETO_TOKEN_SH", "plugboleto/token_sh");
    c.cnpjCedentePadrao = Definicao("NE_PLUGBOLETO_CNPJ_CEDENTE", "plugboleto/cnpj_cedente");
    c.rede = RedeIntegracaoInstalacao();
    c.tentativasPdf = PositiveInstallationSetting("NE_PLUGBOLETO_TENTATIVAS_PDF", QStringLiteral("plugboleto/tentativas_pdf"), 5);
    c.intervaloPdfMs = PositiveInstallationSetting("NE_PLUGBOLETO_INTERVALO_PDF_MS", QStringLiteral("plugboleto/intervalo_pdf_ms"), 1000);
    return c;
}

// Production needs both segueAmbiente and a flag of exactly "1". With "0", an empty flag or other
// text the homologation address is used.
QString ServicosPlugBoleto::Api(bool segueAmbiente) const
{
    return UrlSemBarraFinal(segueAmbiente && Producao == u"1" ? config_.urlApiProducao : config_.urlApiHomologacao);
}

// The same choice as in Api, over the separate addresses that serve the PDFs.
QString ServicosPlugBoleto::Pdf(bool segueAmbiente) const
{
    return UrlSemBarraFinal(segueAmbiente && Producao == u"1" ? config_.urlPdfProducao : config_.urlPdfHomologacao);
}

PlugBoleto::PlugBoleto(data::Database& db, ConfiguracaoPlugBoleto config) : db_(db), config_(std::move(config)) {}

// Sends one request with the identifying headers and returns status and body without judging them:
// callers test for 400 and above themselves. Only a bad address or a transport failure throws.
PlugBoleto::Resposta PlugBoleto::Envia(const QByteArray& metodo, const QString& url, const QByteArray& corpo,
                                       const QString& cnpjCedente)
{
    // Checked before the token is put in a header. The error text shows the address without user
    // information, path or query.
    const QUrl endereco(url);
    // The software house's token travels in a header: never in the clear.
    if (endereco.scheme() != u"https" || endereco.host().isEmpty())
        throw std::runtime_error(QStringLiteral("O endereço do serviço de boletos precisa usar HTTPS: %1")
                                     .arg(endereco.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemovePath))
                                     .toStdString());
    net::HttpRequestOptions pedido;
    pedido.method = metodo;
    pedido.url = endereco;
    pedido.headers = {{"Content-Type", "application/json"},
                      {"cnpj-sh", config_.cnpjSoftwareHouse.toLatin1()},
                      {"token-sh", config_.tokenSoftwareHouse.toLatin1()},
                      {"cnpj-cedente", cnpjCedente.toLatin1()}};
    pedido.body = corpo;
    // Every method except GET is marked as having a body.
    pedido.hasBody = metodo != "GET";
    pedido.connectTimeoutMs = config_.rede.connectTimeoutMs;
    pedido.totalTimeoutMs = config_.rede.totalTimeoutMs;
    pedido.caBundle = config_.rede.caBundle;
    try {
        const net::HttpResponse r = net::HttpRequest(pedido);
        return {r.status, r.body};
    } catch (const net::ENetError& e) {
        // Rethrown as a standard exception so that the callers' handlers can put its message in
        // the history.
        throw std::runtime_error(e.Message().toStdString());
    }
}

// The configured default applies only when the column is absent; a column that is present decides,
// even if blank.
QString PlugBoleto::CnpjCedente(const data::DataSet& titulos) const
{
    const data::Field* f = titulos.FindField(u"CNPJ");
    return f ? f->AsString() : config_.cnpjCedentePadrao;
}

// Without the column the answer is "0", which Api and Pdf turn into the homologation addresses.
QString PlugBoleto::Ambiente(const data::DataSet& titulos) const
{
    const data::Field* f = titulos.FindField(u"conta_homologada");
    return f ? f->AsString() : QStringLiteral("0");
}

void PlugBoleto::Espera(int ms) const
{
    // The fetch waits without freezing the window (and the service's
    // answers, in the same thread in the tests, keep coming).
    QEventLoop espera;
    // The timer ends the local loop after ms milliseconds; until then exec keeps handling events
    // other than user input.
    QTimer::singleShot(ms, &espera, &QEventLoop::quit);
    espera.exec(QEventLoop::ExcludeUserInputEvents);
}

// Stops a run with an expired certificate and warns when expiry is near; the warning does not stop
// it. Both columns must exist, but a null or invalid expiry date skips the check.
void PlugBoleto::VerificarCertificadoBoleto(data::DataSet& titulos)
{
    for (const char* coluna : {"certificado_boleto_dias_aviso", "certificado_boleto_vencimento"})
        if (!titulos.FindField(QString::fromLatin1(coluna)))
            throw std::runtime_error(
                QStringLiteral("Atenção! Campo [%1] não informado no processo de Inclusão do PlugBoleto")
                    .arg(QString::fromLatin1(coluna))
                    .toStdString());
    const data::Field& vencimento = titulos.FieldByName(u"certificado_boleto_vencimento");
    if (vencimento.IsNull())
        return;
    const QDate expira = vencimento.AsDateTime().date();
    const QDate hoje = QDate::currentDate();
    if (!expira.isValid())
        return;
    const QString data = expira.toString(QStringLiteral("dd/MM/yyyy"));
    // The expiry day itself already counts as expired; the day before, one day is left.
    if (hoje >= expira)
        throw std::runtime_error(QStringLiteral("O Certificado está Vencido desde %1! É necessário atualizá-lo na "
                                                "Plataforma PlugBoleto e também nos Parâmetros de Cobrança! ")
                                     .arg(data)
                                     .toStdString());
    const qlonglong dias = titulos.FieldByName(u"certificado_boleto_dias_aviso").AsInteger();
    const qint64 restam = hoje.daysTo(expira);
    // With a notice of 30 days the warning starts when exactly 30 remain, not at 31. A notice of 0
    // turns it off.
    if (dias > 0 && restam <= dias)
        ui::MessageDlg(QStringLiteral("Faltam %1 dias para o vencimento do Certificado! É necessário atualizá-lo na "
                                      "Plataforma PlugBoleto e também nos Parâmetros de Cobrança antes do vencimento "
                                      "que é %2 !")
                           .arg(restam)
                           .arg(data),
                       ui::mtWarning, ui::mbOK);
}

// Asks the service about the current title's slip. An answer without entries gives an empty
// result, which JaIncluido takes as "not known"; the id returned otherwise is the one sent, not
// one read from the answer.
TPlugBoleto PlugBoleto::ConsultarBoleto(data::DataSet& titulos)
{
    ServicosPlugBoleto servicos(config_);
    servicos.SetProducao(Ambiente(titulos));
    const QString id = Campo(titulos, "ID_INTEGRACAO_PLUGBOLETO").trimmed();
    QUrlQuery consulta;
    consulta.addQueryItem(QStringLiteral("IdIntegracao"), id);
    const Resposta r = Envia("GET", servicos.ConsultaBoleto() + u'?' + consulta.toString(QUrl::FullyEncoded), {},
                             CnpjCedente(titulos));
    // Thrown rather than returned empty, so that a refused query is not mistaken for an unknown
    // slip.
    if (r.status >= 400)
        throw EPlugBoletoHttp(r.status, QString::fromUtf8(r.corpo));
    const ordered_json resposta = LeResposta(r.corpo);
    const ordered_json* dados = Caminho(resposta, {"_dados"});
    if (!dados || !dados->is_array() || dados->empty())
        return {};
    const ordered_json& primeiro = dados->front();
    return {id, primeiro.contains("situacao") ? TextoJson(primeiro["situacao"]) : QString()};
}

// Links the title to its slip at the service. RegistraInclusao also uses it for a failed slip that
// came back with an id.
void PlugBoleto::GravarIntegracaoTitulo(const QString& idIntegracao, qlonglong titulo, const QString& tipoRemessa)
{
    Executa(db_,
            QStringLiteral("UPDATE VORNA_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = :id, TIPO_REMESSA = :tipo "
                           "WHERE SEQUENCIAL_TITULO_RECEBER = :titulo"),
            {{QStringLiteral("id"), idIntegracao}, {QStringLiteral("tipo"), tipoRemessa}, {QStringLiteral("titulo"), titulo}});
}

// Empty when the account has no row.
QString PlugBoleto::ObterTipoRemessa(double contaCorrente)
{
    const std::vector<QVariant> linha =
        Linha(db_, QStringLiteral("SELECT TIPO_REMESSA FROM VORNA_FIN.CONTA_CORRENTE WHERE SEQUENCIAL_CONTA_CORRENTE = :conta"),
              {{QStringLiteral("conta"), contaCorrente}});
    return linha.empty() ? QString() : linha[0].toString();
}

// Stores the PDF as a new row, first deleting the title's earlier ones when substituir is set.
void PlugBoleto::GravarBoletoTitulo(const DadosBoleto& dados, const QString& origemModulo, bool substituir)
{
    // Tested before the delete below, so an error page in place of a PDF cannot cost the title its
    // stored file.
    if (!dados.arquivoBoleto.startsWith("%PDF-"))
        throw std::runtime_error("O serviço de boletos não devolveu um PDF.");
    QString origem, justificativa;
    if (origemModulo == u"FINANCEIRO")
        origem = QStringLiteral("M");
    else if (origemModulo == u"GESTAO_VENDAS")
        origem = QStringLiteral("A");
    // The justification is kept only for the two modules that have an origin code; for others both
    // fields stay empty.
    if (!origem.isEmpty())
        justificativa = dados.justificativa;
    // The older PDFs go only together with the new one being kept.
    const bool propria = !db_.InTransaction();
    // Inside a caller's transaction nothing is started, committed or rolled back here: that stays
    // with the caller.
    if (propria)
        db_.StartTransaction();
    try {
        if (substituir)
            Executa(db_, QStringLiteral("DELETE FROM VORNA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = :titulo"),
                    {{QStringLiteral("titulo"), dados.sequencialTitulo}});
        const double id = RetornaSequencial(db_, QStringLiteral("VORNA_FIN.SQ_TITULO_RECEBER_BOLETO"));
        data::Params params = Parametros({{QStringLiteral("id"), id},
                                          {QStringLiteral("titulo"), dados.sequencialTitulo},
                                          {QStringLiteral("nome"), dados.nomeArquivo},
                                          {QStringLiteral("origem"), origem},
                                          {QStringLiteral("valor"), dados.valorBoleto},
                                          {QStringLiteral("justificativa"), justificativa}});
        // Bound as a blob because the PDF is binary, unlike the text and number parameters above.
        params.CreateParam(data::ftBlob, QStringLiteral("pdf")).SetAsBlob(dados.arquivoBoleto);
        db_.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIN.TITULO_RECEBER_BOLETO (ID_TITULO_RECEBER_BOLETO, "
                                   "SEQUENCIAL_TITULO_RECEBER, NOME_ARQUIVO, BOLETO_IMPRESSO, USUARIO_CRIACAO, DATA_CRIACAO, "
                                   "ORIGEM, VALOR_BOLETO, JUSTIFICATIVA) VALUES (:id, :titulo, :nome, :pdf, USER, SYSDATE, "
                                   ":origem, :valor, :justificativa)"),
                    params);
        if (propria)
            db_.Commit();
    } catch (...) {
        // Rolls back only a transaction begun here and still open, then passes the error on so
        // that ImprimirBoletos can record it.
        if (propria && db_.InTransaction())
            db_.Rollback();
        throw;
    }
}

// Swallows every exception. IncluiBoleto calls it from inside a handler, where a second error
// would take the place of the one being reported.
void PlugBoleto::GravarHistoricoPlugBoleto(const LogBoletoLinha& linha)
{
    try {
        Executa(db_,
                QStringLiteral("BEGIN VORNA_FIN.PKG_HISTORICO_PLUGBOLETO.INSERIR_LOG(:p_sequencial_titulo_receber, :p_json, "
                               ":p_json_retorno, :p_resultado, :p_mensagem); END;"),
                {{QStringLiteral("p_sequencial_titulo_receber"), linha.sequencialTituloReceber},
                 {QStringLiteral("p_json"), linha.jsonEnvio, true},
                 {QStringLiteral("p_json_retorno"), linha.jsonRetorno, true},
                 {QStringLiteral("p_resultado"), linha.resultado},
                 {QStringLiteral("p_mensagem"), linha.mensagem}});
    } catch (...) {
        // The history is a record of the attempt; its failure does not undo it.
    }
}

// Success needs a "_sucesso" that is neither null nor an empty list: an answer with "_sucesso": []
// counts as ERRO, one with an entry as SUCESSO.
QString PlugBoleto::ObterResultadoInclusao(const ordered_json& resposta)
{
    const ordered_json* sucesso = Caminho(resposta, {"_dados", "_sucesso"});
    return sucesso && !(sucesso->is_array() && sucesso->empty()) && !sucesso->is_null() ? QStringLiteral("SUCESSO")
                                                                                       : QStringLiteral("ERRO");
}

// For answers already judged successful, so a missing list or id is an error and throws. The first
// entry is enough because each request carries one slip.
QString PlugBoleto::ObterIdIntegracaoSucesso(const ordered_json& resposta)
{
    const ordered_json* sucesso = Caminho(resposta, {"_dados", "_sucesso"});
    if (!sucesso || !sucesso->is_array() || sucesso->empty())
        throw std::runtime_error("Resposta de inclusão sem _sucesso.");
    const ordered_json& primeiro = sucesso->front();
    if (!primeiro.is_object() || !primeiro.contains("idintegracao"))
        throw std::runtime_error("Resposta de inclusão sem idintegracao.");
    return TextoJson(primeiro["idintegracao"]);
}

// The id sits one level deeper than on success, in the "_dados" of the first "_falha" entry. Empty
// text means that the service gave the failed slip no id.
QString PlugBoleto::ObterIdIntegracaoFalha(const ordered_json& resposta)
{
    const ordered_json* falha = Caminho(resposta, {"_dados", "_falha"});
    if (!falha || !falha->is_array() || falha->empty())
        return {};
    const ordered_json* id = Caminho(falha->front(), {"_dados", "idintegracao"});
    return id && !id->is_null() ? TextoJson(*id) : QString();
}

// The errors are shown as JSON text without braces: {"campo":"invalido"} becomes
// "campo":"invalido". Braces inside a message are removed too.
QString PlugBoleto::ObterErrosInclusao(const ordered_json& resposta)
{
    const ordered_json* falha = Caminho(resposta, {"_dados", "_falha"});
    if (!falha || !falha->is_array() || falha->empty())
        return {};
    const ordered_json* erros = Caminho(falha->front(), {"_erro", "erros"});
    if (!erros)
        return {};
    QString texto = QString::fromStdString(erros->dump());
    texto.remove(u'{');
    texto.remove(u'}');
    return texto;
}

// An answer without "_dados" throws; one that has it but lacks "protocolo" gives empty text.
QString PlugBoleto::ObterProtocoloImpressao(const ordered_json& resposta)
{
    const ordered_json* dados = Caminho(resposta, {"_dados"});
    if (!dados)
        throw std::runtime_error("Atenção boleto não processado! Objeto _dados não encontrado");
    const ordered_json* protocolo = Caminho(*dados, {"protocolo"});
    return protocolo ? TextoJson(*protocolo) : QString();
}

namespace {

// What the clerk is told of a slip the service refused outright: in the run's
// log when there is one, else in a box.
void RelataRecusaHttp(int status, const QString& nossoNumero, const LogBoleto& log, QStringList& erros)
{
    // Only 400 and 403 have a text for the clerk. For other statuses nothing is added here;
    // IncluiBoleto has already put the body in the history record. With a log the lines are
    // gathered and shown at the end of the run.
    if (status == 400) {
        if (log)
            erros << QStringLiteral("Boleto com o título nosso número %1 não foi incluído. ").arg(nossoNumero)
                  << QStringLiteral("Verifique os campos Cedente Conta Número, Cedente Código Banco e/ou "
                                    "Cedente Convenio Número. Campos Obrigatórios. ");
        else
            ui::MessageDlg(QStringLiteral(" Boleto %1 não Gerado, Verifique os campos Cedente Conta Número, "
                                          "Cedente Código Banco e/ou Cedente Convenio Número. Campos "
                                          "Obrigatórios.")
                               .arg(nossoNumero),
                           ui::mtWarning, ui::mbOK);
    } else if (status == 403) {
        if (log)
            erros << QStringLiteral("Boleto com título nosso número %1 não foi incluído. ").arg(nossoNumero)
                  << QStringLiteral("Número do Banco, Conta e/ou Dígito Verificador Inválidos. ");
        else
            ui::MessageDlg(QStringLiteral(" Boleto %1 não Gerado, Número do Banco, Conta e/ou Dígito "
                                          "Verificador Inválidos. ")
                               .arg(nossoNumero),
                           ui::mtWarning, ui::mbOK);
    }
}

} // namespace

// Tells whether the current title can be skipped. A blank id means no without a request. An id the
// service still knows means yes. An id it answers without data is erased from the title, and the
// slip is sent again.
bool PlugBoleto::JaIncluido(data::DataSet& titulos)
{
    const QString id = Campo(titulos, "ID_INTEGRACAO_PLUGBOLETO").trimmed();
    if (id.isEmpty())
        return false;
    // A refused query throws from here, so the stored id is erased only after an answer that lists
    // no slip.
    if (!ConsultarBoleto(titulos).id_integracao.isEmpty())
        return true;
    // The service no longer knows the slip the title names: it is included anew.
    Executa(db_,
            QStringLiteral("UPDATE VORNA_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = NULL "
                           "WHERE SEQUENCIAL_TITULO_RECEBER = :titulo"),
            {{QStringLiteral("titulo"), titulos.FieldByName(u"SEQUENCIAL_TITULO_RECEBER").AsFloat()}});
    return false;
}

// Handles an answer with a status below 400, which may still report a failure in its body. It
// links the title, fills the history record and adds to the run's report; the caller writes the
// history.
void PlugBoleto::RegistraInclusao(const ordered_json& resposta, data::DataSet& titulos, LogBoletoLinha& historico,
                                  Relato& relato)
{
    const QString nossoNumero = Campo(titulos, "NUMERO_TITULO_BANCO");
    const qlonglong titulo = qlonglong(historico.sequencialTituloReceber);
    // Read before the branch because both a success and a failure with an id store it with the
    // title.
    const QString tipoRemessa = ObterTipoRemessa(titulos.FieldByName(u"SEQ_CONTA_CORRENTE_DEFAULT").AsFloat());
    if (ObterResultadoInclusao(resposta) == u"SUCESSO") {
        const QString linha = QStringLiteral("Boleto com título nosso número %1 foi incluído.").arg(nossoNumero);
        relato.sucessos << linha;
        GravarIntegracaoTitulo(ObterIdIntegracaoSucesso(resposta), titulo, tipoRemessa);
        historico.resultado = QStringLiteral("Sucesso");
        historico.mensagem = linha;
        return;
    }
    // With an id, the error text goes to the history alone; without one it also joins the run's
    // errors, which IncluirBoletos shows or throws at the end.
    const QString falho = ObterIdIntegracaoFalha(resposta);
    const QString textoErro = ObterErrosInclusao(resposta);
    // A failed slip the service still keeps stays linked to its title.
    if (!falho.isEmpty())
        GravarIntegracaoTitulo(falho, titulo, tipoRemessa);
    else
        relato.erros << QStringLiteral("Ocorreu um erro:") + textoErro;
    historico.resultado = QStringLiteral("Erro");
    historico.mensagem = textoErro;
}

// Sends one slip and writes one history record for the attempt, whether it is accepted, refused or
// ends in an exception.
void PlugBoleto::IncluiBoleto(const ordered_json& elemento, data::DataSet& titulos, const ServicosPlugBoleto& servicos,
                              const QString& cnpj, const LogBoleto& log, Relato& relato)
{
    LogBoletoLinha historico;
    historico.sequencialTituloReceber = titulos.FieldByName(u"SEQUENCIAL_TITULO_RECEBER").AsFloat();
    try {
        // An array of one, so the answer's first entry belongs to this title.
        const ordered_json envio = ordered_json::array({elemento});
        // Filled before sending, so that a failed request still leaves in the history what was to
        // be sent.
        historico.jsonEnvio = QString::fromStdString(envio.dump());
        const Resposta r = Envia("POST", servicos.IncluiServicoBoleto(), CorpoLatin1(envio), cnpj);
        historico.jsonRetorno = Texto(r.corpo);
        if (r.status >= 400) {
            historico.resultado = QStringLiteral("Erro");
            historico.mensagem = QString::fromUtf8(r.corpo);
            RelataRecusaHttp(r.status, Campo(titulos, "NUMERO_TITULO_BANCO"), log, relato.erros);
        } else {
            RegistraInclusao(LeResposta(r.corpo), titulos, historico, relato);
        }
    } catch (const std::exception& e) {
        historico.resultado = QStringLiteral("Erro");
        historico.mensagem = QString::fromUtf8(e.what());
        // Written before the rethrow, because the exception leaves IncluirBoletos as well and ends
        // the run.
        GravarHistoricoPlugBoleto(historico);
        throw;
    }
    GravarHistoricoPlugBoleto(historico);
}

void PlugBoleto::IncluirBoletos(data::DataSet& titulos, data::DataSet& observacoes, const LogBoleto& log)
{
    // Comes first, so that with an expired certificate nothing is built or sent.
    VerificarCertificadoBoleto(titulos);
    const QString cnpj = CnpjCedente(titulos);
    const ordered_json lote = MontarJSONBoletos(db_, titulos, observacoes);
    Relato relato;
    // Puts the cursor on the row of the batch's first element; from here rows and elements advance
    // together.
    titulos.First();
    ServicosPlugBoleto servicos(config_);
    servicos.SetProducao(Ambiente(titulos));
    for (const ordered_json& elemento : lote) {
        // Guards against a batch with more elements than rows.
        if (titulos.Eof())
            break;
        if (!JaIncluido(titulos)) {
            IncluiBoleto(elemento, titulos, servicos, cnpj, log, relato);
            Bombeia();
        }
        // Runs for skipped titles too: without it the next element would be sent under the wrong
        // title.
        titulos.Next();
    }
    // With a log, errors come first in red and successes after in green. Without one, the gathered
    // errors are thrown, but only after all the slips have been tried.
    if (log) {
        if (!relato.erros.isEmpty())
            AdicionarLinhaLog(log, relato.erros.join(u'\n'), kVermelho);
        if (!relato.sucessos.isEmpty())
            AdicionarLinhaLog(log, relato.sucessos.join(u'\n'), kVerde);
    } else if (!relato.erros.isEmpty()) {
        throw std::runtime_error(relato.erros.join(u'\n').toStdString());
    }
}

// Discards the slip at the service first and unlinks it in the database after. If the service
// refuses, the exception leaves the title with its id.
void PlugBoleto::DescartarBoleto(data::DataSet& titulos, const QString& idIntegracao)
{
    ServicosPlugBoleto servicos(config_);
    servicos.SetProducao(Ambiente(titulos));
    const ordered_json corpo = ordered_json::array({idIntegracao.toStdString()});
    const Resposta r = Envia("POST", servicos.DescartaServicoBoleto(), CorpoLatin1(corpo), CnpjCedente(titulos));
    if (r.status >= 400)
        throw EPlugBoletoHttp(r.status, QString::fromUtf8(r.corpo));
    // Called for its check alone: an answer it rejects throws here, before the id is erased.
    LeResposta(r.corpo);
    // Selects by the integration id, not by the current row, so each title carrying that id is
    // unlinked.
    Executa(db_, QStringLiteral("UPDATE VORNA_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = NULL "
                                "WHERE ID_INTEGRACAO_PLUGBOLETO = :id"),
            {{QStringLiteral("id"), idIntegracao}});
}

// Gives the service's reason for a failed slip. A refused query or an answer without "motivo"
// gives empty text, so a missing reason does not hold back the discard.
QString PlugBoleto::MotivoDaFalha(const ServicosPlugBoleto& servicos, const QString& id, const QString& cnpj)
{
    QUrlQuery consulta;
    consulta.addQueryItem(QStringLiteral("idIntegracao"), id);
    const Resposta m = Envia("GET", servicos.ConsultaBoleto() + u'?' + consulta.toString(QUrl::FullyEncoded), {}, cnpj);
    if (m.status >= 400)
        return {};
    const ordered_json resposta = LeResposta(m.corpo);
    const ordered_json* d = Caminho(resposta, {"_dados"});
    if (d && d->is_array() && !d->empty() && d->front().contains("motivo"))
        return TextoJson(d->front()["motivo"]);
    return {};
}

// A slip the service could not render is discarded, so that the next run
// includes it again, and the clerk is told why.
void PlugBoleto::DescartaBoletoEmFalha(data::DataSet& titulos, const QString& id, const ServicosPlugBoleto& servicos,
                                       const QString& cnpj, const LogBoleto& log, LogBoletoLinha& historico)
{
    // Asked before the discard, while the service still has the slip to answer about.
    const QString motivo = MotivoDaFalha(servicos, id, cnpj);
    DescartarBoleto(titulos, id);
    if (log)
        AdicionarLinhaLog(log,
                          QStringLiteral("Boleto %1 em situação de Falha: %2").arg(Campo(titulos, "NUMERO_TITULO_BANCO"), motivo),
                          kVermelho);
    else
        ui::MessageDlg(QStringLiteral("Atenção! Boleto em situação de Falha, por favor, verifique os dados do título."),
                       ui::mtWarning, ui::mbOK);
    // The print answer is dropped from the history record; the reason goes in the message, or a
    // general text when there is none.
    historico.jsonRetorno.clear();
    historico.resultado = QStringLiteral("erro");
    historico.mensagem = motivo.isEmpty() ? QStringLiteral("Boleto em situação de Falha")
                                          : QStringLiteral("Boleto em situação de Falha: ") + motivo;
}

QByteArray PlugBoleto::BaixaPdf(const ServicosPlugBoleto& servicos, const QString& protocolo, const QString& cnpj)
{
    // While the service renders the slip the protocol answers something else
    // than the PDF: ask again a few times.
    const int tentativas = std::max(1, config_.tentativasPdf);
    // Makes at least one attempt even if the setting is zero. The wait comes before each attempt
    // but the first: 5 attempts at 1000 ms wait four times, 4 seconds in all besides the requests.
    for (int tentativa = 0; tentativa < tentativas; ++tentativa) {
        if (tentativa > 0)
            Espera(config_.intervaloPdfMs);
        const Resposta arquivo = Envia("GET", servicos.ProtocoloPDF() + protocolo, {}, cnpj);
        // The status alone is not enough, since an answer that the file is still being made can
        // also be a success; the PDF signature decides. An error status is retried like any other
        // answer, while a transport failure throws out of the loop.
        if (arquivo.status < 400 && arquivo.corpo.startsWith("%PDF-"))
            return arquivo.corpo;
    }
    throw std::runtime_error(
        QStringLiteral("O PDF do boleto não ficou disponível após %1 tentativas.").arg(tentativas).toStdString());
}

// Takes one slip from query to stored PDF, filling the history record as it goes so that an
// exception leaves the last step reached in it. The caller writes the record.
void PlugBoleto::ImprimeBoleto(data::DataSet& titulos, const QString& id, const ServicosPlugBoleto& servicos,
                               const QString& cnpj, const Impressao& impressao, LogBoletoLinha& historico)
{
    QUrlQuery consulta;
    consulta.addQueryItem(QStringLiteral("IdIntegracao"), id);
    const QString url = servicos.ConsultaBoleto() + u'?' + consulta.toString(QUrl::FullyEncoded);
    historico.jsonEnvio = url;
    const Resposta r = Envia("GET", url, {}, cnpj);
    historico.jsonRetorno = Texto(r.corpo);
    if (r.status >= 400)
        throw EPlugBoletoHttp(r.status, QString::fromUtf8(r.corpo));
    const ordered_json situacao = LeResposta(r.corpo);
    const ordered_json* dados = Caminho(situacao, {"_dados"});
    // With no entry for the slip, no PDF is requested and nothing is stored.
    if (!dados || !dados->is_array() || dados->empty()) {
        historico.resultado = QStringLiteral("Sucesso");
        return;
    }
    const ordered_json pedido = MontarJSONImpressao(titulos, {id});
    const Resposta solicitacao = Envia("POST", servicos.SolicitandoPDF(), CorpoLatin1(pedido), cnpj);
    // Replaces the query's answer: from here the history shows what the print request returned.
    historico.jsonRetorno = Texto(solicitacao.corpo);
    if (solicitacao.status >= 400)
        throw EPlugBoletoHttp(solicitacao.status, QString::fromUtf8(solicitacao.corpo));
    const QString textoImpressao = QString::fromUtf8(solicitacao.corpo);
    // Searched in the raw body, in capitals, before the protocol is read, because a failed slip is
    // discarded rather than polled for.
    if (textoImpressao.contains(QStringLiteral("FALHA"))) {
        DescartaBoletoEmFalha(titulos, id, servicos, cnpj, impressao.log, historico);
        return;
    }
    // Only leaves a note in the history; the waiting itself is done by BaixaPdf.
    if (textoImpressao.contains(QStringLiteral("PROCESSANDO")))
        historico.mensagem = QStringLiteral("Impressão em processamento");
    const QByteArray pdf = BaixaPdf(servicos, ObterProtocoloImpressao(LeResposta(solicitacao.corpo)), cnpj);
    // Only these two screens keep the PDF in the database; for others it is fetched and not
    // stored.
    if (impressao.origemTela == u"E-DOC" || impressao.origemTela == u"TITULOS_RECEBER") {
        DadosBoleto dadosBoleto;
        dadosBoleto.sequencialTitulo = historico.sequencialTituloReceber;
        dadosBoleto.valorBoleto = titulos.FieldByName(u"VALOR").AsFloat();
        dadosBoleto.arquivoBoleto = pdf;
        dadosBoleto.justificativa = impressao.justificativa;
        dadosBoleto.nomeArquivo =
            QStringLiteral("pb_%1_%2.pdf").arg(QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy")), id);
        // E-DOC replaces the PDFs stored for the title, while TITULOS_RECEBER adds one beside
        // them.
        GravarBoletoTitulo(dadosBoleto, impressao.origemModulo, impressao.origemTela == u"E-DOC");
    }
    historico.resultado = QStringLiteral("Sucesso");
}

void PlugBoleto::ImprimirBoletos(data::DataSet& titulos, const QString& origemModulo, const QString& origemTela,
                                 const QString& justificativa, const LogBoleto& log)
{
    titulos.First();
    ServicosPlugBoleto servicos(config_);
    // Environment and CNPJ are read once, from the first row, and hold for the whole run.
    servicos.SetProducao(Ambiente(titulos));
    const QString cnpj = CnpjCedente(titulos);
    const Impressao impressao{origemModulo, origemTela, justificativa, log};
    for (; !titulos.Eof(); titulos.Next()) {
        const data::Field& campoId = titulos.FieldByName(u"ID_INTEGRACAO_PLUGBOLETO");
        // A title never included has nothing to print; it is passed over without a history record.
        if (campoId.IsNull() || campoId.AsString().trimmed().isEmpty())
            continue;
        LogBoletoLinha historico;
        historico.sequencialTituloReceber = titulos.FieldByName(u"SEQUENCIAL_TITULO_RECEBER").AsFloat();
        // Each title has its own handler, so one that fails is reported and the next is still
        // printed.
        try {
            ImprimeBoleto(titulos, campoId.AsString().trimmed(), servicos, cnpj, impressao, historico);
        } catch (const std::exception& e) {
            historico.resultado = QStringLiteral("Erro");
            historico.mensagem = QString::fromUtf8(e.what());
            if (log)
                AdicionarLinhaLog(log, historico.mensagem, kVermelho);
            else
                ui::MessageDlg(historico.mensagem, ui::mtError, ui::mbOK);
        }
        // Reached after success and failure alike, which gives one record per title handled.
        GravarHistoricoPlugBoleto(historico);
        Bombeia();
    }
}

} // namespace ne::payments::boleto
