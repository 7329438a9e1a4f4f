/*
 * Checks whether the slip parameters of an account and collection species still match those that
 * were homologated. While the account is in homologation, each check stores a newly enciphered key
 * with a history entry; once homologated, the stored key is compared with today's and the
 * differences are written as rows. These rows are tied to account, species and title, and are the
 * only link between the validation and the later question whether divergences exist. Each
 * validation first removes the rows of its own title.
 */
#include "payments/boleto/homologacao_boleto.h"

#include "payments/integracao_rest.h"

namespace ne::payments::boleto {
namespace {

// The account, species and title a check is about.
struct Alvo {
    // Null or missing columns read as 0, the same as these defaults.
    double conta = 0, especie = 0, titulo = 0;
};

// The correspondent account is used only when it is neither null nor 0: with correspondent 0 and
// default account 12 the check is about account 12.
Alvo AlvoDe(const OrigemChaveBoleto& origem)
{
    const QVariant correspondente = origem.boleto.value(QStringLiteral("SEQ_CONTA_CORRESPONDENTE"));
    Alvo alvo;
    alvo.conta = !correspondente.isNull() && correspondente.toDouble() != 0
                     ? correspondente.toDouble()
                     : origem.boleto.value(QStringLiteral("SEQ_CONTA_CORRENTE_DEFAULT")).toDouble();
    alvo.especie = origem.boleto.value(QStringLiteral("ID_ESPECIE_COBRANCA")).toDouble();
    alvo.titulo = origem.boleto.value(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).toDouble();
    return alvo;
}

// Only this account's, species' and title's rows: other users' checks keep
// theirs for their reports.
void ExcluirDivergencias(data::Database& db, const Alvo& alvo)
{
    Executa(db,
            QStringLiteral("DELETE FROM VORNA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO WHERE SEQUENCIAL_CONTA_CORRENTE = :conta "
                           "AND ID_ESPECIE_COBRANCA = :especie AND SEQUENCIAL_TITULO_RECEBER = :titulo"),
            {{QStringLiteral("conta"), alvo.conta}, {QStringLiteral("especie"), alvo.especie},
             {QStringLiteral("titulo"), alvo.titulo}});
}

// Writes the same three keys that ExcluirDivergencias deletes by, so repeating a check replaces
// its rows and does not pile them up.
void RegistrarDivergencia(data::Database& db, const Alvo& alvo, const DivergenciaHomologacao& divergencia)
{
    Executa(db,
            QStringLiteral("INSERT INTO VORNA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO (SEQUENCIAL_CONTA_CORRENTE, "
                           "ID_ESPECIE_COBRANCA, SEQUENCIAL_TITULO_RECEBER, CAMPO_ALTERADO, VALOR_ANTIGO, VALOR_NOVO) "
                           "VALUES (:conta, :especie, :titulo, :campo, :antigo, :novo)"),
            {{QStringLiteral("conta"), alvo.conta}, {QStringLiteral("especie"), alvo.especie},
             {QStringLiteral("titulo"), alvo.titulo}, {QStringLiteral("campo"), divergencia.campo},
             {QStringLiteral("antigo"), divergencia.valorAntigo}, {QStringLiteral("novo"), divergencia.valorNovo}});
}

// Stores the key and then records the event in the history. An empty HOMOLOGADO becomes '0', so
// the account stays in homologation, and a value already there is kept. Date and user are those of
// the database session.
void GravarChave(data::Database& db, const Alvo& alvo, double id, const QString& versao, const QString& cifrada)
{
    bool numero = false;
    // A version that is not a whole number is stored as 1: "2" stays "2", while "x" becomes "1".
    const int versaoNumero = versao.toInt(&numero);
    Executa(db,
            QStringLiteral("UPDATE VORNA_FIN.HOMOLOGACAO_BOLETO SET CHAVE_BOLETO = :chave, "
                           "HOMOLOGADO = COALESCE(NULLIF(HOMOLOGADO, ''), '0'), DATA_CHAVE_BOLETO = SYSDATE, "
                           "USUARIO_CHAVE_BOLETO = USER, VERSAO_CHAVE_BOLETO = :versao WHERE ID_HOMOLOGACAO_BOLETO = :id"),
            {{QStringLiteral("chave"), cifrada, true},
             {QStringLiteral("versao"), QString::number(numero ? versaoNumero : 1)},
             {QStringLiteral("id"), id}});
    const double historico = RetornaSequencial(db, QStringLiteral("VORNA_FIN.SQ_HISTORICO_HOMOLOGACAO"));
    Executa(db,
            QStringLiteral("INSERT INTO VORNA_FIN.HISTORICO_HOMOLOGACAO (ID_HISTORICO_HOMOLOGACAO, "
                           "SEQUENCIAL_CONTA_CORRENTE, ID_ESPECIE_COBRANCA, TIPO, SEQUENCIAL_TITULO_RECEBER, USUARIO, "
                           "DATA) VALUES (:id, :conta, :especie, 'B', :titulo, USER, SYSDATE)"),
            {{QStringLiteral("id"), historico}, {QStringLiteral("conta"), alvo.conta},
             {QStringLiteral("especie"), alvo.especie}, {QStringLiteral("titulo"), alvo.titulo}});
}

} // namespace

// An empty result means there is nothing to tell the user, either because nothing was compared or
// because the comparison gave no warning.
AvisoHomologacao validarHomologacaoBoleto(data::Database& db, const OrigemChaveBoleto& origem)
{
    const Alvo alvo = AlvoDe(origem);
    // Done before the early returns below, so differences from an earlier check do not outlive it
    // even when this time nothing is compared.
    ExcluirDivergencias(db, alvo);
    const std::vector<QVariant> linha =
        Linha(db,
              QStringLiteral("SELECT ID_HOMOLOGACAO_BOLETO, HOMOLOGADO, CHAVE_BOLETO, VERSAO_CHAVE_BOLETO "
                             "FROM VORNA_FIN.HOMOLOGACAO_BOLETO WHERE SEQUENCIAL_CONTA_CORRENTE = :conta "
                             "AND ID_ESPECIE_COBRANCA = :especie"),
              {{QStringLiteral("conta"), alvo.conta}, {QStringLiteral("especie"), alvo.especie}});
    if (linha.empty() || linha[0].toDouble() == 0)
        return {};  // an account without homologation gets no comparison
    const double id = linha[0].toDouble();
    const QString homologado = linha[1].toString().trimmed();
    QString versao = linha[3].toString().trimmed();
    // A homologation without a version, or with "0", counts as layout 1, the one for which a key
    // is built.
    if (versao.isEmpty() || versao == u"0")
        versao = QStringLiteral("1");
    // Other layouts build no key: an empty one is stored, nothing compared.
    const QString chave = versao == u"1" ? montarChaveBoleto(origem) : QString();

    // As long as HOMOLOGADO is empty or "0", every check overwrites the stored key, so the key in
    // force at approval is that of the last slip checked.
    if (homologado.isEmpty() || homologado == u"0") {
        // Enciphering is an argument of the call and so runs before GravarChave: when no cipher
        // key is set it raises, and neither the key nor the history is written.
        GravarChave(db, alvo, id, versao, chave.isEmpty() ? QString() : CifraChaveHomologacao(chave));
        return {QStringLiteral("ATENÇÃO! Conta Corrente em Homologação!"), QStringLiteral(".:: Advertência ::.")};
    }
    if (versao != u"1")
        return {};
    // A null stored key is passed on as empty text and still goes through the comparison; it is
    // not taken as a match.
    const ComparacaoChave comparacao = compararChaveBoleto(linha[2].toString(), chave);
    // The differences are recorded before the warning is looked at, so they are in the table when
    // the user is told of them.
    for (const DivergenciaHomologacao& divergencia : comparacao.divergencias)
        RegistrarDivergencia(db, alvo, divergencia);
    if (comparacao.aviso.isEmpty())
        return {};
    // Only this result also carries the flag, the account and the species, which lets the caller
    // tell a divergence from the homologation notice above.
    return {comparacao.aviso, QStringLiteral(".:: Erro ::."), true, alvo.conta, alvo.especie};
}

// Answers from the rows the last validation left, so it has to run after it and with the same
// account that AlvoDe chose, which is the correspondent one when the title has it.
bool existeDivergenciaHomologacao(data::Database& db, double contaCorrente, double especie, double titulo)
{
    return !Linha(db,
                  QStringLiteral("SELECT 1 FROM VORNA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO WHERE SEQUENCIAL_CONTA_CORRENTE "
                                 "= :conta AND ID_ESPECIE_COBRANCA = :especie AND SEQUENCIAL_TITULO_RECEBER = :titulo"),
                  {{QStringLiteral("conta"), contaCorrente}, {QStringLiteral("especie"), especie},
                   {QStringLiteral("titulo"), titulo}})
                .empty();
}

} // namespace ne::payments::boleto
