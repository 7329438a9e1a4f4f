#pragma once
// What an import owes the invoice it stored once its unit of work is
// committed: the close, the file's move to the backup folder and the
// confirmation of receipt to SEFAZ. The steps owed are written with the
// invoice, in its unit of work, and each is struck off right after it
// succeeds; so an import that stopped half way (a crash, a failed step)
// leaves the invoice with exactly the steps still owed, the key is not a
// duplicate while any is owed, and no step ever runs twice.
#include <QString>
#include <QStringList>

#include <functional>

namespace ne::data {
class Database;
}
namespace ne::ui {
class PromptService;
}

namespace ne::xml_import {

// The steps as stored, in the order they run.
inline const QString kEtapaFechamento = QStringLiteral("FECHAMENTO");
inline const QString kEtapaBackup = QStringLiteral("BACKUP");
inline const QString kEtapaConfirmacao = QStringLiteral("CONFIRMACAO");

// Inside the save's unit of work: the invoice owes `etapas`.
void RegistraEtapasPendentes(data::Database& db, double sequencial, const QStringList& etapas);
// The steps the invoice still owes, in the order they run; none once its import finished.
QStringList EtapasPendentes(double sequencial);
// The company's invoice of `chave` stored by an import that still owes a
// step; 0 when there is none (no invoice, or one whose import finished).
double NotaDeImportacaoPendente(double codigoEmpresa, const QString& chave);
// The owed steps as the clerk reads them: "fechamento da nota e confirmação do recebimento".
QString DescricaoDasEtapas(const QStringList& etapas);

// Runs `passo`, a step after the commit: its failure says the invoice is
// stored and which step did not run.
void ExecutaDepoisDoCommit(const QString& numero, const QString& etapa, const std::function<void()>& passo);

// How the owed steps of one invoice are run. Everything they need is read
// from the stored invoice; only what is not stored comes from here.
struct ConclusaoImportacao {
    double sequencial = 0;
    ui::PromptService* prompts = nullptr;
    // The unattended multi CT-e import: the close asks nothing.
    bool multiCte = false;
    // The recipient's CNPJ when the company has none on file.
    QString cnpjDestinatario;
    // The import dialog's move of the file it took from a folder; without it
    // that step stays owed until the file is imported from the folder again.
    std::function<void()> moveArquivo;
    // Called before each step by name ("fechamento", "backup", "confirmacao"),
    // once the close is committed ("fechamento gravado") and once SEFAZ
    // answered the confirmation ("confirmacao respondida").
    std::function<void(const QString& etapa)> antesDaEtapa;
    // While the close runs (the import form shows why the clerk waits).
    std::function<void(bool fechando)> duranteFechamento;
};

struct ResultadoConclusao {
    // The steps this run completed (a close found done already is only struck off).
    QStringList concluidas;
    // The close failed: the invoice stays open for the clerk to review, and
    // the import ends there (nothing is confirmed), as when it first ran.
    bool inconsistente = false;
    QString motivo;
};

// What a run of the owed steps did, as the clerk reads it: the steps
// completed, an inconsistent close, the steps still owed.
QString TextoDaConclusao(const ResultadoConclusao& resultado, double sequencial);

// Runs the owed steps of the invoice in order. A step that fails raises
// (saying the invoice is stored) and stays owed with those after it.
ResultadoConclusao ConcluiEtapasPendentes(const ConclusaoImportacao& conclusao);

} // namespace ne::xml_import
