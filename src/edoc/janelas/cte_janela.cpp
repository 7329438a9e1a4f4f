// The CT-e and trip tabs of the manager windows: the CT-e the caller listed
// (or those of the trips it listed, or of the load list's trip), their
// layout, the ticks that make the selection every CT-e operation reads, and
// on the component path Envia, Resolve and the mode list through the
// company's CT-e engine.
#include "edoc/janelas/gerenciador_janela.h"
#include "edoc/janelas/componente_cte_janela.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "edoc/componentes_fiscais.h"
#include "edoc/cte/envio_cte.h"
#include "edoc/cte/motor_cte.h"
#include "edoc/email/email_edoc.h"
#include "edoc/janelas/construcao_janela.h"
#include "edoc/janelas/cte_impressao_janela.h"
#include "edoc/janelas/selecao_edoc.h"
#include "forms/form_building.h"
#include "platform/data/database.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"

namespace ne::edoc::janelas {
namespace {

// A CT-e still to send comes ticked, unless its category is typed by hand
// (a manual document never goes to SEFAZ from here). The endorsement shown
// is that of the insurance the carrier itself is responsible for.
QString SelectCte(const QString& onde)
{
    return QStringLiteral(
               "SELECT CASE WHEN C.SITUACAO IN ('P', 'D') AND NVL(CAT.DOCUMENTO_MANUAL, 0) = 0 THEN 1 ELSE 0 END SEL, "
               "C.ID_CTE, C.ID_CTE_VIAGEM, C.CODIGO_EMPRESA, "
               "C.SITUACAO, C.FORMA_EMISSAO, NVL(C.ESPECIE, 'CTe') ESPECIE, C.SERIE, C.NUMERO_CTE, C.DATA_EMISSAO, "
               "NVL(C.VALOR_TOTAL_CARGA, 0) VALOR_TOTAL_CARGA, NVL(C.VALOR_TOTAL_SERVICO, 0) VALOR_TOTAL_SERVICO, "
               "C.CHAVE_ACESSO, E.NOME NOME_DEST, DECODE(C.SITUACAO, %1, C.SITUACAO) SITUACAO_CTE, "
               "SUBSTR(VORNA_NFE.DESCRICAO_FORMA_EMISSAO(C.FORMA_EMISSAO), 1, 100) MODO, "
               "DECODE(NVL(C.TIPO_CTE, 0), 0, 'Normal', 1, 'Complemento de Valores', 2, 'Anulação de Valores', "
               "3, 'Substitutivo') DESCRICAO_TIPO_CTE, "
               "C.NUMERO_PROTOCOLO || ' - ' || TO_CHAR(C.DATA_AUTORIZACAO, 'dd/mm/yyyy HH24:MI:SS') PROTOCOLO, "
               "EM.CPF_CNPJ EMITENTE_CNPJ, S.NUMERO_AVERBACAO, "
               "DECODE(S.SITUACAO_AVERBACAO, 'A', 'Aut', 'P', 'Proc', 'C', 'Canc') SITUACAO_AVERBACAO "
               "FROM VORNA_FIS.CTE C LEFT JOIN VORNA_VEN.ENTIDADE E ON E.ID_ENTIDADE = C.DESTINATARIO_ID_ENTIDADE "
               "LEFT JOIN VORNA_VEN.ENTIDADE EM ON EM.ID_ENTIDADE = C.EMITENTE_ID_ENTIDADE "
               "LEFT JOIN VORNA_FIS.CATEGORIA_CTE CAT ON CAT.ID_CATEGORIA_CTE = C.ID_CATEGORIA_CTE "
               "LEFT JOIN VORNA_FIS.CTE_SEGURO S ON S.ID_CTE_SEGURO = (SELECT MIN(S1.ID_CTE_SEGURO) "
               "FROM VORNA_FIS.CTE_SEGURO S1 WHERE S1.ID_CTE = C.ID_CTE AND S1.RESPONSAVEL_SEGURO = 4) "
               "WHERE %2 ORDER BY C.ESPECIE, C.SERIE, C.NUMERO_CTE")
        .arg(construcao::DescricaoSituacaoTransporte(), onde);
}

// The CT-e whose trip order carries an exit note of the load list.
const QString kSelectViagem =
    SelectCte(QStringLiteral("C.ID_CTE IN (SELECT VP.ID_CTE FROM VORNA_FIS.CTE_VIAGEM_PEDIDO VP JOIN "
                             "VORNA_MAT.NOTA_SAIDA S ON S.SEQUENCIAL_NOTA_SAIDA = VP.SEQUENCIAL_NOTA_SAIDA "
                             "WHERE S.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO)"));
// The CT-e the caller listed under key 15.
const QString kSelectCte =
    SelectCte(QStringLiteral("C.ID_CTE IN (SELECT CI.NUMERO FROM VORNA.CLAUSULA_IN CI WHERE CI.CHAVE = 15)"));

// The ticked CT-e (key 1), in the lists' order, with what the checks and
// the other CT-e operations read of them.
const QString kSelectCTeSelecionado = QStringLiteral(
    "SELECT C.ID_CTE, C.SERIE, NVL(C.ESPECIE, 'CTe') ESPECIE, C.NUMERO_CTE NUMERO_DOCUMENTO, C.SITUACAO, "
    "C.CHAVE_ACESSO, SUBSTR(VORNA_NFE.DESCRICAO_SITUACAO(C.SITUACAO, 'NF'), 1, 100) SITUACAO_NOTA, "
    "SUBSTR(VORNA_NFE.DESCRICAO_FORMA_EMISSAO(C.FORMA_EMISSAO), 1, 100) MODO, C.FORMA_EMISSAO, C.TOMADOR_PAPEL, "
    "C.REMETENTE_ID_ENTIDADE, C.DESTINATARIO_ID_ENTIDADE, C.TOMADOR_ID_ENTIDADE, C.EXPEDIDOR_ID_ENTIDADE, "
    "C.RECEBEDOR_ID_ENTIDADE, C.EMITENTE_ID_ENTIDADE, NVL(C.FECHADO, 0) FECHADO, C.ARQUIVO_CTE, C.CODIGO_EMPRESA, "
    "'' LINHA_DIGITAVEL, 0 CTE_IMPORTADO_TERCEIRO, "
    "NVL(CAT.DOCUMENTO_EMITIDO_FORA_SISTEMA, 0) DOCUMENTO_EMITIDO_FORA_SISTEMA FROM VORNA_FIS.CTE C "
    "LEFT JOIN VORNA_FIS.CATEGORIA_CTE CAT ON CAT.ID_CATEGORIA_CTE = C.ID_CATEGORIA_CTE "
    "WHERE C.ID_CTE IN (SELECT CI.NUMERO FROM VORNA.CLAUSULA_IN CI WHERE CI.CHAVE = 1) "
    "ORDER BY NVL(C.ESPECIE, 'CTe'), C.SERIE, C.NUMERO_CTE");

// The NF-e a ticked CT-e carries (through its trip orders) that SEFAZ has
// not authorised yet.
const QString kSelectNFeNaoAutorizadas = QStringLiteral(
    "SELECT C.NUMERO_CTE, N.NUMERO_DOCUMENTO FROM VORNA_FIS.CTE_VIAGEM_PEDIDO VP "
    "JOIN VORNA_FIS.CTE C ON C.ID_CTE = VP.ID_CTE "
    "JOIN VORNA_MAT.NOTA_SAIDA S ON S.SEQUENCIAL_NOTA_SAIDA = VP.SEQUENCIAL_NOTA_SAIDA "
    "JOIN VORNA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = S.ID_NOTA_FISCAL "
    "WHERE VP.ID_CTE IN (SELECT CI.NUMERO FROM VORNA.CLAUSULA_IN CI WHERE CI.CHAVE = 1) "
    "AND NVL(N.SITUACAO, 'D') <> 'A' ORDER BY C.NUMERO_CTE, N.NUMERO_DOCUMENTO");

constexpr int kMinimoMotivoContingencia = 15;

data::Database& BancoJanelaCTe()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("gerenciador e-Doc"));
}

bool TemCTe(const data::Query* q)
{
    return q && q->Active() && !q->IsEmpty();
}

std::vector<double> IdsCTeDaSelecao(data::Query& selecao)
{
    std::vector<double> ids;
    for (selecao.First(); !selecao.Eof(); selecao.Next())
        ids.push_back(selecao.FieldByName(u"ID_CTE").AsFloat());
    return ids;
}

} // namespace

std::unique_ptr<cte::IComponenteCTe> ComponenteCTeDaEmpresa(double codigoEmpresa, double emitente)
{
    if (emitente != 0)
        throw std::runtime_error("O certificado de transportadora não faz parte desta versão do módulo.");
    return std::make_unique<cte::MotorCTe>(ConfiguracaoSefazEmpresa(codigoEmpresa, net::ModeloDocumento::CTe));
}

bool TF_eDocBase::PreparaListaCTe(ui::TabSheet* aba, data::Query& lista)
{
    MostraSomente(aba);
    Panel4->SetVisible(true);
    for (ui::Control* c : std::initializer_list<ui::Control*>{btnExportaRomaneioExcel, BtnCertificados,
                                                              btnTermoCompromisso, btnComprovante})
        c->SetVisible(false);
    btnDocumentos->SetVisible(true);
    MostraBotoesCTeImpressao(aba);
    PosicionaImpressao(QStringLiteral("DACTE"));
    lista.Close();
    lista.Open();
    if (!TemCTe(&lista))
        return false;
    AbreParametros(lista.FieldByName(u"CODIGO_EMPRESA").AsFloat());
    VerificaVencimentoCertificado(QStringLiteral("cte"));
    CarregaModosTipo(TipoDocumento::CTe);
    tipoModos_ = TipoDocumento::CTe;
    itemModo_ = 0;
    GroupBoxMotivoContingencia->SetVisible(false);
    try {
        ConsultaStatusDocumento(TipoDocumento::CTe);
    } catch (const std::exception& e) {
        // Without the company's CT-e engine the tab opens all the same; the
        // red line says what is missing.
        if (caminhoServidor_)
            throw;
        exibirLog(QString::fromUtf8(e.what()), ui::LogColor::Red);
    }
    return true;
}

void TF_eDocBase::MontaAbasCTe()
{
    Q_Cte = forms::NovaConsulta(this, QStringLiteral("Q_Cte"), kSelectCte);
    Q_Viagem = forms::NovaConsulta(this, QStringLiteral("Q_Viagem"), kSelectViagem);
    for (data::Query* lista : {Q_Cte, Q_Viagem}) {
        // The ticks live in the lists only; nothing is written back.
        lista->SetCachedUpdates(true);
        // A tick sets the buttons by the kind of CT-e ticked.
        lista->AfterPost = [this](data::DataSet& d) { MarcacaoCTeMudou(d); };
        construcao::FormataValores(*lista);
    }
    Q_Viagem->AfterScroll = [this](data::DataSet& d) { Q_ViagemAfterScroll(d); };
    DS_Cte = forms::FonteDe(this, Q_Cte);
    DS_Viagem = forms::FonteDe(this, Q_Viagem);
    const std::initializer_list<forms::ColunaDaGrade> colunasCte{{"ESPECIE", "Esp", 45},
                                                                 {"SERIE", "Série", 45},
                                                                 {"NUMERO_CTE", "Documento", 80},
                                                                 {"SITUACAO_CTE", "Situação", 120},
                                                                 {"MODO", "Modo", 150},
                                                                 {"NOME_DEST", "Destinatário", 200},
                                                                 {"DATA_EMISSAO", "Emissão", 80},
                                                                 {"VALOR_TOTAL_CARGA", "Valor Carga", 90},
                                                                 {"VALOR_TOTAL_SERVICO", "Total Serviço", 95},
                                                                 {"ID_CTE", "ID", 0},
                                                                 {"DESCRICAO_TIPO_CTE", "Tipo CTe", 150},
                                                                 {"PROTOCOLO", "Protocolo", 200},
                                                                 {"NUMERO_AVERBACAO", "Averbação", 160},
                                                                 {"SITUACAO_AVERBACAO", "Sit. Averbação", 90},
                                                                 {"CHAVE_ACESSO", "Chave de Acesso", 310}};
    DBTVCTe = construcao::GradeLista(TabSheetCTe, "DBTVCTe", DS_Cte, colunasCte);
    DBTVViagem = construcao::GradeLista(TabSheetViagem, "DBTVViagem", DS_Viagem, colunasCte);
    btnObservacoesViagem = construcao::BotaoObservacoes(TabSheetViagem, "btnObservacoesViagem");
    btnObservacoesViagem->OnClick = [this] { btnObservacoesViagemClick(); };
    impressoesCTe_ = std::make_unique<ImpressoesCTe>(*this);
}

QString TF_eDocBase::SelectViagensListadas()
{
    return SelectCte(QStringLiteral("C.ID_CTE IN (SELECT VP.ID_CTE FROM VORNA_FIS.CTE_VIAGEM_PEDIDO VP WHERE "
                                    "VP.ID_CTE_VIAGEM IN (SELECT CI.NUMERO FROM VORNA.CLAUSULA_IN CI WHERE CI.CHAVE = 14))"));
}

void TF_eDocBase::Q_ViagemAfterScroll(data::DataSet& viagens)
{
    // The load-list tab brings its own trip along; here only the trips the
    // caller listed, each bringing its manifests once as the clerk reaches it.
    if (!isVisible() || viagens.ControlsDisabled() || viagens.IsEmpty() || TabSheetRomaneio->TabVisible())
        return;
    const double viagem = viagens.FieldByName(u"ID_CTE_VIAGEM").AsFloat();
    if (viagem == v_sequencial_viagem_selecionada)
        return;
    v_sequencial_viagem_selecionada = viagem;
    VerificaMDFeRomaneioViagem(0, viagem);
}

void TF_eDocBase::AoEntrarAbaViagem()
{
    if (v_sequencial_romaneio_viagem != 0)
        construcao::Reabre(*Q_Viagem, u"SEQUENCIAL_ROMANEIO", v_sequencial_romaneio_viagem);
    if (!construcao::TemLinha(Q_Viagem))
        return;
    for (ui::Control* c : std::initializer_list<ui::Control*>{btnDocumentos, btnPreview, btnExporta, btnInutiliza})
        c->SetVisible(true);
    for (ui::Control* c :
         std::initializer_list<ui::Control*>{btnComprovante, btnTermoCompromisso, btnEncerra, BtnCertificados})
        c->SetVisible(false);
    MostraBotoesCTeImpressao(TabSheetViagem);
    PosicionaImpressao(QStringLiteral("DACTE"));
    // The export writes the load list's grid, not the trip's.
    btnExportaRomaneioExcel->SetVisible(false);
    TrocaTipoDocumento(TipoDocumento::CTe, Q_Viagem->FieldByName(u"CODIGO_EMPRESA").AsFloat(), {});
}

void TF_eDocBase::gerenciarCTe()
{
    if (!PreparaListaCTe(TabSheetCTe, *Q_Cte)) {
        AvisoNadaEncontrado();
        ListaVazia();
        return;
    }
    ShowGerenciador();
}

void TF_eDocBase::gerenciarViagem()
{
    // The trips' CT-e, not a load list's: the tab lists what the caller put
    // under key 14.
    v_sequencial_romaneio_viagem = 0;
    Q_Viagem->Close();
    Q_Viagem->SQL().SetText(SelectViagensListadas());
    if (!PreparaListaCTe(TabSheetViagem, *Q_Viagem)) {
        ui::MessageDlg(QStringLiteral("Nenhum documento eletrônico a ser gerenciado"), ui::mtWarning, ui::mbOK);
        return;
    }
    v_sequencial_viagem_selecionada = Q_Viagem->FieldByName(u"ID_CTE_VIAGEM").AsFloat();
    VerificaMDFeRomaneioViagem(0, v_sequencial_viagem_selecionada);
    ShowGerenciador();
}

data::Query* TF_eDocBase::selecionarCTe()
{
    data::Query* lista = TabSheetCTe->TabVisible() ? Q_Cte : Q_Viagem;
    // The selection list is refilled whole or not at all.
    data::Database& db = BancoJanelaCTe();
    db.InOneTransaction([&] {
        core::LimpaClausulaIn(1);
        // By the CT-e's id: a number repeats across series.
        InsereSelecao(LeMarcadas(*lista, QStringLiteral("ID_CTE")).ids);
    });
    if (!Q_CTeSelecionado)
        Q_CTeSelecionado = forms::NovaConsulta(this, QStringLiteral("Q_CTeSelecionado"), kSelectCTeSelecionado);
    Q_CTeSelecionado->Close();
    Q_CTeSelecionado->Open();
    return Q_CTeSelecionado;
}

void TF_eDocBase::MarcacaoCTeMudou(data::DataSet& lista)
{
    // Only the clerk's tick: the passes over the list (select all, the
    // re-marking after a road) hold the list's controls.
    if (!isVisible() || lista.ControlsDisabled())
        return;
    Road(QStringLiteral("marcacao"), [this] {
        data::Query* selecao = selecionarCTe();
        selecao->Last();
        const QString especie = TemCTe(selecao) ? selecao->FieldByName(u"ESPECIE").AsString().trimmed().toUpper()
                                                : QString();
        if (especie == u"CTE") {
            habilitaBotoes(true, true);
        } else if (especie == u"CT") {
            // A CT-e typed by hand is only printed here.
            habilitaBotoes(false, false);
            for (ui::Button* b : {btnImprime, btnPreview})
                b->SetEnabled(true);
            for (ui::Button* b : {btnReenvia, btnExporta, btnInutiliza, btnDocumentos, BtnCertificados})
                b->SetEnabled(false);
            btnTermoCompromisso->SetVisible(false);
        } else {
            habilitaBotoes(false, false);
        }
        // A CT-e issued outside the system (at SEFAZ's portal) is still
        // cancelled here.
        if (TemCTe(selecao) && selecao->FieldByName(u"DOCUMENTO_EMITIDO_FORA_SISTEMA").AsInteger() == 1)
            btnCancela->SetEnabled(true);
    });
}

cte::FormaEmissaoCTe TF_eDocBase::formaEmissaoCTe() const
{
    return cte::FormaEmissaoDoModoCTe(comboModo->Text()).value_or(cte::FormaEmissaoCTe{});
}

QStringList TF_eDocBase::validarSelecaoCTe(data::Query& selecao, char operacao) const
{
    const bool envio = operacao == 'E';
    QStringList recusas;
    if (!TemCTe(&selecao))
        recusas << QStringLiteral("Atenção! Selecione um CTe para prosseguir! ");
    bool foraDoEstado = false;
    for (selecao.First(); !selecao.Eof(); selecao.Next()) {
        const QString situacao = selecao.FieldByName(u"SITUACAO").AsString();
        foraDoEstado = foraDoEstado || situacao != (envio ? u"D" : u"P") ||
                       selecao.FieldByName(u"FECHADO").AsInteger() == 0;
    }
    if (foraDoEstado)
        recusas << (envio ? QStringLiteral("Atenção! Somente é permitido enviar CTe fechado e em Digitação!\n"
                                           "Utilize o botão resolver caso tenha CTe em Processamento.")
                          : QStringLiteral("Atenção! Somente é permitido resolver CTe em Processamento!\n"
                                           "Utilize o botão enviar caso tenha CTe em Digitação."));
    if (!envio)
        return recusas;
    QStringList pendentes;
    for (const std::vector<QVariant>& linha : BancoJanelaCTe().SelectRows(kSelectNFeNaoAutorizadas, data::Params()))
        pendentes << QStringLiteral("CTe %1 - NFe %2").arg(linha[0].toString(), linha[1].toString());
    if (!pendentes.isEmpty())
        recusas << QStringLiteral("Atenção! O(s) CTe(s) possuem NFe(s) que ainda não foram Autorizadas!\n"
                                  "Verifique: \n") +
                       pendentes.join(u',');
    // SEFAZ takes a contingency reason of 15 characters at least.
    const QString motivo = ComboBoxMotivoContingencia->Text().trimmed();
    if (const int forma = formaEmissaoCTe().codigo; forma != 1 && forma != cte::kFormaEmissaoNFF) {
        if (motivo.isEmpty())
            recusas << QStringLiteral("Atenção! Informe o motivo da Contingência para prosseguir! ");
        else if (motivo.size() < kMinimoMotivoContingencia)
            recusas << QStringLiteral("Atenção! O motivo da Contingência deve ter ao menos %1 caracteres! ")
                           .arg(kMinimoMotivoContingencia);
    }
    return recusas;
}

namespace {

// The visible list's rows in the order the clerk sees them, and the ticked
// CT-e among them.
cte::EnvioCTe PedidoCTe(data::Query& lista, data::Query& selecao, cte::FormaEmissaoCTe forma, const QString& motivo)
{
    cte::EnvioCTe envio;
    envio.forma = std::move(forma);
    envio.motivoContingencia = motivo;
    for (const double id : IdsCTeDaSelecao(selecao))
        envio.selecionados.insert(int(id));
    lista.DisableControls();
    for (lista.First(); !lista.Eof(); lista.Next())
        envio.linhas.push_back({int(lista.FieldByName(u"ID_CTE").AsFloat()), lista.FieldByName(u"NUMERO_CTE").AsString(),
                                lista.FieldByName(u"CHAVE_ACESSO").AsString()});
    lista.EnableControls();
    return envio;
}

} // namespace

void TF_eDocBase::RoadCTe(bool envio)
{
    if (caminhoServidor_) {
        RoadCTeServidor(envio);
        return;
    }
    data::Query* selecao = selecionarCTe();
    if (envio)
        enviarCTe(*selecao);
    else
        resolverCTeSelecionados(*selecao);
}

void TF_eDocBase::enviarCTe(data::Query& selecao)
{
    const QStringList recusas = validarSelecaoCTe(selecao, 'E');
    if (!recusas.isEmpty())
        Stop(*log_, recusas.join(u'\n'), ui::mtWarning);
    data::Query& lista = TabSheetCTe->TabVisible() ? *Q_Cte : *Q_Viagem;
    cte::EnvioCTe envio = PedidoCTe(lista, selecao, formaEmissaoCTe(), ComboBoxMotivoContingencia->Text().trimmed());
    envio.fuso = RetornaFusoHorario(configuracao_.uf);
    const std::vector<double> ids = IdsCTeDaSelecao(selecao);
    RichProgresso->Clear();
    habilitaBotoes(false, false);
    try {
        const std::unique_ptr<cte::IComponenteCTe> componente = ComponenteCTeDaEmpresa(EmpresaAtiva(), FEmitente_CTe);
        cte::EnviarLoteCTe(envio, *componente, *log_);
        exibirLog({});
        // The takers of the CT-e just authorised get them by e-mail, quietly.
        email::GerenciaReenvioEmailsCte(email::LeCTeEmail(ids), true, *log_);
    } catch (const std::exception& e) {
        // A CT-e went out without an answer (told already by the send) or
        // the engine could not be made: the rest of the list waits.
        const QString mensagem = QString::fromUtf8(e.what());
        const QStringList linhas = log_->Texts();
        if (linhas.isEmpty() || !linhas.last().endsWith(mensagem))
            exibirLog(mensagem, ui::LogColor::Red);
    }
    averbarSeguroCTe(ids);
    ReselecionaCTe(ids);
    habilitaBotoes(true, false);
}

void TF_eDocBase::resolverCTeSelecionados(data::Query& selecao)
{
    RichProgresso->Clear();
    if (formaEmissaoCTe().codigo != 1)
        Stop(*log_, QStringLiteral("Atenção! Somente é possível utilizar o Resolve no modo Normal!"), ui::mtWarning);
    const QStringList recusas = validarSelecaoCTe(selecao, 'R');
    if (!recusas.isEmpty())
        Stop(*log_, recusas.join(u'\n'), ui::mtWarning);
    data::Query& lista = TabSheetCTe->TabVisible() ? *Q_Cte : *Q_Viagem;
    const cte::EnvioCTe pedido = PedidoCTe(lista, selecao, formaEmissaoCTe(), {});
    const std::vector<double> ids = IdsCTeDaSelecao(selecao);
    habilitaBotoes(false, false);
    try {
        const std::unique_ptr<cte::IComponenteCTe> componente = ComponenteCTeDaEmpresa(EmpresaAtiva(), FEmitente_CTe);
        cte::ResolverCTe(pedido, *componente, *log_);
    } catch (const std::exception& e) {
        exibirLog(QString::fromUtf8(e.what()), ui::LogColor::Red);
    }
    averbarSeguroCTe(ids);
    ReselecionaCTe(ids);
    habilitaBotoes(true, false);
}

void TF_eDoc_Nativo::CancelaCTeDoCaminho(const cte::PedidoCancelamentoCTe& pedido)
{
    const std::unique_ptr<cte::IComponenteCTe> componente = ComponenteCTeDaEmpresa(EmpresaAtiva(), FEmitente_CTe);
    cte::CancelarCTeComponente(pedido, *componente, *log_);
}

void TF_eDocBase::ReselecionaCTe(const std::vector<double>& ids)
{
    // A failure here only costs the ticks; the road's result is in the log.
    try {
        data::Query& lista = TabSheetCTe->TabVisible() ? *Q_Cte : *Q_Viagem;
        lista.Close();
        lista.Open();
        MarcaNotas(lista, ids, QStringLiteral("ID_CTE"));
    } catch (const std::exception& e) {
        exibirLog(QString::fromUtf8(e.what()));
    }
}

void TF_eDocBase::MudaModoCTe()
{
    if (caminhoServidor_) {
        MudaModoCTeServidor();
        return;
    }
    if (ui::MessageDlg(QStringLiteral("Deseja realmente mudar o Modo de Transmissão?"), ui::mtConfirmation,
                       ui::mbYesNo) != ui::mrYes) {
        comboModo->SetItemIndex(itemModo_);
        return;
    }
    // The engine takes the form with each send: the list is the mode, for
    // as long as the window is open.
    const cte::FormaEmissaoCTe forma = formaEmissaoCTe();
    itemModo_ = comboModo->ItemIndex();
    const bool contingencia = forma.codigo != 1;
    if (!contingencia)
        ComboBoxMotivoContingencia->SetItemIndex(-1);
    GroupBoxMotivoContingencia->SetVisible(contingencia);
    ui::MessageDlg(MensagemModoAlterado(forma.descricao, true), ui::mtInformation, ui::mbOK);
}

} // namespace ne::edoc::janelas
