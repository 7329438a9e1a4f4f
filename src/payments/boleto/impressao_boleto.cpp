#include "payments/boleto/impressao_boleto.h"
#include "payments/boleto/cobrebemx_local.h"
#include "payments/boleto/preenchimento.h"

#include "core/u_vorna_desktop.h"
#include "payments/boleto/boleto_gravado.h"
#include "payments/boleto/geracao.h"
#include "payments/boleto/homologacao_boleto.h"
#include "payments/boleto/numeracao_boleto.h"
#include "payments/boleto/parametros_geracao.h"
#include "payments/boleto/relatorio_divergencia.h"
#include "payments/boleto/selecao.h"
#include "payments/integracao_rest.h"
#include "platform/report/pdf_merge.h"
#include "platform/report/printing.h"
#include "platform/util/abort.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace ne::payments::boleto {

// What one run carries from title to title.
struct TF_eDocImpressaoBoleto::Execucao {
    QString origem, operacao, justificativa;
    bool regerar = false, enviar = false, somenteLinhaDigitavel = false, somenteGerado = false;
    ParametrosPreenchimento parametros;
    OpcoesGeracao opcoes;
    AvisosNotificacao avisos;
    QStringList lista;           // the slips printed at the end, in title order
    bool imprimirNoFim = false;  // some listed title asked for the print
    bool avisoFalhou = false;    // a notice was not queued: nothing is printed
    bool resultado = true;
};

namespace {

QString Texto(const QVariantMap& linha, const char* coluna)
{
    const QVariant valor = linha.value(QString::fromLatin1(coluna));
    return valor.isNull() ? QString() : valor.toString();
}

QString MensagemDe(const std::exception& erro)
{
    if (const auto* recusa = dynamic_cast<const BoletoRecusado*>(&erro))
        return recusa->Mensagem();
    if (const auto* banco = dynamic_cast<const data::DatabaseError*>(&erro))
        return banco->DatabaseMessage().isEmpty() ? QString::fromUtf8(erro.what()) : banco->DatabaseMessage();
    return QString::fromUtf8(erro.what());
}

ParametrosCobreBemX ParametrosCom(data::Database& db, const QVariantMap& linha, const ParametrosPreenchimento& run,
                                  const QString& nossoNumero)
{
    ParametrosCobreBemX com;
    const std::vector<QVariant> financeiro =
        Linha(db, QStringLiteral("SELECT CAMINHO_IMAGENS_COBREBEMX FROM VORNA_FIN.PARAMETROS WHERE CODIGO_EMPRESA = :empresa"),
              {{QStringLiteral("empresa"), linha.value(QStringLiteral("CODIGO_EMPRESA"))}});
    com.caminhoImagens = financeiro.empty() ? QString() : financeiro[0].toString();
    const QVariantMap agencia = AgenciaBoleto(db, linha.value(QStringLiteral("SEQ_CONTA_CORRENTE_DEFAULT")),
                                              linha.value(QStringLiteral("SEQ_CONTA_CORRESPONDENTE")));
    com.agencia = agencia;
    com.calculoMora = run.calculoMora;
    const int banco = linha.value(QStringLiteral("CODIGO_BANCO")).toInt();
    // The component adds the Caixa's leading digit itself.
    com.numeroBoletoTitulo = banco == 104 ? nossoNumero.mid(1) : nossoNumero;
    com.descontoAbatimentoBoleto = run.descontoAbatimentoBoleto;
    com.htmlBoleto = buscarHtmlBoletoCobreBemX(db, banco);
    com.instrucoesCaixa = run.instrucoes.observacao;
    com.instrucoesTemAbatimento = run.instrucoes.observacaoValorAbatimento;
    return com;
}

} // namespace

TF_eDocImpressaoBoleto::TF_eDocImpressaoBoleto(data::Database& db, ui::PromptService& prompts, AbaGerenciador aba)
    : db_(db), prompts_(prompts), aba_(aba)
{
}

void TF_eDocImpressaoBoleto::Mensagem(const QString& texto, ui::MsgDlgType icone)
{
    ui::Prompt prompt;
    prompt.text = texto;
    prompt.icon = icone;
    prompt.unattended = ui::mrOk;
    prompts_.Ask(prompt);
}

void TF_eDocImpressaoBoleto::NovaPastaExecucao()
{
    core::RemoveTemporariosAntigos(QStringLiteral("boletos-??????"), 24);
    QTemporaryDir pasta(QDir(QDir::tempPath()).filePath(QStringLiteral("boletos-XXXXXX")));
    // The merged file is opened by another program after the run: it stays.
    pasta.setAutoRemove(false);
    pastaExecucao_ = pasta.isValid() ? pasta.path() : QDir::tempPath();
}

bool TF_eDocImpressaoBoleto::GerenciarGeracaoBoleto(TOperacaoBoleto operacao, bool enviar, bool somenteLinhaDigitavel,
                                                    bool somenteGerado)
{
    const bool titulos = operacao == opVisualizar && aba_ == AbaGerenciador::NFSe;
    const QString origem = titulos ? QStringLiteral("M") : QStringLiteral("A");
    const QString codigo = operacao == opVisualizar ? QStringLiteral("I") : QStringLiteral("N");
    return GerarBoleto(origem, codigo, 0, QDate::currentDate(), {}, false, enviar, somenteLinhaDigitavel, somenteGerado);
}

bool TF_eDocImpressaoBoleto::ChecaTitulos(const QList<QVariantMap>& linhas, bool somenteLinhaDigitavel)
{
    const QVariantMap& primeira = linhas.first();
    if (Texto(primeira, "SUPPLIER_CODIGO_AUTORIZACAO").trimmed().isEmpty()) {
        if (primeira.value(QStringLiteral("CODIGO_BANCO")).isNull()) {
            Mensagem(QStringLiteral("O título referente a nota ") + Texto(primeira, "NOTA_SAIDA") +
                         QStringLiteral(" não esta relacionado a nenhum banco!"),
                     ui::mtError);
            return false;
        }
        if (primeira.value(QStringLiteral("CONTA_CORRENTE_DEFAULT")).isNull()) {
            Mensagem(QStringLiteral("Não existe Conta Corrente cadastrada no título e nenhuma conta default neste banco!"),
                     ui::mtError);
            return false;
        }
    }
    // Every title is approved before the first slip is made, so a refusal
    // leaves no part of the run behind.
    if (!somenteLinhaDigitavel)
        for (const QVariantMap& linha : linhas)
            if (Texto(linha, "SITUACAO_APROVACAO") != u"A") {
                Mensagem(QStringLiteral("Atenção! Não é permitido gerar Boleto de Títulos a Receber originados de Notas "
                                        "de Saída não autorizada!"),
                         ui::mtError);
                return false;
            }
    return true;
}

bool TF_eDocImpressaoBoleto::GerarBoleto(const QString& origem, const QString& operacao, int opcaoValor,
                                         const QDate& dataBase, const QString& justificativa, bool regerar,
                                         bool enviar, bool somenteLinhaDigitavel, bool somenteGerado)
{
    NovaPastaExecucao();
    Execucao execucao;
    execucao.origem = origem;
    execucao.operacao = operacao;
    execucao.justificativa = justificativa;
    execucao.regerar = regerar;
    execucao.enviar = enviar;
    execucao.somenteLinhaDigitavel = somenteLinhaDigitavel;
    execucao.somenteGerado = somenteGerado;
    execucao.avisos.logGerenciador = logGerenciador;
    execucao.avisos.prompts = &prompts_;
    try {
        const bool listaNotas = aba_ == AbaGerenciador::NFe || aba_ == AbaGerenciador::NFSe;
        const QList<QVariantMap> linhas =
            SelecionaTitulosBoleto(db_, listaNotas ? TextoSelecao::Avulso : TextoSelecao::Laser,
                                   origem == u"A" ? OrigemSelecao::Notas : OrigemSelecao::Titulos,
                                   {opcaoValor, dataBase});
        if (linhas.isEmpty()) {
            Mensagem(QStringLiteral("Não há boletos a serem impressos!"), ui::mtError);
            return false;
        }
        if (!ChecaTitulos(linhas, somenteLinhaDigitavel))
            return false;
        execucao.parametros = ParametrosGeracao(db_, linhas.first());
        execucao.parametros.opcaoValor = opcaoValor;
        execucao.opcoes.origem = origem;
        execucao.opcoes.justificativa = justificativa;
        execucao.opcoes.enviar = enviar;
        execucao.opcoes.somenteLinhaDigitavel = somenteLinhaDigitavel;
        execucao.opcoes.pasta = pastaExecucao_;
        execucao.opcoes.idSerasaPefinItem = ID_SERASA_PEFIN_ITEM;
        for (const QVariantMap& linha : linhas)
            if (!TrataTitulo(execucao, linha))
                execucao.resultado = false;
    } catch (const ui::PromptFailure&) {
        throw;  // an unattended road was stopped: its caller tells
    } catch (const EAbort&) {
        return false;  // a message below was already shown
    } catch (const std::exception& erro) {
        Mensagem(MensagemDe(erro), ui::mtError);
        return false;
    }
    if (execucao.imprimirNoFim && !execucao.avisoFalhou && Faturamento == 0)
        execucao.resultado = ImprimeBoletosGerados(execucao.lista) && execucao.resultado;
    return execucao.resultado;
}

bool TF_eDocImpressaoBoleto::TrataTitulo(Execucao& execucao, const QVariantMap& linha)
{
    const double titulo = linha.value(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).toDouble();
    bool listar = true;
    bool notificar = execucao.enviar;
    if (execucao.origem == u"A" && execucao.enviar &&
        linha.value(QStringLiteral("NAO_EMITE_BOLETO_FATURAMENTO")).toInt() == 1) {
        // The species issues no slip at invoicing: it is kept, not sent.
        listar = false;
        notificar = false;
    } else if (apenasSeNaoExistir_ && existeBoletoGerado(db_, titulo)) {
        listar = false;
    } else {
        execucao.imprimirNoFim = true;
    }
    // A title paying a supplier keeps its slip, and so do the titles after it.
    if (!Texto(linha, "SUPPLIER_CODIGO_AUTORIZACAO").trimmed().isEmpty())
        execucao.regerar = false;

    bool ok = true;
    QString caminho;
    if (!execucao.regerar) {
        caminho = carregarBoleto(titulo);
        if (!caminho.isEmpty() && execucao.operacao == u"N" &&
            !GerarNotificacaoEnvioBoleto(db_, titulo, caminho, notificar, execucao.avisos)) {
            ok = false;
            execucao.avisoFalhou = true;
            execucao.regerar = false;
        }
    }
    if (execucao.regerar || (caminho.isEmpty() && !execucao.somenteGerado)) {
        QString gerado;
        ok = GeraTitulo(execucao, linha, notificar, gerado) && ok;
        if (gerado.isEmpty())
            listar = false;
        caminho = gerado;
    } else if (caminho.isEmpty()) {
        listar = false;
    }
    if (listar)
        execucao.lista << caminho;
    return ok;
}

void TF_eDocImpressaoBoleto::ImprimeCobreBemX(const QVariantMap& linha, const ParametrosPreenchimento& doTitulo,
                                             const QString& nossoNumero)
{
    // Without the station's component the module's own takes its place,
    // drawing over the title's account and bank.
    if (!cobreBemX) {
        if (pastaExecucao_.isEmpty())
            NovaPastaExecucao();
        CobreBemXLocal local(PreencheTitulo(linha, doTitulo), pastaExecucao_);
        imprimirBoletoCobreBemX(local, linha, ParametrosCom(db_, linha, doTitulo, nossoNumero));
        return;
    }
    imprimirBoletoCobreBemX(*cobreBemX, linha, ParametrosCom(db_, linha, doTitulo, nossoNumero));
}

// A slip of an account whose homologated setup changed is refused with the
// differences printed; a warning of the homologation is shown and the slip
// goes on.
bool TF_eDocImpressaoBoleto::HomologacaoPermiteBoleto(const QVariantMap& linha, const ParametrosPreenchimento& doTitulo,
                                                     double titulo)
{
    const AvisoHomologacao aviso = validarHomologacaoBoleto(db_, OrigemHomologacao(linha, doTitulo));
    if (aviso.divergencia) {
        Mensagem(QStringLiteral("Chave inválida! Não é possível gerar o boleto porque a parametrização homologada foi "
                                "alterada!"),
                 ui::mtError);
        const std::vector<QVariant> usuario = Linha(db_, QStringLiteral("SELECT USER FROM DUAL"));
        prompts_.ShowModal(
            QStringLiteral("Divergências Homologação Boleto"),
            [&] {
                Pr_ImprimeDivergenciaHomologacao(db_, aviso.conta, aviso.especie, titulo,
                                                 usuario.empty() ? QString() : usuario[0].toString());
                return int(ui::mrOk);
            },
            ui::mrCancel);
        return false;
    }
    if (!aviso.mensagem.isEmpty()) {
        ui::Prompt prompt;
        prompt.text = aviso.mensagem;
        prompt.caption = aviso.titulo;
        prompt.icon = ui::mtWarning;
        prompt.unattended = ui::mrOk;
        prompts_.Ask(prompt);
    }
    return true;
}

bool TF_eDocImpressaoBoleto::GeraTitulo(Execucao& execucao, const QVariantMap& linha, bool notificar,
                                        QString& caminho)
{
    const double titulo = linha.value(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).toDouble();
    const QString nossoNumero = gerarNossoNumero(db_, titulo);
    verificarFaixaNossoNumero(db_, prompts_, BancoNossoNumero(linha), ContaNossoNumero(linha));
    const QVariantMap cobranca = ParametrosCobranca(db_, linha.value(QStringLiteral("EMPRESA_LOCAL")),
                                                    ContaNossoNumero(linha),
                                                    linha.value(QStringLiteral("ID_ESPECIE_COBRANCA")));
    const ParametrosPreenchimento doTitulo = ParametrosDoTitulo(db_, linha, execucao.parametros, nossoNumero);

    if (linha.value(QStringLiteral("UTILIZA_COBREBEMX")).toInt() == 1) {
        // The component prints the slip itself; nothing is stored or listed,
        // and the run goes on with the next title.
        ImprimeCobreBemX(linha, doTitulo, nossoNumero);
        return true;
    }
    if (!HomologacaoPermiteBoleto(linha, doTitulo, titulo))
        return false;

    // No transaction is open while the PIX service is asked.
    const std::optional<BoletoParaGravar> gravar = MontaBoleto(db_, linha, doTitulo, cobranca, execucao.opcoes);
    if (!gravar) {
        Mensagem(QStringLiteral("Boleto do título ") + Texto(linha, "NUMERO_TITULO") +
                     QStringLiteral(" não gerado: o PIX não retornou o QR Code."),
                 ui::mtWarning);
        return false;
    }
    db_.InOneTransaction([&] { gravarBoletoGerado(db_, *gravar); });
    caminho = gravar->caminho;
    // Titles of invoices announce the slip as stored; loose titles the new file.
    const bool notificado = GerarNotificacaoEnvioBoleto(db_, titulo, execucao.origem == u"A" ? QString() : caminho,
                                                        notificar, execucao.avisos);
    if (!notificado && execucao.origem == u"A") {
        execucao.avisoFalhou = true;
        return false;
    }
    return true;
}

QString TF_eDocImpressaoBoleto::carregarBoleto(double titulo)
{
    if (pastaExecucao_.isEmpty())
        NovaPastaExecucao();
    const QString pasta = QDir(pastaExecucao_).filePath(QString::number(titulo, 'f', 0));
    if (!QDir().mkpath(pasta))
        return {};
    return boleto::carregarBoleto(db_, titulo, pasta);
}

bool TF_eDocImpressaoBoleto::ImprimeBoletoGerado(double titulo, bool visualizar)
{
    const QString caminho = carregarBoleto(titulo);
    if (caminho.isEmpty())
        return false;
    return visualizar ? core::AbreArquivo(caminho) : core::ImprimeArquivo(caminho);
}

bool TF_eDocImpressaoBoleto::ImprimeBoletosGerados(const QStringList& boletos)
{
    QStringList arquivos;
    for (const QString& boleto : boletos)
        if (!boleto.isEmpty())
            arquivos << boleto;
    if (arquivos.isEmpty()) {
        Mensagem(QStringLiteral("Nenhum Boleto a Ser Impresso!"), ui::mtInformation);
        return true;
    }
    try {
        const std::vector<QVariant> preferencia =
            Linha(db_, QStringLiteral("SELECT MODO_EMISSAO_DOCUMENTO_EDOC FROM VORNA_RH.FUNCIONARIO "
                                      "WHERE TRIM(USERNAME) = TRIM(USER)"));
        const bool visualizar = !preferencia.empty() && preferencia[0].toString().trimmed() == u"V";
        if (pastaExecucao_.isEmpty())
            NovaPastaExecucao();
        // A slip with nothing drawn on it is no slip to hand the customer.
        for (const QString& arquivo : arquivos)
            if (!report::PdfHasDrawnPage(arquivo)) {
                Mensagem(QStringLiteral("O boleto %1 veio vazio e não foi mostrado.").arg(QFileInfo(arquivo).fileName()),
                         ui::mtError);
                return false;
            }
        const QString juntado = QDir(pastaExecucao_).filePath(QStringLiteral("Merge.pdf"));
        report::MergePdfFiles(arquivos, juntado);
        const bool mostrado =
            visualizar || Imprimir == 0 ? core::AbreArquivo(juntado) : core::ImprimeArquivo(juntado);
        if (mostrado)
            return true;
        // Nothing here opens or prints them: the clerk keeps the file.
        const std::optional<QString> destino = report::AskPdfFile(QStringLiteral("Boletos"));
        if (!destino)
            return false;
        QFile::remove(*destino);
        if (!QFile::copy(juntado, *destino)) {
            Mensagem(QStringLiteral("Não foi possível gravar os boletos em %1.").arg(*destino), ui::mtError);
            return false;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace ne::payments::boleto
