#include "entry_invoice/item/grupo_pis_cofins_ipi.h"

#include "entry_invoice/item/impostos_do_item.h"
#include "forms/pesquisa_global.h"
#include "platform/data/field.h"

namespace ne::entry_invoice {
namespace {

// The search dialog over `sql`; the chosen code, Null when none.
QVariant Escolhe(ui::DBEdit* edit, const QString& sql, int resultado, int pesquisa)
{
    edit->SetFocus();
    return forms::F_PesquisaGlobal2->Open(sql, resultado, pesquisa, 1, forms::pgWordSearch);
}

// The credits of a CFOP list: the dialog takes no parameters, so the code
// goes in as the digits of the number it is, never as the text typed.
QString CreditosDoCfop(const char* tabela, const char* tabelaCfop, const char* coluna, const QString& cfop)
{
    bool numero = false;
    const qlonglong codigo = cfop.trimmed().toLongLong(&numero);
    return QStringLiteral("SELECT /*PRG #1757*/ T.CODIGO_CREDITO \"Código\", T.DESCRICAO \"Descrição\"\n"
                          "  FROM VORNA_FIS.%1 T JOIN VORNA_FIS.%2 C ON C.%3 = T.CODIGO_CREDITO\n"
                          " WHERE C.CODIGO_NATUREZA_OPERACAO = '%4'\n ORDER BY T.CODIGO_CREDITO")
        .arg(QString::fromLatin1(tabela), QString::fromLatin1(tabelaCfop), QString::fromLatin1(coluna),
             numero ? QString::number(codigo) : QString());
}

} // namespace

GrupoPisCofinsIpi::GrupoPisCofinsIpi(ImpostosDoItem& item) : item_(item)
{
    auto& f = item_.form;
    LigaPesquisa(f.DBEdit49, f.b_base_credito, [this] { PesquisaBaseCredito(); });
    LigaPesquisa(f.DBEdit50, f.b_tipo_credito, [this] { PesquisaTipoCredito(); });
    LigaPesquisa(f.DBEdit51, f.b_sit_pis_cofins, [this] { PesquisaCstPisCofins(); });
    LigaPesquisa(f.DBEdit38, f.SpeedButton11, [this] { PesquisaCstIpi(); });
}

void GrupoPisCofinsIpi::PesquisaBaseCredito()
{
    auto& f = item_.form;
    const QVariant codigo =
        Escolhe(f.DBEdit49,
                CreditosDoCfop("BASE_CREDITO_PIS_COFINS", "BASE_CREDITO_CFOP", "CODIGO_BASE_CREDITO",
                               item_.Campo(u"CODIGO_NATUREZA_OPERACAO").AsString()),
                1, 2);
    if (codigo.isNull() || !item_.Editando())
        return;
    item_.Grava(u"CODIGO_BASE_CREDITO", codigo);
    f.DBEdit49Exit();
}

void GrupoPisCofinsIpi::PesquisaTipoCredito()
{
    auto& f = item_.form;
    const QVariant codigo =
        Escolhe(f.DBEdit50,
                CreditosDoCfop("TIPO_CREDITO_PIS_COFINS", "TIPO_CREDITO_CFOP", "CODIGO_TIPO_CREDITO",
                               item_.Campo(u"CODIGO_NATUREZA_OPERACAO").AsString()),
                1, 2);
    if (codigo.isNull() || !item_.Editando())
        return;
    item_.Grava(u"CODIGO_TIPO_CREDITO", codigo);
    f.DBEdit50Exit();
}

void GrupoPisCofinsIpi::PesquisaCstPisCofins()
{
    auto& f = item_.form;
    const QVariant codigo = Escolhe(
        f.DBEdit51,
        QStringLiteral("SELECT /*PRG #4489*/ CST.CODIGO_SITUACAO_PIS_COFINS \"Código\", CST.DESCRICAO \"Descrição\"\n"
                       "  FROM VORNA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS CST WHERE CST.OPERACAO = 'E'\n"
                       " ORDER BY 1"),
        1, 2);
    if (codigo.isNull() || !item_.Editando())
        return;
    item_.Grava(u"SITUACAO_TRIBUTARIA_PIS", codigo);
    f.DBEdit51Exit();
}

void GrupoPisCofinsIpi::PesquisaCstIpi()
{
    auto& f = item_.form;
    const QVariant codigo = Escolhe(
        f.DBEdit38,
        QStringLiteral("SELECT /*PRG #1757*/ DESCRICAO \"Descrição\", CODIGO_SITUACAO_IPI \"Código\"\n"
                       "  FROM VORNA_FIS.SITUACAO_TRIBUTARIA_IPI WHERE OPERACAO = 'E' ORDER BY DESCRICAO"),
        2, 1);
    if (codigo.isNull() || !item_.Editando())
        return;
    item_.Grava(u"SITUACAO_TRIBUTARIA_IPI", codigo);
    f.DBEdit38Exit();
}

} // namespace ne::entry_invoice
