/*
 * Chooses one of four SQL texts for listing duplicatas and returns it without running it.
 * SqlImpressaoDuplicata reads the newest exit note of the invoices under key 7, gathers how its
 * load list was sold, lets EscolheConsultaDuplicata pick the listing and TextoConsultaDuplicata
 * write it. The returned text reads its notes from key 8, so that key must be filled before the
 * text is opened, while key 7 must be filled before the choice is made.
 */
#include "edoc/boletos/consulta_duplicata.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "platform/data/database.h"
#include "platform/data/params.h"

namespace ne::edoc::boletos {
namespace {

data::Database& BancoDuplicatas()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("duplicatas do gerenciador de e-documentos"));
}

// The columns every listing gives the routines, one row per duplicata.
const QString kColunasDuplicata = QStringLiteral(
    "S.SEQUENCIAL_NOTA_SAIDA, S.NOTA_SAIDA, S.CODIGO_EMPRESA, S.CODIGO_CLIENTE, C.RAZAO_SOCIAL, C.CGC, ");

} // namespace

// Works on plain values, with no database access. For FRIG with `marchant` 0 and `distribuir`
// empty, a `representantesTipo3` of 2 gives SemTitulo and 0 gives MetodoC; with `distribuir` "C"
// or `marchant` 1 the result is Marchant whatever the type 3 count. Case and outer blanks in the
// two texts don't matter.
ConsultaDuplicata EscolheConsultaDuplicata(const QString& ramo, int marchant, const QString& distribuir,
                                           int representantesTipo3)
{
    const QString r = ramo.trimmed().toUpper();
    if (r != u"FRIG" && r != u"SOAP")
        return ConsultaDuplicata::Padrao;
    // Both conditions must hold to leave the merchant listing; the type 3 count is looked at only
    // inside this branch.
    if (marchant <= 0 && distribuir.trimmed().toUpper() != u"C")
        return representantesTipo3 > 0 ? ConsultaDuplicata::SemTitulo : ConsultaDuplicata::MetodoC;
    return ConsultaDuplicata::Marchant;
}

QString TextoConsultaDuplicata(ConsultaDuplicata consulta)
{
    // This piece ends the select list and also carries the FROM, so an extra column has to go in
    // before it. Its inner joins give one row per title: a note with three titles yields three
    // rows, one without titles none. The customer is left-joined, so a note without a customer row
    // still appears.
    const QString titulos = QStringLiteral(
        "T.NUMERO_TITULO, T.DATA_VENCIMENTO, T.VALOR FROM VORNA_MAT.NOTA_SAIDA S "
        "JOIN VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER R ON R.SEQUENCIAL_NOTA_SAIDA = S.SEQUENCIAL_NOTA_SAIDA "
        "JOIN VORNA_FIN.TITULO_RECEBER T ON T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER "
        "LEFT JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = S.CODIGO_CLIENTE ");
    const QString chave =
        QStringLiteral("WHERE S.SEQUENCIAL_NOTA_SAIDA IN (SELECT NUMERO FROM VORNA.CLAUSULA_IN WHERE CHAVE = 8) ");
    switch (consulta) {
    case ConsultaDuplicata::Padrao:
        return QStringLiteral("SELECT ") + kColunasDuplicata + titulos + chave +
               QStringLiteral("ORDER BY S.NOTA_SAIDA, T.DATA_VENCIMENTO");
    case ConsultaDuplicata::MetodoC:
        return QStringLiteral("SELECT ") + kColunasDuplicata + titulos + chave +
               QStringLiteral("ORDER BY S.SEQUENCIAL_ROMANEIO, S.NOTA_SAIDA, T.DATA_VENCIMENTO");
    // No title table is joined, so a note without titles is listed too, but one without its
    // NOTA_FISCAL row is not. The aliases repeat the title column names, so a reader finds the
    // same fields as in the other listings.
    case ConsultaDuplicata::SemTitulo:
        // The representative bills the customer himself: one duplicata of
        // the note's value, due on the exit.
        return QStringLiteral("SELECT ") + kColunasDuplicata +
               QStringLiteral("S.NOTA_SAIDA NUMERO_TITULO, N.DATA_SAIDA_ENTRADA DATA_VENCIMENTO, N.VALOR_TOTAL VALOR "
                              "FROM VORNA_MAT.NOTA_SAIDA S "
                              "JOIN VORNA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = S.ID_NOTA_FISCAL "
                              "LEFT JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = S.CODIGO_CLIENTE ") +
               chave + QStringLiteral("ORDER BY S.SEQUENCIAL_ROMANEIO, S.NOTA_SAIDA");
    // Adds the representative's code, which leads the sort. The order is left-joined, so a note
    // without an order stays in the list with that code null.
    case ConsultaDuplicata::Marchant:
        return QStringLiteral("SELECT ") + kColunasDuplicata +
               QStringLiteral("P.CODIGO_REPRESENTANTE, ") + titulos +
               QStringLiteral("LEFT JOIN VORNA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = S.SEQUENCIAL_PEDIDO ") + chave +
               QStringLiteral("ORDER BY P.CODIGO_REPRESENTANTE, S.NOTA_SAIDA, T.DATA_VENCIMENTO");
    }
    // Reached only by a value outside the enum, since the four cases return.
    return {};
}

QString SqlImpressaoDuplicata()
{
    // The newest exit note of the listed invoices, its load list and how
    // that load list was sold.
    const std::vector<QVariant> linha = BancoDuplicatas().SelectRow(
        QStringLiteral(
            "SELECT S.CODIGO_EMPRESA, R.DISTRIBUIR, S.SEQUENCIAL_ROMANEIO, "
            "(SELECT COUNT(*) FROM VORNA_VEN.PEDIDO P JOIN VORNA_FIN.REPRESENTANTE RP "
            "ON RP.CODIGO_REPRESENTANTE = P.CODIGO_REPRESENTANTE JOIN VORNA_FIN.CLIENTE CL "
            "ON CL.CODIGO_CLIENTE = P.CODIGO_CLIENTE AND CL.ID_ENTIDADE = RP.ID_ENTIDADE "
            "JOIN VORNA_FIN.TIPO_COMISSAO TC ON TC.ID_TIPO_COMISSAO = RP.ID_TIPO_COMISSAO "
            "WHERE P.SEQUENCIAL_ROMANEIO = S.SEQUENCIAL_ROMANEIO AND TC.COMPOSICAO = 'R') MARCHANT "
            "FROM VORNA_MAT.NOTA_SAIDA S LEFT JOIN VORNA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = S.SEQUENCIAL_ROMANEIO "
            "WHERE S.ID_NOTA_FISCAL IN (SELECT NUMERO FROM VORNA.CLAUSULA_IN WHERE CHAVE = 7) "
            "ORDER BY S.SEQUENCIAL_NOTA_SAIDA DESC"),
        {});
    // Without a note there is no company to choose by, so the caller gets an empty text and must
    // test for it before opening a query.
    if (linha.empty())
        return {};
    int tipo3 = 0;
    // A note without a load list keeps `tipo3` at 0, and its `marchant` count and DISTRIBUIR come
    // out as 0 and null; a FRIG company then gets MetodoC.
    if (!linha[2].isNull()) {
        data::Params p;
        p.CreateParam(data::ftFloat, QStringLiteral("ROMANEIO")).SetAsFloat(linha[2].toDouble());
        // Q_VerificaMarchant: the load list's orders of a representative
        // with commission type 3.
        const std::vector<QVariant> contagem = BancoDuplicatas().SelectRow(
            QStringLiteral("SELECT COUNT(*) QUANTIDADE FROM VORNA_VEN.PEDIDO P JOIN VORNA_FIN.REPRESENTANTE RP "
                           "ON RP.CODIGO_REPRESENTANTE = P.CODIGO_REPRESENTANTE "
                           "WHERE P.SEQUENCIAL_ROMANEIO = :ROMANEIO AND RP.ID_TIPO_COMISSAO = 3"),
            p);
        tipo3 = contagem.empty() ? 0 : contagem[0].toInt();
    }
    // The indexes follow the select list above: 0 company, 1 DISTRIBUIR, 2 load list, 3 MARCHANT.
    // The newest note alone decides, and its listing serves the whole selection.
    return TextoConsultaDuplicata(EscolheConsultaDuplicata(core::RamoAtividadeEmpresa(linha[0].toDouble()),
                                                           linha[3].toInt(), linha[1].toString(), tipo3));
}

} // namespace ne::edoc::boletos
