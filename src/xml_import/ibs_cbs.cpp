/*
 * Turns flattened tax groups, held as column names and rows of text, into in-memory tables, and
 * later copies values from such tables into the tax fields of an item row. The table builders keep
 * nearly everything as text, so conversion to numbers waits until CarregaIbsCbsItem runs. That
 * function is driven by one mapping list, whose order also indexes the field pointers a caller may
 * keep between calls. The source table has to be filled first, because an inactive one leaves the
 * item's tax fields cleared. The remaining functions format or parse decimals and decide whether
 * the tax applies.
 */
#include "xml_import/ibs_cbs.h"

#include "platform/data/memtable.h"
#include "platform/data/params.h"
#include "platform/util/decimal.h"
#include "platform/util/format.h"

#include <vector>

namespace ne::xml_import {
namespace {

QString Texto(const std::string& valor) { return QString::fromStdString(valor); }

// Appends one row of the group and posts it. Empty values are skipped, so those fields keep
// whatever Append gave them, and columns the table doesn't have are ignored. The row must hold a
// value for each column, since it is indexed by column position.
void Acrescenta(data::MemTable& tabela, const GrupoAchatado& grupo, std::size_t linha)
{
    tabela.Append();
    for (std::size_t coluna = 0; coluna < grupo.colunas.size(); ++coluna) {
        const std::string& valor = grupo.linhas[linha][coluna];
        if (valor.empty())
            continue;
        if (data::Field* campo = tabela.FindField(Texto(grupo.colunas[coluna])))
            campo->SetAsString(Texto(valor));
    }
    tabela.Post();
}

// The number a text of the document holds; empty text is 0.
double Numero(const QString& texto)
{
    // A decimal comma becomes a point before parsing, so "12,5" and "12.5" both give 12.5.
    return texto.trimmed().isEmpty() ? 0.0 : Decimal::Parse(QString(texto).replace(u',', u'.')).ToDouble();
}

// Texto copies the text as it is. Numero parses the value and leaves the field alone when the
// source has no such column. Local goes through a normalised decimal text and writes 0 for a
// missing, null or blank value.
enum class Conversao { Texto, Numero, Local };

struct CampoIbsCbs {
    const char* item;       // field of the item row
    const char* nfe;        // path in MemIBSCBS, null: not given by an NF-e
    const char* cte;        // path in MemIBSCBS_Cte, null: not given by a CT-e
    Conversao conversao;
};

// What each item field takes of the item's group. VALOR_IBS is the sum of the
// state and municipal values; the _GOV fields are only cleared.
const std::vector<CampoIbsCbs>& Campos()
{
    // Positions matter here: destinos and origens in CamposIbsCbsLigados are filled in this order
    // and read back by the same index. Being static, the list is the same on every call, so kept
    // pointers still line up.
    static const std::vector<CampoIbsCbs> campos{
        {"CST_IBS_CBS", "CST", "IBSCBS_CST", Conversao::Texto},
        {"CCLASS_TRIB", "cClassTrib", "IBSCBS_cClassTrib", Conversao::Texto},
        {"BASE_CALCULO_IBS_CBS", "gIBSCBS_vBC", "IBSCBS_gIBSCBS_vBC", Conversao::Numero},
        {"ALIQUOTA_IBS_UF", "gIBSCBS_gIBSUF_pIBSUF", "IBSCBS_gIBSCBS_gIBSUF_pIBSUF", Conversao::Numero},
        {"PERC_DIFERIMENTO_IBS_UF", "gIBSCBS_gIBSUF_gDif_pDif", nullptr, Conversao::Local},
        {"VALOR_DIFERIMENTO_IBS_UF", "gIBSCBS_gIBSUF_gDif_vDif", nullptr, Conversao::Local},
        {"VALOR_IBS_UF_DEVOLVIDO", "gIBSCBS_gIBSUF_gDevTrib_vDevTrib", "IBSCBS_gIBSCBS_gIBSUF_gDevTrib_vDevTrib",
         Conversao::Local},
        {"ALIQUOTA_REDUCAO_IBS_UF", "gIBSCBS_gIBSUF_gRed_pRedAliq", nullptr, Conversao::Local},
        {"ALIQUOTA_EFETIVA_IBS_UF", "gIBSCBS_gIBSUF_gRed_pAliqEfet", nullptr, Conversao::Local},
        {"VALOR_IBS_UF", "gIBSCBS_gIBSUF_vIBSUF", "IBSCBS_gIBSCBS_gIBSUF_vIBSUF", Conversao::Local},
        {"ALIQUOTA_IBS_MUN", "gIBSCBS_gIBSMun_pIBSMun", "IBSCBS_gIBSCBS_gIBSMun_pIBSMun", Conversao::Local},
        {"PERC_DIFERIMENTO_IBS_MUN", "gIBSCBS_gIBSMun_gDif_pDif", nullptr, Conversao::Local},
        {"VALOR_DIFERIMENTO_IBS_MUN", "gIBSCBS_gIBSMun_gDif_vDif", nullptr, Conversao::Local},
        {"VALOR_IBS_MUN_DEVOLVIDO", "gIBSCBS_gIBSMun_gDevTrib_vDevTrib", "IBSCBS_gIBSCBS_gIBSMun_gDevTrib_vDevTrib",
         Conversao::Local},
        {"ALIQUOTA_REDUCAO_IBS_MUN", "gIBSCBS_gIBSMun_gRed_pRedAliq", nullptr, Conversao::Local},
        {"ALIQUOTA_EFETIVA_IBS_MUN", "gIBSCBS_gIBSMun_gRed_pAliqEfet", nullptr, Conversao::Local},
        {"VALOR_IBS_MUN", "gIBSCBS_gIBSMun_vIBSMun", "IBSCBS_gIBSCBS_gIBSMun_vIBSMun", Conversao::Local},
        {"VALOR_IBS", nullptr, nullptr, Conversao::Numero},
        {"ALIQUOTA_CBS", "gIBSCBS_gCBS_pCBS", "IBSCBS_gIBSCBS_gCBS_pCBS", Conversao::Local},
        {"PERC_DIFERIMENTO_CBS", "gIBSCBS_gCBS_gDif_pDif", nullptr, Conversao::Local},
        {"VALOR_DIFERIMENTO_CBS", "gIBSCBS_gCBS_gDif_vDif", nullptr, Conversao::Local},
        {"ALIQUOTA_REDUCAO_CBS", "gIBSCBS_gCBS_gRed_pRedAliq", nullptr, Conversao::Local},
        {"ALIQUOTA_EFETIVA_CBS", "gIBSCBS_gCBS_gRed_pAliqEfet", nullptr, Conversao::Local},
        {"VALOR_CBS", "gIBSCBS_gCBS_vCBS", "IBSCBS_gIBSCBS_gCBS_vCBS", Conversao::Local},
        {"ALIQUOTA_IBS_UF_GOV", nullptr, nullptr, Conversao::Numero},
        {"VALOR_IBS_UF_GOV", nullptr, nullptr, Conversao::Numero},
        {"ALIQUOTA_IBS_MUN_GOV", nullptr, nullptr, Conversao::Numero},
        {"VALOR_IBS_MUN_GOV", nullptr, nullptr, Conversao::Numero},
        {"ALIQUOTA_CBS_GOV", nullptr, nullptr, Conversao::Numero},
        {"VALOR_CBS_GOV", nullptr, nullptr, Conversao::Numero},
    };
    return campos;
}

} // namespace

// Rebuilds the table from scratch with one row per row of the group, so earlier rows and columns
// do not survive.
void PreencheIbsCbsItens(data::MemTable& tabela, const GrupoAchatado& itens)
{
    tabela.Close();
    tabela.FieldDefs().clear();
    // These two columns are declared even when the group lacks them, and the loop below skips them
    // so that neither is declared twice.
    tabela.AddFieldDef(QStringLiteral("id"), data::ftInteger);
    tabela.AddFieldDef(QStringLiteral("cProd"), data::ftString, 50);
    for (const std::string& coluna : itens.colunas)
        if (coluna != "id" && coluna != "cProd")
            tabela.AddFieldDef(Texto(coluna), data::ftString, 120);
    tabela.CreateDataSet();
    tabela.DisableControls();
    try {
        // The catch block repeats EnableControls so that an exception midway doesn't leave the
        // controls disabled.
        for (std::size_t linha = 0; linha < itens.linhas.size(); ++linha) {
            Acrescenta(tabela, itens, linha);
            // nItem that is not a number reads as 0.
            tabela.Edit();
            // Acrescenta has already posted the row, hence the second edit. It overwrites id with
            // the checked integer: "7" gives 7, while an absent or malformed one gives 0.
            bool numero = false;
            const int id = Texto(itens.Valor(linha, "id")).toInt(&numero);
            tabela.FieldByName(u"id").SetAsInteger(numero ? id : 0);
            tabela.Post();
        }
    } catch (...) {
        tabela.EnableControls();
        throw;
    }
    tabela.EnableControls();
}

// Adds just the last row of the group, so it suits being called each time a row is added there.
// The first call fixes the table's columns; a column that first appears in a later group is
// dropped by Acrescenta.
void AcrescentaIbsCbs(data::MemTable& tabela, const GrupoAchatado& grupo)
{
    // Also protects the size() - 1 below, which would wrap around on an empty group.
    if (grupo.linhas.empty())
        return;
    if (!tabela.Active()) {
        tabela.FieldDefs().clear();
        for (const std::string& coluna : grupo.colunas)
            tabela.AddFieldDef(Texto(coluna), data::ftString, 255);
        tabela.CreateDataSet();
    }
    Acrescenta(tabela, grupo, grupo.linhas.size() - 1);
}

// Gives the value as text with a decimal comma, and "0,00" when the field is missing, null or
// blank.
QString GetFieldFloat(const data::DataSet& tabela, const QString& campo)
{
    const data::Field* field = tabela.FindField(campo);
    if (!field || field->IsNull() || field->AsString().trimmed().isEmpty())
        return QStringLiteral("0,00");
    return Decimal::Parse(field->AsString().trimmed()).ToString().replace(u'.', u',');
}

// Accepts either decimal separator: "3.75" becomes "3,75" and is parsed with the comma as
// separator. A null pointer or unreadable text gives 0.
double ParamToDoubleSafe(const data::Param* parametro)
{
    if (!parametro)
        return 0;
    const QString texto = parametro->Value().toString().replace(u'.', u',').trimmed();
    const std::optional<Decimal> valor = Decimal::TryParse(texto, u',');
    return valor ? valor->ToDouble() : 0;
}

// Both settings must hold a value and the return category must be 0; only then is the issue date
// compared.
bool TributacaoIbsCbs(const QDate& emissao, const QVariant& inicioReforma, int devolucaoCategoria,
                      const QVariant& inicioVigor)
{
    if (!emissao.isValid() || inicioReforma.isNull() || !inicioReforma.isValid() || devolucaoCategoria != 0)
        return false;
    if (inicioVigor.isNull() || !inicioVigor.isValid())
        return false;
    // Dropping the time of day makes the start day itself count.
    return emissao >= inicioReforma.toDateTime().date();
}

// Fills the tax fields of the current row of itens, without calling Edit or Post itself. item is a
// zero-based position used for an NF-e; other types read the current row of ibsCte.
void CarregaIbsCbsItem(data::DataSet& itens, TipoDocumento tipo, bool tributacao, data::DataSet& ibsItens,
                       int item, data::DataSet& ibsCte, const std::function<QVariant(const QString&)>& idClassTrib,
                       CamposIbsCbsLigados* ligados)
{
    CamposIbsCbsLigados local;
    CamposIbsCbsLigados& campos = ligados ? *ligados : local;
    const std::vector<CampoIbsCbs>& lista = Campos();
    // The lookups are reused while the same dataset object is passed, so the kept field pointers
    // must stay valid for as long as ligados is reused.
    if (campos.itens != &itens) {
        campos.itens = &itens;
        campos.destinos.clear();
        for (const CampoIbsCbs& campo : lista)
            campos.destinos.push_back(&itens.FieldByName(QString::fromLatin1(campo.item)));
        campos.classificacao = &itens.FieldByName(u"ID_CCLASSTRIB_IBS_CBS");
        campos.valorIbs = &itens.FieldByName(u"VALOR_IBS");
        campos.valorIbsUf = &itens.FieldByName(u"VALOR_IBS_UF");
        campos.valorIbsMun = &itens.FieldByName(u"VALOR_IBS_MUN");
        campos.cClassTrib = &itens.FieldByName(u"CCLASS_TRIB");
        campos.origem = nullptr;
    }
    // Resetting comes before any early return, so a row without tax data never keeps values from
    // an earlier load.
    for (std::size_t i = 0; i < lista.size(); ++i) {
        if (lista[i].conversao == Conversao::Texto)
            campos.destinos[i]->Clear();
        else
            campos.destinos[i]->SetAsFloat(0);
    }
    campos.classificacao->Clear();
    if (!tributacao)
        return;

    data::DataSet* origem = nullptr;
    if (tipo == TipoDocumento::NFe) {
        // Each item takes its own det's group, even when another item has the same product code.
        if (!ibsItens.Active() || item < 0 || item >= ibsItens.RecordCount())
            return;
        // Record numbers start at 1: with 3 records, items 0 to 2 select records 1 to 3.
        ibsItens.SetRecNo(item + 1);
        origem = &ibsItens;
    } else {
        if (!ibsCte.Active() || ibsCte.IsEmpty())
            return;
        origem = &ibsCte;
    }
    if (campos.origem != origem) {
        campos.origem = origem;
        campos.origens.clear();
        for (const CampoIbsCbs& campo : lista) {
            const char* caminho = tipo == TipoDocumento::NFe ? campo.nfe : campo.cte;
            // A null is stored for a field without a path or column, keeping the indexes in step
            // with the list.
            campos.origens.push_back(caminho ? origem->FindField(QString::fromLatin1(caminho)) : nullptr);
        }
    }
    for (std::size_t i = 0; i < lista.size(); ++i) {
        const data::Field* valor = campos.origens[i];
        data::Field& destino = *campos.destinos[i];
        switch (lista[i].conversao) {
        case Conversao::Texto:
            if (valor && !valor->IsNull())
                destino.SetAsString(valor->AsString());
            break;
        case Conversao::Numero:
            if (valor)
                destino.SetAsFloat(Numero(valor->AsString()));
            break;
        case Conversao::Local:
            // A missing or empty value counts as 0.
            if (valor && !valor->IsNull() && !valor->AsString().trimmed().isEmpty())
                destino.SetAsFloat(Numero(Decimal::Parse(valor->AsString().trimmed()).ToString().replace(u'.', u',')));
            else
                destino.SetAsFloat(Numero(QStringLiteral("0,00")));
            break;
        }
    }
    // Must follow the loop, as it reads the two converted amounts: 1.25 and 0.75 give 2.00.
    campos.valorIbs->SetAsFloat(campos.valorIbsUf->AsFloat() + campos.valorIbsMun->AsFloat());
    const QString classificacao = campos.cClassTrib->AsString();
    // Without a code or a lookup function, the classification id stays cleared.
    if (!classificacao.isEmpty() && idClassTrib)
        campos.classificacao->SetValue(idClassTrib(classificacao));
}

} // namespace ne::xml_import
