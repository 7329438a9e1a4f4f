/*
 * Prints a pallet voucher for an invoice whose exit note carried pallets, and hooks that print
 * into the electronic invoice code. A static initialiser registers GanchoValePallet; when the hook
 * is run, it passes the request's first invoice to ImprimeValePallet, which builds the report and
 * previews it if it has a row. The report's constructor runs the query and lays out the whole
 * voucher in a single detail band.
 */
#include "edoc/boletos/vale_pallet.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "edoc/nfe/envio_nfe.h"
#include "edoc/nfe/ganchos_nfe.h"
#include "platform/report/preview.h"

namespace ne::edoc::boletos {
namespace {

// The pallets the exit note of the invoice carried to its customer.
const char* const kSqlValePallet = R"(SELECT NS.SEQUENCIAL_NOTA_SAIDA, NS.NOTA_SAIDA, NS.SERIE, NS.DATA_SAIDA,
       NS.SEQUENCIAL_ROMANEIO, NS.QUANTIDADE_PALLET, C.CODIGO_CLIENTE, C.RAZAO_SOCIAL, C.CGC,
       E.RAZAO_SOCIAL EMPRESA
  FROM VORNA_MAT.NOTA_SAIDA NS
  JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = NS.CODIGO_EMPRESA
  LEFT JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = NS.CODIGO_CLIENTE
 WHERE NS.ID_NOTA_FISCAL = :P_ID_NOTA_FISCAL
   AND NVL(NS.QUANTIDADE_PALLET, 0) > 0)";

// `campo` names both the data item and the column it reads, and with the prefix "Rotulo" the
// label, so a column can be used once per band without repeating an item name. Callers step `y` by
// 7 for rows 6 high.
void LinhaVale(report::Band& banda, const QString& rotulo, const char* campo, double y, const QString& formato = {})
{
    banda.Add<report::Label>(QStringLiteral("Rotulo") + QString::fromLatin1(campo), QRectF(4, y, 45, 6), rotulo)
        .SetBold(true);
    banda.Add<report::DataField>(QString::fromLatin1(campo), QRectF(50, y, 136, 6), QString::fromLatin1(campo), formato);
}

class GanchoValePallet final : public nfe::IGanchoNFe {
public:
    void Executa(const nfe::PedidoNFe& pedido, ui::RoadLog&) override
    {
        // Only the first invoice of the request gets a voucher; an empty list prints nothing, and
        // the check must come before front(), which is undefined on an empty container.
        if (!pedido.idsNotas.empty())
            ImprimeValePallet(pedido.idsNotas.front());
    }
};

} // namespace

RelatorioValePallet::RelatorioValePallet(data::Database& db, double idNotaFiscal)
    : consulta_(std::make_unique<data::Query>())
{
    consulta_->SetDatabase(&db);
    consulta_->SQL().SetText(QString::fromUtf8(kSqlValePallet));
    // Must be bound before Open, as the query filters on it.
    consulta_->ParamByName(u"P_ID_NOTA_FISCAL").SetAsFloat(idNotaFiscal);
    consulta_->Open();
    linhas_ = std::make_unique<report::DataSetRows>(*consulta_);
    SetDataSource(linhas_.get());
    SetTitle(QStringLiteral("Vale Pallet"));
    Page().margins = {10, 10, 10, 10};

    // A detail band prints once per row, so an invoice with two exit notes carrying pallets gives
    // two vouchers. Of the 92 in height, the frame takes 86 and the dashed cutting line sits at
    // 89, midway in the space before the next voucher.
    report::Band& vale = AddBand(report::BandKind::Detail, QStringLiteral("ValePallet"), 92);
    vale.Add<report::Shape>(QStringLiteral("Moldura"), QRectF(0, 0, 190, 86));
    auto& logo = vale.Add<report::ImageItem>(QStringLiteral("Logotipo"), QRectF(4, 3, 30, 14),
                                             core::LogotipoEmpresa().value_or(QImage()));
    logo.SetKeepAspect(true);
    vale.Add<report::Label>(QStringLiteral("TituloVale"), QRectF(40, 5, 146, 8), QStringLiteral("VALE PALLET"))
        .SetBold(true);
    LinhaVale(vale, QStringLiteral("Empresa:"), "EMPRESA", 20);
    LinhaVale(vale, QStringLiteral("Cliente:"), "RAZAO_SOCIAL", 27);
    LinhaVale(vale, QStringLiteral("CNPJ/CPF:"), "CGC", 34);
    LinhaVale(vale, QStringLiteral("Nota Fiscal:"), "NOTA_SAIDA", 41);
    LinhaVale(vale, QStringLiteral("Série:"), "SERIE", 48);
    LinhaVale(vale, QStringLiteral("Romaneio:"), "SEQUENCIAL_ROMANEIO", 55);
    LinhaVale(vale, QStringLiteral("Data Saída:"), "DATA_SAIDA", 62, QStringLiteral("dd/mm/yyyy"));
    LinhaVale(vale, QStringLiteral("Quantidade Pallets:"), "QUANTIDADE_PALLET", 69, QStringLiteral("#,0"));
    vale.Add<report::Shape>(QStringLiteral("Assinatura"), QRectF(100, 80, 86, 1), report::Shape::Kind::HorizontalLine);
    vale.Add<report::Label>(QStringLiteral("RotuloAssinatura"), QRectF(100, 81, 86, 4),
                            QStringLiteral("Recebedor"));
    vale.Add<report::Shape>(QStringLiteral("Corte"), QRectF(0, 89, 190, 1), report::Shape::Kind::HorizontalLine)
        .SetPen(0.2, Qt::DashLine);
}

void ImprimeValePallet(double idNotaFiscal)
{
    try {
        // The constructor already runs the query, so it belongs inside the try: a database error
        // must not reach the code that called the hook.
        RelatorioValePallet relatorio(
            data::Database::ByAlias(core::AliasBanco(), QStringLiteral("vale pallet do gerenciador")), idNotaFiscal);
        if (!relatorio.Vazio())
            report::Preview(relatorio);
    } catch (const std::exception&) {
        // A convenience print: the documents go on without it.
    }
}

void RegistraValePallet()
{
    // The hook has no state of its own, so one shared instance can serve successive requests.
    nfe::RegistraGancho(nfe::GanchoNFe::ValePallet, std::make_shared<GanchoValePallet>());
}

namespace {
// The comma expression calls the registration and then yields true, giving the constant a value;
// its real purpose is to run the call during static initialisation, with no explicit call from
// elsewhere. This happens only if this object file is linked into the program.
[[maybe_unused]] const bool kValePalletRegistrado = (RegistraValePallet(), true);
}

} // namespace ne::edoc::boletos
