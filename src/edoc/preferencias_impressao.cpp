/*
 * Loads and stores the print preferences of the logged-in database user, one row per entity.
 * DoUsuario first finds the user's entity and then the row kept for it. Grava updates or inserts
 * depending on whether id is set, so the two work on the same object in that order.
 */
#include "edoc/preferencias_impressao.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "forms/form_building.h"
#include "platform/data/database.h"
#include "platform/data/params.h"

namespace ne::edoc {

PreferenciasImpressao PreferenciasImpressao::DoUsuario()
{
    PreferenciasImpressao p;
    const std::vector<QVariant> usuario = forms::PrimeiraLinhaDosNomeados(
        QStringLiteral("SELECT F.ID_ENTIDADE FROM VORNA_RH.FUNCIONARIO F WHERE UPPER(F.USERNAME) = UPPER(TRIM(USER))"),
        data::Params());
    // With no FUNCIONARIO row the entity is 0, and the query below still runs with that value.
    p.idEntidadeUsuario = usuario.empty() ? 0 : usuario[0].toDouble();
    const std::vector<QVariant> linha = forms::PrimeiraLinhaDosNomeados(
        QStringLiteral("SELECT ID_USUARIO_PREFERENCIAS, NVL(UTILIZA_IMPRESSAO_EDOC, 0), IMPRESSORA FROM "
                       "VORNA.USUARIO_PREFERENCIAS WHERE ID_ENTIDADE = :ENTIDADE"),
        {{"ENTIDADE", p.idEntidadeUsuario}});
    // Without a stored row id stays unset, and that is what makes Grava insert.
    if (!linha.empty()) {
        p.id = linha[0].toDouble();
        p.utilizaGerenciador = linha[1].toInt() != 0;
        p.impressora = linha[2].toString();
    }
    return p;
}

void PreferenciasImpressao::Grava()
{
    data::Database& db = data::Database::ByAlias(core::AliasBanco(), QStringLiteral("gerenciador e-Doc"));
    // With the manager switched off an empty printer is stored, while impressora in memory keeps
    // its value.
    data::Params p = forms::Nomeados({{"UTILIZA", utilizaGerenciador ? 1 : 0},
                                      {"IMPRESSORA", utilizaGerenciador ? impressora : QString()},
                                      {"ENTIDADE", idEntidadeUsuario}});
    if (id) {
        forms::DefineValor(p, "ID", *id);
        db.ExecSQL(QStringLiteral("UPDATE VORNA.USUARIO_PREFERENCIAS SET UTILIZA_IMPRESSAO_EDOC = :UTILIZA, "
                                  "IMPRESSORA = :IMPRESSORA, ID_ENTIDADE = :ENTIDADE WHERE ID_USUARIO_PREFERENCIAS = :ID"),
                   p);
        return;
    }
    // Keeping the new number in id makes the next Grava of this object an update.
    id = core::ProximoSequencial(QStringLiteral("VORNA.SQ_USUARIO_PREFERENCIAS"));
    forms::DefineValor(p, "ID", *id);
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA.USUARIO_PREFERENCIAS (ID_USUARIO_PREFERENCIAS, UTILIZA_IMPRESSAO_EDOC, "
                              "IMPRESSORA, ID_ENTIDADE) VALUES (:ID, :UTILIZA, :IMPRESSORA, :ENTIDADE)"),
               p);
}

} // namespace ne::edoc
