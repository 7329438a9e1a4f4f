#include "core/u_vorna_log.h"

#include "core/data_module.h"

#include "core/routine_query.h"
#include "core/u_vorna_db.h"

#include "platform/ui/application.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

#include <deque>

namespace ne::core {

bool vLogAuditoriaAtivo = false;

namespace {

struct LinhaAuditoria {
    QString usuario;
    QDateTime data;
    QString form;
    QString acao;
    QString log;
};

// Rows of actions done while the session had a transaction open.
std::deque<LinhaAuditoria>& Pendentes()
{
    static std::deque<LinhaAuditoria> linhas;
    return linhas;
}

// A failing insert is swallowed by the server block itself, as the audit
// never stops the user's work; outside a transaction the block commits alone.
void Escreve(const LinhaAuditoria& linha)
{
    auto query = ConsultaDataBase(QStringLiteral(
        "begin\n"
        "  insert into VORNA.LOG_VORNA (USUARIO, DATA, FORM, ACTION, OBSERVACAO)\n"
        "    values (:usuario, :data, :form, :action, :log );\n"
        "EXCEPTION WHEN others THEN\n"
        "  null;\n"
        "end;"));
    query->ParamByName(u"usuario").SetAsString(linha.usuario);
    query->ParamByName(u"data").SetAsDateTime(linha.data);
    query->ParamByName(u"form").SetAsString(linha.form);
    query->ParamByName(u"action").SetAsString(linha.acao);
    query->ParamByName(u"log").SetAsString(linha.log);
    query->ExecSQL();
}

constexpr int kIntervaloVerificacaoMs = 200;
bool verificacaoAgendada = false;

// From the event loop: the caller's save has usually ended by the time the
// loop runs again; while a transaction stays open (a dialog inside a save)
// look again a little later.
void AgendaGravacao(int intervaloMs)
{
    if (!QCoreApplication::instance() || verificacaoAgendada)
        return;
    verificacaoAgendada = true;
    // On the module's anchor: a check still waiting goes when the module shuts down.
    QTimer::singleShot(intervaloMs, ne::ui::App().Anchor(), [] {
        verificacaoAgendada = false;
        // Nobody to report to from here: rows that cannot be written are
        // dropped, as a failed audit write is everywhere else.
        try {
            if (GravaLogAuditoriaPendente() == 0)
                return;
            const ne::data::Database* db = ne::data::Database::FindByAlias(AliasBanco());
            if (db && db->Connected()) {
                AgendaGravacao(kIntervaloVerificacaoMs);  // the transaction is still open
                return;
            }
            qWarning("Registros de auditoria não gravados: a conexão com o banco foi fechada.");
        } catch (const std::exception& error) {
            qWarning("Registro de auditoria não gravado: %s", error.what());
        }
        Pendentes().clear();
    });
}

} // namespace

void GravaLogAuditoria(const QString& log, const QString& acao, const QString& form)
{
    const QVariant ativa = LeConfiguracao(QStringLiteral("ativa_log_auditoria"));
    if (ativa.isNull() || ativa.toDouble() != 0 || !vLogAuditoriaAtivo)
        return;
    const QString usuario = UsuarioAtual();
    if (usuario == QLatin1String("VORNA"))
        return;
    Pendentes().push_back({usuario, DataHoraServidor(), form, acao, log});
    if (GravaLogAuditoriaPendente() > 0)
        AgendaGravacao(0);
}

int GravaLogAuditoriaPendente()
{
    std::deque<LinhaAuditoria>& pendentes = Pendentes();
    const ne::data::Database* db = ne::data::Database::FindByAlias(AliasBanco());
    if (!db || !db->Connected() || db->InTransaction())
        return int(pendentes.size());
    while (!pendentes.empty()) {
        Escreve(pendentes.front());
        pendentes.pop_front();
    }
    return 0;
}

bool VerificaPermissao(const QString& /*acao*/, const QString& /*form*/)
{
    return true;
}

} // namespace ne::core
