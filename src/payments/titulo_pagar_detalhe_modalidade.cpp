#include "payments/titulo_pagar_detalhe_modalidade.h"

#include "core/u_vorna_db.h"

#include "platform/data/types.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"

namespace ne::payments {
namespace {

bool EmEdicao(const data::DataSet& row)
{
    return row.State() == data::dsEdit || row.State() == data::dsInsert;
}

} // namespace

TF_Titulo_Pagar_Detalhe_Modalidade::TF_Titulo_Pagar_Detalhe_Modalidade(QWidget* owner, const TituloPagar& titulo)
    : TF_DetailGrid2(owner, QStringLiteral("F_Titulo_Pagar_Detalhe_Modalidade")), titulo_(titulo)
{
    SetCaption(QStringLiteral("Modalidade de Pagamento"));
    resize(760, 420);
    DS_MainTable = new data::DataSource(this);
    auto label = [this](const QString& name, const QString& caption, int left, int top) {
        (new ui::Label(this, name, caption))->SetBounds(left, top, 140, 18);
    };
    auto edit = [this](const QString& name, const QString& field, int left, int top, int width) {
        auto* control = new ui::DBEdit(this, name, DS_MainTable, field);
        control->SetBounds(left, top, width, 24);
        return control;
    };
    label(QStringLiteral("lbBanco"), QStringLiteral("Banco"), 10, 50);
    DBEdit2 = edit(QStringLiteral("DBEdit2"), QStringLiteral("CODIGO_BANCO_MODALIDADE"), 10, 70, 60);
    SpeedButton6 = new ui::SpeedButton(this, QStringLiteral("SpeedButton6"), QStringLiteral("..."),
                                       QStringLiteral("Pesquisa Banco"));
    SpeedButton6->SetBounds(72, 70, 24, 24);
    DBTextBanco = new ui::DBText(this, QStringLiteral("DBTextBanco"), DS_MainTable, QStringLiteral("BANCO_MODALIDADE"));
    DBTextBanco->SetBounds(100, 72, 260, 20);
    label(QStringLiteral("lbModalidade"), QStringLiteral("Forma de Lançamento"), 370, 50);
    DBEditModalidade = edit(QStringLiteral("DBEditModalidade"), QStringLiteral("MODALIDADE_PAGAMENTO"), 370, 70, 50);
    DBEditDescricao = edit(QStringLiteral("DBEditDescricao"), QStringLiteral("DESCRICAO_MODALIDADE"), 424, 70, 320);
    label(QStringLiteral("lbValor"), QStringLiteral("Valor"), 10, 100);
    DBEdit1 = edit(QStringLiteral("DBEdit1"), QStringLiteral("VALOR"), 10, 120, 120);

    label(QStringLiteral("lbFavorecido"), QStringLiteral("Favorecido"), 10, 150);
    DBEditFavorecido = edit(QStringLiteral("DBEditFavorecido"), QStringLiteral("RAZAO_SOCIAL_FAVORECIDO"), 10, 170, 350);
    rgTipoPessoa = new ui::DBRadioGroup(this, QStringLiteral("rgTipoPessoa"), QStringLiteral("Tipo Pessoa"),
                                        {QStringLiteral("Física"), QStringLiteral("Jurídica")},
                                        {QStringLiteral("F"), QStringLiteral("J")}, DS_MainTable,
                                        QStringLiteral("TIPO_PESSOA_FAVORECIDO"));
    rgTipoPessoa->SetBounds(370, 150, 180, 44);
    label(QStringLiteral("lbCnpjCpf"), QStringLiteral("CNPJ / CPF"), 560, 150);
    DBEditCnpjCpf = edit(QStringLiteral("DBEditCnpjCpf"), QStringLiteral("CNPJ_CPF_FAVORECIDO"), 560, 170, 180);
    label(QStringLiteral("lbContaFornecedor"), QStringLiteral("Banco / Agência / Conta"), 10, 200);
    DBEditBancoFornecedor = edit(QStringLiteral("DBEditBancoFornecedor"), QStringLiteral("CODIGO_BANCO_FORNECEDOR"), 10, 220, 60);
    DBEditAgencia = edit(QStringLiteral("DBEditAgencia"), QStringLiteral("CODIGO_AGENCIA_FORNECEDOR"), 74, 220, 70);
    DBEditDigitoAgencia = edit(QStringLiteral("DBEditDigitoAgencia"), QStringLiteral("DIGITO_AGENCIA_FORNECEDOR"), 146, 220, 30);
    DBEditConta = edit(QStringLiteral("DBEditConta"), QStringLiteral("CONTA_CORRENTE_FORNECEDOR"), 180, 220, 110);
    DBEditDigitoConta = edit(QStringLiteral("DBEditDigitoConta"), QStringLiteral("DIGITO_CONTA_FORNECEDOR"), 292, 220, 30);

    label(QStringLiteral("lbCodigoBarra"), QStringLiteral("Código de Barras"), 10, 250);
    ed_Codigo_Barra = edit(QStringLiteral("ed_Codigo_Barra"), QStringLiteral("CODIGO_BARRA_BOLETO"), 10, 270, 400);
    label(QStringLiteral("lbLinhaDigitavel"), QStringLiteral("Linha Digitável"), 10, 300);
    ed_Linha_Digitavel = edit(QStringLiteral("ed_Linha_Digitavel"), QStringLiteral("LINHA_DIGITAVEL_BOLETO"), 10, 320, 400);

    DBEdit2->OnExit = [this] { DBEdit2Exit(); };
}

void TF_Titulo_Pagar_Detalhe_Modalidade::FormCreate()
{
    TF_DetailGrid2::FormCreate();
    FirstTabField = DBEdit2;
}

void TF_Titulo_Pagar_Detalhe_Modalidade::Novo()
{
    DS_MainTable->SetDataSet(MainTable);
    MainTable->AfterInsert = [this](data::DataSet& row) { DefaultsNovaModalidade(row, titulo_); };
    MainTable->BeforePost = [this](data::DataSet&) { MainTableBeforePost(); };
    TF_DetailGrid2::Novo();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::FormShow()
{
    DS_MainTable->SetDataSet(MainTable);
    MainTable->BeforePost = [this](data::DataSet&) { MainTableBeforePost(); };
    leiaute_pagfor = MainTable->FieldByName(u"LEIAUTE_PAGFOR").AsString();
    TF_DetailGrid2::FormShow();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::DBEdit2Exit()
{
    data::Field& banco = MainTable->FieldByName(u"CODIGO_BANCO_MODALIDADE");
    if (banco.IsNull() || banco.AsFloat() == 0)
        return;
    const QString condicao = QStringLiteral("REMESSA_PAGAMENTO_ELETRONICO IS NOT NULL");
    const QVariant nome = core::BuscaCampo(QStringLiteral("VORNA_FIN.BANCO"), QStringLiteral("NOME"),
                                           QStringLiteral("CODIGO_BANCO"), condicao, banco.AsFloat());
    leiaute_pagfor = core::BuscaCampo(QStringLiteral("VORNA_FIN.BANCO"), QStringLiteral("LEIAUTE_PAGFOR"),
                                      QStringLiteral("CODIGO_BANCO"), condicao, banco.AsFloat())
                         .toString();
    if (leiaute_pagfor.trimmed().isEmpty()) {
        ui::MessageDlg(QStringLiteral("Banco não Localizado! Por favor, verifique!"), ui::mtError, ui::mbOK);
        DBEdit2->SetFocus();
        Abort();
    }
    if (EmEdicao(*MainTable))
        MainTable->FieldByName(u"BANCO_MODALIDADE").SetAsString(nome.toString());
}

void TF_Titulo_Pagar_Detalhe_Modalidade::MainTableBeforePost()
{
    const Decimal valorAnterior = MainTable->State() == data::dsInsert
                                      ? Decimal()
                                      : Decimal::FromDouble(MainTable->FieldByName(u"VALOR").OldValue().toDouble());
    try {
        VerificaModalidade(*MainTable, titulo_, valorAnterior);
    } catch (const data::DataError& refusal) {
        ui::MessageDlg(QString::fromUtf8(refusal.what()), ui::mtWarning, ui::mbOK);
        Abort();
    }
}

} // namespace ne::payments
