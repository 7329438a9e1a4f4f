/*
 * Handles the fiscal document part of the invoice header: the document model, the series format,
 * the tabs that depend on the model, and the check of the access key at SEFAZ. Leaving the model
 * field refreshes what derives from it and may start the key check. That check queries the XML
 * database and, when the key is not there, asks for a synchronization, which may query once more;
 * SincronizaTecnoSpeed in the form's Estado keeps the two from looping. The outcome stays in
 * ErroChaveAcessoSefaz, where "N" means no objection. A label, two marks and a timer show it.
 */
#include "entry_invoice/detail/documento_fiscal.h"

#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/detail/pesquisa_nota.h"
#include "entry_invoice/detail/regras_documento.h"
#include "entry_invoice/detail/transporte_nota.h"
#include "entry_invoice/record/consulta.h"

#include "edoc/manager_sincronizacao.h"
#include "platform/data/query.h"
#include "platform/net/sdm_client.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"

#include <QRegularExpression>

#include <stdexcept>
#include <QScopeGuard>

namespace ne::entry_invoice {

namespace {

const QColor kVermelho(Qt::red);
const QColor kAzul(Qt::blue);
const QColor kTextoJanela(Qt::black);

// Never returns, so callers may use what they have just checked without an else branch. The text
// travels as UTF-8 inside the exception.
[[noreturn]] void Levanta(const QString& mensagem)
{
    throw std::runtime_error(mensagem.toStdString());
}

} // namespace

// The company's e-document settings (VORNA_NFE.PARAMETROS); empty where unset.
struct DocumentoFiscalNota::ParametrosEDoc {
    QString cnpj, host, porta, grupo, usuario, senha, delimitador, enderecoBancoXml;
};

// Adds its controls to the form's header panel and takes over the exit and key handlers of the
// existing fields. As a QObject child of the form it is deleted with the form at the latest, and
// its handlers capture this, so it must not be destroyed while the controls can still fire.
DocumentoFiscalNota::DocumentoFiscalNota(TF_Nota_Entrada_Detalhe_Novo& form) : QObject(&form), f_(form)
{
    QWidget* cabecalho = f_.pnTopoEsquerdo;
    B_ModeloDocumento = new ui::SpeedButton(cabecalho, QStringLiteral("B_ModeloDocumento"), QStringLiteral("..."));
    // The model field makes room for its search button.
    f_.DBEdtModeloDocumento->SetWidth(f_.DBEdtModeloDocumento->Width() - 14);
    // Placed after the field was narrowed, so the button fills exactly the 14 pixels set free: a
    // field 60 wide becomes 46 and the button starts at Left + 46.
    B_ModeloDocumento->SetBounds(f_.DBEdtModeloDocumento->Left() + f_.DBEdtModeloDocumento->Width(),
                                 f_.DBEdtModeloDocumento->Top(), 14, f_.DBEdtModeloDocumento->Height());

    PnConsultaChaveAcesso = new ui::Panel(cabecalho, QStringLiteral("PnConsultaChaveAcesso"));
    PnConsultaChaveAcesso->SetBounds(f_.DBEdit_ChaveAcessoNFe->Left() + f_.DBEdit_ChaveAcessoNFe->Width() + 4,
                                     f_.DBEdit_ChaveAcessoNFe->Top() - 4, 210, 30);
    SBConsultaSEFAZ = new ui::SpeedButton(PnConsultaChaveAcesso, QStringLiteral("SBConsultaSEFAZ"), QStringLiteral("SEFAZ"),
                                          QStringLiteral("Consultar situação da Nota na SEFAZ."));
    SBConsultaSEFAZ->SetBounds(2, 4, 46, 22);
    SBSinconizaSEFAZ = new ui::SpeedButton(PnConsultaChaveAcesso, QStringLiteral("SBSinconizaSEFAZ"),
                                           QStringLiteral("Sinc."), QStringLiteral("Sincronizar com SEFAZ."));
    SBSinconizaSEFAZ->SetBounds(50, 4, 40, 22);
    SBResultadoSefazOk = new ui::Label(PnConsultaChaveAcesso, QStringLiteral("SBResultadoSefazOk"), QStringLiteral("✔"));
    SBResultadoSefazOk->SetBounds(94, 6, 16, 18);
    SBResultadoSefazOk->SetFontColor(QColor(0, 128, 0));
    SBResultadoSefazErro = new ui::Label(PnConsultaChaveAcesso, QStringLiteral("SBResultadoSefazErro"), QStringLiteral("✖"));
    // Both marks occupy the same spot, so whoever shows one has to hide the other.
    SBResultadoSefazErro->SetBounds(94, 6, 16, 18);
    SBResultadoSefazErro->SetFontColor(kVermelho);
    LblResultadoSefaz = new ui::Label(cabecalho, QStringLiteral("LblResultadoSefaz"));
    LblResultadoSefaz->SetBounds(PnConsultaChaveAcesso->Left(), PnConsultaChaveAcesso->Top() + 30, 360, 32);
    LblResultadoSefaz->setWordWrap(true);
    // Everything starts hidden; exibeConsultaChaveAcesso decides later whether the panel appears.
    for (ui::Control* c : std::initializer_list<ui::Control*>{SBResultadoSefazOk, SBResultadoSefazErro, LblResultadoSefaz,
                                                              PnConsultaChaveAcesso})
        c->SetVisible(false);
    TimerSefaz = new ui::Timer(&f_, QStringLiteral("TimerSefaz"), 6000, false);

    B_ModeloDocumento->OnClick = [this] { B_ModeloDocumentoClick(); };
    f_.DBEdtModeloDocumento->OnExit = [this] { DBEdtModeloDocumentoExit(); };
    f_.DBEdtModeloDocumento->OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
        // The Enabled test keeps F3 from opening the search while the button is disabled.
        if (key == Qt::Key_F3 && B_ModeloDocumento->Enabled())
            B_ModeloDocumento->Click();
    };
    f_.DBEdtSerie->OnExit = [this] { DBEdit3Exit(); };
    f_.DBEdit_ChaveAcessoNFe->OnExit = [this] { DBEdit_ChaveAcessoNFeExit(); };
    SBConsultaSEFAZ->OnClick = [this] { SBConsultaSEFAZClick(); };
    SBSinconizaSEFAZ->OnClick = [this] { SBSinconizaSEFAZClick(); };
    TimerSefaz->OnTimer = [this] { TimerSefazTimer(); };
}

void DocumentoFiscalNota::FormShow()
{
    SBResultadoSefazOk->SetVisible(false);
    SBResultadoSefazErro->SetVisible(false);
    // The buttons stay disabled until DBEdit_ChaveAcessoNFeExit sees a filled key on an invoice
    // that was not imported.
    SBConsultaSEFAZ->SetEnabled(false);
    SBSinconizaSEFAZ->SetEnabled(false);
    exibeConsultaChaveAcesso();
}

void DocumentoFiscalNota::FormClose()
{
    // Stops the ticks, so the handler does not touch the label after the window closes.
    TimerSefaz->SetEnabled(false);
}

// ------------------------------------------------------------ document model

void DocumentoFiscalNota::B_ModeloDocumentoClick()
{
    if (f_.DBEdtModeloDocumento->CanFocus())
        f_.DBEdtModeloDocumento->SetFocus();
    const QVariant codigo = PesquisaGlobal({QStringLiteral("SELECT /*PRG #1498*/ M.CODIGO \"Código\", M.DESCRICAO "
                                                          "\"Descrição\" FROM VORNA_FIS.MODELO_DOCUMENTO_EFD M"),
                                           QStringLiteral("WHERE M.DESCRICAO LIKE :WordSearch"),
                                           QStringLiteral("ORDER BY M.CODIGO")},
                                          {}, 1, true);
    // A null code means nothing was chosen, and the record is left as it is.
    if (codigo.isNull())
        return;
    // The record must be in edit before the field is assigned, and DBEdtModeloDocumentoExit,
    // called below, does nothing outside edit. That call brings description, tabs and key check in
    // line at once, without waiting for the focus to leave the field.
    f_.GaranteEdicao();
    f_.MainTable->FieldByName(u"CODIGO_MODELO_DOCUMENTO").SetValue(codigo);
    DBEdtModeloDocumentoExit();
}

// Looks the typed code up in the model table and carries the result through the header:
// description and id, energy and transport tabs, then the access key. Without edit mode it returns
// at once, so merely walking through the field of a stored invoice changes nothing.
void DocumentoFiscalNota::DBEdtModeloDocumentoExit()
{
    data::Query& nota = *f_.MainTable;
    if (!f_.Editando())
        return;
    const QString modelo = nota.FieldByName(u"CODIGO_MODELO_DOCUMENTO").AsString().trimmed();
    if (modelo.isEmpty()) {
        nota.FieldByName(u"DESCRICAO_MODELO_DOCUMENTO").Clear();
        nota.FieldByName(u"ID_MODELO_DOCUMENTO_EFD").Clear();
    } else {
        const std::vector<QVariant> encontrado =
            PrimeiraLinha(QStringLiteral("SELECT /*PRG #1754*/ M.DESCRICAO, M.ID_MODELO_DOCUMENTO_EFD "
                                         "FROM VORNA_FIS.MODELO_DOCUMENTO_EFD M WHERE M.CODIGO = :CODIGO"),
                          {{"CODIGO", modelo}});
        // Description and id are cleared before the refusal, so they cannot go on describing the
        // previous model. The lines after this block read encontrado[0] and [1], so Recusa has to
        // leave the method here.
        if (encontrado.empty()) {
            nota.FieldByName(u"DESCRICAO_MODELO_DOCUMENTO").Clear();
            nota.FieldByName(u"ID_MODELO_DOCUMENTO_EFD").Clear();
            f_.Recusa(QStringLiteral("Modelo do Documento inválido ou não cadastrado!"), f_.DBEdtModeloDocumento, 0);
        }
        nota.FieldByName(u"DESCRICAO_MODELO_DOCUMENTO").SetValue(encontrado[0]);
        nota.FieldByName(u"ID_MODELO_DOCUMENTO_EFD").SetValue(encontrado[1]);
        // Runs before the visibility of pnlPageControl2 is worked out below, which reads whether
        // the energy tab is shown.
        ConfiguraAbaEnergia();
        // Only a real change of model rearranges the transport part. Leaving the field again with
        // the same code does not clear the transport fields a second time.
        if (modelo != f_.Estado.v_codigo_modelo_documento_old) {
            const MudancaModelo mudanca =
                DecideMudancaModelo(f_.Estado.v_codigo_modelo_documento_old, modelo, f_.Estado.NFeEstorno);
            if (!mudanca.abaTransporte) {
                f_.tbsTransporte->SetTabVisible(false);
                // Hiding the tab and emptying its fields are separate decisions: the rule may hide
                // the tab and still keep the freight data in the record.
                if (mudanca.limpaTransporte)
                    for (const char16_t* coluna :
                         {u"TIPO_FRETE", u"CODIGO_MODALIDADE_TRANSPORTE", u"DESCRICAO_MODALIDADE_TRANSP"})
                        nota.FieldByName(coluna).Clear();
            } else {
                f_.tbsTransporte->SetTabVisible(true);
                f_.AjustaCamposTransporte();
            }
            f_.Transporte->ArrumaPaineis();
            // The panel holding these tabs is shown if at least one of the three is visible, so
            // this has to follow the changes to the tabs.
            f_.pnlPageControl2->SetVisible(f_.tbsTransporte->TabVisible() || f_.tbsContabil->TabVisible() ||
                                           f_.tbsEnergia->TabVisible());
        }
        f_.Transporte->atualizaTransportadoraCTe();
        f_.Estado.v_codigo_modelo_documento_old = modelo;
    }
    f_.ExibeChaveAcesso();
    exibeConsultaChaveAcesso();
    if (PnConsultaChaveAcesso->Visible()) {
        // A new model checks its key again.
        f_.Estado.v_ChaveAcessoNfe.clear();
        f_.Estado.ErroChaveAcessoSefaz = QStringLiteral("N");
        // With the remembered key cleared, the comparison in this handler sees a different key and
        // queries again, even though the user did not touch the key field.
        DBEdit_ChaveAcessoNFeExit();
    }
    // The SEFAZ check applies to model 55 alone, so an objection left from an earlier model must
    // not stick to another one.
    if (modelo != u"55")
        f_.Estado.ErroChaveAcessoSefaz = QStringLiteral("N");
}

void DocumentoFiscalNota::DBEdit3Exit()
{
    if (!f_.Editando())
        return;
    data::Query& nota = *f_.MainTable;
    const QString serie = f_.DBEdtSerie->Text().trimmed();
    if (serie.isEmpty())
        return;
    const QString formato = Escalar(QStringLiteral("SELECT M.FORMATO_SERIE FROM VORNA_FIS.MODELO_DOCUMENTO_EFD M "
                                                   "WHERE M.CODIGO = :CODIGO"),
                                    {{"CODIGO", nota.FieldByName(u"CODIGO_MODELO_DOCUMENTO").AsString()}})
                                .toString();
    // A model without a series format leaves the series as typed.
    if (formato.isEmpty())
        return;
    const std::optional<QString> formatada = FormataSerie(serie, formato);
    // An empty optional means the series does not fit the format. The value is dereferenced right
    // after, so Recusa must not return here.
    if (!formatada)
        f_.Recusa(QStringLiteral("Série inválida: informe um número."), f_.DBEdtSerie);
    nota.FieldByName(u"SERIE").SetValue(*formatada);
}

void DocumentoFiscalNota::ConfiguraAbaEnergia()
{
    data::Query& nota = *f_.MainTable;
    const bool energia = ModeloEnergia(nota.FieldByName(u"CODIGO_MODELO_DOCUMENTO").AsString().trimmed());
    // The tab's visibility follows the model even outside edit; only the field changes below need
    // edit mode.
    f_.tbsEnergia->SetTabVisible(energia);
    if (!f_.Editando())
        return;
    if (!energia) {
        // Empty reads as 0 too: the row is not touched for nothing.
        for (const char16_t* coluna : {u"CODIGO_TIPO_LIGACAO", u"CODIGO_GRUPO_TENSAO"})
            if (nota.FieldByName(coluna).AsFloat() != 0)
                nota.FieldByName(coluna).SetValue(0);
        return;
    }
    // The company's usual connection and voltage, where the bill names none.
    const std::vector<QVariant> padrao =
        PrimeiraLinha(QStringLiteral("SELECT P.CODIGO_TIPO_LIGACAO, P.CODIGO_GRUPO_TENSAO FROM VORNA_MAT.PARAMETRO_MATERIAIS P "
                                     "WHERE P.CODIGO_EMPRESA = :EMPRESA"),
                      {{"EMPRESA", nota.FieldByName(u"CODIGO_EMPRESA").Value()}});
    if (padrao.empty())
        return;
    const char16_t* colunas[] = {u"CODIGO_TIPO_LIGACAO", u"CODIGO_GRUPO_TENSAO"};
    // The column order must match the SELECT, since both are read by the same index. A default is
    // used only when the bill has 0 or nothing and the default is above 0: with a default of 3, an
    // empty field becomes 3 and a stored 2 stays 2.
    for (int i = 0; i < 2; ++i)
        if (nota.FieldByName(colunas[i]).AsFloat() == 0 && padrao[size_t(i)].toDouble() > 0)
            nota.FieldByName(colunas[i]).SetValue(padrao[size_t(i)]);
}

// ------------------------------------------------------------ access key at SEFAZ

bool DocumentoFiscalNota::ConsultaChaveSefazHabilitada() const
{
    // Other models are turned away before the query, so the company's setting is read only when it
    // can matter.
    if (f_.MainTable->FieldByName(u"CODIGO_MODELO_DOCUMENTO").AsString().trimmed() != u"55")
        return false;
    return Escalar(QStringLiteral("SELECT NVL(P.CONSULTA_CHAVE_ACESSO_SEFAZ, 0) FROM VORNA_MAT.NOTA_ENTRADA_PARAMETROS P "
                                  "WHERE P.CODIGO_EMPRESA = :EMPRESA"),
                   {{"EMPRESA", f_.MainTable->FieldByName(u"CODIGO_EMPRESA").Value()}})
               .toDouble() > 0;
}

void DocumentoFiscalNota::exibeConsultaChaveAcesso()
{
    // Wipes the last message before deciding on the panel. Callers that go on to query must
    // therefore call this first, or it would erase the new result. The timer runs only while the
    // panel is visible.
    LblResultadoSefaz->SetCaption(QString());
    LblResultadoSefaz->SetVisible(false);
    TimerSefaz->SetEnabled(false);
    const bool visivel =
        PainelSefazVisivel(ConsultaChaveSefazHabilitada(), f_.DBEdit_ChaveAcessoNFe->Enabled(), f_.Estado.auxT,
                           int(f_.MainTable->FieldByName(u"IMPORTADA").AsInteger()));
    PnConsultaChaveAcesso->SetVisible(visivel);
    TimerSefaz->SetEnabled(visivel);
}

void DocumentoFiscalNota::DBEdit_ChaveAcessoNFeExit()
{
    data::Query& nota = *f_.MainTable;
    const QString chave = nota.FieldByName(u"CHAVE_ACESSO_NFE").AsString().trimmed();
    // An empty key or an imported invoice is not checked, and an objection from an earlier key is
    // withdrawn.
    if (chave.isEmpty() || nota.FieldByName(u"IMPORTADA").AsInteger() != 0) {
        f_.Estado.ErroChaveAcessoSefaz = QStringLiteral("N");
        return;
    }
    SBConsultaSEFAZ->SetEnabled(true);
    SBSinconizaSEFAZ->SetEnabled(true);
    exibeConsultaChaveAcesso();
    // The same key is not queried each time the focus leaves the field. For a new key the flag
    // goes back to 0, which grants the query one automatic synchronization.
    if (PnConsultaChaveAcesso->Visible() && chave != f_.Estado.v_ChaveAcessoNfe) {
        f_.Estado.SincronizaTecnoSpeed = 0;
        ConsultaSituacaoSefaz();
    }
    // Stored after the query on purpose of order: if the query throws, the key is not remembered
    // and the next exit tries it again.
    f_.Estado.v_ChaveAcessoNfe = chave;
}

// Returns only when host, port, group, user, password and delimiter are all filled; otherwise it
// shows a warning and throws. The address of the XML database is not among them, so
// ConsultaSituacaoSefaz, which needs it, tests it itself. The LEFT JOIN still yields the company's
// CNPJ when it has no settings row, and the error messages use it.
DocumentoFiscalNota::ParametrosEDoc DocumentoFiscalNota::PreparaConexaoManager()
{
    // The invoice's company, which need not be the session's.
    const std::vector<QVariant> linha = PrimeiraLinha(
        QStringLiteral("SELECT E.CGC, P.XML_HOST, P.XML_PORTA, P.XML_GRUPO, P.XML_USUARIO, P.XML_SENHA, "
                       "P.EDOC_DELIMITADOR, P.XMLDB_ENDERECO FROM VORNA_FIS.EMPRESA E "
                       "LEFT JOIN VORNA_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = E.CODIGO_EMPRESA "
                       "WHERE E.CODIGO_EMPRESA = :EMPRESA"),
        {{"EMPRESA", f_.MainTable->FieldByName(u"CODIGO_EMPRESA").Value()}});
    // A missing row gives an empty vector; the bounds test turns that into empty settings, which
    // the checks below then report.
    const auto valor = [&linha](size_t i) { return i < linha.size() ? linha[i].toString().trimmed() : QString(); };
    ParametrosEDoc p;
    p.cnpj = valor(0).remove(QRegularExpression(QStringLiteral("[^0-9]")));
    p.host = valor(1);
    p.porta = valor(2);
    p.grupo = valor(3);
    p.usuario = valor(4);
    p.senha = valor(5);
    p.delimitador = valor(6);
    p.enderecoBancoXml = valor(7);
    const std::pair<const QString*, const char*> exigidos[] = {
        {&p.host, "Atenção! Host não configurado!"},       {&p.porta, "Atenção! Porta não configurada!"},
        {&p.grupo, "Atenção! Grupo não configurado!"},     {&p.usuario, "Atenção! Usuario não configurado!"},
        {&p.senha, "Atenção! Senha não configurada!"}};
    bool falta = false;
    for (const auto& [campo, aviso] : exigidos)
        if (campo->isEmpty()) {
            // The warnings are narrow strings with accented letters, so they are read explicitly
            // as UTF-8.
            MostraResultado(QString::fromUtf8(aviso), kVermelho);
            falta = true;
        }
    if (p.delimitador.isEmpty()) {
        MostraResultado(QStringLiteral("Atenção! Delimitador não configurado!"), kVermelho);
        falta = true;
    } else {
        LblResultadoSefaz->SetFontColor(kTextoJanela);
        LblResultadoSefaz->SetCaption(QString());
    }
    if (falta)
        Levanta(QStringLiteral("Atenção! Host não configurado para CNPJ ") + p.cnpj);
    return p;
}

void DocumentoFiscalNota::ConsultaSituacaoSefaz()
{
    TimerSefaz->SetEnabled(false);
    // The guard restarts the timer on every way out, the early return and exceptions included, so
    // the message still disappears later.
    const auto restaura = qScopeGuard([timer = TimerSefaz] { timer->SetEnabled(true); });
    const ui::WaitCursor espera;
    data::Query& nota = *f_.MainTable;
    const QString chave = nota.FieldByName(u"CHAVE_ACESSO_NFE").AsString().trimmed();
    // An empty key, or one with anything but digits, is not sent; the earlier state of the check
    // stays untouched.
    if (chave.isEmpty() || chave.contains(QRegularExpression(QStringLiteral("[^0-9]"))))
        return;
    const ParametrosEDoc p = PreparaConexaoManager();
    if (p.enderecoBancoXml.isEmpty())
        Levanta(QStringLiteral("Atenção! Banco de XML não configurado para CNPJ ") + p.cnpj);
    net::ConexaoSdm conexao;
    conexao.endereco = net::EnderecoSoapSdm(p.enderecoBancoXml);
    conexao.usuario = p.usuario;
    conexao.senha = p.senha;
    conexao.tempoLimiteMs = TempoLimiteMs;
    // The search period is derived from the invoice's issue and entry dates, so both influence
    // whether the document can be found.
    const JanelaConsulta janela =
        JanelaDaConsulta(nota.FieldByName(u"DATA_EMISSAO").AsDateTime().date(),
                         nota.FieldByName(u"DATA_ENTRADA").AsDateTime().date());
    const net::NFeStructArray documentos = net::GetISDM(conexao)->ConsultaNotasDestinadas(
        p.grupo, p.cnpj, janela.inicio, janela.fim, 50, net::CondicaoChaveAcesso(chave));

    bool encontrada = false;
    for (const net::NFeStruct& documento : documentos) {
        if (documento.chave.trimmed() != chave)
            continue;
        encontrada = true;
        // Any situation other than "AUTORIZADA" counts as an objection, and its own text is kept
        // in ErroChaveAcessoSefaz in place of "N".
        if (documento.situacao != u"AUTORIZADA") {
            MostraResultado(QStringLiteral("Nota Cancelada na SEFAZ!"), kVermelho);
            SBResultadoSefazErro->SetVisible(true);
            SBResultadoSefazOk->SetVisible(false);
            f_.Estado.ErroChaveAcessoSefaz = documento.situacao;
            ui::MessageDlg(QStringLiteral("Não é permitido gravar essa Nota pois ela se encontra ") + documento.situacao +
                               QStringLiteral(" na SEFAZ! Por favor, verifique!"),
                           ui::mtError, ui::mbOK);
        } else {
            LblResultadoSefaz->SetVisible(false);
            SBResultadoSefazErro->SetVisible(false);
            SBResultadoSefazOk->SetVisible(true);
            f_.Estado.ErroChaveAcessoSefaz = QStringLiteral("N");
        }
    }
    // A document of another key says nothing of this one: not found.
    if (encontrada)
        return;
    // The flag tells which attempt this is. With 0 a missing key starts a synchronization, which
    // sets it to 1 and may query again; if the key is still missing, the user is told and the flag
    // returns to 0. So one check synchronizes once at most.
    if (f_.Estado.SincronizaTecnoSpeed != 0) {
        MostraResultado(QStringLiteral("Nota não localizada na SEFAZ! Tente a opção Sincronizar!"), kVermelho);
        f_.Estado.ErroChaveAcessoSefaz = QStringLiteral("NÃO LOCALIZADA");
        f_.Estado.SincronizaTecnoSpeed = 0;
        ui::MessageDlg(QStringLiteral("Nota não localizada na SEFAZ! Pode ser que existam Documentos que não foram "
                                      "sincronizados!\rPor favor, informe a Data de Entrada e Emissão da nota, verifique "
                                      "clicando no botão\r\"Sincronizar com SEFAZ\" e repita a operação! "),
                       ui::mtError, ui::mbOK);
    } else {
        SincronizaDocumentosSefaz();
    }
}

void DocumentoFiscalNota::SincronizaDocumentosSefaz()
{
    SBResultadoSefazOk->SetVisible(false);
    SBResultadoSefazErro->SetVisible(false);
    TimerSefaz->SetEnabled(false);
    LblResultadoSefaz->SetVisible(true);
    const auto reinicia = qScopeGuard([timer = TimerSefaz] { timer->SetEnabled(true); });
    // Throws on incomplete settings before ErroChaveAcessoSefaz is touched, so a configuration
    // problem does not count as a missing document.
    const ParametrosEDoc p = PreparaConexaoManager();
    // Set in advance: if the request fails or throws, the key stays marked as not found until a
    // later query finds it.
    f_.Estado.ErroChaveAcessoSefaz = QStringLiteral("NÃO LOCALIZADA");
    MostraResultado(QStringLiteral("Enviando solicitação a Sefaz...(esse processo demora um pouco)"), kTextoJanela);
    // The request below blocks this thread, so the label has to be painted now or the notice would
    // not appear while the user waits.
    LblResultadoSefaz->repaint();

    edoc::AcessoManager acesso;
    acesso.host = p.host;
    acesso.porta = p.porta;
    acesso.cnpj = p.cnpj;
    acesso.grupo = p.grupo;
    acesso.usuario = p.usuario;
    acesso.senha = p.senha;
    acesso.tempoLimiteMs = TempoLimiteMs;
    // The lambda limits the wait cursor to the request; it is gone before the answer is shown or
    // another query begins.
    const QString resposta = [&] {
        const ui::WaitCursor espera;
        return edoc::SincronizaDocumentosDestinados(acesso);
    }();
    // Set only once the request has returned, and before the possible new query below, which would
    // otherwise synchronize again.
    f_.Estado.SincronizaTecnoSpeed = 1;

    const RespostaSincronizacao lida = LeRespostaSincronizacao(resposta, p.delimitador);
    // Only a completed synchronization is shown in blue. Every other result is red, but the error
    // mark appears for Falha alone.
    MostraResultado(lida.mensagem, lida.resultado == ResultadoSincronizacao::Concluida ? kAzul : kVermelho);
    LblResultadoSefaz->repaint();
    if (lida.resultado == ResultadoSincronizacao::Falha) {
        SBResultadoSefazErro->SetVisible(true);
        SBResultadoSefazOk->SetVisible(false);
    }
    if (lida.consultaDeNovo)
        ConsultaSituacaoSefaz();
}

void DocumentoFiscalNota::SBConsultaSEFAZClick()
{
    LimpaResultado();
    SincronizaDocumentosSefaz();
}

void DocumentoFiscalNota::SBSinconizaSEFAZClick()
{
    LimpaResultado();
    ConsultaSituacaoSefaz();
}

void DocumentoFiscalNota::TimerSefazTimer()
{
    // Clears the text of the label only; the marks stay, so the outcome of the last check remains
    // readable after the message is gone.
    if (!LblResultadoSefaz->Visible())
        return;
    LblResultadoSefaz->SetCaption(QString());
    LblResultadoSefaz->SetVisible(false);
    LblResultadoSefaz->SetFontColor(kTextoJanela);
}

void DocumentoFiscalNota::LimpaResultado()
{
    SBResultadoSefazOk->SetVisible(false);
    SBResultadoSefazErro->SetVisible(false);
    LblResultadoSefaz->SetCaption(QString());
    LblResultadoSefaz->SetVisible(false);
}

void DocumentoFiscalNota::MostraResultado(const QString& texto, const QColor& cor)
{
    LblResultadoSefaz->SetFontColor(cor);
    LblResultadoSefaz->SetCaption(texto);
    LblResultadoSefaz->SetVisible(true);
}

} // namespace ne::entry_invoice
