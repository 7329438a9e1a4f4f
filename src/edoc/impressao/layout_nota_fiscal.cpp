/*
 * Maintains the invoice print layouts, each a database row with a description and a text template.
 * The list form opens the detail form, which saves the description and can open the template
 * editor; the editor previews against a real note or voucher and writes the template when it
 * closes. The free functions do the database work, each write in a transaction of its own. A row
 * must exist before its template can be saved, because the template is written by an UPDATE, so
 * the detail form saves the description before it opens the editor.
 */
#include "edoc/impressao/layout_nota_fiscal.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "core/u_vorna_desktop.h"
#include "edoc/impressao/formulario.h"
#include "edoc/impressao/impressao_nfe.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/report/exports.h"
#include "forms/form_building.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/ui/dialogs.h"

#include <QDir>

#include <algorithm>

#include <stdexcept>

namespace ne::edoc::impressao {
namespace {

data::Database& BancoDosLayouts()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("layouts de nota fiscal"));
}

// Runs one statement in its own transaction. Any exception rolls it back and is raised again, so
// the forms can show the message and know that nothing was stored.
void GravaSozinho(const QString& sql, data::Params params)
{
    data::Database& db = BancoDosLayouts();
    db.StartTransaction();
    try {
        db.ExecSQL(sql, params);
        db.Commit();
    } catch (...) {
        db.Rollback();
        throw;
    }
}

void Erro(const QString& texto)
{
    ui::MessageDlg(texto, ui::mtError, ui::mbOK);
}

} // namespace

// Returns nullopt only when the row does not exist. A row whose template was not yet saved still
// comes back, with an empty layout.
std::optional<LayoutNotaFiscal> LeLayoutNotaFiscal(double id)
{
    data::Params p;
    p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
    const std::vector<QVariant> l = BancoDosLayouts().SelectRow(
        QStringLiteral("SELECT DESCRICAO, LAYOUT FROM VORNA_FIS.LAYOUT_NOTA_FISCAL WHERE ID_LAYOUT_NOTA_FISCAL = :ID"), p);
    if (l.empty())
        return std::nullopt;
    return LayoutNotaFiscal{id, l[0].toString(), l[1].toByteArray()};
}

// Inserts when the id is zero or negative, otherwise updates, and returns the id the row now has.
// A new row gets its id from the sequence and no template; with id 0 and a sequence value of 57,
// row 57 is inserted and 57 returned. The caller must keep that id, or its next save would insert
// again.
double GravaDescricaoLayout(double id, const QString& descricao)
{
    const bool novo = id <= 0;
    if (novo)
        id = core::ProximoSequencial(QStringLiteral("VORNA_FIS.SQ_LAYOUT_NOTA_FISCAL"));
    data::Params p;
    p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
    p.CreateParam(data::ftString, QStringLiteral("DESCRICAO")).SetAsString(descricao.toUpper());
    GravaSozinho(novo ? QStringLiteral("INSERT INTO VORNA_FIS.LAYOUT_NOTA_FISCAL (ID_LAYOUT_NOTA_FISCAL, DESCRICAO) "
                                       "VALUES (:ID, :DESCRICAO)")
                      : QStringLiteral("UPDATE VORNA_FIS.LAYOUT_NOTA_FISCAL SET DESCRICAO = :DESCRICAO "
                                       "WHERE ID_LAYOUT_NOTA_FISCAL = :ID"),
                 p);
    return id;
}

// Only updates, so the row must have been created by GravaDescricaoLayout beforehand. The bytes
// are bound as a blob, which keeps the template's UTF-8 text as given.
void GravaModeloLayout(double id, const QByteArray& layout)
{
    data::Params p;
    p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
    p.CreateParam(data::ftBlob, QStringLiteral("LAYOUT")).SetValue(layout);
    GravaSozinho(QStringLiteral("UPDATE VORNA_FIS.LAYOUT_NOTA_FISCAL SET LAYOUT = :LAYOUT WHERE ID_LAYOUT_NOTA_FISCAL = :ID"),
                 p);
}

void ExcluiLayout(double id)
{
    data::Params p;
    p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
    GravaSozinho(QStringLiteral("DELETE FROM VORNA_FIS.LAYOUT_NOTA_FISCAL WHERE ID_LAYOUT_NOTA_FISCAL = :ID"), p);
}

// Edits one template as plain text. The form works on its own copy of the layout, and its id
// decides which row FormCloseQuery writes to.
TF_GeradorRelatorios::TF_GeradorRelatorios(QWidget* owner, LayoutNotaFiscal layout)
    : ui::Form(owner, QStringLiteral("RB_Designer")), layout_(std::move(layout))
{
    SetCaption(QStringLiteral("Gerador de Relatórios - ") + layout_.descricao);
    SetPosition(ui::FormPosition::ScreenCenter);
    SetClientSize(760, 560);
    MemoModelo = new ui::Memo(this, QStringLiteral("MemoModelo"));
    MemoModelo->SetBounds(8, 8, 744, 500);
    MemoModelo->SetFixedPitch(true);
    MemoModelo->SetWordWrap(false);
    // Tab types a tab character into the template instead of moving to the next control.
    MemoModelo->SetWantTabs(true);
    MemoModelo->SetText(QString::fromUtf8(layout_.layout));
    // Must follow SetText: the flag is what FormCloseQuery tests, so only edits made after loading
    // may set it.
    MemoModelo->document()->setModified(false);
    auto* rotulo = new ui::Label(this, QStringLiteral("lbNotaFiscal"), QStringLiteral("Nota (código)"));
    rotulo->SetBounds(8, 522, 100, 23);
    edNotaFiscal = new ui::Edit(this, QStringLiteral("edNotaFiscal"));
    edNotaFiscal->SetBounds(110, 520, 110, 23);
    auto* rotuloComprovante =
        new ui::Label(this, QStringLiteral("lbComprovanteRetencao"), QStringLiteral("Comprovante IVA"));
    rotuloComprovante->SetBounds(228, 522, 110, 23);
    edComprovanteRetencao = new ui::Edit(this, QStringLiteral("edComprovanteRetencao"));
    edComprovanteRetencao->SetBounds(340, 520, 110, 23);
    B_Visualizar = new ui::Button(this, QStringLiteral("B_Visualizar"), QStringLiteral("&Visualizar"));
    B_Visualizar->SetBounds(458, 518, 100, 27);
    B_Visualizar->OnClick = [this] { B_VisualizarClick(); };
    B_Fechar = new ui::Button(this, QStringLiteral("B_Fechar"), QStringLiteral("&Fechar"));
    B_Fechar->SetBounds(652, 518, 100, 27);
    // Only asks to close; the question about unsaved changes is left to FormCloseQuery, so closing
    // the window by other means can be guarded by the same code.
    B_Fechar->OnClick = [this] { Close(); };
}

// Renders the text as it stands in the editor, saved or not, with data from the note, the voucher
// or both. It stores nothing, so a change can be tried before it is kept.
void TF_GeradorRelatorios::B_VisualizarClick()
{
    // Text that is not a number converts to 0 and negatives are raised to 0, so blank, "abc" and
    // "-5" all count as not given.
    const auto codigo = [](ui::Edit* campo) { return std::max(0.0, campo->Text().trimmed().toDouble()); };
    const double idNota = codigo(edNotaFiscal);
    const double idComprovante = codigo(edComprovanteRetencao);
    if (idNota <= 0 && idComprovante <= 0) {
        Erro(QStringLiteral("Informe o código da nota fiscal ou do comprovante de retenção para visualizar o layout."));
        return;
    }
    try {
        const std::unique_ptr<DadosLayoutNota> dados = DadosDoLayout(idNota, idComprovante);
        // Only a code that was typed has to be found. A note code of 120 with an empty voucher
        // field checks the note alone, and the voucher may be without data.
        if (idNota > 0 && dados->notaFiscal->Eof())
            throw std::runtime_error(QStringLiteral("A nota fiscal %1 não foi encontrada.").arg(qlonglong(idNota)).toStdString());
        if (idComprovante > 0 && dados->comprovanteRetencao->Eof())
            throw std::runtime_error(QStringLiteral("O comprovante de retenção %1 não foi encontrado.")
                                         .arg(qlonglong(idComprovante))
                                         .toStdString());
        // The template is parsed here, inside the try, so a mistake in it shows as a message and
        // the editor stays open with the text intact.
        const auto relatorio = RelatorioDoLayout(MemoModelo->Text().toUtf8(), layout_.descricao, *dados);
        // The file is named after the note, or after the voucher when no note was given.
        // PastaDaExecucao gives each preview a new folder, so one still open in the viewer is not
        // overwritten.
        const QString arquivo = QDir(PastaDaExecucao())
                                    .filePath(QStringLiteral("layout-%1.pdf").arg(qlonglong(idNota > 0 ? idNota : idComprovante)));
        report::ExportPdf(*relatorio, arquivo);
        if (!core::AbreArquivo(arquivo))
            throw std::runtime_error(QStringLiteral("Não foi possível abrir o arquivo %1.").arg(arquivo).toStdString());
    } catch (const std::exception& e) {
        Erro(QString::fromUtf8(e.what()));
    }
}

// Unmodified text closes without a question. Yes closes only if the save worked, No discards the
// changes, and any other answer, such as Cancel, keeps the form open.
void TF_GeradorRelatorios::FormCloseQuery(bool& canClose)
{
    if (!MemoModelo->document()->isModified())
        return;
    switch (ui::MessageDlg(QStringLiteral("Deseja salvar as alterações?"), ui::mtConfirmation, ui::mbYesNoCancel)) {
    case ui::mrYes:
        try {
            GravaModeloLayout(layout_.id, MemoModelo->Text().toUtf8());
            // Cleared only after the save went through. On an exception the flag stays set and the
            // form stays open, so the text is not lost and the question comes again.
            MemoModelo->document()->setModified(false);
        } catch (const std::exception& e) {
            Erro(QString::fromUtf8(e.what()));
            canClose = false;
        }
        break;
    case ui::mrNo:
        break;
    default:
        canClose = false;
    }
}

// Edits one layout's description; an id of 0 means a new layout, whose code field stays blank
// until the first save. The code is read-only because the sequence assigns it.
TF_LayoutNotaFiscalDetalhe::TF_LayoutNotaFiscalDetalhe(QWidget* owner, double id)
    : ui::Form(owner, QStringLiteral("F_LayoutNotaFiscalDetalhe")), id_(id)
{
    SetCaption(QStringLiteral("Detalhes Layout Nota Fiscal"));
    SetPosition(ui::FormPosition::ScreenCenter);
    SetClientSize(420, 150);
    auto* lbCodigo = new ui::Label(this, QStringLiteral("lbCodigo"), QStringLiteral("Código"));
    lbCodigo->SetBounds(12, 14, 80, 23);
    edCodigo = new ui::Edit(this, QStringLiteral("edCodigo"));
    edCodigo->SetBounds(96, 12, 90, 23);
    edCodigo->SetReadOnly(true);
    auto* lbDescricao = new ui::Label(this, QStringLiteral("lbDescricao"), QStringLiteral("Descrição"));
    lbDescricao->SetBounds(12, 46, 80, 23);
    edDescricao = new ui::Edit(this, QStringLiteral("edDescricao"));
    edDescricao->SetBounds(96, 44, 310, 23);
    edDescricao->SetCharCase(ui::CharCase::Upper);
    edDescricao->SetMaxLength(40);
    auto* grupo = new ui::GroupBox(this, QStringLiteral("GroupBoxLayout"), QStringLiteral("Layout"));
    grupo->SetBounds(12, 76, 200, 60);
    B_AbrirArquivo = new ui::Button(grupo, QStringLiteral("B_AbrirArquivo"), QStringLiteral("A&brir Arquivo"));
    B_AbrirArquivo->SetBounds(12, 22, 120, 27);
    B_AbrirArquivo->OnClick = [this] { B_AbrirArquivoClick(); };
    B_Grava = new ui::Button(this, QStringLiteral("B_Grava"), QStringLiteral("&Grava"));
    B_Grava->SetBounds(226, 108, 86, 27);
    // Closes with mrOk only when the save succeeded. After a failure the form stays open with the
    // typed text, so it can be corrected.
    B_Grava->OnClick = [this] {
        if (GravaDescricao())
            SetModalResult(ui::mrOk);
    };
    B_Fechar = new ui::Button(this, QStringLiteral("B_Fechar"), QStringLiteral("&Fechar"));
    B_Fechar->SetBounds(320, 108, 86, 27);
    B_Fechar->OnClick = [this] { Close(); };
    // The condition keeps the database out of it for a new layout, and the fields are filled only
    // when a row was found.
    if (const std::optional<LayoutNotaFiscal> layout = id_ > 0 ? LeLayoutNotaFiscal(id_) : std::nullopt) {
        edCodigo->SetText(QString::number(qlonglong(id_)));
        edDescricao->SetText(layout->descricao);
    }
}

// Returns true only when the row is stored. It reports its own errors, so callers just stop on
// false.
bool TF_LayoutNotaFiscalDetalhe::GravaDescricao()
{
    const QString descricao = edDescricao->Text().trimmed();
    if (descricao.isEmpty()) {
        Erro(QStringLiteral("É necessário preencher o campo Descrição! Por favor, verifique!"));
        return false;
    }
    try {
        // Keeping the returned id is what turns the next save into an update: the first save
        // changes 0 into, say, 57, and the second updates row 57.
        id_ = GravaDescricaoLayout(id_, descricao);
    } catch (const std::exception& e) {
        Erro(QString::fromUtf8(e.what()));
        return false;
    }
    edCodigo->SetText(QString::number(qlonglong(id_)));
    return true;
}

void TF_LayoutNotaFiscalDetalhe::B_AbrirArquivoClick()
{
    // Saves first so that id_ names an existing row; without it a new layout would open the editor
    // with id 0 and its template would have no row to go to. A blank description therefore also
    // keeps the editor from opening.
    if (!GravaDescricao())
        return;
    // A layout without a template yet opens empty, named after the layout.
    TF_GeradorRelatorios designer(
        this, LeLayoutNotaFiscal(id_).value_or(LayoutNotaFiscal{id_, edDescricao->Text().trimmed().toUpper(), {}}));
    // The editor is a local object, so it and its unsaved text are gone when this modal call has
    // returned and the method ends.
    designer.ShowModal();
}

// Lists the layouts by description. The constructor only sets up the query and the grid; FormShow
// opens the query, and the buttons work on its current row.
TF_LayoutNotaFiscal::TF_LayoutNotaFiscal(QWidget* owner) : ui::Form(owner, QStringLiteral("F_LayoutNotaFiscal"))
{
    SetCaption(QStringLiteral("Layout Nota Fiscal"));
    SetPosition(ui::FormPosition::ScreenCenter);
    SetClientSize(520, 360);
    Q_Layouts = forms::NovaConsulta(this, QStringLiteral("Q_Layouts"),
                                    QStringLiteral("SELECT ID_LAYOUT_NOTA_FISCAL, DESCRICAO FROM "
                                                   "VORNA_FIS.LAYOUT_NOTA_FISCAL ORDER BY DESCRICAO"));
    grdLayouts = new ui::DBGrid(this, QStringLiteral("grdLayouts"), forms::FonteDe(this, Q_Layouts));
    grdLayouts->SetBounds(8, 8, 504, 304);
    grdLayouts->SetReadOnly(true);
    grdLayouts->AddColumn(QStringLiteral("ID_LAYOUT_NOTA_FISCAL"), QStringLiteral("Código"), 80);
    grdLayouts->AddColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 380);
    // A double click does the same as the Altera button, including its check for an empty list.
    grdLayouts->OnDblClick = [this] { B_AlteraClick(); };
    B_Novo = new ui::Button(this, QStringLiteral("B_Novo"), QStringLiteral("&Novo"));
    B_Novo->SetBounds(8, 322, 90, 27);
    B_Novo->OnClick = [this] { B_NovoClick(); };
    B_Altera = new ui::Button(this, QStringLiteral("B_Altera"), QStringLiteral("&Altera"));
    B_Altera->SetBounds(104, 322, 90, 27);
    B_Altera->OnClick = [this] { B_AlteraClick(); };
    B_Exclui = new ui::Button(this, QStringLiteral("B_Exclui"), QStringLiteral("&Exclui"));
    B_Exclui->SetBounds(200, 322, 90, 27);
    B_Exclui->OnClick = [this] { B_ExcluiClick(); };
    B_Sair = new ui::Button(this, QStringLiteral("B_Sair"), QStringLiteral("&Sair"));
    B_Sair->SetBounds(422, 322, 90, 27);
    B_Sair->OnClick = [this] { Close(); };
}

// Closing before opening makes the query run again, so each showing of the form lists the current
// rows.
void TF_LayoutNotaFiscal::FormShow()
{
    Q_Layouts->Close();
    Q_Layouts->Open();
}

// Shared by new and change, with 0 for a new layout. The list is read again whatever the detail
// form returned, because opening the template editor there saves the description even if the clerk
// then leaves with Fechar.
void TF_LayoutNotaFiscal::Edita(double id)
{
    TF_LayoutNotaFiscalDetalhe detalhe(this, id);
    detalhe.ShowModal();
    Q_Layouts->Close();
    Q_Layouts->Open();
}

void TF_LayoutNotaFiscal::B_NovoClick()
{
    Edita(0);
}

void TF_LayoutNotaFiscal::B_AlteraClick()
{
    // An empty list has no current row to take an id from.
    if (Q_Layouts->IsEmpty())
        return;
    Edita(Q_Layouts->FieldByName(u"ID_LAYOUT_NOTA_FISCAL").AsFloat());
}

// Blocks until the list is closed. The form lives on the stack, so nothing is left for the caller
// to release.
void MostraLayoutsNotaFiscal(QWidget* dono)
{
    TF_LayoutNotaFiscal layouts(dono);
    layouts.ShowModal();
}

void TF_LayoutNotaFiscal::B_ExcluiClick()
{
    if (Q_Layouts->IsEmpty())
        return;
    // Anything but an explicit Yes, including closing the question, leaves the row alone.
    if (ui::MessageDlg(QStringLiteral("Deseja excluir registro?"), ui::mtConfirmation, ui::mbYesNo) != ui::mrYes)
        return;
    try {
        ExcluiLayout(Q_Layouts->FieldByName(u"ID_LAYOUT_NOTA_FISCAL").AsFloat());
    } catch (const std::exception& e) {
        Erro(QString::fromUtf8(e.what()));
    }
    // Runs after a failed delete too, so the grid shows what the database really holds.
    Q_Layouts->Close();
    Q_Layouts->Open();
}

} // namespace ne::edoc::impressao
