/*
 * Fills the invoice window's GTA tab with fields bound to the invoice row, and decides whether the
 * tab is shown. A state can be typed or picked from a search; both ways end in edtUFGTAExit, which
 * brings the state's name into the row. AtualizaAba asks the database through ExigeGTA, so it sees
 * the items as stored there.
 */
#include "entry_invoice/detail/guia_transito_nota.h"

#include "forms/form_building.h"
#include "entry_invoice/detail/documento_fiscal.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/record/consulta.h"

#include "forms/pesquisa_global.h"
#include "platform/data/query.h"

namespace ne::entry_invoice {

GuiaTransitoNota::GuiaTransitoNota(TF_Nota_Entrada_Detalhe_Novo& form) : form_(form)
{
    QWidget* aba = form.tbsGTA;
    edtNumeroGTA = forms::CampoRotulado(aba, "edtNumeroGTA", "Número GTA", form.DS_Nota, "GTA_NUMERO", 8, 8, 140);
    edtSerieGTA = forms::CampoRotulado(aba, "edtSerieGTA", "Série GTA", form.DS_Nota, "GTA_SERIE", 156, 8, 60);
    edtUFGTA = forms::CampoRotulado(aba, "edtUFGTA", "U.F. GTA", form.DS_Nota, "GTA_UF", 224, 8, 56);
    b_UFGTa = new ui::SpeedButton(aba, QStringLiteral("b_UFGTa"), QStringLiteral("..."));
    b_UFGTa->SetBounds(282, 24, 24, 22);
    auto* estado = new ui::DBText(aba, QStringLiteral("txtDescGTAUF"), form.DS_Nota, QStringLiteral("DESC_GTA_UF"));
    estado->SetBounds(312, 26, 240, 18);
    forms::LigaF3(edtUFGTA, b_UFGTa);
    b_UFGTa->OnClick = [this] { b_UFGTaClick(); };
    edtUFGTA->OnExit = [this] { edtUFGTAExit(); };
    // Leaving the guide's series formats the invoice's series as well.
    edtSerieGTA->OnExit = [this] {
        // Documento is tested when the event fires, not when the handler is set, so it may still
        // be null while this tab is being built.
        if (form_.Documento)
            form_.Documento->DBEdit3Exit();
    };
}

bool GuiaTransitoNota::ExigeGTA() const
{
    // The query gives a row only when the company has ENVIA_GTA_XML = 1 and an item's fiscal
    // classification has ANIMAL_VIVO = 1. One such item among ten is enough; with no match the
    // scalar is null and the answer is false.
    return !Escalar(QStringLiteral("SELECT 1 FROM VORNA_MAT.ITEM_ENTRADA I "
                                   "JOIN VORNA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA "
                                   "JOIN VORNA_PEC.PARAMETROS P ON P.CODIGO_EMPRESA = N.CODIGO_EMPRESA "
                                   "JOIN VORNA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = I.CODIGO_MATERIAL "
                                   "JOIN VORNA_FIS.CLASSIFICACAO_FISCAL C ON C.ID_CLASSIFICACAO_FISCAL = M.ID_CLASSIFICACAO_FISCAL "
                                   "WHERE I.SEQUENCIAL_NOTA_ENTRADA = :NOTA AND P.ENVIA_GTA_XML = 1 AND C.ANIMAL_VIVO = 1"),
                    {{"NOTA", form_.Chave()}})
                .isNull();
}

void GuiaTransitoNota::AtualizaAba()
{
    form_.tbsGTA->SetTabVisible(ExigeGTA());
}

void GuiaTransitoNota::b_UFGTaClick()
{
    if (!b_UFGTa->Enabled())
        return;
    if (edtUFGTA->CanFocus())
        edtUFGTA->SetFocus();
    const QVariant uf = forms::F_PesquisaGlobal5->Open(
        QStringLiteral("SELECT E.UF \"UF\", E.NOME \"Nome\" FROM VORNA_MAT.ESTADO E ORDER BY E.UF"), 1, 2, 1,
        forms::pgWordSearch);
    if (uf.isNull())
        return;
    data::Query& nota = *form_.MainTable;
    // The row must be in edit or insert before the write, and edtUFGTAExit below would otherwise
    // return without setting the name.
    if (nota.State() != data::dsEdit && nota.State() != data::dsInsert)
        nota.Edit();
    nota.FieldByName(u"GTA_UF").SetValue(uf);
    edtUFGTAExit();
}

void GuiaTransitoNota::edtUFGTAExit()
{
    data::Query& nota = *form_.MainTable;
    if (nota.State() != data::dsEdit && nota.State() != data::dsInsert)
        return;
    const QString uf = nota.FieldByName(u"GTA_UF").AsString().trimmed();
    // An emptied state also empties its name. Otherwise the lookup uses capitals, so "sp" finds
    // SP, while the field keeps the text as typed.
    if (uf.isEmpty()) {
        nota.FieldByName(u"DESC_GTA_UF").Clear();
        return;
    }
    // A state that is not registered keeps the name shown before.
    const QVariant nome =
        Escalar(QStringLiteral("SELECT E.NOME FROM VORNA_MAT.ESTADO E WHERE E.UF = :UF"), {{"UF", uf.toUpper()}});
    if (!nome.isNull())
        nota.FieldByName(u"DESC_GTA_UF").SetValue(nome);
}

} // namespace ne::entry_invoice
