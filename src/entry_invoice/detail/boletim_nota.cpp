#include "entry_invoice/detail/boletim_nota.h"

#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/detail/pesquisa_nota.h"
#include "entry_invoice/record/consulta.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "platform/data/query.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"

#include <cmath>
#include <stdexcept>

namespace ne::entry_invoice {

BoletimNota::BoletimNota(TF_Nota_Entrada_Detalhe_Novo& form) : QObject(&form), f_(form)
{
    Q_BO = new data::Query(this);
    Q_BO->setObjectName(QStringLiteral("Q_BO"));
    Q_BO->SetDatabaseName(core::AliasBanco());
    Q_BO->SQL().SetText(QStringLiteral("SELECT B.ID_BOLETIM_OCORRENCIA_DEV, B.DATA, B.SEQUENCIAL_PEDIDO, "
                                       "DECODE(B.GERA_RECEPCAO_FISICA, 1, 'Sim', 'Não') DESC_RECEPCAO_FISICA "
                                       "FROM VORNA_VEN.BOLETIM_OCORRENCIA_DEV B "
                                       "WHERE B.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA "
                                       "AND NVL(B.OPERACAO, ' ') <> 'R' ORDER BY B.ID_BOLETIM_OCORRENCIA_DEV"));
    f_.SpeedButton8->OnClick = [this] { SpeedButton8Click(); };
    f_.SpeedButton9->OnClick = [this] { SpeedButton9Click(); };
}

void BoletimNota::FormShow()
{
    ReabreBoletins();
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
    // The client's code and CNPJ go in as values.
    const QVariant boletim = PesquisaGlobal(
        {QStringLiteral("SELECT /*PRG #1754*/ B.ID_BOLETIM_OCORRENCIA_DEV \"Número\", B.DATA \"Data\", "
                        "B.SEQUENCIAL_PEDIDO \"Pedido\", DECODE(B.GERA_RECEPCAO_FISICA, 1, 'Sim', 'Não') "
                        "\"Efetuar Devolução Física\", C.CODIGO_CLIENTE \"Código\", C.RAZAO_SOCIAL \"Cliente\" "
                        "FROM VORNA_VEN.BOLETIM_OCORRENCIA_DEV B JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = B.CODIGO_CLIENTE "
                        "WHERE NVL(B.NOTA_ENTRADA, 0) = 0 AND NVL(B.OPERACAO, ' ') <> 'R' AND B.CODIGO_EMPRESA = :EMPRESA "
                        "AND (B.CODIGO_CLIENTE = :CLIENTE OR C.CGC = :CGC)"),
         QStringLiteral("ORDER BY B.ID_BOLETIM_OCORRENCIA_DEV")},
        {{u"EMPRESA", nota.FieldByName(u"CODIGO_EMPRESA").Value()},
         {u"CLIENTE", nota.FieldByName(u"CODIGO_CLIENTE").Value()},
         {u"CGC", nota.FieldByName(u"CGC_CLIENTE").Value()}},
        1, false);
    if (!boletim.isNull())
        AdicionaBoletim(boletim);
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
}

void BoletimNota::SpeedButton9Click()
{
    if (!f_.SpeedButton9->Enabled() || Q_BO->IsEmpty())
        return;
    if (ui::MessageDlg(QStringLiteral("Deseja excluir o registro selecionado?"), ui::mtConfirmation, ui::mbYesNo) !=
        ui::mrYes) {
        ReabreBoletins();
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
    struct Restaura {
        TF_Nota_Entrada_Detalhe_Novo& f;
        std::function<void(short)> gancho;
        ~Restaura() { f.OnCommit = gancho; }
    } restaura{f_, gancho};
    try {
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
    ReabreBoletins();
}

} // namespace ne::entry_invoice
