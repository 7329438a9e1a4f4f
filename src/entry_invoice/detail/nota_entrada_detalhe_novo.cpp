#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"

#include "entry_invoice/detail/boletim_nota.h"
#include "entry_invoice/detail/comissao_nota.h"
#include "entry_invoice/detail/contabil_nota.h"
#include "entry_invoice/record/copias_anexos.h"
#include "entry_invoice/detail/detalhes_nota.h"
#include "forms/form_building.h"
#include "entry_invoice/detail/conferencia_nota.h"
#include "entry_invoice/detail/divergencias_nota.h"
#include "entry_invoice/detail/documento_fiscal.h"
#include "entry_invoice/detail/fechamento.h"
#include "entry_invoice/detail/grade_itens.h"
#include "entry_invoice/detail/historico_ordem_compra.h"
#include "entry_invoice/detail/itens_aba.h"
#include "entry_invoice/detail/numeracao_categoria.h"
#include "entry_invoice/detail/observacoes_nota.h"
#include "entry_invoice/detail/titulos_pagar_nota.h"
#include "entry_invoice/detail/transporte_nota.h"
#include "entry_invoice/detail/vinculos_nota.h"
#include "entry_invoice/detail/protocolo_pagamento.h"
#include "entry_invoice/record/avisos_titulos.h"
#include "entry_invoice/detail/workflow_nota.h"
#include "entry_invoice/record/itens_nota.h"
#include "entry_invoice/record/consulta.h"
#include "entry_invoice/record/nota_entrada.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "core/u_vorna_screen.h"
#include "platform/data/datasource.h"
#include "platform/data/query.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/menu.h"
#include "platform/util/abort.h"

#include <QStyle>
#include <QScopedValueRollback>

namespace ne::entry_invoice {

TF_Nota_Entrada_Detalhe_Novo* F_Nota_Entrada_Detalhe_Novo = nullptr;

namespace {

// The detail form of every workbench.
class FabricaDetalheNota : public IFabricaDetalheNota {
public:
    IDetalheNotaEntrada* Cria(QWidget* owner, NotaEntrada& nota) override
    {
        auto* form = new TF_Nota_Entrada_Detalhe_Novo(owner, nota);
        return form;
    }
};

const core::RoadRegistration<IFabricaDetalheNota> kFabricaDetalhe(std::make_shared<FabricaDetalheNota>());

ui::Label* Rotulo(QWidget* pai, const QString& nome, const QString& texto, int x, int y)
{
    auto* l = new ui::Label(pai, nome, texto);
    l->SetBounds(x, y, 120, 16);
    return l;
}

ui::DBEdit* Campo(QWidget* pai, const QString& nome, data::DataSource* fonte, const QString& coluna, int x, int y,
                  int largura)
{
    auto* e = new ui::DBEdit(pai, nome, fonte, coluna);
    e->SetBounds(x, y, largura, 22);
    return e;
}

// A number of the invoice: what is typed is judged on leaving, and a text
// that is no number, too large or negative is refused under the field's caption.
ui::DBNumEdit* Numero(QWidget* pai, const QString& nome, data::DataSource* fonte, const QString& coluna,
                      const QString& rotulo, int x, int y, int largura)
{
    auto* e = new ui::DBNumEdit(pai, nome, fonte, coluna);
    e->SetDisplayLabel(rotulo);
    e->SetCheckedOnExit(true);
    e->SetAllowNegative(false);
    e->SetBounds(x, y, largura, 22);
    return e;
}

ui::DBText* Texto(QWidget* pai, const QString& nome, data::DataSource* fonte, const QString& coluna, int x, int y,
                  int largura)
{
    auto* t = new ui::DBText(pai, nome, fonte, coluna);
    t->SetBounds(x, y, largura, 22);
    return t;
}

ui::SpeedButton* Botao(QWidget* pai, const QString& nome, const QString& texto, int x, int y, int largura = 24,
                       const QString& dica = {})
{
    auto* b = new ui::SpeedButton(pai, nome, texto, dica);
    b->SetBounds(x, y, largura, 22);
    return b;
}


// A group of the right column that links documents to the invoice: its Add
// and Delete buttons side by side.
ui::GroupBox* GrupoAdicionaExclui(QWidget* pai, const QString& nome, const QString& titulo, int largura,
                                  ui::SpeedButton*& adiciona, const QString& nomeAdiciona, ui::SpeedButton*& exclui,
                                  const QString& nomeExclui)
{
    auto* g = new ui::GroupBox(pai, nome, titulo);
    g->SetBounds(4, 4, largura, 54);
    adiciona = Botao(g, nomeAdiciona, QStringLiteral("Adiciona"), 8, 22, 80);
    exclui = Botao(g, nomeExclui, QStringLiteral("Exclui"), 92, 22, 80);
    return g;
}

} // namespace

// ------------------------------------------------------------ construction

TF_Nota_Entrada_Detalhe_Novo::TF_Nota_Entrada_Detalhe_Novo(QWidget* owner, NotaEntrada& nota)
    : TF_DetailGrid2(owner, QStringLiteral("F_Nota_Entrada_Detalhe_Novo")), Nota(nota)
{
    F_Nota_Entrada_Detalhe_Novo = this;
    SetCaption(QStringLiteral("Detalhes Nota Entrada"));
    resize(1180, 760);
    DS_Nota = forms::FonteDe(this, nota.Q_Nota_Entrada);
    DS_Nota->setObjectName(QStringLiteral("DS_MainTable"));
    CriaConsultas();
    MontaCabecalho();
    MontaTotais();
    MontaAbas();
    LigaEventos();
    Documento = new DocumentoFiscalNota(*this);
    Transporte = new TransporteNota(*this);
    Conferencia = new ConferenciaNota(*this);
    Workflow = new WorkflowNota(*this, Conferencia->tbsDivergenciaNota);
    Comissao = new ComissaoNota(*this);
    Boletim = new BoletimNota(*this);
    Contabil = new ContabilNota(*this);
    Numeracao = new NumeracaoCategoria(*this);
    Vinculos = new VinculosNota(*this);
    Observacoes = new ObservacoesNota(*this);
    CopiasDosAnexos = new CopiasAnexos(this);
    Detalhes = std::make_unique<DetalhesNota>(*this);
    new HistoricoOrdemCompraNota(*this);
}

TF_Nota_Entrada_Detalhe_Novo::~TF_Nota_Entrada_Detalhe_Novo()
{
    F_Consulta_Divergencia_Detalhe_Novo->Free();
    if (F_Nota_Entrada_Detalhe_Novo == this)
        F_Nota_Entrada_Detalhe_Novo = nullptr;
}

void TF_Nota_Entrada_Detalhe_Novo::CriaConsultas()
{
    Q_Parametros = forms::NovaConsulta(this, QStringLiteral("Q_Parametros"),
                                QStringLiteral("SELECT P.* FROM VORNA_VEN.PARAMETROS P "
                                               "WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    Q_Categoria = forms::NovaConsulta(this, QStringLiteral("Q_Categoria"),
                               QStringLiteral("SELECT C.* FROM VORNA_MAT.CATEGORIA_NOTA_ENTRADA C "
                                              "WHERE C.SEQUENCIAL_CATEGORIA_ENTRADA = :CATEGORIA"));
    // The items the item form edits, with what their writes bring about.
    itensNota_ = new ItensNotaEntrada(this);
    Q_Item_Entrada = itensNota_->Q_Item_Entrada;
    DS_Item_Entrada = itensNota_->DS_Item_Entrada;
    abaItens_ = std::make_unique<AbaItensNota>(*this, *itensNota_);
    divergencias_ = std::make_unique<DivergenciasNota>(*this);
    F_Consulta_Divergencia_Detalhe_Novo = ui::Form::Create<TF_Consulta_Divergencia_Detalhe_Novo>(nullptr);
    Q_Ordem_Compra_Entregue = forms::NovaConsulta(
        this, QStringLiteral("Q_Ordem_Compra_Entregue"),
        QStringLiteral("SELECT O.* FROM VORNA_MAT.ORDEM_COMPRA_ENTREGUE O "
                       "WHERE O.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"));
    DS_Ordem_Compra_Entregue = forms::FonteDe(this, Q_Ordem_Compra_Entregue);
    Q_Titulo_Pagar = forms::NovaConsulta(this, QStringLiteral("Q_Titulo_Pagar"), SelectTitulosPagarNota());
    DS_Titulo_Pagar = forms::FonteDe(this, Q_Titulo_Pagar);
    q_DocumentosRelacionados = forms::NovaConsulta(
        this, QStringLiteral("q_DocumentosRelacionados"),
        QStringLiteral("SELECT D.* FROM VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS D "
                       "WHERE D.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"));
    DS_DocumentosRelacionados = forms::FonteDe(this, q_DocumentosRelacionados);
    // The divergences of the checking tab; under the console (CONSOLE 1)
    // those it took up are listed on its own sheets instead.
    Q_Compra = forms::NovaConsulta(
        this, QStringLiteral("Q_Compra"),
        QStringLiteral("SELECT D.DESCRICAO OCORRENCIA, D.VALOR_A, D.VALOR_B, D.TIPO, D.ID_NOTA_ENTRADA_DIVERGENCIA, "
                       "CASE WHEN N.SITUACAO IN ('F', 'C', 'R') THEN 'R' ELSE 'P' END SITUACAO, N.SITUACAO SITUACAO_NOTA "
                       "FROM VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA D "
                       "JOIN VORNA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = D.SEQUENCIAL_NOTA_ENTRADA "
                       "WHERE D.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA AND (:CONSOLE = 0 OR NOT EXISTS "
                       "(SELECT 1 FROM VORNA_MAT.NOTA_ENTRADA_OCORR_ITEM I "
                       "WHERE I.ID_NOTA_ENTRADA_DIVERGENCIA = D.ID_NOTA_ENTRADA_DIVERGENCIA)) "
                       "ORDER BY D.ID_NOTA_ENTRADA_DIVERGENCIA"));
    DS_Compra = forms::FonteDe(this, Q_Compra);
}

void TF_Nota_Entrada_Detalhe_Novo::MontaCabecalho()
{
    MontaPaineisCabecalho();
    QWidget* p = pnTopoEsquerdo;
    MontaLinhaEmpresa(p);
    MontaLinhaParceiro(p);
    MontaLinhaDocumento(p);
    MontaLinhaDatasEOrigem(p);
    MontaLinhaChave(p);
    MontaContratoDespesas(p);
    MontaColunaDireita();
    for (auto [campo, botao] : std::initializer_list<std::pair<ui::Control*, ui::Button*>>{
             {DBEdit5, b_empresa}, {DBEdit28, b_categoria}, {DBEdit1, b_fornecedor}, {DBEdtCNPJPessoa, b_fornecedor},
             {DBEdit31, b_moeda}, {dbNFOrigem, b_NF_Origem}, {DBEdit11, b_solicitante}, {DBEdit32, b_propriedade}})
        forms::LigaF3(campo, botao);
}

void TF_Nota_Entrada_Detalhe_Novo::MontaPaineisCabecalho()
{
    Panel1 = new ui::Panel(this, QStringLiteral("Panel1"));
    Panel1->SetBounds(0, 40, 1180, 220);
    Panel1->SetAlign(ui::Align::Top);
    // The right column holds the groups the category chooses; the fields fill the rest.
    pnDireito = new ui::Panel(Panel1, QStringLiteral("pnDireito"));
    pnDireito->SetBounds(940, 0, 240, 220);
    pnDireito->SetAlign(ui::Align::Right);
    pnTopoEsquerdo = new ui::Panel(Panel1, QStringLiteral("pnTopoEsquerdo"));
    pnTopoEsquerdo->SetBounds(0, 0, 700, 220);
    pnTopoEsquerdo->SetAlign(ui::Align::Client);
}

// The company and the category, each with its lookup and name.
void TF_Nota_Entrada_Detalhe_Novo::MontaLinhaEmpresa(QWidget* p)
{
    lbEmpresa = Rotulo(p, QStringLiteral("lbEmpresa"), QStringLiteral("Empresa"), 8, 4);
    DBEdit5 = Campo(p, QStringLiteral("DBEdit5"), DS_Nota, QStringLiteral("CODIGO_EMPRESA"), 8, 20, 44);
    b_empresa = Botao(p, QStringLiteral("b_empresa"), QStringLiteral("..."), 54, 20);
    DBTextEmpresa = Texto(p, QStringLiteral("DBTextEmpresa"), DS_Nota, QStringLiteral("RAZAO_SOCIAL_EMPRESA"), 82, 20, 180);
    lbCategoria = Rotulo(p, QStringLiteral("lbCategoria"), QStringLiteral("Categoria"), 268, 4);
    DBEdit28 = Campo(p, QStringLiteral("DBEdit28"), DS_Nota, QStringLiteral("SEQUENCIAL_CATEGORIA_ENTRADA"), 268, 20, 40);
    b_categoria = Botao(p, QStringLiteral("b_categoria"), QStringLiteral("..."), 310, 20);
    DBTextCategoria = Texto(p, QStringLiteral("DBTextCategoria"), DS_Nota, QStringLiteral("NOME_CATEGORIA"), 338, 20, 214);
}

// The partner, by code or CNPJ, and the currency.
void TF_Nota_Entrada_Detalhe_Novo::MontaLinhaParceiro(QWidget* p)
{
    lbParceiro = Rotulo(p, QStringLiteral("lbParceiro"), QStringLiteral("Fornecedor"), 8, 46);
    DBEdit1 = Campo(p, QStringLiteral("DBEdit1"), DS_Nota, QStringLiteral("CODIGO_FORNECEDOR"), 8, 62, 56);
    DBEdtCNPJPessoa = Campo(p, QStringLiteral("DBEdtCNPJPessoa"), DS_Nota, QStringLiteral("CGC_FORNECEDOR"), 66, 62, 130);
    b_fornecedor = Botao(p, QStringLiteral("b_fornecedor"), QStringLiteral("..."), 198, 62);
    DBTextParceiro = Texto(p, QStringLiteral("DBTextParceiro"), DS_Nota, QStringLiteral("RAZAO_SOCIAL_FORNECEDOR"), 226, 62, 196);
    lbMoeda = Rotulo(p, QStringLiteral("lbMoeda"), QStringLiteral("Moeda"), 428, 46);
    DBEdit31 = Campo(p, QStringLiteral("DBEdit31"), DS_Nota, QStringLiteral("CODIGO_INDICE"), 428, 62, 30);
    b_moeda = Botao(p, QStringLiteral("b_moeda"), QStringLiteral("..."), 460, 62);
    DBTextMoeda = Texto(p, QStringLiteral("DBTextMoeda"), DS_Nota, QStringLiteral("DESCRICAO_INDICE"), 488, 62, 64);
}

// Model, species, series and number of the document, and its number range.
void TF_Nota_Entrada_Detalhe_Novo::MontaLinhaDocumento(QWidget* p)
{
    // Each caption stands over its own field, clear of the next one.
    lbModelo = Rotulo(p, QStringLiteral("lbModelo"), QStringLiteral("Modelo"), 8, 88);
    lbModelo->SetWidth(50);
    DBEdtModeloDocumento = Campo(p, QStringLiteral("DBEdtModeloDocumento"), DS_Nota,
                                 QStringLiteral("CODIGO_MODELO_DOCUMENTO"), 8, 104, 50);
    lbEspecie = Rotulo(p, QStringLiteral("lbEspecie"), QStringLiteral("Espécie"), 64, 88);
    lbEspecie->SetWidth(50);
    DBEdtEspecie = Campo(p, QStringLiteral("DBEdtEspecie"), DS_Nota, QStringLiteral("ESPECIE"), 64, 104, 50);
    lbSerie = Rotulo(p, QStringLiteral("lbSerie"), QStringLiteral("Série"), 118, 88);
    lbSerie->SetWidth(40);
    DBEdtSerie = Campo(p, QStringLiteral("DBEdtSerie"), DS_Nota, QStringLiteral("SERIE"), 118, 104, 40);
    lbNumero = Rotulo(p, QStringLiteral("lbNumero"), QStringLiteral("Número NF"), 162, 88);
    lbNumero->SetWidth(80);
    DBEdit4 = Numero(p, QStringLiteral("DBEdit4"), DS_Nota, QStringLiteral("NOTA_ENTRADA"), QStringLiteral("Número NF"),
                     162, 104, 80);
    // A document number, not an amount.
    DBEdit4->SetDecimals(0);
    DBEdit4->SetShowSeparator(false);
    DBEdit4->SetAlignment(ui::TextAlignment::Left);
    DBEdit25 = Campo(p, QStringLiteral("DBEdit25"), DS_Nota, QStringLiteral("DOCUMENTO"), 246, 104, 60);
    lbA = Rotulo(p, QStringLiteral("lbA"), QStringLiteral("a"), 309, 108);
    lbA->SetWidth(10);
    DBEdit30 = Campo(p, QStringLiteral("DBEdit30"), DS_Nota, QStringLiteral("NUMERO_COMPLEMENTO"), 320, 104, 60);
}

// Issue and entry dates, the invoice a complement refers to, the rural property and the state.
void TF_Nota_Entrada_Detalhe_Novo::MontaLinhaDatasEOrigem(QWidget* p)
{
    lbEmissao = Rotulo(p, QStringLiteral("lbEmissao"), QStringLiteral("Emissão"), 8, 130);
    DBDateEdit1 = new ui::DBDateEdit(p, QStringLiteral("DBDateEdit1"), DS_Nota, QStringLiteral("DATA_EMISSAO"));
    DBDateEdit1->SetBounds(8, 146, 100, 22);
    lbEntrada = Rotulo(p, QStringLiteral("lbEntrada"), QStringLiteral("Entrada"), 112, 130);
    DBDateEntrada = new ui::DBDateEdit(p, QStringLiteral("DBDateEntrada"), DS_Nota, QStringLiteral("DATA_ENTRADA"));
    DBDateEntrada->SetBounds(112, 146, 100, 22);
    lbNFOrigem = Rotulo(p, QStringLiteral("lbNFOrigem"), QStringLiteral("NF Origem"), 216, 130);
    dbNFOrigem = Campo(p, QStringLiteral("dbNFOrigem"), DS_Nota, QStringLiteral("NOTA_COMPLEMENTO"), 216, 146, 70);
    b_NF_Origem = Botao(p, QStringLiteral("b_NF_Origem"), QStringLiteral("..."), 288, 146);
    lbSerieOrigem = Rotulo(p, QStringLiteral("lbSerieOrigem"), QStringLiteral("Série NF Origem"), 316, 130);
    dbSerieOrigem = Campo(p, QStringLiteral("dbSerieOrigem"), DS_Nota, QStringLiteral("SERIE_COMPLEMENTO"), 316, 146, 44);
    // Clear of the origin's series caption, which a complement shows.
    lbPropriedade = Rotulo(p, QStringLiteral("lbPropriedade"), QStringLiteral("Propriedade Rural"), 422, 130);
    DBEdit32 = Campo(p, QStringLiteral("DBEdit32"), DS_Nota, QStringLiteral("ID_PROPRIEDADE_RURAL"), 422, 146, 44);
    b_propriedade = Botao(p, QStringLiteral("b_propriedade"), QStringLiteral("..."), 468, 146);
    DBTextPropriedade = Texto(p, QStringLiteral("DBTextPropriedade"), DS_Nota, QStringLiteral("DESC_PROPRIEDADE_RURAL"), 496, 146, 76);
    lbSituacao = Rotulo(p, QStringLiteral("lbSituacao"), QStringLiteral("Situação"), 392, 88);
    DBTextSituacao = Texto(p, QStringLiteral("DBTextSituacao"), DS_Nota, QStringLiteral("DESCRICAO_SITUACAO"), 392, 104, 160);
    DBTextSituacao->SetFontBold(true);
}

void TF_Nota_Entrada_Detalhe_Novo::MontaLinhaChave(QWidget* p)
{
    lbChaveAcesso = Rotulo(p, QStringLiteral("lbChaveAcesso"), QStringLiteral("Chave de Acesso"), 8, 172);
    // Wide enough for a whole masked key: the clerk compares it with the paper.
    DBEdit_ChaveAcessoNFe = Campo(p, QStringLiteral("DBEdit_ChaveAcessoNFe"), DS_Nota, QStringLiteral("CHAVE_ACESSO_NFE"),
                                  8, 188, 388);
    imgChaveValidaSefaz = new ui::Image(p, QStringLiteral("imgChaveValidaSefaz"));
    imgChaveValidaSefaz->SetBounds(442, 189, 20, 20);
    imgChaveValidaSefaz->SetPicture(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(18, 18));
    imgChaveValidaSefaz->SetHint(QStringLiteral("Nota Importada, válida no SEFAZ"));
    imgChaveValidaSefaz->SetVisible(false);
    lblUFDestino = Rotulo(p, QStringLiteral("lblUFDestino"), QStringLiteral("UF Destino"), 402, 172);
    DBEditUFDestino = Campo(p, QStringLiteral("DBEditUFDestino"), DS_Nota, QStringLiteral("UF_DESTINO"), 402, 188, 36);
}

void TF_Nota_Entrada_Detalhe_Novo::MontaContratoDespesas(QWidget* p)
{
    // Taller header: the expense contract's fields take the last rows, each
    // number beside what it names (the contract's description, the
    // instalment's value), then the instalment's due date.
    grpContratoDespesas = new ui::GroupBox(p, QStringLiteral("grpContratoDespesas"), QStringLiteral("Contrato Despesas"));
    grpContratoDespesas->SetBounds(398, 166, 300, 98);
    edtContrato = Campo(grpContratoDespesas, QStringLiteral("edtContrato"), DS_Nota, QStringLiteral("ID_CONTRATO"), 6, 18, 50);
    btnContrato = Botao(grpContratoDespesas, QStringLiteral("btnContrato"), QStringLiteral("..."), 58, 18);
    // Room for a contract's description as the clerk wrote it, and for an
    // instalment number such as "CT-12/12".
    txtContrato = Texto(grpContratoDespesas, QStringLiteral("txtContrato"), DS_Nota, QStringLiteral("DESCRICAO_CONTRATO"),
                        86, 18, 208);
    edtParcela = Campo(grpContratoDespesas, QStringLiteral("edtParcela"), DS_Nota, QStringLiteral("NUMERO_TITULO"), 6, 44, 70);
    btnParcela = Botao(grpContratoDespesas, QStringLiteral("btnParcela"), QStringLiteral("..."), 78, 44);
    txtValor = Texto(grpContratoDespesas, QStringLiteral("txtValor"), DS_Nota, QStringLiteral("VALOR_TITULO"), 106, 44, 90);
    txtValor->SetAlignment(ui::TextAlignment::Right);
    edtDataVencimento = new ui::DBDateEdit(grpContratoDespesas, QStringLiteral("edtDataVencimento"), DS_Nota,
                                           QStringLiteral("DATA_VENCIMENTO"));
    edtDataVencimento->SetBounds(6, 70, 100, 22);
}

// The groups the category chooses; MostraGruposCategoria stacks the ones shown.
void TF_Nota_Entrada_Detalhe_Novo::MontaColunaDireita()
{
    QWidget* d = pnDireito;
    const int largura = 232;
    GroupBox1 = GrupoAdicionaExclui(d, QStringLiteral("GroupBox1"), QStringLiteral("Ordem Compra"), largura,
                                    b_add_ordem, QStringLiteral("b_add_ordem"), b_exclui_ordem,
                                    QStringLiteral("b_exclui_ordem"));
    grpBoletim = GrupoAdicionaExclui(d, QStringLiteral("grpBoletim"), QStringLiteral("Boletim Ocorrência"), largura,
                                     SpeedButton8, QStringLiteral("SpeedButton8"), SpeedButton9,
                                     QStringLiteral("SpeedButton9"));
    grpOrdemAbastecimento = new ui::GroupBox(d, QStringLiteral("grpOrdemAbastecimento"), QStringLiteral("Ordem Abastecimento"));
    grpOrdemAbastecimento->SetBounds(4, 4, largura, 54);
    groupOrdemCompraAnimais = GrupoAdicionaExclui(d, QStringLiteral("groupOrdemCompraAnimais"),
                                                  QStringLiteral("Ordem Compra Animais"), largura, btnAdicionaOc,
                                                  QStringLiteral("btnAdicionaOc"), btnExcluiOc,
                                                  QStringLiteral("btnExcluiOc"));
    GRB_RegraFinanceira = new ui::GroupBox(d, QStringLiteral("GRB_RegraFinanceira"), QStringLiteral("Regra Financeira"));
    GRB_RegraFinanceira->SetBounds(4, 62, largura, 48);
    // The requester is asked for only where no order or bulletin is.
    panel_Solicitante = new ui::Panel(d, QStringLiteral("panel_Solicitante"));
    panel_Solicitante->SetBounds(4, 62, largura, 48);
    Rotulo(panel_Solicitante, QStringLiteral("lbSolicitante"), QStringLiteral("Solicitante"), 2, 2);
    DBEdit11 = Campo(panel_Solicitante, QStringLiteral("DBEdit11"), DS_Nota, QStringLiteral("CODIGO_FUNCIONARIO"), 2, 20, 50);
    b_solicitante = Botao(panel_Solicitante, QStringLiteral("b_solicitante"), QStringLiteral("..."), 54, 20);
    DBTextSolicitante = Texto(panel_Solicitante, QStringLiteral("DBTextSolicitante"), DS_Nota, QStringLiteral("NOME"), 82, 20, 148);
    grpCartaFrete = new ui::GroupBox(d, QStringLiteral("grpCartaFrete"), QStringLiteral("Carta Frete"));
    grpCartaFrete->SetBounds(4, 112, largura, 44);
    PnRecepcao = new ui::Panel(d, QStringLiteral("PnRecepcao"), QStringLiteral("Recepção"));
    PnRecepcao->SetBounds(4, 158, largura, 56);
    PnlContaCorrente = new ui::Panel(d, QStringLiteral("PnlContaCorrente"), QStringLiteral("Fechamento Comissão Venda"));
    PnlContaCorrente->SetBounds(4, 158, largura, 56);
    Pnl_FechamentoComissaEntidade = new ui::Panel(d, QStringLiteral("Pnl_FechamentoComissaEntidade"));
    Pnl_FechamentoComissaEntidade->SetBounds(4, 112, largura, 44);
    lblFechamentoComissao = Rotulo(Pnl_FechamentoComissaEntidade, QStringLiteral("lblFechamentoComissao"),
                                   QStringLiteral("Fechamento Comissão Compra"), 4, 4);
    lblFechamentoComissao->SetWidth(largura - 8);
}

void TF_Nota_Entrada_Detalhe_Novo::MontaTotais()
{
    Panel3 = new ui::Panel(this, QStringLiteral("Panel3"));
    Panel3->SetBounds(0, 700, 1180, 52);
    Panel3->SetAlign(ui::Align::Bottom);
    struct Total {
        ui::DBNumEdit** campo;
        const char* nome;
        const char* coluna;
        const char* rotulo;
    };
    const Total totais[] = {
        {&DBEdit7, "DBEdit7", "TOTAL_PRODUTOS", "Produtos"},
        {&DBEdit8, "DBEdit8", "DESCONTOS", "Descontos"},
        {&DBEdit9, "DBEdit9", "DESPESAS_ACESSORIAS", "Desp. Acess."},
        {&DBEdit6, "DBEdit6", "FRETE", "Frete"},
        {&DBEdit26, "DBEdit26", "SUBSTITUICAO_ICMS", "ICMS ST"},
        {&DBEdit27, "DBEdit27", "VALOR_IPI", "IPI"},
        {&DBEdit29, "DBEdit29", "VALOR_SERVICO", "Serviços"},
        {&Edt_VAlorFCPST, "Edt_VAlorFCPST", "VALOR_FCP_ST", "FCP ST"},
        {&DBEdit10, "DBEdit10", "VALOR_TOTAL", "Total"},
    };
    int x = 8;
    for (const Total& t : totais) {
        const QString nome = QString::fromLatin1(t.nome);
        const QString rotulo = QString::fromUtf8(t.rotulo);
        Rotulo(Panel3, QStringLiteral("lb") + nome, rotulo, x, 4);
        // No part of an invoice's total is negative.
        *t.campo = Numero(Panel3, nome, DS_Nota, QString::fromLatin1(t.coluna), rotulo, x, 22, 84);
        x += 88;
    }
    pnlIbsCbs = new ui::Panel(Panel3, QStringLiteral("pnlIbsCbs"));
    pnlIbsCbs->SetBounds(x, 0, 3 * 88 + 8, 52);
    const Total reforma[] = {
        {&edtBaseIbsCbs, "edtBaseIbsCbs", "BASE_CALCULO_IBS_CBS", "Base IBS/CBS"},
        {&edtValorIbs, "edtValorIbs", "VALOR_TOTAL_IBS", "IBS"},
        {&edtValorCbs, "edtValorCbs", "VALOR_TOTAL_CBS", "CBS"},
    };
    x = 0;
    for (const Total& t : reforma) {
        const QString nome = QString::fromLatin1(t.nome);
        const QString rotulo = QString::fromUtf8(t.rotulo);
        Rotulo(pnlIbsCbs, QStringLiteral("lb") + nome, rotulo, x, 4);
        // The items' sums: never typed.
        *t.campo = Numero(pnlIbsCbs, nome, DS_Nota, QString::fromLatin1(t.coluna), rotulo, x, 22, 84);
        (*t.campo)->SetReadOnly(true);
        (*t.campo)->SetTabStop(false);
        x += 88;
    }
    pnlIbsCbs->SetVisible(false);
}

void TF_Nota_Entrada_Detalhe_Novo::MontaAbas()
{
    // Every button fits an 800-pixel screen, also in workflow mode.
    b_conferir_nota = Botao(ToolBar1, QStringLiteral("b_conferir_nota"), QStringLiteral("&Fechar Nota"), 0, 0, 96,
                            QStringLiteral("Fecha/Reabre a Nota"));
    b_baixar = Botao(ToolBar1, QStringLiteral("b_baixar"), QStringLiteral("&Baixar Divergências da Nota"), 0, 0, 176,
                     QStringLiteral("Baixa as divergências da nota"));
    b_reabrir = Botao(ToolBar1, QStringLiteral("b_reabrir"), QStringLiteral("Rea&brir Divergências da Nota"), 0, 0, 176,
                      QStringLiteral("Liberar alteração nota"));
    btnProtocolo = Botao(ToolBar1, QStringLiteral("btnProtocolo"), QStringLiteral("Protocolo"), 0, 0, 70);
    b_EnviarAnalise = Botao(ToolBar1, QStringLiteral("b_EnviarAnalise"), QStringLiteral("Enviar para Análise"), 0, 0, 122);
    FecharNota1 = PopupMenu1->AddItem(QStringLiteral("FecharNota1"), QStringLiteral("Fechar Nota"), {},
                                      [this] { b_conferir_nota->Click(); });
    BaixarDivergncias1 = PopupMenu1->AddItem(QStringLiteral("BaixarDivergncias1"), QStringLiteral("Baixar Divergências"),
                                             {}, [this] { b_baixar->Click(); });
    ReabrirDivergncias1 = PopupMenu1->AddItem(QStringLiteral("ReabrirDivergncias1"),
                                              QStringLiteral("Reabrir Divergências"), {}, [this] { b_reabrir->Click(); });
    Protocolo1 = PopupMenu1->AddItem(QStringLiteral("Protocolo1"), QStringLiteral("Protocolo"), {},
                                     [this] { btnProtocolo->Click(); });

    pnlPageControl2 = new ui::Panel(this, QStringLiteral("pnlPageControl2"));
    pnlPageControl2->SetBounds(0, 605, 1180, 95);
    pnlPageControl2->SetAlign(ui::Align::Bottom);
    PageControl2 = new ui::PageControl(pnlPageControl2, QStringLiteral("PageControl2"));
    PageControl2->SetAlign(ui::Align::Client);
    tbsTransporte = new ui::TabSheet(PageControl2, QStringLiteral("tbsTransporte"), QStringLiteral("Transporte"));
    tbsContabil = new ui::TabSheet(PageControl2, QStringLiteral("tbsContabil"), QStringLiteral("Contábil"));
    tbsEnergia = new ui::TabSheet(PageControl2, QStringLiteral("tbsEnergia"), QStringLiteral("Energia Elétrica"));
    PnlTransporte = new ui::Panel(tbsTransporte, QStringLiteral("PnlTransporte"));
    PnlTransporte->SetBounds(0, 0, 790, 60);
    Rotulo(PnlTransporte, QStringLiteral("Label18"), QStringLiteral("Placa Veículo / UF"), 8, 4);
    DBEdit14 = Campo(PnlTransporte, QStringLiteral("DBEdit14"), DS_Nota, QStringLiteral("PLACA_VEICULO"), 8, 22, 90);
    DBEdit15 = Campo(PnlTransporte, QStringLiteral("DBEdit15"), DS_Nota, QStringLiteral("UF_PLACA"), 100, 22, 40);
    PnlQuantVol = new ui::Panel(tbsTransporte, QStringLiteral("PnlQuantVol"), QStringLiteral("Volumes"));
    PnlQuantVol->SetBounds(710, 0, 300, 60);

    PageControl1 = new ui::PageControl(this, QStringLiteral("PageControl1"));
    PageControl1->SetAlign(ui::Align::Client);
    MontaAbaItens();
    MontaAbaImpostos();
    MontaAbaFinanceiro();
    MontaAbasMenores();
}

void TF_Nota_Entrada_Detalhe_Novo::MontaAbaItens()
{
    TabSheetItens = new ui::TabSheet(PageControl1, QStringLiteral("TabSheetItens"), QStringLiteral("I&tens"));
    Panel7 = new ui::Panel(TabSheetItens, QStringLiteral("Panel7"));
    // Buttons on the first row, the search below them: both fit an
    // 800-pixel screen.
    Panel7->SetBounds(0, 0, 1170, 74);
    Panel7->SetAlign(ui::Align::Top);
    b_add_item = Botao(Panel7, QStringLiteral("b_add_item"), QStringLiteral("Adiciona"), 4, 6, 80, QStringLiteral("Adiciona"));
    b_modifica_item = Botao(Panel7, QStringLiteral("b_modifica_item"), QStringLiteral("Modifica"), 88, 6, 80);
    b_exclui_item = Botao(Panel7, QStringLiteral("b_exclui_item"), QStringLiteral("Exclui"), 172, 6, 80);
    b_MarcarTodos = Botao(Panel7, QStringLiteral("b_MarcarTodos"), QStringLiteral("Marcar Todos"), 270, 6, 100);
    b_DesmarcarTodos = Botao(Panel7, QStringLiteral("b_DesmarcarTodos"), QStringLiteral("Desmarcar Todos"), 374, 6, 110);
    b_Historico_OC = Botao(Panel7, QStringLiteral("b_Historico_OC"), QStringLiteral("Histórico OC"), 488, 6, 100);
    GroupBox2 = new ui::GroupBox(Panel7, QStringLiteral("GroupBox2"), QStringLiteral("Pesquisa"));
    GroupBox2->SetBounds(4, 30, 420, 42);
    cbCampoPesq = new ui::ComboBox(GroupBox2, QStringLiteral("cbCampoPesq"));
    cbCampoPesq->SetItems({QStringLiteral("Código"), QStringLiteral("Descrição")});
    cbCampoPesq->SetItemIndex(-1);
    cbCampoPesq->SetBounds(8, 16, 110, 22);
    edtPesq = new ui::Edit(GroupBox2, QStringLiteral("edtPesq"));
    edtPesq->SetBounds(122, 16, 290, 22);
    grdItens = new ui::DBGrid(TabSheetItens, QStringLiteral("grdItens"), DS_Item_Entrada);
    grdItens->SetAlign(ui::Align::Client);
    MontaGradeItens(*grdItens);
    abaItens_->LigaGrade(*grdItens);
}

void TF_Nota_Entrada_Detalhe_Novo::MontaAbaImpostos()
{
    TabSheetImpostos = new ui::TabSheet(PageControl1, QStringLiteral("TabSheetImpostos"), QStringLiteral("Imp&ostos"));
    Panel8 = new ui::Panel(TabSheetImpostos, QStringLiteral("Panel8"));
    Panel8->SetBounds(0, 0, 1170, 34);
    Panel8->SetAlign(ui::Align::Top);
    Rotulo(Panel8, QStringLiteral("lbCfop"), QStringLiteral("Natureza Operação"), 4, 10);
    Edit1 = new ui::Edit(Panel8, QStringLiteral("Edit1"));
    Edit1->SetBounds(128, 6, 70, 22);
    SpeedButton1 = Botao(Panel8, QStringLiteral("SpeedButton1"), QStringLiteral("..."), 200, 6);
    Label32 = Rotulo(Panel8, QStringLiteral("Label32"), QString(), 230, 10);
    Label32->SetWidth(276);
    b_gera_tributacao = Botao(Panel8, QStringLiteral("b_gera_tributacao"), QStringLiteral("Processar"), 510, 6, 90);
    GrIcmsIpi = new ui::GroupBox(TabSheetImpostos, QStringLiteral("GrIcmsIpi"), QStringLiteral(" ICMS/IPI/PIS/COFINS/ISS "));
    GrIcmsIpi->SetBounds(4, 40, 580, 250);
    GrOutrosImpostos = new ui::GroupBox(TabSheetImpostos, QStringLiteral("GrOutrosImpostos"), QStringLiteral(" Outros Impostos "));
    GrOutrosImpostos->SetBounds(590, 40, 570, 250);
    b_modifica_tributacao = Botao(GrOutrosImpostos, QStringLiteral("b_modifica_tributacao"), QStringLiteral("Modifica"), 8, 20, 80);
    b_del_tributacao = Botao(GrOutrosImpostos, QStringLiteral("b_del_tributacao"), QStringLiteral("Exclui"), 92, 20, 80);
    forms::LigaF3(Edit1, SpeedButton1);
}

void TF_Nota_Entrada_Detalhe_Novo::MontaAbaFinanceiro()
{
    tbsFinanceiro = new ui::TabSheet(PageControl1, QStringLiteral("tbsFinanceiro"), QStringLiteral("Fin&anceiro"));
    GrCusto = new ui::GroupBox(tbsFinanceiro, QStringLiteral("GrCusto"), QStringLiteral("Distribuição Financeira"));
    GrCusto->SetBounds(4, 4, 1160, 140);
    pnDistribuicaoFinanceiraTopo = new ui::Panel(GrCusto, QStringLiteral("pnDistribuicaoFinanceiraTopo"));
    pnDistribuicaoFinanceiraTopo->SetBounds(4, 18, 700, 30);
    Rotulo(pnDistribuicaoFinanceiraTopo, QStringLiteral("lbTabelaRateio"), QStringLiteral("Tabela Rateio"), 4, 8);
    Edit2 = new ui::Edit(pnDistribuicaoFinanceiraTopo, QStringLiteral("Edit2"));
    Edit2->SetBounds(90, 4, 60, 22);
    SpeedButton2 = Botao(pnDistribuicaoFinanceiraTopo, QStringLiteral("SpeedButton2"), QStringLiteral("..."), 152, 4);
    Label39 = Rotulo(pnDistribuicaoFinanceiraTopo, QStringLiteral("Label39"), QString(), 180, 8);
    Label39->SetWidth(300);
    SpeedButton3 = Botao(pnDistribuicaoFinanceiraTopo, QStringLiteral("SpeedButton3"), QStringLiteral("Aplicar"), 490, 4, 80);
    b_ModificaCusto = Botao(GrCusto, QStringLiteral("b_ModificaCusto"), QStringLiteral("Modifica"), 4, 52, 80);
    b_ExcluiCusto = Botao(GrCusto, QStringLiteral("b_ExcluiCusto"), QStringLiteral("Exclui"), 88, 52, 80);
    GrTitulo = new ui::GroupBox(tbsFinanceiro, QStringLiteral("GrTitulo"), QStringLiteral(" Títulos a Pagar "));
    GrTitulo->SetBounds(4, 150, 1160, 180);
    b_add_vencimento = Botao(GrTitulo, QStringLiteral("b_add_vencimento"), QStringLiteral("Adiciona"), 4, 18, 80);
    b_modifica_vencimento = Botao(GrTitulo, QStringLiteral("b_modifica_vencimento"), QStringLiteral("Modifica"), 88, 18, 80);
    b_exclui_vencimento = Botao(GrTitulo, QStringLiteral("b_exclui_vencimento"), QStringLiteral("Exclui"), 172, 18, 80);
    grdTitulos = new ui::DBGrid(GrTitulo, QStringLiteral("grdTitulos"), DS_Titulo_Pagar);
    grdTitulos->SetBounds(4, 44, 1150, 130);
    MontaListaTitulosPagar(*this);
    forms::LigaF3(Edit2, SpeedButton2);
}

void TF_Nota_Entrada_Detalhe_Novo::MontaAbasMenores()
{
    TabSheetConferencia = new ui::TabSheet(PageControl1, QStringLiteral("TabSheetConferencia"), QStringLiteral("Conferência"));
    grpRecepcaoFisica = new ui::GroupBox(TabSheetConferencia, QStringLiteral("grpRecepcaoFisica"),
                                      QStringLiteral("Detalhes da Recepção Física"));
    grpRecepcaoFisica->SetBounds(4, 220, 1160, 100);
    // Laid out on the checking sheets by ConferenciaNota.
    grdDivergencias = new ui::DBGrid(TabSheetConferencia, QStringLiteral("grdDivergencias"), DS_Compra);
    tbsDocumentosRelacionados = new ui::TabSheet(PageControl1, QStringLiteral("tbsDocumentosRelacionados"),
                                                 QStringLiteral("Documentos Relacionados"));
    Panel22 = new ui::Panel(tbsDocumentosRelacionados, QStringLiteral("Panel22"));
    Panel22->SetBounds(0, 0, 1170, 34);
    Panel22->SetAlign(ui::Align::Top);
    grdDocumentosRelacionados = new ui::DBGrid(tbsDocumentosRelacionados, QStringLiteral("grdDocumentosRelacionados"),
                                               DS_DocumentosRelacionados);
    grdDocumentosRelacionados->SetAlign(ui::Align::Client);
    tbsHistoricoBem = new ui::TabSheet(PageControl1, QStringLiteral("tbsHistoricoBem"), QStringLiteral("Histórico do Bem"));
    tbsInvoices = new ui::TabSheet(PageControl1, QStringLiteral("tbsInvoices"), QStringLiteral("Invoices"));
    SpeedButton4 = Botao(tbsInvoices, QStringLiteral("SpeedButton4"), QStringLiteral("Adiciona"), 4, 4, 80);
    SpeedButton6 = Botao(tbsInvoices, QStringLiteral("SpeedButton6"), QStringLiteral("Exclui"), 88, 4, 80);
    tbsRateioFrete = new ui::TabSheet(PageControl1, QStringLiteral("tbsRateioFrete"), QStringLiteral("Rateio de Frete"));
    tbsGTA = new ui::TabSheet(PageControl1, QStringLiteral("tbsGTA"), QStringLiteral("Guia de Trânsito Animal"));
    tbsTituloReceber = new ui::TabSheet(PageControl1, QStringLiteral("tbsTituloReceber"),
                                        QStringLiteral("Título a Receber Compensados"));
}

void TF_Nota_Entrada_Detalhe_Novo::LigaEventos()
{
    DBEdit5->OnExit = [this] { DBEdit5Exit(); };
    b_empresa->OnClick = [this] { b_empresaClick(); };
    DBEdit28->OnExit = [this] { DBEdit28Exit(false); };
    b_categoria->OnClick = [this] { b_categoriaClick(); };
    for (ui::DBEdit* parceiro : {DBEdit1, DBEdtCNPJPessoa})
        parceiro->OnEnter = [this] { Estado.vCGCFornecedorold = MainTable->FieldByName(u"CODIGO_FORNECEDOR").AsString(); };
    DBEdit1->OnExit = [this] { DBEdit1Exit(false); };
    DBEdtCNPJPessoa->OnExit = [this] { DBEdit1Exit(true); };
    b_fornecedor->OnClick = [this] { b_fornecedorClick(); };
    b_NF_Origem->OnClick = [this] { b_NF_OrigemClick(); };
    b_propriedade->OnClick = [this] { b_propriedadeClick(); };
    DBEdit32->OnExit = [this] { DBEdit32Exit(); };
    b_solicitante->OnClick = [this] { b_solicitanteClick(); };
    DBEdit11->OnExit = [this] { DBEdit11Exit(); };
    DBEdit31->OnExit = [this] { DBEdit31Exit(); };
    b_moeda->OnClick = [this] { b_moedaClick(); };
    for (ui::DBNumEdit* total : {DBEdit6, DBEdit26, DBEdit27, DBEdit29, Edt_VAlorFCPST, DBEdit7, DBEdit8, DBEdit9})
        total->OnExit = [this, total] { TotaisExit(total); };
    DBEdit10->OnEnter = [this] { Valor_Total(); };
    DBEdit7->OnEnter = [this] { DBEdit7Enter(); };
    DBEdit9->OnEnter = [this] { DBEdit9Enter(); };
    DBDateEntrada->OnEnter = [this] { DataEntradaEnter(); };
    DBDateEntrada->OnExit = [this] { DataEntradaExit(); };
    DBDateEntrada->OnCloseUp = [this] { DataEntradaExit(); };
    DBDateEdit1->OnEnter = [this] { DataEmissaoEnter(); };
    DBDateEdit1->OnExit = [this] { DataEmissaoExit(); };
    b_conferir_nota->OnClick = [this] { b_conferir_notaClick(); };

    Edit1->OnExit = [this] { Edit1Exit(); };
    SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
    cbCampoPesq->OnChange = [this] { cbCampoPesqChange(); };
    // The search column is picked, never typed.
    cbCampoPesq->OnKeyPress = [](QChar& key) { key = QChar(); };
    edtPesq->OnChange = [this] { edtPesqChange(); };
    b_MarcarTodos->OnClick = [this] { MarcaTodosItens(1); };
    b_DesmarcarTodos->OnClick = [this] { MarcaTodosItens(0); };
    SpeedButton2->OnClick = [this] { SpeedButton2Click(); };
    Edit2->OnExit = [this] { Edit2Exit(); };
    SpeedButton3->OnClick = [this] { SpeedButton3Click(); };
    SpeedButton4->OnClick = [this] { SpeedButton4Click(); };
    SpeedButton6->OnClick = [this] { SpeedButton6Click(); };

    b_add_item->OnClick = [this] { abaItens_->Adiciona(); };
    b_modifica_item->OnClick = [this] { abaItens_->Altera(); };
    b_exclui_item->OnClick = [this] { abaItens_->Exclui(); };
    b_baixar->OnClick = [this] { divergencias_->Baixa(); };
    b_EnviarAnalise->OnClick = [this] { divergencias_->EnviaAnalise(); };
    b_reabrir->OnClick = [this] { Workflow->b_reabrirClick(); };
    b_add_vencimento->OnClick = [this] {
        abaItens_->VerificaDivergenciaRateioItens();
        GravaCabecalhoSeEditando();
        AcaoTitulos(&ITitulosPagarNota::Adiciona);
    };
    // Changing or removing a payable is the payables' own save: the header's
    // changes wait for the clerk's Grava or the answer on leaving.
    b_modifica_vencimento->OnClick = [this] { AcaoTitulos(&ITitulosPagarNota::Modifica); };
    b_exclui_vencimento->OnClick = [this] { AcaoTitulos(&ITitulosPagarNota::Exclui); };
    btnProtocolo->OnClick = [this] {
        GravaCabecalhoSeEditando();
        ImprimeProtocoloPagamento(Chave());
    };
    // Payables changed elsewhere (their own window, another road) show here
    // when they are this invoice's.
    AvisosTitulosNota& avisos = AvisosTitulosNota::Instancia();
    connect(&avisos, &AvisosTitulosNota::TitulosPagarAlterados, this,
            [this](double nota) { AvisoFinanceiro(nota, {.titulos = true}); });
    connect(&avisos, &AvisosTitulosNota::TitulosCompensadosAlterados, this,
            [this](double nota) { AvisoFinanceiro(nota, {.compensados = true}); });
}

void TF_Nota_Entrada_Detalhe_Novo::AcaoTitulos(TitulosAlterados (ITitulosPagarNota::*acao)(const TitulosDaNota&))
{
    ITitulosPagarNota& titulos = core::Road<ITitulosPagarNota>::Get();
    const TitulosDaNota nota{.nota = Chave(),
                             .empresa = MainTable->FieldByName(u"CODIGO_EMPRESA").AsFloat(),
                             .titulo = Q_Titulo_Pagar->IsEmpty()
                                           ? 0.0
                                           : Q_Titulo_Pagar->FieldByName(u"SEQUENCIAL_TITULO_PAGAR").AsFloat()};
    TitulosAlterados alterados;
    {
        // The answer says what to read again; its own notice would read it twice.
        const QScopedValueRollback chamando(chamandoTitulos_, true);
        alterados = (titulos.*acao)(nota);
    }
    ReabreFinanceiro(alterados);
}

void TF_Nota_Entrada_Detalhe_Novo::AvisoFinanceiro(double nota, const TitulosAlterados& alterados)
{
    if (chamandoTitulos_ || !Nota.Q_Nota_Entrada->Active() || !Q_Titulo_Pagar->Active() || nota != Chave())
        return;
    ReabreFinanceiro(alterados);
}

void TF_Nota_Entrada_Detalhe_Novo::ReabreFinanceiro(const TitulosAlterados& alterados)
{
    if (alterados.titulos) {
        Q_Titulo_Pagar->Close();
        Q_Titulo_Pagar->Open();
    }
    if (alterados.compensados && tbsTituloReceber->TabVisible() && core::Road<ITitulosPagarNota>::Available())
        ReabreTitulosCompensados(*this);
}

void TF_Nota_Entrada_Detalhe_Novo::GravaCabecalhoSeEditando()
{
    if (!Editando())
        return;
    Grava();
    MainTable->Edit();
}

// ------------------------------------------------------------ small helpers

bool TF_Nota_Entrada_Detalhe_Novo::Editando() const
{
    return MainTable && (MainTable->State() == data::dsEdit || MainTable->State() == data::dsInsert);
}

bool TF_Nota_Entrada_Detalhe_Novo::Inserindo() const
{
    return MainTable && MainTable->State() == data::dsInsert;
}

void TF_Nota_Entrada_Detalhe_Novo::GaranteEdicao()
{
    if (!Editando())
        MainTable->Edit();
}

QString TF_Nota_Entrada_Detalhe_Novo::Situacao() const
{
    return Nota.Q_Nota_Entrada->FieldByName(u"SITUACAO").AsString();
}

double TF_Nota_Entrada_Detalhe_Novo::Chave() const
{
    return Nota.Q_Nota_Entrada->FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").AsFloat();
}

void TF_Nota_Entrada_Detalhe_Novo::Recusa(const QString& mensagem, ui::Control* campo, int tipo)
{
    ui::MessageDlg(mensagem, tipo == 0 ? ui::mtWarning : ui::mtError, ui::mbOK);
    if (campo && campo->CanFocus())
        campo->SetFocus();
    ne::Abort();
}

void TF_Nota_Entrada_Detalhe_Novo::MostraChaveValidaSefaz(bool visivel)
{
    imgChaveValidaSefaz->SetVisible(visivel);
}

bool TF_Nota_Entrada_Detalhe_Novo::SemOrdensCompraAnimais() const
{
    return Escalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA_ORDEM_COMPRA_GADO G "
                                  "WHERE G.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL"),
                   {{"SEQUENCIAL", Chave()}})
               .toInt() == 0;
}

bool TF_Nota_Entrada_Detalhe_Novo::FechamentoReabre() const
{
    return FechamentoReabreNaSituacao(Situacao());
}

void TF_Nota_Entrada_Detalhe_Novo::Foca(CampoNota campo)
{
    ui::Control* controle = nullptr;
    switch (campo) {
    case CampoNota::Parceiro: controle = DBEdit1; break;
    case CampoNota::ModeloDocumento: controle = DBEdtModeloDocumento; break;
    case CampoNota::ChaveAcesso: controle = DBEdit_ChaveAcessoNFe; break;
    case CampoNota::Serie: controle = DBEdtSerie; break;
    }
    if (controle && controle->CanFocus())
        controle->SetFocus();
}

void TF_Nota_Entrada_Detalhe_Novo::MostraAbaItens()
{
    PageControl1->SetActivePage(TabSheetItens);
}

void TF_Nota_Entrada_Detalhe_Novo::PreparaNovo()
{
    HabilitaCampo(DBEdit5, true);
    b_empresa->SetEnabled(true);
    DBDateEntrada->SetEnabled(true);
    DBDateEdit1->SetEnabled(true);
}

void TF_Nota_Entrada_Detalhe_Novo::PreparaAlteracao(const QVariant& idEntidade)
{
    HabilitaCampo(DBEdit5, false);
    b_empresa->SetEnabled(false);
    DBDateEntrada->SetEnabled(false);
    PageControl1->SetActivePage(TabSheetItens);
    Estado.vIDEntidade = idEntidade;
}

void TF_Nota_Entrada_Detalhe_Novo::HabilitaFornecedorOuCliente(int devolucao)
{
    const bool cliente = devolucao == 1;
    lbParceiro->SetCaption(cliente ? QStringLiteral("Cliente") : QStringLiteral("Fornecedor"));
    DBEdit1->SetDataField(cliente ? QStringLiteral("CODIGO_CLIENTE") : QStringLiteral("CODIGO_FORNECEDOR"));
    DBEdtCNPJPessoa->SetDataField(cliente ? QStringLiteral("CGC_CLIENTE") : QStringLiteral("CGC_FORNECEDOR"));
    DBTextParceiro->SetDataField(cliente ? QStringLiteral("RAZAO_SOCIAL_CLIENTE")
                                         : QStringLiteral("RAZAO_SOCIAL_FORNECEDOR"));
}

bool TF_Nota_Entrada_Detalhe_Novo::ParceiroCliente() const
{
    return DBEdit1->DataField() == u"CODIGO_CLIENTE";
}

void TF_Nota_Entrada_Detalhe_Novo::BloqueiaCategoria()
{
    HabilitaCampo(DBEdit28, false);
    b_categoria->SetEnabled(false);
}

void TF_Nota_Entrada_Detalhe_Novo::BloqueiaEmpresa()
{
    HabilitaCampo(DBEdit5, false);
    b_empresa->SetEnabled(false);
}

ContaContabilEmpenho TF_Nota_Entrada_Detalhe_Novo::VerificaContaContabil(const QVariant& codigoEmpenho)
{
    ContaContabilEmpenho conta;
    const std::vector<QVariant> linha = PrimeiraLinha(
        QStringLiteral("SELECT COUNT(O.CODIGO_OBJETO_CUSTO), C.CODIGO_CONTA_CONTABIL, MAX(NVL(C.POSSUI_CENTRO_CUSTO, 0)), "
                       "MIN(O.CODIGO_OBJETO_CUSTO), MIN(G.DESCRICAO) "
                       "FROM VORNA_GER.EMPENHO E "
                       "JOIN VORNA_FIS.CONTA_CONTABIL C ON C.CONTA = E.CODIGO_EMPENHO "
                       "LEFT JOIN VORNA_FIS.CONTA_CONTABIL_OBJETO_CUSTO O "
                       "ON O.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL "
                       "LEFT JOIN VORNA_GER.OBJETO_CUSTO G ON G.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO "
                       "WHERE E.CODIGO_EMPENHO = :CODIGO_EMPENHO AND (C.CODIGO_EMPRESA = :EMPRESA OR "
                       "C.CODIGO_EMPRESA IN (SELECT F.CODIGO_EMPRESA FROM VORNA_FIS.FILIAL F "
                       "WHERE F.CODIGO_EMPRESA_FILIAL = :EMPRESA)) GROUP BY C.CODIGO_CONTA_CONTABIL"),
        {{"CODIGO_EMPENHO", codigoEmpenho}, {"EMPRESA", MainTable->FieldByName(u"CODIGO_EMPRESA").AsFloat()}});
    if (linha.empty()) {
        conta.possuiCentroCusto = 0;
        return conta;
    }
    conta.possuiObjetoCusto = linha[0].toInt();
    conta.codigoContaContabil = linha[1];
    conta.possuiCentroCusto = linha[2].toInt();
    if (conta.possuiObjetoCusto == 1) {
        conta.codigoObjetoCusto = linha[3];
        conta.descricaoObjetoCusto = linha[4];
    }
    return conta;
}

} // namespace ne::entry_invoice
