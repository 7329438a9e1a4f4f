/*
 * Lets a clerk void a range of CT-e numbers for one emitter and lists the emitter's ranges that
 * already have a protocol. The constructor only builds the controls and the query; FormShow then
 * settles the emitter, either the preset one or the chosen company's own carrier. Both ways end in
 * edtEmitenteExit, which turns the typed code into idEmitente_ and reads the list again, so the
 * code in the edit is what decides. B_GravaClick asks for confirmation and inutiliza runs the
 * checks, sends the range to the server and refreshes the list.
 */
#include "edoc/janelas/inutilizacao_cte_janela.h"

#include "core/data_module.h"
#include "edoc/cte/inutilizacao_cte.h"
#include "forms/form_building.h"
#include "forms/pesquisa_global.h"
#include "platform/data/database.h"
#include "platform/data/datasource.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"

#include <stdexcept>

namespace ne::edoc::janelas {
namespace {

// The carrier entities of the company that issue CT-e.
const QString kEmitentes = QStringLiteral(
    "SELECT E.ID_ENTIDADE, E.CODIGO_ENTIDADE, E.NOME FROM VORNA_VEN.ENTIDADE E WHERE EXISTS (SELECT 1 FROM "
    "VORNA_VEN.TRANSPORTADORA T WHERE T.ID_ENTIDADE = E.ID_ENTIDADE AND T.GERAR_CONHECIMENTO_TRANSPORTE = 1)");

// The company's own carrier: the one whose CNPJ is the company's. Kept
// between openings, as the last company chosen's.
double emitenteDefault = 0;

data::Database& BancoInutilizacaoCTe()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("inutilização de CT-e"));
}

// The label's name comes from the edit's by dropping its first three letters, so "edtSerie" gives
// "lblSerie"; a name passed here needs such a prefix. The label sits at topo and the edit 18
// pixels below it.
ui::Edit* CampoInutilizacaoCTe(QWidget* pai, const QString& nome, const QString& rotulo, int esquerda, int topo, int largura,
                int tamanho)
{
    (new ui::Label(pai, QStringLiteral("lbl") + nome.mid(3), rotulo))->SetBounds(esquerda, topo, largura, 16);
    auto* edit = new ui::Edit(pai, nome);
    edit->SetBounds(esquerda, topo + 18, largura, 22);
    edit->SetMaxLength(tamanho);
    return edit;
}

} // namespace

// Nothing here opens the list, since idEmitente_ is still 0; that waits for FormShow. The company
// combo is filled here already because FormShow needs the chosen company to look for its carrier.
TF_Inutilizacao_CTe::TF_Inutilizacao_CTe(QWidget* owner, double codigoEmpresa, double emitente)
    : TF_DetailGrid5(owner, QStringLiteral("F_Inutilizacao_CTe")), emitentePreset_(emitente)
{
    SetCaption(QStringLiteral("Inutilização CTe"));
    resize(900, 480);
    B_Novo->SetVisible(false);
    B_Grava->SetCaption(QStringLiteral("&Inutilizar"));
    B_Grava->SetHint(QStringLiteral("Inutiliza faixa de numeração"));

    auto* painel = new ui::Panel(this, QStringLiteral("pnlFaixa"));
    painel->SetAlign(ui::Align::Top);
    painel->SetHeight(104);
    (new ui::Label(painel, QStringLiteral("lblEmpresa"), QStringLiteral("Empresa")))->SetBounds(10, 4, 300, 16);
    cbEmpresa = new ui::ComboBox(painel, QStringLiteral("cbEmpresa"));
    cbEmpresa->SetBounds(10, 22, 380, 22);
    QStringList nomes;
    for (const std::vector<QVariant>& linha :
         BancoInutilizacaoCTe().SelectRows(QStringLiteral("SELECT E.CODIGO_EMPRESA, E.RAZAO_SOCIAL FROM VORNA_FIS.EMPRESA E WHERE "
                                           "E.CODIGO_EMPRESA IN (SELECT P.CODIGO_EMPRESA FROM VORNA.EMPRESAS_PERMITIDAS P) "
                                           "ORDER BY E.CODIGO_EMPRESA"),
                            {})) {
        // The code and its caption are added in the same pass, so position i of empresas_ is item
        // i of the combo. EmpresaEscolhida relies on this, and sorting or filtering one without
        // the other would void numbers under the wrong company.
        empresas_.push_back(linha[0].toDouble());
        // The code is padded to two digits: company 3 shows as "(03) " and its name, company 120
        // as "(120) " and its name.
        nomes << QStringLiteral("(%1) %2").arg(linha[0].toLongLong(), 2, 10, QLatin1Char('0')).arg(linha[1].toString());
    }
    cbEmpresa->SetItems(nomes);
    // Only permitted companies are in the list, so a codigoEmpresa outside it matches nothing and
    // this loop selects no item.
    for (size_t i = 0; i < empresas_.size(); ++i)
        if (empresas_[i] == codigoEmpresa)
            cbEmpresa->SetItemIndex(int(i));
    // The list is first read for the emitter still in force. If the new company has a carrier,
    // setarEmitenteDefault reads it again by way of edtEmitenteExit; if it has none, the emitter
    // stays as it was.
    cbEmpresa->OnCloseUp = [this] {
        AbreLista();
        setarEmitenteDefault();
    };

    edtEmitente = CampoInutilizacaoCTe(painel, QStringLiteral("edtEmitente"), QStringLiteral("Emitente"), 400, 4, 80, 10);
    edtEmitente->OnExit = [this] { edtEmitenteExit(); };
    sbEmitente = new ui::Button(painel, QStringLiteral("sbEmitente"), QStringLiteral("..."));
    sbEmitente->SetBounds(484, 22, 26, 22);
    sbEmitente->SetHint(QStringLiteral("Pesquisa (F3)"));
    sbEmitente->OnClick = [this] { sbEmitenteClick(); };
    forms::LigaF3(edtEmitente, sbEmitente);
    lblNomeEmitente = new ui::Label(painel, QStringLiteral("lblNomeEmitente"), QString());
    lblNomeEmitente->SetBounds(516, 26, 370, 16);

    edtSerie = CampoInutilizacaoCTe(painel, QStringLiteral("edtSerie"), QStringLiteral("Série"), 10, 52, 50, 3);
    edtFaixaInicial = CampoInutilizacaoCTe(painel, QStringLiteral("edtFaixaInicial"), QStringLiteral("Faixa Inicial"), 70, 52, 90, 9);
    edtFaixaFinal = CampoInutilizacaoCTe(painel, QStringLiteral("edtFaixaFinal"), QStringLiteral("Faixa Final"), 170, 52, 90, 9);
    // Only the first 60 characters of a reason are kept with the range.
    edtMotivo = CampoInutilizacaoCTe(painel, QStringLiteral("edtMotivo"), QStringLiteral("Motivo"), 270, 52, 500, 60);

    Q_Inutilizacoes = new data::Query(this);
    Q_Inutilizacoes->setObjectName(QStringLiteral("Q_Inutilizacoes"));
    Q_Inutilizacoes->SetDatabaseName(core::AliasBanco());
    // The filter is the emitter alone, without the company, and a range without a protocol is left
    // out. The id in the ordering settles ties between equal dates.
    Q_Inutilizacoes->SQL().SetText(QStringLiteral(
        "SELECT I.ID_CTE_INUTILIZACAO, I.SERIE, I.NUMERO_INICIAL, I.NUMERO_FINAL, SUBSTR(I.MOTIVO, 1, 250) MOTIVO, "
        "I.DATA_CRIACAO, I.NUMERO_PROTOCOLO, I.USUARIO_CRIACAO FROM VORNA_FIS.CTE_INUTILIZACAO I "
        "WHERE I.ID_ENTIDADE_EMIT = :EMITENTE AND I.NUMERO_PROTOCOLO IS NOT NULL "
        "ORDER BY I.DATA_CRIACAO DESC, I.ID_CTE_INUTILIZACAO DESC"));
    DS_Inutilizacoes = new data::DataSource(this);
    DS_Inutilizacoes->SetDataSet(Q_Inutilizacoes);
    grdInutilizacoes = new ui::DBGrid(this, QStringLiteral("grdInutilizacoes"), DS_Inutilizacoes);
    grdInutilizacoes->SetAlign(ui::Align::Client);
    grdInutilizacoes->SetReadOnly(true);
    grdInutilizacoes->AddColumn(QStringLiteral("SERIE"), QStringLiteral("Série"), 50);
    grdInutilizacoes->AddColumn(QStringLiteral("NUMERO_INICIAL"), QStringLiteral("Faixa Inicial"), 90);
    grdInutilizacoes->AddColumn(QStringLiteral("NUMERO_FINAL"), QStringLiteral("Faixa Final"), 90);
    grdInutilizacoes->AddColumn(QStringLiteral("MOTIVO"), QStringLiteral("Motivo"), 250);
    grdInutilizacoes->AddColumn(QStringLiteral("DATA_CRIACAO"), QStringLiteral("Data"), 120)
        .SetDisplayFormat(QStringLiteral("dd/mm/yyyy hh:nn"));
    grdInutilizacoes->AddColumn(QStringLiteral("NUMERO_PROTOCOLO"), QStringLiteral("Protocolo"), 130);
    grdInutilizacoes->AddColumn(QStringLiteral("USUARIO_CRIACAO"), QStringLiteral("Usuário"), 80);
    FirstTabField = edtEmitente;
}

// With a preset emitter the entity id is turned into its code, put in the edit and resolved as if
// typed, and the focus goes on to the series. This way skips setarEmitenteDefault, so
// emitenteDefault keeps the value it had before.
void TF_Inutilizacao_CTe::FormShow()
{
    TF_DetailGrid5::FormShow();
    if (emitentePreset_ > 0) {
        const std::vector<QVariant> linha = forms::PrimeiraLinhaDosNomeados(
            QStringLiteral("SELECT CODIGO_ENTIDADE FROM VORNA_VEN.ENTIDADE WHERE ID_ENTIDADE = :ID"),
            {{"ID", emitentePreset_}});
        // If the entity is not found the edit keeps its text, and edtEmitenteExit resolves
        // whatever is there.
        if (!linha.empty())
            edtEmitente->SetText(linha[0].toString());
        edtEmitenteExit();
        edtSerie->SetFocus();
        return;
    }
    setarEmitenteDefault();
}

// Gives 0 when no item is chosen (index -1) or the index lies beyond empresas_, so callers can
// pass the result on without testing the index.
double TF_Inutilizacao_CTe::EmpresaEscolhida() const
{
    const int i = cbEmpresa->ItemIndex();
    return i >= 0 && size_t(i) < empresas_.size() ? empresas_[size_t(i)] : 0;
}

// Matches the company to a carrier by tax number, among the entities of kEmitentes only. The value
// is cleared first, so a company without a carrier leaves emitenteDefault at 0, which inutiliza
// later turns into gravaEmpresa = false.
void TF_Inutilizacao_CTe::setarEmitenteDefault()
{
    emitenteDefault = 0;
    const std::vector<QVariant> linha = forms::PrimeiraLinhaDosNomeados(
        QStringLiteral("SELECT X.ID_ENTIDADE, X.CODIGO_ENTIDADE FROM (") + kEmitentes +
            QStringLiteral(") X JOIN VORNA_VEN.ENTIDADE E ON E.ID_ENTIDADE = X.ID_ENTIDADE JOIN VORNA_FIS.EMPRESA EM "
                           "ON VORNA.SO_NUMERO(EM.CGC) = VORNA.SO_NUMERO(E.CPF_CNPJ) WHERE EM.CODIGO_EMPRESA = :EMPRESA"),
        {{"EMPRESA", EmpresaEscolhida()}});
    if (linha.empty())
        return;
    emitenteDefault = linha[0].toDouble();
    idEmitente_ = emitenteDefault;
    // A code already typed is kept. With "57" in the edit and a default carrier of code 12, the
    // text stays "57" and edtEmitenteExit sets idEmitente_ to the entity of 57, replacing the
    // default assigned above; with an empty edit or "0", it becomes 12.
    if (edtEmitente->Text().trimmed().isEmpty() || edtEmitente->Text().trimmed() == u"0")
        edtEmitente->SetText(linha[1].toString());
    edtEmitenteExit();
}

// The lookup goes through kEmitentes, so the code of an entity that does not issue CT-e is treated
// as unknown. Blank or non-numeric text converts to 0. When no row is found the id becomes 0 and
// the name is emptied, so the previous emitter cannot linger behind a wrong code.
void TF_Inutilizacao_CTe::edtEmitenteExit()
{
    const std::vector<QVariant> linha = forms::PrimeiraLinhaDosNomeados(
        QStringLiteral("SELECT X.ID_ENTIDADE, X.NOME FROM (") + kEmitentes +
            QStringLiteral(") X WHERE X.CODIGO_ENTIDADE = :CODIGO"),
        {{"CODIGO", edtEmitente->Text().trimmed().toDouble()}});
    idEmitente_ = linha.empty() ? 0 : linha[0].toDouble();
    lblNomeEmitente->SetCaption(linha.empty() ? QString() : linha[1].toString());
    AbreLista();
}

void TF_Inutilizacao_CTe::sbEmitenteClick()
{
    edtEmitente->SetFocus();
    const QVariant escolhido = forms::F_PesquisaGlobal5->Open(
        QStringLiteral("SELECT X.CODIGO_ENTIDADE \"Emitente\", X.NOME \"Razão Social\", X.ID_ENTIDADE FROM (") +
            kEmitentes + QStringLiteral(") X ORDER BY X.NOME"),
        3, 2, 3, forms::pgWordSearch);
    // The search returns an entity id while the edit holds a code, hence the second lookup. With a
    // null result the text is left alone, and the emitter is still resolved again below.
    if (!escolhido.isNull()) {
        const std::vector<QVariant> linha = forms::PrimeiraLinhaDosNomeados(
            QStringLiteral("SELECT CODIGO_ENTIDADE FROM VORNA_VEN.ENTIDADE WHERE ID_ENTIDADE = :ID"),
            {{"ID", escolhido.toDouble()}});
        if (!linha.empty())
            edtEmitente->SetText(linha[0].toString());
    }
    edtEmitenteExit();
}

// The query is closed before its parameter changes and then opened again, so calling this also
// serves to show rows recorded since the last reading.
void TF_Inutilizacao_CTe::AbreLista()
{
    Q_Inutilizacoes->Close();
    Q_Inutilizacoes->ParamByName(u"EMITENTE").SetAsFloat(idEmitente_);
    Q_Inutilizacoes->Open();
}

// Any answer but Yes leaves everything as typed. Errors of the server request are shown inside
// inutiliza and do not reach the handler here.
void TF_Inutilizacao_CTe::B_GravaClick()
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

// The checks run before anything is sent, and each refusal returns with the edits untouched.
// Numbers and series go as the text typed, so it is the check that judges blanks and bad digits.
void TF_Inutilizacao_CTe::inutiliza()
{
    cte::FaixaInutilizacaoCTe faixa;
    faixa.codigoEmpresa = EmpresaEscolhida();
    faixa.idEmitente = idEmitente_;
    faixa.serie = edtSerie->Text();
    faixa.numeroInicial = edtFaixaInicial->Text();
    faixa.numeroFinal = edtFaixaFinal->Text();
    faixa.motivo = edtMotivo->Text();
    // This tells whether the last company looked up had a carrier of its own; it does not compare
    // that carrier with the emitter typed.
    faixa.gravaEmpresa = emitenteDefault != 0;
    bool aviso = false;
    // An empty text means the range is accepted. The flag only chooses between the warning and the
    // error icon; the range is turned down in both cases.
    if (const QString recusa = cte::RecusaFaixaInutilizacaoCTe(faixa, &aviso); !recusa.isEmpty()) {
        ui::MessageDlg(recusa, aviso ? ui::mtWarning : ui::mtError, ui::mbOK);
        return;
    }
    // Here acceptance is the absence of a value, unlike the check above, where it is an empty
    // text.
    if (const std::optional<QString> recusa = cte::RecusaEmpresaInutilizacaoCTe(faixa.codigoEmpresa)) {
        ui::MessageDlg(*recusa, ui::mtError, ui::mbOK);
        return;
    }
    try {
        const cte::RespostaInutilizacaoCTe r = cte::InutilizarCTeServidor(faixa);
        ui::MessageDlg(r.mensagem, ui::mtInformation, ui::mbOK);
    } catch (const std::exception& e) {
        ui::MessageDlg(QStringLiteral("Problemas ao inutilizar faixa de numeração!\r") + QString::fromUtf8(e.what()),
                       ui::mtError, ui::mbOK);
        // Leaving here skips the clearing below, so the clerk can correct the range or try it
        // again.
        return;
    }
    // Company and emitter are kept, so another range of the same carrier can follow at once.
    for (ui::Edit* edit : {edtSerie, edtFaixaInicial, edtFaixaFinal, edtMotivo})
        edit->SetText({});
    AbreLista();
}

} // namespace ne::edoc::janelas
