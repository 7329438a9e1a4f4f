/*
 * Issues the slips of a list of titles, one row at a time. For each row the run's parameters are
 * completed with the title's own values, the homologation key is checked, the slip is built with
 * its PIX code and PDF, and the result is stored and then announced. The row decides which account
 * applies: a correspondent bank takes the place of the title's own. Building writes nothing to the
 * database itself, so a title given up for lack of a PIX code leaves no stored slip.
 */
#include "payments/boleto/geracao.h"

#include "payments/boleto/boleto_gravado.h"
#include "payments/boleto/homologacao_boleto.h"
#include "payments/boleto/instrucoes_titulo.h"
#include "payments/boleto/selecao.h"
#include "payments/integracao_rest.h"

namespace ne::payments::boleto {
namespace {

// The check writes to the database even when it has nothing to say. A message is only shown: the
// answer from Ask is dropped and the slip goes on whatever it is.
void AvisaHomologacao(data::Database& db, ui::PromptService& prompts, const QVariantMap& linha,
                      const ParametrosPreenchimento& doTitulo)
{
    const AvisoHomologacao aviso = validarHomologacaoBoleto(db, OrigemHomologacao(linha, doTitulo));
    if (aviso.mensagem.isEmpty())
        return;
    ui::Prompt prompt;
    prompt.text = aviso.mensagem;
    prompt.caption = aviso.titulo;
    prompt.icon = ui::mtWarning;
    prompt.unattended = ui::mrOk;
    prompts.Ask(prompt);
}

// Uses the database's clock, so that stations with different clocks agree; the station's own is
// used only when the query gives no row.
QDateTime AgoraNoServidor(data::Database& db)
{
    const std::vector<QVariant> agora = Linha(db, QStringLiteral("SELECT SYSDATE FROM DUAL"));
    return agora.empty() ? QDateTime::currentDateTime() : agora[0].toDateTime();
}

} // namespace

QVariant BancoNossoNumero(const QVariantMap& linha)
{
    const QVariant correspondente = linha.value(QStringLiteral("BANCO_CORRESPONDENTE"));
    return correspondente.isNull() ? linha.value(QStringLiteral("CODIGO_BANCO")) : correspondente;
}

// Decides by the correspondent bank's column, exactly as BancoNossoNumero does, so that bank and
// account come from the same side.
QVariant ContaNossoNumero(const QVariantMap& linha)
{
    return linha.value(QStringLiteral("BANCO_CORRESPONDENTE")).isNull()
               ? linha.value(QStringLiteral("SEQ_CONTA_CORRENTE_DEFAULT"))
               : linha.value(QStringLiteral("SEQ_CONTA_CORRESPONDENTE"));
}

// Fills a copy of the run's parameters, so the number, agency and instructions of one title never
// reach the next.
ParametrosPreenchimento ParametrosDoTitulo(data::Database& db, const QVariantMap& linha,
                                           const ParametrosPreenchimento& parametros, const QString& nossoNumero)
{
    ParametrosPreenchimento doTitulo = parametros;
    doTitulo.numeroBoletoTitulo = nossoNumero;
    doTitulo.agencia = AgenciaBoleto(db, linha.value(QStringLiteral("SEQ_CONTA_CORRENTE_DEFAULT")),
                                     linha.value(QStringLiteral("SEQ_CONTA_CORRESPONDENTE")));
    doTitulo.instrucoes = InstrucoesDoTitulo(db, linha, parametros.metodoFaturamento, parametros.opcaoValor,
                                             parametros.dadosCedente.value(QStringLiteral("CGC")).toString());
    return doTitulo;
}

// Takes the agency and the bank's remark from the same filled parameters the slip is built with,
// so the key describes the slip about to be issued.
OrigemChaveBoleto OrigemHomologacao(const QVariantMap& linha, const ParametrosPreenchimento& doTitulo)
{
    OrigemChaveBoleto origem;
    origem.boleto = linha;
    origem.dadosAgencia = DadosAgenciaBoleto(doTitulo.agencia);
    origem.postoAgencia = doTitulo.agencia.value(QStringLiteral("POSTO_AGENCIA")).toString();
    origem.observacaoBoleto = doTitulo.instrucoes.observacaoBruta;
    // An unset parameter leaves the text empty, which the key keeps apart from a parameter set to
    // 0, written "0".
    if (doTitulo.imprimeComprovanteEntrega)
        origem.imprimeComprovanteEntrega = QString::number(*doTitulo.imprimeComprovanteEntrega);
    origem.descontoAbatimentoBoleto = QString::number(doTitulo.descontoAbatimentoBoleto);
    return origem;
}

std::optional<BoletoParaGravar> MontaBoleto(data::Database& db, const QVariantMap& linha,
                                            const ParametrosPreenchimento& doTitulo, const QVariantMap& cobranca,
                                            const OpcoesGeracao& opcoes)
{
    TgbTitulo titulo = PreencheTitulo(linha, doTitulo);
    titulo.TipoImpressaoBoleto = cobranca.value(QStringLiteral("IMPRIME_BOLETO")).toInt();
    titulo.QRCodePix().Clear();
    // With PIX on, the location is requested before the PDF is written, so a refused request
    // leaves no file behind. With PIX off, Gerar is set to 0, which also keeps the PIX data out of
    // what is stored below.
    if (cobranca.value(QStringLiteral("QR_CODE_GERAR")).toInt() == 1) {
        PreenchePix(titulo, linha, cobranca, AgoraNoServidor(db));
        const pix::TQrCodePIX& pix = titulo.GerarLocationPix();
        if (pix.QrCode.isEmpty() || pix.idLocation.isEmpty())
            return std::nullopt;
    } else {
        titulo.EmissaoQrCode().Gerar = 0;
    }

    // The title's key serves twice: as text it is handed to GerarPDF, as a number it identifies
    // the slip to store.
    const QString chave = linha.value(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).toString();
    BoletoParaGravar gravar;
    gravar.titulo = chave.toDouble();
    gravar.linhaDigitavel = titulo.CodigoBarra().LinhaDigitavel;
    // The same lines go into the PDF and into the stored slip, so both show the same instructions.
    gravar.mensagens = titulo.Instrucoes;
    gravar.caminho = titulo.GerarPDF(chave, gravar.mensagens, opcoes.pasta);
    gravar.origem = opcoes.origem;
    gravar.justificativa = opcoes.justificativa;
    // Read back from the slip and not from the collection parameters, so the PIX key and code are
    // stored only if the slip still offers PIX after filling.
    if (titulo.EmissaoQrCode().Gerar == 1) {
        gravar.chavePix = titulo.EmissaoQrCode().ChavePIX;
        gravar.pix = titulo.QRCodePix();
    }
    gravar.linhas = doTitulo.instrucoes.LinhasGravadas();
    gravar.valor = linha.value(QStringLiteral("VALOR")).toDouble();
    gravar.localPagamento = titulo.LocalPagamento;
    gravar.idSerasaPefinItem = opcoes.idSerasaPefinItem;
    return gravar;
}

std::vector<BoletoGerado> GeraBoletos(data::Database& db, ui::PromptService& prompts, const QList<QVariantMap>& linhas,
                                      const ParametrosPreenchimento& parametros, const OpcoesGeracao& opcoes,
                                      AvisosNotificacao& avisos)
{
    std::vector<BoletoGerado> gerados;
    for (const QVariantMap& linha : linhas) {
        // A row without an approval value is refused like one not approved, since only "A" passes.
        // The test runs row by row, so slips of earlier rows have already been stored when it
        // raises.
        if (linha.value(QStringLiteral("SITUACAO_APROVACAO")).toString() != u"A" && !opcoes.somenteLinhaDigitavel)
            throw BoletoRecusado(QStringLiteral("Atenção! Não é permitido gerar Boleto de Títulos a Receber originados "
                                                "de Notas de Saída não autorizada!"));
        const ParametrosPreenchimento doTitulo =
            ParametrosDoTitulo(db, linha, parametros, linha.value(QStringLiteral("NUMERO_TITULO_BANCO")).toString());
        // The collection parameters are those of the account that numbers the slip, so a title
        // with a correspondent bank follows the correspondent account's PIX setting.
        const QVariantMap cobranca =
            ParametrosCobranca(db, linha.value(QStringLiteral("EMPRESA_LOCAL")), ContaNossoNumero(linha),
                               linha.value(QStringLiteral("ID_ESPECIE_COBRANCA")));
        // Comes before the slip is built, so the user is warned even about a title that then gets
        // no slip for lack of a PIX code.
        AvisaHomologacao(db, prompts, linha, doTitulo);
        const std::optional<BoletoParaGravar> gravar = MontaBoleto(db, linha, doTitulo, cobranca, opcoes);
        if (!gravar)
            continue;
        // Must come before the notice: for origin "A" no path is passed on, and the notice relies
        // on the slip already stored.
        gravarBoletoGerado(db, *gravar);

        // notificado starts as true and can turn false only for origin "A"; for other origins the
        // notice's result is dropped.
        BoletoGerado gerado;
        gerado.titulo = gravar->titulo;
        gerado.caminho = gravar->caminho;
        gerado.linhaDigitavel = gravar->linhaDigitavel;
        // Titles of invoices announce the slip as stored, and an incomplete
        // set-up counts against the run; loose titles announce the new file.
        if (opcoes.origem == u"A")
            gerado.notificado = GerarNotificacaoEnvioBoleto(db, gravar->titulo, {}, opcoes.enviar, avisos);
        else
            GerarNotificacaoEnvioBoleto(db, gravar->titulo, gravar->caminho, opcoes.enviar, avisos);
        gerados.push_back(gerado);
    }
    return gerados;
}

} // namespace ne::payments::boleto
