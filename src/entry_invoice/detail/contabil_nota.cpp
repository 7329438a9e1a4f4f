#include "entry_invoice/detail/contabil_nota.h"

#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/record/consulta.h"

#include "platform/data/query.h"
#include "platform/ui/db_controls.h"

namespace ne::entry_invoice {

ContabilNota::ContabilNota(TF_Nota_Entrada_Detalhe_Novo& form) : QObject(&form), f_(form)
{
    QWidget* aba = f_.tbsContabil;
    auto* lbEmpenho = new ui::Label(aba, QStringLiteral("lbEmpenho"), QStringLiteral("Empenho"));
    lbEmpenho->SetBounds(8, 8, 70, 16);
    DBEdit23 = new ui::DBEdit(aba, QStringLiteral("DBEdit23"), f_.DS_Nota, QStringLiteral("CODIGO_EMPENHO"));
    DBEdit23->SetBounds(80, 4, 70, 22);
    DBTextEmpenho = new ui::DBText(aba, QStringLiteral("DBTextEmpenho"), f_.DS_Nota, QStringLiteral("DESCRICAO_EMPENHO"));
    DBTextEmpenho->SetBounds(156, 8, 260, 16);
    auto* lbObjeto = new ui::Label(aba, QStringLiteral("lbObjetoCusto"), QStringLiteral("Objeto Custo"));
    lbObjeto->SetBounds(430, 8, 80, 16);
    DBEdit24 = new ui::DBEdit(aba, QStringLiteral("DBEdit24"), f_.DS_Nota, QStringLiteral("CODIGO_OBJETO_CUSTO"));
    DBEdit24->SetBounds(512, 4, 70, 22);
    DBTextObjetoCusto = new ui::DBText(aba, QStringLiteral("DBTextObjetoCusto"), f_.DS_Nota,
                                       QStringLiteral("DESCRICAO_OBJETO_CUSTO"));
    DBTextObjetoCusto->SetBounds(588, 8, 260, 16);
    DBEdit23->OnExit = [this] { DBEdit23Exit(); };
    DBEdit24->OnExit = [this] { DBEdit24Exit(); };
}

void ContabilNota::DBEdit23Exit()
{
    if (!f_.Editando())
        return;
    data::Query& nota = *f_.MainTable;
    const QVariant codigo = nota.FieldByName(u"CODIGO_EMPENHO").Value();
    const std::vector<QVariant> empenho =
        PrimeiraLinha(QStringLiteral("SELECT E.DESCRICAO, E.ATIVO, E.TIPO_EMPENHO_FINANCEIRO FROM VORNA_GER.EMPENHO E "
                                     "WHERE E.CODIGO_EMPENHO = :CODIGO"),
                      {{"CODIGO", codigo}});
    nota.FieldByName(u"DESCRICAO_EMPENHO").SetValue(empenho.empty() ? QVariant() : empenho[0]);
    if (codigo.isNull())
        return;
    const bool unificado = f_.Estado.plano_contas_unificado == 1;
    if (unificado)
        verifica_conta_contabil(codigo);
    // A code not registered passes: the distribution checks it again.
    if (empenho.empty())
        return;
    if (empenho[1].toInt() == 0)
        f_.Recusa(unificado ? QStringLiteral("Conta Contábil Desativada!!") : QStringLiteral("Empenho Desativado!!"),
                  DBEdit23, 0);
    if (empenho[2].toInt() == 0)
        f_.Recusa(unificado ? QStringLiteral("Conta Contábil não ativada para Financeiro!!")
                            : QStringLiteral("Empenho não ativado para Financeiro!!"),
                  DBEdit23, 0);
}

void ContabilNota::DBEdit24Exit()
{
    if (!f_.Editando())
        return;
    data::Query& nota = *f_.MainTable;
    const QVariant codigo = nota.FieldByName(u"CODIGO_OBJETO_CUSTO").Value();
    const std::vector<QVariant> objeto =
        PrimeiraLinha(QStringLiteral("SELECT O.DESCRICAO, O.ATIVO FROM VORNA_GER.OBJETO_CUSTO O "
                                     "WHERE O.CODIGO_OBJETO_CUSTO = :CODIGO"),
                      {{"CODIGO", codigo}});
    nota.FieldByName(u"DESCRICAO_OBJETO_CUSTO").SetValue(objeto.empty() ? QVariant() : objeto[0]);
    if (!codigo.isNull() && (objeto.empty() || objeto[1].toInt() == 0))
        f_.Recusa(QStringLiteral("Objeto de Custo não esta Ativo!!"), DBEdit24, 0);
}

void ContabilNota::verifica_conta_contabil(const QVariant& codigoEmpenho)
{
    f_.GaranteEdicao();
    data::Query& nota = *f_.MainTable;
    // The commitment's account of the company or of a company it is a branch of, and its cost objects.
    const std::vector<QVariant> conta = PrimeiraLinha(
        QStringLiteral("SELECT COUNT(O.CODIGO_OBJETO_CUSTO), MIN(O.CODIGO_OBJETO_CUSTO), MIN(G.DESCRICAO) "
                       "FROM VORNA_GER.EMPENHO E "
                       "JOIN VORNA_FIS.CONTA_CONTABIL C ON C.CONTA = E.CODIGO_EMPENHO "
                       "LEFT JOIN VORNA_FIS.CONTA_CONTABIL_OBJETO_CUSTO O ON O.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL "
                       "LEFT JOIN VORNA_GER.OBJETO_CUSTO G ON G.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO "
                       "WHERE E.CODIGO_EMPENHO = :CODIGO AND (C.CODIGO_EMPRESA = :EMPRESA OR C.CODIGO_EMPRESA IN "
                       "(SELECT F.CODIGO_EMPRESA FROM VORNA_FIS.FILIAL F WHERE F.CODIGO_EMPRESA_FILIAL = :EMPRESA)) "
                       "GROUP BY C.CODIGO_CONTA_CONTABIL"),
        {{"CODIGO", codigoEmpenho}, {"EMPRESA", nota.FieldByName(u"CODIGO_EMPRESA").Value()}});
    if (conta.empty()) {
        // No account, no cost centre: the invoice carries no cost object.
        nota.FieldByName(u"CODIGO_OBJETO_CUSTO").Clear();
        nota.FieldByName(u"DESCRICAO_OBJETO_CUSTO").Clear();
        DBEdit24->SetReadOnly(true);
        return;
    }
    if (conta[0].toInt() == 1) {
        nota.FieldByName(u"CODIGO_OBJETO_CUSTO").SetValue(conta[1]);
        nota.FieldByName(u"DESCRICAO_OBJETO_CUSTO").SetValue(conta[2]);
        DBEdit24->SetReadOnly(true);
    } else if (f_.Situacao() != u"F") {
        DBEdit24->SetReadOnly(false);
    }
}

} // namespace ne::entry_invoice
