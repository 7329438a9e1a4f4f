/*
 * Prints one block per outgoing note, with its receipt stub, either from the filter window or for
 * a caller that hands over the filters. The constructor creates the queries and controls and then
 * builds the report's bands once; later runs change only the data. A run goes through
 * VisualizaImprimeCanhoto to AbreRelatorio, which binds the filters, opens Q_Relatorio, stores the
 * pending option and writes the header texts, and then the report is previewed or printed. The
 * bands read that option and the current row while printing, so AbreRelatorio has to come before
 * the rendering.
 */
#include "printing/relacao_canhotos.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "forms/pesquisa_global.h"
#include "platform/data/datasource.h"
#include "platform/data/query.h"
#include "platform/report/dataset_rows.h"
#include "platform/report/preview.h"
#include "platform/report/printing.h"
#include "platform/report/report.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/num_edit.h"
#include "platform/util/abort.h"
#include "platform/util/format.h"
#include "platform/util/tdatetime.h"

#include <span>

namespace ne::printing {
namespace {

using report::BandKind;
using report::DataField;
using report::Label;

// Key 0 is the "all companies" row, and it has to stay 0 because kRelatorio drops its company
// filter on :EMPRESA = 0. TO_CHAR with '09' leaves a blank for the sign, which TRIM removes:
// company 5 is listed as "(05) " and its name. Companies the user has no permission for are left
// out.
const QString kEmpresas = QStringLiteral(
    "SELECT 0 CODIGO_EMPRESA, '(00) < Todas >' RAZAO_SOCIAL FROM DUAL "
    "UNION ALL SELECT E.CODIGO_EMPRESA, '(' || TRIM(TO_CHAR(E.CODIGO_EMPRESA, '09')) || ') ' || E.RAZAO_SOCIAL "
    "FROM VORNA_FIS.EMPRESA E WHERE VORNA.PERMISSAO_EMPRESA(E.CODIGO_EMPRESA) = 1 ORDER BY 1");

// The notes of the orders of the load lists, and the notes keyed by hand
// ("Notas Avulsas") with their own load list and plate. With pending stubs
// only, a note whose stub came back or that was cancelled is left out;
// otherwise every note of the filters is listed, cancelled ones marked.
const QString kRelatorio = QStringLiteral(R"(SELECT C.CGC CNPJ_CLIENTE, C.RAZAO_SOCIAL RAZAO_SOCIAL_CLIENTE, C.CODIGO_CLIENTE,
  N.NOTA_SAIDA, N.SERIE, N.DATA_EMISSAO, N.VALOR_TOTAL, N.SITUACAO, RO.PLACA_VEICULO, RO.SEQUENCIAL_ROMANEIO,
  NFE.CHAVE_ACESSO CODBARRA, E.RAZAO_SOCIAL RAZAO_SOCIAL_EMPRESA, R.CODIGO_REPRESENTANTE, R.NOME_FANTASIA RAZAO_SOCIAL,
  M.NOME NOME_MOTORISTA, EC.DESCRICAO DESCRICAO_ESPECIE_COBRANCA,
  CASE WHEN LE.ID_LOCAL_ENTREGA IS NULL
       THEN C.ENDERECO || ', ' || C.NUMERO || ' - ' || C.BAIRRO || ' - ' || C.CIDADE || ' - ' || C.UF
       ELSE LE.ENDERECO || ', ' || LE.NUMERO || ' - ' || LE.BAIRRO || ' - ' || LE.CIDADE || ' - ' || LE.UF END
    DESCRICAO_LOCAL_ENTREGA,
  P.OBSERVACAO
  FROM VORNA_MAT.NOTA_SAIDA N
  JOIN VORNA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = N.SEQUENCIAL_PEDIDO
  JOIN VORNA_VEN.ROMANEIO RO ON RO.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO
  JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = N.CODIGO_CLIENTE
  JOIN VORNA_VEN.CATEGORIA_PEDIDO CP ON CP.SEQUENCIAL_CATEGORIA_PEDIDO = P.SEQUENCIAL_CATEGORIA_PEDIDO
  JOIN VORNA_FIN.REPRESENTANTE R ON R.CODIGO_REPRESENTANTE = P.CODIGO_REPRESENTANTE
  JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA
  JOIN VORNA_NFE.NOTA_FISCAL NFE ON NFE.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL
  LEFT JOIN VORNA_MAT.NOTA_SAIDA_CANHOTO NC ON NC.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA_SAIDA
  LEFT JOIN VORNA_RH.FUNCIONARIO M ON M.CODIGO_FUNCIONARIO = RO.CODIGO_MOTORISTA
  LEFT JOIN VORNA_FIN.ESPECIE_COBRANCA EC ON EC.ID_ESPECIE_COBRANCA = P.ID_ESPECIE_COBRANCA
  LEFT JOIN VORNA_FIN.LOCAL_ENTREGA LE ON LE.ID_LOCAL_ENTREGA = P.ID_LOCAL_ENTREGA
 WHERE N.ESPECIE = 'NFe'
   AND P.CODIGO_EMPRESA IN (SELECT EP.CODIGO_EMPRESA FROM VORNA.EMPRESAS_PERMITIDAS EP)
   AND TRUNC(N.DATA_EMISSAO) BETWEEN :DATA_INICIAL AND :DATA_FINAL
   AND (:EMPRESA = 0 OR P.CODIGO_EMPRESA = :EMPRESA)
   AND (:SEQUENCIAL_ROMANEIO = 0 OR P.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO)
   AND (:ID_ESPECIE_COBRANCA = 0 OR NVL(P.ID_ESPECIE_COBRANCA, 0) = :ID_ESPECIE_COBRANCA)
   AND (:CANHOTO_PENDENTE = 0 OR (NVL(NC.NUMERO_CANHOTO, 0) = 0 AND N.SITUACAO <> 'C'))
UNION
SELECT C.CGC, C.RAZAO_SOCIAL, C.CODIGO_CLIENTE,
  N.NOTA_SAIDA, N.SERIE, N.DATA_EMISSAO, N.VALOR_TOTAL, N.SITUACAO, N.PLACA_VEICULO, N.SEQUENCIAL_ROMANEIO,
  NFE.CHAVE_ACESSO, E.RAZAO_SOCIAL, NULL, NULL, NULL, EC.DESCRICAO,
  C.ENDERECO || ', ' || C.NUMERO || ' - ' || C.BAIRRO || ' - ' || C.CIDADE || ' - ' || C.UF,
  N.OBSERVACOES
  FROM VORNA_MAT.NOTA_SAIDA N
  JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = N.CODIGO_CLIENTE
  JOIN VORNA_VEN.CATEGORIA_PEDIDO CP ON CP.SEQUENCIAL_CATEGORIA_PEDIDO = N.SEQUENCIAL_CATEGORIA_PEDIDO
  JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA
  JOIN VORNA_NFE.NOTA_FISCAL NFE ON NFE.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL
  LEFT JOIN VORNA_MAT.NOTA_SAIDA_CANHOTO NC ON NC.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA_SAIDA
  LEFT JOIN VORNA_FIN.ESPECIE_COBRANCA EC ON EC.ID_ESPECIE_COBRANCA = N.ID_ESPECIE_COBRANCA
 WHERE N.ORIGEM <> 'A' AND N.ESPECIE = 'NFe'
   AND N.CODIGO_EMPRESA IN (SELECT EP.CODIGO_EMPRESA FROM VORNA.EMPRESAS_PERMITIDAS EP)
   AND TRUNC(N.DATA_EMISSAO) BETWEEN :DATA_INICIAL AND :DATA_FINAL
   AND (:EMPRESA = 0 OR N.CODIGO_EMPRESA = :EMPRESA)
   AND (:SEQUENCIAL_ROMANEIO = 0 OR N.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO)
   AND (:ID_ESPECIE_COBRANCA = 0 OR NVL(N.ID_ESPECIE_COBRANCA, 0) = :ID_ESPECIE_COBRANCA)
   AND (:CANHOTO_PENDENTE = 0 OR (NVL(NC.NUMERO_CANHOTO, 0) = 0 AND N.SITUACAO <> 'C'))
 ORDER BY 10, 6, 4)");

// Turns the caller's date text into a QDate. Only the branch for `tela` 1 needs it, since the
// window's date edits give a QDate already.
QDate DataDoTexto(const QString& texto)
{
    return ToQDate(StrToDate(texto));
}

} // namespace

// Creates queries first, then controls, then handlers, and the report last, because MontaRelatorio
// wraps Q_Relatorio in its row source. No query is opened here: the company list waits for
// carregaFShow and the notes for AbreRelatorio.
TF_RRelacaoCanhotoMotorista::TF_RRelacaoCanhotoMotorista(QWidget* owner)
    : TF_Print_Form5(owner, QStringLiteral("F_RRelacaoCanhotoMotorista"))
{
    SetCaption(QStringLiteral("Relação de Canhotos Motorista"));
    SetClientSize(560, 260);

    Q_Empresa = new data::Query(this);
    Q_Empresa->setObjectName(QStringLiteral("Q_Empresa"));
    Q_Empresa->SetDatabaseName(core::AliasBanco());
    Q_Empresa->SQL().SetText(kEmpresas);
    DS_Empresa = new data::DataSource(this);
    DS_Empresa->SetDataSet(Q_Empresa);
    Q_Relatorio = new data::Query(this);
    Q_Relatorio->setObjectName(QStringLiteral("Q_Relatorio"));
    Q_Relatorio->SetDatabaseName(core::AliasBanco());
    Q_Relatorio->SQL().SetText(kRelatorio);
    MainTable = Q_Relatorio;

    auto* painel = new ui::Panel(this, QStringLiteral("Panel1"));
    painel->SetAlign(ui::Align::Client);
    const auto rotulo = [painel](const QString& nome, const QString& texto, int x, int y, int largura) {
        (new ui::Label(painel, nome, texto))->SetBounds(x, y, largura, 18);
    };
    rotulo(QStringLiteral("Label1"), QStringLiteral("Empresa"), 12, 10, 200);
    cmbEmpresa = new ui::DBLookupComboBox(painel, QStringLiteral("cmbEmpresa"));
    cmbEmpresa->SetBounds(12, 28, 420, 24);
    // The code is the key and the name is what the list shows, so KeyValue gives the number that
    // goes into :EMPRESA.
    cmbEmpresa->SetListSource(DS_Empresa, QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("RAZAO_SOCIAL"));

    rotulo(QStringLiteral("Label2"), QStringLiteral("Romaneio"), 12, 60, 120);
    edtRomaneio = new ui::TNumEdit(painel, QStringLiteral("edtRomaneio"));
    edtRomaneio->SetBounds(12, 78, 100, 24);
    btnRomaneio = new ui::Button(painel, QStringLiteral("btnRomaneio"), QStringLiteral("..."),
                                 QStringLiteral("Pesquisa os romaneios (F3)"));
    btnRomaneio->SetBounds(116, 78, 28, 24);
    txtRomaneio = new ui::Label(painel, QStringLiteral("txtRomaneio"), QStringLiteral("<Todos>"));
    txtRomaneio->SetBounds(150, 81, 280, 18);

    rotulo(QStringLiteral("Label3"), QStringLiteral("Espécie Cobrança"), 12, 108, 160);
    edtEspecie = new ui::TNumEdit(painel, QStringLiteral("edtEspecie"));
    edtEspecie->SetBounds(12, 126, 100, 24);
    btnEspecie = new ui::Button(painel, QStringLiteral("btnEspecie"), QStringLiteral("..."),
                                QStringLiteral("Pesquisa as espécies de cobrança (F3)"));
    btnEspecie->SetBounds(116, 126, 28, 24);
    txtExpecie = new ui::Label(painel, QStringLiteral("txtExpecie"), QStringLiteral("<Todas>"));
    txtExpecie->SetBounds(150, 129, 280, 18);

    rotulo(QStringLiteral("Label4"), QStringLiteral("Data Inicial"), 12, 156, 120);
    edtDataInicial = new ui::DateEdit(painel, QStringLiteral("edtDataInicial"));
    edtDataInicial->SetBounds(12, 174, 120, 24);
    rotulo(QStringLiteral("Label5"), QStringLiteral("Data Final"), 150, 156, 120);
    edtDataFinal = new ui::DateEdit(painel, QStringLiteral("edtDataFinal"));
    edtDataFinal->SetBounds(150, 174, 120, 24);

    ckbCanhosPendentes = new ui::CheckBox(
        painel, QStringLiteral("ckbCanhosPendentes"),
        QStringLiteral("Imprimir somente relação de Notas com entrega de Canhoto Pendente"));
    ckbCanhosPendentes->SetBounds(12, 210, 530, 22);

    btnRomaneio->OnClick = [this] { btnRomaneioClick(); };
    btnEspecie->OnClick = [this] { btnEspecieClick(); };
    edtRomaneio->OnExit = [this] { edtRomaneioExit(); };
    edtEspecie->OnExit = [this] { edtEspecieExit(); };
    // F3 in a code opens its search.
    for (auto [edit, busca] : {std::pair{edtRomaneio, btnRomaneio}, std::pair{edtEspecie, btnEspecie}})
        edit->OnKeyDown = [busca = busca](int& key, Qt::KeyboardModifiers) {
            // Each handler holds its own copy of the button pointer, so F3 in the load list opens
            // the load list search and F3 in the species opens the other. It goes through the
            // button's OnClick, which must therefore be assigned before a key arrives.
            if (key == Qt::Key_F3)
                busca->OnClick();
        };
    // Both buttons share one handler and pass themselves as sender, which is how
    // VisualizaImprimeCanhoto later tells printing from previewing.
    B_Visualiza->OnClick = [this] { B_VisualizaClick(B_Visualiza); };
    B_Imprime->OnClick = [this] { B_VisualizaClick(B_Imprime); };

    MontaRelatorio();
}

TF_RRelacaoCanhotoMotorista::~TF_RRelacaoCanhotoMotorista() = default;

void TF_RRelacaoCanhotoMotorista::FormShow()
{
    TF_Print_Form5::FormShow();
    carregaFShow();
}

// Sets the window's starting filters: the current company, and the server's date at both ends of
// the period. FormShow runs it for the window; a caller that never shows the form calls it
// directly. The load list, the species and the pending box are left as they are.
void TF_RRelacaoCanhotoMotorista::carregaFShow()
{
    Q_Empresa->Close();
    // The query is closed and opened again so that changed companies or permissions show up, and
    // the combo reloads from the open query before its key is set.
    Q_Empresa->Open();
    cmbEmpresa->ReloadList();
    cmbEmpresa->SetKeyValue(core::EmpresaAtual());
    const QDate hoje = core::DataHoraServidor().date();
    edtDataInicial->SetDate(hoje);
    edtDataFinal->SetDate(hoje);
}

// Passes `tela` 0, for which the zeros and empty dates are ignored and the window's controls are
// read instead.
void TF_RRelacaoCanhotoMotorista::B_VisualizaClick(QObject* sender)
{
    VisualizaImprimeCanhoto(0, sender, 0, 0, {}, {});
}

// Gives a run its data and header texts. Company, load list and species use 0 for "no filter", the
// same convention the statement tests, so callers can pass an empty selection through unchanged.
// Both halves of the UNION use the same parameter names and so get the same filters.
void TF_RRelacaoCanhotoMotorista::AbreRelatorio(int empresa, int romaneio, int especie, bool pendentes,
                                                const QDate& inicial, const QDate& final)
{
    // The query is closed first so that a second run from the same window fetches rows for the new
    // parameters.
    Q_Relatorio->Close();
    Q_Relatorio->ParamByName(u"EMPRESA").SetAsInteger(empresa);
    Q_Relatorio->ParamByName(u"SEQUENCIAL_ROMANEIO").SetAsInteger(romaneio);
    Q_Relatorio->ParamByName(u"ID_ESPECIE_COBRANCA").SetAsInteger(especie);
    Q_Relatorio->ParamByName(u"CANHOTO_PENDENTE").SetAsInteger(pendentes ? 1 : 0);
    // Both limits are midnight, which works because the statement truncates DATA_EMISSAO: a note
    // issued at 15:30 on the final day compares as 00:00 of that day and is included.
    Q_Relatorio->ParamByName(u"DATA_INICIAL").SetAsDateTime(inicial.startOfDay());
    Q_Relatorio->ParamByName(u"DATA_FINAL").SetAsDateTime(final.startOfDay());
    Q_Relatorio->Open();
    // Kept in the member because the report reads it while printing: it sets the header's check
    // box and decides for each note whether the stub is shown.
    pendentes_ = pendentes;

    // The name must be one given in MontaCabecalho or MontaRodape, since the label found is used
    // at once. Renaming a label there means renaming it here too.
    const auto define = [this](const char* nome, const QString& texto) {
        relatorio_->Find<Label>(QString::fromLatin1(nome))->SetCaption(texto);
    };
    // Company 0 has no row to look up in the table, so the text is fixed; other codes are replaced
    // by the company's name.
    define("ppLblPEmpresa",
           empresa == 0 ? QStringLiteral("< Todas >")
                        : core::BuscaCampo(QStringLiteral("VORNA_FIS.EMPRESA"), QStringLiteral("RAZAO_SOCIAL"),
                                           QStringLiteral("CODIGO_EMPRESA"), {}, empresa)
                              .toString());
    define("ppLblPRomaneio", romaneio == 0 ? QStringLiteral("< Todos >") : QString::number(romaneio));
    define("ppLblPPeriodo", inicial.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" à ") +
                                final.toString(QStringLiteral("dd/MM/yyyy")));
    // The species prints as number and description, so species 3 appears as "3 - " followed by its
    // DESCRICAO.
    define("ppLblPEspecie",
           especie == 0 ? QStringLiteral("<Todas>")
                        : QString::number(especie) + QStringLiteral(" - ") +
                              core::BuscaCampo(QStringLiteral("VORNA_FIN.ESPECIE_COBRANCA"), QStringLiteral("DESCRICAO"),
                                               QStringLiteral("ID_ESPECIE_COBRANCA"), {}, especie)
                                  .toString());
    define("ppLblUsuario", core::UsuarioAtual());
}

// The two ways into the report. With `tela` 1 the arguments are the filters and `sender` is not
// looked at; otherwise the window's controls are the filters and the remaining arguments, apart
// from `sender`, are not looked at.
void TF_RRelacaoCanhotoMotorista::VisualizaImprimeCanhoto(int tela, QObject* sender, int empresa, int romaneio,
                                                          const QString& dataInicial, const QString& dataFinal)
{
    if (tela == 1) {
        // Species 0 and the pending option are fixed for this call, so a cancelled note or one
        // whose stub has a number is not listed, whatever the window's controls hold.
        AbreRelatorio(empresa, romaneio, 0, true, DataDoTexto(dataInicial), DataDoTexto(dataFinal));
        Preview(*relatorio_);
        return;
    }
    // Equal dates pass and mean a single day. On a reversed period the focus goes to the final
    // date, and EAbort leaves before the query is touched, so an earlier result stays open.
    if (edtDataFinal->Date() < edtDataInicial->Date()) {
        ui::MessageDlg(QStringLiteral("ATENÇÃO! A Data Final deve ser maior ou igual a Data Inicial"), ui::mtWarning,
                       ui::mbOK);
        edtDataFinal->SetFocus();
        throw EAbort();
    }
    AbreRelatorio(cmbEmpresa->KeyValue().toInt(), static_cast<int>(edtRomaneio->Value()),
                  static_cast<int>(edtEspecie->Value()), ckbCanhosPendentes->Checked(), edtDataInicial->Date(),
                  edtDataFinal->Date());
    // Compares the sender's address with the print button; a different sender, null included, gets
    // the preview.
    if (sender == B_Imprime)
        report::PrintReport(*relatorio_);
    else
        Preview(*relatorio_);
}

// Lets the user pick a load list, limited to the company chosen in the combo; with company 0 the
// WHERE is left out and load lists of all companies are offered.
void TF_RRelacaoCanhotoMotorista::btnRomaneioClick()
{
    edtRomaneio->SetFocus();
    // The company goes in as a bound number, never into the statement's text.
    QString sql = QStringLiteral(
        "SELECT SEQUENCIAL_ROMANEIO \"Código\", TRUNC(DATA) \"Data\", PLACA_VEICULO \"Placa Veículo\" "
        "FROM VORNA_VEN.ROMANEIO");
    data::Params parametros;
    const int empresa = cmbEmpresa->KeyValue().toInt();
    if (empresa != 0) {
        sql += QStringLiteral(" WHERE CODIGO_EMPRESA = :EMPRESA");
        // The parameter is created only together with the WHERE that names it, so the statement
        // and its parameter list agree in both cases.
        parametros.CreateParam(data::ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(empresa);
    }
    const QVariant escolhido = forms::F_PesquisaGlobal5->Open(sql, 1, 2, 1, forms::pgWordSearch,
                                                              QStringLiteral("\"Data\" DESC"), parametros);
    // A null result means nothing was chosen; the code and its caption then stay as they were.
    if (escolhido.isNull())
        return;
    edtRomaneio->SetValue(escolhido.toDouble());
    // Run by hand so that the caption shows the chosen load list at once, without waiting for the
    // user to leave the field.
    edtRomaneioExit();
}

// Same flow as btnRomaneioClick, but without a company filter. DECODE spells out the known types
// and ends with TIPO itself: 'CH' is shown as "Cheque-Pré", while a code outside the list is shown
// as it is stored.
void TF_RRelacaoCanhotoMotorista::btnEspecieClick()
{
    edtEspecie->SetFocus();
    const QVariant escolhido = forms::F_PesquisaGlobal5->Open(
        QStringLiteral("/*PRG#270*/ SELECT DISTINCT ID_ESPECIE_COBRANCA \"Código\", DESCRICAO \"Descrição\", "
                       "DECODE(TIPO, 'CO', 'Cobrança', 'CA', 'Carteira', 'CH', 'Cheque-Pré', 'AV', 'À Vista', "
                       "'CT', 'Cartão de Crédito', TIPO) \"Tipo\" FROM VORNA_FIN.ESPECIE_COBRANCA"),
        1, 2, 1, forms::pgWordSearch);
    if (escolhido.isNull())
        return;
    edtEspecie->SetValue(escolhido.toDouble());
    edtEspecieExit();
}

// Refreshes the caption beside the load list with its date and plate. It does not change the
// number or stop the user from leaving the field; AbreRelatorio uses the number, not this text.
void TF_RRelacaoCanhotoMotorista::edtRomaneioExit()
{
    const int romaneio = static_cast<int>(edtRomaneio->Value());
    if (romaneio == 0) {
        txtRomaneio->SetCaption(QStringLiteral("<Todos>"));
        return;
    }
    const int empresa = cmbEmpresa->KeyValue().toInt();
    // With a company chosen, the lookup is narrowed to that company, as the search is. The value
    // put into the text is an int, so it can only add a number to the condition.
    const QString condicao =
        empresa == 0 ? QString() : QStringLiteral("CODIGO_EMPRESA = %1").arg(empresa);
    txtRomaneio->SetCaption(core::BuscaCampo(QStringLiteral("VORNA_VEN.ROMANEIO"),
                                             QStringLiteral("TO_CHAR(DATA, 'DD/MM/YYYY') || ' - ' || PLACA_VEICULO"),
                                             QStringLiteral("SEQUENCIAL_ROMANEIO"), condicao, romaneio)
                                .toString());
}

// Does for the species what edtRomaneioExit does for the load list, but by its key alone, since
// the species is looked up without a company.
void TF_RRelacaoCanhotoMotorista::edtEspecieExit()
{
    const int especie = static_cast<int>(edtEspecie->Value());
    if (especie == 0) {
        txtExpecie->SetCaption(QStringLiteral("<Todas>"));
        return;
    }
    txtExpecie->SetCaption(core::BuscaCampo(QStringLiteral("VORNA_FIN.ESPECIE_COBRANCA"), QStringLiteral("DESCRICAO"),
                                            QStringLiteral("ID_ESPECIE_COBRANCA"), {}, especie)
                               .toString());
}

namespace {

// Starts from the report's standard font, so a change of family there reaches these texts too.
// Bold is only ever switched on here; without it the weight of the standard font stays.
QFont Fonte(double pontos, bool negrito = false)
{
    QFont f = report::ReportFont();
    f.setPointSizeF(pontos);
    if (negrito)
        f.setBold(true);
    return f;
}

// Adds a caption to a band or to a region, whichever `dono` is. Bold is the default because most
// callers place headings; texts that hold a value pass false.
template <class Dono>
Label& Rotulo(Dono& dono, const QString& nome, const QString& texto, const QRectF& caixa, bool negrito = true)
{
    auto& l = dono.template Add<Label>(nome, caixa, texto);
    l.SetBold(negrito);
    return l;
}

// Adds a field bound to a column and named "ppDB" plus that column. NOTA_SAIDA and
// RAZAO_SOCIAL_CLIENTE appear both in the note and in its stub and so give the same name twice;
// use the returned reference, not the name, to reach one of them.
template <class Dono>
DataField& Campo(Dono& dono, const char* coluna, const QRectF& caixa, const QString& formato = {})
{
    return dono.template Add<DataField>(QStringLiteral("ppDB") + QString::fromLatin1(coluna), caixa,
                                        QString::fromLatin1(coluna), formato);
}

// How a field of a table prints: plain, bold, or set right.
enum class Estilo { Normal, Negrito, Direita };

// One line's caption or field, 5 mm high: a bold caption named `nome`, or,
// without a name, the field of the column `texto` with its mask.
struct Posicao {
    // Null marks the entry as a field, and Coloca then reads `texto` as a column name instead of a
    // caption.
    const char* nome;
    const char* texto;
    double x, y, largura;
    // Style and mask take effect for fields only; Coloca places captions through Rotulo, always
    // bold, and does not read either.
    Estilo estilo = Estilo::Normal;
    QString formato = {};
};

// Places a band's captions and fields in the order given.
void Coloca(report::Band& banda, std::span<const Posicao> posicoes)
{
    for (const Posicao& p : posicoes) {
        // All entries share the height of 5, so the rows of a table must lie at least that far
        // apart: kNota uses y 1, 7, 13 and 19, which leaves 1 mm between lines.
        const QRectF caixa(p.x, p.y, p.largura, 5);
        if (p.nome) {
            Rotulo(banda, QString::fromLatin1(p.nome), QString::fromUtf8(p.texto), caixa);
            continue;
        }
        DataField& campo = Campo(banda, p.texto, caixa, p.formato);
        if (p.estilo == Estilo::Negrito)
            campo.SetBold(true);
        else if (p.estilo == Estilo::Direita)
            campo.SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
}

// The load list a group of stubs belongs to: its vehicle and driver.
const Posicao kRomaneio[] = {
    {"ppLblGRomaneio", "Romaneio:", 0, 1.5, 20},   {nullptr, "SEQUENCIAL_ROMANEIO", 21, 1.5, 25, Estilo::Negrito},
    {"ppLblGPlaca", "Placa", 50, 1.5, 12},         {nullptr, "PLACA_VEICULO", 63, 1.5, 25},
    {"ppLblGMotorista", "Motorista", 92, 1.5, 20}, {nullptr, "NOME_MOTORISTA", 113, 1.5, 77},
};

// The note above its stub: number, issue, value, customer, delivery
// address, agent and collection kind.
const Posicao kNota[] = {
    {"ppLblNota", "Nota Saída:", 0, 1, 22},
    {nullptr, "NOTA_SAIDA", 23, 1, 25},
    {"ppLblEmissao", "Emissão:", 52, 1, 17},
    {nullptr, "DATA_EMISSAO", 70, 1, 25, Estilo::Normal, QStringLiteral("dd/mm/yyyy")},
    {"ppLblValor", "Valor Total:", 130, 1, 24},
    {nullptr, "VALOR_TOTAL", 155, 1, 35, Estilo::Direita, QStringLiteral("#,0.00;-#,0.00")},
    {"ppLblCliente", "Cliente:", 0, 7, 22},
    {nullptr, "CODIGO_CLIENTE", 23, 7, 15},
    {nullptr, "RAZAO_SOCIAL_CLIENTE", 39, 7, 90},
    {"ppLblCnpj", "CNPJ:", 130, 7, 12},
    {nullptr, "CNPJ_CLIENTE", 143, 7, 47},
    {"ppLblEntrega", "End. Entrega:", 0, 13, 26},
    {nullptr, "DESCRICAO_LOCAL_ENTREGA", 27, 13, 163},
    {"ppLblAgente", "Agente:", 0, 19, 22},
    {nullptr, "CODIGO_REPRESENTANTE", 23, 19, 15},
    {nullptr, "RAZAO_SOCIAL", 39, 19, 90},
    {nullptr, "DESCRICAO_ESPECIE_COBRANCA", 130, 19, 60},
};

// The page header's items the report sets before it prints.
struct Cabecalho {
    // Points to items that belong to the header band. The struct can be copied freely, but its
    // copies are good only as long as the report exists.
    report::ImageItem* logo;
    report::CheckBox* pendentes;
};

// The page header: the logo, the title, the filters and the pending option.
Cabecalho MontaCabecalho(report::Report& r)
{
    // The band is 40 high and its closing line lies at 39, so items added here have to end above
    // that.
    report::Band& cabecalho = r.AddBand(BandKind::PageHeader, QStringLiteral("ppHeaderBand1"), 40);
    Cabecalho itens;
    itens.logo = &cabecalho.Add<report::ImageItem>(QStringLiteral("ppImageLogo"), QRectF(0, 0, 32, 16));
    // The logo is fitted into the 32 by 16 box without being stretched, whatever the proportions
    // of the company's image.
    itens.logo->SetKeepAspect(true);
    auto& titulo = Rotulo(cabecalho, QStringLiteral("ppLblTitulo"), QStringLiteral("Relação de Canhotos"),
                          QRectF(40, 2, 110, 9));
    titulo.SetFont(Fonte(14, true));
    titulo.SetAlignment(Qt::AlignCenter);
    struct Filtro {
        const char* rotulo;
        const char* valor;
        double y;
    };
    // One row per filter: a fixed heading and an empty label that AbreRelatorio fills. The value
    // names must match the ones used there.
    for (const Filtro& f : {Filtro{"Empresa:", "ppLblPEmpresa", 18}, Filtro{"Romaneio:", "ppLblPRomaneio", 23},
                            Filtro{"Período:", "ppLblPPeriodo", 28}, Filtro{"Espécie Cobrança:", "ppLblPEspecie", 33}}) {
        // The heading's name is made from its position, so y 18 gives "ppLbl18"; two filters at
        // the same y would share a name.
        Rotulo(cabecalho, QStringLiteral("ppLbl%1").arg(f.y), QString::fromUtf8(f.rotulo), QRectF(0, f.y, 34, 5));
        Rotulo(cabecalho, QString::fromLatin1(f.valor), {}, QRectF(35, f.y, 100, 5), false);
    }
    itens.pendentes = &cabecalho.Add<report::CheckBox>(QStringLiteral("ppCheckBoxPendentes"), QRectF(138, 23, 4, 4));
    auto& legenda = Rotulo(cabecalho, QStringLiteral("ppLblPendentes"),
                           QStringLiteral("Imprimir somente relação de Notas com Entrega de Canhoto Pendente"),
                           QRectF(143, 20, 47, 10), false);
    legenda.SetWordWrap(true);
    legenda.SetFont(Fonte(7));
    cabecalho.Add<report::Shape>(QStringLiteral("ppLine1"), QRectF(0, 39, 190, 0.5), report::Shape::Kind::HorizontalLine);
    return itens;
}

// Starts a new group header when SEQUENCIAL_ROMANEIO changes from one row to the next. This relies
// on the statement's ORDER BY 10, 6, 4: column 10 is the load list, followed by issue date and
// note number. Inserting a column in the SELECT shifts these positions, and a load list could then
// be split over several groups.
void MontaGrupoRomaneio(report::Report& r)
{
    report::Group& grupo = r.AddGroup(
        QStringLiteral("ppGroupRomaneio"),
        [](const report::RowSource& row) { return row.Value(QStringLiteral("SEQUENCIAL_ROMANEIO")); }, 8, 0);
    Coloca(*grupo.header, kRomaneio);
}

// The stub, as printed on the NF-e's DANFE: cut along its frame. Gives its
// "Nota Cancelada" stamp.
Label& MontaCanhoto(report::Region& canhoto)
{
    // Positions in this function are relative to the region, not to the band. The frame fills its
    // 190 by 40; the vertical line at 150 leaves the right-hand 40 for the note's number and
    // series.
    canhoto.Add<report::Shape>(QStringLiteral("ppShapeCanhoto"), QRectF(0, 0, 190, 40));
    canhoto.Add<report::Shape>(QStringLiteral("ppShapeDivisao"), QRectF(0, 16, 150, 0.5),
                               report::Shape::Kind::HorizontalLine);
    canhoto.Add<report::Shape>(QStringLiteral("ppShapeNota"), QRectF(150, 0, 0.5, 40),
                               report::Shape::Kind::VerticalLine);
    canhoto.Add<Label>(QStringLiteral("ppLblRecebemos"), QRectF(2, 1, 146, 5), QStringLiteral("RECEBEMOS DE"))
        .SetFont(Fonte(7));
    // Starts at 25 so that the company's name follows "RECEBEMOS DE" on the same line; the
    // caption's wide box overlaps it, but its text is short.
    Campo(canhoto, "RAZAO_SOCIAL_EMPRESA", QRectF(25, 1, 123, 5)).SetBold(true);
    Campo(canhoto, "RAZAO_SOCIAL_CLIENTE", QRectF(2, 7, 146, 5));
    canhoto.Add<Label>(QStringLiteral("ppLblDataRecebimento"), QRectF(2, 17, 40, 4), QStringLiteral("DATA DE RECEBIMENTO"))
        .SetFont(Fonte(7));
    canhoto.Add<Label>(QStringLiteral("ppLblAssinatura"), QRectF(46, 17, 102, 4),
                       QStringLiteral("IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR"))
        .SetFont(Fonte(7));
    // Divides the strip between the lines at 16 and 26 into the receipt date, up to 44, and the
    // signature, from there to 150.
    canhoto.Add<report::Shape>(QStringLiteral("ppShapeAssinatura"), QRectF(44, 16, 0.5, 10),
                               report::Shape::Kind::VerticalLine);
    canhoto.Add<report::Shape>(QStringLiteral("ppShapeBaixo"), QRectF(0, 26, 150, 0.5),
                               report::Shape::Kind::HorizontalLine);
    // The bar code is fed from CODBARRA, the alias kRelatorio gives to the access key
    // CHAVE_ACESSO; renaming the alias has to be done here too.
    canhoto.Add<report::Code128Item>(QStringLiteral("ppBarCodeChave"), QRectF(10, 28, 130, 10), QStringLiteral("CODBARRA"));
    auto& nfe = canhoto.Add<Label>(QStringLiteral("ppLblNFe"), QRectF(151, 2, 38, 7), QStringLiteral("NF-e"));
    nfe.SetBold(true);
    nfe.SetAlignment(Qt::AlignCenter);
    canhoto.Add<Label>(QStringLiteral("ppLblNumero"), QRectF(153, 12, 8, 5), QStringLiteral("Nº"));
    Campo(canhoto, "NOTA_SAIDA", QRectF(162, 12, 27, 5)).SetBold(true);
    canhoto.Add<Label>(QStringLiteral("ppLblSerie"), QRectF(153, 19, 16, 5), QStringLiteral("SÉRIE :"));
    Campo(canhoto, "SERIE", QRectF(170, 19, 19, 5));
    // Lies over the date and signature strip, y 16 to 26, so the stub of a cancelled note is
    // plainly marked where it would be signed. MontaDetalhe switches it on and off for each note.
    auto& cancelada = canhoto.Add<Label>(QStringLiteral("ppLblNotaCancelada"), QRectF(20, 16, 110, 10),
                                         QStringLiteral("Nota Cancelada"));
    cancelada.SetFont(Fonte(20, true));
    cancelada.SetColor(Qt::red);
    cancelada.SetAlignment(Qt::AlignCenter);
    return cancelada;
}

// One note per detail, with its stub: shown for a cancelled note, and for
// every note when only pending stubs are listed.
void MontaDetalhe(report::Report& r, const bool& pendentes)
{
    // `pendentes` must be the form's own member and not a temporary: the print handler keeps a
    // reference to it and sees the value of the latest AbreRelatorio. The 88 mm hold the note down
    // to 24, the remarks from 25 to 35, the glue caption from 37 to 43, the stub from 44 to 84 and
    // a closing line at 86.
    report::Band& detalhe = r.AddBand(BandKind::Detail, QStringLiteral("ppDetailBand1"), 88);
    Coloca(detalhe, kNota);
    Rotulo(detalhe, QStringLiteral("ppLblObservacao"), QStringLiteral("Observação:"), QRectF(0, 25, 22, 5))
        .SetAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto& observacao = Campo(detalhe, "OBSERVACAO", QRectF(23, 25, 167, 10));
    // Long remarks wrap from the top of a 10 mm box, which ends before the caption at 37.
    observacao.SetWordWrap(true);
    observacao.SetAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto& colar = Rotulo(detalhe, QStringLiteral("ppLblColarCanhoto"), {}, QRectF(0, 37, 190, 6));
    colar.SetAlignment(Qt::AlignCenter);

    auto& canhoto = detalhe.Add<report::Region>(QStringLiteral("ppRegionCanhoto"), QRectF(0, 44, 190, 40));
    Label& cancelada = MontaCanhoto(canhoto);

    detalhe.OnBeforePrint = [&pendentes, &canhoto, &cancelada, &colar](report::Band&,
                                                                       const report::PrintContext& contexto) {
        // 'C' is the cancelled state, the same value the statement leaves out when only pending
        // stubs are wanted.
        const bool cancelado = contexto.row->Value(QStringLiteral("SITUACAO")).toString() == QLatin1String("C");
        // With the pending option, the statement returns no cancelled notes, so each stub appears
        // without the stamp. Without it, a note in another state prints only the glue caption, and
        // a cancelled one prints the stub with its stamp. Both flags are set for each row, because
        // the same items serve all notes.
        canhoto.SetEnabled(cancelado || pendentes);
        cancelada.SetEnabled(cancelado);
        // Names the note whose signed stub is to be glued here: note 1234 gives "Colar Canhoto -
        // 1234".
        colar.SetCaption(QStringLiteral("Colar Canhoto - ") + contexto.row->DisplayText(QStringLiteral("NOTA_SAIDA")));
        return true;
    };
    detalhe.Add<report::Shape>(QStringLiteral("ppLineDetalhe"), QRectF(0, 86, 190, 0.5),
                               report::Shape::Kind::HorizontalLine);
}

// The page footer: the vendor, when, the page of how many and the user.
void MontaRodape(report::Report& r)
{
    report::Band& rodape = r.AddBand(BandKind::PageFooter, QStringLiteral("ppFooterBand1"), 8);
    rodape.Add<report::Shape>(QStringLiteral("ppLineRodape"), QRectF(0, 0, 190, 0.5), report::Shape::Kind::HorizontalLine);
    Rotulo(rodape, QStringLiteral("ppLblQuorvane"), QStringLiteral("QUORVANE Software"), QRectF(0, 2, 45, 5));
    // In this mask "nn" stands for the minutes, because "mm" is already the month.
    rodape.Add<report::SystemData>(QStringLiteral("ppSystemDataImpressao"), QRectF(48, 2, 40, 5),
                                   report::SystemData::Kind::DateTime, QStringLiteral("dd/mm/yyyy hh:nn"));
    rodape.Add<report::SystemData>(QStringLiteral("ppSystemDataPagina"), QRectF(92, 2, 40, 5),
                                   report::SystemData::Kind::PageNOfM, QStringLiteral("Página %1 de %2"));
    // Left empty here; AbreRelatorio writes the current user into it by its name.
    auto& usuario = Rotulo(rodape, QStringLiteral("ppLblUsuario"), {}, QRectF(135, 2, 55, 5), false);
    usuario.SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

} // namespace

// Builds the report once, in the constructor. The report gets plain pointers to the row source and
// to items of its own, so linhas_ has to stay alive while the report is used.
void TF_RRelacaoCanhotoMotorista::MontaRelatorio()
{
    relatorio_ = std::make_unique<report::Report>();
    report::Report& r = *relatorio_;
    r.SetTitle(QStringLiteral("Relação de Canhotos"));
    r.Page().paper = report::PaperSize::A4();
    linhas_ = std::make_unique<report::DataSetRows>(*Q_Relatorio);
    r.SetDataSource(linhas_.get());
    ppRelatorio = &r;

    const Cabecalho cabecalho = MontaCabecalho(r);
    MontaGrupoRomaneio(r);
    // Hands over the member itself, so the detail band follows later changes of the option without
    // being rebuilt.
    MontaDetalhe(r, pendentes_);
    MontaRodape(r);

    // Runs at printing time because neither the option nor the logo is settled when the bands are
    // built. The struct of item pointers is captured by copy, as the local one is gone by then.
    r.OnBeforePrint = [this, cabecalho](report::Report&) {
        cabecalho.pendentes->SetChecked(pendentes_);
        // The logo is loaded on the first print and then kept; if none could be loaded, the next
        // print tries again. A disabled logo item is not loaded at all.
        if (cabecalho.logo->Enabled() && !cabecalho.logo->HasImage()) {
            try {
                if (const auto imagem = core::LogotipoEmpresa())
                    cabecalho.logo->SetImage(*imagem);
            } catch (const std::exception&) {
                // A logo that cannot be read leaves the header without it.
            }
        }
    };
}

} // namespace ne::printing
