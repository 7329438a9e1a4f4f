#include "entry_invoice/detail/boletim_nota.h"

#include "forms/form_building.h"
#include "entry_invoice/detail/detalhes_nota.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/detail/peso_nota.h"
#include "entry_invoice/detail/pesquisa_nota.h"
#include "entry_invoice/record/consulta.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "platform/data/query.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"

#include <cmath>
#include <stdexcept>
#include <QScopeGuard>

namespace ne::entry_invoice {

BoletimNota::BoletimNota(TF_Nota_Entrada_Detalhe_Novo& form) : QObject(&form), f_(form)
{
    Q_BO = new data::Query(this);
    Q_BO->setObjectName(QStringLiteral("Q_BO"));
    Q_BO->SetDatabaseName(core::AliasBanco());
    // A return of the whole order or of one of its invoices names that invoice.
    Q_BO->SQL().SetText(QStringLiteral("SELECT B.ID_BOLETIM_OCORRENCIA_DEV, B.DATA, B.SEQUENCIAL_PEDIDO, "
                                       "DECODE(B.GERA_RECEPCAO_FISICA, 1, 'Sim', 'Não') DESC_RECEPCAO_FISICA, "
                                       "S.NOTA_SAIDA NF, DECODE(B.OPERACAO, 'I', 'Integral', 'P', 'Parcial') "
                                       "TIPO_DEVOLUCAO, S.DATA_EMISSAO "
                                       "FROM VORNA_VEN.BOLETIM_OCORRENCIA_DEV B "
                                       "LEFT JOIN VORNA_MAT.NOTA_SAIDA S ON (NVL(B.OPCAO_DEVOLUCAO, ' ') IN ('C', 'N') "
                                       "AND S.SEQUENCIAL_NOTA_SAIDA = B.SEQUENCIAL_NOTA_SAIDA) "
                                       "OR (NVL(B.OPCAO_DEVOLUCAO, ' ') NOT IN ('C', 'N') "
                                       "AND S.SEQUENCIAL_PEDIDO = B.SEQUENCIAL_PEDIDO) "
                                       "WHERE B.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA "
                                       "AND NVL(B.OPERACAO, ' ') <> 'R' ORDER BY B.ID_BOLETIM_OCORRENCIA_DEV"));
    f_.SpeedButton8->OnClick = [this] { SpeedButton8Click(); };
    f_.SpeedButton9->OnClick = [this] { SpeedButton9Click(); };

    f_.grpBoletim->SetHeight(104);
    grd_BoletimOcorrencia = new ui::DBGrid(f_.grpBoletim, QStringLiteral("grd_BoletimOcorrencia"), forms::FonteDe(this, Q_BO));
    grd_BoletimOcorrencia->SetBounds(4, 48, 224, 52);
    grd_BoletimOcorrencia->AddColumn(QStringLiteral("ID_BOLETIM_OCORRENCIA_DEV"), QStringLiteral("B.O."), 32);
    grd_BoletimOcorrencia->AddColumn(QStringLiteral("DATA"), QStringLiteral("Data"), 80);
    grd_BoletimOcorrencia->AddColumn(QStringLiteral("SEQUENCIAL_PEDIDO"), QStringLiteral("Pedido"), 46);
    grd_BoletimOcorrencia->AddColumn(QStringLiteral("NF"), QStringLiteral("N.F."), 46);
    grd_BoletimOcorrencia->AddColumn(QStringLiteral("TIPO_DEVOLUCAO"), QStringLiteral("Tipo Devolução"), 80);
    forms::MenuDaGrade(*grd_BoletimOcorrencia, "PopupMenuBoletim",
                {{"MenuItem9", "Adiciona", "Ins", [this] { SpeedButton8Click(); }},
                 {"MenuItem11", "Exclui", "Ctrl+Del", [this] { SpeedButton9Click(); }}});

    f_.GRB_RegraFinanceira->SetBounds(4, 106, f_.GRB_RegraFinanceira->Width(), 52);
    cxDB_RegraFinanceira = new ui::DBRadioGroup(f_.GRB_RegraFinanceira, QStringLiteral("cxDB_RegraFinanceira"), QString(),
                                                {QStringLiteral("Reembolso"), QStringLiteral("Compensação")},
                                                {QStringLiteral("R"), QStringLiteral("C")}, f_.DS_Nota,
                                                QStringLiteral("REGRA_FINANCEIRA_DEVOLUCAO"));
    cxDB_RegraFinanceira->SetColumns(2);
    // The whole width of the group, so that "Compensação" is not cut.
    cxDB_RegraFinanceira->SetBounds(1, 12, f_.GRB_RegraFinanceira->Width() - 2, 38);
}

void BoletimNota::FormShow()
{
    AtualizaAposBoletim();
}

bool BoletimNota::PesquisaBO(const QVariant& boletim) const
{
    const QVariant numero = Escalar(QStringLiteral("SELECT MIN(N.NOTA_ENTRADA) FROM VORNA_VEN.BOLETIM_OCORRENCIA_DEV B "
                                                   "JOIN VORNA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = "
                                                   "B.SEQUENCIAL_NOTA_ENTRADA WHERE B.ID_BOLETIM_OCORRENCIA_DEV = :BOLETIM "
                                                   "AND NVL(B.OPERACAO, ' ') <> 'R' AND N.SITUACAO NOT IN ('C', 'R') "
                                                   "AND N.SEQUENCIAL_NOTA_ENTRADA <> :NOTA"),
                                    {{"BOLETIM", boletim}, {"NOTA", f_.Chave()}});
    if (numero.isNull())
        return true;
    ui::MessageDlg(QStringLiteral("Este B.O. já está cadastrado para a Nota Fiscal de Nº ") + numero.toString() +
                       QStringLiteral(". Verifique esta Nota Fiscal ou selecione um novo B.O. !"),
                   ui::mtWarning, ui::mbOK);
    return false;
}

void BoletimNota::AtualizaAposBoletim()
{
    ReabreBoletins();
    {
        f_.Estado.vSelecao = true;
        const auto fim = qScopeGuard([this] { f_.Estado.vSelecao = false; });
        forms::ReabrePorNota(*f_.Q_Item_Entrada, f_.Chave());
    }
    AplicaRegraFinanceira();
}

void BoletimNota::AplicaRegraFinanceira()
{
    if (!f_.GRB_RegraFinanceira->Visible())
        return;
    const bool cartao = f_.BoletimPedidoCartao(f_.Chave());
    // A closed invoice shown for reading is not changed by showing it.
    if (cartao && f_.Editando() && !NotaBloqueada(f_) &&
        f_.MainTable->FieldByName(u"REGRA_FINANCEIRA_DEVOLUCAO").AsString() != u"R")
        f_.MainTable->FieldByName(u"REGRA_FINANCEIRA_DEVOLUCAO").SetValue(QStringLiteral("R"));
    cxDB_RegraFinanceira->SetEnabled(!cartao);
}

void BoletimNota::AposAcao()
{
    if (f_.Editando())
        PesoNota(*f_.MainTable);
    AtualizaAposBoletim();
}

void BoletimNota::ReabreBoletins()
{
    Q_BO->Close();
    Q_BO->ParamByName(u"SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(f_.Chave());
    Q_BO->Open();
}

double BoletimNota::TotalBoletim(const QVariant& boletim) const
{
    // Weighed goods by their weight, the others by their quantity.
    return Escalar(QStringLiteral("SELECT NVL(SUM(V.VALOR), 0) FROM (SELECT ROUND(SUM(DECODE(NVL(I.CODIGO_UNIDADE_MEDIDA, "
                                  "'KG'), 'KG', I.PESO, I.QUANTIDADE) * I.VALOR_UNITARIO), 2) VALOR "
                                  "FROM VORNA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM I WHERE I.ID_BOLETIM_OCORRENCIA_DEV = :BOLETIM "
                                  "GROUP BY I.SEQUENCIAL_PRODUTO, I.VALOR_UNITARIO, I.CODIGO_UNIDADE_MEDIDA) V"),
                   {{"BOLETIM", boletim}})
        .toDouble();
}

void BoletimNota::SpeedButton8Click()
{
    if (!f_.SpeedButton8->Enabled())
        return;
    data::Query& nota = *f_.MainTable;
    // The client's own bulletins and those of its branches; the client's
    // code and CNPJ go in as values.
    const QVariant boletim = PesquisaGlobal(
        {QStringLiteral("SELECT /*PRG #1754*/ B.ID_BOLETIM_OCORRENCIA_DEV \"Número\", B.DATA \"Data\", "
                        "B.SEQUENCIAL_PEDIDO \"Pedido\", DECODE(B.GERA_RECEPCAO_FISICA, 1, 'Sim', 'Não') "
                        "\"Efetuar Devolução Física\", C.CODIGO_CLIENTE \"Código\", C.RAZAO_SOCIAL \"Cliente\" "
                        "FROM VORNA_VEN.BOLETIM_OCORRENCIA_DEV B JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = B.CODIGO_CLIENTE "
                        "WHERE NVL(B.NOTA_ENTRADA, 0) = 0 AND NVL(B.OPERACAO, ' ') <> 'R' AND B.CODIGO_EMPRESA = :EMPRESA "
                        "AND (B.CODIGO_CLIENTE = :CLIENTE OR C.CGC_MATRIZ = :CGC)"),
         QStringLiteral("ORDER BY B.ID_BOLETIM_OCORRENCIA_DEV")},
        {{u"EMPRESA", nota.FieldByName(u"CODIGO_EMPRESA").Value()},
         {u"CLIENTE", nota.FieldByName(u"CODIGO_CLIENTE").Value()},
         {u"CGC", nota.FieldByName(u"CGC_CLIENTE").Value()}},
        1, false);
    if (!boletim.isNull())
        AdicionaBoletim(boletim);
    else
        AposAcao();
}

void BoletimNota::AdicionaBoletim(const QVariant& boletim)
{
    if (f_.DBEdit7->Focused() && f_.DBEdit29->CanFocus())
        f_.DBEdit29->SetFocus();
    const int itens = Escalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM I "
                                             "WHERE I.ID_BOLETIM_OCORRENCIA_DEV = :BOLETIM"),
                              {{"BOLETIM", boletim}})
                          .toInt();
    if (itens == 0) {
        ui::MessageDlg(QStringLiteral("Não foram encontrados itens para este B.O. selecionado ! Favor verificar este B.O. "),
                       ui::mtWarning, ui::mbOK);
        AposAcao();
        return;
    }
    if (!PesquisaBO(boletim)) {
        AposAcao();
        return;
    }
    data::Query& nota = *f_.MainTable;
    f_.GaranteEdicao();
    const QVariant produtosAntes = nota.FieldByName(u"TOTAL_PRODUTOS").Value();
    const QVariant totalAntes = nota.FieldByName(u"VALOR_TOTAL").Value();
    const double total = TotalBoletim(boletim);
    if (Q_BO->IsEmpty()) {
        // The first bulletin names the client and the issue date.
        const QVariant cliente = Escalar(QStringLiteral("SELECT B.CODIGO_CLIENTE FROM VORNA_VEN.BOLETIM_OCORRENCIA_DEV B "
                                                        "WHERE B.ID_BOLETIM_OCORRENCIA_DEV = :BOLETIM"),
                                         {{"BOLETIM", boletim}});
        if (nota.FieldByName(u"CODIGO_CLIENTE").AsFloat() != cliente.toDouble()) {
            nota.FieldByName(u"CODIGO_CLIENTE").SetValue(cliente);
            f_.DBEdit1Exit(false);
        }
        if (nota.FieldByName(u"DATA_EMISSAO").IsNull())
            nota.FieldByName(u"DATA_EMISSAO").SetValue(QDateTime(core::DataHoraServidor().date(), QTime(0, 0)));
        nota.FieldByName(u"TOTAL_PRODUTOS").SetValue(total);
    } else {
        nota.FieldByName(u"TOTAL_PRODUTOS").SetValue(nota.FieldByName(u"TOTAL_PRODUTOS").AsFloat() + total);
    }
    f_.Valor_Total();
    GravaCom(QStringLiteral("UPDATE VORNA_VEN.BOLETIM_OCORRENCIA_DEV SET SEQUENCIAL_NOTA_ENTRADA = :NOTA%1 "
                            "WHERE ID_BOLETIM_OCORRENCIA_DEV = :BOLETIM AND NVL(OPERACAO, ' ') <> 'R'")
                 .arg(f_.Estado.v_atualiza_boletim ? QStringLiteral(", NOTA_ENTRADA = 1") : QString()),
             boletim, {produtosAntes, totalAntes}, QStringLiteral("Problemas ao adicionar o B.O.! "));
    // The goods that came back are the items of an invoice that has none:
    // the items tab in front lists them at once, as when the clerk opens it.
    if (!Q_BO->IsEmpty() && f_.PageControl1->ActivePage() == f_.TabSheetItens) {
        f_.Detalhes->PageControl1Change();
        // The tab's refresh leaves the financial rule as the bulletins decide it.
        AtualizaAposBoletim();
    }
}

void BoletimNota::SpeedButton9Click()
{
    if (!f_.SpeedButton9->Enabled() || Q_BO->IsEmpty())
        return;
    if (ui::MessageDlg(QStringLiteral("Deseja excluir o registro selecionado?"), ui::mtConfirmation, ui::mbYesNo) !=
        ui::mrYes) {
        AposAcao();
        return;
    }
    RemoveBoletim(Q_BO->FieldByName(u"ID_BOLETIM_OCORRENCIA_DEV").Value());
}

void BoletimNota::RemoveBoletim(const QVariant& boletim)
{
    data::Query& nota = *f_.MainTable;
    f_.GaranteEdicao();
    const QVariant produtosAntes = nota.FieldByName(u"TOTAL_PRODUTOS").Value();
    const QVariant totalAntes = nota.FieldByName(u"VALOR_TOTAL").Value();
    nota.FieldByName(u"TOTAL_PRODUTOS").SetValue(nota.FieldByName(u"TOTAL_PRODUTOS").AsFloat() - TotalBoletim(boletim));
    f_.Valor_Total();
    nota.FieldByName(u"VALOR_TOTAL_IBS").SetValue(0);
    nota.FieldByName(u"VALOR_TOTAL_CBS").SetValue(0);
    GravaCom(QStringLiteral("UPDATE VORNA_VEN.BOLETIM_OCORRENCIA_DEV SET SEQUENCIAL_NOTA_ENTRADA = NULL%1 "
                            "WHERE ID_BOLETIM_OCORRENCIA_DEV = :BOLETIM AND SEQUENCIAL_NOTA_ENTRADA = :NOTA")
                 .arg(f_.Estado.v_atualiza_boletim ? QStringLiteral(", NOTA_ENTRADA = 0") : QString()),
             boletim, {produtosAntes, totalAntes}, QStringLiteral("Problemas ao excluir o B.O.! "));
}

void BoletimNota::GravaCom(const QString& vinculo, const QVariant& boletim, const Totais& antes, const QString& falha)
{
    const auto gancho = f_.OnCommit;
    f_.OnCommit = [&](short tipo) {
        Executa(vinculo, {{"NOTA", f_.Chave()}, {"BOLETIM", boletim}});
        if (gancho)
            gancho(tipo);
    };
    const auto restaura = qScopeGuard([this, gancho] { f_.OnCommit = gancho; });
    try {
        // The weights go with the totals the bulletin changed, in the same save.
        PesoNota(*f_.MainTable);
        f_.Grava();
        f_.GaranteEdicao();
    } catch (const std::exception& erro) {
        // Nothing was written: the totals are the invoice's again.
        data::Query& nota = *f_.MainTable;
        f_.GaranteEdicao();
        nota.FieldByName(u"TOTAL_PRODUTOS").SetValue(antes.produtos);
        nota.FieldByName(u"VALOR_TOTAL").SetValue(antes.total);
        if (!dynamic_cast<const ne::EAbort*>(&erro))
            ui::MessageDlg(falha + QString::fromUtf8(erro.what()), ui::mtError, ui::mbOK);
    }
    AtualizaAposBoletim();
}

} // namespace ne::entry_invoice
