/*
 * Keeps a table of the steps a stored invoice still owes and carries them out from there.
 * RegistraEtapasPendentes writes one row per step, EtapasPendentes reads them back in running
 * order, and ConcluiEtapasPendentes runs close, backup and confirmation and deletes their rows. A
 * row is deleted only once its step has returned, so a run stopped between the two meets a step
 * whose effect may already exist. The close tests the invoice's state for that, and the
 * confirmation tests its own history and accepts SEFAZ's duplicate answer.
 */
#include "xml_import/importacao_pendente.h"

#include "xml_import/consultas_importacao.h"

#include "core/u_vorna_db.h"
#include "edoc/componentes_fiscais.h"
#include "edoc/retornos_sefaz.h"
#include "entry_invoice/closing/fechamento_nota.h"
#include "entry_invoice/workbench/importacao_xml_roads.h"
#include "entry_invoice/workbench/multi_cte_roads.h"
#include "platform/data/database.h"
#include "platform/data/unit_of_work.h"
#include "platform/ui/prompts.h"
#include "platform/util/abort.h"

#include <QRegularExpression>

namespace ne::xml_import {
namespace {

// EtapasPendentes filters and sorts by this list, so a stored step missing here would never be
// reported as owed, though NotaDeImportacaoPendente would still count its row. The order has to
// match the sequence of blocks in ConcluiEtapasPendentes.
const QStringList kOrdem{kEtapaFechamento, kEtapaBackup, kEtapaConfirmacao};

QString NomeDaEtapa(const QString& etapa)
{
    if (etapa == kEtapaFechamento)
        return QStringLiteral("fechamento da nota");
    if (etapa == kEtapaBackup)
        return QStringLiteral("cópia do XML para a pasta de backup");
    // Every name but the two above ends here, so a new step needs a branch of its own or the clerk
    // reads it as the confirmation.
    return QStringLiteral("confirmação da operação");
}

const QString kApagaEtapa = QStringLiteral(
    "DELETE FROM VORNA_MAT.NOTA_ENTRADA_ETAPA_IMPORTACAO WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQ AND ETAPA = :ETAPA");

// Leaves the commit to the caller, which lets a step be struck in the same unit of work as other
// writes. Deleting a step the invoice does not owe removes no row and does no harm.
void ApagaEtapa(data::Database& db, double sequencial, const QString& etapa)
{
    data::Params p = ParametrosDe({{"SEQ", sequencial}, {"ETAPA", etapa}});
    db.ExecSQL(kApagaEtapa, p);
}

// Struck off in a commit of its own, right after the step succeeded.
void ConcluiEtapa(double sequencial, const QString& etapa)
{
    data::Database& db = BancoImportacao();
    data::UnitOfWork unidade(db);
    ApagaEtapa(db, sequencial, etapa);
    unidade.Commit();
}

struct NotaGravada {
    QString numero;
    QString chave;
    double empresa = 0;
    QString situacao;
};

// The column order of the query is what l[0] to l[3] rely on. An unknown sequential gives the
// empty record, whose situation is not 'A', so no close is run for it.
NotaGravada LeNota(double sequencial)
{
    const auto linhas = LinhasDe(QStringLiteral("SELECT NOTA_ENTRADA, CHAVE_ACESSO_NFE, CODIGO_EMPRESA, SITUACAO FROM "
                                                "VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQ"),
                                 {{"SEQ", sequencial}});
    if (linhas.empty())
        return {};
    const auto& l = linhas.front();
    // The number goes through qint64 to be printed with all its digits: QString::number of the
    // double 1234567 would give "1.23457e+06".
    return {QString::number(qint64(NumeroDe(l[0]))), TextoDe(l[1]), NumeroDe(l[2]), TextoDe(l[3])};
}

// The recipient's confirmation of the operation (event 210200). SEFAZ keeps
// one per key: a duplicate answer means an earlier attempt reached it and
// only its record here was lost, so it is recorded now and not sent again.
void ConfirmaRecebimento(const NotaGravada& nota, const ConclusaoImportacao& conclusao)
{
    data::Database& db = BancoImportacao();
    const double sequencial = conclusao.sequencial;
    // A manifest already in the history settles the step without calling SEFAZ. This function
    // writes that row and strikes the step in one commit, so a row found here is not its own
    // half-finished work.
    if (!LinhasDe(QStringLiteral("SELECT 1 FROM VORNA_NFE.HISTORICO_MANIFESTO WHERE EVENTO = '1' AND CHAVE_ACESSO = :C"),
                  {{"C", nota.chave}})
             .empty()) {
        ConcluiEtapa(sequencial, kEtapaConfirmacao);
        return;
    }
    std::unique_ptr<net::SefazClient> componente = edoc::CriaComponenteNFe(nota.empresa);
    const auto empresa = LinhasDe(QStringLiteral("SELECT CGC FROM VORNA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :E"),
                                  {{"E", nota.empresa}});
    QString cnpj = empresa.empty() ? conclusao.cnpjDestinatario : TextoDe(empresa.front()[0]);
    // Only digits are sent: "12.345.678/0001-95" becomes "12345678000195".
    cnpj.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    // The zone obtained from the component's UF serves both to express the event's time and as an
    // argument of the call, so the two agree.
    const QString fuso = edoc::RetornaFusoHorario(componente->UF());
    const QString dataHora = edoc::DataHoraNoFuso(core::DataHoraServidor(), fuso);
    const QString resposta = QString::fromUtf8(componente->EnviarManifestacaoDestinatario(
        1, nota.chave, cnpj, QStringLiteral("Confirmação"), dataHora, 1, fuso, QStringLiteral("91")));
    // At this point SEFAZ has answered but nothing is recorded here. If the run stops now the step
    // stays owed, and the next run sends the event again and gets the duplicate answer.
    if (conclusao.antesDaEtapa)
        conclusao.antesDaEtapa(QStringLiteral("confirmacao respondida"));
    // The event's own status decides, not the batch's ("128: lote processado").
    const core::TRetornoManager retorno = edoc::LerRetornoEvento(resposta);
    // The outer code counts only when the answer carries no event status. With 128 outside and 573
    // on the event, 573 decides and the confirmation is recorded; with 128 and no event status,
    // 128 decides and the step fails.
    const QString situacao = retorno.situacao.isEmpty() ? retorno.codigoRetorno : retorno.situacao;
    if (situacao != u"135" && situacao != u"573") {
        const QString motivo = retorno.descricaoSituacao.isEmpty() ? retorno.descricaoRetorno : retorno.descricaoSituacao;
        const QString texto = QStringLiteral("Chave de Acesso ") + nota.chave +
                              QStringLiteral(" não pode ser manifestada pelo seguinte motivo: ") + motivo + u'!';
        conclusao.prompts->Ask({.text = texto, .icon = ui::mtError, .unattended = ui::mrOk});
        // Thrown before any write, so the step stays owed. ExecutaDepoisDoCommit catches it and
        // adds the document's number and the step's name to the text.
        throw data::DataError(texto);
    }
    data::Params registro = ParametrosDe({{"C", nota.chave}, {"U", core::UsuarioAtual()}, {"R", resposta}});
    // The history row and the struck step share one commit: there is never a recorded confirmation
    // still owed, nor a struck one without its record.
    data::UnitOfWork unidade(db);
    db.ExecSQL(QStringLiteral("BEGIN INSERT INTO VORNA_NFE.HISTORICO_MANIFESTO (ID_HISTORICO_MANIFESTO, CHAVE_ACESSO, "
                              "DATA_EVENTO, EVENTO, JUSTIFICATIVA, USUARIO, WEBSERVICE_RETORNO) VALUES "
                              "(VORNA_NFE.SQ_HISTORICO_MANIFESTO.NEXTVAL, :C, SYSDATE, '1', NULL, :U, :R); END;"),
               registro);
    ApagaEtapa(db, sequencial, kEtapaConfirmacao);
    unidade.Commit();
}

} // namespace

// Uses the caller's database and does not commit, so the rows stand or fall with the invoice. An
// empty list writes nothing, and the invoice then counts as finished from the start.
void RegistraEtapasPendentes(data::Database& db, double sequencial, const QStringList& etapas)
{
    for (const QString& etapa : etapas) {
        data::Params p = ParametrosDe({{"SEQ", sequencial}, {"ETAPA", etapa}});
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_ENTRADA_ETAPA_IMPORTACAO (SEQUENCIAL_NOTA_ENTRADA, ETAPA) "
                                  "VALUES (:SEQ, :ETAPA)"),
                   p);
    }
}

QStringList EtapasPendentes(double sequencial)
{
    QStringList gravadas;
    for (const auto& l : LinhasDe(QStringLiteral("SELECT ETAPA FROM VORNA_MAT.NOTA_ENTRADA_ETAPA_IMPORTACAO WHERE "
                                                 "SEQUENCIAL_NOTA_ENTRADA = :SEQ"),
                                  {{"SEQ", sequencial}}))
        gravadas << TextoDe(l[0]);
    // The query promises no order, so kOrdem is walked instead of the rows: CONFIRMACAO and
    // FECHAMENTO read in that order come out as FECHAMENTO, CONFIRMACAO.
    QStringList etapas;
    for (const QString& etapa : kOrdem)
        if (gravadas.contains(etapa))
            etapas << etapa;
    return etapas;
}

double NotaDeImportacaoPendente(double codigoEmpresa, const QString& chave)
{
    // A blank key would not identify an invoice, so it is answered without a query. The trimming
    // serves this test only; the key is compared as it was given.
    if (chave.trimmed().isEmpty())
        return 0;
    const auto linhas = LinhasDe(QStringLiteral("SELECT N.SEQUENCIAL_NOTA_ENTRADA FROM VORNA_MAT.NOTA_ENTRADA N WHERE "
                                                "N.CODIGO_EMPRESA = :E AND N.CHAVE_ACESSO_NFE = :C AND EXISTS (SELECT 1 "
                                                "FROM VORNA_MAT.NOTA_ENTRADA_ETAPA_IMPORTACAO P WHERE "
                                                "P.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA)"),
                                 {{"E", codigoEmpresa}, {"C", chave}});
    return linhas.empty() ? 0 : NumeroDe(linhas.front()[0]);
}

QString DescricaoDasEtapas(const QStringList& etapas)
{
    QStringList nomes;
    for (const QString& etapa : etapas)
        nomes << NomeDaEtapa(etapa);
    // No step gives an empty text and one gives its bare name, which also guarantees takeLast an
    // element. Three steps read "a, b e c", two read "a e b".
    if (nomes.size() < 2)
        return nomes.join(QString());
    const QString ultima = nomes.takeLast();
    return nomes.join(QStringLiteral(", ")) + QStringLiteral(" e ") + ultima;
}

// An EAbort passes through unchanged, so callers can still tell an abort from a failure. A
// DataError or other standard exception becomes a DataError that names the document and the step.
void ExecutaDepoisDoCommit(const QString& numero, const QString& etapa, const std::function<void()>& passo)
{
    const auto honesto = [&](const QString& mensagem) {
        return data::DataError(QStringLiteral("Documento ") + numero + QStringLiteral(" importado, mas a etapa \"") +
                               etapa + QStringLiteral("\" falhou: ") + mensagem);
    };
    try {
        passo();
    } catch (const EAbort&) {
        throw;
    } catch (const data::DataError& e) {
        throw honesto(e.Message());
    } catch (const std::exception& e) {
        throw honesto(QString::fromUtf8(e.what()));
    }
}

// Needs `prompts` set whenever the close is to run, since it is dereferenced there. The invoice
// and the owed steps are read once at the start, so `nota.situacao` is the state before this run's
// close and `etapas` does not follow the deletions made below.
ResultadoConclusao ConcluiEtapasPendentes(const ConclusaoImportacao& conclusao)
{
    const double sequencial = conclusao.sequencial;
    const NotaGravada nota = LeNota(sequencial);
    const auto antes = [&](const char* nome) {
        if (conclusao.antesDaEtapa)
            conclusao.antesDaEtapa(QString::fromLatin1(nome));
    };
    ResultadoConclusao resultado;
    const QStringList etapas = EtapasPendentes(sequencial);
    if (etapas.contains(kEtapaFechamento)) {
        antes("fechamento");
        // The import stores the invoice open ('A'); in any other state the
        // close ran already (this step, before a crash struck it off, or the
        // clerk's), and running the road again would validate it twice or
        // reopen it.
        if (nota.situacao == u"A") {
            if (conclusao.duranteFechamento)
                conclusao.duranteFechamento(true);
            try {
                entry_invoice::ContextoFechamento contexto(*conclusao.prompts);
                contexto.importacao.importacaoXML = true;
                contexto.importacao.importacaoMultiCTe = conclusao.multiCte;
                contexto.importacao.sequenceNotaEntradaImportacao = sequencial;
                // Unlike the other steps, a failing close does not raise: the exception becomes
                // `inconsistente` and its text `motivo`. That also lets the code go on to call
                // duranteFechamento(false) and strike the row.
                entry_invoice::FechaOuReabreNota(sequencial, contexto);
            } catch (const std::exception& e) {
                resultado.inconsistente = true;
                resultado.motivo = entry_invoice::TextoDaFalhaMultiCte(e).trimmed();
            }
            if (conclusao.duranteFechamento)
                conclusao.duranteFechamento(false);
            if (!resultado.inconsistente) {
                antes("fechamento gravado");
                resultado.concluidas << kEtapaFechamento;
            }
        }
        {
            // A failed close ends the import: the clerk reviews the invoice
            // and closes it; no confirmation goes for an invoice not closed.
            data::Database& db = BancoImportacao();
            // Both deletions go in one commit, so a stop cannot leave the confirmation owed after
            // a failed close has been struck. The close's row goes in every case: closed now,
            // found closed, or failed.
            data::UnitOfWork unidade(db);
            ApagaEtapa(db, sequencial, kEtapaFechamento);
            if (resultado.inconsistente)
                ApagaEtapa(db, sequencial, kEtapaConfirmacao);
            unidade.Commit();
        }
    }
    // Runs even after a failed close, since the file's move does not depend on it. If the move
    // raises, the row is kept and the confirmation is not reached in this run.
    if (etapas.contains(kEtapaBackup) && conclusao.moveArquivo) {
        antes("backup");
        ExecutaDepoisDoCommit(nota.numero, NomeDaEtapa(kEtapaBackup), conclusao.moveArquivo);
        ConcluiEtapa(sequencial, kEtapaBackup);
        resultado.concluidas << kEtapaBackup;
    }
    // The flag must be tested although the row was deleted above, because `etapas` still holds the
    // confirmation from the first read. ConfirmaRecebimento strikes its own row, so no
    // ConcluiEtapa follows.
    if (etapas.contains(kEtapaConfirmacao) && !resultado.inconsistente) {
        antes("confirmacao");
        ExecutaDepoisDoCommit(nota.numero, NomeDaEtapa(kEtapaConfirmacao), [&] { ConfirmaRecebimento(nota, conclusao); });
        resultado.concluidas << kEtapaConfirmacao;
    }
    return resultado;
}

// Reads the table again, so what is still owed is the state after the run. If all three steps were
// owed, the close failed and no moveArquivo was given, the text reports the inconsistency and then
// only the backup as missing.
QString TextoDaConclusao(const ResultadoConclusao& resultado, double sequencial)
{
    QStringList linhas;
    if (!resultado.concluidas.isEmpty())
        linhas << QStringLiteral("Etapas concluídas agora: ") + DescricaoDasEtapas(resultado.concluidas) + u'.';
    if (resultado.inconsistente)
        linhas << QStringLiteral("O fechamento encontrou inconsistências: a nota ficou aberta para revisão.");
    const QStringList faltam = EtapasPendentes(sequencial);
    if (!faltam.isEmpty())
        linhas << QStringLiteral("Ainda falta concluir: ") + DescricaoDasEtapas(faltam) + u'.';
    return linhas.join(u'\r');
}

namespace {

// The workbench's road: the steps the clerk can have completed on opening
// the invoice. The file's move needs the import dialog's folder: it waits
// for the file to be imported from there again.
class ConclusaoImportacaoPendente : public entry_invoice::IConclusaoImportacaoPendente {
public:
    // The backup is left out because Conclui passes no moveArquivo and could not run it. An
    // invoice that owes only the backup therefore gives an empty text.
    QString Pendencias(double sequencial) override
    {
        QStringList etapas = EtapasPendentes(sequencial);
        etapas.removeAll(kEtapaBackup);
        return DescricaoDasEtapas(etapas);
    }
    // A step's failure leaves as an exception and no text is returned. The closing text may still
    // list the backup as owed, although Pendencias does not offer it.
    QString Conclui(double sequencial) override
    {
        ConclusaoImportacao conclusao;
        conclusao.sequencial = sequencial;
        conclusao.prompts = &ui::InteractivePrompts();
        const ResultadoConclusao resultado = ConcluiEtapasPendentes(conclusao);
        return QStringLiteral("Documento ") + LeNota(sequencial).numero + QStringLiteral(" - ") +
               TextoDaConclusao(resultado, sequencial);
    }
};

const core::RoadRegistration<entry_invoice::IConclusaoImportacaoPendente> kConclusaoImportacaoPendente(
    std::make_shared<ConclusaoImportacaoPendente>());

} // namespace

} // namespace ne::xml_import
