/*
 * Runs the dialog that takes an NF-e by access key, or a CT-e from a file or folder, and opens it
 * in an import form. PreparaImportacao loads the company's manager settings and has to run before
 * an import. B_ImportaClick then checks the fields, gets the document's bytes, and has
 * CriaFormulario build the form its version calls for; ConfereDocumento tests the result against
 * the database before it is shown. The folder road keeps the file's name, bytes and paths in
 * members, which moverXML uses after the commit. The classes at the end offer the dialog to the
 * workbench.
 */
#include "xml_import/dados_xml_novo.h"

#include "xml_import/anterior_formularios.h"
#include "xml_import/anterior_leitura.h"
#include "xml_import/consultas_importacao.h"
#include "xml_import/nota_entrada_de_para_v3.h"
#include "xml_import/texto_documento.h"

#include "entry_invoice/workbench/dados_xml_roads.h"
#include "entry_invoice/workbench/importacao_xml_roads.h"
#include "entry_invoice/workbench/documento_recebido.h"
#include "fiscal_xml/engine/document.h"
#include "fiscal_xml/engine/errors.h"
#include "platform/net/net_error.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/menu.h"
#include "platform/util/abort.h"
#include "platform/util/user_file.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>

#include <stdexcept>

namespace ne::xml_import {

// Filled through CreateForm and set back to null by the dialog's destructor, so it does not
// outlive the dialog it points at.
TF_Dados_XML_Novo* F_Dados_XML_Novo = nullptr;

namespace {

const QString kErroImportar = QStringLiteral("Erro ao importar XML");
const QString kChaveInvalida = QStringLiteral("Informe uma chave válida! Por favor Verifique!");

// PreparaImportacao reads these columns by position: 0 is the user, 1 the host, 5 the delimiter, 7
// the environment. A column put in the middle shifts all those after it.
const QString kSelectParametros = QStringLiteral(
    "SELECT P.XML_USUARIO, P.XML_HOST, P.XML_PORTA, P.XML_GRUPO, P.XML_SENHA, P.EDOC_DELIMITADOR, "
    "VORNA.SO_NUMERO(E.CGC) CNPJ, P.IDENTIFICACAO_AMBIENTE_NFE, E.UF "
    "FROM VORNA_NFE.PARAMETROS P JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = P.CODIGO_EMPRESA "
    "WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA");
// The text ends in AND because a shared condition is joined to it, which must therefore be
// complete in itself. ConfereDocumento shows column 0 as the document and column 1 as the entry
// date.
const QString kSelectConsultaNota =
    QStringLiteral("SELECT NOTA_ENTRADA, DATA_ENTRADA FROM VORNA_MAT.NOTA_ENTRADA N "
                   "WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA AND CHAVE_ACESSO_NFE = :CHAVE_ACESSO AND ") +
    entry_invoice::kImportacaoConcluida;
// Two readers share this by position: ConfereDocumento takes column 0 for the recipient test,
// CriaFormulario column 1 for the company's state.
const QString kSelectCnpjEmpresa =
    QStringLiteral("SELECT CGC, UF FROM VORNA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA");
// A CNPJ may have several registers (goods and services): the first code is
// the document's supplier, as on the inbox's road, on every backend.
const QString kSelectFornecedor = QStringLiteral(
    "SELECT F.CODIGO_FORNECEDOR, F.RAZAO_SOCIAL, E.UF "
    "  FROM VORNA_MAT.FORNECEDOR F "
    "      ,VORNA_VEN.ENTIDADE E "
    " WHERE F.ID_ENTIDADE = E.ID_ENTIDADE "
    "   AND  E.CPF_CNPJ = :CGC "
    " ORDER BY F.CODIGO_FORNECEDOR");

// The settings group of both registry functions below. Under another name the paths already saved
// would no longer be found.
const char* kChavePreferencias = "NotaEntradaImportacaoXML";

// Lets a number kept with punctuation be compared with a bare one: "12.345/0001" becomes
// "123450001". A text without digits gives an empty string.
QString SoDigitos(const QString& texto)
{
    QString digitos;
    for (const QChar c : texto)
        if (c.isDigit())
            digitos += c;
    return digitos;
}

// A file chosen on the disk, bounded while it is read as the inbox's
// manual import is.
QByteArray LeArquivo(const QString& caminho)
{
    // A refusal by the reader becomes an exception here, so the callers' own error boxes show it.
    // The folder road calls ReadUserFile itself because it shows a refusal as a warning instead.
    UserFile lido = ReadUserFile(caminho, ImportFileLimit());
    if (!lido.refusal.isEmpty())
        throw std::runtime_error(lido.refusal.toStdString());
    return std::move(lido.content);
}

// What the clerk is told when a file given as CT-e is something else.
QString NaoECTe(const std::string& raiz)
{
    // The namespace prefix is dropped before the comparison: "ns:nfeProc" gives "nfeProc", and a
    // name without a colon stays whole.
    const QString elemento = QString::fromStdString(raiz).section(u':', -1);
    if (elemento == u"nfeProc" || elemento == u"NFe")
        return QStringLiteral("O arquivo informado não é um CT-e: é uma NF-e.");
    if (elemento.isEmpty())
        return QStringLiteral("O arquivo informado não é um CT-e.");
    return QStringLiteral("O arquivo informado não é um CT-e (o documento começa por \"%1\").").arg(elemento);
}

// The manager server may frame the document it returns with its delimiter
// and line breaks: those come off around the document only. Its inside is
// what the issuer signed and is checked and stored byte for byte.
QByteArray SemMolduraDoManager(QByteArray resposta, const QString& delimitador)
{
    const QByteArray marca = delimitador.toUtf8();
    // Repeats until a pass takes nothing off, since one layer may hide another. With the delimiter
    // "##", the answer "##|\r\n<a/>|##" loses the delimiters in the first pass, the bars in the
    // second and the line break in the third; the fourth finds nothing and ends the loop.
    for (bool cortou = true; cortou;) {
        const qsizetype antes = resposta.size();
        resposta = resposta.trimmed();
        while (resposta.startsWith('|'))
            resposta.remove(0, 1);
        while (resposta.endsWith('|'))
            resposta.chop(1);
        // An empty delimiter must stay out of these loops: every text starts with an empty one,
        // and removing zero bytes would never end.
        if (!marca.isEmpty()) {
            while (resposta.startsWith(marca))
                resposta.remove(0, marca.size());
            while (resposta.endsWith(marca))
                resposta.chop(marca.size());
        }
        cortou = resposta.size() != antes;
    }
    return resposta;
}

QString TextoDoErro(const std::exception& erro) { return QString::fromUtf8(erro.what()); }

// The key as the invoice keeps it: an NF-e's Id loses its "NFe" prefix.
QString ChaveDoDocumento(const DocumentoImportado& lido)
{
    QString chave = QString::fromStdString(lido.ChaveAcessoNFe);
    // A CT-e's Id loses its "CTe" in the same way: 47 characters become the 44 of the key. A key
    // that has no prefix passes unchanged.
    if (chave.startsWith(u"NFe") || chave.startsWith(u"CTe"))
        chave = chave.mid(3);
    return chave;
}

// Frees an import form and first clears whichever global pointer still names it, so none is left
// on a destroyed form. Null is accepted because callers pass a QPointer's content, which is null
// once the form is gone.
void Libera(TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo* form)
{
    if (!form)
        return;
    if (F_Nota_Entrada_DE_PARA_Produtos == form)
        F_Nota_Entrada_DE_PARA_Produtos = nullptr;
    if (F_Nota_Entrada_DE_PARA_Produtos_V2_Novo == form)
        F_Nota_Entrada_DE_PARA_Produtos_V2_Novo = nullptr;
    if (F_Nota_Entrada_DE_PARA_Produtos_V3_Novo == form)
        F_Nota_Entrada_DE_PARA_Produtos_V3_Novo = nullptr;
    form->Free();
}

} // namespace

// A name that was never saved gives an empty string, which the callers use as an empty path.
QString carregarRegistro(const QString& campo)
{
    QSettings preferencias(QStringLiteral("Quorvane"), QStringLiteral("preferencias"));
    preferencias.beginGroup(QLatin1String(kChavePreferencias));
    return preferencias.value(campo).toString();
}

// Must use the same store and group as carregarRegistro, or what is written here is not what is
// read there.
void salvarRegistro(const QString& valor, const QString& campo)
{
    QSettings preferencias(QStringLiteral("Quorvane"), QStringLiteral("preferencias"));
    preferencias.beginGroup(QLatin1String(kChavePreferencias));
    preferencias.setValue(campo, valor);
}

TF_Dados_XML_Novo::TF_Dados_XML_Novo(QWidget* owner) : TF_Single_Form5(owner, QStringLiteral("F_Dados_XML_Novo"))
{
    SetCaption(QStringLiteral("Dados XML"));
    resize(620, 300);
    B_Importa = new ui::SpeedButton(ToolBar1, QStringLiteral("B_Importa"), QStringLiteral("&Importa"),
                                    QStringLiteral("Importar arquivo"));
    B_Importa->OnClick = [this] { B_ImportaClick(); };
    // The import comes before the exit on the bar.
    ToolBar1->SortButtons([this](ui::Control* a, ui::Control* b) { return a == B_Importa && b != B_Importa; });
    Importar1 = PopupMenu3->AddItem(QStringLiteral("Importar1"), QStringLiteral("Importa"), {},
                                    [this] { B_Importa->Click(); });

    auto* corpo = new ui::Panel(this, QStringLiteral("Panel_Dados"));
    corpo->SetAlign(ui::Align::Client);
    RGPTIPO = new ui::RadioGroup(corpo, QStringLiteral("RGPTIPO"), QStringLiteral("Tipo Documento"),
                                 {QStringLiteral("NFe"), QStringLiteral("CTe")});
    RGPTIPO->SetColumns(2);
    RGPTIPO->SetBounds(8, 8, 290, 58);
    RGTipoImportacao = new ui::RadioGroup(corpo, QStringLiteral("RGTipoImportacao"), QStringLiteral("Tipo Importação"),
                                          {QStringLiteral("Arquivo"), QStringLiteral("Pasta")});
    RGTipoImportacao->SetColumns(2);
    RGTipoImportacao->SetBounds(310, 8, 290, 58);
    // Set before the OnClick handlers are attached, so choosing the initial item cannot run them
    // on controls that do not exist yet.
    RGTipoImportacao->SetItemIndex(0);
    // The dialog starts on NF-e, and importing from a folder exists only for CT-e;
    // rdgTipoDocumentoClick enables the group when CT-e is chosen.
    RGTipoImportacao->SetEnabled(false);

    lblComando = new ui::Label(corpo, QStringLiteral("lblComando"), QStringLiteral("Chave de Acesso"));
    lblComando->SetBounds(8, 76, 300, 18);
    edt_ChaveAcesso = new ui::Edit(corpo, QStringLiteral("edt_ChaveAcesso"));
    edt_ChaveAcesso->SetBounds(8, 96, 530, 24);
    b_arquivo = new ui::Button(corpo, QStringLiteral("b_arquivo"), QStringLiteral("..."));
    b_arquivo->SetBounds(544, 96, 56, 24);
    // Has the same bounds as b_arquivo, so the two must not be visible together:
    // rdgTipoDocumentoClick shows this one for a folder and the other for a file.
    btnImportacaoPasta = new ui::Button(corpo, QStringLiteral("btnImportacaoPasta"), QStringLiteral("..."));
    btnImportacaoPasta->SetBounds(544, 96, 56, 24);

    lblChaveAcesso = new ui::Label(corpo, QStringLiteral("lblChaveAcesso"), QStringLiteral("Chave de Acesso"));
    lblChaveAcesso->SetBounds(8, 130, 300, 18);
    edtChaveAcesso = new ui::Edit(corpo, QStringLiteral("edtChaveAcesso"));
    edtChaveAcesso->SetBounds(8, 150, 530, 24);
    lblCaminhoBackup = new ui::Label(corpo, QStringLiteral("lblCaminhoBackup"), QStringLiteral("Mover para"));
    lblCaminhoBackup->SetBounds(8, 184, 300, 18);
    edtCaminhoBackup = new ui::Edit(corpo, QStringLiteral("edtCaminhoBackup"));
    edtCaminhoBackup->SetBounds(8, 204, 530, 24);
    btnCaminhoBackup = new ui::Button(corpo, QStringLiteral("btnCaminhoBackup"), QStringLiteral("..."));
    btnCaminhoBackup->SetBounds(544, 204, 56, 24);
    // No length limit: the main and backup fields hold file and folder
    // paths, and a key of the wrong length is refused with its message.
    for (ui::Control* c : std::initializer_list<ui::Control*>{b_arquivo, btnImportacaoPasta, lblChaveAcesso,
                                                               edtChaveAcesso, lblCaminhoBackup, edtCaminhoBackup,
                                                               btnCaminhoBackup})
        c->SetVisible(false);

    RGPTIPO->OnClick = [this] { rdgTipoDocumentoClick(); };
    RGTipoImportacao->OnClick = [this] { RGTipoImportacaoClick(); };
    b_arquivo->OnClick = [this] { b_arquivoClick(); };
    btnImportacaoPasta->OnClick = [this] { btnImportacaoPastaClick(); };
    btnCaminhoBackup->OnClick = [this] { btnCaminhoBackupClick(); };
    edt_ChaveAcesso->OnExit = [this] { edt_ChaveAcessoExit(); };
    edtChaveAcesso->OnExit = [this] { edt_ChaveAcessoExit(); };
    edtCaminhoBackup->OnExit = [this] { edtCaminhoBackupExit(); };
    // Makes an F3 handler that presses the given button. A hidden button is left alone, so F3 does
    // nothing in the main field while an NF-e key is expected. The button is captured by value
    // because the handler outlives this call.
    const auto f3 = [](ui::Button* botao) {
        return [botao](int& key, Qt::KeyboardModifiers) {
            if (key == Qt::Key_F3 && botao->isVisible())
                botao->Click();
        };
    };
    edt_ChaveAcesso->OnKeyDown = f3(b_arquivo);
    edtChaveAcesso->OnKeyDown = f3(b_arquivo);
    edtCaminhoBackup->OnKeyDown = f3(btnCaminhoBackup);
    RGPTIPO->SetItemIndex(0);
}

TF_Dados_XML_Novo::~TF_Dados_XML_Novo()
{
    // The global is cleared only while it still names this dialog; one created later may have
    // taken its place.
    if (F_Dados_XML_Novo == this)
        F_Dados_XML_Novo = nullptr;
}

void TF_Dados_XML_Novo::FormCreate()
{
    TF_Single_Form5::FormCreate();
    edt_ChaveAcesso->SetText({});
    edtChaveAcesso->SetText({});
    edtCaminhoBackup->SetText({});
}

void TF_Dados_XML_Novo::FormShow()
{
    TF_Single_Form5::FormShow();
    if (edt_ChaveAcesso->isEnabled())
        edt_ChaveAcesso->SetFocus();
    // Developer mode lasts for one showing: it is switched off and the caption put back each time
    // the dialog opens.
    vAtivaModoDesenvolvedor = false;
    SetCaption(QStringLiteral("Dados XML"));
}

// Ctrl+Shift+M, with no other modifier, turns developer mode on and off. While it is on, an NF-e
// is read from a file named in the main field instead of being asked of the manager server, and
// the check of the key is skipped; the caption tells the clerk which mode is active.
void TF_Dados_XML_Novo::FormKeyDown(int& key, Qt::KeyboardModifiers modifiers)
{
    TF_Single_Form5::FormKeyDown(key, modifiers);
    if (key == Qt::Key_M && modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) {
        vAtivaModoDesenvolvedor = !vAtivaModoDesenvolvedor;
        SetCaption(vAtivaModoDesenvolvedor ? QStringLiteral("Dados XML - Modo Desenvolvedor Ativado")
                                           : QStringLiteral("Dados XML"));
    }
}

// ------------------------------------------------------------ opening

void TF_Dados_XML_Novo::PreparaImportacao(double CodigoEmpresa)
{
    codEmpresa = CodigoEmpresa;
    const std::vector<std::vector<QVariant>> linhas = LinhasDe(kSelectParametros, {{"CODIGO_EMPRESA", codEmpresa}});
    // Without a parameter row each value is null, so the checks below stop at the first one, the
    // host.
    const auto valor = [&](int i) { return linhas.empty() ? QVariant() : linhas.front()[std::size_t(i)]; };
    // Column and message, in the order they are tested: only the first empty setting is reported.
    // The columns of the CNPJ and of the environment are not among the required ones.
    const std::pair<int, const char*> exigidos[] = {
        {1, "Atenção! Host não configurado!"},    {2, "Atenção! Porta não configurada!"},
        {3, "Atenção! Grupo não configurado!"},   {0, "Atenção! Usuario não configurado!"},
        {4, "Atenção! Senha não configurada!"},   {5, "Atenção! Delimitador não configurado!"},
    };
    // Throws before the client or the delimiter is touched, so a failed preparation leaves the
    // earlier settings in both; only codEmpresa has changed by then.
    for (const auto& [coluna, mensagem] : exigidos)
        if (TextoDe(valor(coluna)).isEmpty())
            throw std::runtime_error(mensagem);
    delimitador = TextoDe(valor(5));
    identificacaoAmbiente = TextoDe(valor(7));
    edoc::ConfiguracaoManager c;
    c.usuario = TextoDe(valor(0));
    c.host = TextoDe(valor(1)).trimmed();
    c.porta = TextoDe(valor(2)).trimmed();
    c.grupo = TextoDe(valor(3));
    c.senha = TextoDe(valor(4));
    c.delimitador = delimitador;
    c.cnpj = TextoDe(valor(6));
    c.codigoEmpresa = codEmpresa;
    // Group and CNPJ are copied out for BaixaNFe before c is moved into the client, after which
    // its strings can no longer be relied on.
    grupo_ = c.grupo;
    cnpj_ = c.cnpj;
    cliente_.Configura(std::move(c));
    RGPTIPO->SetItemIndex(0);
    // Called outright so that the controls are set up even if choosing the item that is already
    // selected raises no click.
    rdgTipoDocumentoClick();
}

void TF_Dados_XML_Novo::ImportaXML(double CodigoEmpresa)
{
    // A setting found empty throws here, and the dialog is then not shown at all.
    PreparaImportacao(CodigoEmpresa);
    ShowModal();
}

// ------------------------------------------------------------ controls

void TF_Dados_XML_Novo::rdgTipoDocumentoClick()
{
    // Brings captions, buttons and fields in line with both radio groups; it also serves a change
    // of the import type. The main field changes meaning here: a key for NF-e, a file or a folder
    // for CT-e.
    if (Cte()) {
        lblComando->SetCaption(QStringLiteral("Arquivo XML"));
        b_arquivo->SetVisible(true);
        RGTipoImportacao->SetEnabled(true);
        const bool pasta = Pasta();
        MostraControlesDaPasta(pasta);
        if (pasta) {
            lblComando->SetCaption(QStringLiteral("Caminho"));
            b_arquivo->SetVisible(false);
            // Both paths come back from the last use, while the file road starts empty because
            // each file is chosen anew.
            edt_ChaveAcesso->SetText(carregarRegistro(QStringLiteral("caminho")));
            edtCaminhoBackup->SetText(carregarRegistro(QStringLiteral("caminhoBackup")));
        } else {
            edt_ChaveAcesso->SetText({});
        }
    } else {
        lblComando->SetCaption(QStringLiteral("Chave de Acesso"));
        b_arquivo->SetVisible(false);
        RGTipoImportacao->SetEnabled(false);
        MostraControlesDaPasta(false);
        edt_ChaveAcesso->SetText({});
    }
    // The key to look for belongs to one document, so any change of type or road empties it.
    edtChaveAcesso->SetText({});
}

void TF_Dados_XML_Novo::MostraControlesDaPasta(bool mostra)
{
    for (ui::Control* c : {static_cast<ui::Control*>(lblChaveAcesso), static_cast<ui::Control*>(edtChaveAcesso),
                           static_cast<ui::Control*>(lblCaminhoBackup), static_cast<ui::Control*>(edtCaminhoBackup),
                           static_cast<ui::Control*>(btnCaminhoBackup), static_cast<ui::Control*>(btnImportacaoPasta)})
        c->SetVisible(mostra);
}

void TF_Dados_XML_Novo::RGTipoImportacaoClick()
{
    rdgTipoDocumentoClick();
}

void TF_Dados_XML_Novo::b_arquivoClick()
{
    ui::FileDialogOptions opcoes;
    opcoes.filter = QStringLiteral("xml|*.xml");
    // The saved value may be a file's path, so the dialog opens in the folder holding it:
    // "C:/xml/nota.xml" gives "C:/xml".
    opcoes.initialDir = QFileInfo(carregarRegistro(QStringLiteral("caminho"))).path();
    if (const std::optional<QString> arquivo = ui::OpenFile(opcoes); arquivo && !Pasta())
        edt_ChaveAcesso->SetText(ComExtensaoXml(*arquivo));
}

void TF_Dados_XML_Novo::btnImportacaoPastaClick()
{
    if (const std::optional<QString> pasta =
            ui::SelectFolder(QStringLiteral("Selecione uma pasta"), carregarRegistro(QStringLiteral("caminho")))) {
        edt_ChaveAcesso->SetText(*pasta);
        salvarRegistro(*pasta, QStringLiteral("caminho"));
    }
}

void TF_Dados_XML_Novo::btnCaminhoBackupClick()
{
    if (const std::optional<QString> pasta = ui::SelectFolder(QStringLiteral("Selecione uma pasta"),
                                                               carregarRegistro(QStringLiteral("caminhoBackup")))) {
        edtCaminhoBackup->SetText(*pasta);
        salvarRegistro(*pasta, QStringLiteral("caminhoBackup"));
    }
}

void TF_Dados_XML_Novo::edt_ChaveAcessoExit()
{
    const QString texto = edt_ChaveAcesso->Text().trimmed();
    // An NF-e's key is not a path and is not remembered: only CT-e paths reach the save below.
    if (texto.isEmpty() || !Cte())
        return;
    // Only a file name is completed with the extension; a folder's path stays as typed. Both are
    // saved under the same name, "caminho".
    if (!Pasta())
        edt_ChaveAcesso->SetText(ComExtensaoXml(texto));
    salvarRegistro(edt_ChaveAcesso->Text(), QStringLiteral("caminho"));
}

void TF_Dados_XML_Novo::edtCaminhoBackupExit()
{
    if (!edtCaminhoBackup->Text().trimmed().isEmpty() && Cte())
        salvarRegistro(edtCaminhoBackup->Text(), QStringLiteral("caminhoBackup"));
}

// ------------------------------------------------------------ the import

void TF_Dados_XML_Novo::Recusa(const QString& texto, ui::Control* foco)
{
    ui::MessageDlg(texto, ui::mtWarning, ui::mbOK);
    // The field may be hidden or disabled for the chosen road, and callers without a field to
    // return to pass none.
    if (foco && foco->Widget()->isVisible() && foco->Enabled())
        foco->SetFocus();
}

// An NF-e's version is taken from the text itself, while a CT-e is parsed and bound first. Of the
// errors, only the binding's refusal of another root is reworded for the clerk; a malformed
// document's error passes on unchanged.
QString TF_Dados_XML_Novo::retornaVersao(const QByteArray& texto, bool cte)
{
    if (!cte)
        return VersaoNFeDoTexto(QString::fromUtf8(texto));
    xml::Document documento(texto.toStdString());
    try {
        return QString::fromStdString(VersaoCTe(documento));
    } catch (const xml::InterfaceNotSupportedError&) {
        // The clerk chose CT-e and gave another document, most often an NF-e.
        throw std::runtime_error(NaoECTe(documento.DOM().document_element().name()).toStdString());
    }
}

// Asks the manager server for the note's XML, using the group and CNPJ kept by PreparaImportacao.
// The body is returned as received: a successful status may still carry an exception text or a
// frame, and FormularioDaNFe deals with both.
QByteArray TF_Dados_XML_Novo::BaixaNFe(const QString& chave)
{
    const edoc::RespostaManager resposta = cliente_.Requisita(
        "GET", QStringLiteral("/ManagerAPIWeb/nfe/xml"),
        edoc::ConsultaManager({{QStringLiteral("ChaveNota"), chave},
                               {QStringLiteral("encode"), QStringLiteral("true")},
                               {QStringLiteral("grupo"), grupo_},
                               {QStringLiteral("cnpj"), cnpj_}}));
    // A status from 200 to 299 counts as an answer; with any other, such as 404, the body is not
    // read as a document.
    if (resposta.status < 200 || resposta.status > 299)
        throw net::ENetError(net::ENetError::Kind::Http,
                             QStringLiteral("O servidor do Manager eDoc respondeu HTTP %1 ao pedir o XML da nota.")
                                 .arg(resposta.status));
    return resposta.corpo;
}

// Creates the form of the given version, fills it and has it read the document. It returns null
// for a refused version and throws when the document fails its check or cannot be read. The caller
// owns the form returned and gives it back through Libera.
TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo* TF_Dados_XML_Novo::CriaFormulario(FormularioDaVersao rota,
                                                                          const QByteArray& texto, bool nfe,
                                                                          const QString& chave)
{
    if (rota == FormularioDaVersao::Recusada)
        return nullptr;
    // Refused before any form exists when the document does not hold.
    const QString aviso = entry_invoice::ConfereParaImportacao(texto, codEmpresa);
    TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo* form = nullptr;
    switch (rota) {
    case FormularioDaVersao::Primeira: {
        auto* primeira = ui::Form::CreateForm(F_Nota_Entrada_DE_PARA_Produtos, this);
        if (nfe)
            primeira->SetChaveNFe(chave);
        form = primeira;
        break;
    }
    case FormularioDaVersao::Segunda:
        form = ui::Form::CreateForm(F_Nota_Entrada_DE_PARA_Produtos_V2_Novo, this);
        break;
    case FormularioDaVersao::Atual:
        form = ui::Form::CreateForm(F_Nota_Entrada_DE_PARA_Produtos_V3_Novo, this);
        break;
    case FormularioDaVersao::Recusada:
        return nullptr;
    }
    // If the form is destroyed while it reads, this turns null and the cleanup below does not free
    // it a second time.
    QPointer<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo> guarda(form);
    try {
        const std::vector<std::vector<QVariant>> empresa =
            LinhasDe(kSelectCnpjEmpresa, {{"CODIGO_EMPRESA", codEmpresa}});
        // Company, state, kind and the commit hooks are set before DefineXML and ExecutaWS, so
        // they are in place when the form reads the document.
        form->CodigoEmpresa = codEmpresa;
        form->UfEmpresa = empresa.empty() ? QString() : TextoDe(empresa.front()[1]);
        form->nEspecie = nfe ? QStringLiteral("NFE") : QStringLiteral("CTE");
        form->abreNotaImportada = abreNotaImportada;
        // Once the invoice is committed: the folder's file goes to the
        // backup; the first layouts' form also leaves the key field empty
        // for the next document (a folder's path stays).
        if (Cte() && Pasta())
            form->MoveArquivoParaBackup = [dialogo = QPointer<TF_Dados_XML_Novo>(this)] {
                // The hook may run when the dialog is already destroyed; the pointer is null then
                // and no file is moved.
                if (dialogo)
                    dialogo->moverXML();
            };
        if (rota == FormularioDaVersao::Primeira)
            form->DepoisDoCommit = [dialogo = QPointer<TF_Dados_XML_Novo>(this)] {
                if (dialogo && !dialogo->Pasta())
                    dialogo->edt_ChaveAcesso->SetText({});
            };
        // The bytes go to the form without passing through QString, so no change of encoding
        // alters what the issuer signed.
        form->DefineXML(texto.toStdString());
        form->ExecutaWS(form->nEspecie);
        form->MarcaNaoVerificado(aviso);
        // A CT-e comes here with an empty key, so its key is taken from the document, which is why
        // this follows the reading.
        form->nChaveAcesso = nfe ? chave : ChaveDoDocumento(form->Documento());
        // Kept in the dialog for ConfereDocumento, which compares this copy when it is given the
        // first layouts' form.
        if (rota == FormularioDaVersao::Primeira)
            CNPJDestinatario = form->CNPJDestinatario;
    } catch (...) {
        // A failed reading leaves no half-filled form and no global naming it; the error then goes
        // on to the road that asked for the form.
        Libera(guarda.data());
        throw;
    }
    return form;
}

// The version is read as a CT-e's whatever sEspecie says; sEspecie only decides how the form is
// filled. No key is passed, so CriaFormulario takes it from the document.
TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo* TF_Dados_XML_Novo::inicializaDePara(const QByteArray& sXML,
                                                                            const QString& sEspecie)
{
    const QString versao = retornaVersao(sXML, true);
    return CriaFormulario(RotaCTe(versao), sXML, sEspecie == u"NFE", {});
}

// Tells whether the form may be shown, explaining a refusal to the clerk itself. The form must
// already have read its document, and on false the caller frees it.
bool TF_Dados_XML_Novo::ConfereDocumento(TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& form, bool nfe)
{
    // A key already entered is refused for a CT-e as for an NF-e: entering
    // the same freight twice doubles its cost and its payable.
    const QString chave = ChaveDoDocumento(form.Documento());
    const std::vector<std::vector<QVariant>> existente =
        LinhasDe(kSelectConsultaNota, {{"CODIGO_EMPRESA", codEmpresa}, {"CHAVE_ACESSO", chave}});
    if (!existente.empty()) {
        const QVariant data = existente.front()[1];
        ui::MessageDlg(QStringLiteral("Uma nota de entrada com esta chave de acesso já existe cadastrada no sistema") +
                           QStringLiteral("\r\rDocumento: ") + TextoDe(existente.front()[0]) +
                           QStringLiteral("\rData de Entrada: ") +
                           (data.isNull() ? QString() : data.toDateTime().date().toString(u"dd/MM/yyyy")),
                       ui::mtError, ui::mbOK);
        return false;
    }
    // A CT-e is tested for a repeated key only; the recipient and the supplier below concern an
    // NF-e.
    if (!nfe)
        return true;
    const std::vector<std::vector<QVariant>> empresa = LinhasDe(kSelectCnpjEmpresa, {{"CODIGO_EMPRESA", codEmpresa}});
    const QString cgc = empresa.empty() ? QString() : TextoDe(empresa.front()[0]);
    // The first layouts' form is compared by the copy CriaFormulario left in the dialog, the
    // others by their own field.
    const QString destinatario = dynamic_cast<TF_Nota_Entrada_DE_PARA_Produtos*>(&form) ? CNPJDestinatario
                                                                                       : form.CNPJDestinatario;
    // The company's CGC may be kept with its punctuation: the numbers are compared.
    if (identificacaoAmbiente == u"1" && SoDigitos(cgc) != SoDigitos(destinatario)) {
        ui::MessageDlgCaption(QStringLiteral("Erro"),
                              QStringLiteral("CNPJ do Destinatário da Nota não confere com a Empresa selecionada."),
                              ui::mtError, ui::mbOK);
        return false;
    }
    const std::vector<std::vector<QVariant>> fornecedor = LinhasDe(kSelectFornecedor, {{"CGC", form.CNPJEmitente}});
    if (fornecedor.empty()) {
        ui::MessageDlgCaption(QStringLiteral("Importação XML"),
                              QStringLiteral("Fornecedor não cadastrado: emitente ") +
                                  entry_invoice::EmitenteDoDocumento(form.CNPJEmitente,
                                                                     Q(form.Documento().NomeEmitente)) +
                                  u'.',
                              ui::mtInformation, ui::mbOK);
        return false;
    }
    // Set last, when the other checks have passed. The item grid's check of a shipment note binds
    // this same code to find the supplier's remittances.
    form.codigo_fornecedor = NumeroDe(fornecedor.front()[0]);
    return true;
}

void TF_Dados_XML_Novo::B_ImportaClick()
{
    // One field serves the three roads, so this trimmed text is a key, a file or a folder
    // according to the choices read below.
    const QString principal = edt_ChaveAcesso->Text().trimmed();
    const bool cte = Cte();
    const bool pasta = cte && Pasta();
    if (!CamposDaImportacaoValidos(principal, cte, pasta))
        return;
    TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo* form = !cte     ? FormularioDaNFe(principal)
                                                     : pasta ? FormularioDaPasta(principal)
                                                             : FormularioDoArquivoCte(principal);
    // No form means there is nothing to show, and the dialog stays open for another attempt.
    if (!form)
        return;
    MostraFormularioImportacao(form, cte);
}

// Checks stop at the first failure, which is told to the clerk before false is returned. The order
// follows the form: main field, then backup folder and key for a folder, then the file's existence
// or the NF-e's key.
bool TF_Dados_XML_Novo::CamposDaImportacaoValidos(const QString& principal, bool cte, bool pasta)
{
    if (principal.isEmpty()) {
        if (!cte)
            Recusa(QStringLiteral("É necessário informar uma chave de acesso! Por favor Verifique!"), edt_ChaveAcesso);
        else if (pasta)
            Recusa(QStringLiteral("É necessário informar o caminho! Por favor Verifique!"), edt_ChaveAcesso);
        else
            Recusa(QStringLiteral("É necessário informar um arquivo XML CTe válido! Por favor Verifique!"),
                   edt_ChaveAcesso);
        return false;
    }
    if (pasta) {
        if (edtCaminhoBackup->Text().trimmed().isEmpty()) {
            Recusa(QStringLiteral("É necessário informar o caminho de backup dos arquivos! Por favor Verifique!"),
                   edtCaminhoBackup);
            return false;
        }
        if (edtChaveAcesso->Text().trimmed().isEmpty()) {
            Recusa(QStringLiteral("É necessário informar a chave a ser localizada! Por favor Verifique!"),
                   edtChaveAcesso);
            return false;
        }
        // The text is counted untrimmed because FormularioDaPasta searches for it exactly as
        // typed: a 44-digit key followed by one space has 45 characters and is refused.
        if (edtChaveAcesso->Text().size() != 44) {
            Recusa(kChaveInvalida, edtChaveAcesso);
            return false;
        }
    }
    // The extension is completed here as it is for the reading, so the file tested is the file
    // opened.
    if (cte && !pasta && !QFileInfo::exists(ComExtensaoXml(principal))) {
        ui::MessageDlg(QStringLiteral("Arquivo Inexistente !"), ui::mtError, ui::mbOK);
        edt_ChaveAcesso->SetFocus();
        return false;
    }
    if (!cte && !vAtivaModoDesenvolvedor && !ChaveAcessoValida(principal)) {
        // The key goes to the manager server: only the 44 digits of a key.
        Recusa(kChaveInvalida, edt_ChaveAcesso);
        return false;
    }
    return true;
}

TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo* TF_Dados_XML_Novo::FormularioDoArquivoCte(const QString& principal)
{
    try {
        return inicializaDePara(LeArquivo(ComExtensaoXml(principal)), QStringLiteral("CTE"));
    } catch (const EAbort&) {
        // An abort is a silent stop; caught ahead of the general handler, it cannot turn into an
        // error box.
        throw;
    } catch (const std::exception& erro) {
        // The box is the clerk's message: the import stops without a second one.
        ui::MessageDlgCaption(QStringLiteral("Erro ao Recuperar XML do Cte! "), TextoDoErro(erro), ui::mtError,
                              ui::mbOK);
        // Abort leaves by an exception, which is why this branch returns no form.
        Abort();
    }
}

// Finds the key's file in the folder, reads it once and prepares the move to the backup that
// follows the commit. A file not found or refused gives a warning and null; a backup folder that
// cannot be made throws.
TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo* TF_Dados_XML_Novo::FormularioDaPasta(const QString& principal)
{
    const QString chave = edtChaveAcesso->Text();
    const std::optional<QString> arquivo = ArquivoDaChave(principal, chave);
    if (!arquivo) {
        Recusa(QStringLiteral("Arquivo xml não encontrado!"));
        return nullptr;
    }
    // Read before anything is made for it: a file refused leaves no trace.
    UserFile lido = ReadUserFile(*arquivo, ImportFileLimit());
    if (!lido.refusal.isEmpty()) {
        Recusa(lido.refusal);
        return nullptr;
    }
    const QString backup = edtCaminhoBackup->Text().trimmed();
    // The folder is made before the import so that an unusable path stops it now, not after the
    // invoice is committed. One that already exists counts as success.
    if (!QDir().mkpath(backup))
        throw std::runtime_error(QStringLiteral("Não foi possível criar a pasta %1.")
                                     .arg(QDir::toNativeSeparators(backup))
                                     .toStdString());
    // These four members are what moverXML works from. The bytes are kept so that the backup holds
    // exactly what was imported, even if the file changes on the disk meanwhile.
    TextoImportado = std::move(lido.content);
    CaminhoChaveAcesso = principal;
    CaminhoChaveAcessoBackup = backup;
    ArquivoImportado = QFileInfo(*arquivo).fileName();
    return inicializaDePara(TextoImportado, QStringLiteral("CTE"));
}

TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo* TF_Dados_XML_Novo::FormularioDaNFe(const QString& principal)
{
    try {
        // In developer mode the main field holds a file's path, otherwise the key to download.
        QByteArray texto = vAtivaModoDesenvolvedor ? LeArquivo(ComExtensaoXml(principal)) : BaixaNFe(principal);
        // The server's exception answers are cut at the delimiter,
        // usually "|".
        VerificaExcecaoRetorno(QString::fromUtf8(texto), delimitador, [](const QString& aviso) {
            ui::MessageDlg(aviso, ui::mtWarning, ui::mbOK);
        });
        // The frame comes off only after the exception check, which needs the delimiter still in
        // the text. A file read from the disk is used as it is.
        if (!vAtivaModoDesenvolvedor)
            texto = SemMolduraDoManager(texto, delimitador);
        const FormularioDaVersao rota = RotaNFe(retornaVersao(texto, false));
        if (rota == FormularioDaVersao::Recusada) {
            Recusa(kVersaoNaoSuportada);
            return nullptr;
        }
        return CriaFormulario(rota, texto, true, principal);
    } catch (const EAbort&) {
        // As for a CT-e, a silent stop must not be shown as an import error.
        throw;
    } catch (const std::exception& erro) {
        ui::MessageDlgCaption(kErroImportar, TextoDoErro(erro), ui::mtError, ui::mbOK);
        Abort();
    }
}

// Takes over the form: it is freed on each way out, whether refused, shown or left by an error.
void TF_Dados_XML_Novo::MostraFormularioImportacao(TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo* form, bool cte)
{
    // A form destroyed while it was open makes this null, and Libera then does nothing.
    QPointer<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo> guarda(form);
    try {
        if (!ConfereDocumento(*form, !cte)) {
            Libera(form);
            return;
        }
        formulario_ = form;
        // A caller may supply its own way of showing the form. It must return only when the form
        // is finished with, since the form is freed right after; ShowModal does so by waiting for
        // it to close.
        if (MostraFormulario)
            MostraFormulario(*form);
        else
            form->ShowModal();
    } catch (...) {
        // The member names the form only while it is open, so it is cleared before the form is
        // freed, here as on the normal way out.
        formulario_ = nullptr;
        Libera(guarda.data());
        throw;
    }
    formulario_ = nullptr;
    Libera(guarda.data());
    if (edt_ChaveAcesso->isVisible())
        edt_ChaveAcesso->SetFocus();
}

// Runs from the form's commit hook. Nothing happens unless a folder import has read a file, or
// when the original is no longer there, so a repeated call after the move is harmless.
void TF_Dados_XML_Novo::moverXML()
{
    if (!Cte() || !Pasta() || ArquivoImportado.isEmpty())
        return;
    const QString origem = QDir(CaminhoChaveAcesso).filePath(ArquivoImportado);
    if (!QFileInfo::exists(origem))
        return;
    const QString destino = QDir(CaminhoChaveAcessoBackup).filePath(ArquivoImportado);
    QFile backup(destino);
    // The backup is written from the bytes in memory, replacing one of the same name. Opening, a
    // complete write and the flush must all succeed; otherwise this throws and the original stays
    // in its folder.
    if (!backup.open(QIODevice::WriteOnly | QIODevice::Truncate) || backup.write(TextoImportado) != TextoImportado.size() ||
        !backup.flush())
        throw std::runtime_error(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                                     .arg(QDir::toNativeSeparators(destino), backup.errorString())
                                     .toStdString());
    backup.close();
    // Reached only once the backup is written and closed, so the document is not removed from its
    // folder before a full copy exists.
    QFile::remove(origem);
}

// ------------------------------------------------------------ the workbench's road

namespace {

// The workbench's hold on the dialog: destroying this object frees the dialog. The QPointer covers
// an owner window that destroyed it first, in which case there is nothing left to free.
class DadosXml : public entry_invoice::IDadosXml {
public:
    explicit DadosXml(TF_Dados_XML_Novo* dialogo) : dialogo_(dialogo) {}
    ~DadosXml() override
    {
        if (dialogo_)
            dialogo_->Free();
    }
    void ImportaXML(double codigoEmpresa) override { dialogo_->ImportaXML(codigoEmpresa); }

private:
    QPointer<TF_Dados_XML_Novo> dialogo_;
};

class DialogoDadosXml : public entry_invoice::IDialogoDadosXml {
public:
    std::unique_ptr<entry_invoice::IDadosXml> Cria(QWidget* owner,
                                                   entry_invoice::AberturaNotaImportada abreNotaImportada) override
    {
        TF_Dados_XML_Novo* dialogo = ui::Form::CreateForm(F_Dados_XML_Novo, owner);
        // Must be set before ImportaXML runs, because CriaFormulario copies it into each form it
        // makes.
        dialogo->abreNotaImportada = std::move(abreNotaImportada);
        return std::make_unique<DadosXml>(dialogo);
    }
};

// Constructed during static initialisation. The factory class is local to this unit, so the
// workbench reaches it through the registered interface and not by its name.
const core::RoadRegistration<entry_invoice::IDialogoDadosXml> kDadosXml(std::make_shared<DialogoDadosXml>());

} // namespace

} // namespace ne::xml_import
