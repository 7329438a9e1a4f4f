// The XML inbox tab of the workbench: its action buttons, ticks, ignored
// view, row colours and result log. The actions themselves are CaixaEntrada's.
#include "entry_invoice/workbench/nota_entrada_novo.h"

#include "entry_invoice/workbench/historico_manifesto.h"
#include "entry_invoice/workbench/marcacao.h"
#include "entry_invoice/workbench/nota_entrada_exportar_xml.h"
#include "entry_invoice/workbench/notas_destinadas_mde.h"

#include "entry_invoice/record/consulta.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "core/u_vorna_desktop.h"
#include "edoc/componentes_fiscais.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/ui/application.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"

#include <QApplication>
#include <QDir>

#include <iterator>
#include <stdexcept>

namespace ne::entry_invoice {
namespace {

// Rows are 34 apart and buttons 28 high, which leaves a gap of 6; row 2 starts at 8 + 2 * 34 = 76.
ui::Button* BotaoLateral(ui::Panel* painel, const char* nome, const QString& texto, const QString& dica, int linha)
{
    auto* botao = new ui::Button(painel, QString::fromLatin1(nome), texto, dica);
    botao->SetBounds(6, 8 + linha * 34, 198, 28);
    return botao;
}

} // namespace

// Creates the controls and wires their handlers. The tab sheet and the grid with its columns must
// exist already, because the memo is placed on the one and the column loop and paint handler are
// attached to the other.
void TF_Nota_Entrada_Novo::MontaAcoesImportacaoXML(ui::Panel* filtro, ui::Panel* lateral, ui::Panel* rodape)
{
    b_mde = BotaoLateral(lateral, "b_mde", QStringLiteral("Manifestação"),
                         QStringLiteral("Manifestação do destinatário das notas marcadas"), 0);
    b_mde->OnClick = [this] { b_mdeClick(); };
    btnImportarManual = BotaoLateral(lateral, "btnImportarManual", QStringLiteral("Importar XML manual para base"),
                                     QStringLiteral("Importar XML manual para base"), 1);
    btnImportarManual->OnClick = [this] { btnImportarManualClick(); };
    btnForcarDownloadXML = BotaoLateral(lateral, "btnForcarDownloadXML", QStringLiteral("Forçar importação do XML"),
                                        QStringLiteral("Baixar da SEFAZ o XML completo do documento selecionado"), 2);
    btnForcarDownloadXML->OnClick = [this] { btnForcarDownloadXMLClick(); };
    btnArquivoRTM = BotaoLateral(lateral, "btnArquivoRTM", QStringLiteral("Download DaNFe/DaCTe"),
                                 QStringLiteral("Download DaNFe/DaCTe"), 3);
    btnArquivoRTM->OnClick = [this] { btnArquivoRTMClick(); };
    btnExportarXML = BotaoLateral(lateral, "btnExportarXML", QStringLiteral("Exportar XML em pasta local"),
                                  QStringLiteral("Exportar XML em pasta local"), 4);
    btnExportarXML->OnClick = [this] { btnExportarXMLClick(); };
    btnIgnorarImportacao = BotaoLateral(lateral, "btnIgnorarImportacao", QStringLiteral("Ignorar importação"),
                                        QStringLiteral("Marcar documento como \"Importação de XML ignorada\""), 5);
    btnIgnorarImportacao->OnClick = [this] { MarcaIgnorado(true); };
    // Shares row 5 with btnIgnorarImportacao. Only one of the two is to be visible at a time;
    // cbExibiDocumentosImportacaoXmllgnoradaClick swaps them.
    btnDesfazerIgnorarImportacao =
        BotaoLateral(lateral, "btnDesfazerIgnorarImportacao", QStringLiteral("Desfazer ignorar"),
                     QStringLiteral("Desmarcar documento como \"Importação de XML ignorada\""), 5);
    btnDesfazerIgnorarImportacao->OnClick = [this] { MarcaIgnorado(false); };
    btnDesfazerIgnorarImportacao->SetVisible(false);
    btnConsultarSefaz = BotaoLateral(lateral, "btnConsultarSefaz", QStringLiteral("Consultar documentos na Sefaz"),
                                     QStringLiteral("Baixar da SEFAZ os documentos destinados à empresa"), 6);
    btnConsultarSefaz->OnClick = [this] { btnConsultarSefazClick(); };
    b_importa_nota = BotaoLateral(lateral, "b_importa_nota", QStringLiteral("Gerar Nota Entrada"),
                                  QStringLiteral("Importar XML e Gerar Documento de Entrada"), 7);
    b_importa_nota->OnClick = [this] { b_importa_notaClick(); };
    cbExibiDocumentosImportacaoXmllgnorada =
        new ui::CheckBox(filtro, QStringLiteral("cbExibiDocumentosImportacaoXmllgnorada"),
                         QStringLiteral("Exibir documentos com importação de XML ignorada"));
    cbExibiDocumentosImportacaoXmllgnorada->SetBounds(390, 26, 360, 22);
    cbExibiDocumentosImportacaoXmllgnorada->OnClick = [this] { cbExibiDocumentosImportacaoXmllgnoradaClick(); };

    b_SelecionarTodos = new ui::Button(rodape, QStringLiteral("b_SelecionarTodos"), QStringLiteral("Todos"),
                                       QStringLiteral("Selecionar Todos"));
    b_SelecionarTodos->SetBounds(102, 4, 70, 26);
    b_SelecionarTodos->OnClick = [this] { MarcarTodos(1); };
    b_DesmarcarTodos = new ui::Button(rodape, QStringLiteral("b_DesmarcarTodos"), QStringLiteral("Nenhum"),
                                      QStringLiteral("Desmarcar Todos"));
    b_DesmarcarTodos->SetBounds(176, 4, 70, 26);
    b_DesmarcarTodos->OnClick = [this] { MarcarTodos(0); };
    b_InverterSelecao = new ui::Button(rodape, QStringLiteral("b_InverterSelecao"), QStringLiteral("Inverter"),
                                       QStringLiteral("Inverter Seleção"));
    b_InverterSelecao->SetBounds(250, 4, 70, 26);
    b_InverterSelecao->OnClick = [this] { InverterSelecao(); };
    (new ui::Label(rodape, QStringLiteral("lbLegenda"), QStringLiteral("Legenda:")))->SetBounds(330, 10, 56, 18);
    // Labels are laid end to end, each as wide as its text plus 8: a text 60 wide at 388 puts the
    // next label at 456. The position also goes into the control's name, which keeps the names
    // distinct.
    int x = 388;
    for (const LegendaCaixaEntrada& item : Legenda()) {
        auto* label = new ui::Label(rodape, QStringLiteral("lbLegenda%1").arg(x), QString::fromUtf8(item.nome));
        QPalette cores = label->palette();
        cores.setColor(QPalette::WindowText, item.cor);
        label->setPalette(cores);
        const int largura = label->fontMetrics().horizontalAdvance(label->text()) + 8;
        label->SetBounds(x, 10, largura, 18);
        x += largura;
    }

    redtResultado = new ui::RichMemo(tsImportacaoXML, QStringLiteral("redtResultado"));
    redtResultado->SetAlign(ui::Align::Bottom);
    redtResultado->SetHeight(120);
    redtResultado->setReadOnly(true);

    // Starts at 1 so that the first column, the tick box, stays editable.
    for (int i = 1; i < grd_ImportacaoXml->ColumnCount(); ++i)
        grd_ImportacaoXml->Columns(i).SetReadOnly(true);
    // Only the manifestation column reacts to a click, opening the event history of the inbox row.
    grd_ImportacaoXml->OnCellClick = [this](ui::GridColumn& coluna) {
        if (coluna.FieldName() == u"MDE_DESCRICAO")
            cxEditRepository1ButtonItem1PropertiesButtonClick(false);
    };
    // Runs for each cell painted, so it reads the values of the row being drawn through the grid
    // and not from the query, whose current record is a different one for most rows.
    grd_ImportacaoXml->OnDrawColumnCell = [this](int row, const ui::GridColumn&, bool selected,
                                                 ui::GridCellStyle& style) {
        const auto celula = [&](const char* campo) {
            return grd_ImportacaoXml->CellValue(row, QString::fromLatin1(campo)).toString();
        };
        // Filled by position with values that are all strings: the order must follow the fields of
        // EstadoDocumentoRecebido, as a swap would compile and merely colour rows wrongly.
        const EstadoDocumentoRecebido documento{celula("SITUACAO_NFE"), celula("SITUACAO_MDE"), celula("XML"),
                                                celula("EVENTO"), celula("CIENCIAOPERACAO_CONFIRMADA"),
                                                celula("ORIGEM_XML")};
        style.text = CorDoDocumento(documento);
        style.strikeOut = DocumentoRiscado(documento);
        // Comes last so that white on navy replaces the state colour on the selected row; the
        // strike-out set above remains.
        if (selected) {
            style.text = Qt::white;
            style.background = QColor(0, 0, 128);
        }
    };
}

// Repaints the log in the middle of an action. User input is held back while it does so, otherwise
// a click could start a second action before the first has ended.
void TF_Nota_Entrada_Novo::EscreveResultado(const QString& texto, CorResultado cor)
{
    redtResultado->AddLine(texto, CorDoResultado(cor));
    // Long actions show their progress line by line.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Built anew for each action, so it takes the company selected at that moment. The callback
// captures this form, so the object must not outlive it.
CaixaEntrada TF_Nota_Entrada_Novo::CaixaDaEmpresa()
{
    return CaixaEntrada(EmpresaSelecionada(), Q_Empresa->FieldByName(u"CNPJ").AsString(),
                        [this](const QString& texto, CorResultado cor) { EscreveResultado(texto, cor); });
}

// Copies the ticked rows out of the query, in list order, so that an action can go on using them
// after the list has been searched again.
std::vector<TF_Nota_Entrada_Novo::Marcado> TF_Nota_Entrada_Novo::Marcados()
{
    std::vector<Marcado> marcados;
    data::Query& q = *Q_ImportaXML;
    ParaCadaLinha(q, [&] {
        if (q.FieldByName(u"MARCADO").AsInteger() == 1)
            marcados.push_back({q.FieldByName(u"CHAVE").AsString(), q.FieldByName(u"TIPO_CONSULTA").AsString(),
                                q.FieldByName(u"EVENTO").AsString(), q.FieldByName(u"SITUACAO_NFE").AsString()});
    });
    return marcados;
}

int TF_Nota_Entrada_Novo::QtdeSelecionadas()
{
    return ContaMarcadas(*Q_ImportaXML);
}

// The comparison is exact: other states, and other spellings of this one, are not counted.
int TF_Nota_Entrada_Novo::QtdeSelecionadasAutorizadas()
{
    int autorizadas = 0;
    for (const Marcado& m : Marcados())
        autorizadas += m.situacao == u"AUTORIZADA" ? 1 : 0;
    return autorizadas;
}

// Writes two red lines, what was missing and how to tick a row. The action's name is put into the
// sentence as given, so it must read well after "selecionada para".
void TF_Nota_Entrada_Novo::EscreveNenhumaMarcada(const QString& acao, bool soAutorizadas)
{
    EscreveResultado(QStringLiteral("Nenhuma nota foi selecionada para ") + acao + u'!', CorResultado::Vermelho);
    // The actions take the ticked rows, never the highlighted one.
    EscreveResultado(soAutorizadas ? QStringLiteral("Marque a caixa da primeira coluna de uma nota AUTORIZADA; a "
                                                    "linha destacada não conta como seleção.")
                                   : QStringLiteral("Marque a caixa da primeira coluna de cada nota; a linha "
                                                    "destacada não conta como seleção."),
                     CorResultado::Vermelho);
}

void TF_Nota_Entrada_Novo::MarcarTodos(int valor)
{
    MarcaLinhas(*Q_ImportaXML, valor);
}

void TF_Nota_Entrada_Novo::InverterSelecao()
{
    MarcaLinhas(*Q_ImportaXML, -1);
}

// Expects the current row to be the one just ticked, with its kind in especie. That row is tested
// first and is the one cleared if the kinds clash; ticks made earlier stay.
void TF_Nota_Entrada_Novo::ValidaEspecieSelecionada(const QString& especie)
{
    data::Query& lista = *Q_ImportaXML;
    // Clearing a tick never mixes the kinds.
    if (lista.FieldByName(u"MARCADO").AsInteger() != 1)
        return;
    // The flag stays up during both the scan and the correcting edit. It has to come down on every
    // way out, which is why the catch block resets it before passing the error on.
    validandoEspecie_ = true;
    bool misturado = false;
    try {
        ParaCadaLinha(lista, [&] {
            // Once a clash is found the remaining rows are not compared. With NFE rows ticked and
            // a CTE just added, the first ticked NFE row settles it.
            if (!misturado && lista.FieldByName(u"MARCADO").AsInteger() == 1 &&
                lista.FieldByName(u"TIPO_CONSULTA").AsString() != especie)
                misturado = true;
        });
        if (misturado) {
            EscreveResultado(QStringLiteral("Não é permitido selecionar NF-e e CTe simultaneamente!"),
                             CorResultado::Vermelho);
            // Relies on ParaCadaLinha having returned to the row it started from, since Edit acts
            // on the current record.
            lista.Edit();
            lista.FieldByName(u"MARCADO").SetAsInteger(0);
            lista.Post();
        }
    } catch (...) {
        validandoEspecie_ = false;
        throw;
    }
    validandoEspecie_ = false;
}

// Serves both grids. The flag picks the list and, with it, the name of the access key column,
// which differs between the two queries.
void TF_Nota_Entrada_Novo::cxEditRepository1ButtonItem1PropertiesButtonClick(bool abaNotas)
{
    data::Query& lista = abaNotas ? *Q_Nota_Entrada : *Q_ImportaXML;
    if (!lista.Active() || lista.IsEmpty())
        return;
    const QString chave = lista.FieldByName(abaNotas ? u"CHAVE_ACESSO_NFE" : u"CHAVE").AsString();
    TF_HistoricoManifesto::Mostra(this, chave, abaNotas);
}

// Checks the selected company's e-Doc settings and throws if one is missing, so a caller can stop
// before offering anything. The LEFT JOIN keeps the company's row when it has no parameters at
// all, so its CNPJ is still there for the message.
void TF_Nota_Entrada_Novo::ConfiguraConexaoEDoc()
{
    const std::vector<QVariant> linha = PrimeiraLinha(
        QStringLiteral("SELECT VORNA.SO_NUMERO(E.CGC), P.XML_HOST, P.XML_PORTA, P.XML_GRUPO, P.XML_USUARIO, "
                       "P.XML_SENHA, P.EDOC_DELIMITADOR FROM VORNA_FIS.EMPRESA E "
                       "LEFT JOIN VORNA_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = E.CODIGO_EMPRESA "
                       "WHERE E.CODIGO_EMPRESA = :EMPRESA"),
        {{"EMPRESA", EmpresaSelecionada()}});
    // Reading past the end gives an empty string, so a company without a row is reported as
    // lacking every setting instead of failing on an index.
    const auto valor = [&linha](size_t i) { return i < linha.size() ? linha[i].toString().trimmed() : QString(); };
    const QString cnpj = valor(0);
    // Message i belongs to column i + 1 of the SELECT, as column 0 is the CNPJ. The two lists must
    // keep the same order.
    static const char* const kFaltas[] = {"Atenção! Host não configurado!",    "Atenção! Porta não configurada!",
                                          "Atenção! Grupo não configurado!",   "Atenção! Usuario não configurado!",
                                          "Atenção! Senha não configurada!",   "Atenção! Delimitador não configurado!"};
    bool falta = false;
    // Goes through all the settings before the throw, so that the user sees the whole list of gaps
    // at once.
    for (size_t i = 0; i < std::size(kFaltas); ++i)
        if (valor(i + 1).isEmpty()) {
            EscreveResultado(QString::fromUtf8(kFaltas[i]), CorResultado::Vermelho);
            falta = true;
        }
    if (falta)
        throw std::runtime_error(
            (QStringLiteral("Atenção! Host não configurado para CNPJ ") + cnpj).toStdString());
    const QString host = valor(1).toLower();
    const QString endereco =
        (host.startsWith(u"http") ? host : QStringLiteral("http://") + host) + u':' + valor(2);
    EscreveResultado(QStringLiteral("Conectado no e-Doc (") + endereco + QStringLiteral("). CNPJ: ") + cnpj,
                     CorResultado::Preto);
}

// Takes the ticked documents through checks, a dialog and the sending. The log is cleared only
// after the settings check, so the lines that check writes before throwing stay readable.
void TF_Nota_Entrada_Novo::b_mdeClick()
{
    if (!Q_ImportaXML->Active() || Q_ImportaXML->IsEmpty())
        return;
    const std::vector<Marcado> marcados = Marcados();
    if (marcados.empty()) {
        EscreveNenhumaMarcada(QStringLiteral("Manifestar"), false);
        return;
    }
    // Nothing is offered for sending while the company's e-Doc settings are incomplete.
    ConfiguraConexaoEDoc();
    redtResultado->Clear();
    // The message spells the limit out in words, so it has to be changed along with
    // kMaximoChavesManifestacao.
    if (marcados.size() > size_t(kMaximoChavesManifestacao)) {
        EscreveResultado(QStringLiteral("Selecione no mímino 1 chave e no máximo 50 chaves."), CorResultado::Vermelho);
        return;
    }
    // The last ticked row gives the kind for the whole batch, and the loop below refuses any row
    // that differs from it.
    const QString especie = marcados.back().especie.toUpper();
    const bool cte = especie == u"CTE";
    const auto emDesacordo = [](const Marcado& m) { return m.ultimoEvento == u"X"; };
    bool misturado = false;
    // The dialog offers one set of events for the batch, so CT-e rows must also agree on whether
    // their last event is "X". One CTE with "X" and one without are refused; for NF-e that
    // difference is ignored.
    for (const Marcado& m : marcados)
        misturado = misturado || (m.especie.toUpper() != especie) || (cte && emDesacordo(m) != emDesacordo(marcados[0]));
    if (misturado) {
        EscreveResultado(QStringLiteral("As chaves selecionadas estão com situação MDe Diferentes. Por favor verifique!"),
                         CorResultado::Vermelho);
        return;
    }
    TF_Notas_Destinadas_Mde dialogo(this);
    // The time zone follows the company's state; with no company list open, an empty state is
    // passed instead.
    dialogo.edFuso->SetText(edoc::RetornaFusoHorario(
        Q_Empresa->Active() ? core::BuscaCampo(QStringLiteral("VORNA_FIS.EMPRESA"), QStringLiteral("UF"),
                                               QStringLiteral("CODIGO_EMPRESA"), {}, EmpresaSelecionada())
                                  .toString()
                            : QString()));
    QStringList chaves;
    for (const Marcado& m : marcados)
        chaves << m.chave;
    dialogo.Memo1->SetLines(chaves);
    dialogo.OfereceEventos(cte, cte && emDesacordo(marcados[0]));
    if (dialogo.ShowModal() != ui::mrOk)
        return;
    ui::WaitCursor espera;
    const int registrados = CaixaDaEmpresa().Manifesta(chaves, especie, dialogo.Evento(), dialogo.Memo2->Text());
    // When nothing was registered the list has not changed, so it is not searched again.
    if (registrados > 0) {
        vLimpaMemo = false;
        btnLocalizaClick();
    }
}

void TF_Nota_Entrada_Novo::btnImportarManualClick()
{
    ExigeEmpresaSelecionada();
    // Cancelling gives no value, which skips the import; the search at the end runs in either
    // case.
    const std::optional<QStringList> arquivos =
        ui::OpenFiles({.title = QStringLiteral("Importar XML"),
                       .filter = QStringLiteral("Arquivos XML (*.xml *.XML)"),
                       .multiSelect = true});
    if (arquivos) {
        ui::WaitCursor espera;
        CaixaDaEmpresa().ImportaArquivos(*arquivos);
    }
    // The log keeps the lines of the import.
    vLimpaMemo = false;
    btnLocalizaClick();
}

// Acts on the highlighted row, not on the ticked ones.
void TF_Nota_Entrada_Novo::btnForcarDownloadXMLClick()
{
    data::Query& q = *Q_ImportaXML;
    if (!q.Active() || q.IsEmpty())
        return;
    // Copied before anything else, because the search below reloads the query and the key is
    // needed afterwards to find the row again.
    const QString chave = q.FieldByName(u"CHAVE").AsString();
    // Declared outside the block so that the result outlives the wait cursor, which ends with the
    // download.
    CaixaEntrada::Download resultado = CaixaEntrada::Download::NadaArmazenado;
    {
        ui::WaitCursor espera;
        resultado = CaixaDaEmpresa().ForcaDownload(q.FieldByName(u"ID_MDE_CONSULTARETORNO").AsFloat(), chave,
                                                   q.FieldByName(u"TIPO_CONSULTA").AsString(),
                                                   q.FieldByName(u"NSU").AsString());
    }
    // Getting just the summary counts as an abort: the list is then left as it is, with no new
    // search.
    vAborta = resultado == CaixaEntrada::Download::SoResumo;
    if (!vAborta) {
        vLimpaMemo = false;
        btnLocalizaClick();
    }
    q.Locate(QStringLiteral("CHAVE"), chave);
}

// Fetches both kinds for the company with a single CaixaEntrada, NF-e first. If that step throws,
// neither the CT-e download nor the search runs.
void TF_Nota_Entrada_Novo::btnConsultarSefazClick()
{
    ExigeEmpresaSelecionada();
    redtResultado->Clear();
    {
        ui::WaitCursor espera;
        CaixaEntrada caixa = CaixaDaEmpresa();
        caixa.BaixaLotesPorNsu(QStringLiteral("NFE"));
        caixa.BaixaLotesPorNsu(QStringLiteral("CTE"));
    }
    vLimpaMemo = false;
    btnLocalizaClick();
}

// Needs at least one authorised document among the ticked rows, and stops quietly if no folder is
// chosen.
void TF_Nota_Entrada_Novo::btnArquivoRTMClick()
{
    const int autorizadas = QtdeSelecionadasAutorizadas();
    if (autorizadas == 0) {
        EscreveNenhumaMarcada(QStringLiteral("gerar a entrada"), true);
        return;
    }
    const std::optional<QString> pasta = ui::SelectFolder(QStringLiteral("Selecione a pasta"));
    if (!pasta)
        return;
    QStringList chaves;
    for (const Marcado& m : Marcados())
        chaves << m.chave;
    QString arquivo;
    {
        ui::WaitCursor espera;
        arquivo = CaixaDaEmpresa().ExportaDanfeDacte(chaves, autorizadas, *pasta);
    }
    // Nothing written: the log says why.
    if (arquivo.isEmpty())
        return;
    // A single authorised document is opened at once; with several, a message confirms the export
    // and none is opened. A file that cannot be opened is reported in the log and raises no error.
    if (autorizadas > 1)
        ui::MessageDlg(QStringLiteral("Danfe/Dactes(s) exportado(s) com sucesso!"), ui::mtInformation, ui::mbOK);
    else if (!core::AbreArquivo(arquivo))
        EscreveResultado(QStringLiteral("Não foi possível abrir o arquivo %1.").arg(QDir::toNativeSeparators(arquivo)),
                         CorResultado::Vermelho);
}

// The date comes from the database server, so a wrong clock on the workstation does not affect it.
// The colours are handed over before ShowModal, as that call returns only when the dialog has
// closed.
void TF_Nota_Entrada_Novo::btnExportarXMLClick()
{
    // "<Todas>" lists every company's invoices; the export itself asks for a company's folder.
    TF_Nota_Entrada_ExportarXml dialogo(this, EmpresaSelecionada(), core::DataHoraServidor().date());
    // The dialog's legend and rows take the colours the server gave the state boxes.
    for (const auto& [situacao, caixa] : std::initializer_list<std::pair<const char*, ui::CheckBox*>>{
             {"A", CkbAbertas}, {"V", CkbAdvertencia}, {"D", CkbDivergentes},
             {"C", CkbCanceladas}, {"R", CkbDenegadas}, {"F", CkbFechadas}})
        dialogo.DefineCorSituacao(QString::fromLatin1(situacao), caixa->palette().color(QPalette::WindowText));
    dialogo.ShowModal();
}

// One routine for both buttons, working on the highlighted row. Any answer other than Yes leaves
// the document untouched.
void TF_Nota_Entrada_Novo::MarcaIgnorado(bool ignorar)
{
    data::Query& q = *Q_ImportaXML;
    if (!q.Active() || q.IsEmpty())
        return;
    const QString pergunta = ignorar ? QStringLiteral("Deseja realmente marcar esse documento como \"Importação de "
                                                      "XML ignorada\"?")
                                     : QStringLiteral("Deseja realmente desmarcar esse documento como \"Importação de "
                                                      "XML ignorada\"?");
    if (ui::MessageDlg(pergunta, ui::mtConfirmation, ui::mbYesNo) != ui::mrYes)
        return;
    // The parameter names must match the placeholders in the UPDATE, and the id picks out the one
    // row to change.
    data::Params params;
    params.CreateParam(data::ftInteger, QStringLiteral("IGNORADO")).SetAsInteger(ignorar ? 1 : 0);
    params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(q.FieldByName(u"ID_MDE_CONSULTARETORNO").AsFloat());
    data::Database::ByAlias(core::AliasBanco(), objectName())
        .ExecSQL(QStringLiteral("UPDATE VORNA_FIS.MDE_CONSULTARETORNO SET IGNORADO = :IGNORADO "
                                "WHERE ID_MDE_CONSULTARETORNO = :ID"),
                 params);
    // The UPDATE goes straight to the table, past the open query, so the list has to be read again
    // to show its effect.
    btnLocalizaClick();
}

// Swaps the two buttons so that the one offered fits the documents listed. The search runs only
// while the inbox tab is in front, so a change made from elsewhere does not start one.
void TF_Nota_Entrada_Novo::cbExibiDocumentosImportacaoXmllgnoradaClick()
{
    const bool ignorados = cbExibiDocumentosImportacaoXmllgnorada->Checked();
    btnIgnorarImportacao->SetVisible(!ignorados);
    btnDesfazerIgnorarImportacao->SetVisible(ignorados);
    if (pgPrincipal->ActivePage() == tsImportacaoXML)
        btnLocalizaClick();
}

} // namespace ne::entry_invoice
