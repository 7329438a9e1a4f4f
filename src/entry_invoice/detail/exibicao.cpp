// Creation, show, screen lock, category rules and close of the detail form.
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"

#include "entry_invoice/detail/boletim_nota.h"
#include "entry_invoice/detail/comissao_nota.h"
#include "entry_invoice/detail/conferencia_nota.h"
#include "entry_invoice/detail/detalhes_nota.h"
#include "entry_invoice/detail/divergencias_nota.h"
#include "entry_invoice/detail/documento_fiscal.h"
#include "entry_invoice/detail/documentos_referenciados_nota.h"
#include "entry_invoice/detail/documentos_relacionados.h"
#include "entry_invoice/detail/fechamento.h"
#include "entry_invoice/detail/invoices_exportacao_nota.h"
#include "entry_invoice/detail/itens_aba.h"
#include "entry_invoice/detail/numeracao_categoria.h"
#include "entry_invoice/detail/observacoes_nota.h"
#include "entry_invoice/detail/transporte_nota.h"
#include "entry_invoice/detail/vinculos_nota.h"

#include "entry_invoice/record/consulta.h"
#include "entry_invoice/record/copias_anexos.h"
#include "entry_invoice/record/nota_entrada.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "core/u_vorna_screen.h"
#include "forms/pesquisa_global_antiga.h"
#include "platform/data/query.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/menu.h"
#include "platform/util/abort.h"
#include "platform/util/decimal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPalette>

#include <algorithm>
#include <QScopeGuard>

namespace ne::entry_invoice {

namespace {

const QColor kBranco(255, 255, 255);
const QColor kCinza(0xF0, 0xF0, 0xF0);

void Reabre(data::Query& q, const char16_t* parametro, const QVariant& valor)
{
    q.Close();
    q.ParamByName(parametro).SetValue(valor);
    q.Open();
}

} // namespace

// The configuration row, read once per show; a column it lacks reads null.
class TF_Nota_Entrada_Detalhe_Novo::Configuracao {
public:
    Configuracao()
    {
        q_.SetDatabaseName(core::AliasBanco());
        q_.SQL().SetText(QStringLiteral("SELECT C.* FROM VORNA.CONFIG_VORNA C"));
        q_.Open();
    }
    QVariant Valor(QStringView coluna) const
    {
        const data::Field* campo = q_.IsEmpty() ? nullptr : q_.FindField(coluna);
        return campo ? campo->Value() : QVariant();
    }
    int Inteiro(QStringView coluna) const { return Valor(coluna).toInt(); }

private:
    data::Query q_;
};

void TF_Nota_Entrada_Detalhe_Novo::HabilitaCampo(ui::Control* campo, bool habilitado)
{
    campo->SetEnabled(habilitado);
    if (dynamic_cast<ui::Edit*>(campo))
        campo->SetColor(habilitado ? kBranco : kCinza);
}

void TF_Nota_Entrada_Detalhe_Novo::FocaPrimeiro(std::initializer_list<ui::Control*> campos)
{
    for (ui::Control* campo : campos)
        if (campo->CanFocus()) {
            campo->SetFocus();
            return;
        }
}

void TF_Nota_Entrada_Detalhe_Novo::FormCreate()
{
    TF_DetailGrid2::FormCreate();
    Estado.codigo_fornecedor_pesquisa_lupa = 0;
}

void TF_Nota_Entrada_Detalhe_Novo::FormDestroy()
{
    core::FechaQueries(this);
}

// ------------------------------------------------------------ show

void TF_Nota_Entrada_Detalhe_Novo::ReabreDetalhes()
{
    const double chave = Chave();
    Reabre(*Q_Parametros, u"CODIGO_EMPRESA", MainTable->FieldByName(u"CODIGO_EMPRESA").AsFloat());
    Reabre(*Q_Ordem_Compra_Entregue, u"SEQUENCIAL_NOTA_ENTRADA", chave);
    Reabre(*Q_Titulo_Pagar, u"SEQUENCIAL_NOTA_ENTRADA", chave);
    // The item checks skip their work while the items are read again.
    Estado.vSelecao = true;
    const auto fim = qScopeGuard([this] { Estado.vSelecao = false; });
    Reabre(*Q_Item_Entrada, u"SEQUENCIAL_NOTA_ENTRADA", chave);
    Reabre(*q_DocumentosRelacionados, u"SEQUENCIAL_NOTA_ENTRADA", chave);
    Reabre(*Q_Compra, u"SEQUENCIAL_NOTA_ENTRADA", chave);
}

void TF_Nota_Entrada_Detalhe_Novo::FormShow()
{
    ReiniciaExibicao();
    TF_DetailGrid2::FormShow();
    GuardaParceiroAnterior();
    const Configuracao config;
    Estado.GERAR_ITEM_ENTRADA = config.Inteiro(u"GERAR_ITEM_ENTRADA");

    ReabreDetalhes();
    MostraAbasDaNota();
    MostraAnaliseECompensacao();
    const QString situacao = Situacao();
    AbreNaAbaItens(situacao);
    MostraCamposOpcionais(config);
    HabilitaPelaOrigemECategoria();
    MostraDistribuicaoCusto(config);
    AplicaFlagsDaCategoria();
    GuardaTotaisAnteriores();
    AjustaPaineisMostrados(config, situacao);
    GuardaDocumentoAnterior();
    AplicaBloqueioDaAnalise();
    MostraQuadros();
    ArrumaCabecalhoEFoca();
    GuardaValoresMostrados();
}

void TF_Nota_Entrada_Detalhe_Novo::ReiniciaExibicao()
{
    // Nothing of the previous invoice survives its show.
    Estado = EstadoNota{};
    Estado.V_Carrega_CPF_CNPJ = false;
    Estado.codigoPaisEmpresa = Nota.CodigoPaisEmpresa;
    Estado.utilizaConsoleDivergencia = Nota.UtilizaConsoleDivergencia;
    SetWindowState(ui::FormWindowState::Maximized);
    OnCommit = nullptr;
    // Nothing of the previous import survives either.
    Importacao = ModoImportacao{};
    FirstTabField = DBEdit1;
    Estado.vCGCFornecedorold = DBEdit1->Field() ? DBEdit1->Field()->AsString() : QString();
    pnlPageControl2->SetHeight(95);
    pnlIbsCbs->SetVisible(false);
    // A previous return's bulletin locked its dates, not this invoice's.
    for (ui::DBDateEdit* data : {DBDateEdit1, DBDateEntrada})
        data->SetReadOnly(false);
}

void TF_Nota_Entrada_Detalhe_Novo::GuardaParceiroAnterior()
{
    data::Query& nota = *MainTable;
    Estado.auxT = Inserindo() ? 0 : 1;
    Estado.v_codigo_cliente_old = nota.FieldByName(u"CODIGO_CLIENTE").AsFloat();
    Estado.v_codigo_fornecedor_old = nota.FieldByName(u"CODIGO_FORNECEDOR").AsFloat();
}

void TF_Nota_Entrada_Detalhe_Novo::MostraAbasDaNota()
{
    AjustaAbaEnergia();
    habilitaReformaTributaria();
    tbsGTA->SetTabVisible(false);
}

void TF_Nota_Entrada_Detalhe_Novo::MostraAnaliseECompensacao()
{
    data::Query& nota = *MainTable;
    // Analysis is for an invoice whose divergences are still open, or to undo it.
    b_EnviarAnalise->SetEnabled(Situacao() == u"O" || DivergenciasAbertas(Chave(), QStringLiteral("O")) +
                                                          DivergenciasAbertas(Chave(), QStringLiteral("A")) > 0);
    b_EnviarAnalise->SetCaption(LegendaEnvioAnalise(Situacao()));
    // Offsets of receivables, for companies that compensate and invoices that are not returns.
    const bool compensacao =
        Escalar(QStringLiteral("SELECT NVL(MAX(P.UTILIZA_COMPENSACAO_FINANCEIRA), 0) FROM VORNA_FIN.PARAMETROS P "
                               "WHERE P.CODIGO_EMPRESA = :EMPRESA"),
                {{"EMPRESA", nota.FieldByName(u"CODIGO_EMPRESA").Value()}})
                .toInt() == 1 &&
        nota.FieldByName(u"DEVOLUCAO").AsInteger() == 0;
    tbsTituloReceber->SetTabVisible(compensacao);
    ReabreFinanceiro({.compensados = true});
    GrTitulo->SetCaption(compensacao ? QString() : QStringLiteral(" Títulos a Pagar "));
}

void TF_Nota_Entrada_Detalhe_Novo::AbreNaAbaItens(const QString& situacao)
{
    core::HabilitaComponentes(tbsDocumentosRelacionados, situacao != u"F" && situacao != u"C");
    Q_Item_Entrada->First();
    Label32->SetCaption(QString());
    PageControl1->SetActivePage(TabSheetItens);
}

// Optional header fields by the configuration.
void TF_Nota_Entrada_Detalhe_Novo::MostraCamposOpcionais(const Configuracao& config)
{
    const bool complemento = config.Inteiro(u"VISUALIZA_NUMERO_COMPLEMENTO") == 1;
    DBEdit30->SetVisible(complemento);
    const bool documento = config.Inteiro(u"DOCUMENTO_NOTA_ENTRADA") == 1;
    DBEdit25->SetVisible(documento);
    lbA->SetVisible(documento && complemento);
    DBEdit25->SetLeft(documento ? 246 : 320);
    DBEdit30->SetLeft(documento ? 320 : 246);
    tbsContabil->SetTabVisible(config.Inteiro(u"UTILIZA_OBJETO_CUSTO_ENTRADA") == 1);
}

void TF_Nota_Entrada_Detalhe_Novo::HabilitaPelaOrigemECategoria()
{
    data::Query& nota = *MainTable;
    // Invoices generated by another road have no items or orders of their own.
    const bool origemR = nota.FieldByName(u"ORIGEM").AsString() == u"R";
    for (ui::Control* c : std::initializer_list<ui::Control*>{b_add_vencimento, b_modifica_vencimento,
                                                              b_exclui_vencimento, GroupBox1, b_add_item, b_exclui_item})
        c->SetEnabled(!origemR);
    grdTitulos->SetEnabled(true);

    // The values a previous invoice's category locked are open again until this one's says otherwise.
    for (ui::DBNumEdit* valor : {DBEdit7, DBEdit8, DBEdit9, DBEdit29, DBEdit10})
        HabilitaCampo(valor, true);
    DBEdit28Exit(false);

    for (ui::Control* c : std::initializer_list<ui::Control*>{DBEdit28, b_categoria, DBEdit31, b_moeda})
        HabilitaCampo(c, Inserindo());

    if (nota.State() == data::dsEdit)
        Estado.numero_antigo = nota.FieldByName(u"NOTA_ENTRADA").AsFloat();
}

// Financial distribution once the cost system is running for the invoice's date.
void TF_Nota_Entrada_Detalhe_Novo::MostraDistribuicaoCusto(const Configuracao& config)
{
    const QDateTime dataCusto = config.Valor(u"DATA_SISTEMA_CUSTO_NE").toDateTime();
    const QDateTime dataEntrada = MainTable->FieldByName(u"DATA_ENTRADA").AsDateTime();
    if (Inserindo())
        GrCusto->SetVisible(dataCusto.isValid());
    else
        GrCusto->SetVisible(dataCusto.isValid() && dataEntrada.isValid() && dataCusto <= dataEntrada);

    Estado.plano_contas_unificado = config.Inteiro(u"PLANO_CONTAS_UNIFICADO");
    pnDistribuicaoFinanceiraTopo->SetVisible(Estado.plano_contas_unificado == 1 && !TabSheetItens->TabVisible());
}

void TF_Nota_Entrada_Detalhe_Novo::AplicaFlagsDaCategoria()
{
    data::Query& nota = *MainTable;
    LeFlagsCategoria();
    for (ui::Control* c : std::initializer_list<ui::Control*>{SpeedButton8, SpeedButton9})
        c->SetEnabled(nota.State() == data::dsEdit && Estado.solicita_boletim_ocorrencia == 1);
    AtualizaSolicitante();
    ExibePlacaVeiculo(nota.FieldByName(u"UTILIZA_PLACA").AsInteger() == 1);
    AplicaPainelComissao();
    Estado.valida_ordem_compra_animais = true;
}

// The totals as shown, for the changes the clerk types to be told apart.
void TF_Nota_Entrada_Detalhe_Novo::GuardaTotaisAnteriores()
{
    data::Query& nota = *MainTable;
    Estado.new_despesas_acessorias = Estado.old_despesas_acessorias = nota.FieldByName(u"DESPESAS_ACESSORIAS").AsFloat();
    Estado.new_total_produtos = Estado.old_total_produtos = nota.FieldByName(u"TOTAL_PRODUTOS").AsFloat();
    Estado.new_descontos = Estado.old_descontos = nota.FieldByName(u"DESCONTOS").AsFloat();
    abaItens_->ConfiguraDescontoNota();
}

void TF_Nota_Entrada_Detalhe_Novo::AjustaPaineisMostrados(const Configuracao& config, const QString& situacao)
{
    const bool iva = config.Inteiro(u"CODIGO_PAIS_EMPRESA") == 5860;
    GrIcmsIpi->SetCaption(iva ? QStringLiteral("IVA") : QStringLiteral(" ICMS/IPI/PIS/COFINS/ISS "));
    // A document of an entity of type 'E' keeps its number as typed: the
    // company's number mask is not its own.
    if (const data::Field* tipo = MainTable->FindField(u"TIPO_ENTIDADE"); tipo && tipo->AsString() == u"E") {
        data::Field& numero = MainTable->FieldByName(u"NOTA_ENTRADA");
        numero.SetDisplayFormat(QString());
        numero.SetEditMask(QString());
    }

    grpCartaFrete->SetVisible(!MainTable->FieldByName(u"SEQUENCIAL_CARTA_FRETE").IsNull() && grpCartaFrete->Visible());
    HabilitaDesabilitaCampos();
    ativaDesativaTela(!SituacaoBloqueada(situacao));
    // The lower panel is shown while one of its tabs is.
    pnlPageControl2->SetVisible(tbsTransporte->TabVisible() || tbsContabil->TabVisible() || tbsEnergia->TabVisible());
}

void TF_Nota_Entrada_Detalhe_Novo::GuardaDocumentoAnterior()
{
    data::Query& nota = *MainTable;
    Estado.v_codigo_modelo_documento_old = nota.FieldByName(u"CODIGO_MODELO_DOCUMENTO").AsString();
    Estado.v_sequencial_categoria_entrada_old = nota.FieldByName(u"SEQUENCIAL_CATEGORIA_ENTRADA").AsFloat();
    AtualizaBotaoHistoricoOC();

    if (encontrouDivergencia) {
        PageControl1->SetActivePage(TabSheetConferencia);
        encontrouDivergencia = false;
    }
    Estado.V_Carrega_CPF_CNPJ = true;
}

void TF_Nota_Entrada_Detalhe_Novo::AplicaBloqueioDaAnalise()
{
    data::Query& nota = *MainTable;
    if (nota.FieldByName(u"SITUACAO_NOTA").AsString() == u"O") {
        // Awaiting analysis: only the checking, purchase divergences and items stay open.
        core::HabilitaComponentes(pnTopoEsquerdo, false);
        B_Grava->SetEnabled(false);
        gravaBloqueadaPelaAnalise_ = true;
        b_conferir_nota->SetEnabled(false);
        btnProtocolo->SetEnabled(false);
        b_EnviarAnalise->SetEnabled(true);
        b_conferir_nota->SetCaption(QStringLiteral("&Fechar Nota"));
        FecharNota1->SetCaption(QStringLiteral("Fechar Nota"));
    } else if (gravaBloqueadaPelaAnalise_) {
        // The save an invoice awaiting analysis locked is the next invoice's again.
        B_Grava->SetEnabled(true);
        gravaBloqueadaPelaAnalise_ = false;
    }
    Estado.V_Ressarcimento_Automatico = retornaRessarcimentoAutomatico(nota.FieldByName(u"CODIGO_EMPRESA").Value());
}

// The frames of the tabs show this invoice.
void TF_Nota_Entrada_Detalhe_Novo::MostraQuadros()
{
    Documento->FormShow();
    Detalhes->Referencias->FormShow();
    Comissao->controlaBotoesTitulosPagar();
    Boletim->FormShow();
    Vinculos->FormShow();
    Detalhes->PageControl1Change();
}

void TF_Nota_Entrada_Detalhe_Novo::ArrumaCabecalhoEFoca()
{
    // The groups shown and the fields' places are final now (the configuration moves some).
    ArrumaColunaDireita(grpContratoDespesas->Visible() ? 240 : 220);
    OrdenaTabulacaoCabecalho();
    if (Inserindo()) {
        for (QWidget* campo : CamposCabecalhoEmOrdemDeLeitura())
            if (ui::CanFocus(campo)) {
                ui::FocusControl(campo);
                break;
            }
    } else if (DBEdit4->CanFocus()) {
        DBEdit4->SetFocus();
    }
}

void TF_Nota_Entrada_Detalhe_Novo::ExibePlacaVeiculo(bool visivel)
{
    if (!tbsTransporte->TabVisible() || Transporte->SomenteModoFrete())
        return;
    DBEdit14->SetVisible(visivel);
    DBEdit15->SetVisible(visivel);
}

void TF_Nota_Entrada_Detalhe_Novo::AjustaAbaEnergia()
{
    Documento->ConfiguraAbaEnergia();
}

void TF_Nota_Entrada_Detalhe_Novo::ExibeChaveAcesso()
{
    const QVariant eletronico = Escalar(QStringLiteral("SELECT M.ELETRONICO FROM VORNA_FIS.MODELO_DOCUMENTO_EFD M "
                                                       "WHERE M.ID_MODELO_DOCUMENTO_EFD = :ID"),
                                        {{"ID", MainTable->FieldByName(u"ID_MODELO_DOCUMENTO_EFD").Value()}});
    chaveDoDocumento_ = MainTable->FieldByName(u"IMPRIME_NOTA").AsInteger() == 0 && eletronico.toInt() == 1;
    HabilitaCampo(DBEdit_ChaveAcessoNFe, chaveDoDocumento_ && !ImportadaEmEdicao());
}

bool TF_Nota_Entrada_Detalhe_Novo::ImportadaEmEdicao() const
{
    return MainTable->FieldByName(u"IMPORTADA").AsInteger() == 1 && !Inserindo();
}

void TF_Nota_Entrada_Detalhe_Novo::LeFlagsCategoria()
{
    const CategoriaNota c = CategoriaNota::Da(*Q_Categoria);
    Estado.obriga_ordem_compra = c.obrigatorioOrdemCompra.isNull() ? 1 : c.obrigatorioOrdemCompra.toInt();
    Estado.contrato_despesa = c.contratoDespesa;
    Estado.solicita_boletim_ocorrencia = c.solicitarBoletimOcorrencia;
    Estado.exige_ordem_abastecimento = c.exigeOrdemAbastecimento;
    CopiaFlagsCategoria(c);
}

void TF_Nota_Entrada_Detalhe_Novo::CopiaFlagsCategoria(const CategoriaNota& c)
{
    Estado.valida_comissao = c.validaComissao == 1;
    Estado.valida_comissao_compra = c.validaComissaoCompra == 1;
    Estado.valida_fechamento_frete_compra = c.validaFechamentoFreteCompra == 1;
    Estado.utiliza_registroc100 = c.efdRegistroC100;
    Estado.vObrigatorioTituloPagar = c.obrigatorioTituloPagar;
    Estado.vRealizaApontamentoRetornoNotaRemessa = c.realizarApontamentoRetRem;
}

void TF_Nota_Entrada_Detalhe_Novo::AtualizaSolicitante()
{
    Estado.utiliza_workflow = Escalar(QStringLiteral("SELECT NVL(MAX(W.ATIVO), 0) FROM VORNA_GER.GRUPO_WORKFLOW W "
                                                     "WHERE W.ID_TABELA_BASE = 1"))
                                  .toInt();
    panel_Solicitante->SetVisible(Estado.utiliza_workflow == 1 && Estado.obriga_ordem_compra == 0 &&
                                  Estado.contrato_despesa == 0);
}

void TF_Nota_Entrada_Detalhe_Novo::AplicaPainelComissao()
{
    if (Estado.valida_comissao) {
        PnlContaCorrente->SetVisible(true);
        Pnl_FechamentoComissaEntidade->SetVisible(false);
    } else if (Estado.valida_comissao_compra || Estado.valida_fechamento_frete_compra) {
        PnlContaCorrente->SetVisible(false);
        Pnl_FechamentoComissaEntidade->SetVisible(true);
        lblFechamentoComissao->SetCaption(Estado.valida_comissao_compra ? QStringLiteral("Fechamento Comissão Compra")
                                                                        : QStringLiteral("Fechamento Frete Compra"));
    } else {
        PnlContaCorrente->SetVisible(false);
        Pnl_FechamentoComissaEntidade->SetVisible(false);
    }
}

void TF_Nota_Entrada_Detalhe_Novo::HabilitaDesabilitaCampos()
{
    // An invoice with items or payables keeps its identity.
    const bool livre = Q_Item_Entrada->IsEmpty() && Q_Titulo_Pagar->IsEmpty();
    for (ui::DBEdit* campo : {DBEdit1, DBEdtCNPJPessoa, DBEdit31})
        HabilitaCampo(campo, livre);
    // The company's own numbering is never typed.
    for (ui::Control* campo : std::initializer_list<ui::Control*>{DBEdit4, DBEdit25, DBEdit30, DBEdtEspecie, DBEdtSerie})
        HabilitaCampo(campo, livre && !Estado.numeracaoPelaEmpresa);
    DBDateEntrada->SetEnabled(livre && DBDateEntrada->Enabled());
    DBDateEdit1->SetEnabled(livre);
}

// ------------------------------------------------------------ screen lock

void TF_Nota_Entrada_Detalhe_Novo::MostraLegendaFechar(bool fechar)
{
    b_conferir_nota->SetCaption(fechar ? QStringLiteral("&Fechar Nota") : QStringLiteral("&Reabrir Nota"));
    FecharNota1->SetCaption(fechar ? QStringLiteral("Fechar Nota") : QStringLiteral("Reabrir Nota"));
}

std::vector<std::pair<ui::DBNumEdit*, bool>> TF_Nota_Entrada_Detalhe_Novo::NumerosAbertos()
{
    std::vector<std::pair<ui::DBNumEdit*, bool>> numeros;
    for (ui::DBNumEdit* n : {DBEdit4, DBEdit7, DBEdit8, DBEdit9, DBEdit6, DBEdit26, DBEdit27, DBEdit29, Edt_VAlorFCPST,
                             DBEdit10})
        numeros.emplace_back(n, !n->testAttribute(Qt::WA_ForceDisabled));
    return numeros;
}

void TF_Nota_Entrada_Detalhe_Novo::HabilitaPaineisEdicao(bool status)
{
    for (QWidget* w : std::initializer_list<QWidget*>{Panel1, Panel7, GroupBox2, grdItens, Panel8, GrIcmsIpi,
                                                      GrOutrosImpostos, pnDistribuicaoFinanceiraTopo, GrCusto,
                                                      grdTitulos, GrTitulo, Panel3, PnlTransporte, PnlQuantVol,
                                                      tbsContabil, Observacoes->tbsObservacoes})
        core::HabilitaComponentes(w, status);
    cbCampoPesq->SetEnabled(status);
    b_del_tributacao->SetEnabled(status);
    Edit1->SetEnabled(status);
    const QString operacao = Edit1->Text().trimmed();
    b_gera_tributacao->SetEnabled(status && !operacao.isEmpty() && operacao != u"0");
    if (status && Estado.v_credito_icms_ativo_permanente == 1)
        for (ui::Control* c : std::initializer_list<ui::Control*>{b_add_vencimento, b_modifica_vencimento,
                                                                  b_exclui_vencimento})
            c->SetEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{TabSheetConferencia, tbsHistoricoBem, tbsInvoices, tbsGTA})
        core::HabilitaComponentes(w, status);
}

void TF_Nota_Entrada_Detalhe_Novo::HabilitaDocumentosRelacionados()
{
    const QVariant manual = core::BuscaCampo(QStringLiteral("VORNA_MAT.CATEGORIA_NOTA_ENTRADA"),
                                             QStringLiteral("PERMITIR_DIGITACAO_MANUAL"),
                                             QStringLiteral("SEQUENCIAL_CATEGORIA_ENTRADA"), {},
                                             MainTable->FieldByName(u"SEQUENCIAL_CATEGORIA_ENTRADA").Value());
    core::HabilitaComponentes(tbsDocumentosRelacionados, manual.toString() == u"1");
}

void TF_Nota_Entrada_Detalhe_Novo::PintaCamposTravados(bool status,
                                                       const std::vector<std::pair<ui::DBNumEdit*, bool>>& numeros)
{
    // A locked field looks like the locked fields beside it, not like one to
    // type into: the numbers, and the fields of the header's right column
    // (the reception, the requester), which the lock leaves read-only.
    const auto pinta = [status](QWidget* campo) {
        QPalette cores = QApplication::palette(campo);
        if (!status)
            for (QPalette::ColorGroup grupo : {QPalette::Active, QPalette::Inactive})
                for (QPalette::ColorRole papel : {QPalette::Base, QPalette::Text})
                    cores.setColor(grupo, papel, cores.color(QPalette::Disabled, papel));
        campo->setPalette(cores);
    };
    for (auto [numero, aberto] : numeros) {
        numero->SetEnabled(aberto);
        numero->SetReadOnly(!status);
        pinta(numero);
    }
    // So do the transport, volume and accounting fields of the lower tabs.
    for (QWidget* painel : std::initializer_list<QWidget*>{pnDireito, PnlTransporte, PnlQuantVol, tbsContabil})
        for (ui::DBEdit* campo : painel->findChildren<ui::DBEdit*>())
            pinta(campo);
}

void TF_Nota_Entrada_Detalhe_Novo::AplicaBloqueioSituacao(const BloqueioSituacao& bloqueio)
{
    b_baixar->SetEnabled(bloqueio.baixarHabilitado && !b_reabrir->Enabled());
    b_reabrir->SetEnabled(false);
    BaixarDivergncias1->SetEnabled(bloqueio.baixarHabilitado);
    ReabrirDivergncias1->SetEnabled(false);
    b_conferir_nota->SetEnabled(bloqueio.fecharHabilitado);
    btnProtocolo->SetEnabled(bloqueio.protocoloHabilitado);
    Protocolo1->SetEnabled(bloqueio.protocoloHabilitado);
    for (ui::Control* c : std::initializer_list<ui::Control*>{edtContrato, btnContrato, edtParcela, btnParcela,
                                                              edtDataVencimento})
        c->SetEnabled(bloqueio.camposContrato);
}

void TF_Nota_Entrada_Detalhe_Novo::TravaDadosFiscaisImportados(const QString& situacao)
{
    // An imported invoice keeps its fiscal data as the document says.
    for (QWidget* w : std::initializer_list<QWidget*>{PnlTransporte, PnRecepcao, PnlContaCorrente, PnlQuantVol})
        core::HabilitaComponentes(w, false);
    b_add_item->SetEnabled(false);
    if (!SituacaoBloqueada(situacao)) {
        DBEdit27->SetEnabled(true);
        DBEdit27->SetReadOnly(false);
    }
    b_add_ordem->SetEnabled(false);
    groupOrdemCompraAnimais->SetEnabled(true);
}

void TF_Nota_Entrada_Detalhe_Novo::ativaDesativaTela(bool status)
{
    const QString situacao = Situacao();
    const BloqueioSituacao bloqueio = DecideBloqueio(situacao);
    MostraLegendaFechar(status || situacao == u"O");

    // The numbers lock read-only, as the other fields do; whether each one is
    // open at all stays the category's, the items' and the numbering's call.
    const std::vector<std::pair<ui::DBNumEdit*, bool>> numeros = NumerosAbertos();
    HabilitaPaineisEdicao(status);
    if (situacao != u"F")
        HabilitaDocumentosRelacionados();
    pnTopoEsquerdo->SetEnabled(status);
    core::HabilitaComponentes(Panel22, status);
    PintaCamposTravados(status, numeros);
    if (Detalhes)
        Detalhes->Referencias->HabilitaTipo();
    if (!status) {
        // A locked invoice's items and costs still open, for viewing.
        b_modifica_item->SetEnabled(true);
        b_ModificaCusto->SetEnabled(true);
        b_modifica_vencimento->SetEnabled(Estado.v_credito_icms_ativo_permanente == 0);
    }
    AplicaBloqueioSituacao(bloqueio);

    if (!ImportadaEmEdicao()) {
        if (bloqueio.habilitaOrdem)
            b_add_ordem->SetEnabled(true);
    } else {
        TravaDadosFiscaisImportados(situacao);
    }
    // A locked invoice takes no cattle order and gives none back.
    btnAdicionaOc->SetEnabled(status && groupOrdemCompraAnimais->Enabled());
    btnExcluiOc->SetEnabled(status && groupOrdemCompraAnimais->Enabled());
}

// ------------------------------------------------------------ category

void TF_Nota_Entrada_Detalhe_Novo::b_categoriaClick()
{
    GaranteEdicao();
    MainTable->FieldByName(u"CODIGO_FUNCIONARIO").Clear();
    MainTable->FieldByName(u"NOME").Clear();
    if (!DBEdit28->CanFocus())
        return;
    DBEdit28->SetFocus();
    forms::TF_PesquisaGlobal& pesquisa = *forms::F_PesquisaGlobal;
    pesquisa.Query->SQL().Assign(
        {QStringLiteral("SELECT C.DESCRICAO \"Descrição\", C.SEQUENCIAL_CATEGORIA_ENTRADA \"Código\""),
         QStringLiteral("FROM VORNA_MAT.CATEGORIA_NOTA_ENTRADA C WHERE C.ATIVA = 1"),
         QStringLiteral("AND (NVL(C.UTILIZA_PERMISSAO_USUARIO, 0) = 0 OR EXISTS (SELECT 1 FROM "
                        "VORNA_MAT.CATEGORIA_ENTRADA_USUARIO U WHERE U.SEQUENCIAL_CATEGORIA_ENTRADA = "
                        "C.SEQUENCIAL_CATEGORIA_ENTRADA AND U.USERNAME = USER))"),
         QStringLiteral("ORDER BY C.DESCRICAO")});
    pesquisa.ResultField = 2;
    pesquisa.WordSearch = false;
    const QVariant escolhida = pesquisa.Open();
    if (escolhida.isNull())
        return;
    MainTable->FieldByName(u"SEQUENCIAL_CATEGORIA_ENTRADA").SetValue(escolhida);
    DBEdit28Exit(true);
}

void TF_Nota_Entrada_Detalhe_Novo::DBEdit28Exit(bool foiEscolhida)
{
    data::Query& nota = *MainTable;
    Reabre(*Q_Parametros, u"CODIGO_EMPRESA", nota.FieldByName(u"CODIGO_EMPRESA").AsFloat());
    Reabre(*Q_Categoria, u"CATEGORIA", nota.FieldByName(u"SEQUENCIAL_CATEGORIA_ENTRADA").Value());
    const CategoriaNota categoria = CategoriaNota::Da(*Q_Categoria);
    if (categoria.encontrada) {
        Estado.v_atualiza_boletim = categoria.imprimeNotaDevolucao == 0;
        Estado.NFE_transferenciaICMS = categoria.notaTransferenciaIcms;
        Estado.NFeEstorno = categoria.nfeEstorno;
    }
    if (!Editando())
        return;
    tbsDocumentosRelacionados->SetTabVisible(false);

    const bool novo = Inserindo();
    const double categoriaAtual = nota.FieldByName(u"SEQUENCIAL_CATEGORIA_ENTRADA").AsFloat();
    if (novo || categoriaAtual != nota.FieldByName(u"SEQUENCIAL_CATEGORIA_ENTRADA").OldValue().toDouble()) {
        // Only an active category the user may use is named; the post refuses any other.
        const std::vector<QVariant> permitida = PrimeiraLinha(
            QStringLiteral("SELECT C.DESCRICAO, C.NOTA_COMPLEMENTO FROM VORNA_MAT.CATEGORIA_NOTA_ENTRADA C "
                           "WHERE C.SEQUENCIAL_CATEGORIA_ENTRADA = :CATEGORIA AND C.ATIVA = 1 "
                           "AND (NVL(C.UTILIZA_PERMISSAO_USUARIO, 0) = 0 OR EXISTS (SELECT 1 FROM "
                           "VORNA_MAT.CATEGORIA_ENTRADA_USUARIO U WHERE U.SEQUENCIAL_CATEGORIA_ENTRADA = "
                           "C.SEQUENCIAL_CATEGORIA_ENTRADA AND U.USERNAME = USER))"),
            {{"CATEGORIA", nota.FieldByName(u"SEQUENCIAL_CATEGORIA_ENTRADA").Value()}});
        nota.FieldByName(u"NOME_CATEGORIA").SetValue(permitida.empty() ? QVariant(QString()) : permitida[0]);
        nota.FieldByName(u"CATEGORIA_NOTA_COMPLEMENTO").SetValue(permitida.empty() ? QVariant() : permitida[1]);
    }

    // The financial rule of returns belongs to invoices that came in since the new return road began.
    const bool novaDevolucao = novaDevolucaoFinanceira();
    // Stock moved in an auxiliary quantity is asked for only where billing goes by method M.
    Estado.vInformarQtdeAuxMovEstoque =
        Nota.CalculoFaturamento == u"METODO_M" ? categoria.informarQtdeAuxMovEstoque : 0;
    // A new invoice takes the category's model (below), whose transport rules apply now.
    const QString modelo = novo ? Escalar(QStringLiteral("SELECT M.CODIGO FROM VORNA_FIS.MODELO_DOCUMENTO_EFD M "
                                                         "JOIN VORNA_MAT.CATEGORIA_NOTA_ENTRADA C "
                                                         "ON C.ID_MODELO_DOCUMENTO_EFD = M.ID_MODELO_DOCUMENTO_EFD "
                                                         "WHERE C.SEQUENCIAL_CATEGORIA_ENTRADA = :CATEGORIA"),
                                          {{"CATEGORIA", nota.FieldByName(u"SEQUENCIAL_CATEGORIA_ENTRADA").Value()}})
                                      .toString()
                                : nota.FieldByName(u"CODIGO_MODELO_DOCUMENTO").AsString();
    const VisaoCategoria visao = DecideVisao(categoria, novaDevolucao, modelo);
    if (categoria.encontrada)
        AplicaCategoria(categoria, visao);
    if (!categoria.obrigatorioOrdemCompra.isNull())
        Estado.obriga_ordem_compra = categoria.obrigatorioOrdemCompra.toInt();
    AtualizaSolicitante();
    // Without a category none of its groups but the purchase orders is shown.
    if (!categoria.encontrada)
        MostraGruposCategoria(VisaoCategoria{});
    ArrumaColunaDireita(grpContratoDespesas->Visible() ? 240 : 220);
    AplicaPainelComissao();
    for (ui::Control* c : std::initializer_list<ui::Control*>{SpeedButton8, SpeedButton9})
        c->SetEnabled(Estado.solicita_boletim_ocorrencia == 1);
    if (novo && nota.FieldByName(u"CODIGO_MODELO_DOCUMENTO").AsString() == u"55")
        nota.FieldByName(u"ESPECIE").SetValue(QStringLiteral("NFe"));
    if (foiEscolhida)
        FocaPrimeiro({DBEdtCNPJPessoa, DBEdit4, DBEdit25, DBEdit30, dbNFOrigem, dbSerieOrigem});
    AjustaAbaEnergia();
    pnlPageControl2->SetVisible(tbsTransporte->TabVisible() || tbsContabil->TabVisible() || tbsEnergia->TabVisible());
    AjustaCamposTransporte();
    Estado.v_sequencial_categoria_entrada_old = categoriaAtual;
    Documento->exibeConsultaChaveAcesso();
}

void TF_Nota_Entrada_Detalhe_Novo::CopiaCategoriaParaNota(const CategoriaNota& c, bool novo)
{
    data::Query& nota = *MainTable;
    Estado.vNFE_Produtor_Rural = c.nfeProdutorRural;
    CopiaFlagsCategoria(c);
    Estado.utilizaQuantidadeCaixa = c.utilizaQuantidadeCaixa;
    Estado.vNF_Frete = c.frete;
    Estado.solicitarBoletimOcorrencia = c.solicitarBoletimOcorrencia;
    if (novo) {
        nota.FieldByName(u"EH_FRETE").SetValue(c.frete);
        nota.FieldByName(u"CREDITO_CIAP").SetValue(c.creditoCiap);
        nota.FieldByName(u"EXIGE_OS_MNT_APLICACAO_DIRETA").SetValue(c.exigeOsMntAplicacaoDireta);
    }
    nota.FieldByName(u"IMPRIME_NOTA").SetValue(c.imprimeNotaDevolucao);
}

void TF_Nota_Entrada_Detalhe_Novo::TrazModeloDocumentoCategoria()
{
    // The category's document model and its default series.
    data::Query& nota = *MainTable;
    const std::vector<QVariant> modelo = PrimeiraLinha(
        QStringLiteral("SELECT M.CODIGO, M.DESCRICAO, M.ID_MODELO_DOCUMENTO_EFD FROM VORNA_FIS.MODELO_DOCUMENTO_EFD M "
                       "JOIN VORNA_MAT.CATEGORIA_NOTA_ENTRADA C ON C.ID_MODELO_DOCUMENTO_EFD = M.ID_MODELO_DOCUMENTO_EFD "
                       "WHERE C.SEQUENCIAL_CATEGORIA_ENTRADA = :CATEGORIA"),
        {{"CATEGORIA", nota.FieldByName(u"SEQUENCIAL_CATEGORIA_ENTRADA").Value()}});
    if (!modelo.empty()) {
        nota.FieldByName(u"CODIGO_MODELO_DOCUMENTO").SetValue(modelo[0]);
        nota.FieldByName(u"DESCRICAO_MODELO_DOCUMENTO").SetValue(modelo[1]);
        nota.FieldByName(u"ID_MODELO_DOCUMENTO_EFD").SetValue(modelo[2]);
        Estado.v_codigo_modelo_documento_old = modelo[0].toString();
    }
}

QList<ui::DBNumEdit*> TF_Nota_Entrada_Detalhe_Novo::CamposValoresNota() const
{
    return {DBEdit7, DBEdit8, DBEdit9, DBEdit29, DBEdit10};
}

void TF_Nota_Entrada_Detalhe_Novo::AbreValoresNota()
{
    for (ui::DBNumEdit* campo : CamposValoresNota())
        HabilitaCampo(campo, true);
    for (ui::Control* b : std::initializer_list<ui::Control*>{b_add_vencimento, b_modifica_vencimento,
                                                              b_exclui_vencimento})
        b->SetEnabled(Estado.v_credito_icms_ativo_permanente == 0);
}

void TF_Nota_Entrada_Detalhe_Novo::ZeraValoresCreditoAtivo()
{
    // A fixed-asset ICMS credit note carries no values of its own.
    for (const char16_t* coluna : {u"TOTAL_PRODUTOS", u"DESCONTOS", u"DESPESAS_ACESSORIAS", u"VALOR_SERVICO",
                                   u"VALOR_TOTAL"})
        MainTable->FieldByName(coluna).SetValue(0);
    for (ui::DBNumEdit* campo : CamposValoresNota())
        HabilitaCampo(campo, false);
    for (ui::Control* b : std::initializer_list<ui::Control*>{b_add_vencimento, b_modifica_vencimento,
                                                              b_exclui_vencimento})
        b->SetEnabled(false);
}

void TF_Nota_Entrada_Detalhe_Novo::MostraUfDestino(bool visivel)
{
    pnDistribuicaoFinanceiraTopo->SetVisible(visivel || pnDistribuicaoFinanceiraTopo->Visible());
    lblUFDestino->SetVisible(visivel);
    DBEditUFDestino->SetVisible(visivel);
    if (!visivel)
        MainTable->FieldByName(u"UF_DESTINO").Clear();
}

void TF_Nota_Entrada_Detalhe_Novo::MostraAbasImpostos(const VisaoCategoria& v)
{
    TabSheetImpostos->SetTabVisible(v.abaImpostos);
    GrIcmsIpi->SetVisible(v.grupoIcmsIpi);
    GrOutrosImpostos->SetVisible(v.grupoOutrosImpostos);
    tbsHistoricoBem->SetTabVisible(v.abaHistoricoBem);
    tbsInvoices->SetTabVisible(v.abaInvoices);
}

void TF_Nota_Entrada_Detalhe_Novo::AplicaCategoria(const CategoriaNota& c, const VisaoCategoria& v)
{
    data::Query& nota = *MainTable;
    const bool novo = Inserindo();
    CopiaCategoriaParaNota(c, novo);
    if (novo)
        TrazModeloDocumentoCategoria();
    ExibeChaveAcesso();
    Estado.v_credito_icms_ativo_permanente = c.creditoIcmsAtivoPermanente;

    if (!v.valoresBloqueados)
        AbreValoresNota();
    else
        ZeraValoresCreditoAtivo();
    grdTitulos->SetEnabled(true);

    Observacoes->MostraInformacoesFisco(v.grupoInformacoesFisco);
    Estado.Estoque = c.estoque;
    tbsRateioFrete->SetTabVisible(false);
    MostraUfDestino(v.ufDestino);
    MostraAbasImpostos(v);

    MostraGruposCategoria(v);
    Estado.solicita_boletim_ocorrencia = v.solicita_boletim_ocorrencia;
    Estado.exige_ordem_abastecimento = v.exige_ordem_abastecimento;
    Estado.contrato_despesa = v.contrato_despesa;
    tbsContabil->SetTabVisible(Configuracao().Inteiro(u"UTILIZA_OBJETO_CUSTO_ENTRADA") == 1);

    Transporte->MostraAba(v.abaTransporte, c.frete == 1);
    DBEdit14->SetEditMask(v.mascaraPlaca ? QStringLiteral("LLL 0A00") : QString());
    PnlQuantVol->SetVisible(v.painelVolumes);

    GaranteEdicao();
    HabilitaFornecedorOuCliente(v.parceiroCliente ? 1 : 0);
    if (v.parceiroCliente)
        nota.FieldByName(u"CODIGO_FORNECEDOR").Clear();
    else
        nota.FieldByName(u"CODIGO_CLIENTE").Clear();

    for (ui::Control* o : std::initializer_list<ui::Control*>{lbNFOrigem, dbNFOrigem, b_NF_Origem, lbSerieOrigem,
                                                              dbSerieOrigem})
        o->SetVisible(v.origemNotaComplemento);

    Numeracao->Aplica(c);
    tbsDocumentosRelacionados->SetTabVisible(v.abaDocumentosRelacionados);
    grpRecepcaoFisica->SetVisible(v.recepcaoFisica);
    Conferencia->MostraEmQuantidade(v.recepcaoEmQuantidade);
    Estado.v_nf_importacao_cat108 = v.importacaoCat108;
}

void TF_Nota_Entrada_Detalhe_Novo::MostraGruposCategoria(const VisaoCategoria& v)
{
    PnRecepcao->SetVisible(v.painelRecepcao);
    grpBoletim->SetVisible(v.grupoBoletim);
    GroupBox1->SetVisible(v.grupoOrdemCompra);
    grpOrdemAbastecimento->SetVisible(v.grupoOrdemAbastecimento);
    grpContratoDespesas->SetVisible(v.grupoContratoDespesas);
    GRB_RegraFinanceira->SetVisible(v.grupoRegraFinanceira);
    if (v.grupoCartaFreteOculto)
        grpCartaFrete->SetVisible(false);
    groupOrdemCompraAnimais->SetVisible(v.grupoOrdemCompraAnimais);
}

void TF_Nota_Entrada_Detalhe_Novo::ArrumaColunaDireita(int alturaCampos)
{
    int y = 4;
    for (ui::Control* grupo : std::initializer_list<ui::Control*>{
             GroupBox1, grpBoletim, grpOrdemAbastecimento, groupOrdemCompraAnimais, GRB_RegraFinanceira,
             panel_Solicitante, grpCartaFrete, Pnl_FechamentoComissaEntidade, PnRecepcao, PnlContaCorrente}) {
        if (grupo->Widget()->isHidden())
            continue;
        grupo->SetTop(y);
        y += grupo->Height() + 4;
    }
    // The expense contract's group sits in the fields' last rows: the header
    // never cuts it off.
    if (!grpContratoDespesas->Widget()->isHidden())
        alturaCampos = std::max(alturaCampos, grpContratoDespesas->Top() + grpContratoDespesas->Height() + 4);
    Panel1->SetHeight(std::max(alturaCampos, y));
}

std::vector<QWidget*> TF_Nota_Entrada_Detalhe_Novo::CamposCabecalhoEmOrdemDeLeitura() const
{
    // Fields whose tops differ by less than half a field's height share a row.
    constexpr int kMesmaLinha = 11;
    std::vector<QWidget*> ordem;
    for (QWidget* coluna : {static_cast<QWidget*>(pnTopoEsquerdo), static_cast<QWidget*>(pnDireito)}) {
        std::vector<std::pair<QPoint, QWidget*>> campos;
        for (QWidget* w : coluna->findChildren<QWidget*>()) {
            // The lookup buttons answer F3; Tab goes from field to field.
            if (dynamic_cast<ui::Control*>(w) && !qobject_cast<QAbstractButton*>(w) &&
                (w->focusPolicy() & Qt::TabFocus))
                campos.emplace_back(w->mapTo(coluna, QPoint(0, 0)), w);
        }
        std::sort(campos.begin(), campos.end(), [](const auto& a, const auto& b) { return a.first.y() < b.first.y(); });
        for (size_t inicio = 0; inicio < campos.size();) {
            size_t fim = inicio;
            while (fim < campos.size() && campos[fim].first.y() < campos[inicio].first.y() + kMesmaLinha)
                ++fim;
            std::sort(campos.begin() + long(inicio), campos.begin() + long(fim),
                      [](const auto& a, const auto& b) { return a.first.x() < b.first.x(); });
            for (size_t i = inicio; i < fim; ++i)
                ordem.push_back(campos[i].second);
            inicio = fim;
        }
    }
    return ordem;
}

void TF_Nota_Entrada_Detalhe_Novo::OrdenaTabulacaoCabecalho()
{
    QWidget* anterior = nullptr;
    for (QWidget* campo : CamposCabecalhoEmOrdemDeLeitura()) {
        if (anterior)
            QWidget::setTabOrder(anterior, campo);
        anterior = campo;
    }
}

void TF_Nota_Entrada_Detalhe_Novo::GuardaValoresMostrados()
{
    valoresMostrados_.clear();
    for (int i = 0; i < MainTable->FieldCount(); ++i)
        valoresMostrados_.push_back(MainTable->Fields(i).Value());
}

bool TF_Nota_Entrada_Detalhe_Novo::NadaDigitadoDesdeAExibicao() const
{
    if (int(valoresMostrados_.size()) != MainTable->FieldCount())
        return false;
    for (int i = 0; i < MainTable->FieldCount(); ++i) {
        const data::Field& campo = MainTable->Fields(i);
        if ((campo.IsBlob() && campo.Modified()) || campo.Value().toString() != valoresMostrados_[size_t(i)].toString())
            return false;
    }
    return true;
}

void TF_Nota_Entrada_Detalhe_Novo::AjustaCamposTransporte()
{
    Transporte->AjustaCampos();
}

// ------------------------------------------------------------ close and New

void TF_Nota_Entrada_Detalhe_Novo::FormClose(ui::CloseAction& action)
{
    // Approving payables from the workbench goes through invoices with divergences on purpose.
    // What is still being typed counts as typed.
    if (auto* campo = dynamic_cast<ui::DataBound*>(ActiveControl()); campo && Editando()) {
        try {
            campo->Link().UpdateRecord();
        } catch (const data::DataError&) {
            // A value the field refused (an impossible date, say) was never
            // the invoice's: leaving drops it instead of keeping the clerk in.
            campo->Link().RecordChanged(nullptr);
        }
    }
    if (Inserindo() && NadaDigitadoDesdeAExibicao())
        MainTable->Cancel();
    // The expense apportioned over the export invoices should be the invoice's whole value.
    if (tbsInvoices->TabVisible()) {
        data::Query& invoices = *Detalhes->Invoices->Q_NotaEntradaInvoice;
        if (invoices.Active()) {
            Decimal soma;
            for (invoices.First(); !invoices.Eof(); invoices.Next())
                soma += invoices.FieldByName(u"VALOR").AsDecimal();
            if (soma.ToString(2) != MainTable->FieldByName(u"VALOR_TOTAL").AsDecimal().ToString(2) &&
                ui::MessageDlg(QStringLiteral("A soma das despesas por Invoices deverá ser igual ao Valor total da "
                                              "Nota! Deseja continuar?"),
                               ui::mtConfirmation, ui::mbYesNo) != ui::mrYes) {
                action = ui::CloseAction::None;
                return;
            }
        }
    }
    const bool aprovacao = Nota.AprovacaoTituloPagar;
    // "No" is the default: a reflexive Enter stays on the invoice.
    if (Situacao() == u"D" && !aprovacao &&
        ui::MessageDlg(QStringLiteral("Ainda possue(m) divergência(s) para esta nota. Deseja realmente sair?"),
                       ui::mtConfirmation, ui::mbYesNo, ui::mrNo) != ui::mrYes) {
        action = ui::CloseAction::None;
        GaranteEdicao();
        return;
    }
    TF_DetailGrid2::FormClose(action);
    if (action == ui::CloseAction::None)
        return;
    Documento->FormClose();
    CopiasDosAnexos->Limpa();
    for (data::Query* q : {Q_Item_Entrada, Q_Ordem_Compra_Entregue, Q_Titulo_Pagar, q_DocumentosRelacionados,
                           Q_Compra, Q_Categoria, Q_Parametros})
        q->Close();
    // The workbench lists the saved values, on the invoice that was edited.
    data::Query& lista = *Nota.Q_Nota_Entrada;
    if (lista.State() == data::dsEdit || lista.State() == data::dsInsert)
        lista.Cancel();
    const double chave = lista.Active() && !lista.IsEmpty() ? Chave() : 0;
    lista.Close();
    lista.Open();
    if (chave != 0)
        lista.Locate(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"), chave);
}

void TF_Nota_Entrada_Detalhe_Novo::B_NovoClick()
{
    const QString situacao = Situacao();
    if (situacao != u"F" && situacao != u"C" && situacao != u"R") {
        Edit1->SetText(QString());
        if (MainTable->FieldByName(u"DATA_BAIXA_DIVERGENCIA").IsNull() && b_conferir_nota->Enabled())
            b_conferir_nota->Click();
        if (Situacao() == u"D") {
            GaranteEdicao();
            return;
        }
    }
    ativaDesativaTela(true);
    TF_DetailGrid2::B_NovoClick();
    HabilitaCampo(DBEdit5, true);
}

} // namespace ne::entry_invoice
