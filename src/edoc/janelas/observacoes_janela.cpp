// The remarks and sanitary-certificate buttons of both manager windows. The
// remarks editor writes one text into every ticked document of a kind; the
// window picks the kind and the remark shown from the first ticked one.
// Certificates are printed one ticked note after the other, each through
// its print dialog.
#include "edoc/janelas/gerenciador_janela.h"

#include "core/module_roads.h"
#include "core/road_registry.h"
#include "edoc/janelas/selecao_edoc.h"
#include "forms/form_building.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/ui/prompts.h"

namespace ne::edoc::janelas {
namespace {

// The remark of one document, by kind: each branch answers only for the id
// of its own kind, so the query gives the rows of the kind asked for. An id
// of another kind is empty, typed as a number for every database.
const QString kSelectObservacoes = QStringLiteral(
    "SELECT 'ne' TIPO, E.OBSERVACOES_ADICIONAIS OBSERVACOES, E.ID_NOTA_FISCAL, CAST(NULL AS NUMBER) ID_CTE, "
    "CAST(NULL AS NUMBER) ID_MDFE FROM VORNA_MAT.NOTA_ENTRADA E WHERE E.ID_NOTA_FISCAL = :ID_NOTA_FISCAL "
    "UNION ALL SELECT 'ns', S.OBSERVACOES_CORPO, S.ID_NOTA_FISCAL, CAST(NULL AS NUMBER), CAST(NULL AS NUMBER) "
    "FROM VORNA_MAT.NOTA_SAIDA S WHERE S.ID_NOTA_FISCAL = :ID_NOTA_SAIDA "
    "UNION ALL SELECT 'ct', C.OBSERVACOES_GERAIS, CAST(NULL AS NUMBER), C.ID_CTE, CAST(NULL AS NUMBER) "
    "FROM VORNA_FIS.CTE C WHERE C.ID_CTE = :ID_CTE "
    "UNION ALL SELECT 'mdf', M.INFORMACAO_COMPLEMENTAR, CAST(NULL AS NUMBER), CAST(NULL AS NUMBER), M.ID_MDFE "
    "FROM VORNA_FIS.MDFE M WHERE M.ID_MDFE = :ID_MDFE");

// A remark can be changed while the documents are being typed; a cancelled
// note passes too, and the editor shows its remark read-only.
Recusas RecusaObservacoesNFe(data::DataSet& selecao)
{
    int notas = 0;
    bool foraDeDigitacao = false;
    bool cancelada = false;
    for (selecao.First(); !selecao.Eof(); selecao.Next()) {
        ++notas;
        const QString situacao = selecao.FieldByName(u"SITUACAO").AsString().trimmed();
        foraDeDigitacao = foraDeDigitacao || situacao != u"D";
        cancelada = cancelada || situacao == u"C";
    }
    selecao.First();
    if (notas == 0)
        return {QStringLiteral("Selecione uma nota para prosseguir!")};
    if (foraDeDigitacao && !cancelada)
        return {QStringLiteral("Somente é permitido alterar observações de notas fiscais em digitaçao!")};
    return {};
}

Recusas RecusaObservacoesCTe(data::DataSet& selecao)
{
    bool algum = false;
    for (selecao.First(); !selecao.Eof(); selecao.Next()) {
        algum = true;
        if (selecao.FieldByName(u"SITUACAO").AsString().trimmed() != u"D") {
            selecao.First();
            return {QStringLiteral("Somente é permitido alterar observações de conhecimento de transporte em "
                                   "digitaçao!")};
        }
    }
    selecao.First();
    if (!algum)
        return {QStringLiteral("Selecione um conhecimento para prosseguir!")};
    return {};
}

} // namespace

void TF_eDocBase::AbreObservacoes(const QString& parametro, double id, const QString& situacao)
{
    if (!Q_Observacoes) {
        Q_Observacoes = forms::NovaConsulta(this, QStringLiteral("Q_Observacoes"), kSelectObservacoes);
        // The editor's typing stays in memory; only its save writes.
        Q_Observacoes->SetCachedUpdates(true);
        DS_Observacoes = forms::FonteDe(this, Q_Observacoes);
    }
    Q_Observacoes->Close();
    for (const char16_t* nome : {u"ID_NOTA_FISCAL", u"ID_NOTA_SAIDA", u"ID_CTE", u"ID_MDFE"})
        Q_Observacoes->ParamByName(nome).Clear();
    Q_Observacoes->ParamByName(parametro).SetAsFloat(id);
    if (parametro == u"ID_NOTA_FISCAL")
        Q_Observacoes->ParamByName(u"ID_NOTA_SAIDA").SetAsFloat(id);
    Q_Observacoes->Open();
    const QString tipo = Q_Observacoes->IsEmpty() ? QString() : Q_Observacoes->FieldByName(u"TIPO").AsString();
    log_->ShowModal(
        QStringLiteral("Observações"),
        [&] {
            core::Road<IEditorObservacoes>::Get().Edita(this, *this, *DS_Observacoes, tipo, situacao);
            return int(ui::mrOk);
        },
        ui::mrCancel);
    // Whatever was typed and not saved is dropped with the row.
    Q_Observacoes->Close();
}

void TF_eDocBase::observacoes()
{
    Road(QStringLiteral("observacoes"), [this] {
        data::Query* selecao = selecionarNFe();
        if (const Recusas recusas = RecusaObservacoesNFe(*selecao); !recusas.isEmpty())
            Stop(*log_, recusas.join(u'\n'), ui::mtWarning);
        // The first note's remark and situation stand for the selection.
        AbreObservacoes(QStringLiteral("ID_NOTA_FISCAL"), selecao->FieldByName(u"ID_NOTA_FISCAL").AsFloat(),
                        selecao->FieldByName(u"SITUACAO").AsString().trimmed());
    });
}

void TF_eDocBase::btnObservacoesViagemClick()
{
    Road(QStringLiteral("observacoes"), [this] {
        data::Query* selecao = selecionarCTe();
        if (const Recusas recusas = RecusaObservacoesCTe(*selecao); !recusas.isEmpty())
            Stop(*log_, recusas.join(u'\n'), ui::mtWarning);
        // The CT-e's own situation: a note ticked on another tab has no say
        // over whether the CT-e's remark can be changed.
        AbreObservacoes(QStringLiteral("ID_CTE"), selecao->FieldByName(u"ID_CTE").AsFloat(),
                        selecao->FieldByName(u"SITUACAO").AsString().trimmed());
    });
}

void TF_eDocBase::BtnCertificadosClick()
{
    Road(QStringLiteral("certificados"), [this] {
        data::Query* selecao = selecionarNFe();
        if (const Recusas recusas = VerificaSelecaoLista(*selecao, ChecagemLista::Autorizada); !recusas.isEmpty())
            Stop(*log_, recusas.join(u'\n'), ui::mtWarning);
        // The notes first: each print dialog is modal.
        std::vector<std::pair<QString, QVariant>> notasSaida;
        for (selecao->First(); !selecao->Eof(); selecao->Next())
            notasSaida.emplace_back(selecao->FieldByName(u"NUMERO_DOCUMENTO").AsString(),
                                    selecao->FieldByName(u"SEQUENCIAL_NOTA_SAIDA").Value());
        core::IDialogoCertificadoSanitario& certificado = core::Road<core::IDialogoCertificadoSanitario>::Get();
        for (const auto& [numero, saida] : notasSaida) {
            if (saida.isNull()) {
                exibirLog(QStringLiteral("Nota %1 sem nota de saída: certificado não impresso.").arg(numero),
                          ui::LogColor::Red);
                continue;
            }
            log_->ShowModal(
                QStringLiteral("Certificados"),
                [&, notaSaida = saida.toDouble()] {
                    certificado.Abre(this, notaSaida);
                    return int(ui::mrOk);
                },
                ui::mrCancel);
        }
    });
}

} // namespace ne::edoc::janelas
