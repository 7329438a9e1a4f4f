/*
 * Lets a clerk type the key of a rejected NFS-e and writes it onto the matching row of the
 * TspdNFSe table. ChaveManualInstalacao reads the settings, opens the database and hands each
 * request to ChaveManualNFSe, which shows the dialog through the log. The dialog's OK handler
 * checks the input and calls AplicaChaveNFSe, which does the update in one transaction. The result
 * travels back as mrOk, which the callers see as true.
 */
#include "edoc/nfse/dialogos_nfse.h"

#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/prompts.h"
#include "platform/util/abort.h"
#include "platform/util/settings.h"

#include <stdexcept>

namespace ne::edoc::nfse {

// The RPS number is used twice: it selects the rejected row and is also stored as nnota. A
// successful update sets situacao to ENVIADA, so a second call for the same RPS no longer matches
// that row.
int AplicaChaveNFSe(data::Database& banco, const QString& numeroRps, const QString& chave, const QDate& hoje)
{
    data::Params params;
    // For the key ABCD-XYZW the stored text is ABCD-XYZW, an underscore, the day as dd/MM/yyyy,
    // then the fixed ending. The day is the same one that goes into dtautorizacao.
    params.CreateParam(data::ftString, QStringLiteral("PROTOCOLO"))
        .SetAsString(chave + u'_' + hoje.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 00:00:00_1_2705101"));
    params.CreateParam(data::ftDateTime, QStringLiteral("HOJE")).SetAsDateTime(hoje.startOfDay());
    // numeroRps has to be plain digits, as toLongLong answers 0 for other text.
    params.CreateParam(data::ftInteger, QStringLiteral("NRPS")).SetAsInteger(numeroRps.trimmed().toLongLong());
    long long linhas = 0;
    // The row count is checked inside the transaction, so the exception leaves it before the
    // update can be committed.
    banco.InOneTransaction([&] {
        linhas = banco.ExecSQL(QStringLiteral("UPDATE TspdNFSe SET nprotocolo = :PROTOCOLO, dtautorizacao = :HOJE, "
                                              "nnota = :NRPS, codverificacao = NULL, situacao = 'ENVIADA' "
                                              "WHERE nrps = :NRPS AND situacao = 'REJEITADA'"),
                               params);
        // Only the one rejected RPS the clerk looked up may take the key.
        if (linhas != 1)
            throw std::runtime_error(
                (linhas == 0 ? QStringLiteral("Nenhuma NFSe rejeitada com o RPS %1 no Manager e-Doc: nada foi alterado.")
                             : QStringLiteral("Mais de uma NFSe rejeitada com o RPS %1 no Manager e-Doc: nada foi "
                                              "alterado."))
                    .arg(numeroRps.trimmed())
                    .toStdString());
    });
    return int(linhas);
}

TF_eDocSetaChaveNFSe::TF_eDocSetaChaveNFSe(data::Database& banco, QWidget* owner)
    : TFilter(owner, QStringLiteral("F_eDocSetaChaveNFSe")), banco_(banco)
{
    SetCaption(QStringLiteral("Informe Chave NFSe"));
    resize(420, 230);
    (new ui::Label(this, QStringLiteral("Label1"), QStringLiteral("NFSe")))->SetBounds(10, 80, 60, 18);
    edNFSe = new ui::Edit(this, QStringLiteral("edNFSe"));
    edNFSe->SetBounds(10, 100, 120, 24);
    // The number comes from the caller through Registra and cannot be edited, so the key goes to
    // the RPS that was asked about.
    edNFSe->SetEnabled(false);
    (new ui::Label(this, QStringLiteral("Label2"), QStringLiteral("Informe Chave Consultada na Prefeitura")))
        ->SetBounds(140, 80, 270, 18);
    edChave = new ui::Edit(this, QStringLiteral("edChave"));
    edChave->SetBounds(140, 100, 270, 24);
    edChave->SetCharCase(ui::CharCase::Upper);
    lblExplicacao = new ui::Label(this, QStringLiteral("lblExplicacao"),
                                  QStringLiteral("É necessário informar manualmente a chave da nota consultada na "
                                                 "prefeitura. Porque por algum motivo a prefeitura não retornou essa "
                                                 "chave da nota que é composta por 8 letras separadas por um hifen, por "
                                                 "exemplo: ABCD-XYZW"));
    lblExplicacao->setWordWrap(true);
    lblExplicacao->SetFontColor(Qt::red);
    lblExplicacao->SetBounds(10, 134, 400, 80);
}

void TF_eDocSetaChaveNFSe::B_OKClick()
{
    // The key needs at least 8 characters after trimming: ABCD-XYZW has 9 and passes, ABC-XYZ has
    // 7 and is refused.
    if (edChave->Text().trimmed().size() < 8 || edNFSe->Text().trimmed().isEmpty()) {
        ui::MessageDlg(QStringLiteral("Informe a chave!"), ui::mtWarning, ui::mbOK);
        edChave->SetFocus();
        return;
    }
    try {
        AplicaChaveNFSe(banco_, edNFSe->Text(), edChave->Text().trimmed(), QDate::currentDate());
    } catch (const std::exception& e) {
        // The dialog stays open after a failure, so the clerk can correct the key and try again.
        ui::MessageDlg(QString::fromUtf8(e.what()), ui::mtError, ui::mbOK);
        return;
    }
    ui::MessageDlg(QStringLiteral("Ok, chave aplicada!"), ui::mtInformation, ui::mbOK);
    // Reached only once the key is written; both earlier exits return without running the base
    // handler.
    TFilter::B_OKClick();
}

bool ChaveManualNFSeHabilitada()
{
    return InstallationSetting("NE_NFSE_CHAVE_MANUAL", QStringLiteral("edoc/nfse_chave_manual")).trimmed() ==
           u"1";
}

bool ChaveManualNFSe::Registra(const QString& numeroRps, ui::RoadLog& log)
{
    const int resultado = log.ShowModal(
        QStringLiteral("Informe Chave NFSe"),
        [&] {
            // Built inside the callback, so no dialog exists unless the log decides to run it.
            TF_eDocSetaChaveNFSe dialogo(banco_);
            dialogo.edNFSe->SetText(numeroRps);
            return dialogo.ShowModal();
        },
        std::nullopt);
    return resultado == ui::mrOk;
}

ChaveManualInstalacao::ChaveManualInstalacao() = default;
ChaveManualInstalacao::~ChaveManualInstalacao() = default;

// The switch is read first, so a missing server name is an error only where the key step is on.
std::unique_ptr<ChaveManualInstalacao> ChaveManualInstalacao::Cria()
{
    if (!ChaveManualNFSeHabilitada())
        return nullptr;
    const QString servidor = InstallationSetting("NE_EDOC_NFSE_BANCO", QStringLiteral("edoc/nfse_banco")).trimmed();
    if (servidor.isEmpty())
        throw std::runtime_error("Atenção! O banco do Manager e-Doc NFSe (edoc/nfse_banco) não está configurado.");
    // The constructor is private, so std::make_unique cannot call it.
    std::unique_ptr<ChaveManualInstalacao> chave(new ChaveManualInstalacao);
    chave->banco_ = std::make_unique<data::Database>();
    chave->banco_->SetDatabaseName(QStringLiteral("EdocNFSe"));
    chave->banco_->SetParams({QStringLiteral("SERVER NAME=") + servidor});
    // Opened before the object is handed out; if this raises, the unique_ptr releases what was
    // built.
    chave->banco_->Open();
    return chave;
}

bool ChaveManualInstalacao::Registra(const QString& numeroRps, ui::RoadLog& log)
{
    return ChaveManualNFSe(*banco_).Registra(numeroRps, log);
}

} // namespace ne::edoc::nfse
