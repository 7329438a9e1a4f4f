#include "entry_invoice/detail/anexos_nota.h"

#include "entry_invoice/detail/anexos_dialogo.h"
#include "entry_invoice/record/anexos_nota_sql.h"
#include "entry_invoice/record/copias_anexos.h"
#include "entry_invoice/detail/detalhes_nota.h"
#include "forms/form_building.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/record/consulta.h"

#include "core/u_vorna_db.h"
#include "core/u_vorna_desktop.h"
#include "platform/data/datasource.h"
#include "platform/data/query.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"


namespace ne::entry_invoice {

AnexosNota::AnexosNota(TF_Nota_Entrada_Detalhe_Novo& form) : form_(form)
{
    Q_NotaEntradaAnexos = forms::NovaConsulta(
        &form, QStringLiteral("Q_NotaEntradaAnexos"),
        SelectAnexosNota({.soAcertoCadastrado = true, .ordenada = true}));
    Q_NotaEntradaAnexos->SetCachedUpdates(true);
    forms::Atualizacao(*Q_NotaEntradaAnexos,
                QStringLiteral("INSERT INTO VORNA_MAT.NOTA_ENTRADA_ANEXOS (ID_NOTA_ENTRADA_ANEXOS, SEQUENCIAL_NOTA_ENTRADA, "
                               "ID_ANEXO, TIPO, ORIGEM, DESCRICAO, NOME_ARQUIVO) VALUES (:ID_NOTA_ENTRADA_ANEXOS, "
                               ":SEQUENCIAL_NOTA_ENTRADA, :ID_ANEXO, 'N', 'Nota Entrada', :DESCRICAO, :NOME_ARQUIVO)"),
                QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA_ANEXOS SET DESCRICAO = :DESCRICAO, NOME_ARQUIVO = "
                               ":NOME_ARQUIVO WHERE ID_NOTA_ENTRADA_ANEXOS = :OLD_ID_NOTA_ENTRADA_ANEXOS"),
                QStringLiteral("DELETE FROM VORNA_MAT.NOTA_ENTRADA_ANEXOS WHERE ID_NOTA_ENTRADA_ANEXOS = "
                               ":OLD_ID_NOTA_ENTRADA_ANEXOS"));
    DS_NotaEntradaAnexos = forms::FonteDe(&form, Q_NotaEntradaAnexos);
    Q_NotaEntradaAnexos->AfterInsert = [this](data::DataSet& q) {
        const double chave = core::ProximoSequencial(QStringLiteral("VORNA_MAT.SQ_NOTA_ENTRADA_ANEXOS"));
        q.FieldByName(u"ID_NOTA_ENTRADA_ANEXOS").SetValue(chave);
        q.FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").SetValue(form_.Chave());
        q.FieldByName(u"TIPO").SetValue(QStringLiteral("N"));
        q.FieldByName(u"ORIGEM").SetValue(QStringLiteral("Nota Entrada"));
        q.FieldByName(u"ID_ANEXO").SetValue(chave);
    };
    Q_NotaEntradaAnexos->BeforePost = [this](data::DataSet& q) {
        if (q.FieldByName(u"NOME_ARQUIVO").AsString().trimmed().isEmpty()) {
            ui::MessageDlg(QStringLiteral("OPERAÇÃO NÃO PERMITIDA! É Obrigatório anexar um arquivo. Por favor verifique."),
                           ui::mtError, ui::mbOK);
            ne::Abort();
        }
        if (q.FieldByName(u"DESCRICAO").AsString().trimmed().isEmpty()) {
            ui::MessageDlg(QStringLiteral("OPERAÇÃO NÃO PERMITIDA! É Obrigatório informar a Descrição do Arquivo. Por "
                                          "favor verifique."),
                           ui::mtError, ui::mbOK);
            ne::Abort();
        }
        if (!F_Nota_Entrada_Detalhe_Anexos_Novo->LeArquivoAnexado())
            ne::Abort();
    };
    Q_NotaEntradaAnexos->AfterScroll = [this](data::DataSet&) { AtualizaBotoes(); };

    tbsAnexos = new ui::TabSheet(form.PageControl1, QStringLiteral("tbsAnexos"), QStringLiteral("Anexos"));
    QWidget* aba = tbsAnexos;
    const auto botao = [aba](const char* nome, const char* texto, const char* dica, int x) {
        auto* b = new ui::SpeedButton(aba, QString::fromLatin1(nome), QString::fromLatin1(texto), QString::fromLatin1(dica));
        b->SetBounds(x, 4, 80, 22);
        return b;
    };
    B_AdicionaAnexos = botao("B_AdicionaAnexos", "Adiciona", "Adiciona Anexo", 4);
    B_ModificaAnexos = botao("B_ModificaAnexos", "Modifica", "Modifica Anexo", 88);
    B_ExcluiAnexos = botao("B_ExcluiAnexos", "Exclui", "Exclui Anexo", 172);
    cxGridAnexos = new ui::DBGrid(aba, QStringLiteral("cxGridAnexos"), DS_NotaEntradaAnexos);
    cxGridAnexos->SetBounds(4, 30, 1160, 200);
    cxGridAnexos->SetReadOnly(true);
    cxGridAnexos->AddColumn(QStringLiteral("ORIGEM"), QStringLiteral("Origem"), 160);
    cxGridAnexos->AddColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 340);
    cxGridAnexos->AddColumn(QStringLiteral("NOME_ARQUIVO"), QStringLiteral("Arquivo"), 260);
    forms::MenuDaGrade(*cxGridAnexos, "PopupMenuAnexos",
                {{"MenuItem18", "Adiciona", "Ins", [this] { B_AdicionaAnexosClick(); }},
                 {"MenuItem19", "Modifica", "Alt+Enter", [this] { B_ModificaAnexosClick(); }},
                 {"MenuItem20", "Exclui", "Ctrl+Del", [this] { B_ExcluiAnexosClick(); }}});
    cxGridAnexos->OnDblClick = [this] { B_ModificaAnexosClick(); };
    // A click on the file name opens the file.
    cxGridAnexos->OnCellClick = [this](ui::GridColumn& coluna) {
        if (coluna.FieldName() == u"NOME_ARQUIVO")
            AbreAnexo();
    };
    F_Nota_Entrada_Detalhe_Anexos_Novo = new TF_Nota_Entrada_Detalhe_Anexos_Novo(form, DS_NotaEntradaAnexos);
    B_AdicionaAnexos->OnClick = [this] { B_AdicionaAnexosClick(); };
    B_ModificaAnexos->OnClick = [this] { B_ModificaAnexosClick(); };
    B_ExcluiAnexos->OnClick = [this] { B_ExcluiAnexosClick(); };
}

void AnexosNota::Reabre()
{
    forms::ReabrePorNota(*Q_NotaEntradaAnexos, form_.Chave());
    AtualizaBotoes();
}

void AnexosNota::AtualizaBotoes()
{
    if (NotaBloqueada(form_))
        return;
    const bool daNota = !Q_NotaEntradaAnexos->IsEmpty() && Q_NotaEntradaAnexos->FieldByName(u"TIPO").AsString() == u"N";
    B_ModificaAnexos->SetEnabled(daNota);
    B_ExcluiAnexos->SetEnabled(daNota);
}

void AnexosNota::B_AdicionaAnexosClick()
{
    if (!B_AdicionaAnexos->Enabled())
        return;
    if (form_.MainTable->State() == data::dsEdit || form_.MainTable->State() == data::dsInsert)
        GravaCabecalho(form_);
    Reabre();
    F_Nota_Entrada_Detalhe_Anexos_Novo->NovoRegistro(*Q_NotaEntradaAnexos);
    Reabre();
}

void AnexosNota::B_ModificaAnexosClick()
{
    if (!B_ModificaAnexos->Enabled() || Q_NotaEntradaAnexos->IsEmpty())
        return;
    if (form_.MainTable->State() == data::dsEdit || form_.MainTable->State() == data::dsInsert)
        GravaCabecalho(form_);
    F_Nota_Entrada_Detalhe_Anexos_Novo->AlteraRegistro(*Q_NotaEntradaAnexos);
    Reabre();
}

void AnexosNota::B_ExcluiAnexosClick()
{
    if (!B_ExcluiAnexos->Enabled() || Q_NotaEntradaAnexos->IsEmpty())
        return;
    if (form_.MainTable->State() == data::dsEdit || form_.MainTable->State() == data::dsInsert)
        GravaCabecalho(form_);
    F_Nota_Entrada_Detalhe_Anexos_Novo->ExcluiRegistro(*Q_NotaEntradaAnexos);
    Reabre();
}

QString AnexosNota::CopiaTemporaria() const
{
    return form_.CopiasDosAnexos->CopiaAnexo(Q_NotaEntradaAnexos->FieldByName(u"ID_ANEXO").Value(),
                                             Q_NotaEntradaAnexos->FieldByName(u"TIPO").AsString());
}

void AnexosNota::AbreAnexo() const
{
    if (Q_NotaEntradaAnexos->IsEmpty())
        return;
    const QString caminho = CopiaTemporaria();
    if (!caminho.isEmpty() && !core::AbreArquivo(caminho))
        ui::MessageDlg(QStringLiteral("Não foi possível abrir o arquivo %1.").arg(caminho), ui::mtWarning, ui::mbOK);
}

} // namespace ne::entry_invoice
