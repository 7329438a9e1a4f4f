#include "entry_invoice/detail/titulos_pagar_nota.h"

#include "entry_invoice/detail/comissao_nota.h"
#include "entry_invoice/detail/custo_nota.h"
#include "entry_invoice/detail/detalhes_nota.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_grid.h"

namespace ne::entry_invoice {

QString SelectTitulosPagarNota()
{
    // A title with a due-date link of the invoice settles it by the link's
    // amount; the invoice's own payables by their whole amount.
    return QStringLiteral(
        "SELECT V.*, V.VALOR VALOR_TITULO, "
        "(SELECT SUM(P.VALOR) FROM VORNA_FIN.TITULO_PAGAR P WHERE P.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA "
        "AND NOT EXISTS (SELECT 1 FROM VORNA_MAT.VENCIMENTOS_NOTA L WHERE L.SEQUENCIAL_NOTA_ENTRADA = "
        "P.SEQUENCIAL_NOTA_ENTRADA AND L.SEQUENCIAL_TITULO_PAGAR = P.SEQUENCIAL_TITULO_PAGAR)) VALOR_TOTAL "
        "FROM VORNA_FIN.V_TITULO_PAGAR V WHERE V.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA "
        "AND NOT EXISTS (SELECT 1 FROM VORNA_MAT.VENCIMENTOS_NOTA L WHERE L.SEQUENCIAL_NOTA_ENTRADA = "
        "V.SEQUENCIAL_NOTA_ENTRADA AND L.SEQUENCIAL_TITULO_PAGAR = V.SEQUENCIAL_TITULO_PAGAR) "
        "UNION ALL "
        "SELECT V.*, VN.VALOR_PAGO VALOR_TITULO, "
        "(SELECT SUM(L.VALOR_PAGO) FROM VORNA_MAT.VENCIMENTOS_NOTA L JOIN VORNA_FIN.TITULO_PAGAR P "
        "ON P.SEQUENCIAL_TITULO_PAGAR = L.SEQUENCIAL_TITULO_PAGAR "
        "WHERE L.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA) VALOR_TOTAL "
        "FROM VORNA_MAT.VENCIMENTOS_NOTA VN "
        "JOIN VORNA_FIN.V_TITULO_PAGAR V ON V.SEQUENCIAL_TITULO_PAGAR = VN.SEQUENCIAL_TITULO_PAGAR "
        "WHERE VN.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA "
        "ORDER BY DATA_VENCIMENTO, SEQUENCIAL_TITULO_PAGAR");
}

BotoesTituloPagar RegraBotoesTituloPagar(bool listaVazia, bool impostoRetido, bool creditoIcmsAtivoPermanente)
{
    if (listaVazia || creditoIcmsAtivoPermanente)
        return {};
    return {true, !impostoRetido};
}

BotoesTituloPagar BotoesDoTituloAtual(const TF_Nota_Entrada_Detalhe_Novo& form)
{
    data::Query& titulos = *form.Q_Titulo_Pagar;
    if (form.MainTable->FieldByName(u"ORIGEM").AsString() == u"R")
        return {};
    const bool vazia = !titulos.Active() || titulos.IsEmpty();
    return RegraBotoesTituloPagar(vazia, !vazia && !titulos.FieldByName(u"SEQUENCIAL_TRIBUTACAO_ENTRADA").IsNull(),
                                  form.Estado.v_credito_icms_ativo_permanente != 0);
}

void MontaListaTitulosPagar(TF_Nota_Entrada_Detalhe_Novo& f)
{
    ui::DBGrid& grade = *f.grdTitulos;
    grade.SetReadOnly(true);
    grade.AddColumn(QStringLiteral("DATA_VENCIMENTO"), QStringLiteral("Vencimento"), 100);
    grade.AddColumn(QStringLiteral("NUMERO_TITULO"), QStringLiteral("Título"), 140);
    grade.AddColumn(QStringLiteral("CIFRA"), QStringLiteral("Moeda"), 60);
    grade.AddColumn(QStringLiteral("MORA_DIARIA"), QStringLiteral("Mora Diária"), 100);
    grade.AddColumn(QStringLiteral("MULTA"), QStringLiteral("Multa"), 100);
    grade.AddColumn(QStringLiteral("VALOR_TITULO"), QStringLiteral("Valor"), 120)
        .SetSummary(ui::SummaryKind::Sum, QStringLiteral("#,##0.00"));
    grade.SetFooterVisible(true);

    f.Q_Titulo_Pagar->AfterOpen = [](data::DataSet& q) {
        for (const char16_t* valor : {u"VALOR", u"VALOR_TITULO", u"VALOR_PAGO", u"VALOR_TOTAL", u"DESPESAS",
                                      u"ABATIMENTO", u"DESCONTO", u"MULTA", u"MORA_DIARIA"})
            q.FieldByName(valor).SetDisplayFormat(QStringLiteral(",0.00"));
    };
    // The buttons follow the payable the user is on, under the same rule the
    // financial distribution and the expense contract apply.
    f.Q_Titulo_Pagar->AfterScroll = [&f](data::DataSet&) {
        if (!f.MainTable->Active() || f.Situacao() == u"F")
            return;
        if (f.Detalhes && f.Detalhes->Custo)
            f.Detalhes->Custo->AtualizaBotoesTitulos();
        if (f.Comissao)
            f.Comissao->controlaBotoesTitulosPagar();
    };

    MenuTitulosPagar(f, grade);
    grade.OnDblClick = [&f] {
        if (f.b_modifica_vencimento->Enabled())
            f.b_modifica_vencimento->Click();
    };
}

void MenuTitulosPagar(TF_Nota_Entrada_Detalhe_Novo& f, ui::DBGrid& grade)
{
    const auto clicaSeHabilitado = [](ui::Button* botao) {
        return [botao] {
            if (botao->Enabled())
                botao->Click();
        };
    };
    MenuDaGrade(grade, "PopupMenu3",
                {{"Adiciona3", "Adiciona", "Ins", clicaSeHabilitado(f.b_add_vencimento)},
                 {"Modifica3", "Modifica", "Enter", clicaSeHabilitado(f.b_modifica_vencimento)},
                 {"Exclui3", "Exclui", "Ctrl+Del", clicaSeHabilitado(f.b_exclui_vencimento)}});
}

} // namespace ne::entry_invoice
