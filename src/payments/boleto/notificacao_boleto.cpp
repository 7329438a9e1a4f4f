#include "payments/boleto/notificacao_boleto.h"

#include "forms/notify.h"
#include "payments/boleto/boleto_gravado.h"
#include "payments/integracao_rest.h"
#include "platform/data/query.h"

#include <QFileInfo>

namespace ne::payments::boleto {
namespace {

const char* const kDadosEmail =
    "SELECT P.ENVIAR_EMAIL_BOLETO, P.ID_AUTO_TEXTO, AT.ASSUNTO, AT.MENSAGEM, PN.REMETENTE_DEFAULT, C.ID_ENTIDADE,\n"
    "       C.RAZAO_SOCIAL, C.CGC CLIENTE_CNPJ, AT.ID_PROCESSO_NOTIFICACAO, T.CODIGO_EMPRESA,\n"
    "       T.SEQUENCIAL_TITULO_RECEBER, EM.CGC EMPRESA_CNPJ, EM.RAZAO_SOCIAL EMPRESA_RAZAO_SOCIAL,\n"
    "       EM.ENDERECO EMPRESA_ENDERECO, EM.CEP EMPRESA_CEP, EM.UF EMPRESA_UF, EM.CIDADE EMPRESA_CIDADE,\n"
    "       NS.NOTA_SAIDA, NS.SERIE, T.DATA_VENCIMENTO\n"
    "  FROM VORNA_FIN.TITULO_RECEBER T\n"
    "  JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = T.CODIGO_CLIENTE\n"
    "  JOIN VORNA_FIN.PARAMETROS P ON P.CODIGO_EMPRESA = T.CODIGO_EMPRESA AND P.ENVIAR_EMAIL_BOLETO = 1\n"
    "  JOIN VORNA_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = T.CODIGO_EMPRESA\n"
    "  LEFT JOIN VORNA.AUTO_TEXTO AT ON AT.ID_AUTO_TEXTO = P.ID_AUTO_TEXTO\n"
    "  LEFT JOIN VORNA.PROCESSO_NOTIFICACAO PN ON PN.ID_PROCESSO_NOTIFICACAO = AT.ID_PROCESSO_NOTIFICACAO\n"
    "  LEFT JOIN (SELECT R.SEQUENCIAL_TITULO_RECEBER, MIN(R.SEQUENCIAL_NOTA_SAIDA) SEQUENCIAL_NOTA_SAIDA\n"
    "               FROM VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER R WHERE R.SEQUENCIAL_NOTA_SAIDA IS NOT NULL\n"
    "              GROUP BY R.SEQUENCIAL_TITULO_RECEBER) R ON R.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER\n"
    "  LEFT JOIN VORNA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA\n"
    " WHERE T.SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER";

void Avisa(AvisosNotificacao& avisos, const QString& log, const QString& aviso = {})
{
    if (avisos.logGerenciador) {
        avisos.logGerenciador(log);
        return;
    }
    if (!avisos.prompts)
        return;
    ui::Prompt prompt;
    prompt.text = aviso.isEmpty() ? log : aviso;
    prompt.icon = ui::mtWarning;
    prompt.unattended = ui::mrOk;
    avisos.prompts->Ask(prompt);
}

} // namespace

QString emailsFinanceirosEntidade(data::Database& db, const QVariant& idEntidade)
{
    data::Query q;
    q.SetDatabase(&db);
    q.SQL().SetText(QStringLiteral("SELECT EE.EMAIL FROM VORNA_VEN.ENTIDADE_EMAIL EE WHERE EE.ID_ENTIDADE = :id_entidade "
                                   "AND EE.TIPO_MAIL = 'FI' ORDER BY EE.ID_ENTIDADE_EMAIL"));
    q.ParamByName(u"id_entidade").SetAsFloat(idEntidade.toDouble());
    q.Open();
    QStringList emails;
    for (; !q.Eof(); q.Next())
        if (!q.Fields(0).AsString().trimmed().isEmpty())
            emails << q.Fields(0).AsString().trimmed();
    return emails.join(u';');
}

namespace {

QString TextoDe(data::Query& dados, const char* nome)
{
    const QVariant v = dados.FieldByName(QString::fromLatin1(nome)).Value();
    return v.isNull() ? QString() : v.toString();
}

// Tells once per invoice of the run which address is missing.
void AvisaSemEndereco(data::Query& dados, bool semRemetente, bool semDestinatario, AvisosNotificacao& avisos)
{
    const QString nota = TextoDe(dados, "NOTA_SAIDA") + QStringLiteral(" série ") + TextoDe(dados, "SERIE");
    if (avisos.notasAvisadas.contains(nota))
        return;
    avisos.notasAvisadas.insert(nota);
    if (semRemetente)
        Avisa(avisos, QStringLiteral("É necessário informar o email do remetente(Processo Notificação 1) para a NFe ") + nota);
    if (semDestinatario)
        Avisa(avisos, QStringLiteral("É necessário informar o email do destinatário(Grupo Financeiro dos "
                                     "emails da Entidade) para a NFe ") +
                          nota);
}

// The e-mail of the title's slip, its text's tags filled from the title,
// its client and its company.
std::shared_ptr<forms::TNotificacoes> NotificacaoDoTitulo(data::Query& dados, double titulo, const QString& remetente,
                                                          const QString& destinatarios)
{
    const auto campo = [&dados](const char* nome) { return dados.FieldByName(QString::fromLatin1(nome)).Value(); };
    auto notificacao = std::make_shared<forms::TNotificacoes>();
    notificacao->chave = titulo;
    notificacao->tabela = QStringLiteral("VORNA_FIN.TITULO_RECEBER");
    notificacao->remetente = remetente;
    notificacao->destinatario = destinatarios;
    notificacao->assunto = campo("ASSUNTO");
    notificacao->mensagem = campo("MENSAGEM");
    notificacao->nome = campo("RAZAO_SOCIAL");
    notificacao->codigoEmpresa = campo("CODIGO_EMPRESA");
    notificacao->idProcesso = campo("ID_PROCESSO_NOTIFICACAO");
    forms::TEntidade& entidade = *notificacao->Entidade;
    entidade.idEntidade = campo("ID_ENTIDADE");
    for (const char* tag : {"EMPRESA_CNPJ", "EMPRESA_RAZAO_SOCIAL", "EMPRESA_ENDERECO", "EMPRESA_CEP", "EMPRESA_UF",
                            "EMPRESA_CIDADE", "CLIENTE_CNPJ"})
        entidade.adicionarTag(QStringLiteral("<%1>").arg(QLatin1String(tag)), campo(tag));
    entidade.adicionarTag(QStringLiteral("<CLIENTE_RAZAO_SOCIAL>"), campo("RAZAO_SOCIAL"));
    // The client's open titles and credit are the delivery's to fill.
    for (const char* tag : {"CLIENTE_LISTA_ATRASADOS", "CLIENTE_TOTAL_ATRASADOS", "CLIENTE_LISTA_VENCER",
                            "CLIENTE_TOTAL_VENCER", "CLIENTE_LISTA_ABERTOS", "CLIENTE_TOTAL_ABERTOS",
                            "CLIENTE_LIMITE_CREDITO", "CLIENTE_SALDO_LIMITE_CREDITO"})
        entidade.adicionarTag(QStringLiteral("<%1>").arg(QLatin1String(tag)), QString());
    entidade.adicionarTag(QStringLiteral("<TITULO_DATA_VENCIMENTO>"),
                          dados.FieldByName(QStringLiteral("DATA_VENCIMENTO")).AsDateTime().date().toString(
                              QStringLiteral("dd/MM/yyyy")));
    entidade.adicionarTag(QStringLiteral("<TITULO_NUMERO_NOTA>"), TextoDe(dados, "NOTA_SAIDA"));
    return notificacao;
}

// The slip's file goes with the e-mail, and its name in the text.
void AnexaBoleto(forms::TNotificacoes& notificacao, const QString& anexo, forms::TF_Notify& composer)
{
    if (anexo.isEmpty())
        return;
    auto arquivo = std::make_shared<forms::TAnexo>();
    arquivo->nomeArquivo = QFileInfo(anexo).fileName();
    arquivo->caminhoArquivo = anexo;
    arquivo->tamanhoArquivo = composer.getTamanhoArquivoFormatado(anexo);
    notificacao.ListaAnexos.push_back(arquivo);
    notificacao.Entidade->adicionarTag(QStringLiteral("<LISTA_ANEXO>"), arquivo->nomeArquivo);
}

} // namespace

bool GerarNotificacaoEnvioBoleto(data::Database& db, double titulo, const QString& caminho, bool enviar,
                                 AvisosNotificacao& avisos)
{
    if (!enviar)
        return true;
    // A company that does not send its slips by e-mail has nothing to queue.
    if (Linha(db,
              QStringLiteral("SELECT P.ENVIAR_EMAIL_BOLETO FROM VORNA_FIN.TITULO_RECEBER T JOIN VORNA_FIN.PARAMETROS P "
                             "ON P.CODIGO_EMPRESA = T.CODIGO_EMPRESA WHERE T.SEQUENCIAL_TITULO_RECEBER = :titulo "
                             "AND P.ENVIAR_EMAIL_BOLETO = 1"),
              {{QStringLiteral("titulo"), titulo}})
            .empty())
        return true;
    data::Query dados;
    dados.SetDatabase(&db);
    dados.SQL().SetText(QString::fromLatin1(kDadosEmail));
    dados.ParamByName(u"SEQUENCIAL_TITULO_RECEBER").SetAsFloat(titulo);
    dados.Open();
    if (dados.Eof()) {
        Avisa(avisos, QStringLiteral("Esta empresa não está com parâmetros de Notificação configurados."),
              QStringLiteral("ATENÇÃO! Esta empresa não está com parâmetros de Notificação configurados."));
        return false;
    }
    const QString destinatarios = emailsFinanceirosEntidade(db, dados.FieldByName(QStringLiteral("ID_ENTIDADE")).Value());
    const QString remetente = TextoDe(dados, "REMETENTE_DEFAULT").trimmed();
    if (destinatarios.trimmed().isEmpty() || remetente.isEmpty()) {
        // Nothing was queued: the caller must know, even when the warning
        // for this invoice was already given in the run.
        AvisaSemEndereco(dados, remetente.isEmpty(), destinatarios.trimmed().isEmpty(), avisos);
        return false;
    }
    const std::shared_ptr<forms::TNotificacoes> notificacao = NotificacaoDoTitulo(dados, titulo, remetente, destinatarios);
    forms::TF_Notify composer;
    AnexaBoleto(*notificacao, caminho.isEmpty() ? carregarBoleto(db, titulo) : caminho, composer);
    return composer.notificar({notificacao});
}

} // namespace ne::payments::boleto
