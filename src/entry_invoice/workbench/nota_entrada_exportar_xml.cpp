#include "entry_invoice/workbench/nota_entrada_exportar_xml.h"

#include "entry_invoice/workbench/caixa_entrada.h"
#include "entry_invoice/workbench/marcacao.h"

#include "core/data_module.h"
#include "platform/data/database.h"
#include "platform/data/datasource.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"

#include <QScopedValueRollback>

#include <tuple>

namespace ne::entry_invoice {
namespace {

// The invoice's state, mode, partner, creation and last manifestation read
// as the workbench's list reads them.
const QString kSelectNotas = QStringLiteral(
    "SELECT 0 MARCADO, N.SEQUENCIAL_NOTA_ENTRADA, N.CODIGO_EMPRESA, N.ESPECIE, N.SERIE, N.NOTA_ENTRADA, "
    "N.SITUACAO, N.DATA_EMISSAO, N.DATA_ENTRADA, N.VALOR_TOTAL, N.CHAVE_ACESSO_NFE, N.SEQUENCIAL_CATEGORIA_ENTRADA, "
    "X.CHAVE, X.ARQUIVO_XML DOWNLOAD, NVL(M.CODIGO, MT.CODIGO) CODIGO_MODELO_DOCUMENTO, "
    "CASE WHEN NVL(NFE.EMITENTE, 1) = 0 THEN SUBSTR(VORNA_NFE.DESCRICAO_SITUACAO(NFE.SITUACAO, 'NF'), 1, 255) "
    "ELSE SUBSTR(VORNA_NFE.DESCRICAO_SITUACAO(N.SITUACAO, 'NE'), 1, 255) END DESC_SITUACAO, "
    "CASE WHEN NVL(NFE.EMITENTE, 1) = 0 "
    "THEN SUBSTR(VORNA_NFE.DESCRICAO_FORMA_EMISSAO(NVL(NFE.FORMA_EMISSAO, 1)), 1, 255) END DESC_FORMA_EMISSAO, "
    "DECODE(F.CODIGO_FORNECEDOR, NULL, N.CODIGO_CLIENTE, N.CODIGO_FORNECEDOR) CODIGO_CLIENTE_FORNECEDOR, "
    "DECODE(F.CODIGO_FORNECEDOR, NULL, C.RAZAO_SOCIAL, F.RAZAO_SOCIAL) NOME_CLIENTE_FORNECEDOR, "
    "CASE WHEN NFE.ID_NOTA_FISCAL IS NOT NULL "
    "THEN NFE.USUARIO_CRIACAO || ' ' || TO_CHAR(NFE.DATA_CRIACAO, 'DD/MM/YYYY hh24:mi') END CRIACAO, "
    "DECODE(NVL(N.IMPORTADA, 0), 1, 'Sim', 'Não') IMPORTADA_D, "
    "DECODE(HM.EVENTO, '1', 'Confirmação da Operação', 'CO', 'Confirmação da Operação', "
    "'2', 'Ciência da Operação', 'CC', 'Ciência da Operação', '3', 'Desconhecimento', 'DO', 'Desconhecimento', "
    "'4', 'Operação não Realizada', 'OR', 'Operação não Realizada', 'X', 'Desacordo', NULL) ULTIMO_EVENTO "
    "FROM VORNA_MAT.NOTA_ENTRADA N "
    "JOIN VORNA_FIS.MDE_XMLNFE X ON X.CHAVE = N.CHAVE_ACESSO_NFE "
    "JOIN VORNA_MAT.CATEGORIA_NOTA_ENTRADA T ON T.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA "
    "LEFT JOIN VORNA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR "
    "LEFT JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = N.CODIGO_CLIENTE "
    "LEFT JOIN VORNA_FIS.MODELO_DOCUMENTO_EFD M ON M.ID_MODELO_DOCUMENTO_EFD = N.ID_MODELO_DOCUMENTO_EFD "
    "LEFT JOIN VORNA_FIS.MODELO_DOCUMENTO_EFD MT ON MT.ID_MODELO_DOCUMENTO_EFD = T.ID_MODELO_DOCUMENTO_EFD "
    "LEFT JOIN VORNA_NFE.NOTA_FISCAL NFE ON NFE.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL "
    "LEFT JOIN VORNA_NFE.HISTORICO_MANIFESTO HM ON HM.ID_HISTORICO_MANIFESTO = "
    "(SELECT MAX(HM2.ID_HISTORICO_MANIFESTO) FROM VORNA_NFE.HISTORICO_MANIFESTO HM2 "
    "WHERE HM2.CHAVE_ACESSO = X.CHAVE) "
    "WHERE (N.CODIGO_EMPRESA = :CODIGO_EMPRESA OR :TODAS = 0) AND N.ORIGEM IN ('M', 'D', 'R', 'A') "
    "AND N.CODIGO_EMPRESA IN (SELECT P.CODIGO_EMPRESA FROM VORNA.EMPRESAS_PERMITIDAS P) "
    "AND NOT EXISTS (SELECT 1 FROM VORNA_VEN.DEVOLUCAO_CLIENTE D WHERE D.SEQUENCIAL_NOTA_ENTRADA = "
    "N.SEQUENCIAL_NOTA_ENTRADA) "
    "AND N.DATA_ENTRADA BETWEEN :DATA_INICIAL AND :DATA_FINAL ORDER BY N.DATA_ENTRADA, N.NOTA_ENTRADA");

// The companies the user may see, each with the base folder of its fiscal
// book parameters, and "<Todas>" (no folder: nothing can be exported there).
const QString kSelectEmpresas = QStringLiteral(
    "SELECT E.CODIGO_EMPRESA, '(' || TRIM(TO_CHAR(E.CODIGO_EMPRESA, '09')) || ') ' || E.RAZAO_SOCIAL RAZAO_SOCIAL, "
    "P.CAMINHO_BASE, E.CGC FROM VORNA_FIS.EMPRESA E "
    "LEFT JOIN VORNA_FIS.PARAMETRO_LIVROS P ON P.CODIGO_EMPRESA = E.CODIGO_EMPRESA "
    "WHERE VORNA.PERMISSAO_EMPRESA(E.CODIGO_EMPRESA) = 1 "
    "UNION ALL SELECT 0, '<Todas>', NULL, NULL FROM DUAL ORDER BY 2");

ui::Button* Botao(QWidget* pai, const char* nome, const QString& texto, const QString& dica, int x, int largura)
{
    auto* botao = new ui::Button(pai, QString::fromLatin1(nome), texto, dica);
    botao->SetBounds(x, 6, largura, 26);
    return botao;
}

} // namespace

TF_Nota_Entrada_ExportarXml::TF_Nota_Entrada_ExportarXml(QWidget* owner, double codigoEmpresa, const QDate& dia)
    : Form(owner, QStringLiteral("F_Nota_Entrada_ExportarXml")), codigoEmpresaBancada_(codigoEmpresa)
{
    SetCaption(QStringLiteral("Exportar XML"));
    resize(900, 520);
    MontaTopo(dia);
    MontaRodape();
    MontaGrade();
    AtualizaDados();
}

void TF_Nota_Entrada_ExportarXml::MontaTopo(const QDate& dia)
{
    auto* topo = new ui::Panel(this, QStringLiteral("pnTopo"));
    topo->SetAlign(ui::Align::Top);
    topo->SetHeight(76);
    B_Grava = Botao(topo, "B_Grava", QStringLiteral("&Exportar"),
                    QStringLiteral("Exportar XML para a Caminho configurado nos Parâmetros Fiscais"), 6, 90);
    B_Grava->OnClick = [this] { B_GravaClick(); };
    B_Sair = Botao(topo, "B_Sair", QStringLiteral("&Sair"), QStringLiteral("Sair"), 100, 70);
    B_Sair->OnClick = [this] { SetModalResult(ui::mrCancel); };
    (new ui::Label(topo, QStringLiteral("lbPeriodo"), QStringLiteral("Período Entrada")))->SetBounds(6, 40, 100, 18);
    DataInicialEd = new ui::DateEdit(topo, QStringLiteral("DataInicialEd"));
    DataInicialEd->SetBounds(110, 38, 110, 24);
    DataInicialEd->SetDate(dia);
    DataFinalEd = new ui::DateEdit(topo, QStringLiteral("DataFinalEd"));
    DataFinalEd->SetBounds(226, 38, 110, 24);
    DataFinalEd->SetDate(dia);
    for (ui::DateEdit* data : {DataInicialEd, DataFinalEd})
        data->OnChange = [this] { AtualizaDados(); };
    (new ui::Label(topo, QStringLiteral("lbCaminhoTitulo"), QStringLiteral("Caminho")))->SetBounds(350, 40, 60, 18);
    lbCaminho = new ui::Label(topo, QStringLiteral("lbCaminho"), QString());
    lbCaminho->SetBounds(412, 40, 480, 18);
    lbCaminho->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));
    (new ui::Label(topo, QStringLiteral("lbEmpresa"), QStringLiteral("E&mpresa")))->SetBounds(180, 10, 56, 18);
    Q_Empresa = new data::Query(this);
    Q_Empresa->setObjectName(QStringLiteral("Q_Empresa"));
    Q_Empresa->SetDatabaseName(core::AliasBanco());
    Q_Empresa->SQL().SetText(kSelectEmpresas);
    DS_Empresa = new data::DataSource(this);
    DS_Empresa->SetDataSet(Q_Empresa);
    Combo_Empresa = new ui::DBLookupComboBox(topo, QStringLiteral("Combo_Empresa"));
    Combo_Empresa->SetBounds(240, 8, 360, 24);
    Combo_Empresa->SetListSource(DS_Empresa, QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("RAZAO_SOCIAL"));
    // Picked with the mouse or walked through with the arrow keys.
    Combo_Empresa->OnCloseUp = [this] { Combo_EmpresaCloseUp(); };
    Combo_Empresa->OnChange = [this] {
        if (!recarregandoEmpresas_)
            Combo_EmpresaCloseUp();
    };
}

void TF_Nota_Entrada_ExportarXml::MontaRodape()
{
    auto* rodape = new ui::Panel(this, QStringLiteral("pnRodape"));
    rodape->SetAlign(ui::Align::Bottom);
    rodape->SetHeight(38);
    Botao(rodape, "b_SelecionarTodos", QStringLiteral("Todos"), QStringLiteral("Selecionar Todos"), 6, 70)->OnClick =
        [this] { MarcarTodos(1); };
    Botao(rodape, "b_DesmarcarTodos", QStringLiteral("Nenhum"), QStringLiteral("Desmarcar Todos"), 80, 70)->OnClick =
        [this] { MarcarTodos(0); };
    Botao(rodape, "b_InverterSelecao", QStringLiteral("Inverter"), QStringLiteral("Inverter Seleção"), 154, 70)
        ->OnClick = [this] { MarcarTodos(-1); };
    // The states' legend, at the right; the colours are the workbench's state boxes'.
    int x = 250;
    (new ui::Label(rodape, QStringLiteral("lbLegenda"), QStringLiteral("Legenda:")))->SetBounds(x, 12, 56, 18);
    x += 60;
    for (const auto& [situacao, nome, texto] :
         std::initializer_list<std::tuple<const char*, const char*, const char*>>{
             {"A", "lbLegendaAbertas", "Abertas"},
             {"V", "lbLegendaAdvertencias", "Advertências"},
             {"D", "lbLegendaDivergentes", "Divergentes"},
             {"C", "lbLegendaCanceladas", "Canceladas"},
             {"R", "lbLegendaDenegadas", "Denegadas"},
             {"F", "lbLegendaFechadas", "Fechadas"}}) {
        auto* label = new ui::Label(rodape, QString::fromLatin1(nome), QString::fromUtf8(texto));
        const int largura = label->fontMetrics().horizontalAdvance(label->text()) + 10;
        label->SetBounds(x, 12, largura, 18);
        x += largura;
        legenda_.insert(QString::fromLatin1(situacao), label);
    }
}

void TF_Nota_Entrada_ExportarXml::MontaGrade()
{
    Q_Nota_Entrada = new data::Query(this);
    Q_Nota_Entrada->setObjectName(QStringLiteral("Q_Nota_Entrada"));
    Q_Nota_Entrada->SetDatabaseName(core::AliasBanco());
    Q_Nota_Entrada->SQL().SetText(kSelectNotas);
    // Ticks live in the list only; the dialog writes nothing to the database.
    Q_Nota_Entrada->SetCachedUpdates(true);
    DS_Nota_Entrada = new data::DataSource(this);
    DS_Nota_Entrada->SetDataSet(Q_Nota_Entrada);
    grd_NotasEntrada = new ui::DBGrid(this, QStringLiteral("grd_NotasEntrada"), DS_Nota_Entrada);
    grd_NotasEntrada->SetAlign(ui::Align::Client);
    grd_NotasEntrada->AddColumn(QStringLiteral("MARCADO"), QStringLiteral(" "), 24).SetCheckBox(1, 0);
    struct Coluna {
        const char* campo;
        const char* titulo;
        int largura;
    };
    for (const Coluna& c :
         {Coluna{"CODIGO_EMPRESA", "Emp.", 40}, Coluna{"CODIGO_MODELO_DOCUMENTO", "Mod.", 40},
          Coluna{"ESPECIE", "Esp.", 40}, Coluna{"SERIE", "Série", 40}, Coluna{"NOTA_ENTRADA", "Documento", 80},
          Coluna{"DESC_SITUACAO", "Situação", 90}, Coluna{"DESC_FORMA_EMISSAO", "Modo", 70},
          Coluna{"SEQUENCIAL_CATEGORIA_ENTRADA", "Categoria", 60}, Coluna{"CODIGO_CLIENTE_FORNECEDOR", "Remetente", 70},
          Coluna{"NOME_CLIENTE_FORNECEDOR", "Razão Social", 200}, Coluna{"DATA_EMISSAO", "Emissão", 80},
          Coluna{"DATA_ENTRADA", "Entrada", 80}, Coluna{"VALOR_TOTAL", "Valor Total", 90},
          Coluna{"CHAVE_ACESSO_NFE", "Chave de Acesso", 300}, Coluna{"CRIACAO", "Criação", 140},
          Coluna{"IMPORTADA_D", "Importada", 60}, Coluna{"ULTIMO_EVENTO", "MDe", 140}})
        grd_NotasEntrada->AddColumn(QString::fromLatin1(c.campo), QString::fromUtf8(c.titulo), c.largura)
            .SetReadOnly(true);
    grd_NotasEntrada->OnDrawColumnCell = [this](int linha, const ui::GridColumn&, bool selecionada,
                                                ui::GridCellStyle& estilo) {
        estilo.text = coresSituacao_.value(grd_NotasEntrada->CellValue(linha, QStringLiteral("SITUACAO")).toString(),
                                           QColor(Qt::black));
        estilo.bold = false;
        if (selecionada) {
            estilo.text = Qt::white;
            estilo.background = QColor(0, 0, 128);
        }
    };
}

void TF_Nota_Entrada_ExportarXml::DefineCorSituacao(const QString& situacao, const QColor& cor)
{
    coresSituacao_.insert(situacao, cor);
    if (ui::Label* label = legenda_.value(situacao))
        label->SetFontColor(cor);
    grd_NotasEntrada->viewport()->update();
}

void TF_Nota_Entrada_ExportarXml::AtualizaDados()
{
    // Every reload starts again from the workbench's company.
    {
        const QScopedValueRollback guarda(recarregandoEmpresas_, true);
        Q_Empresa->Close();
        Q_Empresa->Open();
        Combo_Empresa->ReloadList();
        if (!Q_Empresa->Locate(QStringLiteral("CODIGO_EMPRESA"), codigoEmpresaBancada_))
            Q_Empresa->First();
        Combo_Empresa->SetKeyValue(Q_Empresa->FieldByName(u"CODIGO_EMPRESA").Value());
    }
    MostraEmpresa();
    AbreNotas();
}

void TF_Nota_Entrada_ExportarXml::Combo_EmpresaCloseUp()
{
    const QVariant escolhida = Combo_Empresa->KeyValue();
    if (escolhida.isNull() || !Q_Empresa->Locate(QStringLiteral("CODIGO_EMPRESA"), escolhida))
        return;
    MostraEmpresa();
    AbreNotas();
}

void TF_Nota_Entrada_ExportarXml::MostraEmpresa()
{
    caminhoBase_ = Q_Empresa->FieldByName(u"CAMINHO_BASE").AsString();
    cnpj_ = Q_Empresa->FieldByName(u"CGC").AsString();
    lbCaminho->SetCaption(caminhoBase_);
}

void TF_Nota_Entrada_ExportarXml::AbreNotas()
{
    data::Query& q = *Q_Nota_Entrada;
    q.Close();
    const double empresa = Q_Empresa->FieldByName(u"CODIGO_EMPRESA").AsFloat();
    q.ParamByName(u"CODIGO_EMPRESA").SetAsFloat(empresa);
    q.ParamByName(u"TODAS").SetAsFloat(empresa);
    q.ParamByName(u"DATA_INICIAL").SetAsDateTime(QDateTime(DataInicialEd->Date(), QTime(0, 0)));
    q.ParamByName(u"DATA_FINAL").SetAsDateTime(QDateTime(DataFinalEd->Date(), QTime(23, 59, 59)));
    q.Open();
}

void TF_Nota_Entrada_ExportarXml::MarcarTodos(int valor)
{
    MarcaLinhas(*Q_Nota_Entrada, valor);
}

int TF_Nota_Entrada_ExportarXml::QtdeSelecionadas()
{
    return ContaMarcadas(*Q_Nota_Entrada);
}

void TF_Nota_Entrada_ExportarXml::B_GravaClick()
{
    const auto informa = [](const QString& texto) {
        ui::MessageDlgCaption(QStringLiteral("Informação"), texto, ui::mtInformation, ui::mbOK);
    };
    if (QtdeSelecionadas() == 0)
        return informa(QStringLiteral("Não há notas fiscais selecionadas."));
    if (caminhoBase_.trimmed().isEmpty())
        return informa(QStringLiteral("É necessário configurar o Caminho Base na aba \"Importação XML\" dos "
                                      "Parâmetros Fiscais."));
    if (ui::MessageDlg(QStringLiteral("Deseja exportar o arquivo XML das Notas selecionadas?"), ui::mtConfirmation,
                       ui::mbYesNo) != ui::mrYes)
        return;
    std::vector<XmlParaExportar> documentos;
    data::Query& q = *Q_Nota_Entrada;
    for (q.First(); !q.Eof(); q.Next())
        if (q.FieldByName(u"MARCADO").AsInteger() == 1)
            documentos.push_back({cnpj_, q.FieldByName(u"DATA_ENTRADA").AsDateTime().date(),
                                  q.FieldByName(u"CHAVE").AsString(), q.FieldByName(u"DOWNLOAD").AsString()});
    MarcarTodos(0);
    const ResultadoExportacaoXml r = ExportaXmls(documentos, caminhoBase_);
    QString texto = QStringLiteral("Arquivos exportados com sucesso no caminho \"%1\"!").arg(caminhoBase_);
    if (r.existentes > 0)
        texto += QStringLiteral(" %1 arquivo(s) já existia(m) e não foi(ram) substituído(s).").arg(r.existentes);
    if (r.recusados > 0)
        texto += QStringLiteral(" %1 documento(s) sem chave de acesso válida não foi(ram) exportado(s).").arg(r.recusados);
    informa(texto);
}

} // namespace ne::entry_invoice
