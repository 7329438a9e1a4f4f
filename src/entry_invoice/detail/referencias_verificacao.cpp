/*
 * Checks a producer note against the register and refuses it with a message followed by an abort.
 * Both checks use the same lookup, PropriedadeDoPecuarista, which returns one row or nothing. The
 * property check treats an empty result as a refusal, while the key check lets it pass and so
 * relies on the other for that case.
 */
#include "entry_invoice/detail/referencias_verificacao.h"

#include "entry_invoice/record/consulta.h"

#include "core/string_utils.h"
#include "core/u_vorna_fiscal.h"
#include "platform/data/dataset.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"

namespace ne::entry_invoice {

namespace {

// Abort does not return, so callers need no return after a refusal, and any change to the line
// must be made before calling this.
[[noreturn]] void Recusa(const QString& mensagem, ui::MsgDlgType tipo = ui::mtInformation)
{
    ui::MessageDlg(mensagem, tipo, ui::mbOK);
    ne::Abort();
}

// The rancher whose entity code the line names, as the register of ranchers holds it.
constexpr int kTipoEntidadePecuarista = 5;

// The property of the line's rancher, with its CNPJ and state; empty when
// the property is not that rancher's.
std::vector<QVariant> PropriedadeDoPecuarista(const data::DataSet& linha)
{
    // VerificaChaveNotaProdutor reads these columns by position, so a new one belongs at the end.
    // The inner joins demand a rancher who owns the property; the left joins keep the row when the
    // rancher's record, postal code, city or state is not found.
    return PrimeiraLinha(
        QStringLiteral("SELECT E.ID_ENTIDADE, P.CNPJ_PROPRIEDADE, PE.POSSUI_CNPJ, PE.CPF_CNPJ, PE.CNPJ, E.CPF_CNPJ, "
                       "UF.CODIGO_ORGAO_SEFAZ FROM VORNA_VEN.ENTIDADE E "
                       "JOIN VORNA_VEN.RELACIONAMENTO_ENTIDADE R ON R.ID_ENTIDADE = E.ID_ENTIDADE "
                       "JOIN VORNA_VEN.TIPO_ENTIDADE T ON T.ID_TIPO_ENTIDADE = R.ID_TIPO_ENTIDADE "
                       "AND T.CODIGO_TIPO_ENTIDADE = :TIPO "
                       "JOIN VORNA_PEC.PROPRIEDADE_RURAL P ON P.ID_ENTIDADE = E.ID_ENTIDADE "
                       "AND P.ID_PROPRIEDADE_RURAL = :PROPRIEDADE "
                       "LEFT JOIN VORNA_PEC.PECUARISTA PE ON PE.ID_ENTIDADE = E.ID_ENTIDADE "
                       "LEFT JOIN VORNA_FIN.CEP CP ON CP.CEP = P.CEP "
                       "LEFT JOIN VORNA_FIN.CIDADE CI ON CI.CODIGO_CIDADE = CP.CODIGO_CIDADE "
                       "LEFT JOIN VORNA_MAT.ESTADO UF ON UF.UF = CI.UF "
                       "WHERE E.CODIGO_ENTIDADE = :ENTIDADE"),
        {{"TIPO", kTipoEntidadePecuarista},
         {"PROPRIEDADE", linha.FieldByName(u"NP_ID_PROPRIEDADE_RURAL").Value()},
         {"ENTIDADE", linha.FieldByName(u"CODIGO_ENTIDADE").Value()}});
}

} // namespace

void VerificaPropriedadeDoPecuarista(data::DataSet& linha)
{
    // The nulls are tested first, so the query runs only with both codes filled in.
    if (!linha.FieldByName(u"CODIGO_ENTIDADE").IsNull() && !linha.FieldByName(u"NP_ID_PROPRIEDADE_RURAL").IsNull() &&
        !PropriedadeDoPecuarista(linha).empty())
        return;
    linha.FieldByName(u"NP_ID_PROPRIEDADE_RURAL").Clear();
    Recusa(QStringLiteral("Propriedade Rural inválida para o Pecuarista informado ! "), ui::mtError);
}

void VerificaChaveNotaProdutor(const data::DataSet& linha)
{
    if (linha.FieldByName(u"ESPECIE").AsString() != u"NFe")
        return;
    const std::vector<QVariant> propriedade = PropriedadeDoPecuarista(linha);
    if (propriedade.empty())
        return;
    // The property's own CNPJ, else the rancher's document, else the entity's.
    QString documento = propriedade[1].toString();
    // A POSSUI_CNPJ that is 0 or null selects PE.CPF_CNPJ; another value selects PE.CNPJ.
    if (documento.trimmed().isEmpty())
        documento = propriedade[2].toInt() == 0 ? propriedade[3].toString() : propriedade[4].toString();
    if (documento.trimmed().isEmpty())
        documento = propriedade[5].toString();
    const QString cadastrado = core::CNPJCPF14Digitos(documento);
    const QString chave = core::DocumentoSemMascara(linha.FieldByName(u"CHAVE_ACESSO").AsString());
    // In an NF-e key the issuer's 14 digits follow two for the state and four for year and month:
    // in a key starting 352401, they begin at offset 6.
    const QString naChave = core::ZerosEsquerda(chave.mid(6, 14), 14);
    if (naChave != cadastrado)
        Recusa(QStringLiteral("O CNPJ ") + naChave +
                   QStringLiteral(" informado na chave de acesso diverge do CNPJ cadastrado na Propriedade rural ou "
                                  "Entidade ") +
                   cadastrado + QStringLiteral(" !"),
               ui::mtError);
    QString erro;
    // The verdict comes back in erro, where blank text means accepted. A property whose state was
    // not found passes 0 as the state code.
    core::ValidaChaveAcesso(chave, propriedade[6].toInt(), cadastrado, linha.FieldByName(u"DATA_EMISSAO").AsDateTime(), 55,
                            linha.FieldByName(u"SERIE").AsString().toInt(), linha.FieldByName(u"NUMERO_DOCUMENTO").AsFloat(),
                            QString(), erro);
    if (!erro.trimmed().isEmpty())
        Recusa(erro, ui::mtError);
}

} // namespace ne::entry_invoice
