/*
 * Lets a clerk void a range of the company's NF-e or NFS-e numbers and shows the ranges that
 * already have a protocol. The flag servico_ chooses the list's query and, through Mensageiro, the
 * road. B_GravaClick confirms, then inutiliza gathers the edits with Faixa, checks them and sends
 * the range to the manager server or to an engine made for that one request. After success the
 * list is read again before NovaFaixa empties the edits. The operation is held in operacaoDaFaixa_
 * from the first change in an edit until that reset.
 */
#include "edoc/janelas/inutilizacao_edoc_janela.h"

#include "core/data_module.h"
#include "edoc/componente_nfe.h"
#include "edoc/manager_cliente.h"
#include "platform/data/database.h"
#include "platform/data/datasource.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/prompts.h"

#include <stdexcept>

namespace ne::edoc::janelas {
namespace {

// The company's ranges with a protocol, newest first, each with the road it
// went through. The service notes' are those of the company's NFS-e series,
// always voided at the manager server.
const QString kListaNFe = QStringLiteral(
    "SELECT I.ID_INUTILIZACAO_NFE, I.SERIE, I.NUMERO_INICIAL, I.NUMERO_FINAL, SUBSTR(I.MOTIVO, 1, 250) MOTIVO, "
    "I.DATA_CRIACAO, I.NUMERO_PROTOCOLO, I.USUARIO_CRIACAO, I.INDICADOR_OPERACAO, P.MENSAGEIRO "
    "FROM VORNA_MAT.INUTILIZACAO_NFE I JOIN VORNA_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = I.CODIGO_EMPRESA "
    "WHERE I.CODIGO_EMPRESA = :EMPRESA AND I.NUMERO_PROTOCOLO IS NOT NULL "
    "ORDER BY I.DATA_CRIACAO DESC, I.ID_INUTILIZACAO_NFE DESC");
// Returns the same columns as kListaNFe, with a constant in place of the messenger, and takes the
// same EMPRESA parameter, so the grid and AbreLista work with either query.
const QString kListaNFSe = QStringLiteral(
    "SELECT I.ID_INUTILIZACAO_NFE, I.SERIE, I.NUMERO_INICIAL, I.NUMERO_FINAL, SUBSTR(I.MOTIVO, 1, 250) MOTIVO, "
    "I.DATA_CRIACAO, I.NUMERO_PROTOCOLO, I.USUARIO_CRIACAO, I.INDICADOR_OPERACAO, 'M' MENSAGEIRO "
    "FROM VORNA_MAT.INUTILIZACAO_NFE I JOIN VORNA_VEN.PARAMETROS V ON V.CODIGO_EMPRESA = I.CODIGO_EMPRESA "
    "WHERE I.CODIGO_EMPRESA = :EMPRESA AND I.NUMERO_PROTOCOLO IS NOT NULL AND I.SERIE = V.SERIE_NFSE "
    "ORDER BY I.DATA_CRIACAO DESC, I.ID_INUTILIZACAO_NFE DESC");

// The first three letters of the edit's name are replaced to name its label, so "edtMotivo" gives
// "lblMotivo". All fields share one row, which is why no top is passed.
ui::Edit* Campo(QWidget* pai, const QString& nome, const QString& rotulo, int esquerda, int largura, int tamanho)
{
    (new ui::Label(pai, QStringLiteral("lbl") + nome.mid(3), rotulo))->SetBounds(esquerda, 8, largura, 16);
    auto* edit = new ui::Edit(pai, nome);
    edit->SetBounds(esquerda, 26, largura, 22);
    edit->SetMaxLength(tamanho);
    return edit;
}

} // namespace

// The engine factory is only stored here and is called at each voiding that takes the component
// road. The list stays closed until FormShow.
TF_Inutilizacao_eDoc::TF_Inutilizacao_eDoc(QWidget* owner, double codigoEmpresa, bool servico,
                                           FabricaComponenteNFe fabricaComponente)
    : TF_DetailGrid5(owner, QStringLiteral("F_Inutilizacao_eDoc")), codigoEmpresa_(codigoEmpresa), servico_(servico),
      fabricaComponente_(std::move(fabricaComponente))
{
    SetCaption(QStringLiteral("Inutilização"));
    resize(900, 440);
    B_Novo->SetVisible(false);
    B_Grava->SetCaption(QStringLiteral("&Inutilizar"));
    B_Grava->SetHint(QStringLiteral("Inutiliza faixa de numeração"));

    auto* painel = new ui::Panel(this, QStringLiteral("pnlFaixa"));
    painel->SetAlign(ui::Align::Top);
    painel->SetHeight(60);
    edtSerie = Campo(painel, QStringLiteral("edtSerie"), QStringLiteral("Série"), 10, 50, 3);
    edtFaixaInicial = Campo(painel, QStringLiteral("edtFaixaInicial"), QStringLiteral("Faixa Inicial"), 70, 90, 9);
    edtFaixaFinal = Campo(painel, QStringLiteral("edtFaixaFinal"), QStringLiteral("Faixa Final"), 170, 90, 9);
    // Only the first 60 characters of a reason are kept with the range.
    edtMotivo = Campo(painel, QStringLiteral("edtMotivo"), QStringLiteral("Motivo"), 270, 400, 60);
    (new ui::Label(painel, QStringLiteral("lblOperacao"), QStringLiteral("Operação")))->SetBounds(680, 8, 160, 16);
    cbOperacao = new ui::ComboBox(painel, QStringLiteral("cbOperacao"));
    cbOperacao->SetBounds(680, 26, 160, 22);
    // The position of each item is the value sent: Faixa passes the combo's index as
    // indicadorOperacao, so index 0 must stay Entrada and index 1 Saída.
    cbOperacao->SetItems({QStringLiteral("0 - Entrada"), QStringLiteral("1 - Saída")});
    cbOperacao->SetItemIndex(1);
    // The operation is picked with the mouse; keys only move on.
    cbOperacao->OnKeyDown = [](int& key, Qt::KeyboardModifiers) {
        if (key != Qt::Key_Tab && key != Qt::Key_Backtab)
            key = 0;
    };
    // The first key typed begins the range under the operation chosen then.
    for (ui::Edit* edit : {edtSerie, edtFaixaInicial, edtFaixaFinal, edtMotivo})
        edit->OnChange = [this] {
            // Only the first change is recorded. If the combo is at 1 when the series is typed and
            // is moved to 0 afterwards, Faixa still sends 1, until NovaFaixa sets the field back
            // to -1.
            if (operacaoDaFaixa_ < 0)
                operacaoDaFaixa_ = cbOperacao->ItemIndex();
        };

    Q_Inutilizacoes = new data::Query(this);
    Q_Inutilizacoes->setObjectName(QStringLiteral("Q_Inutilizacoes"));
    Q_Inutilizacoes->SetDatabaseName(core::AliasBanco());
    Q_Inutilizacoes->SQL().SetText(servico_ ? kListaNFSe : kListaNFe);
    DS_Inutilizacoes = new data::DataSource(this);
    DS_Inutilizacoes->SetDataSet(Q_Inutilizacoes);
    grdInutilizacoes = new ui::DBGrid(this, QStringLiteral("grdInutilizacoes"), DS_Inutilizacoes);
    grdInutilizacoes->SetAlign(ui::Align::Client);
    grdInutilizacoes->SetReadOnly(true);
    grdInutilizacoes->AddColumn(QStringLiteral("SERIE"), QStringLiteral("Série"), 50);
    grdInutilizacoes->AddColumn(QStringLiteral("NUMERO_INICIAL"), QStringLiteral("Faixa Inicial"), 90);
    grdInutilizacoes->AddColumn(QStringLiteral("NUMERO_FINAL"), QStringLiteral("Faixa Final"), 90);
    grdInutilizacoes->AddColumn(QStringLiteral("MOTIVO"), QStringLiteral("Motivo"), 240);
    grdInutilizacoes->AddColumn(QStringLiteral("DATA_CRIACAO"), QStringLiteral("Data"), 120)
        .SetDisplayFormat(QStringLiteral("dd/mm/yyyy hh:nn"));
    grdInutilizacoes->AddColumn(QStringLiteral("NUMERO_PROTOCOLO"), QStringLiteral("Protocolo"), 130);
    grdInutilizacoes->AddColumn(QStringLiteral("USUARIO_CRIACAO"), QStringLiteral("Usuário"), 80);
    grdInutilizacoes->AddColumn(QStringLiteral("INDICADOR_OPERACAO"), QStringLiteral("Operação"), 75);
    FirstTabField = edtSerie;
}

void TF_Inutilizacao_eDoc::FormShow()
{
    TF_DetailGrid5::FormShow();
    AbreLista();
}

// Closing before the parameter is set and opening again makes this a fresh reading, which
// inutiliza relies on to show the range just voided.
void TF_Inutilizacao_eDoc::AbreLista()
{
    Q_Inutilizacoes->Close();
    Q_Inutilizacoes->ParamByName(u"EMPRESA").SetAsFloat(codigoEmpresa_);
    Q_Inutilizacoes->Open();
}

void TF_Inutilizacao_eDoc::NovaFaixa()
{
    for (ui::Edit* edit : {edtSerie, edtFaixaInicial, edtFaixaFinal, edtMotivo})
        edit->SetText({});
    // The reset follows the emptying of the edits, because a change event raised by SetText would
    // otherwise record an operation for a range not yet begun.
    operacaoDaFaixa_ = -1;
    edtSerie->SetFocus();
}

// Copies the edits as text, leaving their validation to RecusaFaixaInutilizacao. When no operation
// has been recorded the combo's current item is used, so indicadorOperacao does not take the -1
// marker.
nfe::FaixaInutilizacaoNFe TF_Inutilizacao_eDoc::Faixa() const
{
    nfe::FaixaInutilizacaoNFe faixa;
    faixa.codigoEmpresa = codigoEmpresa_;
    faixa.serie = edtSerie->Text();
    faixa.numeroInicial = edtFaixaInicial->Text();
    faixa.numeroFinal = edtFaixaFinal->Text();
    faixa.motivo = edtMotivo->Text();
    faixa.indicadorOperacao = operacaoDaFaixa_ < 0 ? cbOperacao->ItemIndex() : operacaoDaFaixa_;
    return faixa;
}

// Service notes are answered without reading the database. For NF-e a company without a parameter
// row gives an empty text, which is not "M" and so leads to the component road.
QString TF_Inutilizacao_eDoc::Mensageiro() const
{
    if (servico_)
        return QStringLiteral("M");
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("EMPRESA")).SetAsFloat(codigoEmpresa_);
    const std::vector<QVariant> linha =
        data::Database::ByAlias(core::AliasBanco(), QStringLiteral("inutilização"))
            .SelectRow(QStringLiteral("SELECT MENSAGEIRO FROM VORNA_NFE.PARAMETROS WHERE CODIGO_EMPRESA = :EMPRESA"),
                       params);
    return linha.empty() ? QString() : linha[0].toString().trimmed();
}

// Only Yes goes on. The handler adds its heading to errors that inutiliza does not show itself,
// such as one raised while the range is being checked.
void TF_Inutilizacao_eDoc::B_GravaClick()
{
    if (ui::MessageDlg(QStringLiteral("Deseja realmente Inutilizar essa faixa de numeração?"), ui::mtConfirmation,
                       ui::mbYesNo) != ui::mrYes)
        return;
    // A failure before the request (reading the settings) still names the
    // voiding, so the clerk knows which operation stopped.
    try {
        inutiliza();
    } catch (const std::exception& e) {
        throw std::runtime_error(
            (QStringLiteral("Problemas ao Inutilizar numeração!\r") + QString::fromUtf8(e.what())).toStdString());
    }
}

// A refused range returns before any road is chosen. After the request the two roads differ: the
// server road counts a return without an exception as success, while the component road also looks
// at the return code.
void TF_Inutilizacao_eDoc::inutiliza()
{
    const nfe::FaixaInutilizacaoNFe faixa = Faixa();
    if (const QString recusa = nfe::RecusaFaixaInutilizacao(faixa); !recusa.isEmpty()) {
        // The inverted range is recognised by comparing the refusal with its constant text, so
        // that message has to come from kFaixaInvertida to show as a warning.
        ui::MessageDlg(recusa, recusa == nfe::kFaixaInvertida ? ui::mtWarning : ui::mtError, ui::mbOK);
        return;
    }
    try {
        // The messenger is read at each voiding, so a changed setting applies without reopening
        // the window. The reading lies inside the try, so a failure in it is shown by the dialog
        // below.
        if (Mensageiro() == u"M") {
            const nfe::RespostaInutilizacaoServidor r =
                nfe::InutilizarNumeracaoServidor(faixa, servico_, LeConfiguracaoManager(codigoEmpresa_));
            ui::MessageDlg(r.mensagem, ui::mtInformation, ui::mbOK);
        } else {
            // The engine belongs to this block and is released when the block ends, on success,
            // refusal or exception alike.
            const std::unique_ptr<IComponenteNFe> componente = fabricaComponente_(codigoEmpresa_);
            const core::TRetornoManager r = nfe::InutilizarNFeComponente(faixa, *componente);
            ui::MessageDlg(r.codigoRetorno + QStringLiteral(" - ") + r.descricaoRetorno, ui::mtInformation, ui::mbOK);
            // SEFAZ's refusal is only shown: the range stays typed.
            if (r.codigoRetorno.trimmed() != u"102")
                return;
        }
    } catch (const std::exception& e) {
        ui::MessageDlg(QStringLiteral("Problemas ao inutilizar faixa de numeração!\r") + QString::fromUtf8(e.what()),
                       ui::mtError, ui::mbOK);
        // The edits and the recorded operation are left as they are, so a new attempt sends the
        // same range under the same operation.
        return;
    }
    // Reached only once the range is voided, by either road.
    AbreLista();
    NovaFaixa();
}

} // namespace ne::edoc::janelas
