/*
 * Fills the company's e-document settings from its parameter rows and looks up the billing day's
 * control row for one company and date.
 */
#include "edoc/janelas/operacoes_edoc.h"

#include "edoc/janelas/construcao_janela.h"
#include "edoc/janelas/status_edoc.h"
#include "forms/form_building.h"
#include "platform/data/field.h"
#include "platform/data/query.h"

namespace ne::edoc::janelas {

void ConfiguracaoEdocEmpresa::Le(data::Query& parametros, data::Query& parametrosVendas)
{
    if (construcao::TemLinha(&parametros)) {
        uf = parametros.FieldByName(u"UF").AsString();
        // Derived from the UF just read, so it has to follow that line.
        servicoContingencia = ServicoContingencia(uf);
        motivosContingencia = parametros.FieldByName(u"EDOC_MOTIVOS_CONTINGENCIA").AsString();
        diasAvisoCertificado = int(parametros.FieldByName(u"QTD_DIAS_NOTIFICACAO").AsInteger());
        ativaControleEpec = int(parametros.FieldByName(u"ATIVA_CONTROLE_EPEC").AsInteger());
        intervaloControleEpec = int(parametros.FieldByName(u"CONTROLE_EPEC_INTERVALO").AsInteger());
    }
    // Set even when the NF-e row is missing. The short circuit keeps the field from being read
    // when there is no sales row.
    permiteContingenciaFSDA = !construcao::TemLinha(&parametrosVendas) ||
                              parametrosVendas.FieldByName(u"PERMITE_CONTIGENCIA_FSDA").AsInteger() == 1;
}

std::optional<QString> ControleDataFaturamento::SituacaoDoDia() const
{
    const std::vector<QVariant> controle = forms::PrimeiraLinhaDosNomeados(
        QStringLiteral("SELECT SITUACAO FROM VORNA_FIS.CONTROLE_DATA_FATURAMENTO WHERE "
                       "CODIGO_EMPRESA = :EMPRESA AND DATA_FATURAMENTO = TO_DATE(:DATA, 'dd/mm/yyyy')"),
        {{"EMPRESA", codigoEmpresa}, {"DATA", data}});
    if (controle.empty())
        return std::nullopt;
    // A row whose SITUACAO is null gives an empty string, not nullopt; VerificaDataFaturamento
    // refuses both alike.
    return controle[0].toString();
}

} // namespace ne::edoc::janelas
