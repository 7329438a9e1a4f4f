/*
 * Lets the user edit a document's remarks in a modal window and writes the text to entry notes,
 * exit notes, CT-es or an MDF-e. The registered editor gives the form its situation, kind, data
 * source and calling screen before showing it. On saving, the kind picks a destination, the ids
 * come from the screen's selection or the current record, and several documents need a
 * confirmation. All are then written in one transaction, with cancelled ones skipped. Their
 * numbers gather in canceladas_, which the form reports once the write has succeeded.
 */
#include "edoc/observacoes/tf_edoc_observacao.h"

#include "core/data_module.h"
#include "core/road_registry.h"
#include "edoc/i_implements_edoc.h"
#include "platform/data/database.h"
#include "platform/data/datasource.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/ui/db_controls.h"

#include <QTextCursor>

#include <exception>
#include <memory>

namespace ne::edoc::observacoes {

// Where a kind of remark is written: the document's column by its key, how
// its situation and number are read, and the question of several documents
// ("NFe" or "CTe"; empty for the single MDF-e).
struct DestinoObservacao {
    // Must name the parameters :OBSERVACOES and :ID, which gravarObservacoes binds for every kind.
    QString atualiza;
    // Must select the situation first and the number second, because they are read by position.
    QString situacao;
    QString documentos;
};

TF_eDocObservacao::TF_eDocObservacao(QWidget* owner, ui::PromptService& prompts)
    : TF_DetailGrid5(owner, QStringLiteral("F_eDocObservacao")), prompts_(prompts)
{
    SetCaption(QStringLiteral("Observações"));
    resize(560, 330);
    B_Novo->SetVisible(false);
    Label1 = new ui::Label(this, QStringLiteral("Label1"), QStringLiteral("Observações"));
    Label1->SetBounds(8, 48, 120, 16);
    DBMemo1 = new ui::DBMemo(this, QStringLiteral("DBMemo1"));
    DBMemo1->SetBounds(8, 66, 544, 256);
    FirstTabField = DBMemo1;
}

void TF_eDocObservacao::prc_set_dsObservacoes(data::DataSource* dataSource)
{
    // The source is kept as well as bound to the memo, since saving an MDF-e takes the document's
    // id from its current record.
    dataSource_ = dataSource;
    DBMemo1->SetDataSource(dataSource);
    DBMemo1->SetDataField(QStringLiteral("OBSERVACOES"));
}

void TF_eDocObservacao::FormShow()
{
    TF_DetailGrid5::FormShow();
    // The situation has to be set before the form is shown. This locks the memo for a cancelled
    // document; the other selected ones are checked one by one when saving.
    DBMemo1->SetReadOnly(situacao_ == u"C");
    // Puts the cursor after the existing text, so typing adds to it.
    DBMemo1->moveCursor(QTextCursor::End);
}

void TF_eDocObservacao::B_GravaClick()
{
    gravaObservacoes();
    Close();
}

namespace {

const QString kCR = QStringLiteral("\r");

// Entry and exit notes are found by their NF-e, whose situation says
// whether they are cancelled.
const DestinoObservacao kEntrada{
    QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET OBSERVACOES_ADICIONAIS = :OBSERVACOES WHERE ID_NOTA_FISCAL = :ID"),
    QStringLiteral("SELECT SITUACAO, NUMERO_DOCUMENTO FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"),
    QStringLiteral("NFe")};
// Reuses the texts of kEntrada, which therefore has to stay defined above it to be initialised
// first.
const DestinoObservacao kSaida{
    QStringLiteral("UPDATE VORNA_MAT.NOTA_SAIDA SET OBSERVACOES_CORPO = :OBSERVACOES WHERE ID_NOTA_FISCAL = :ID"),
    kEntrada.situacao, kEntrada.documentos};
// CT-e and MDF-e hold situation and number in their own table, so one table serves both
// statements.
const DestinoObservacao kCTe{
    QStringLiteral("UPDATE VORNA_FIS.CTE SET OBSERVACOES_GERAIS = :OBSERVACOES WHERE ID_CTE = :ID"),
    QStringLiteral("SELECT SITUACAO, NUMERO_CTE FROM VORNA_FIS.CTE WHERE ID_CTE = :ID"), QStringLiteral("CTe")};
const DestinoObservacao kMDFe{
    QStringLiteral("UPDATE VORNA_FIS.MDFE SET INFORMACAO_COMPLEMENTAR = :OBSERVACOES WHERE ID_MDFE = :ID"),
    QStringLiteral("SELECT SITUACAO_MDFE, NUMERO_MDFE FROM VORNA_FIS.MDFE WHERE ID_MDFE = :ID"), {}};

// Answers the address of one of the constants above, and gravaObservacoes compares that address to
// tell the kinds apart; returning a copy would break those tests. The match is exact, and any
// other kind gives null.
const DestinoObservacao* DestinoDoTipo(const QString& tipo)
{
    if (tipo == u"ne")
        return &kEntrada;
    if (tipo == u"ns")
        return &kSaida;
    if (tipo == u"ct")
        return &kCTe;
    if (tipo == u"mdf")
        return &kMDFe;
    return nullptr;
}

} // namespace

// Walks the query from first to last and leaves its cursor at the end. A missing query gives no
// keys.
std::vector<double> TF_eDocObservacao::ChavesDaSelecao(data::Query* selecao, const QString& campo) const
{
    std::vector<double> chaves;
    if (!selecao)
        return chaves;
    for (selecao->First(); !selecao->Eof(); selecao->Next())
        chaves.push_back(selecao->FieldByName(campo).AsFloat());
    return chaves;
}

void TF_eDocObservacao::gravaObservacoes()
{
    // Cleared at the start so that a second save does not report documents skipped by an earlier
    // one.
    canceladas_.clear();
    const DestinoObservacao* destino = DestinoDoTipo(tipoObservacao_);
    if (!destino) {
        // A remark of an unknown kind has no document to go to.
        prompts_.Ask({.text = QStringLiteral("Observações não gravadas: o tipo do documento não foi informado."),
                      .icon = ui::mtWarning,
                      .unattended = ui::mrOk});
        return;
    }
    try {
        // The keys are gathered inside the try, so a failure while reading the selection is
        // reported like a failed write.
        std::vector<double> chaves;
        if (destino == &kCTe)
            chaves = ChavesDaSelecao(telaEdoc_ ? telaEdoc_->selecionarCTe() : nullptr, QStringLiteral("ID_CTE"));
        else if (destino == &kMDFe) {
            // An MDF-e has no multiple selection here: the record under the data source is the one
            // written, so there is at most one key and the question below does not arise.
            data::DataSet* atual = dataSource_ ? dataSource_->GetDataSet() : nullptr;
            if (atual && !atual->IsEmpty())
                chaves.push_back(atual->FieldByName(u"ID_MDFE").AsFloat());
        } else
            chaves = ChavesDaSelecao(telaEdoc_ ? telaEdoc_->selecionarNFe() : nullptr, QStringLiteral("ID_NOTA_FISCAL"));
        if (chaves.size() > 1) {
            const QString& doc = destino->documentos;
            const int resposta = prompts_.Ask(
                {.text = QStringLiteral("Atenção! Existe mais de uma %1 selecionada. Esta observação será aplicada em "
                                        "todas %1´s selecionadas.")
                                 .arg(doc) +
                             kCR + QStringLiteral("Cofirma a operação?"),
                 .caption = QStringLiteral("Atenção"),
                 .icon = ui::mtWarning,
                 .buttons = ui::mbYesNo,
                 .defaultButton = ui::mrNo,
                 .unattended = ui::mrNo});
            // Any answer but yes leaves all documents untouched. An unattended run answers no, so
            // it never writes to several at once.
            if (resposta != ui::mrYes)
                return;
        }
        gravarObservacoes(*destino, chaves);
    } catch (const std::exception& e) {
        prompts_.Ask({.text = QStringLiteral("Problemas ao gravar Observações!") + kCR + QString::fromUtf8(e.what()),
                      .icon = ui::mtError,
                      .unattended = ui::mrOk});
        return;
    }
    // Reached only after the write went through, so the documents named here were skipped while
    // the others were saved.
    if (!canceladas_.isEmpty())
        prompts_.Ask({.text = QStringLiteral("Observações não gravadas nos documentos cancelados: ") +
                              canceladas_.join(QStringLiteral(", ")) + u'.',
                      .icon = ui::mtWarning,
                      .unattended = ui::mrOk});
}

void TF_eDocObservacao::gravarObservacoes(const DestinoObservacao& destino, const std::vector<double>& chaves)
{
    // A connection given to the form takes precedence over the one found by alias.
    data::Database& db = database_ ? *database_
                                   : data::Database::ByAlias(core::AliasBanco(), QStringLiteral("observações"));
    // Every line gets a line break, the last one too: "a" and "b" are stored as "a\r\nb\r\n".
    QString texto;
    for (const QString& linha : DBMemo1->Lines())
        texto += linha + QStringLiteral("\r\n");
    // A transaction already open belongs to the caller, who then commits or rolls back; otherwise
    // all documents are saved together or not at all.
    const bool propria = !db.InTransaction();
    if (propria)
        db.StartTransaction();
    try {
        for (double chave : chaves) {
            data::Params params;
            params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(chave);
            // The situation is read again from the database for each document, since the one
            // handed to the form describes only one of them. The text is bound after this query,
            // which names just :ID.
            const std::vector<QVariant> documento = db.SelectRow(destino.situacao, params);
            if (!documento.empty() && documento[0].toString().trimmed() == u"C") {
                // Without a number the key is shown instead. The cast to an integer keeps it
                // readable: as a double, 1234567 would print as 1.23457e+06.
                canceladas_ << (documento[1].isNull() ? QString::number(qint64(chave)) : documento[1].toString());
                continue;
            }
            params.CreateParam(data::ftMemo, QStringLiteral("OBSERVACOES")).SetAsString(texto);
            db.ExecSQL(destino.atualiza, params);
        }
        if (propria)
            db.Commit();
    } catch (...) {
        // After a failure nothing of this run may be reported as skipped. The original exception
        // then goes on to gravaObservacoes, which shows its text.
        canceladas_.clear();
        if (propria && db.InTransaction())
            db.Rollback();
        throw;
    }
}

namespace {

class EditorObservacoes : public IEditorObservacoes {
public:
    void Edita(QWidget* dono, IImplementsEdoc& tela, data::DataSource& observacoes, const QString& tipo,
               const QString& situacao) override
    {
        // All values are set before ShowModal because FormShow reads the situation. The form keeps
        // plain pointers to the screen and the data source, which holds because this call does not
        // return until the window closes.
        ui::FormPtr<TF_eDocObservacao> editor = ui::MakeForm<TF_eDocObservacao>(dono);
        editor->prc_set_situacaoDocumento(situacao);
        editor->prc_set_tipoObservacao(tipo);
        editor->prc_set_dsObservacoes(&observacoes);
        editor->prc_set_telaEdoc(&tela);
        editor->ShowModal();
    }
};

// Registered while the program's static objects are set up, so callers reach the editor through
// IEditorObservacoes without knowing the form.
const core::RoadRegistration<IEditorObservacoes> kEditorObservacoes(std::make_shared<EditorObservacoes>());

} // namespace
} // namespace ne::edoc::observacoes
