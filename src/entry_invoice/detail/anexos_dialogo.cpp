#include "entry_invoice/detail/anexos_dialogo.h"

#include "entry_invoice/detail/detalhes_nota.h"
#include "forms/form_building.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"

#include "core/data_module.h"
#include "platform/data/query.h"
#include "platform/ui/dialogs.h"

#include <QFile>
#include <QFileInfo>

namespace ne::entry_invoice {

TF_Nota_Entrada_Detalhe_Anexos_Novo::TF_Nota_Entrada_Detalhe_Anexos_Novo(TF_Nota_Entrada_Detalhe_Novo& nota,
                                                                         data::DataSource* linhas)
    : TF_DetailGrid2(&nota, QStringLiteral("F_Nota_Entrada_Detalhe_Anexos_Novo"))
{
    SetCaption(QStringLiteral("Detalhes Anexos"));
    resize(520, 220);
    auto* p = new ui::Panel(this, QStringLiteral("Panel1"));
    p->SetBounds(0, 40, 520, 180);
    edtArquivo = forms::CampoRotulado(p, "edtArquivo", "Arquivo", linhas, "NOME_ARQUIVO", 8, 4, 440);
    // Only the file dialog names the file.
    edtArquivo->SetReadOnly(true);
    edtArquivo->SetFontBold(true);
    edtArquivo->SetFontColor(QColor(0, 0, 0x80));
    B_Anexo = new ui::SpeedButton(p, QStringLiteral("B_Anexo"), QStringLiteral("..."));
    B_Anexo->SetBounds(450, 20, 24, 22);
    auto* label1 = new ui::Label(p, QStringLiteral("Label1"), QStringLiteral("Descrição"));
    label1->SetBounds(8, 48, 80, 16);
    edtDescricao = new ui::DBMemo(p, QStringLiteral("edtDescricao"), linhas, QStringLiteral("DESCRICAO"));
    edtDescricao->SetBounds(8, 64, 466, 100);
    // The stored description holds 250 characters, whatever the list's
    // column says of its size.
    edtDescricao->SetMaxLength(250);
    B_Anexo->OnClick = [this] { B_AnexoClick(); };
    forms::LigaF3(edtArquivo, B_Anexo);
}

void TF_Nota_Entrada_Detalhe_Anexos_Novo::FormShow()
{
    arquivoAnexado.clear();
    conteudo_.clear();
    OnCommit = [this](short operacao) { GravaConteudo(operacao); };
    FirstTabField = edtArquivo;
    TF_DetailGrid2::FormShow();
}

void TF_Nota_Entrada_Detalhe_Anexos_Novo::B_AnexoClick()
{
    const std::optional<QString> arquivo = ui::OpenFile({.title = QStringLiteral("Anexar arquivo"),
                                                         .filter = QStringLiteral("*.*")});
    if (!arquivo)
        return;
    arquivoAnexado = *arquivo;
    if (MainTable->State() != data::dsEdit && MainTable->State() != data::dsInsert)
        MainTable->Edit();
    MainTable->FieldByName(u"NOME_ARQUIVO").SetValue(QFileInfo(arquivoAnexado).fileName());
    if (edtDescricao->CanFocus())
        edtDescricao->SetFocus();
}

bool TF_Nota_Entrada_Detalhe_Anexos_Novo::LeArquivoAnexado()
{
    conteudo_.clear();
    if (arquivoAnexado.isEmpty())
        return true;
    QFile arquivo(arquivoAnexado);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        ui::MessageDlg(QStringLiteral("Não foi possível ler o arquivo %1: %2. O anexo não foi gravado.")
                           .arg(arquivoAnexado, arquivo.errorString()),
                       ui::mtError, ui::mbOK);
        return false;
    }
    conteudo_ = arquivo.readAll();
    return true;
}

void TF_Nota_Entrada_Detalhe_Anexos_Novo::GravaConteudo(short operacao)
{
    if (operacao != 0 || arquivoAnexado.isEmpty())
        return;
    data::Query update;
    update.SetDatabaseName(core::AliasBanco());
    update.SQL().SetText(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA_ANEXOS SET ARQUIVO = :ARQUIVO "
                                        "WHERE ID_NOTA_ENTRADA_ANEXOS = :ID_NOTA_ENTRADA_ANEXOS"));
    update.ParamByName(u"ARQUIVO").SetAsBlob(conteudo_);
    update.ParamByName(u"ID_NOTA_ENTRADA_ANEXOS").SetAsFloat(MainTable->FieldByName(u"ID_NOTA_ENTRADA_ANEXOS").AsFloat());
    update.ExecSQL();
}

void TF_Nota_Entrada_Detalhe_Anexos_Novo::Grava()
{
    TF_DetailGrid2::Grava();
    arquivoAnexado.clear();
    conteudo_.clear();
}

void TF_Nota_Entrada_Detalhe_Anexos_Novo::B_NovoClick()
{
    if (edtArquivo->CanFocus())
        edtArquivo->SetFocus();
    TF_DetailGrid2::B_NovoClick();
}

} // namespace ne::entry_invoice
