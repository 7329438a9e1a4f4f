/*
 * Database checks and actions on notes, load lists, bank slips and the control of withheld
 * ICMS-ST, written as free functions that keep no state between calls. Those that query or write
 * go through BancoDasRotinas and bind their keys by name with ParametroDaRotina. The load list
 * print is handed to another module through its road, and slip generation to a callback. The two
 * ICMS-ST routines depend on order: the restore reads the rows that the exclusion deletes, so it
 * has to run first.
 */
#include "edoc/nfe_texto/rotinas_gerenciador.h"

#include "core/data_module.h"
#include "core/module_roads.h"
#include "platform/data/database.h"
#include "platform/data/dataset.h"
#include "platform/data/params.h"
#include "platform/ui/prompts.h"
#include "platform/util/abort.h"

#include <stdexcept>
#include <vector>

namespace ne::edoc::nfe_texto {
namespace {

// Looked up by alias on each call instead of being kept, so it follows whatever core::AliasBanco()
// returns at that moment.
data::Database& BancoDasRotinas()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("rotinas do gerenciador de e-documentos"));
}

// Starts a parameter set with one key; statements that need more add them to the returned set.
data::Params ParametroDaRotina(const QString& nome, double valor)
{
    data::Params params;
    params.CreateParam(data::ftFloat, nome).SetAsFloat(valor);
    return params;
}

} // namespace

// The joins are inner, so an item lacking its stock entry, product, material or EFD item type is
// not counted even when it has lots.
bool romaneioPossuiItemComLote(double sequencialRomaneio)
{
    const std::vector<QVariant> linha = BancoDasRotinas().SelectRow(
        QStringLiteral(R"(SELECT COUNT(*)
  FROM VORNA_VEN.PEDIDO PE
  JOIN VORNA_VEN.ITEM_PEDIDO IP ON IP.SEQUENCIAL_PEDIDO = PE.SEQUENCIAL_PEDIDO
  JOIN VORNA_VEN.CONTA_CORRENTE_PRODUTO CC ON CC.SEQ_CONTA_CORRENTE = IP.SEQ_CONTA_CORRENTE_ENTRADA
  JOIN VORNA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = CC.SEQUENCIAL_PRODUTO
  JOIN VORNA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = PR.CODIGO_MATERIAL
  JOIN VORNA_FIS.TIPO_ITEM_EFD TE ON TE.ID_TIPO_ITEM_EFD = M.ID_TIPO_ITEM_EFD
 WHERE PE.SEQUENCIAL_ROMANEIO = :ROMANEIO
   AND EXISTS (SELECT 1 FROM VORNA_VEN.ITEM_PEDIDO_LOTE L
                 JOIN VORNA_VEN.PRODUTO PL ON PL.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO
                WHERE L.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO))"),
        ParametroDaRotina(QStringLiteral("ROMANEIO"), sequencialRomaneio));
    return !linha.empty() && linha.front().toDouble() > 0;
}

int imprimirRomaneioCarregamento(int codigoEmpresa, const QString& dataInicial, const QString& dataFinal, int saida,
                                 const QString& destino)
{
    return core::Road<core::IRelatoriosExpedicao>::Get().RomaneioCarregamentoDoPeriodo(codigoEmpresa, dataInicial,
                                                                                      dataFinal, saida, destino);
}

// Gives 0 when the note does not exist, and also when its company is null, so callers must treat 0
// as no company.
double empresaDaNota(double idNotaFiscal)
{
    const std::vector<QVariant> linha =
        BancoDasRotinas().SelectRow(QStringLiteral("SELECT CODIGO_EMPRESA FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :NOTA"),
                          ParametroDaRotina(QStringLiteral("NOTA"), idNotaFiscal));
    return linha.empty() ? 0 : linha.front().toDouble();
}

// Both ends are accepted: 920 and 969 pass, 919 and 970 throw. An emitter that is not a natural
// person passes with any series. The message is UTF-8 text.
void validarSerieEmitentePessoaFisica(int serie, bool pessoaFisica)
{
    if (pessoaFisica && (serie < 920 || serie > 969))
        throw std::runtime_error((QStringLiteral("Atenção! Série ") + QString::number(serie) +
                                  QStringLiteral(" não permitida para emitente Pessoa Física. Para este tipo de "
                                                 "emitente utilize série entre 920 e 969"))
                                     .toStdString());
}

bool utilizaDevolucaoEntradaBoleto(double codigoEmpresa)
{
    const std::vector<QVariant> linha = BancoDasRotinas().SelectRow(
        QStringLiteral("SELECT NVL(DEVOLUCAO_ENTRADA_BOLETO, 0) FROM VORNA_MAT.PARAMETRO_MATERIAIS "
                       "WHERE CODIGO_EMPRESA = :EMPRESA"),
        ParametroDaRotina(QStringLiteral("EMPRESA"), codigoEmpresa));
    // A company without a parameter row counts as not using it, the same as a null or any value
    // other than 1.
    return !linha.empty() && linha.front().toInt() == 1;
}

void btnGerarBoletoClick(data::DataSet& selecao, ui::RoadLog& log, const std::function<void()>& processarBoletos)
{
    bool pendentes = false;
    // One pending note is enough to go on. The search moves the selection's cursor and does not
    // put it back, so processarBoletos cannot count on the row the user was on.
    for (selecao.First(); !selecao.Eof() && !pendentes; selecao.Next())
        pendentes = selecao.FieldByName(u"QUANTIDADE_BOLETOS_PENDENTES").AsFloat() > 0;
    // ui::Stop has to leave the routine here, as pendentes is not tested again before the slips
    // are processed.
    if (!pendentes)
        ui::Stop(log, QStringLiteral("Operação permitida somente para notas que possuem Boletos Pendentes!"),
                 ui::mtWarning);
    log.Write({});
    try {
        processarBoletos();
    } catch (const EAbort&) {
        throw;  // the slip road told the user itself
    } catch (const std::exception& e) {
        // Other failures end as a red line in the log and are not passed on, so the caller sees a
        // normal return.
        log.Write(QStringLiteral("Erro Geração de Boleto: ") + QString::fromUtf8(e.what()), ui::LogColor::Red);
    }
}

// Gives back the units this outgoing note had taken from purchase notes, by recalculating what is
// free on a control row of another outgoing note for the same purchase and material.
void restaurarControleIcmsStRetido(double sequencialNotaSaida)
{
    data::Database& db = BancoDasRotinas();
    const std::vector<std::vector<QVariant>> usados = db.SelectRows(
        QStringLiteral(R"(SELECT C.SEQUENCIAL_NOTA_ENTRADA, C.CODIGO_MATERIAL, I.QUANTIDADE
  FROM VORNA_VEN.CONTROLE_ICMSST_RETIDO C
  JOIN VORNA_MAT.ITEM_ENTRADA I ON I.SEQUENCIAL_NOTA_ENTRADA = C.SEQUENCIAL_NOTA_ENTRADA
                               AND I.CODIGO_MATERIAL = C.CODIGO_MATERIAL
 WHERE C.SEQUENCIAL_NOTA_SAIDA = :NOTA_SAIDA
 ORDER BY C.ID_CONTROLE_ICMSST_RETIDO)"),
        ParametroDaRotina(QStringLiteral("NOTA_SAIDA"), sequencialNotaSaida));
    if (usados.empty() || usados.front()[0].toDouble() <= 0)
        return;
    for (const std::vector<QVariant>& usado : usados) {
        data::Params params = ParametroDaRotina(QStringLiteral("NOTA_SAIDA"), sequencialNotaSaida);
        params.CreateParam(data::ftFloat, QStringLiteral("NOTA_ENTRADA")).SetAsFloat(usado[0].toDouble());
        params.CreateParam(data::ftFloat, QStringLiteral("MATERIAL")).SetAsFloat(usado[1].toDouble());
        // Takes the row with the lowest id among the other notes; the sum covers all of their
        // rows, not just that one.
        const std::vector<QVariant> outra = db.SelectRow(
            QStringLiteral(R"(SELECT C.ID_CONTROLE_ICMSST_RETIDO,
       (SELECT SUM(U.UNIDADES_UTILIZADAS) FROM VORNA_VEN.CONTROLE_ICMSST_RETIDO U
         WHERE U.SEQUENCIAL_NOTA_ENTRADA = C.SEQUENCIAL_NOTA_ENTRADA AND U.CODIGO_MATERIAL = C.CODIGO_MATERIAL
           AND U.SEQUENCIAL_NOTA_SAIDA <> :NOTA_SAIDA)
  FROM VORNA_VEN.CONTROLE_ICMSST_RETIDO C
 WHERE C.SEQUENCIAL_NOTA_ENTRADA = :NOTA_ENTRADA AND C.CODIGO_MATERIAL = :MATERIAL
   AND C.SEQUENCIAL_NOTA_SAIDA <> :NOTA_SAIDA
 ORDER BY C.ID_CONTROLE_ICMSST_RETIDO)"),
            params);
        // No other note drew on this purchase and material, so there is no row to carry the
        // balance.
        if (outra.empty())
            continue;
        // With 100 units bought and other notes using 30 and 20, 50 are written as available. The
        // units of the present note are outside the sum and so count as free.
        const double livres = usado[2].toDouble() - outra[1].toDouble();
        if (livres <= 0)
            continue;
        data::Params escrita = ParametroDaRotina(QStringLiteral("ID"), outra[0].toDouble());
        escrita.CreateParam(data::ftFloat, QStringLiteral("LIVRES")).SetAsFloat(livres);
        db.ExecSQL(QStringLiteral("UPDATE VORNA_VEN.CONTROLE_ICMSST_RETIDO SET UNIDADES_DISPONIVEIS = :LIVRES "
                                  "WHERE ID_CONTROLE_ICMSST_RETIDO = :ID"),
                   escrita);
    }
}

// Removes all control rows of the note; with none, it changes nothing.
void excluirControleIcmsStRetido(double sequencialNotaSaida)
{
    data::Params params = ParametroDaRotina(QStringLiteral("NOTA_SAIDA"), sequencialNotaSaida);
    BancoDasRotinas().ExecSQL(
        QStringLiteral("DELETE FROM VORNA_VEN.CONTROLE_ICMSST_RETIDO WHERE SEQUENCIAL_NOTA_SAIDA = :NOTA_SAIDA"), params);
}

} // namespace ne::edoc::nfe_texto
