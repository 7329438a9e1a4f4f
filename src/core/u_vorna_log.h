#pragma once
// The audit log of user actions (VORNA.LOG_VORNA) and the print-permission
// hook of the print forms.
//
// An audit row never commits or rolls back the caller's work: written at once
// when the session has no transaction open, and otherwise kept until the
// caller's transaction has ended (committed or rolled back), then written
// with the server time of the action. Failed writes are ignored: auditing
// never stops the user's work.
#include <QString>

namespace ne::core {

// True once a browse window has been created since the module was loaded;
// audit rows are written only from then on.
extern bool vLogAuditoriaAtivo;

// Writes one audit row of `acao` on `form` with the text `log`, when the
// configuration's ATIVA_LOG_AUDITORIA is 0, the session's user is not "VORNA"
// and vLogAuditoriaAtivo is set. Errors reading the configuration or the user
// (the server unreachable) pass to the caller.
void GravaLogAuditoria(const QString& log, const QString& acao, const QString& form);

// Writes the audit rows kept back while a transaction was open, when none is
// open any more; they are also written by the next audit call and, from the
// event loop, shortly after the transaction ends. The module's shut-down
// calls it before it lets the database go. Returns how many rows are still
// waiting.
int GravaLogAuditoriaPendente();

// Whether the user may run `acao` on `form`: every action is allowed.
bool VerificaPermissao(const QString& acao, const QString& form);

} // namespace ne::core
