#include "entry_invoice/detail/dados_importacao.h"

#include "entry_invoice/record/consulta.h"

#include "platform/data/dataset.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"

namespace ne::entry_invoice {

std::optional<FaltaImportacao> FaltaDadoImportacao(const data::DataSet& item)
{
    enum class Exige { Valor, Texto, DiferenteDeZero };
    struct Dado {
        const char16_t* coluna;
        Exige exige;
        const char* mensagem;
        const char* pagina;
        const char* campo;
    };
    static const Dado dados[] = {
        {u"TIPO_DI", Exige::Valor, "Para nota de importação é necessário informar o Tipo DI!", "TabSheet3",
         "cxDBRadioGroup2"},
        {u"NUMERO_DI", Exige::Texto, "Para nota de importação é necessário informar o Número DI!", "TabSheet3",
         "DBEdit62"},
        {u"DATA_REGISTRO_DI", Exige::Texto, "Para nota de importação é necessário informar a Data Registro DI!",
         "TabSheet3", "cxDBDateEdit1"},
        {u"ID_ENTIDADE_EXPORTADOR", Exige::Texto, "Código do exportador incorreto ou não informado!", "TabSheet3",
         "DBEdtExportador"},
        {u"UF_DESEMBARACO", Exige::Texto, "Para nota de importação é necessário informar a UF Desembaraço!",
         "TabSheet3", "DBEdit66"},
        {u"LOCAL_DESEMBARACO", Exige::Texto, "Para nota de importação é necessário informar o Local Desembaraço!",
         "TabSheet3", "DBEdit67"},
        {u"DATA_DESEMBARACO", Exige::Texto, "Para nota de importação é necessário informar a Data Desembaraco!",
         "TabSheet3", "cxDBDateEdit2"},
        {u"BASE_CALCULO_IMPORTACAO", Exige::DiferenteDeZero,
         "Para nota de importação é necessário informar a base de Cálculo do Imposto de Importação!", "TabSheet11",
         "DBEdit26"},
        {u"DESPESAS_ADUANEIRAS", Exige::Valor,
         "Para nota de importação é necessário informar o valor de despesas aduaneiras!", "TabSheet11", "DBEdit36"},
        {u"IOF", Exige::Valor,
         "Para nota de importação é necessário informar o imposto sobre operações financeiras (IOF)!", "TabSheet11",
         "DBEdit64"},
    };
    for (const Dado& d : dados) {
        const data::Field* campo = item.FindField(d.coluna);
        const bool falta = !campo || campo->IsNull() ||
                           (d.exige == Exige::Texto && campo->AsString().trimmed().isEmpty()) ||
                           (d.exige == Exige::DiferenteDeZero && campo->AsFloat() == 0);
        if (falta)
            return FaltaImportacao{QString::fromUtf8(d.mensagem), QString::fromUtf16(d.coluna),
                                   QString::fromLatin1(d.pagina), QString::fromLatin1(d.campo)};
    }
    return std::nullopt;
}

void RecusaInvoiceDuplicada(double sequencialNotaEntrada, const QVariant& idLinha, const QVariant& idInvoice)
{
    const int outras =
        Escalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA_INVOICE I "
                               "WHERE I.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL AND I.ID_INVOICE = :INVOICE "
                               "AND I.ID_NOTA_ENTRADA_INVOICE <> :LINHA"),
                {{"SEQUENCIAL", sequencialNotaEntrada},
                 {"INVOICE", idInvoice},
                 {"LINHA", idLinha.isNull() ? QVariant(-1) : idLinha}})
            .toInt();
    if (outras == 0)
        return;
    ui::MessageDlg(QStringLiteral("Operação não permitida ! Selecione uma invoice que não esteja relacionada para esta "
                                  "Nota de Entrada !"),
                   ui::mtWarning, ui::mbOK);
    ne::Abort();
}

} // namespace ne::entry_invoice
