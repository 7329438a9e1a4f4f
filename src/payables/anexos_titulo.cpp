#include "payables/anexos_titulo.h"

#include "payables/consulta_pagar.h"
#include "payables/regras_titulo_pagar.h"
#include "payables/titulo_pagar.h"
#include "payables/titulo_pagar_detalhe.h"

#include "core/data_module.h"
#include "forms/form_building.h"
#include "core/u_vorna_db.h"
#include "core/u_vorna_desktop.h"
#include "entry_invoice/record/anexos_nota_sql.h"
#include "entry_invoice/record/copias_anexos.h"
#include "platform/data/datasource.h"
#include "platform/data/query.h"
#include "platform/data/updatesql.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/menu.h"
#include "platform/util/abort.h"

#include <QFile>
#include <QFileInfo>

namespace ne::payables {
namespace {

[[noreturn]] void Recusa(const QString& mensagem)
{
    ui::MessageDlg(mensagem, ui::mtError, ui::mbOK);
    Abort();
}

const QString kSemArquivo =
    QStringLiteral("OPERAÇÃO NÃO PERMITIDA! É Obrigatório anexar um arquivo. Por favor verifique.");
const QString kSemDescricao =
    QStringLiteral("OPERAÇÃO NÃO PERMITIDA! É Obrigatório informar a Descrição do Arquivo. Por favor verifique.");

} // namespace

TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada::TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada(QWidget* owner,
                                                                                       entry_invoice::CopiasAnexos& copias)
    : TF_Single_Form5(owner, QStringLiteral("F_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada")), copias_(copias)
{
    SetCaption(QStringLiteral("Titulo Pagar Detalhe Anexos Nota Entrada"));
    SetClientSize(720, 320);
    Q_NotaEntradaAnexos =
        forms::NovaConsulta(this, QStringLiteral("Q_NotaEntradaAnexos"), entry_invoice::SelectAnexosNota({}));
    auto* fonte = new data::DataSource(this);
    fonte->SetDataSet(Q_NotaEntradaAnexos);
    cxGridAnexos = new ui::DBGrid(this, QStringLiteral("cxGridAnexos"), fonte);
    cxGridAnexos->SetAlign(ui::Align::Client);
    cxGridAnexos->SetReadOnly(true);
    cxGridAnexos->AddColumn(QStringLiteral("ORIGEM"), QStringLiteral("Origem"), 160);
    cxGridAnexos->AddColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 300);
    cxGridAnexos->AddColumn(QStringLiteral("NOME_ARQUIVO"), QStringLiteral("Arquivo"), 240);
    cxGridAnexos->OnDrawColumnCell = [](int, const ui::GridColumn& coluna, bool selected, ui::GridCellStyle& style) {
        if (coluna.FieldName() == u"NOME_ARQUIVO" && !selected)
            style.text = Qt::blue;
    };
    cxGridAnexos->OnCellClick = [this](ui::GridColumn& coluna) {
        if (coluna.FieldName() != u"NOME_ARQUIVO")
            return;
        if (const QString copia = CopiaArquivo(); !copia.isEmpty())
            core::AbreArquivo(copia);
    };
}

bool TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada::Abre(double sequencialNotaEntrada)
{
    Q_NotaEntradaAnexos->Close();
    Q_NotaEntradaAnexos->ParamByName(u"SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(sequencialNotaEntrada);
    Q_NotaEntradaAnexos->Open();
    return !Q_NotaEntradaAnexos->IsEmpty();
}

QString TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada::CopiaArquivo()
{
    if (!Q_NotaEntradaAnexos->Active() || Q_NotaEntradaAnexos->IsEmpty())
        return {};
    // The copy is written under a name of its own folder, never where a
    // stored name with a path would put it.
    return copias_.CopiaAnexo(Q_NotaEntradaAnexos->FieldByName(u"ID_ANEXO").Value(),
                              Q_NotaEntradaAnexos->FieldByName(u"TIPO").AsString());
}

QByteArray LeArquivoAnexo(const QString& arquivo)
{
    QFile origem(arquivo);
    if (!origem.open(QIODevice::ReadOnly))
        throw ERecusaTitulo(QStringLiteral("Não foi possível ler o arquivo ") + arquivo + QStringLiteral(": ") +
                            origem.errorString());
    QByteArray conteudo = origem.readAll();
    if (origem.error() != QFileDevice::NoError)
        throw ERecusaTitulo(QStringLiteral("Não foi possível ler o arquivo ") + arquivo + QStringLiteral(": ") +
                            origem.errorString());
    return conteudo;
}

double AnexaArquivo(double sequencialTituloPagar, const QString& arquivo, const QString& descricao)
{
    const QString nome = QFileInfo(arquivo).fileName();
    if (nome.isEmpty())
        throw ERecusaTitulo(kSemArquivo);
    if (descricao.trimmed().isEmpty())
        throw ERecusaTitulo(kSemDescricao);
    const QByteArray conteudo = LeArquivoAnexo(arquivo);
    const double id = core::ProximoSequencial(QStringLiteral("VORNA_FIN.SQ_TITULO_PAGAR_ANEXOS"));
    Banco().InOneTransaction([&] {
        Executa(QStringLiteral("INSERT INTO VORNA_FIN.TITULO_PAGAR_ANEXOS (ID_TITULO_PAGAR_ANEXOS, SEQUENCIAL_TITULO_PAGAR, "
                               "NOME_ARQUIVO, DESCRICAO, ARQUIVO) VALUES (:ID, :TITULO, :NOME, :DESCRICAO, :ARQUIVO)"),
                {{"ID", id},
                 {"TITULO", sequencialTituloPagar},
                 {"NOME", nome},
                 {"DESCRICAO", descricao.left(250)},
                 {"ARQUIVO", conteudo}});
    });
    return id;
}

// ------------------------------------------------------------------ dialog

TF_Titulo_Pagar_Detalhe_Anexos::TF_Titulo_Pagar_Detalhe_Anexos(QWidget* owner, data::DataSource* anexos)
    : TF_DetailGrid5(owner, QStringLiteral("F_Titulo_Pagar_Detalhe_Anexos")), anexos_(anexos)
{
    SetCaption(QStringLiteral("Título Pagar Detalhe Anexos"));
    SetClientSize(520, 220);
    auto* p = new ui::Panel(this, QStringLiteral("Panel1"));
    p->SetAlign(ui::Align::Client);
    (new ui::Label(p, QStringLiteral("Label1"), QStringLiteral("Arquivo")))->SetBounds(8, 8, 100, 16);
    edtArquivo = new ui::DBEdit(p, QStringLiteral("edtArquivo"), anexos, QStringLiteral("NOME_ARQUIVO"));
    edtArquivo->SetBounds(8, 24, 460, 22);
    edtArquivo->SetReadOnly(true);
    B_Anexo = new ui::Button(p, QStringLiteral("B_Anexo"), QStringLiteral("..."), QStringLiteral("Escolhe o arquivo (F3)"));
    B_Anexo->SetBounds(472, 24, 30, 22);
    (new ui::Label(p, QStringLiteral("Label2"), QStringLiteral("Descrição")))->SetBounds(8, 52, 100, 16);
    edtDescricao = new ui::DBMemo(p, QStringLiteral("edtDescricao"), anexos, QStringLiteral("DESCRICAO"));
    edtDescricao->SetBounds(8, 68, 494, 90);
    edtDescricao->SetMaxLength(250);
    FirstTabField = edtArquivo;
    B_Anexo->OnClick = [this] { B_AnexoClick(); };
    edtArquivo->OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_F3) {
            key = 0;
            B_AnexoClick();
        }
    };
}

void TF_Titulo_Pagar_Detalhe_Anexos::FormShow()
{
    arquivoAnexado.clear();
    TF_DetailGrid5::FormShow();
}

void TF_Titulo_Pagar_Detalhe_Anexos::B_AnexoClick()
{
    const std::optional<QString> arquivo = ui::OpenFile({.title = QStringLiteral("Anexar arquivo"),
                                                         .filter = QStringLiteral("Todos (*.*)")});
    if (!arquivo || arquivo->isEmpty())
        return;
    arquivoAnexado = *arquivo;
    data::DataSet* anexo = anexos_->GetDataSet();
    if (anexo->State() != data::dsInsert && anexo->State() != data::dsEdit)
        anexo->Edit();
    anexo->FieldByName(u"NOME_ARQUIVO").SetValue(QFileInfo(*arquivo).fileName());
    if (edtDescricao->CanFocus())
        edtDescricao->SetFocus();
}

// -------------------------------------------------------------------- tab

AbaAnexos::AbaAnexos(ui::TabSheet* aba, TF_Titulo_Pagar_Detalhe& janela) : QObject(aba), janela_(janela)
{
    Q_TituloPagarAnexos = new data::Query(this);
    Q_TituloPagarAnexos->setObjectName(QStringLiteral("Q_TituloPagarAnexos"));
    Q_TituloPagarAnexos->SetDatabaseName(core::AliasBanco());
    Q_TituloPagarAnexos->SQL().SetText(QStringLiteral(
        "/*PRG #4044*/ SELECT ID_TITULO_PAGAR_ANEXOS, SEQUENCIAL_TITULO_PAGAR, DESCRICAO, NOME_ARQUIVO "
        "FROM VORNA_FIN.TITULO_PAGAR_ANEXOS WHERE SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR "
        "ORDER BY ID_TITULO_PAGAR_ANEXOS"));
    Q_TituloPagarAnexos->SetCachedUpdates(true);
    UPD_TituloPagarAnexos = new data::UpdateSql(this);
    UPD_TituloPagarAnexos->SetInsertSQL({QStringLiteral(
        "INSERT INTO VORNA_FIN.TITULO_PAGAR_ANEXOS (ID_TITULO_PAGAR_ANEXOS, SEQUENCIAL_TITULO_PAGAR, DESCRICAO, "
        "NOME_ARQUIVO) VALUES (:ID_TITULO_PAGAR_ANEXOS, :SEQUENCIAL_TITULO_PAGAR, :DESCRICAO, :NOME_ARQUIVO)")});
    UPD_TituloPagarAnexos->SetModifySQL({QStringLiteral(
        "UPDATE VORNA_FIN.TITULO_PAGAR_ANEXOS SET ID_TITULO_PAGAR_ANEXOS = :ID_TITULO_PAGAR_ANEXOS, "
        "SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR, DESCRICAO = :DESCRICAO, NOME_ARQUIVO = :NOME_ARQUIVO "
        "WHERE ID_TITULO_PAGAR_ANEXOS = :OLD_ID_TITULO_PAGAR_ANEXOS")});
    UPD_TituloPagarAnexos->SetDeleteSQL({QStringLiteral(
        "DELETE FROM VORNA_FIN.TITULO_PAGAR_ANEXOS WHERE ID_TITULO_PAGAR_ANEXOS = :OLD_ID_TITULO_PAGAR_ANEXOS")});
    Q_TituloPagarAnexos->SetUpdateObject(UPD_TituloPagarAnexos);
    DS_TituloPagarAnexos = new data::DataSource(this);
    DS_TituloPagarAnexos->SetDataSet(Q_TituloPagarAnexos);
    Q_TituloPagarAnexos->AfterOpen = [this](data::DataSet&) { Habilita(); };
    Q_TituloPagarAnexos->AfterInsert = [this](data::DataSet& anexo) {
        anexo.FieldByName(u"ID_TITULO_PAGAR_ANEXOS")
            .SetValue(core::ProximoSequencial(QStringLiteral("VORNA_FIN.SQ_TITULO_PAGAR_ANEXOS")));
        anexo.FieldByName(u"SEQUENCIAL_TITULO_PAGAR")
            .SetValue(janela_.Titulo.Q_TituloPagar->FieldByName(u"SEQUENCIAL_TITULO_PAGAR").Value());
    };
    // The file is read before the row is stored: one that cannot be read
    // stores nothing.
    Q_TituloPagarAnexos->BeforePost = [this](data::DataSet& anexo) {
        if (anexo.FieldByName(u"NOME_ARQUIVO").AsString().trimmed().isEmpty())
            Recusa(kSemArquivo);
        if (anexo.FieldByName(u"DESCRICAO").AsString().trimmed().isEmpty())
            Recusa(kSemDescricao);
        conteudo_.clear();
        if (!Dialogo->arquivoAnexado.isEmpty()) {
            try {
                conteudo_ = LeArquivoAnexo(Dialogo->arquivoAnexado);
            } catch (const ERecusaTitulo& recusa) {
                Recusa(recusa.Mensagem());
            }
        }
    };

    auto* botoes = new ui::Panel(aba, QStringLiteral("Panel_Anexos"));
    botoes->SetAlign(ui::Align::Top);
    botoes->SetHeight(34);
    B_AdicionaAnexos = new ui::Button(botoes, QStringLiteral("B_AdicionaAnexos"), QStringLiteral("&Adiciona"),
                                      QStringLiteral("Anexa um arquivo ao título"));
    B_AdicionaAnexos->SetBounds(4, 4, 90, 26);
    B_ModificaAnexos = new ui::Button(botoes, QStringLiteral("B_ModificaAnexos"), QStringLiteral("&Modifica"),
                                      QStringLiteral("Modifica o anexo"));
    B_ModificaAnexos->SetBounds(98, 4, 90, 26);
    B_ExcluiAnexos = new ui::Button(botoes, QStringLiteral("B_ExcluiAnexos"), QStringLiteral("&Exclui"),
                                    QStringLiteral("Exclui o anexo"));
    B_ExcluiAnexos->SetBounds(192, 4, 90, 26);
    B_AdicionaAnexos->OnClick = [this] { B_AdicionaAnexosClick(); };
    B_ModificaAnexos->OnClick = [this] { B_ModificaAnexosClick(); };
    B_ExcluiAnexos->OnClick = [this] { B_ExcluiAnexosClick(); };
    cxGridAnexos = new ui::DBGrid(aba, QStringLiteral("cxGridAnexos"), DS_TituloPagarAnexos);
    cxGridAnexos->SetAlign(ui::Align::Client);
    cxGridAnexos->SetReadOnly(true);
    cxGridAnexos->AddColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 320);
    cxGridAnexos->AddColumn(QStringLiteral("NOME_ARQUIVO"), QStringLiteral("Arquivo"), 260);
    // The file name reads as a link: a click opens the file.
    cxGridAnexos->OnDrawColumnCell = [](int, const ui::GridColumn& coluna, bool selected, ui::GridCellStyle& style) {
        if (coluna.FieldName() == u"NOME_ARQUIVO" && !selected)
            style.text = Qt::blue;
    };
    cxGridAnexos->OnCellClick = [this](ui::GridColumn& coluna) {
        if (coluna.FieldName() == u"NOME_ARQUIVO")
            AbreArquivo();
    };
    // The list's menu does what its buttons do, under the same enabling.
    auto* menu = new ui::PopupMenu(aba, QStringLiteral("PopupMenu_Anexos"));
    Adiciona_Anexo = menu->AddItem(QStringLiteral("Adiciona_Anexo"), QStringLiteral("&Adiciona"), QStringLiteral("Ins"),
                                   [this] { B_AdicionaAnexosClick(); });
    Modifica_Anexo = menu->AddItem(QStringLiteral("Modifica_Anexo"), QStringLiteral("&Modifica"),
                                   QStringLiteral("Alt+Enter"), [this] { B_ModificaAnexosClick(); });
    Exclui_Anexo = menu->AddItem(QStringLiteral("Exclui_Anexo"), QStringLiteral("&Exclui"), QStringLiteral("Ctrl+Del"),
                                 [this] { B_ExcluiAnexosClick(); });
    cxGridAnexos->SetPopupMenu(menu);
    cxGridAnexos->OnDblClick = [this] {
        if (!SomenteLeitura)
            B_ModificaAnexosClick();
        else
            AbreArquivo();
    };
    Dialogo = new TF_Titulo_Pagar_Detalhe_Anexos(&janela_, DS_TituloPagarAnexos);
    // The stored file follows its row, in the dialog's save transaction.
    Dialogo->OnCommit = [this](short) {
        if (Dialogo->arquivoAnexado.isEmpty())
            return;
        Executa(QStringLiteral("UPDATE VORNA_FIN.TITULO_PAGAR_ANEXOS SET ARQUIVO = :ARQUIVO "
                               "WHERE ID_TITULO_PAGAR_ANEXOS = :ID"),
                {{"ARQUIVO", conteudo_}, {"ID", Q_TituloPagarAnexos->FieldByName(u"ID_TITULO_PAGAR_ANEXOS").Value()}});
        Dialogo->arquivoAnexado.clear();
        conteudo_.clear();
    };
    Copias = new entry_invoice::CopiasAnexos(this);
    Copias->NomeDaCopia = NomeArquivoTemporario;
}

AbaAnexos::~AbaAnexos() = default;

void AbaAnexos::Abre()
{
    Q_TituloPagarAnexos->Close();
    Q_TituloPagarAnexos->ParamByName(u"SEQUENCIAL_TITULO_PAGAR")
        .SetAsFloat(janela_.Titulo.Q_TituloPagar->FieldByName(u"SEQUENCIAL_TITULO_PAGAR").AsFloat());
    Q_TituloPagarAnexos->Open();
}

void AbaAnexos::Habilita()
{
    const bool temAnexos = Q_TituloPagarAnexos->Active() && !Q_TituloPagarAnexos->IsEmpty();
    B_AdicionaAnexos->SetEnabled(!SomenteLeitura);
    B_ModificaAnexos->SetEnabled(!SomenteLeitura && temAnexos);
    B_ExcluiAnexos->SetEnabled(!SomenteLeitura && temAnexos);
    Adiciona_Anexo->SetEnabled(B_AdicionaAnexos->Enabled());
    Modifica_Anexo->SetEnabled(B_ModificaAnexos->Enabled());
    Exclui_Anexo->SetEnabled(B_ExcluiAnexos->Enabled());
}

void AbaAnexos::B_AdicionaAnexosClick()
{
    if (!B_AdicionaAnexos->Enabled())
        return;
    data::Query& t = *janela_.Titulo.Q_TituloPagar;
    if (t.State() == data::dsInsert || t.State() == data::dsEdit) {
        // An attachment always refers to a stored payable.
        if (t.State() == data::dsInsert) {
            janela_.Grava();
            t.Edit();
            Abre();
        }
        Dialogo->NovoRegistro(*Q_TituloPagarAnexos);
    }
    if (t.State() == data::dsBrowse && !janela_.v_nota_entrada_fechado)
        t.Edit();
    Abre();
}

void AbaAnexos::B_ModificaAnexosClick()
{
    if (!B_ModificaAnexos->Enabled() || Q_TituloPagarAnexos->IsEmpty())
        return;
    data::Query& t = *janela_.Titulo.Q_TituloPagar;
    if (t.State() == data::dsInsert || t.State() == data::dsEdit) {
        janela_.Grava();
        t.Edit();
    }
    Dialogo->AlteraRegistro(*Q_TituloPagarAnexos);
    Abre();
}

void AbaAnexos::B_ExcluiAnexosClick()
{
    if (!B_ExcluiAnexos->Enabled() || Q_TituloPagarAnexos->IsEmpty())
        return;
    Dialogo->ExcluiRegistro(*Q_TituloPagarAnexos);
    Abre();
}

QString AbaAnexos::AbreArquivo()
{
    if (!Q_TituloPagarAnexos->Active() || Q_TituloPagarAnexos->IsEmpty())
        return {};
    const QVariant id = Q_TituloPagarAnexos->FieldByName(u"ID_TITULO_PAGAR_ANEXOS").Value();
    const QString copia = Copias->CopiaAnexo(id, QStringLiteral("T"));
    if (!copia.isEmpty())
        core::AbreArquivo(copia);
    return copia;
}

} // namespace ne::payables
