#include "payables/payment_methods/titulo_pagar_detalhe_modalidade.h"

#include "payables/payment_methods/banco.h"
#include "payables/payment_methods/campos_rotulados.h"
#include "payables/payment_methods/chave_pix.h"
#include "payments/codigo_barras.h"
#include "payables/payment_methods/configura_leitor.h"
#include "payables/payment_methods/leiaute_boleto.h"
#include "payables/payment_methods/leitor_codigo_barras.h"
#include "payables/payment_methods/opcoes_credito.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "core/routine_query.h"
#include "core/u_vorna_screen.h"

#include "platform/data/types.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"

#include <QApplication>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <utility>

namespace ne::payments {
namespace {

// The purposes of a DOC/TED between accounts of the same holder.
const QString kFinalidadesMesmaTitularidade[] = {QStringLiteral("1"), QStringLiteral("12")};

// The sub-tab's caption where the bank gives it none of its own.
QString LegendaPadrao(SubAba aba)
{
    switch (aba) {
    case SubAba::Credito: return QStringLiteral("Crédito em Conta Corrente");
    case SubAba::Boleto: return QStringLiteral("Liquidação de Títulos em Carteira de Cobrança");
    case SubAba::Tributo: return QStringLiteral("Tributo");
    case SubAba::Ipva: return QStringLiteral("Ipva");
    case SubAba::ContasCodigoBarras: return QStringLiteral("Contas e Tributos com Código de Barras");
    case SubAba::Pix: return QStringLiteral("Pix");
    case SubAba::DDA: return QStringLiteral("Rastreamento de Titulos (DDA)");
    case SubAba::ChequeOp: return QStringLiteral("Cheque OP");
    }
    return {};
}

QVariant Fornecedor(const QString& coluna, double codigoFornecedor)
{
    return core::BuscaCampo(QStringLiteral("VORNA_MAT.FORNECEDOR"), coluna, QStringLiteral("CODIGO_FORNECEDOR"), {},
                            codigoFornecedor);
}

QString NomeBanco(const QVariant& codigo)
{
    if (codigo.isNull())
        return {};
    return core::BuscaCampo(QStringLiteral("VORNA_FIN.BANCO"), QStringLiteral("NOME"), QStringLiteral("CODIGO_BANCO"),
                            {}, codigo)
        .toString();
}

// The purpose lists some banks keep as data, each from its own view.
struct ListaComoDado {
    TF_Titulo_Pagar_Detalhe_Modalidade::ListaDoBanco TF_Titulo_Pagar_Detalhe_Modalidade::*lista;
    const char *visao, *codigo, *descricao, *nome, *legenda;
};
const ListaComoDado kListasComoDado[] = {
    {&TF_Titulo_Pagar_Detalhe_Modalidade::finalidadeDoc, "V_FINALIDADE_DOC_PAGTO", "FINALIDADE_DOC",
     "DESCRICAO_FINALIDADE_DOC", "cbFinalidadeDoc", "Finalidade DOC"},
    {&TF_Titulo_Pagar_Detalhe_Modalidade::compTipoServico, "V_COMP_TIPO_SERVICO_PAGTO", "COMP_TIPO_SERVICO",
     "DESCRICAO_COMP_TIPO_SERVICO", "cbCompTipoServico", "Complemento Tipo Serviço"},
    {&TF_Titulo_Pagar_Detalhe_Modalidade::finalidadeTed, "V_FINALIDADE_TED_PAGTO", "FINALIDADE_TED",
     "DESCRICAO_FINALIDADE_TED", "cbFinalidadeTed", "Finalidade TED"},
};

const QString kAvisoBancoFornecedor = QStringLiteral("Informe o banco do fornecedor/pagamento para continuar!");

} // namespace

TF_Titulo_Pagar_Detalhe_Modalidade::TF_Titulo_Pagar_Detalhe_Modalidade(QWidget* owner, const TituloPagar& titulo)
    : TF_Detalhe_Cadastro(owner, QStringLiteral("F_Titulo_Pagar_Detalhe_Modalidade")), titulo_(titulo)
{
    SetCaption(QStringLiteral("Modalidade de Pagamento"));
    resize(820, 760);

    pnlBanco = new ui::Panel(this, QStringLiteral("pnlBanco"));
    pnlBanco->SetBounds(0, 44, 820, 100);
    (new ui::Label(pnlBanco, QStringLiteral("lbBanco"), QStringLiteral("Banco")))->SetBounds(10, 4, 60, 18);
    DBEdit2 = new ui::DBEdit(pnlBanco, QStringLiteral("DBEdit2"), DS_MainTable, QStringLiteral("CODIGO_BANCO_MODALIDADE"));
    DBEdit2->SetBounds(10, 24, 60, 24);
    SpeedButton6 = new ui::SpeedButton(pnlBanco, QStringLiteral("SpeedButton6"), QStringLiteral("..."),
                                       QStringLiteral("Pesquisa Banco"));
    SpeedButton6->SetBounds(72, 24, 24, 24);
    SpeedButton7 = new ui::SpeedButton(pnlBanco, QStringLiteral("SpeedButton7"), QStringLiteral("+"),
                                       QStringLiteral("Cadastrar Bancos"));
    SpeedButton7->SetBounds(98, 24, 24, 24);
    DBTextBanco = new ui::DBText(pnlBanco, QStringLiteral("DBTextBanco"), DS_MainTable, QStringLiteral("BANCO_MODALIDADE"));
    DBTextBanco->SetBounds(126, 26, 200, 20);
    (new ui::Label(pnlBanco, QStringLiteral("lbFormaLancamento"), QStringLiteral("Forma de Lançamento")))
        ->SetBounds(330, 4, 200, 18);
    cbFormaLancamento = new ui::ComboBox(pnlBanco, QStringLiteral("cbFormaLancamento"));
    cbFormaLancamento->SetBounds(330, 24, 340, 24);
    (new ui::Label(pnlBanco, QStringLiteral("lbValor"), QStringLiteral("Valor")))->SetBounds(680, 4, 120, 18);
    DBEdit1 = new ui::DBEdit(pnlBanco, QStringLiteral("DBEdit1"), DS_MainTable, QStringLiteral("VALOR"));
    DBEdit1->SetBounds(680, 24, 120, 24);

    pnlFavorecido = new ui::Panel(pnlBanco, QStringLiteral("pnlFavorecido"));
    pnlFavorecido->SetBounds(4, 52, 370, 44);
    (new ui::Label(pnlFavorecido, QStringLiteral("lbFavorecido"), QStringLiteral("Favorecido")))->SetBounds(6, 8, 70, 18);
    DBEditFavorecido = new ui::DBEdit(pnlFavorecido, QStringLiteral("DBEditFavorecido"), DS_MainTable,
                                      QStringLiteral("RAZAO_SOCIAL_FAVORECIDO"));
    DBEditFavorecido->SetBounds(80, 5, 284, 24);
    pnlDadosFavorecido = new ui::Panel(pnlBanco, QStringLiteral("pnlDadosFavorecido"));
    pnlDadosFavorecido->SetBounds(380, 52, 430, 44);
    rgTipoPessoa = new ui::DBRadioGroup(pnlDadosFavorecido, QStringLiteral("rgTipoPessoa"), {},
                                        {QStringLiteral("Física"), QStringLiteral("Jurídica")},
                                        {QStringLiteral("F"), QStringLiteral("J")}, DS_MainTable,
                                        QStringLiteral("TIPO_PESSOA_FAVORECIDO"));
    rgTipoPessoa->SetColumns(2);
    rgTipoPessoa->SetBounds(4, 0, 180, 42);
    DBEditCnpjCpf = new ui::DBEdit(pnlDadosFavorecido, QStringLiteral("DBEditCnpjCpf"), DS_MainTable,
                                   QStringLiteral("CNPJ_CPF_FAVORECIDO"));
    DBEditCnpjCpf->SetBounds(190, 5, 230, 24);

    CriaConsultas();
    CriaAbas();

    B_AtualizaCadForn = new ui::SpeedButton(ToolBar1, QStringLiteral("B_AtualizaCadForn"),
                                            QStringLiteral("&Atualizar Fornecedor"),
                                            QStringLiteral("Atualizar dados de conta corrente no cadastro do fornecedor"));
    B_AtualizaCadForn->OnClick = [this] { B_AtualizaCadFornClick(); };
    // Its caption is longer than the tool bar's other buttons'.
    B_AtualizaCadForn->setFixedWidth(std::max(ToolBar1->ButtonSize().width(), B_AtualizaCadForn->sizeHint().width()));
    B_Leitor = new ui::SpeedButton(ToolBar1, QStringLiteral("B_Leitor"), QStringLiteral("&Leitor"),
                                   QStringLiteral("Possibilita configurar o Dispositivo Óptico (Leitor CodBar)"));
    lblLeitor = new ui::Label(this, QStringLiteral("lblLeitor"), QStringLiteral("Leitor CodBar desativado"));
    lblLeitor->SetBounds(620, 732, 190, 18);
    leitor_ = std::make_unique<LeitorCodigoBarras>();
    B_Leitor->OnClick = [this] { B_LeitorClick(); };
    leitor_->OnLeitura = [this](const QString& codigo) { RecebeCodigoLido(codigo); };
    leitor_->OnConexao = [this](bool conectado) {
        lblLeitor->SetCaption(conectado ? QStringLiteral("Leitor CodBar ativado")
                                        : QStringLiteral("Leitor CodBar desativado"));
    };

    DBEdit2->OnExit = [this] { DBEdit2Exit(); };
    // A CNPJ typed in is a company's, a CPF a person's.
    DBEditCnpjCpf->OnExit = [this] {
        data::Field& tipo = MainTable->FieldByName(u"TIPO_PESSOA_FAVORECIDO");
        const QString doDocumento =
            TipoPessoaDoDocumento(MainTable->FieldByName(u"CNPJ_CPF_FAVORECIDO").AsString(), tipo.AsString());
        if (MainTable->Editing() && !DBEditCnpjCpf->ReadOnly() && doDocumento != tipo.AsString())
            tipo.SetAsString(doDocumento);
    };
    SpeedButton7->OnClick = [this] { ui::MakeForm<TF_Banco>(this)->ShowModal(); };
    SpeedButton6->OnClick = [this] {
        DBEdit2->SetFocus();
        const QVariant codigo = PesquisaSimples(
            this,
            {QStringLiteral("SELECT /*PRG #6018 */ Nome \"Nome\", Codigo_Banco \"Código\""), QStringLiteral("  FROM Vorna_Fin.Banco"),
             QStringLiteral(" WHERE REMESSA_PAGAMENTO_ELETRONICO is not null and Nome like :wordsearch")},
            2, true);
        if (!codigo.isNull() && MainTable->Editing()) {
            MainTable->FieldByName(u"CODIGO_BANCO_MODALIDADE").SetValue(codigo);
            DBEdit2Exit();
        }
    };
    PesquisaNoF3(DBEdit2, SpeedButton6);
    cbFormaLancamento->OnChange = [this] {
        if (!preenchendoFormas_)
            FormaLancamentoChange();
    };
}

TF_Titulo_Pagar_Detalhe_Modalidade::~TF_Titulo_Pagar_Detalhe_Modalidade() = default;

void TF_Titulo_Pagar_Detalhe_Modalidade::CriaAbas()
{
    pgFormaLancamento = new ui::PageControl(this, QStringLiteral("pgFormaLancamento"));
    pgFormaLancamento->SetBounds(4, 150, 812, 576);
    const std::pair<SubAba, const char*> nomes[] = {
        {SubAba::Credito, "TabCredito"}, {SubAba::Boleto, "TabDupBancaria"}, {SubAba::Tributo, "TabTributo"},
        {SubAba::Ipva, "TabIpva"}, {SubAba::ContasCodigoBarras, "TabContasTributosComCodigoBarras"},
        {SubAba::Pix, "TabPix"}, {SubAba::DDA, "TabDDA"}, {SubAba::ChequeOp, "TabSheet_ChequeOp"},
    };
    for (const auto& [aba, nome] : nomes)
        abas[aba] = new ui::TabSheet(pgFormaLancamento, QString::fromLatin1(nome), LegendaPadrao(aba));
    CriaAbaCredito(abas[SubAba::Credito]);
    CriaAbaBoleto(abas[SubAba::Boleto]);
    CriaAbaTributo(abas[SubAba::Tributo]);
    CriaAbaContas(abas[SubAba::ContasCodigoBarras]);
    CriaAbaPix(abas[SubAba::Pix]);

    CriaAbaIpva(abas[SubAba::Ipva]);

    CriaAbaDDA(abas[SubAba::DDA]);

    // The payment order is drawn at the payee's agency, and the bank asks
    // for the balance at the hour given.
    CriaCamposRotulados(abas[SubAba::ChequeOp], DS_MainTable, {
        {&dbeInstrucao, "dbeInstrucao", "INSTRUCAO", "Instrução", 10, 10, 400},
        {&dbAgFornOP, "dbAgFornOP", "CODIGO_AGENCIA_FORNECEDOR", "Agência Fornecedor", 10, 56, 100},
        {&dbDigAgFornOP, "dbDigAgFornOP", "DIGITO_AGENCIA_FORNECEDOR", "Dígito", 150, 56, 36},
        {&dbeHoraConsultaOP, "dbeHoraConsultaOP", "HORA_CONSULTA_SALDO", "Hora Consulta Saldo", 200, 56, 110},
    });
}

void TF_Titulo_Pagar_Detalhe_Modalidade::CriaAbaDDA(ui::TabSheet* dda)
{
    // The tracked bill names the payee's account it is paid into.
    CriaCamposRotulados(dda, DS_MainTable, {
        {&DBEdit115, "DBEdit115", "CODIGO_BANCO_FORNECEDOR", "Banco", 10, 10, 60},
        {&dbAgFornDDA, "dbAgFornDDA", "CODIGO_AGENCIA_FORNECEDOR", "Agência", 240, 10, 70},
        {&dbDigAgFornDDA, "dbDigAgFornDDA", "DIGITO_AGENCIA_FORNECEDOR", "Dígito", 314, 10, 40},
        {&dbCcFornDDA, "dbCcFornDDA", "CONTA_CORRENTE_FORNECEDOR", "Conta Corrente", 360, 10, 120},
        {&dbDigCcFornDDA, "dbDigCcFornDDA", "DIGITO_CONTA_FORNECEDOR", "Dígito", 484, 10, 40},
        {&dbeRastreamento, "dbeRastreamento", "CODIGO_RASTREAMENTO", "Código Rastreamento", 530, 10, 260},
    });
    SpeedButton4 = new ui::SpeedButton(dda, QStringLiteral("SpeedButton4"), QStringLiteral("..."),
                                       QStringLiteral("Pesquisa Banco (F3)"));
    SpeedButton4->SetBounds(72, 28, 24, 24);
    lblBancoDDA = new ui::DBText(dda, QStringLiteral("lblBancoDDA"), DS_MainTable, QStringLiteral("BANCO_CREDITO"));
    lblBancoDDA->SetBounds(100, 32, 136, 20);
    cxDBRadioGroup10 = new ui::DBRadioGroup(dda, QStringLiteral("cxDBRadioGroup10"), QStringLiteral("Tipo da Conta"),
                                            {QStringLiteral("1 - Conta Corrente"), QStringLiteral("2 - Poupança")},
                                            {QStringLiteral("1"), QStringLiteral("2")}, DS_MainTable,
                                            QStringLiteral("TIPO_CONTA"));
    cxDBRadioGroup10->SetColumns(2);
    cxDBRadioGroup10->SetBounds(10, 60, 330, 52);
    cxDBRadioGroup18 = new ui::DBRadioGroup(
        dda, QStringLiteral("cxDBRadioGroup18"), QStringLiteral("Tipo de Documento"),
        {QStringLiteral("01- Nota Fiscal / Fatura"), QStringLiteral("02 - Fatura"), QStringLiteral("03 - Nota Fiscal"),
         QStringLiteral("04 - Duplicata"), QStringLiteral("05 - Outros")},
        {QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03"), QStringLiteral("04"), QStringLiteral("05")},
        DS_MainTable, QStringLiteral("TIPO_DOCUMENTO"));
    cxDBRadioGroup18->SetColumns(3);
    cxDBRadioGroup18->SetBounds(350, 60, 450, 80);
    // The bill's own bar-code parts, for a bill of another bank than Bradesco.
    Panel14 = new ui::Panel(dda, QStringLiteral("Panel14"));
    Panel14->SetBounds(10, 150, 790, 64);
    CriaCamposRotulados(Panel14, DS_MainTable, {
        {&dbeMoedaDDA, "dbeMoedaDDA", "MOEDA", "Moeda", 4, 4, 40},
        {&dbeCampoLivreDDA, "dbeCampoLivreDDA", "CAMPO_LIVRE", "Campo Livre", 50, 4, 260},
        {&dbeDigitoDDA, "dbeDigitoDDA", "DIGITO_CODIGO_BARRA", "Dígito", 316, 4, 40},
        {&dbeReconhecimentoDivida, "dbeReconhecimentoDivida", "RECONHECIMENTO_DIVIDA", "Reconhecimento Dívida", 362, 4, 140},
        {&dbeMotivoAlegacao, "dbeMotivoAlegacao", "CODIGO_MOTIVO_ALEGACAO", "Motivo Alegação", 508, 4, 120},
    });

    DBEdit115->OnExit = [this] { DBEdit115Exit(); };
    PesquisaNoF3(DBEdit115, SpeedButton4);
    SpeedButton4->OnClick = [this] {
        DBEdit115->SetFocus();
        const QVariant codigo = PesquisaSimples(
            this, {QStringLiteral("SELECT Nome \"Nome\", Codigo_Banco \"Código\" FROM Vorna_Fin.Banco"),
                   QStringLiteral(" WHERE Nome like :wordsearch")},
            2, true);
        if (!codigo.isNull() && MainTable->Editing()) {
            MainTable->FieldByName(u"CODIGO_BANCO_FORNECEDOR").SetValue(codigo);
            DBEdit115Exit();
        }
    };
    // The account type is followed by the document kind, a plain invoice unless told.
    cxDBRadioGroup10->OnExit = [this] {
        if (!cxDBRadioGroup18->isVisible())
            return;
        data::Field& tipo = MainTable->FieldByName(u"TIPO_DOCUMENTO");
        if (MainTable->Editing() && tipo.AsString().trimmed().isEmpty())
            tipo.SetAsString(QStringLiteral("01"));
        if (cxDBRadioGroup18->CanFocus())
            cxDBRadioGroup18->SetFocus();
    };
}

void TF_Titulo_Pagar_Detalhe_Modalidade::DBEdit115Exit()
{
    // A display aid only: a lookup that fails leaves the row as it is.
    try {
        const data::Field& banco = MainTable->FieldByName(u"CODIGO_BANCO_FORNECEDOR");
        if (MainTable->Editing())
            MainTable->FieldByName(u"BANCO_CREDITO").SetAsString(NomeBanco(banco.Value()));
        Panel14->SetVisible(!banco.IsNull() && banco.AsInteger() != 237);
    } catch (const std::exception&) {
    }
}

void TF_Titulo_Pagar_Detalhe_Modalidade::CriaAbaCredito(ui::TabSheet* aba)
{
    // Each caption clears the next one: the edits are as wide as the codes they hold.
    CriaCamposRotulados(aba, DS_MainTable, {
        {&dbeCodBancoForn, "dbeCodBancoForn", "CODIGO_BANCO_FORNECEDOR", "Banco do Fornecedor", 10, 10, 50},
        {&dbAgForn, "dbAgForn", "CODIGO_AGENCIA_FORNECEDOR", "Agência do Fornecedor", 196, 10, 60},
        {&dbDigAgForn, "dbDigAgForn", "DIGITO_AGENCIA_FORNECEDOR", "Dígito", 340, 10, 36},
        {&dbCcForn, "dbCcForn", "CONTA_CORRENTE_FORNECEDOR", "Conta Corrente Fornecedor", 382, 10, 100},
        {&dbDigCcForn, "dbDigCcForn", "DIGITO_CONTA_FORNECEDOR", "Dígito", 550, 10, 36},
        {&dbeCamaraCompensacao, "dbeCamaraCompensacao", "CODIGO_COMPENSACAO", "Câmara Compensação", 592, 10, 50},
        {&dbeFinalidade, "dbeFinalidade", "FINALIDADE_DOC", "Finalidade", 734, 10, 50},
    });
    lblBancoCredito = new ui::DBText(aba, QStringLiteral("lblBancoCredito"), DS_MainTable, QStringLiteral("BANCO_CREDITO"));
    lblBancoCredito->SetBounds(64, 32, 126, 20);
    dbeCodBancoForn->OnExit = [this] { BancoFavorecidoExit(); };
    CriaListasCredito(aba);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::CriaConsultas()
{
    Q_Grid = new data::MemTable(this);
    Q_Grid->AddFieldDef(QStringLiteral("DESCRICAO_CAMPO"), data::ftString, 60);
    Q_Grid->AddFieldDef(QStringLiteral("VALOR_CAMPO"), data::ftString, 100);
    Q_Grid->AddFieldDef(QStringLiteral("NOME_CAMPO"), data::ftString, 30);
    Q_Grid->CreateDataSet();
    // The grid shows the layout's fields; nobody adds one here.
    Q_Grid->BeforeInsert = [this](data::DataSet&) {
        if (!preenchendoGrade_)
            Abort();
    };
    Q_Grid->AfterPost = [this](data::DataSet&) {
        if (!preenchendoGrade_)
            SetaValorCampoBoleto(false);
    };
    // A value typed into the grid is the row's at once: the fields above it
    // show the same.
    Q_Grid->FieldByName(u"VALOR_CAMPO").OnChange = [this](data::Field&) {
        if (!preenchendoGrade_ && MainTable->Editing())
            CopiaCampoBoleto();
    };
    DS_Grid = new data::DataSource(this);
    DS_Grid->SetDataSet(Q_Grid);

    for (const ListaComoDado& l : kListasComoDado) {
        ListaDoBanco& lista = this->*l.lista;
        lista.consulta = new data::Query(this);
        lista.consulta->SetDatabaseName(core::AliasBanco());
        lista.consulta->SQL().SetText(QStringLiteral("SELECT /*PRG #6018 */ %1, %2, CODIGO_BANCO FROM VORNA_FIN.%3 "
                                                     "WHERE CODIGO_BANCO = :CODIGO_BANCO ORDER BY %1")
                                          .arg(QLatin1String(l.codigo), QLatin1String(l.descricao), QLatin1String(l.visao)));
        lista.fonte = new data::DataSource(this);
        lista.fonte->SetDataSet(lista.consulta);
    }
}

void TF_Titulo_Pagar_Detalhe_Modalidade::CriaListasCredito(ui::TabSheet* aba)
{
    // Created in the order the keyboard walks them.
    CriaGruposConta(aba);
    CriaGruposBanco(aba);
    CriaListasDoBanco(aba);
    CriaPainelPagfor(aba);
    CriaPainelCitibank(aba);
    CriaPainelObservacao(aba);
    CriaPainelInss(aba);
}

// The clearing house, the account's type and the credit's purpose.
void TF_Titulo_Pagar_Detalhe_Modalidade::CriaGruposConta(ui::TabSheet* aba)
{
    rgCamaraCompensacao = new ui::DBRadioGroup(aba, QStringLiteral("rgCamaraCompensacao"), QStringLiteral("Câmara de Compensação"),
                                               {}, {}, DS_MainTable, QStringLiteral("CODIGO_COMPENSACAO"));
    rgCamaraCompensacao->SetColumns(4);
    rgCamaraCompensacao->SetBounds(10, 58, 330, 58);
    rgCamaraCompensacao->OnClick = [this] { CamaraCompensacaoClick(); };
    rgTipoConta = new ui::DBRadioGroup(aba, QStringLiteral("rgTipoConta"), QStringLiteral("Tipo da Conta"), {}, {},
                                       DS_MainTable, QStringLiteral("TIPO_CONTA"));
    rgTipoConta->SetColumns(2);
    rgTipoConta->SetBounds(350, 58, 450, 84);
    rgFinalidade = new ui::DBRadioGroup(aba, QStringLiteral("rgFinalidade"), QStringLiteral("Finalidade"), {}, {},
                                        DS_MainTable, QStringLiteral("FINALIDADE_DOC"));
    rgFinalidade->SetColumns(2);
    rgFinalidade->SetBounds(10, 146, 790, 132);
    // A DOC/TED to the same holder has two purposes, kept on the payable.
    rgFinalidadeTitulo = new ui::RadioGroup(aba, QStringLiteral("rgFinalidadeTitulo"), QStringLiteral("Finalidade"),
                                            {QStringLiteral("Crédito em Conta Corrente"), QStringLiteral("DOC para Depósito Judicial")});
    rgFinalidadeTitulo->SetColumns(2);
    rgFinalidadeTitulo->SetBounds(10, 146, 790, 58);
    rgFinalidadeTitulo->OnClick = [this] {
        data::Field* finalidade = titulo_.finalidadeTitulo;
        const int item = rgFinalidadeTitulo->ItemIndex();
        if (finalidade && item >= 0 && MainTable->Editing() && finalidade->Owner().Editing())
            finalidade->SetAsString(kFinalidadesMesmaTitularidade[item]);
    };
}

void TF_Titulo_Pagar_Detalhe_Modalidade::CriaGruposBanco(ui::TabSheet* aba)
{
    // Sicoob's debit the credit is drawn from; Safra's occurrence code and
    // document kind of the same column set.
    rgIndicativoFormaPagamento = new ui::DBRadioGroup(aba, QStringLiteral("rgIndicativoFormaPagamento"),
                                                      QStringLiteral("Indicativo Forma Pagamento"), {}, {}, DS_MainTable,
                                                      QStringLiteral("INDICATIVO_FORMA_PAGAMENTO"));
    rgIndicativoFormaPagamento->SetColumns(6);
    rgIndicativoFormaPagamento->SetBounds(10, 370, 790, 52);
    rgSafraTipoDocumento = new ui::DBRadioGroup(
        aba, QStringLiteral("rgSafraTipoDocumento"), QStringLiteral("Tipo Documento"),
        {QStringLiteral("Duplicata"), QStringLiteral("Nota Fiscal"), QStringLiteral("Recibo"), QStringLiteral("NFF"),
         QStringLiteral("Bloqueto"), QStringLiteral("Outros"), QStringLiteral("Nota Promissória")},
        {QStringLiteral("DUP"), QStringLiteral("NF"), QStringLiteral("REC"), QStringLiteral("NFF"), QStringLiteral("BLQ"),
         QStringLiteral("OUT"), QStringLiteral("NP")},
        DS_MainTable, QStringLiteral("TIPO_DOCUMENTO"));
    rgSafraTipoDocumento->SetColumns(7);
    rgSafraTipoDocumento->SetBounds(10, 426, 790, 52);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::CriaListasDoBanco(ui::TabSheet* aba)
{
    // The three lists of the banks that keep them as data, in the same place.
    int topo = 146;
    for (const ListaComoDado& l : kListasComoDado) {
        ListaDoBanco& lista = this->*l.lista;
        (new ui::Label(aba, QStringLiteral("lb_") + QLatin1String(l.nome), QString::fromUtf8(l.legenda)))
            ->SetBounds(10, topo, 200, 18);
        lista.combo = new ui::DBLookupComboBox(aba, QString::fromLatin1(l.nome), DS_MainTable, QString::fromLatin1(l.codigo));
        lista.combo->SetListSource(lista.fonte, QString::fromLatin1(l.codigo), QString::fromLatin1(l.descricao));
        lista.combo->SetBounds(10, topo + 18, 400, 24);
        topo += 44;
    }
}

// A DOC or TED's type and document kind, and the hour the balance is asked.
void TF_Titulo_Pagar_Detalhe_Modalidade::CriaPainelPagfor(ui::TabSheet* aba)
{
    pnlPagfor = new ui::Panel(aba, QStringLiteral("pnlPagfor"));
    pnlPagfor->SetBounds(10, 282, 790, 84);
    CriaCamposRotulados(pnlPagfor, DS_MainTable, {{&dbeHoraConsulta, "dbeHoraConsulta", "HORA_CONSULTA_SALDO", "Hora Consulta Saldo", 4, 4, 80}});
    rgTipoDocTed = new ui::DBRadioGroup(pnlPagfor, QStringLiteral("rgTipoDocTed"), QStringLiteral("Tipo DOC/TED"),
                                        {QStringLiteral("C (Outra Titularidade)"), QStringLiteral("D (Mesma Titularidade)")},
                                        {QStringLiteral("C"), QStringLiteral("D")}, DS_MainTable, QStringLiteral("CAMPO_LIVRE"));
    rgTipoDocTed->SetColumns(2);
    rgTipoDocTed->SetBounds(130, 2, 650, 58);
    rgTipoDocumento = new ui::DBRadioGroup(
        pnlPagfor, QStringLiteral("rgTipoDocumento"), QStringLiteral("Tipo de Documento"),
        {QStringLiteral("01- Nota Fiscal / Fatura"), QStringLiteral("02 - Fatura"), QStringLiteral("03 - Nota Fiscal"),
         QStringLiteral("04 - Duplicata"), QStringLiteral("05 - Outros")},
        {QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03"), QStringLiteral("04"), QStringLiteral("05")},
        DS_MainTable, QStringLiteral("TIPO_DOCUMENTO"));
    rgTipoDocumento->SetColumns(3);
    // A credit shows the document kind where a DOC or TED shows its type.
    rgTipoDocumento->SetBounds(130, 2, 650, 80);
    // A DOC or TED is to another holder unless the user says otherwise, and
    // the bank's file wants a purpose and an account type with it.
    dbeHoraConsulta->OnExit = [this] {
        data::Field& tipo = MainTable->FieldByName(u"CAMPO_LIVRE");
        if (MainTable->Editing() && tela_.painelDocTed && tipo.AsString() != u"C" && tipo.AsString() != u"D")
            tipo.SetAsString(QStringLiteral("C"));
    };
    // Radio groups take no focus of their own: their choice is their exit.
    rgTipoDocTed->OnClick = [this] {
        if (MainTable->Editing() && MainTable->FieldByName(u"FINALIDADE_DOC").AsString().isEmpty())
            MainTable->FieldByName(u"FINALIDADE_DOC").SetAsString(QStringLiteral("1"));
        MostraCamposCredito();
    };
    rgFinalidade->OnClick = [this] {
        if (!MainTable->Editing() || !tela_.painelDocTed)
            return;
        data::Field& conta = MainTable->FieldByName(u"TIPO_CONTA");
        if (conta.AsString().isEmpty() || conta.AsString() == u"1" || conta.AsString() == u"2")
            conta.SetAsString(QStringLiteral("01"));
    };
    rgTipoConta->OnClick = [this] {
        if (MainTable->Editing() && RegrasDoBancoDaLinha().finalidadeDocPeloTipoConta
            && MainTable->FieldByName(u"FINALIDADE_DOC").AsString().isEmpty())
            MainTable->FieldByName(u"FINALIDADE_DOC").SetAsString(QStringLiteral("20"));
    };
}

void TF_Titulo_Pagar_Detalhe_Modalidade::CriaPainelCitibank(ui::TabSheet* aba)
{
    pnlCitibank = new ui::Panel(aba, QStringLiteral("pnlCitibank"));
    pnlCitibank->SetBounds(10, 282, 500, 58);
    CriaCamposRotulados(pnlCitibank, DS_MainTable, {{&dbeFilialCitiBank, "dbeFilialCitiBank", "CODIGO_FILIAL", "Código Filial", 4, 4, 60}});
    psqFilialCitiBank = new ui::SpeedButton(pnlCitibank, QStringLiteral("psqFilialCitiBank"), QStringLiteral("..."),
                                            QStringLiteral("Pesquisa Filial"));
    psqFilialCitiBank->SetBounds(66, 24, 24, 24);
    lblFilialCitiBank = new ui::Label(pnlCitibank, QStringLiteral("lblFilialCitiBank"));
    lblFilialCitiBank->SetBounds(96, 26, 300, 20);
    dbeFilialCitiBank->OnExit = [this] { FilialCitiBankExit(); };
    PesquisaNoF3(dbeFilialCitiBank, psqFilialCitiBank);
    psqFilialCitiBank->OnClick = [this] {
        dbeFilialCitiBank->SetFocus();
        const QVariant codigo = PesquisaSimples(this, {SqlFiliaisCitibank()}, 1, false);
        if (!codigo.isNull() && MainTable->Editing())
            MainTable->FieldByName(u"CODIGO_FILIAL").SetAsString(codigo.toString());
    };
}

void TF_Titulo_Pagar_Detalhe_Modalidade::CriaPainelObservacao(ui::TabSheet* aba)
{
    // Shown, not edited here: the payable's own form holds the remark in its
    // unsaved row, and a second writer would lose one of the two.
    pnlObservacao = new ui::Panel(aba, QStringLiteral("pnlObservacao"));
    pnlObservacao->SetBounds(10, 346, 790, 84);
    (new ui::Label(pnlObservacao, QStringLiteral("lbObservacao"), QStringLiteral("Observação Pagamento Eletrônico")))
        ->SetBounds(4, 2, 300, 18);
    memoObservacao = new ui::Memo(pnlObservacao, QStringLiteral("memoObservacao"));
    memoObservacao->SetBounds(4, 22, 780, 58);
    memoObservacao->setReadOnly(true);
    pnlObservacao->SetVisible(false);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::CriaPainelInss(ui::TabSheet* aba)
{
    pnlInss = new ui::Panel(aba, QStringLiteral("pnlInss"));
    pnlInss->SetBounds(520, 282, 280, 58);
    CriaCamposRotulados(pnlInss, DS_MainTable, {{&dbeInss, "dbeInss", "CODIGO_PARAMETRO_PAG_INSS", "Código Pagamento INSS", 4, 4, 80}});
    SpeedButton9 = new ui::SpeedButton(pnlInss, QStringLiteral("SpeedButton9"), QStringLiteral("..."),
                                       QStringLiteral("Pesquisa Código Pagamento"));
    SpeedButton9->SetBounds(88, 24, 24, 24);
    lblDescricaoInss = new ui::DBText(pnlInss, QStringLiteral("lblDescricaoInss"), DS_MainTable,
                                      QStringLiteral("DESCRICAO_PARAMETRO_PAG_INSS"));
    lblDescricaoInss->SetBounds(116, 26, 160, 20);
    dbeInss->OnExit = [this] { CodigoPagamentoHsbcExit(); };
    SpeedButton9->OnClick = [this] { PesquisaCodigoPagamentoINSS(dbeInss); };
    dbeInss->OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_F3)
            SpeedButton9->Click();
    };
}

void TF_Titulo_Pagar_Detalhe_Modalidade::MostraCamposCredito()
{
    const int banco = BancoModalidade();
    auto mostraLista = [](ui::DBRadioGroup* grupo, const std::vector<Opcao>& opcoes) {
        QStringList legendas, valores;
        for (const Opcao& o : opcoes) {
            legendas << o.legenda;
            valores << o.valor;
        }
        if (grupo->Items() != legendas)
            grupo->SetItems(legendas, valores);
        grupo->SetVisible(!opcoes.empty());
    };
    mostraLista(rgCamaraCompensacao, CamarasCompensacao(banco));
    mostraLista(rgTipoConta, TiposContaCredito(banco, leiaute_pagfor, tela_.painelDocTed));
    mostraLista(rgFinalidade, FinalidadesCredito(banco, leiaute_pagfor));
    rgCamaraCompensacao->SetEnabled(tela_.camaraCompensacaoEditavel);
    rgFinalidade->SetEnabled(tela_.finalidadeEditavel);
    dbeCamaraCompensacao->SetVisible(rgCamaraCompensacao->isHidden());
    ui::FindByName<ui::Label>(this, QStringLiteral("lb_dbeCamaraCompensacao"))->SetVisible(dbeCamaraCompensacao->Visible());
    const bool listasDoBanco = FinalidadesDoBanco(banco);
    dbeFinalidade->SetVisible(rgFinalidade->isHidden() && !listasDoBanco);
    ui::FindByName<ui::Label>(this, QStringLiteral("lb_dbeFinalidade"))->SetVisible(dbeFinalidade->Visible());
    for (const ListaComoDado& l : kListasComoDado) {
        const ListaDoBanco& lista = this->*l.lista;
        lista.combo->SetVisible(listasDoBanco);
        ui::FindByName<ui::Label>(this, QStringLiteral("lb_") + lista.combo->objectName())->SetVisible(listasDoBanco);
        if (listasDoBanco && (!lista.consulta->Active() || lista.consulta->ParamByName(u"CODIGO_BANCO").AsInteger() != banco)) {
            lista.consulta->Close();
            lista.consulta->ParamByName(u"CODIGO_BANCO").SetAsInteger(banco);
            lista.consulta->Open();
            lista.combo->ReloadList();
        }
    }
    pnlPagfor->SetVisible(tela_.horaConsultaVisivel || tela_.tipoDocumentoVisivel || tela_.painelDocTed);
    dbeHoraConsulta->SetVisible(tela_.horaConsultaVisivel);
    ui::FindByName<ui::Label>(pnlPagfor, QStringLiteral("lb_dbeHoraConsulta"))->SetVisible(tela_.horaConsultaVisivel);
    rgTipoDocumento->SetVisible(tela_.tipoDocumentoVisivel);
    rgTipoDocTed->SetVisible(tela_.painelDocTed);
    MostraFinalidadeTitulo();
    DispoeListasCredito(listasDoBanco);
    const bool citibank = RegrasDoBancoDaLinha().painelCitibank;
    pnlCitibank->SetVisible(citibank);
    if (citibank)
        FilialCitiBankExit();
    pnlInss->SetVisible(tela_.painelInss);
    if (banco == 756) {
        rgIndicativoFormaPagamento->SetCaption(QStringLiteral("Indicativo Forma Pagamento"));
        mostraLista(rgIndicativoFormaPagamento, {{QStringLiteral("01"), QStringLiteral("Débito em Conta Corrente")},
                                                 {QStringLiteral("02"), QStringLiteral("Débito Empréstimo/Financiamento")},
                                                 {QStringLiteral("03"), QStringLiteral("Débito Cartão de Crédito")}});
        rgIndicativoFormaPagamento->SetColumns(3);
    } else if (banco == 422) {
        rgIndicativoFormaPagamento->SetCaption(QStringLiteral("Código Ocorrência"));
        mostraLista(rgIndicativoFormaPagamento,
                    {{QStringLiteral("01"), QStringLiteral("Inclusão")}, {QStringLiteral("02"), QStringLiteral("Alteração")},
                     {QStringLiteral("03"), QStringLiteral("Exclusão")}, {QStringLiteral("04"), QStringLiteral("Autorização")},
                     {QStringLiteral("05"), QStringLiteral("Bloqueio")}, {QStringLiteral("06"), QStringLiteral("Desbloqueio")}});
        rgIndicativoFormaPagamento->SetColumns(6);
    } else {
        rgIndicativoFormaPagamento->SetVisible(false);
    }
    rgSafraTipoDocumento->SetVisible(banco == 422);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::DispoeListasCredito(bool listasDoBanco)
{
    // Account types that fit half the chamber's row go beside it.
    constexpr int kItemCurto = 180;
    int topoListas = rgCamaraCompensacao->isHidden() ? rgCamaraCompensacao->y()
                                                     : rgCamaraCompensacao->y() + rgCamaraCompensacao->height() + 4;
    int itemMaisLargo = 0;
    for (const QString& item : rgTipoConta->Items())
        itemMaisLargo = std::max(itemMaisLargo, rgTipoConta->fontMetrics().horizontalAdvance(item));
    if (itemMaisLargo < kItemCurto) {
        rgTipoConta->setGeometry(350, rgCamaraCompensacao->y(), 450, rgTipoConta->sizeHint().height());
        if (!rgTipoConta->isHidden())
            topoListas = std::max(topoListas, rgTipoConta->y() + rgTipoConta->height() + 4);
    } else {
        rgTipoConta->setGeometry(10, topoListas, 790, rgTipoConta->sizeHint().height());
        if (!rgTipoConta->isHidden())
            topoListas += rgTipoConta->height() + 4;
    }
    topoListas = std::max(topoListas, 146);
    rgFinalidade->setGeometry(10, topoListas, 790, rgFinalidade->sizeHint().height());
    rgFinalidadeTitulo->move(10, topoListas);
    int fimListas = listasDoBanco ? finalidadeTed.combo->y() + finalidadeTed.combo->height() : topoListas;
    for (QWidget* lista : std::initializer_list<QWidget*>{rgFinalidade, rgFinalidadeTitulo})
        if (!lista->isHidden())
            fimListas = std::max(fimListas, lista->y() + lista->height());
    for (QWidget* painel : std::initializer_list<QWidget*>{pnlPagfor, pnlCitibank, pnlInss})
        painel->move(painel->x(), fimListas + 4);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::MostraFinalidadeTitulo()
{
    // The group's own choice: its click comes before the row takes it.
    const bool mesmaTitularidade = tela_.painelDocTed && rgTipoDocTed->ItemIndex() == 1;
    rgFinalidadeTitulo->SetVisible(mesmaTitularidade);
    if (mesmaTitularidade)
        rgFinalidade->SetVisible(false);
    const QString atual = titulo_.finalidadeTitulo ? titulo_.finalidadeTitulo->AsString() : QString();
    int item = -1;
    for (int i = 0; i < int(std::size(kFinalidadesMesmaTitularidade)); ++i)
        if (atual == kFinalidadesMesmaTitularidade[i])
            item = i;
    if (rgFinalidadeTitulo->ItemIndex() != item) {
        // Showing the payable's purpose is no choice of the user.
        auto clique = std::exchange(rgFinalidadeTitulo->OnClick, nullptr);
        rgFinalidadeTitulo->SetItemIndex(item);
        rgFinalidadeTitulo->OnClick = std::move(clique);
    }
}

void TF_Titulo_Pagar_Detalhe_Modalidade::BancoFavorecidoExit()
{
    data::Field& codigo = MainTable->FieldByName(u"CODIGO_BANCO_FORNECEDOR");
    data::Field& nome = MainTable->FieldByName(u"BANCO_CREDITO");
    const RegraSaidaBanco regra = RegraSaidaBancoFavorecido(BancoModalidade(), leiaute_pagfor);
    const bool vazio = regra.saida == SaidaBancoFavorecido::Recusa ? dbeCodBancoForn->Text().trimmed().isEmpty()
                                                                   : codigo.IsNull();
    if (vazio) {
        if ((regra.saida == SaidaBancoFavorecido::Limpa || regra.saida == SaidaBancoFavorecido::Avisa) && MainTable->Editing())
            nome.Clear();
        return;
    }
    const QString encontrado = NomeBanco(codigo.Value());
    const bool editando = MainTable->Editing();
    if (!encontrado.isEmpty()) {
        if (editando)
            nome.SetAsString(encontrado);
    } else if (regra.saida != SaidaBancoFavorecido::Ignora && editando) {
        nome.Clear();
    }
    // Paid to an account at the paying bank itself: no clearing chamber.
    if (regra.saida == SaidaBancoFavorecido::LimpaSemCamara && codigo.AsFloat() == BancoModalidade() && editando)
        MainTable->FieldByName(u"CODIGO_COMPENSACAO").Clear();
    if (!encontrado.isEmpty())
        return;
    if (regra.saida == SaidaBancoFavorecido::Recusa)
        Recusa(regra.mensagem, dbeCodBancoForn, ui::mtError);
    if (regra.saida == SaidaBancoFavorecido::Avisa) {
        ui::MessageDlg(regra.mensagem, ui::mtError, ui::mbOK);
        ui::FocusControl(dbeCodBancoForn);
    }
}

void TF_Titulo_Pagar_Detalhe_Modalidade::FilialCitiBankExit()
{
    lblFilialCitiBank->SetCaption(MainTable ? FilialCitibank(MainTable->FieldByName(u"CODIGO_FILIAL").AsString()) : QString());
}

void TF_Titulo_Pagar_Detalhe_Modalidade::CamaraCompensacaoClick()
{
    if (!RegrasDoBancoDaLinha().camaraDefinePix)
        return;
    const bool pix = rgCamaraCompensacao->ValueOf(rgCamaraCompensacao->ItemIndex()) == u"009";
    const bool transferenciaPix = MainTable->FieldByName(u"MODALIDADE_PAGAMENTO").AsString() == u"45";
    if (rgCamaraCompensacao->isEnabled()) {
        rgTipoChave->SetEnabled(pix);
        memoChave->SetEnabled(pix);
    }
    // A key belongs only to a PIX transfer.
    if (!transferenciaPix && MainTable->Editing()) {
        MainTable->FieldByName(u"CHAVE_PIX").Clear();
        MainTable->FieldByName(u"TIPO_CHAVE").Clear();
    }
    if (pix && !transferenciaPix) {
        ui::MessageDlgCaption(QStringLiteral(".:: Opção Não Disponível ::."),
                              QStringLiteral("Atenção: Somente é permitido PIX para Forma de Lançamento = \"Transferências via PIX\""),
                              ui::mtInformation, ui::mbOK);
        Abort();
    }
}

void TF_Titulo_Pagar_Detalhe_Modalidade::CriaAbaBoleto(ui::TabSheet* aba)
{
    (new ui::Label(aba, QStringLiteral("lbBancoBoleto"), QStringLiteral("Banco")))->SetBounds(10, 10, 60, 18);
    dbtCodBancoBoleto = new ui::DBEdit(aba, QStringLiteral("dbtCodBancoBoleto"), DS_MainTable,
                                       QStringLiteral("CODIGO_BANCO_FORNECEDOR"));
    dbtCodBancoBoleto->SetBounds(10, 30, 60, 24);
    lblBancoBoleto = new ui::Label(aba, QStringLiteral("lblBancoBoleto"));
    lblBancoBoleto->SetBounds(74, 32, 200, 20);
    (new ui::Label(aba, QStringLiteral("lbTipoCodBar"), QStringLiteral("Tipo Código de Barra")))->SetBounds(290, 10, 160, 18);
    dbtTipoCodBar = new ui::DBEdit(aba, QStringLiteral("dbtTipoCodBar"), DS_MainTable, QStringLiteral("ID_TIPO_CODBAR"));
    dbtTipoCodBar->SetBounds(290, 30, 60, 24);
    lblTipoCodBar = new ui::Label(aba, QStringLiteral("lblTipoCodBar"));
    lblTipoCodBar->SetBounds(354, 32, 220, 20);
    rgTipoLayout = new ui::RadioGroup(aba, QStringLiteral("rgTipoLayout"), QStringLiteral(" Tipo Lay-Out "),
                                      {QStringLiteral("Código de Barra"), QStringLiteral("Linha Digitável")});
    rgTipoLayout->SetBounds(10, 60, 300, 58);
    rgTipoLayout->SetColumns(2);
    lblCodBar = new ui::Label(aba, QStringLiteral("lblCodBar"), QStringLiteral("Código de Barra"));
    lblCodBar->SetBounds(10, 122, 200, 18);
    edtCodBar = new ui::Edit(aba, QStringLiteral("edtCodBar"));
    edtCodBar->SetMaxLength(47);
    edtCodBar->SetBounds(10, 140, 420, 24);
    btnApagaCodBar = new ui::SpeedButton(aba, QStringLiteral("btnApagaCodBar"), QStringLiteral("X"),
                                         QStringLiteral("Limpa o código"));
    btnApagaCodBar->SetBounds(434, 140, 24, 24);
    const struct {
        const char* nome;
        const char* legenda;
        int esquerda;
    } datas[] = {{"lbValorDocumento", "Valor Documento", 10}, {"lbVencimentoBoleto", "Data Vencimento", 150},
                 {"lbPagamentoBoleto", "Data Pagamento", 290}};
    for (const auto& d : datas)
        (new ui::Label(aba, QString::fromLatin1(d.nome), QString::fromUtf8(d.legenda)))->SetBounds(d.esquerda, 170, 130, 18);
    dbeValorDocumento = new ui::DBEdit(aba, QStringLiteral("dbeValorDocumento"), DS_MainTable, QStringLiteral("VALOR_DOCUMENTO"));
    dbeValorDocumento->SetBounds(10, 190, 130, 24);
    dbeVencimentoBoleto = new ui::DBDateEdit(aba, QStringLiteral("dbeVencimentoBoleto"), DS_MainTable,
                                             QStringLiteral("DATA_VENCIMENTO_BOLETO"));
    dbeVencimentoBoleto->SetBounds(150, 190, 130, 24);
    dbePagamentoBoleto = new ui::DBDateEdit(aba, QStringLiteral("dbePagamentoBoleto"), DS_MainTable,
                                            QStringLiteral("DATA_PAGAMENTO_BOLETO"));
    dbePagamentoBoleto->SetBounds(290, 190, 130, 24);

    DBGridBoleto = new ui::DBGrid(aba, QStringLiteral("DBGridBoleto"), DS_Grid);
    DBGridBoleto->SetBounds(464, 60, 342, 200);
    DBGridBoleto->AddColumn(QStringLiteral("DESCRICAO_CAMPO"), QStringLiteral("Campo"), 124).SetReadOnly(true);
    DBGridBoleto->AddColumn(QStringLiteral("VALOR_CAMPO"), QStringLiteral("Valor"), 198);
    rgTipoLayout->OnClick = [this] {
        lblCodBar->SetCaption(rgTipoLayout->Items().value(rgTipoLayout->ItemIndex()));
        AtualizaGridBoleto();
    };

    // The slip's amount as the clerk corrects it; the field grid shows it
    // too and is what the save copies into the row.
    dbeValorDocumento->OnExit = [this] { AtualizaGridBoleto(); };
    dbtCodBancoBoleto->OnExit = [this] { BancoBoletoExit(); };
    dbtTipoCodBar->OnExit = [this] { TipoCodBarExit(); };
    edtCodBar->OnExit = [this] { CodBarExit(); };
    edtCodBar->OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            SetarCodBarraBoleto();
    };
    btnApagaCodBar->OnClick = [this] {
        edtCodBar->SetText({});
        edtCodBar->SetFocus();
    };
}

void TF_Titulo_Pagar_Detalhe_Modalidade::CriaAbaTributo(ui::TabSheet* aba)
{
    // The values of CNPJ and CPF depend on the paying bank (MostraCamposTributo).
    rgTipoContribuinte = new ui::DBRadioGroup(
        aba, QStringLiteral("rgTipoContribuinte"), QStringLiteral("Tipo de Identificação do Contribuinte"),
        {QStringLiteral("CNPJ"), QStringLiteral("CPF"), QStringLiteral("NIT / PIS / PASEP"), QStringLiteral("CEI"),
         QStringLiteral("NB"), QStringLiteral("Nº do Título"), QStringLiteral("DEBCAD"), QStringLiteral("REFERÊNCIA")},
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("6"),
         QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9")},
        DS_MainTable, QStringLiteral("TIPO_CONTRIBUINTE"));
    rgTipoContribuinte->SetColumns(4);
    rgTipoContribuinte->SetBounds(10, 4, 790, 58);
    CriaCamposRotulados(aba, DS_MainTable, {
        {&dbeIdContribuinte, "dbeIdContribuinte", "ID_CONTRIBUINTE", "Identificação Contribuinte", 10, 66, 160},
        {&dbeNomeContribuinte, "dbeNomeContribuinte", "NOME_CONTRIBUINTE", "Nome Contribuinte", 180, 66, 300},
        {&dbeCodReceita, "dbeCodReceita", "CODIGO_RECEITA_TRIBUTO", "Código Receita (Tributo)", 490, 66, 150},
        {&dbeReferencia, "dbeReferencia", "NUMERO_REFERENCIA_TRIBUTO", "Nº Referência (Tributo)", 10, 114, 160},
        {&dbeExercicio, "dbeExercicio", "EXERCICIO", "Exercício", 180, 114, 120},
        {&dbeParcelaTributo, "dbeParcelaTributo", "NUMERO_PARCELA_NOTIFICACAO", "Número da Parcela / Notificação", 310, 114, 200},
        {&dbeReceitaBruta, "dbeReceitaBruta", "VALOR_RECEITA_BRUTA_ACUMULADA", "Valor Receita Bruta Acumulada", 520, 114, 200},
        {&dbeInscricaoEstadual, "dbeInscricaoEstadual", "INSCRICAO_ESTADUAL",
         "Inscrição Estadual / Cód. Município / N° Declaração", 10, 162, 290},
        {&dbeDividaAtiva, "dbeDividaAtiva", "CODIGO_DIVIDA_ATIVA", "Código Dívida Ativa / N° Etiqueta", 310, 162, 200},
        {&dbeOutrasEntidades, "dbeOutrasEntidades", "VALOR_OUTRAS_ENTIDADES", "Valor Outras Entidades", 520, 162, 130},
        {&dbeHonorario, "dbeHonorario", "VALOR_HONORARIO", "Valor Honorário", 660, 162, 130},
        {&dbtCodigoPagamento, "dbtCodigoPagamento", "CODIGO_PARAMETRO_PAG_INSS", "Código Pagamento", 10, 210, 80},
        {&dbeTipoDocUnb, "dbeTipoDocUnb", "TIPO_DOCUMENTO", "Tipo Documento", 520, 210, 60},
    });
    lblExercicio = ui::FindByName<ui::Label>(aba, QStringLiteral("lb_dbeExercicio"));
    psqCodigoPagamento = new ui::SpeedButton(aba, QStringLiteral("psqCodigoPagamento"), QStringLiteral("..."),
                                             QStringLiteral("Pesquisa Código Pagamento"));
    psqCodigoPagamento->SetBounds(94, 230, 24, 24);
    lblDescricaoPagamento = new ui::DBText(aba, QStringLiteral("lblDescricaoPagamento"), DS_MainTable,
                                           QStringLiteral("DESCRICAO_PARAMETRO_PAG_INSS"));
    lblDescricaoPagamento->SetBounds(124, 232, 390, 20);
    psqCodPagGPSUnb = new ui::SpeedButton(aba, QStringLiteral("psqCodPagGPSUnb"), QStringLiteral("..."),
                                          QStringLiteral("Pesquisa Código GPS"));
    psqCodPagGPSUnb->SetBounds(644, 86, 24, 24);
    psqTipoDocUnb = new ui::SpeedButton(aba, QStringLiteral("psqTipoDocUnb"), QStringLiteral("..."),
                                        QStringLiteral("Pesquisa Tipo Documento"));
    psqTipoDocUnb->SetBounds(584, 230, 24, 24);
    dbeTipoDocUnb->SetReadOnly(true);
    pnlFGTS = new ui::Panel(aba, QStringLiteral("pnlFGTS"));
    pnlFGTS->SetBounds(10, 260, 520, 50);
    CriaCamposRotulados(pnlFGTS, DS_MainTable, {
        {&dbeIdFgts, "dbeIdFgts", "ID_FGTS", "Identificação do FGTS", 4, 2, 200},
        {&dbeLacre, "dbeLacre", "NUMERO_LACRE_CONECT_SOCIAL", "Lacre Conectividade Social", 220, 2, 160},
        {&dbeDigitoLacre, "dbeDigitoLacre", "DIGITO_LACRE_CONECT_SOCIAL", "-", 394, 2, 40},
    });
    rgFinalidadeTributo = new ui::DBRadioGroup(aba, QStringLiteral("rgFinalidadeTributo"),
                                               QStringLiteral("Tipo do Serviço / Tipo do Pagamento"), {}, {},
                                               DS_MainTable, QStringLiteral("FINALIDADE_DOC"));
    rgFinalidadeTributo->SetColumns(2);
    rgFinalidadeTributo->SetBounds(10, 314, 790, 70);
    // The banks that keep their purposes as data offer them in a list.
    (new ui::Label(aba, QStringLiteral("lb_cbFinalidadeTributo"), QStringLiteral("Tipo Serviço / Tipo do Pagamento")))
        ->SetBounds(10, 314, 300, 18);
    cbFinalidadeTributo = new ui::DBLookupComboBox(aba, QStringLiteral("cbFinalidadeTributo"), DS_MainTable,
                                                   QStringLiteral("FINALIDADE_DOC"));
    cbFinalidadeTributo->SetBounds(10, 332, 400, 24);
    for (QWidget* w : aba->findChildren<QWidget*>())
        if (auto* edit = dynamic_cast<ui::DBEdit*>(w))
            edit->SetCharCase(ui::CharCase::Upper);

    SQL_TipoDocUnb = SqlTipoDocUnb();
    dbtCodigoPagamento->OnExit = [this] { CodigoPagamentoExit(); };
    psqCodigoPagamento->OnClick = [this] { PesquisaCodigoPagamentoINSS(dbtCodigoPagamento); };
    PesquisaNoF3(dbtCodigoPagamento, psqCodigoPagamento);
    psqCodPagGPSUnb->OnClick = [this] {
        dbeCodReceita->SetFocus();
        const QVariant codigo = PesquisaSimples(this, {SQL_TipoDocUnb}, 1, false);
        if (!codigo.isNull() && MainTable->Editing())
            MainTable->FieldByName(u"CODIGO_RECEITA_TRIBUTO").SetAsString(codigo.toString());
    };
    psqTipoDocUnb->OnClick = [this] {
        dbeTipoDocUnb->SetFocus();
        const QVariant tipo = PesquisaSimples(this, {SQL_TipoDocUnb}, 3, false);
        if (!tipo.isNull() && MainTable->Editing())
            MainTable->FieldByName(u"TIPO_DOCUMENTO").SetAsString(tipo.toString());
    };
    for (auto [edit, botao] : {std::pair{dbeCodReceita, psqCodPagGPSUnb}, {dbeTipoDocUnb, psqTipoDocUnb}})
        edit->OnKeyDown = [botao = botao](int& key, Qt::KeyboardModifiers) {
            if (key == Qt::Key_F3 && botao->isVisible())
                botao->Click();
        };
}

// Which of the tax fields the paying bank's tax layout carries.
void TF_Titulo_Pagar_Detalhe_Modalidade::MostraCamposTributo()
{
    const int banco = BancoModalidade();
    const auto um = [banco](std::initializer_list<int> bancos) {
        return std::find(bancos.begin(), bancos.end(), banco) != bancos.end();
    };
    const bool seis = um({1, 356, 409, 341, 33, 237});
    const auto mostra = [this](ui::DBEdit* edit, bool visivel) {
        edit->SetVisible(visivel);
        if (auto* rotulo = ui::FindByName<ui::Label>(this, QStringLiteral("lb_") + edit->objectName()))
            rotulo->SetVisible(visivel);
    };
    // The bank's fields, narrowed by what the tax kind asks for.
    Tela::PaineisTributo p;
    if (tela_.paineisTributo) {
        p = *tela_.paineisTributo;
    } else {
        p.parcela = p.receita = p.inscricaoEstadual = p.dividaAtiva = seis;
        p.outrasEntidades = true;
        p.honorario = um({341, 237});
        p.codigoPagamento = true;
        p.tipoDocumento = banco == 409;
    }
    const bool codigoPagamento = p.codigoPagamento && um({341, 237, 756, 637, 41, 748});
    const bool unibanco = banco == 409;
    mostra(dbeExercicio, p.exercicio);
    mostra(dbeParcelaTributo, p.parcela && seis);
    mostra(dbeReceitaBruta, p.receita && seis);
    mostra(dbeInscricaoEstadual, p.inscricaoEstadual && seis);
    mostra(dbeDividaAtiva, p.dividaAtiva && seis);
    mostra(dbeOutrasEntidades, p.outrasEntidades);
    mostra(dbeReferencia, p.referenciaVisivel);
    mostra(dbeHonorario, p.honorario && um({341, 237}));
    mostra(dbtCodigoPagamento, codigoPagamento);
    psqCodigoPagamento->SetVisible(codigoPagamento);
    lblDescricaoPagamento->SetVisible(codigoPagamento);
    mostra(dbeTipoDocUnb, unibanco && p.tipoDocumento);
    psqTipoDocUnb->SetVisible(unibanco && p.tipoDocumento);
    psqCodPagGPSUnb->SetVisible(unibanco && p.tipoDocumento);
    if (p.referenciaHabilitada) {
        dbeReferencia->SetEnabled(*p.referenciaHabilitada);
        if (auto* rotulo = ui::FindByName<ui::Label>(this, QStringLiteral("lb_dbeReferencia")))
            rotulo->SetEnabled(*p.referenciaHabilitada);
    }
    // The payable's electronic-payment remark, shown beside a Santander credit.
    pnlObservacao->SetVisible(tela_.painelObservacao);
    if (tela_.painelObservacao)
        memoObservacao->SetText(core::BuscaCampo(QStringLiteral("VORNA_FIN.TITULO_PAGAR"),
                                                 QStringLiteral("OBSERVACAO_PAGFOR"),
                                                 QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), {}, titulo_.sequencial)
                                    .toString());
    // CNPJ is 1 and CPF 2 in the layouts of these banks; the others swap them.
    const bool cnpjUm = um({1, 356, 237});
    rgTipoContribuinte->SetValues({cnpjUm ? QStringLiteral("1") : QStringLiteral("2"),
                                   cnpjUm ? QStringLiteral("2") : QStringLiteral("1"), QStringLiteral("3"),
                                   QStringLiteral("4"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
                                   QStringLiteral("9")});
    QStringList legendas, valores;
    if (um({1, 356, 409, 33})) {
        legendas << QStringLiteral("Consulta de Tributos a pagar") << QStringLiteral("Pagamento de Contas, Tributos e Impostos");
        valores << QStringLiteral("14") << QStringLiteral("22");
    } else if (um({341, 237})) {
        legendas << QStringLiteral("Pagamento de Tributos");
        valores << QStringLiteral("22");
    }
    if (!legendas.isEmpty()) {
        legendas << QStringLiteral("Pagamento Benefícios") << QStringLiteral("Pagamentos Diversos");
        valores << QStringLiteral("90") << QStringLiteral("98");
    }
    if (rgFinalidadeTributo->Items() != legendas)
        rgFinalidadeTributo->SetItems(legendas, valores);
    rgFinalidadeTributo->SetVisible(!legendas.isEmpty());
    // The bank's purposes, the list the credit sub-tab opened for it.
    const bool listaDoBanco = FinalidadesDoBanco(banco);
    if (listaDoBanco) {
        cbFinalidadeTributo->SetListSource(finalidadeDoc.fonte, QStringLiteral("FINALIDADE_DOC"),
                                           QStringLiteral("DESCRICAO_FINALIDADE_DOC"));
        cbFinalidadeTributo->ReloadList();
    }
    cbFinalidadeTributo->SetVisible(listaDoBanco);
    ui::FindByName<ui::Label>(this, QStringLiteral("lb_cbFinalidadeTributo"))->SetVisible(listaDoBanco);
}

// The INSS code typed: its parameter and name, or the user is told it does
// not exist (the code stays, so it can be corrected).
void TF_Titulo_Pagar_Detalhe_Modalidade::CodigoPagamentoExit()
{
    data::Field& codigo = MainTable->FieldByName(u"CODIGO_PARAMETRO_PAG_INSS");
    if (codigo.IsNull() || codigo.AsInteger() == 0 || !MainTable->Editing())
        return;
    auto q = core::ConsultaDataBase(QStringLiteral(
        "SELECT /*PRG #6018 */ ID_PARAMETRO_PAGAMENTO_INSS, DESCRICAO FROM VORNA_RH.PARAMETRO_PAGAMENTO_INSS "
        "WHERE CODIGO = :CODIGO_PARAMETRO_PAG_INSS"));
    q->ParamByName(u"CODIGO_PARAMETRO_PAG_INSS").SetAsInteger(int(codigo.AsInteger()));
    q->Open();
    if (q->IsEmpty()) {
        ui::MessageDlg(QStringLiteral("Atenção! \rCódigo de Pagamento não localizado!"), ui::mtError, ui::mbOK);
        MainTable->FieldByName(u"ID_PARAMETRO_PAGAMENTO_INSS").Clear();
        MainTable->FieldByName(u"DESCRICAO_PARAMETRO_PAG_INSS").Clear();
        return;
    }
    MainTable->FieldByName(u"ID_PARAMETRO_PAGAMENTO_INSS").SetValue(q->FieldByName(u"ID_PARAMETRO_PAGAMENTO_INSS").Value());
    MainTable->FieldByName(u"DESCRICAO_PARAMETRO_PAG_INSS").SetAsString(q->FieldByName(u"DESCRICAO").AsString().left(250));
}

// On the HSBC credit sub-tab an unknown code changes nothing.
void TF_Titulo_Pagar_Detalhe_Modalidade::CodigoPagamentoHsbcExit()
{
    const data::Field& codigo = MainTable->FieldByName(u"CODIGO_PARAMETRO_PAG_INSS");
    if (codigo.IsNull() || codigo.AsInteger() == 0 || !MainTable->Editing())
        return;
    const QString tabela = QStringLiteral("VORNA_RH.PARAMETRO_PAGAMENTO_INSS");
    const QVariant descricao = core::BuscaCampo(tabela, QStringLiteral("DESCRICAO"), QStringLiteral("CODIGO"), {}, codigo.Value());
    const QVariant id = core::BuscaCampo(tabela, QStringLiteral("ID_PARAMETRO_PAGAMENTO_INSS"), QStringLiteral("CODIGO"),
                                         {}, codigo.Value());
    if (id.isNull())
        return;
    MainTable->FieldByName(u"DESCRICAO_PARAMETRO_PAG_INSS").SetAsString(descricao.toString().left(250));
    MainTable->FieldByName(u"ID_PARAMETRO_PAGAMENTO_INSS").SetValue(id);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::PesquisaCodigoPagamentoINSS(ui::DBEdit* codigo)
{
    if (codigo->CanFocus())
        codigo->SetFocus();
    const QVariant escolhido = PesquisaSimples(
        this,
        {QStringLiteral("SELECT /*PRG #6018 */ CODIGO \"Código\", SUBSTR(DESCRICAO, 1, 250) \"Descrição\""),
         QStringLiteral("  FROM VORNA_RH.PARAMETRO_PAGAMENTO_INSS"), QStringLiteral(" WHERE DESCRICAO LIKE :WordSearch")},
        1, true);
    if (escolhido.isNull() || !MainTable->Editing())
        return;
    MainTable->FieldByName(u"CODIGO_PARAMETRO_PAG_INSS").SetValue(escolhido);
    if (codigo->OnExit)
        codigo->OnExit();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::CriaAbaIpva(ui::TabSheet* aba)
{
    CriaCamposRotulados(aba, DS_MainTable, {
        {&dbeTipoContribuinteIpva, "dbeTipoContribuinteIpva", "TIPO_CONTRIBUINTE", "Tipo Contribuinte", 10, 10, 60},
        {&dbeIdContribuinteIpva, "dbeIdContribuinteIpva", "ID_CONTRIBUINTE", "Identificação Contribuinte", 180, 10, 160},
        {&dbeNomeContribuinteIpva, "dbeNomeContribuinteIpva", "NOME_CONTRIBUINTE", "Nome Contribuinte", 360, 10, 300},
        {&dbeCodReceitaIpva, "dbeCodReceitaIpva", "CODIGO_RECEITA_TRIBUTO", "Código Receita (Tributo)", 10, 60, 150},
        {&dbeExercicioIpva, "dbeExercicioIpva", "EXERCICIO", "Exercício/Ano Base (AAAA)", 180, 60, 160},
        {&dbeRenavam, "dbeRenavam", "RENAVAM", "Renavam", 360, 60, 140},
        {&dbeNovoRenavam, "dbeNovoRenavam", "NOVO_RENAVAM", "Novo Renavam", 520, 60, 140},
        {&dbeUf, "dbeUf", "UNIDADE_FEDERATIVA", "Unidade Federativa", 10, 110, 50},
        {&dbeMunicipio, "dbeMunicipio", "CODIGO_MUNICIPIO", "Código Município", 180, 110, 100},
        {&dbePlaca, "dbePlaca", "PLACA", "Placa", 360, 110, 100},
    });
    dbeExercicioIpva->SetMaxLength(4);
    rgParcelaIpva = new ui::DBRadioGroup(aba, QStringLiteral("rgParcelaIpva"), QStringLiteral("Parcela"), {}, {}, DS_MainTable,
                                         QStringLiteral("NUMERO_PARCELA_NOTIFICACAO"));
    rgParcelaIpva->SetColumns(3);
    rgParcelaIpva->SetBounds(10, 160, 790, 100);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::MostraCamposIpva()
{
    const RegrasBanco regras = RegrasDoBancoDaLinha();
    QStringList legendas, valores;
    if (regras.ipvaDpvat) {
        legendas << QStringLiteral("Pagamento de DPVAT");
        valores << QStringLiteral("0");
    }
    if (regras.ipvaParcelas) {
        legendas << QStringLiteral("Parcela Única com Desconto") << QStringLiteral("Parcela Única sem Desconto");
        valores << QStringLiteral("1") << QStringLiteral("2");
        for (int parcela = 1; parcela <= 6; ++parcela) {
            legendas << QStringLiteral("Parcela Nº %1").arg(parcela);
            valores << QString::number(parcela + 2);
        }
    }
    if (rgParcelaIpva->Items() != legendas)
        rgParcelaIpva->SetItems(legendas, valores);
    rgParcelaIpva->SetVisible(!legendas.isEmpty());
    rgParcelaIpva->resize(rgParcelaIpva->width(), rgParcelaIpva->sizeHint().height());
    dbeNovoRenavam->SetVisible(regras.ipvaNovoRenavam);
    ui::FindByName<ui::Label>(this, QStringLiteral("lb_dbeNovoRenavam"))->SetVisible(regras.ipvaNovoRenavam);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::CriaAbaContas(ui::TabSheet* aba)
{
    rgTipoLayoutTributos = new ui::RadioGroup(aba, QStringLiteral("rgTipoLayoutTributos"), QStringLiteral(" Tipo Lay-Out "),
                                              {QStringLiteral("Código de Barra"), QStringLiteral("Linha Digitável")});
    rgTipoLayoutTributos->SetColumns(2);
    rgTipoLayoutTributos->SetBounds(10, 6, 300, 58);
    (new ui::Label(aba, QStringLiteral("lbCodBarraTributo"), QStringLiteral("Código de Barra")))->SetBounds(10, 66, 200, 18);
    edtCodBarraTributo = new ui::DBEdit(aba, QStringLiteral("edtCodBarraTributo"), DS_MainTable,
                                        QStringLiteral("CODIGO_BARRA_BOLETO"));
    edtCodBarraTributo->SetBounds(10, 86, 420, 24);
    (new ui::Label(aba, QStringLiteral("lbLinDig"), QStringLiteral("Linha Digitável")))->SetBounds(10, 116, 200, 18);
    for (int i = 0; i < 4; ++i) {
        edtLinDig[i] = new ui::DBEdit(aba, QStringLiteral("edtLinDig%1").arg(i + 1), DS_MainTable,
                                      QStringLiteral("LINHA_DIGITAVEL_BLOCO%1").arg(i + 1));
        edtLinDig[i]->SetMaxLength(12);
        edtLinDig[i]->SetBounds(10 + i * 130, 136, 124, 24);
        edtLinDig[i]->OnExit = [this, i] { LinhaDigitavelTributoExit(i); };
    }
    (new ui::Label(aba, QStringLiteral("lbVencimentoTributo"), QStringLiteral("Data Vencimento")))->SetBounds(10, 166, 130, 18);
    edtDataVencimentoTributo = new ui::DBDateEdit(aba, QStringLiteral("edtDataVencimentoTributo"), DS_MainTable,
                                                  QStringLiteral("DATA_VENCIMENTO_BOLETO"));
    edtDataVencimentoTributo->SetBounds(10, 186, 130, 24);
    (new ui::Label(aba, QStringLiteral("lbValorTributo"), QStringLiteral("Valor")))->SetBounds(150, 166, 130, 18);
    edtValorTributo = new ui::DBEdit(aba, QStringLiteral("edtValorTributo"), DS_MainTable, QStringLiteral("VALOR"));
    edtValorTributo->SetBounds(150, 186, 130, 24);
    edtValorTributo->SetReadOnly(true);
    (new ui::Label(aba, QStringLiteral("lbPagamentoTributo"), QStringLiteral("Data Pagamento")))->SetBounds(290, 166, 130, 18);
    edtDataPagamentoTributo = new ui::DBDateEdit(aba, QStringLiteral("edtDataPagamentoTributo"), DS_MainTable,
                                                 QStringLiteral("DATA_PAGAMENTO_BOLETO"));
    edtDataPagamentoTributo->SetBounds(290, 186, 130, 24);

    // Starting again: the code or the line typed so far goes, and so does
    // what the row took from it.
    btnLimpaCodBarraTributo = new ui::Button(aba, QStringLiteral("btnLimpaCodBarraTributo"), QStringLiteral("X"),
                                             QStringLiteral("Limpa o código de barra"));
    btnLimpaCodBarraTributo->SetBounds(434, 86, 24, 24);
    btnLimpaCodBarraTributo->OnClick = [this] {
        edtCodBarraTributo->SetText({});
        if (ui::CanFocus(edtCodBarraTributo))
            ui::FocusControl(edtCodBarraTributo);
        if (MainTable->Editing())
            MainTable->FieldByName(u"CODIGO_BARRA_BOLETO").Clear();
    };
    btnLimpaLinhaTributo = new ui::Button(aba, QStringLiteral("btnLimpaLinhaTributo"), QStringLiteral("X"),
                                          QStringLiteral("Limpa a linha digitável"));
    btnLimpaLinhaTributo->SetBounds(530, 136, 24, 24);
    btnLimpaLinhaTributo->OnClick = [this] {
        for (int i = 0; i < 4; ++i) {
            edtLinDig[i]->SetText({});
            if (MainTable->Editing())
                MainTable->FieldByName(QStringLiteral("LINHA_DIGITAVEL_BLOCO%1").arg(i + 1)).Clear();
        }
        if (MainTable->Editing())
            MainTable->FieldByName(u"LINHA_DIGITAVEL_BOLETO").Clear();
    };
    rgTipoLayoutTributos->OnClick = [this] { SetarLeiauteCtaTriComCodigoBarra(); };
    edtCodBarraTributo->OnExit = [this] { CodBarraTributoExit(); };
    // A bill that is an FGTS payment also takes the tax sub-tab's FGTS data.
    chkPagamentoFgts = new ui::DBCheckBox(aba, QStringLiteral("chkPagamentoFgts"), QStringLiteral("Pagamento de FGTS"),
                                          DS_MainTable, QStringLiteral("PAGAMENTO_FGTS"));
    chkPagamentoFgts->SetBounds(330, 26, 200, 24);
    // Only the user's click shows the sub-tabs again; a record shown does it itself.
    chkPagamentoFgts->OnClick = [this] {
        if (MainTable->Editing() && ActiveControl() == chkPagamentoFgts)
            MostraFormaLancamento();
    };
}

void TF_Titulo_Pagar_Detalhe_Modalidade::CriaAbaPix(ui::TabSheet* aba)
{
    rgTipoChave = new ui::DBRadioGroup(aba, QStringLiteral("rgTipoChave"), QStringLiteral("Tipo Chave"),
                                       {QStringLiteral("Telefone"), QStringLiteral("E-mail"), QStringLiteral("CPF/CNPJ"),
                                        QStringLiteral("Chave Aleatória")},
                                       {kChaveTelefone, kChaveEmail, kChaveCpfCnpj, kChaveAleatoria}, DS_MainTable,
                                       QStringLiteral("TIPO_CHAVE"));
    rgTipoChave->SetColumns(4);
    rgTipoChave->SetBounds(10, 6, 520, 58);
    (new ui::Label(aba, QStringLiteral("lbChave"), QStringLiteral("Chave PIX")))->SetBounds(10, 66, 100, 18);
    memoChave = new ui::DBEdit(aba, QStringLiteral("memoChave"), DS_MainTable, QStringLiteral("CHAVE_PIX"));
    memoChave->SetBounds(10, 86, 520, 24);
    rgTipoContaPix = new ui::DBRadioGroup(aba, QStringLiteral("rgTipoContaPix"), QStringLiteral("Tipo Conta"),
                                          {QStringLiteral("Conta Corrente"), QStringLiteral("Conta Pagamento"),
                                           QStringLiteral("Conta Poupança")},
                                          {QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03")},
                                          DS_MainTable, QStringLiteral("TIPO_CONTA"));
    rgTipoContaPix->SetColumns(3);
    rgTipoContaPix->SetBounds(10, 116, 520, 58);
    (new ui::Label(aba, QStringLiteral("lbQRCode"), QStringLiteral("Pix QR-CODE")))->SetBounds(10, 180, 100, 18);
    memoQRCode = new ui::DBMemo(aba, QStringLiteral("memoQRCode"), DS_MainTable, QStringLiteral("PIX_QRCODE"));
    memoQRCode->SetBounds(10, 200, 520, 80);

    // The click comes before the group writes the new type into the row.
    rgTipoChave->OnClick = [this] {
        const QString tipo = rgTipoChave->ValueOf(rgTipoChave->ItemIndex());
        ContaBanrisulPelaChave();
        memoChave->SetMaxLength(TamanhoMaximoChavePix(tipo));
        // On Itaú a key of another type is no key of the new one: the clerk
        // types it again.
        data::Field& chave = MainTable->FieldByName(u"CHAVE_PIX");
        if (BancoModalidade() == 341 && tipo != MainTable->FieldByName(u"TIPO_CHAVE").AsString() && !chave.IsNull()
            && memoChave->Link().Edit())
            chave.Clear();
    };
    memoChave->OnKeyPress = [this](QChar& key) {
        if (key == u'\b')
            return;
        const QString tipo = MainTable->FieldByName(u"TIPO_CHAVE").AsString();
        // What is selected goes as the key is typed: a key typed over the
        // whole old one starts afresh.
        QString antes = memoChave->Text();
        if (memoChave->hasSelectedText())
            antes.remove(memoChave->selectionStart(), memoChave->selectedText().size());
        const std::optional<QString> texto = DigitaChavePix(tipo, antes, key);
        if (!texto)
            key = QChar();
        else if (texto->size() > antes.size() + 1)
            memoChave->SetText(texto->chopped(1));
    };
    memoChave->OnExit = [this] {
        // Going to the key type is how a key of the wrong type is put right:
        // the key is checked when it is left for anything else and on saving.
        if (QWidget* destino = QApplication::focusWidget(); destino && rgTipoChave->isAncestorOf(destino))
            return;
        ChavePixExit();
    };
}

void TF_Titulo_Pagar_Detalhe_Modalidade::FormCreate()
{
    TF_Detalhe_Cadastro::FormCreate();
    FirstTabField = DBEdit2;
}

int TF_Titulo_Pagar_Detalhe_Modalidade::BancoModalidade() const
{
    return int(MainTable->FieldByName(u"CODIGO_BANCO_MODALIDADE").AsFloat());
}

RegrasBanco TF_Titulo_Pagar_Detalhe_Modalidade::RegrasDoBancoDaLinha() const
{
    return RegrasDoBanco(BancoModalidade(), leiaute_pagfor, MainTable->FieldByName(u"MODALIDADE_PAGAMENTO").AsString());
}

void TF_Titulo_Pagar_Detalhe_Modalidade::LigaEventos()
{
    MainTable->AfterInsert = [this](data::DataSet& row) { DefaultsNovaModalidade(row, titulo_); };
    MainTable->BeforePost = [this](data::DataSet&) { MainTableBeforePost(); };
}

void TF_Titulo_Pagar_Detalhe_Modalidade::MostraRegistro()
{
    leiaute_pagfor = MainTable->FieldByName(u"LEIAUTE_PAGFOR").AsString();
    const bool inserindo = MainTable->State() == data::dsInsert;
    modalidadeAplicada_ = inserindo ? QString() : MainTable->FieldByName(u"MODALIDADE_PAGAMENTO").AsString();
    edtCodBar->SetText({});
    rgTipoLayout->SetItemIndex(0);
    Q_Grid->EmptyTable();
    rgTipoLayoutTributos->SetItemIndex(0);
    // A new row starts from the supplier's account; a stored row shows what
    // it stored.
    if (inserindo) {
        const struct {
            const char16_t* coluna;
            const char* doFornecedor;
        } conta[] = {{u"CODIGO_BANCO_FORNECEDOR", "CODIGO_BANCO"}, {u"CONTA_CORRENTE_FORNECEDOR", "CONTA_CORRENTE_FORNECEDOR"},
                     {u"DIGITO_CONTA_FORNECEDOR", "DIGITO_CONTA_CORRENTE"}, {u"CODIGO_AGENCIA_FORNECEDOR", "CODIGO_AGENCIA"},
                     {u"DIGITO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA"}};
        for (const auto& c : conta) {
            data::Field& field = MainTable->FieldByName(c.coluna);
            if (field.IsNull()) {
                const QVariant valor = Fornecedor(QString::fromLatin1(c.doFornecedor), titulo_.codigoFornecedor);
                if (!valor.isNull())
                    field.SetValue(valor);
            }
        }
    }
    PreencheFormasLancamento();
    MostraFormaLancamento();
    novoCodBanco_ = MainTable->FieldByName(u"CODIGO_BANCO_FORNECEDOR").AsFloat();
    ConfiguraLeitorCodBar();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::ConfiguraLeitorCodBar()
{
    leitor_->Fecha();
    const auto parametro = LeParametroLeitor();
    if (parametro && !leitor_->Abre(AplicaParametroLeitor(leitor_->Configuracao(), *parametro)))
        ui::MessageDlg(QStringLiteral("Problemas ao abrir conexão com o leitor de CodBar!\nVerifique as suas "
                                      "configurações no cadastro de parâmetros ou no botão \"Leitor\" desta Tela!"),
                       ui::mtError, ui::mbOK);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::B_AtualizaCadFornClick()
{
    if (ui::MessageDlg(QStringLiteral("Confirma a atualização dos dados referente \r a banco, agência e conta-corrente no "
                                      "cadastro do fornecedor?"),
                       ui::mtInformation, ui::mbYesNo)
        != ui::mrYes)
        return;
    const bool pix = RegrasDoBancoDaLinha().pixNoCadastroFornecedor;
    if (pix)
        ChavePixExit();
    try {
        AtualizaFornecedorDaModalidade(*MainTable, titulo_.codigoFornecedor, pix);
    } catch (const data::DataError& erro) {
        ui::MessageDlg(QStringLiteral("Erro ao atualizar os dados do fornecedor. (%1)").arg(QString::fromUtf8(erro.what())),
                       ui::mtError, ui::mbOK);
        return;
    } catch (const std::exception& erro) {
        ui::MessageDlg(QStringLiteral("Não foi possível atualizar os dados no cad. do fornecedor! (%1)").arg(QString::fromUtf8(erro.what())),
                       ui::mtWarning, ui::mbOK);
        Abort();
    }
    if (!pix)
        ui::MessageDlg(QStringLiteral("Dados atualizados!"), ui::mtWarning, ui::mbOK);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::B_LeitorClick()
{
    const ConfiguracaoLeitor atual = leitor_->Configuracao();
    leitor_->Fecha();
    auto dialogo = ui::MakeForm<TF_Configura_Leitor>(this, atual);
    const ConfiguracaoLeitor escolhida = dialogo->ShowModal() == ui::mrOk ? dialogo->Configuracao() : atual;
    // A port that does not open shows as the reader's light turned off.
    leitor_->Abre(escolhida);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::PreencheFormasLancamento()
{
    const int banco = BancoModalidade();
    preenchendoFormas_ = true;
    cbFormaLancamento->Clear();
    codigosForma_.clear();
    if (FormasLancamentoDoBanco(banco)) {
        data::Query q;
        q.SetDatabaseName(core::AliasBanco());
        q.SQL().SetText(QStringLiteral("SELECT MODALIDADE_PAGAMENTO, DESCRICAO FROM VORNA_FIN.V_DESCRICAO_MODALIDADE_PAGTO "
                                       "WHERE CODIGO_BANCO = :CODIGO_BANCO ORDER BY DESCRICAO"));
        q.ParamByName(u"CODIGO_BANCO").SetAsInteger(banco);
        q.Open();
        for (; !q.Eof(); q.Next()) {
            codigosForma_.push_back(q.FieldByName(u"MODALIDADE_PAGAMENTO").AsString());
            cbFormaLancamento->AddItem(q.FieldByName(u"DESCRICAO").AsString());
        }
    } else {
        for (const FormaLancamento& forma : FormasLancamento(banco, leiaute_pagfor)) {
            codigosForma_.push_back(forma.codigo);
            cbFormaLancamento->AddItem(forma.descricao);
        }
    }
    const QString codigo = MainTable->FieldByName(u"MODALIDADE_PAGAMENTO").AsString();
    const auto it = std::find(codigosForma_.begin(), codigosForma_.end(), codigo);
    cbFormaLancamento->SetItemIndex(it == codigosForma_.end() ? -1 : int(it - codigosForma_.begin()));
    preenchendoFormas_ = false;
}

void TF_Titulo_Pagar_Detalhe_Modalidade::FormaLancamentoChange()
{
    if (!MainTable->Editing())
        return;
    const int banco = BancoModalidade();
    const int indice = cbFormaLancamento->ItemIndex();
    if (indice < 0)
        return;
    const bool inserindo = MainTable->State() == data::dsInsert;
    if (FormasLancamentoDoBanco(banco)) {
        MainTable->FieldByName(u"MODALIDADE_PAGAMENTO").SetAsString(codigosForma_[indice]);
        MainTable->FieldByName(u"DESCRICAO_MODALIDADE").SetAsString(cbFormaLancamento->Text());
    } else {
        AplicaValores(AtribuicoesFormaLancamento(banco, leiaute_pagfor, indice, inserindo));
    }
    const RegrasBanco regras = RegrasDoBancoDaLinha();
    if (regras.bancoDoFornecedor
        && MainTable->FieldByName(u"CODIGO_BANCO_FORNECEDOR").AsFloat() != *regras.bancoDoFornecedor) {
        ui::MessageDlgCaption(QStringLiteral(".:: Somente Transferência Bancária ::."),
                              QStringLiteral("Atenção !\r\n\r\nÉ necessário que o fornecedor, possua uma conta no "
                                             "Banco Santander para efetuar o pagamento!!"),
                              ui::mtInformation, ui::mbOK);
        MainTable->FieldByName(u"CODIGO_BANCO_FORNECEDOR").SetAsInteger(*regras.bancoDoFornecedor);
    }
    // Santander sends the payable's electronic-payment remark only with a
    // credit to an account: the clerk is told the remark will not go.
    if (banco == 33 && indice > 0
        && !core::BuscaCampo(QStringLiteral("VORNA_FIN.TITULO_PAGAR"), QStringLiteral("OBSERVACAO_PAGFOR"),
                             QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), {}, titulo_.sequencial)
                .toString()
                .isEmpty())
        ui::MessageDlg(QStringLiteral("Atenção! O Título possui observação Pagamento Eletrônico e a Modalidade "
                                      "selecionada não permite o envio.\r\nPor Favor verificar."),
                       ui::mtWarning, ui::mbOK);
    // A new Banrisul PIX goes to a key unless it is paid into the account
    // itself: the account proposed for a transfer is dropped, and the
    // supplier's registered key comes in where none is typed.
    const bool pixBanrisul =
        banco == 41 && inserindo && MainTable->FieldByName(u"MODALIDADE_PAGAMENTO").AsString() == u"45";
    if (pixBanrisul && MainTable->FieldByName(u"TIPO_CHAVE").AsString() != kChaveDadosBancarios)
        for (const auto* coluna : {u"CODIGO_BANCO_FORNECEDOR", u"BANCO_CREDITO", u"CODIGO_AGENCIA_FORNECEDOR",
                                   u"DIGITO_AGENCIA_FORNECEDOR", u"CONTA_CORRENTE_FORNECEDOR",
                                   u"DIGITO_CONTA_FORNECEDOR", u"TIPO_CHAVE", u"CHAVE_PIX"})
            MainTable->FieldByName(coluna).Clear();
    // A PIX transfer starts from the supplier's registered key.
    if (regras.chavePixDoFornecedor || pixBanrisul) {
        for (const auto* coluna : {u"CHAVE_PIX", u"TIPO_CHAVE"}) {
            data::Field& field = MainTable->FieldByName(coluna);
            if (field.AsString().isEmpty())
                field.SetAsString(Fornecedor(QString::fromUtf16(coluna), titulo_.codigoFornecedor).toString());
        }
    }
    MostraFormaLancamento();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::AplicaValores(const std::vector<Atribuicao>& valores)
{
    bool bancoFavorecido = false;
    for (const Atribuicao& a : valores) {
        data::Field& field = MainTable->FieldByName(a.coluna);
        if (!AtribuicaoAplicavel(a, field.Value()))
            continue;
        if (a.valor.isNull())
            field.Clear();
        else if (a.coluna == u"TIPO_PESSOA_FAVORECIDO")
            field.SetAsString(TipoPessoaDoDocumento(MainTable->FieldByName(u"CNPJ_CPF_FAVORECIDO").AsString(),
                                                    a.valor.toString()));
        else
            field.SetValue(a.valor);
        bancoFavorecido |= a.coluna == u"CODIGO_BANCO_FORNECEDOR" && !a.valor.isNull();
    }
    // A kind that names the payee's bank shows its name too.
    if (bancoFavorecido)
        MainTable->FieldByName(u"BANCO_CREDITO").SetAsString(NomeBanco(MainTable->FieldByName(u"CODIGO_BANCO_FORNECEDOR").Value()));
}

void TF_Titulo_Pagar_Detalhe_Modalidade::MostraFormaLancamento()
{
    if (!MainTable || !MainTable->Active())
        return;
    EntradaTela entrada;
    entrada.banco = BancoModalidade();
    entrada.leiautePagfor = leiaute_pagfor;
    entrada.modalidade = MainTable->FieldByName(u"MODALIDADE_PAGAMENTO").AsString();
    entrada.pagamentoFgts = MainTable->FieldByName(u"PAGAMENTO_FGTS").AsFloat() == 1;
    entrada.inserindo = MainTable->State() == data::dsInsert;
    entrada.bancoFornecedor = MainTable->FieldByName(u"CODIGO_BANCO_FORNECEDOR").AsFloat();
    entrada.modalidadeAnterior = modalidadeAplicada_;
    tela_ = RegrasTela(entrada);
    modalidadeAplicada_ = tela_.modalidadeAplicada;

    pgFormaLancamento->SetVisible(!tela_.abaBanco.isEmpty());
    if (tela_.subAba) {
        for (auto& [familia, aba] : abas)
            aba->SetTabVisible(tela_.subAbasVisiveis.contains(familia));
        pgFormaLancamento->SetActivePage(abas[*tela_.subAba]);
        // A bank without a name of its own for the sub-tab shows the usual one,
        // not the one the previous bank gave it.
        abas[*tela_.subAba]->SetCaption(tela_.legendaSubAba.isEmpty() ? LegendaPadrao(*tela_.subAba)
                                                                      : tela_.legendaSubAba);
    }
    pnlFavorecido->SetVisible(tela_.favorecidoVisivel);
    pnlDadosFavorecido->SetVisible(tela_.dadosFavorecidoVisiveis);
    pnlFGTS->SetVisible(tela_.painelFgts);
    chkPagamentoFgts->SetVisible(BancoModalidade() == 756 || BancoModalidade() == 637 || BancoModalidade() == 41 ||
                                 BancoModalidade() == 748);
    Panel14->SetVisible(tela_.painelDDA);
    rgTipoChave->SetEnabled(tela_.chavePixEditavel);
    memoChave->SetEnabled(tela_.chavePixEditavel);
    memoQRCode->SetEnabled(tela_.qrCodePixEditavel);
    dbeCamaraCompensacao->SetReadOnly(!tela_.camaraCompensacaoEditavel);
    dbeCodBancoForn->SetReadOnly(!tela_.bancoFornecedorEditavel);
    for (ui::DBEdit* agencia : {dbAgForn, dbDigAgForn, dbAgFornOP, dbDigAgFornOP})
        agencia->SetReadOnly(!tela_.agenciaFornecedorEditavel);
    for (ui::DBEdit* conta : {dbCcForn, dbDigCcForn})
        conta->SetReadOnly(!tela_.contaFornecedorEditavel);
    DBEdit1->SetReadOnly(!tela_.valorEditavel);
    // Banrisul also pays a PIX into the account typed ("Dados Bancários").
    {
        QStringList tipos = {QStringLiteral("Telefone"), QStringLiteral("E-mail"), QStringLiteral("CPF/CNPJ"),
                             QStringLiteral("Chave Aleatória")};
        QStringList valores = {kChaveTelefone, kChaveEmail, kChaveCpfCnpj, kChaveAleatoria};
        if (BancoModalidade() == 41) {
            tipos << QStringLiteral("Dados Bancários");
            valores << kChaveDadosBancarios;
        }
        if (rgTipoChave->Items() != tipos) {
            rgTipoChave->SetItems(tipos, valores);
            rgTipoChave->SetColumns(int(tipos.size()));
            rgTipoChave->SetBounds(10, 6, tipos.size() > 4 ? 620 : 520, 58);
        }
    }
    ContaBanrisulPelaChave();
    MostraCamposCredito();
    MostraCamposIpva();
    MostraCamposTributo();
    if (!tela_.legendaExercicio.isEmpty()) {
        lblExercicio->SetCaption(tela_.legendaExercicio);
        dbeExercicio->SetMaxLength(tela_.tamanhoExercicio);
    }
    if (tela_.leiauteCodigoBarras) {
        rgTipoLayoutTributos->SetItemIndex(0);
        SetarLeiauteCtaTriComCodigoBarra();
    }
    if (tela_.gradeBoleto)
        AtualizaGridBoleto();
    AplicaBloqueios();
    // A closed invoice's row is shown as stored: the rules write nothing.
    if (!MainTable->Editing() || titulo_.notaFechada)
        return;
    AplicaValores(tela_.valores);

    // A new row proposes the supplier as payee, and takes it out again where
    // the kind shows no payee.
    if (entrada.inserindo) {
        data::Field& nome = MainTable->FieldByName(u"RAZAO_SOCIAL_FAVORECIDO");
        data::Field& documento = MainTable->FieldByName(u"CNPJ_CPF_FAVORECIDO");
        if (nome.IsNull())
            nome.SetValue(Fornecedor(QStringLiteral("RAZAO_SOCIAL"), titulo_.codigoFornecedor));
        if (documento.IsNull()) {
            documento.SetValue(Fornecedor(QStringLiteral("CGC"), titulo_.codigoFornecedor));
            MainTable->FieldByName(u"TIPO_PESSOA_FAVORECIDO")
                .SetValue(TipoPessoaDoDocumento(
                    documento.AsString(), Fornecedor(QStringLiteral("TIPO_PESSOA"), titulo_.codigoFornecedor).toString()));
        }
        if (titulo_.favorecido.codigo > 0)
            PreencheFavorecidoDoTitulo();
        if (!tela_.abaBanco.isEmpty() && !tela_.favorecidoVisivel)
            nome.Clear();
        if (!tela_.abaBanco.isEmpty() && !tela_.dadosFavorecidoVisiveis) {
            MainTable->FieldByName(u"TIPO_PESSOA_FAVORECIDO").Clear();
            documento.Clear();
        }
    }
}

void TF_Titulo_Pagar_Detalhe_Modalidade::PreencheFavorecidoDoTitulo()
{
    const TituloPagar::Favorecido& f = titulo_.favorecido;
    const std::pair<const char16_t*, QVariant> valores[] = {
        {u"RAZAO_SOCIAL_FAVORECIDO", f.razaoSocial}, {u"TIPO_PESSOA_FAVORECIDO", f.tipoPessoa},
        {u"CNPJ_CPF_FAVORECIDO", f.cnpjCpf},         {u"CODIGO_BANCO_FORNECEDOR", f.banco},
        {u"CODIGO_AGENCIA_FORNECEDOR", f.agencia},   {u"DIGITO_AGENCIA_FORNECEDOR", f.digitoAgencia},
        {u"CONTA_CORRENTE_FORNECEDOR", f.conta},     {u"DIGITO_CONTA_FORNECEDOR", f.digitoConta},
    };
    for (const auto& [coluna, valor] : valores) {
        data::Field& field = MainTable->FieldByName(coluna);
        if (valor.isNull() || valor.toString().isEmpty())
            field.Clear();
        else
            field.SetValue(valor);
    }
    MainTable->FieldByName(u"BANCO_CREDITO").SetAsString(NomeBanco(f.banco));
}

void TF_Titulo_Pagar_Detalhe_Modalidade::ContaBanrisulPelaChave()
{
    if (!MainTable || BancoModalidade() != 41 || MainTable->FieldByName(u"MODALIDADE_PAGAMENTO").AsString() != u"45")
        return;
    // A PIX by key goes to the key's account: the account typed is only for
    // "Dados Bancários" (or while no key type is chosen).
    const QString tipo = rgTipoChave->ValueOf(rgTipoChave->ItemIndex());
    const bool porChave = rgTipoChave->isEnabled() && !tipo.isEmpty() && tipo != kChaveDadosBancarios;
    for (ui::DBEdit* campo : {dbeCodBancoForn, dbAgForn, dbDigAgForn, dbCcForn, dbDigCcForn})
        core::HabilitaEdicaoCampo(campo, porChave ? 0 : 1);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::AplicaBloqueios()
{
    // The payee's account is the one the payable names for its payee.
    if (titulo_.favorecido.codigo > 0) {
        for (ui::DBEdit* campo : {DBEditFavorecido, DBEditCnpjCpf, dbeCodBancoForn, dbAgForn, dbDigAgForn, dbCcForn,
                                  dbDigCcForn, dbtCodBancoBoleto, dbAgFornOP, dbDigAgFornOP}) {
            campo->SetReadOnly(true);
            campo->SetColor(ui::ColorFromName(QStringLiteral("clBtnFace")));
        }
        rgTipoPessoa->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        rgTipoPessoa->setFocusPolicy(Qt::NoFocus);
    }
    // A closed invoice's payment methods are only looked at.
    if (titulo_.notaFechada) {
        core::HabilitaComponentes(pnlBanco, false);
        core::HabilitaComponentes(pgFormaLancamento, false);
        // Locked fields look locked and take no focus, the bank first of all.
        // By the widget's own type: the line edits inside combos and date
        // edits are no edits of ours.
        for (QWidget* filho : findChildren<QWidget*>())
            if (auto* campo = dynamic_cast<ui::Edit*>(filho))
                core::HabilitaCampo(campo, 0);
        cbFormaLancamento->SetEnabled(false);
        for (ui::Button* botao : {B_Novo, B_Grava})
            botao->SetEnabled(false);
        Novo1->SetEnabled(false);
        Grava1->SetEnabled(false);
    }
    FirstTabField = titulo_.notaFechada ? nullptr : DBEdit2;
    B_AtualizaCadForn->SetEnabled(!titulo_.notaFechada && titulo_.favorecido.codigo <= 0);
    B_Leitor->SetEnabled(!titulo_.notaFechada);
}

// The bank the payee is paid in: what the row was stored with, else the
// supplier's bank, else the bank of the supplier entity's first active account.
const QString kBancoFavorecido = QStringLiteral(R"(SELECT COALESCE(
  (SELECT NULLIF(M.CODIGO_BANCO_FORNECEDOR, 0) FROM VORNA_FIN.TITULO_PAGAR_MODALIDADE M
    WHERE M.ID_TITULO_PAGAR_MODALIDADE = :TITULO_MODALIDADE),
  (SELECT NULLIF(F.CODIGO_BANCO, 0) FROM VORNA_FIN.TITULO_PAGAR T
     JOIN VORNA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR
    WHERE T.SEQUENCIAL_TITULO_PAGAR = :TITULO),
  (SELECT C.CODIGO_BANCO FROM VORNA_FIN.CONTA_CORRENTE_ENTIDADE C
    WHERE C.ID_CONTA_CORRENTE_ENTIDADE = (SELECT MIN(C2.ID_CONTA_CORRENTE_ENTIDADE)
      FROM VORNA_FIN.CONTA_CORRENTE_ENTIDADE C2
      JOIN VORNA_MAT.FORNECEDOR F2 ON F2.ID_ENTIDADE = C2.ID_ENTIDADE
      JOIN VORNA_FIN.TITULO_PAGAR T2 ON T2.CODIGO_FORNECEDOR = F2.CODIGO_FORNECEDOR
     WHERE T2.SEQUENCIAL_TITULO_PAGAR = :TITULO AND C2.ATIVA = 1 AND NVL(C2.CODIGO_BANCO, 0) <> 0)))
  FROM DUAL)");

void TF_Titulo_Pagar_Detalhe_Modalidade::SugereBancoFavorecido()
{
    data::Field& banco = MainTable->FieldByName(u"CODIGO_BANCO_FORNECEDOR");
    auto consulta = core::ConsultaDataBase(kBancoFavorecido);
    consulta->ParamByName(u"TITULO_MODALIDADE").SetValue(MainTable->FieldByName(u"ID_TITULO_PAGAR_MODALIDADE").Value());
    consulta->ParamByName(u"TITULO").SetValue(titulo_.sequencial);
    consulta->Open();
    const QVariant sugerido = consulta->IsEmpty() ? QVariant() : consulta->Fields(0).Value();
    if (sugerido.isNull())
        return;
    // A payee locked to the payable's own (a separate payee) keeps its bank.
    bool travado = false;
    for (QWidget* w : findChildren<QWidget*>())
        if (auto* edit = dynamic_cast<ui::DBEdit*>(w))
            travado = travado || (edit->DataField() == u"CODIGO_BANCO_FORNECEDOR" && edit->ReadOnly());
    if (!travado && (MainTable->State() == data::dsEdit || banco.IsNull() || banco.AsString().trimmed().isEmpty()))
        banco.SetValue(sugerido);
    MainTable->FieldByName(u"BANCO_CREDITO").SetAsString(NomeBanco(banco.Value()));
}

void TF_Titulo_Pagar_Detalhe_Modalidade::DBEdit2Exit()
{
    data::Field& banco = MainTable->FieldByName(u"CODIGO_BANCO_MODALIDADE");
    if (banco.IsNull() || banco.AsFloat() == 0)
        return;
    // A PIX row is paid by its key and keeps no account of the payee.
    const QString forma = MainTable->FieldByName(u"MODALIDADE_PAGAMENTO").AsString();
    if (MainTable->Editing() && forma != u"45" && forma != u"47")
        SugereBancoFavorecido();
    const QString condicao = QStringLiteral("REMESSA_PAGAMENTO_ELETRONICO IS NOT NULL");
    const QVariant nome = core::BuscaCampo(QStringLiteral("VORNA_FIN.BANCO"), QStringLiteral("NOME"),
                                           QStringLiteral("CODIGO_BANCO"), condicao, banco.AsFloat());
    leiaute_pagfor = core::BuscaCampo(QStringLiteral("VORNA_FIN.BANCO"), QStringLiteral("LEIAUTE_PAGFOR"),
                                      QStringLiteral("CODIGO_BANCO"), condicao, banco.AsFloat())
                         .toString();
    if (leiaute_pagfor.trimmed().isEmpty()) {
        pgFormaLancamento->SetVisible(false);
        Recusa(QStringLiteral("Banco não Localizado! Por favor, verifique!"), DBEdit2, ui::mtError);
    }
    if (MainTable->Editing()) {
        MainTable->FieldByName(u"BANCO_MODALIDADE").SetAsString(nome.toString());
        MainTable->FieldByName(u"LEIAUTE_PAGFOR").SetAsString(leiaute_pagfor);
    }
    modalidadeAplicada_.clear();
    PreencheFormasLancamento();
    MostraFormaLancamento();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::BancoBoletoExit()
{
    const QVariant banco = MainTable->FieldByName(u"CODIGO_BANCO_FORNECEDOR").Value();
    lblBancoBoleto->SetCaption(NomeBanco(banco));
    const bool bancoNovo = !dbtCodBancoBoleto->Text().trimmed().isEmpty() && banco.toDouble() != novoCodBanco_;
    if (bancoNovo || MainTable->FieldByName(u"ID_TIPO_CODBAR").IsNull()) {
        novoCodBanco_ = banco.toDouble();
        if (const double tipo = TipoCodBarPadraoBanco(banco.toDouble()); tipo > 0 && MainTable->Editing())
            MainTable->FieldByName(u"ID_TIPO_CODBAR").SetAsFloat(tipo);
    }
    TipoCodBarExit();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::TipoCodBarExit()
{
    const QVariant banco = MainTable->FieldByName(u"CODIGO_BANCO_FORNECEDOR").Value();
    if (banco.isNull())
        Recusa(kAvisoBancoFornecedor, dbtCodBancoBoleto, ui::mtWarning);
    const QVariant tipo = MainTable->FieldByName(u"ID_TIPO_CODBAR").Value();
    QString descricao;
    if (!tipo.isNull()) {
        data::Query q;
        q.SetDatabaseName(core::AliasBanco());
        q.SQL().SetText(QStringLiteral("SELECT DESCRICAO FROM VORNA_FIN.TIPO_CODBAR "
                                       "WHERE ID_TIPO_CODBAR = :TIPO AND CODIGO_BANCO = :BANCO"));
        q.ParamByName(u"TIPO").SetAsFloat(tipo.toDouble());
        q.ParamByName(u"BANCO").SetAsFloat(banco.toDouble());
        q.Open();
        if (!q.IsEmpty())
            descricao = q.FieldByName(u"DESCRICAO").AsString();
    }
    lblTipoCodBar->SetCaption(descricao);
    AtualizaGridBoleto();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::CodBarExit()
{
    const RegrasBanco regras = RegrasDoBancoDaLinha();
    const QString codigo = edtCodBar->Text();
    if (regras.bancoAntesDoCodigo && dbtCodBancoBoleto->Text().trimmed().isEmpty() && !codigo.trimmed().isEmpty())
        Recusa(kAvisoBancoFornecedor, dbtCodBancoBoleto, ui::mtWarning);
    const bool linha = rgTipoLayout->ItemIndex() == int(TipoLeiaute::LinhaDigitavel);
    if (!codigo.isEmpty() && regras.codigoVerificadoAoSair) {
        if (const auto recusa = linha ? VerificaLinhaDigitavel(codigo) : VerificaCodigoBarra(codigo))
            Recusa(*recusa, edtCodBar, ui::mtError);
    }
    if (linha)
        SetarCodBarraBoleto();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::SetarCodBarraBoleto()
{
    const QString codigo = edtCodBar->Text();
    if (codigo.isEmpty() || codigo.trimmed() == u"!" || !MainTable->Editing())
        return;
    const auto tipo = TipoLeiaute(std::max(0, rgTipoLayout->ItemIndex()));
    const std::vector<RegraBoleto> regras = LeRegrasBoleto(MainTable->FieldByName(u"ID_TIPO_CODBAR").AsFloat(), tipo);
    const CorteBoleto corte = CortaCodigo(codigo, regras, [this](const QString& coluna) {
        return data::IsNumericType(MainTable->FieldByName(coluna).DataType());
    });
    if (!corte.recusa.isEmpty()) {
        AtualizaGridBoleto();
        Recusa(corte.recusa, edtCodBar, ui::mtError);
    }
    for (const CampoBoleto& campo : corte.campos)
        MainTable->FieldByName(campo.nomeCampo).SetValue(campo.valor);
    // The whole code is kept beside its parts: the bank file and the
    // slip checks before saving read it.
    const QString codigoBarra = tipo == TipoLeiaute::LinhaDigitavel ? LinhaDigitavelParaCodigoBarra(codigo) : codigo;
    if (codigoBarra.size() == 44) {
        MainTable->FieldByName(u"CODIGO_BARRA_BOLETO").SetAsString(codigoBarra);
        MainTable->FieldByName(u"LINHA_DIGITAVEL_BOLETO").SetAsString(CodigoBarraParaLinhaDigitavel(codigoBarra));
        if (const auto partes = PartesDoBoleto(codigoBarra)) {
            const QDate vencimento = DataDoFatorVencimento(partes->fatorVencimento.toInt(), core::DataHoraServidor().date());
            if (vencimento.isValid())
                MainTable->FieldByName(u"DATA_VENCIMENTO_BOLETO").SetAsDateTime(vencimento.startOfDay());
            // A slip whose digits check says itself who issued it and how
            // much it is for: the issuing bank is the slip's (not the
            // supplier's account bank the row proposes), and what the
            // bank's layout did not cut is taken from the slip, so the clerk
            // does not key it in again.
            if (!VerificaCodigoBarra(codigoBarra)) {
                data::Field& banco = MainTable->FieldByName(u"CODIGO_BANCO_FORNECEDOR");
                if ((banco.IsNull() || banco.AsInteger() != partes->banco) && !NomeBanco(partes->banco).isEmpty()) {
                    const QVariant tipoAntes = MainTable->FieldByName(u"ID_TIPO_CODBAR").Value();
                    banco.SetAsInteger(partes->banco);
                    BancoBoletoExit();
                    // The bank brought its own layout: the code is cut by it.
                    if (MainTable->FieldByName(u"ID_TIPO_CODBAR").Value() != tipoAntes) {
                        SetarCodBarraBoleto();
                        return;
                    }
                }
                const bool valorCortado = std::any_of(corte.campos.begin(), corte.campos.end(), [](const CampoBoleto& c) {
                    return c.nomeCampo.compare(u"VALOR_DOCUMENTO", Qt::CaseInsensitive) == 0;
                });
                // A slip without an amount (the payer keys it in) leaves it to the clerk.
                if (!valorCortado && !partes->valor.IsZero())
                    MainTable->FieldByName(u"VALOR_DOCUMENTO").SetAsDecimal(partes->valor);
            }
        }
    }
    AtualizaGridBoleto();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::AtualizaGridBoleto()
{
    if (!MainTable || !MainTable->Active() || MainTable->FieldByName(u"ID_TIPO_CODBAR").IsNull())
        return;
    const auto tipo = TipoLeiaute(std::max(0, rgTipoLayout->ItemIndex()));
    preenchendoGrade_ = true;
    Q_Grid->EmptyTable();
    for (const CampoGrade& campo : LeCamposGrade(MainTable->FieldByName(u"ID_TIPO_CODBAR").AsFloat(), tipo)) {
        const data::Field& coluna = MainTable->FieldByName(campo.nomeCampo);
        Q_Grid->Append();
        Q_Grid->FieldByName(u"DESCRICAO_CAMPO").SetAsString(campo.descricao);
        Q_Grid->FieldByName(u"VALOR_CAMPO").SetAsString(TextoDoValor(coluna.Value(), data::IsNumericType(coluna.DataType())));
        Q_Grid->FieldByName(u"NOME_CAMPO").SetAsString(campo.nomeCampo);
        Q_Grid->Post();
    }
    Q_Grid->First();
    preenchendoGrade_ = false;
}

void TF_Titulo_Pagar_Detalhe_Modalidade::SetaValorCampoBoleto(bool todosCampos)
{
    if (!MainTable->Editing() || !Q_Grid->Active() || Q_Grid->IsEmpty())
        return;
    if (Q_Grid->State() == data::dsEdit) {
        preenchendoGrade_ = true;
        Q_Grid->Post();
        preenchendoGrade_ = false;
    }
    if (!todosCampos) {
        CopiaCampoBoleto();
        return;
    }
    const data::Bookmark atual = Q_Grid->GetBookmark();
    for (Q_Grid->First(); !Q_Grid->Eof(); Q_Grid->Next())
        CopiaCampoBoleto();
    Q_Grid->GotoBookmark(atual);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::CopiaCampoBoleto()
{
    const QString nome = Q_Grid->FieldByName(u"NOME_CAMPO").AsString();
    if (nome.isEmpty())
        return;
    data::Field& coluna = MainTable->FieldByName(nome);
    const QString texto = Q_Grid->FieldByName(u"VALOR_CAMPO").AsString();
    const auto valor = ValorDoTexto(texto, data::IsNumericType(coluna.DataType()));
    if (!valor)
        Recusa(QStringLiteral("Valor inválido para o campo %1: %2").arg(Q_Grid->FieldByName(u"DESCRICAO_CAMPO").AsString(), texto),
               DBGridBoleto, ui::mtError);
    coluna.SetValue(*valor);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::RecebeCodigoLido(const QString& codigo)
{
    if (!MainTable || !MainTable->Active() || (MainTable->IsEmpty() && !MainTable->Editing()))
        return;
    switch (DestinoDaLeitura(BancoModalidade(), leiaute_pagfor, MainTable->FieldByName(u"MODALIDADE_PAGAMENTO").AsString())) {
    case DestinoLeitura::CodigoBoleto: edtCodBar->SetText(codigo); break;
    case DestinoLeitura::CodigoArrecadacao:
        if (MainTable->Editing())
            MainTable->FieldByName(u"CODIGO_BARRA_BOLETO").SetAsString(codigo);
        break;
    case DestinoLeitura::Nenhum:
        ui::MessageDlg(QStringLiteral("Atenção!\nInforme o Banco da Modalidade para Ler o Codbar!"), ui::mtError, ui::mbOK);
        break;
    }
}

namespace {

// The banks whose collection sub-tab reads bills and taxes by their code.
bool BancoComContasCodigoBarras(int banco)
{
    return banco == 33 || banco == 41 || banco == 237 || banco == 637 || banco == 748 || banco == 756;
}

// Whether a collection code carries a due date the payable can take: one on
// or after the payable's emission, at the place its segment puts it.
bool TemVencimentoCodBarFEBRABAN(const QString& codigo, const QDate& emissao)
{
    if (codigo.size() != 44)
        return false;
    const QString data = codigo[1] == u'6' ? codigo.mid(23, 8) : codigo.mid(19, 8);
    const QDate vencimento = QDate::fromString(data, QStringLiteral("yyyyMMdd"));
    return vencimento.isValid() && !(emissao.isValid() && emissao > vencimento);
}

} // namespace

void TF_Titulo_Pagar_Detalhe_Modalidade::SetarLeiauteCtaTriComCodigoBarra()
{
    if (!MainTable || !BancoComContasCodigoBarras(BancoModalidade()))
        return;
    const bool codigo = rgTipoLayoutTributos->ItemIndex() <= 0;
    edtCodBarraTributo->SetReadOnly(!codigo);
    for (ui::Edit* bloco : edtLinDig)
        bloco->SetReadOnly(codigo);
    // A due date the code carries is the bill's; one without is typed.
    edtDataVencimentoTributo->SetReadOnly(
        TemVencimentoCodBarFEBRABAN(MainTable->FieldByName(u"CODIGO_BARRA_BOLETO").AsString(), titulo_.emissao));
    edtValorTributo->SetReadOnly(true);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::CodBarraTributoExit(QWidget* foco)
{
    const QString codigo = MainTable->FieldByName(u"CODIGO_BARRA_BOLETO").AsString();
    if (codigo.isEmpty())
        return;
    const DecomposicaoFEBRABAN d = DecompoeCodBarFEBRABAN(codigo, titulo_.emissao);
    if (!d.codigo)
        Recusa(d.recusa, foco ? foco : edtCodBarraTributo, ui::mtError);
    if (d.codigo->dataVencimento.isValid())
        MainTable->FieldByName(u"DATA_VENCIMENTO_BOLETO").SetAsDateTime(d.codigo->dataVencimento.startOfDay());
    const QString blocos[] = {d.codigo->linhaDigitavelBloco1, d.codigo->linhaDigitavelBloco2,
                              d.codigo->linhaDigitavelBloco3, d.codigo->linhaDigitavelBloco4};
    for (int i = 0; i < 4; ++i)
        MainTable->FieldByName(QStringLiteral("LINHA_DIGITAVEL_BLOCO%1").arg(i + 1)).SetAsString(blocos[i]);
    MainTable->FieldByName(u"LINHA_DIGITAVEL_BOLETO").SetAsString(d.codigo->LinhaDigitavel());
    MainTable->FieldByName(u"VALOR").SetAsDecimal(d.codigo->valor);
    if (RegrasDoBancoDaLinha().valorDocumentoDoCodigo)
        MainTable->FieldByName(u"VALOR_DOCUMENTO").SetAsDecimal(d.codigo->valor);
    edtDataVencimentoTributo->SetReadOnly(d.codigo->dataVencimento.isValid());
}

void TF_Titulo_Pagar_Detalhe_Modalidade::LinhaDigitavelTributoExit(int bloco)
{
    if (rgTipoLayoutTributos->ItemIndex() != int(TipoLeiaute::LinhaDigitavel))
        return;
    const QString texto = edtLinDig[bloco]->Text();
    if (texto.isEmpty())
        return;
    if (const auto recusa = VerificaBlocoArrecadacao(texto, edtLinDig[0]->Text())) {
        const bool tamanho = texto.size() != 12;
        const bool bloco1Incompleto = !tamanho && edtLinDig[0]->Text().size() < 12;
        // Banrisul and Sofisa send the clerk back to where the bill is read
        // again; the other banks keep the block being typed.
        const int banco = BancoModalidade();
        QWidget* foco = edtLinDig[bloco];
        if (!tamanho && (banco == 41 || banco == 637))
            foco = bloco1Incompleto ? static_cast<QWidget*>(edtCodBarraTributo) : edtLinDig[0];
        Recusa(*recusa, foco, tamanho || bloco1Incompleto ? ui::mtWarning : ui::mtError);
    }
    QString linha;
    for (ui::Edit* b : edtLinDig)
        linha += b->Text();
    if (linha.size() != 48)
        return;
    MainTable->FieldByName(u"CODIGO_BARRA_BOLETO").SetAsString(LinhaArrecadacaoParaCodigoBarra(linha));
    CodBarraTributoExit(edtLinDig[bloco]);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::ChavePixExit()
{
    const QString tipo = MainTable->FieldByName(u"TIPO_CHAVE").AsString();
    data::Field& chave = MainTable->FieldByName(u"CHAVE_PIX");
    if (const auto recusa = VerificaChavePix(tipo, chave.AsString()))
        Recusa(*recusa, memoChave, ui::mtError);
    if (MainTable->Editing() && !chave.IsNull())
        chave.SetAsString(NormalizaChavePix(tipo, chave.AsString()));
}

void TF_Titulo_Pagar_Detalhe_Modalidade::Grava()
{
    // The field being typed in writes its text into the row first, as
    // leaving it does: the checks below read what the clerk typed, not what
    // the row held before.
    ExecutaOnExit();
    // A slip code still in its field is checked and cut before the row is
    // stored, as leaving the field does: it is not bound to the row.
    if (ActiveControl() == edtCodBar)
        CodBarExit();
    if (MainTable->FieldByName(u"MODALIDADE_PAGAMENTO").AsString() == u"45")
        ChavePixExit();
    if (RegrasDoBancoDaLinha().pixSomenteTransferencia) {
        const QString modalidade = MainTable->FieldByName(u"MODALIDADE_PAGAMENTO").AsString();
        const QString tipoChave = MainTable->FieldByName(u"TIPO_CHAVE").AsString();
        auto indisponivel = [](const QString& texto) {
            ui::MessageDlgCaption(QStringLiteral(".:: Opção Não Disponível ::."), texto, ui::mtInformation, ui::mbOK);
            Abort();
        };
        if (MainTable->FieldByName(u"CODIGO_COMPENSACAO").AsString() == u"009" && modalidade != u"45")
            indisponivel(QStringLiteral("Atenção: Somente é permitido PIX para Forma de Lançamento = \"Transferências via PIX\""));
        if (modalidade == u"45" && tipoChave.isEmpty())
            indisponivel(QStringLiteral("Atenção: para Forma de Lançamento = \"Transferências via PIX\" é obrigatório o "
                                        "campo \"Tipo PIX\" prenchido! Por favor verifique"));
        if (modalidade == u"45" && tipoChave != kChaveDadosBancarios
            && MainTable->FieldByName(u"CHAVE_PIX").AsString().trimmed().isEmpty())
            indisponivel(QStringLiteral("Atenção: para Forma de Lançamento = \"Transferências via PIX\" é obrigatório o "
                                        "campo \"CHAVE PIX\" prenchido! Por favor verifique"));
    }
    TF_DetailGridBase::Grava();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::VerificaPix()
{
    const RegrasBanco regras = RegrasDoBancoDaLinha();
    if (!regras.verificaPix)
        return;
    const QString modalidade = MainTable->FieldByName(u"MODALIDADE_PAGAMENTO").AsString();
    data::Field& tipoConta = MainTable->FieldByName(u"TIPO_CONTA");
    if (tipoConta.AsString() == u"1" || tipoConta.AsString() == u"2")
        tipoConta.SetAsString(u'0' + tipoConta.AsString());
    auto vazio = [this](const char16_t* coluna) { return MainTable->FieldByName(coluna).AsString().trimmed().isEmpty(); };
    const bool quatroCampos = regras.pixExigeTipoConta;
    if (modalidade == u"45") {
        if (!vazio(u"TIPO_CHAVE") && vazio(u"CHAVE_PIX"))
            Recusa(QStringLiteral("O tipo de chave está marcado, necessário informar a chave pix."), memoChave, ui::mtWarning);
        if (const auto recusa = VerificaChavePix(MainTable->FieldByName(u"TIPO_CHAVE").AsString(),
                                                 MainTable->FieldByName(u"CHAVE_PIX").AsString()))
            Recusa(*recusa, memoChave, ui::mtError);
        if (vazio(u"TIPO_CHAVE") || vazio(u"CHAVE_PIX") || vazio(u"FINALIDADE_DOC") || (quatroCampos && vazio(u"TIPO_CONTA")))
            Recusa(quatroCampos ? QStringLiteral("Os Campos: Tipo de Chave, Chave Pix, Tipo de Conta e Tipo de serviço são "
                                                 "obrigatórios para a modalidade 45.\r\nFavor Verificar!")
                                : QStringLiteral("Os Campos: Tipo de Chave, Chave Pix e Tipo de serviço são obrigatórios "
                                                 "para a modalidade 45.\r\nFavor Verificar!"),
                   memoChave, ui::mtWarning);
    } else if (vazio(u"PIX_QRCODE") || vazio(u"FINALIDADE_DOC") || (quatroCampos && vazio(u"TIPO_CONTA"))) {
        Recusa(quatroCampos ? QStringLiteral("Os Campos: Pix QR-CODE, Tipo de Conta e Tipo de serviço são obrigatórios "
                                             "para a modalidade 47.\r\nFavor Verificar!")
                            : QStringLiteral("Os Campos: Pix QR-CODE e Tipo de serviço são obrigatórios para a "
                                             "modalidade 47.\r\nFavor Verificar!"),
               memoQRCode, ui::mtWarning);
    }
}

void TF_Titulo_Pagar_Detalhe_Modalidade::MainTableBeforePost()
{
    // What the user corrected in the slip's fields is what is stored.
    SetaValorCampoBoleto(true);
    VerificaPix();
    // Other banks take a PIX key too: it must be one.
    if (const auto recusa = VerificaChavePix(MainTable->FieldByName(u"TIPO_CHAVE").AsString(),
                                             MainTable->FieldByName(u"CHAVE_PIX").AsString()))
        Recusa(*recusa, memoChave, ui::mtError);
    const int banco = BancoModalidade();
    const QString modalidade = MainTable->FieldByName(u"MODALIDADE_PAGAMENTO").AsString();
    const RegrasBanco regras = RegrasDoBancoDaLinha();
    if (regras.codigoBarraSomenteBoleto)
        MainTable->FieldByName(u"CODIGO_BARRA_BOLETO").Clear();
    if (regras.tributoExigeCodigo) {
        if (MainTable->FieldByName(u"CODIGO_BANCO").IsNull())
            MainTable->FieldByName(u"CODIGO_BANCO").SetAsInteger(banco);
        if (modalidade == u"11") {
            if (MainTable->FieldByName(u"CODIGO_BARRA_BOLETO").AsString().isEmpty())
                Recusa(QStringLiteral("Atenção! É obrigatório o preenchimento do código de barras. Por favor verique."),
                       edtCodBarraTributo, ui::mtError);
            if (MainTable->FieldByName(u"DATA_VENCIMENTO_BOLETO").IsNull())
                Recusa(QStringLiteral("Atenção! É obrigatório o preenchimento da data vencimento Por favor verique."),
                       edtDataVencimentoTributo, ui::mtError);
            if (MainTable->FieldByName(u"DATA_PAGAMENTO_BOLETO").IsNull())
                Recusa(QStringLiteral("Atenção! É obrigatório o preenchimento da data pagamento Por favor verique."),
                       edtDataPagamentoTributo, ui::mtError);
        }
    }
    const Decimal valorAnterior = MainTable->State() == data::dsInsert
                                      ? Decimal()
                                      : data::DecimalOfValue(MainTable->FieldByName(u"VALOR").OldValue());
    try {
        VerificaModalidade(*MainTable, titulo_, valorAnterior);
    } catch (const RecusaModalidade& recusa) {
        const std::pair<const char16_t*, QWidget*> focos[] = {
            {u"VALOR", DBEdit1}, {u"CNPJ_CPF_FAVORECIDO", DBEditCnpjCpf},
            {u"MODALIDADE_PAGAMENTO", cbFormaLancamento}, {u"CODIGO_BANCO_FORNECEDOR", dbeCodBancoForn}};
        QWidget* foco = DBEdit2;
        for (const auto& [coluna, controle] : focos)
            if (recusa.coluna == coluna)
                foco = controle;
        Recusa(QString::fromUtf8(recusa.what()), foco, recusa.erro ? ui::mtError : ui::mtWarning);
    }
}

void TF_Titulo_Pagar_Detalhe_Modalidade::Recusa(const QString& mensagem, QWidget* foco, ui::MsgDlgType tipo)
{
    ui::MessageDlg(mensagem, tipo, ui::mbOK);
    if (foco && ui::CanFocus(foco))
        ui::FocusControl(foco);
    Abort();
}

} // namespace ne::payments
