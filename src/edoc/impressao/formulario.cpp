/*
 * Prints notes on paper forms through layouts kept in the database, one job per note, and sets
 * each note to 'A' after its job. ImprimeNotasFormulario drives the run: it opens the note's data
 * sets, finds the layout of its category, builds the report on them, prints it and marks the note.
 * ValidaImpressaoFormulario is a separate step for the caller to run first, since the print loop
 * does not test the situation again. A report reads its rows through pointers into
 * DadosLayoutNota, so that object must outlive it.
 */
#include "edoc/impressao/formulario.h"

#include "core/data_module.h"
#include "edoc/situacao_nota.h"
#include "platform/data/database.h"
#include "platform/data/field.h"
#include "platform/data/params.h"
#include "platform/report/printing.h"
#include "printing/documents/relatorio_modelo.h"

#include <stdexcept>

namespace ne::edoc::impressao {
namespace {

data::Database& BancoDoFormulario()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("impressão de notas em formulário"));
}

// The note's header: the DANFE view's columns, its situation, its order
// category with the layout the category prints with, the documents as
// printed and the load it carries.
const QString kSqlNotaFiscal = QStringLiteral(
    "SELECT V.*, NF.SITUACAO, C.DESCRICAO DESC_CATEGORIA, NVL(C.ID_LAYOUT_NOTA_FISCAL, 0) ID_LAYOUT_NOTA_FISCAL, "
    "VORNA.FORMATA_CNPJ(V.DOCUMENTO_DEST) CNPJ_CPF_DESTINATARIO, VORNA.FORMATA_CNPJ(V.CNPJ_TRANSP) "
    "CNPJ_CPF_TRANSPORTADORA, "
    "(SELECT SUM(S.QUANTIDADE_VOLUMES) FROM VORNA_MAT.NOTA_SAIDA S WHERE S.ID_NOTA_FISCAL = V.ID_NOTA_FISCAL) "
    "QUANTIDADE_VOLUMES, "
    "(SELECT SUM(S.PESO_BRUTO) FROM VORNA_MAT.NOTA_SAIDA S WHERE S.ID_NOTA_FISCAL = V.ID_NOTA_FISCAL) PESO_BRUTO, "
    "(SELECT SUM(S.PESO_LIQUIDO) FROM VORNA_MAT.NOTA_SAIDA S WHERE S.ID_NOTA_FISCAL = V.ID_NOTA_FISCAL) PESO_LIQUIDO "
    "FROM VORNA_NFE.VW_NFE2 V JOIN VORNA_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = V.ID_NOTA_FISCAL "
    "LEFT JOIN VORNA_VEN.CATEGORIA_PEDIDO C ON C.SEQUENCIAL_CATEGORIA_PEDIDO = NF.CATEGORIA "
    "WHERE V.ID_NOTA_FISCAL = :ID_NOTA_FISCAL");
// Its items in order, with the quantity printed so far on the form.
const QString kSqlItemNota = QStringLiteral(
    "SELECT I.*, (SELECT SUM(X.QUANTIDADE) FROM VORNA_NFE.ITEM_NOTA X WHERE X.ID_NOTA_FISCAL = I.ID_NOTA_FISCAL "
    "AND X.ID_ITEM_NOTA <= I.ID_ITEM_NOTA) QUANTIDADE_ACUMULADA "
    "FROM VORNA_NFE.VW_ITEM_NFE2 I WHERE I.ID_NOTA_FISCAL = :ID_NOTA_FISCAL ORDER BY I.NUMERO_ITEM");

// An IVA retention receipt with its supplier, currency, the company's
// retention parameters, the titles it covers and its retention in Spanish
// words.
const QString kSqlComprovanteRetencao = QStringLiteral(
    "SELECT C.*, F.RAZAO_SOCIAL, F.CGC, F.UF, I.DESCRICAO DESCRICAO_INDICE, I.CIFRA, P.NUMERO_AGENTE_RETENCAO, "
    "P.PERCENTUAL_RETENCAO PERCENTUAL_RETENCAO_EMPRESA, P.TEXTO_COMPROVANTE, "
    "VORNA_FIS.PKG_COMPROVANTE_RETENCAO_IVA.RETORNA_TITULOS_COMPROVANTE(:ID_RELACIONAMENTO_RETENCAO_IVA) TITULOS, "
    "VORNA.EXTENSO_ESPANHOL(:TOTAL_RETENCAO) TOTAL_RETENCAO_EXTENSO "
    "FROM VORNA_FIS.COMPROVANTE_RETENCAO_IVA C "
    "JOIN VORNA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = C.CODIGO_FORNECEDOR "
    "LEFT JOIN VORNA_FIN.INDICE I ON I.CODIGO_INDICE = C.CODIGO_INDICE "
    "LEFT JOIN VORNA_FIS.PARAMETRO_RETENCAO_IVA P ON P.CODIGO_EMPRESA = C.CODIGO_EMPRESA "
    "WHERE C.ID_RELACIONAMENTO_RETENCAO_IVA = :ID_RELACIONAMENTO_RETENCAO_IVA");

// Two queries are needed because the retention in words is computed from a bound value: the first
// reads VALOR_RETENCAO, the second receives it as TOTAL_RETENCAO. The receipt's id appears twice
// in the SQL text but is set once, by name.
std::unique_ptr<data::Query> AbreComprovanteRetencao(double idRelacionamento)
{
    data::Params p;
    p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(idRelacionamento);
    const std::vector<QVariant> total = BancoDoFormulario().SelectRow(
        QStringLiteral("SELECT VALOR_RETENCAO FROM VORNA_FIS.COMPROVANTE_RETENCAO_IVA "
                       "WHERE ID_RELACIONAMENTO_RETENCAO_IVA = :ID"),
        p);
    auto q = std::make_unique<data::Query>();
    q->setObjectName(QStringLiteral("Q_Imprime_Comprovante_Retencao"));
    q->SetDatabaseName(core::AliasBanco());
    q->SQL().SetText(kSqlComprovanteRetencao);
    q->ParamByName(u"ID_RELACIONAMENTO_RETENCAO_IVA").SetAsFloat(idRelacionamento);
    // Without a matching receipt, as with the default id 0, `total` is empty and 0 is bound. The
    // query still opens, so a layout that names this data set finds it, with no rows.
    q->ParamByName(u"TOTAL_RETENCAO").SetAsFloat(total.empty() ? 0 : total.front().toDouble());
    q->Open();
    return q;
}

// Shared by the header and the items, so the SQL passed in must have ID_NOTA_FISCAL as its
// parameter, and no other that needs a value. The value has to be set before Open.
std::unique_ptr<data::Query> AbreDaNota(const QString& nome, const QString& sql, double idNotaFiscal)
{
    auto q = std::make_unique<data::Query>();
    q->setObjectName(nome);
    q->SetDatabaseName(core::AliasBanco());
    q->SQL().SetText(sql);
    q->ParamByName(u"ID_NOTA_FISCAL").SetAsFloat(idNotaFiscal);
    q->Open();
    return q;
}

data::Params ComIdNota(double id)
{
    data::Params p;
    p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
    return p;
}

QString NumeroDaNota(data::Query& nota)
{
    return nota.FieldByName(u"NUMERO_DOCUMENTO").AsString();
}

} // namespace

// The queries are opened first because each row source is built on a reference to its query. The
// struct declares them in the same order, so on destruction the row sources go before the queries
// they refer to.
std::unique_ptr<DadosLayoutNota> DadosDoLayout(double idNotaFiscal, double idRelacionamentoRetencaoIva)
{
    auto dados = std::make_unique<DadosLayoutNota>();
    dados->notaFiscal = AbreDaNota(QStringLiteral("Q_NotaFiscal"), kSqlNotaFiscal, idNotaFiscal);
    // QUANTIDADE_ACUMULADA adds up the note's items up to and including the current one:
    // quantities 10, 5 and 3 give 10, 15 and 18.
    dados->itemNota = AbreDaNota(QStringLiteral("Q_ItemNota"), kSqlItemNota, idNotaFiscal);
    dados->comprovanteRetencao = AbreComprovanteRetencao(idRelacionamentoRetencaoIva);
    dados->linhasNota = std::make_unique<report::DataSetRows>(*dados->notaFiscal);
    dados->linhasItens = std::make_unique<report::DataSetRows>(*dados->itemNota);
    dados->linhasComprovante = std::make_unique<report::DataSetRows>(*dados->comprovanteRetencao);
    return dados;
}

std::unique_ptr<report::Report> RelatorioDoLayout(const QByteArray& layout, const QString& descricao,
                                                  DadosLayoutNota& dados)
{
    // Tested before the template is built, so that a layout of another format ends with a message
    // that names it and says what to do.
    if (!printing::EhModeloRelatorio(layout))
        throw report::EReportError(QStringLiteral("O layout %1 não está no formato de relatório deste sistema (um "
                                                  "XML <relatorio>). Layouts de outros geradores de relatório não "
                                                  "são lidos; desenhe o layout de novo.")
                                       .arg(descricao));
    // Resolves each data set name of the template to a row source, ignoring case; an unknown name
    // gives null. The pointers remain owned by `dados`, which is why the caller has to keep it
    // alive while the report is in use.
    auto relatorio = printing::MontaRelatorio(layout, descricao, kDadosNotaFiscal, [&dados](const QString& nome) {
        report::RowSource* linhas = nullptr;
        if (nome.compare(kDadosNotaFiscal, Qt::CaseInsensitive) == 0)
            linhas = dados.linhasNota.get();
        else if (nome.compare(kDadosItemNota, Qt::CaseInsensitive) == 0)
            linhas = dados.linhasItens.get();
        else if (nome.compare(kDadosComprovanteRetencao, Qt::CaseInsensitive) == 0)
            linhas = dados.linhasComprovante.get();
        return linhas;
    });
    // Set after the template is built, so the 180 × 180 mm form replaces whatever paper the layout
    // brought along.
    relatorio->Page().paper = report::PaperSize::Custom(kFormularioLarguraMm, kFormularioAlturaMm);
    return relatorio;
}

// At most one box is shown per call. An empty list warns and falls through to the final return, as
// the later checks find nothing to do. The size is tested before the loop, so 51 notes are refused
// without a query while 50 go on to be read one by one.
bool ValidaImpressaoFormulario(const std::vector<double>& idsNotas, ui::PromptService& prompts)
{
    auto aviso = [&prompts](const QString& texto) {
        prompts.Ask({.text = texto, .icon = ui::mtWarning, .buttons = ui::mbOK, .unattended = ui::mrOk});
    };
    bool valida = true;
    if (idsNotas.empty()) {
        aviso(QStringLiteral("Atenção! Selecione uma nota para prosseguir! "));
        valida = false;
    }
    if (idsNotas.size() > 50) {
        aviso(QStringLiteral("Atenção! Envio não permitido, selecione no máximo 50 Notas"));
        return false;
    }
    for (const double id : idsNotas) {
        const std::vector<QVariant> linha = BancoDoFormulario().SelectRow(
            QStringLiteral("SELECT SITUACAO FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"), ComIdNota(id));
        // A note that no longer exists is treated like one out of typing ('D'). The first such
        // note ends the check, and with it the whole selection is refused.
        if (linha.empty() || linha.front().toString() != u"D") {
            aviso(QStringLiteral("Atenção! Somente é permitido imprimir Notas em Digitação!"));
            return false;
        }
    }
    return valida;
}

// The update does not look at the current situation, so it must be called only for a note whose
// form has been printed.
void SetarNotaImpressa(double idNotaFiscal)
{
    GravaComCommit(QStringLiteral("Problemas ao setar a situação da Nota para Impressa! "),
                   QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = :ID"),
                   ComIdNota(idNotaFiscal));
}

// The count returned is also the position reached: with three notes and the second cancelled, the
// first is already 'A', the answer is 1 and the third is not tried.
int ImprimeNotasFormulario(const std::vector<double>& idsNotas, const QString& impressora, ui::RoadLog& log)
{
    int impressas = 0;
    for (const double id : idsNotas) {
        // The id stands in for the number until the header is read, so that the red line can name
        // the note even when opening its data fails.
        QString numero = QString::number(qlonglong(id));
        try {
            const std::unique_ptr<DadosLayoutNota> dados = DadosDoLayout(id);
            data::Query& nota = *dados->notaFiscal;
            if (nota.Eof())
                throw std::runtime_error("A nota não foi encontrada.");
            numero = NumeroDaNota(nota);
            const double idLayout = nota.FieldByName(u"ID_LAYOUT_NOTA_FISCAL").AsFloat();
            // The header query turns a missing layout into 0, and its left join does the same for
            // a note without a category, so one test covers both. Returning from here, without
            // throwing, shows the box alone and no red line.
            if (idLayout <= 0) {
                log.Ask({.text = QStringLiteral("Layout não cadastrado na Categoria ") +
                                 nota.FieldByName(u"DESC_CATEGORIA").AsString() +
                                 QStringLiteral("! Por favor, verifique!"),
                         .icon = ui::mtError,
                         .buttons = ui::mbOK,
                         .unattended = ui::mrOk});
                return impressas;
            }
            const std::vector<QVariant> layout = BancoDoFormulario().SelectRow(
                QStringLiteral("SELECT DESCRICAO, LAYOUT FROM VORNA_FIS.LAYOUT_NOTA_FISCAL "
                               "WHERE ID_LAYOUT_NOTA_FISCAL = :ID"),
                ComIdNota(idLayout));
            // The category can still hold the id of a layout whose row is gone; without this test
            // the indexing below would read past an empty vector.
            if (layout.empty())
                throw std::runtime_error("O layout da categoria da nota não existe mais.");
            // Declared after `dados`, so it is destroyed first and does not outlast the rows it
            // reads.
            const std::unique_ptr<report::Report> relatorio =
                RelatorioDoLayout(layout[1].toByteArray(), layout[0].toString(), *dados);
            // A false answer is turned into an exception so that a cancelled print takes the same
            // way out as a failed one: logged, not marked, run stopped.
            if (!report::PrintReportOn(*relatorio, {impressora, 1}))
                throw std::runtime_error("A impressão foi cancelada.");
        } catch (const std::exception& e) {
            // The forms after this one in the printer no longer match the
            // notes' numbers: the run stops, the note stays in typing.
            log.Write(QStringLiteral("Nota %1 não impressa: %2").arg(numero, QString::fromUtf8(e.what())),
                      ui::LogColor::Red);
            return impressas;
        }
        // Outside the try because the form is already on paper by now: an exception from the
        // update goes to the caller instead of being logged as a note not printed. The count grows
        // only after the mark is made.
        SetarNotaImpressa(id);
        ++impressas;
    }
    return impressas;
}

} // namespace ne::edoc::impressao
